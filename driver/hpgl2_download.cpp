// The colour-table download at the start of every job: the six tables the
// printer applies itself, sent as they are from the files the colour-table
// preparation left in the temporary folder.
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "zv/hpgl2.h"
#include "zv/hpgl2_colortables.h"
#include "zv/hpgl2_fragments.h"
#include "zv/hpgl2_output.h"
#include "zv/narrow_copy.h"
#include "zvwin/crt.h"
#include "zvwin/format.h"

namespace zv {

namespace {

using hpgl2::Frag;

// The tables in the order the printer takes them.
constexpr std::array<ColourTable, 6> kDownloadOrder{ColourTable::InGamma, ColourTable::Csc2,
                                                    ColourTable::OutGamma, ColourTable::ResoParam,
                                                    ColourTable::Ed, ColourTable::Index};

// Each table goes out behind a block of zero bytes that the printer skips.
constexpr int kTablePad = 18;

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

}  // namespace

std::int16_t sendTableFile(HPGL2_Driver& device, std::u16string_view path) {
  const std::u16string terminated(path);
  // Opened by its wide name: a temporary folder with characters outside code
  // page 1252 still finds its tables.
  std::unique_ptr<std::FILE, FileCloser> file(_wfopen(terminated.c_str(), u"rb"));
  if (!file) {
    const NarrowCopy narrow(path);
    std::fputs(zvwin::FormatA("ERROR!: Can't open the file \"%s\".\n", narrow.c_str()).c_str(),
               stderr);
    return -1;
  }
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(file.get());
  std::rewind(file.get());
  // The command carries the size and its pad as an int: a table it cannot
  // count is not sent, like one whose read fails.
  if (size <= 0 || size > INT_MAX - kTablePad) return 0;
  const auto bytes = static_cast<std::size_t>(size);
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[bytes]);
  if (!block) return -1;
  if (std::fread(block.get(), bytes, 1, file.get()) != 1) return 0;

  const std::u16string command =
      std::u16string(fragmentText(Frag::Esc)) + std::u16string(fragmentText(Frag::StarV)) + u"%dW";
  spoolCommandF(device, command.c_str(), static_cast<int>(size) + kTablePad);
  static constexpr std::uint8_t kPad[kTablePad] = {};
  (void)device.write_spool(kPad, kTablePad);
  (void)device.write_spool(block.get(), static_cast<int>(size));
  return 0;
}

int downloadColorTables(HPGL2_Driver& device) {
  // The folder the tables were prepared in; a job that did not prepare them
  // looks where the system keeps temporary files.
  const std::u16string folder =
      gMediaTables.tempFolder.empty() ? temporaryFolder() : gMediaTables.tempFolder;
  spoolCommand(device, std::u16string(fragmentText(Frag::Esc)) + u"%0A");
  for (const ColourTable table : kDownloadOrder) {
    const std::u16string path = folder + std::u16string(colourTableStem(table)) + u".tbl";
    if (sendTableFile(device, path) < 0) return 0;
  }
  return 1;
}

}  // namespace zv
