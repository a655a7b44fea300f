// The job-attribute file made from the spool file, and its way to the port.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "zv/hpgl2.h"
#include "zv/hpgl2_job.h"
#include "zv/narrow_copy.h"
#include "zvwin/crt.h"
#include "zvwin/format.h"

namespace zv {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Closes the record on every way out of the wrapping.
struct RecordCloser {
  JobAttrRecordM2* record;
  ~RecordCloser() {
    if (record) (void)JTAXLib_Close(record);
  }
};

void errorLine(const char* format, long code) {
  std::fputs(zvwin::FormatA(format, code).c_str(), stderr);
}
void errorLine(const char* format, std::u16string_view path) {
  const NarrowCopy narrow(path);
  std::fputs(zvwin::FormatA(format, narrow.c_str()).c_str(), stderr);
}

// Writes the bytes whole; false (after its error line) when the stream took
// fewer.
bool writeAll(std::FILE* f, const std::uint8_t* bytes, std::size_t size,
              std::u16string_view path) {
  if (size == 0 || std::fwrite(bytes, size, 1, f) == 1) return true;
  errorLine("ERROR!: Can't write the file \"%s\".\n", path);
  return false;
}

// Header or trailer through the size protocol (103 with the size, then 0);
// the library's code, or 0 with the bytes written.
using PacketBuilder = int (*)(const JobAttrRecordM2*, std::uint8_t*, std::uint32_t*);
int buildAndWrite(PacketBuilder build, const JobAttrRecordM2* record, std::FILE* f,
                  std::u16string_view path, const char* failure) {
  std::uint32_t size = 0;
  int rc = build(record, nullptr, &size);
  if (rc != JTAX_ERR_BUFFER_SMALL) {
    errorLine(failure, rc);
    return rc == 0 ? 1 : rc;
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(size == 0 ? 1 : size);
  } catch (const std::bad_alloc&) {
    std::fputs("ERROR!: Memory not enough.\n", stderr);
    return 1;
  }
  std::uint32_t capacity = size;
  rc = build(record, bytes.data(), &capacity);
  if (rc != 0 || capacity != size) {
    errorLine(failure, rc);
    return rc == 0 ? 1 : rc;
  }
  return writeAll(f, bytes.data(), size, path) ? 0 : kWrapWriteFailed;
}

}  // namespace

int wrapJobWithAttributes(JobAttrRecordM2* record, std::u16string_view spoolPath,
                          std::u16string_view attrPath) {
  RecordCloser closer{record};
  const std::u16string attrName(attrPath);
  File attr(_wfopen(attrName.c_str(), u"wb+"));
  if (!attr) {
    errorLine("ERROR!: Can't open the file \"%s\".\n", attrPath);
    return 1;
  }

  if (const int rc = buildAndWrite(JTAXLib_CreateHeader, record, attr.get(), attrPath,
                                   "ERROR!: JTAXLib_CreateHeader failed. code = %ld.\n"))
    return rc;

  std::uint32_t packetSize = 0;
  int rc = JTAXLib_GetData(record, nullptr, nullptr, nullptr, &packetSize, 0);
  if (rc != JTAX_ERR_BUFFER_SMALL || packetSize == 0) {
    errorLine("ERROR!: JTAXLib_GetData failed. code = %ld.\n", rc);
    return rc == 0 ? 1 : rc;
  }
  // Each packet goes to the file in one write as soon as it is made, while
  // its bytes are still in the cache; the spool is read a piece ahead, so
  // that a piece knows whether it is the last.
  std::unique_ptr<std::uint8_t[]> packet(new (std::nothrow) std::uint8_t[packetSize]);
  std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow) std::uint8_t[kWrapReadBlock]);
  std::unique_ptr<std::uint8_t[]> ahead(new (std::nothrow) std::uint8_t[kWrapReadBlock]);
  if (!packet || !piece || !ahead) {
    std::fputs("ERROR!: Memory not enough.\n", stderr);
    return 1;
  }

  const std::u16string spoolName(spoolPath);
  File spool(_wfopen(spoolName.c_str(), u"rb"));
  if (!spool) {
    errorLine("ERROR!: Can't open the file \"%s\".\n", spoolPath);
    return 1;
  }
  // Whole pieces only: the stream's own buffer would add a copy and split
  // the reads.
  (void)std::setvbuf(spool.get(), nullptr, _IONBF, 0);
  (void)std::setvbuf(attr.get(), nullptr, _IONBF, 0);
  auto readPiece = [&](std::uint8_t* into, std::size_t& got) {
    got = std::fread(into, 1, kWrapReadBlock, spool.get());
    if (got < kWrapReadBlock && std::ferror(spool.get())) {
      errorLine("ERROR!: Can't read the file \"%s\".\n", spoolPath);
      return false;
    }
    return true;
  };

  // The piece that ends the spool carries the last flag: a full piece is
  // followed by the next one read ahead, so a spool of an exact multiple of
  // the read block ends its data too, and an empty spool still sends its one
  // empty final packet.
  std::size_t got = 0;
  if (!readPiece(piece.get(), got)) return 1;
  for (;;) {
    bool last = got < kWrapReadBlock;
    std::size_t next = 0;
    if (!last) {
      if (!readPiece(ahead.get(), next)) return 1;
      last = next == 0;
    }
    const std::uint8_t* data = piece.get();
    auto unread = static_cast<std::uint32_t>(got);
    do {
      std::uint32_t length = packetSize;
      rc = JTAXLib_GetData(record, &data, &unread, packet.get(), &length, last ? 1 : 0);
      if (rc != 0 && rc != JTAX_MORE_DATA) {
        errorLine("ERROR!: JTAXLib_GetData failed. code = %ld.\n", rc);
        return rc;
      }
      if (!writeAll(attr.get(), packet.get(), length, attrPath)) return kWrapWriteFailed;
    } while (rc == JTAX_MORE_DATA);
    if (last) break;
    piece.swap(ahead);
    got = next;
  }

  if (const int trc = buildAndWrite(JTAXLib_CreateTrailer, record, attr.get(), attrPath,
                                    "ERROR!: JTAXLib_CreateTrailer failed. code = %ld.\n"))
    return trc;

  closer.record = nullptr;
  if (JTAXLib_Close(record) != 0) return 1;
  // A write the stream still held back fails at its close.
  if (std::fclose(attr.release()) != 0) {
    errorLine("ERROR!: Can't write the file \"%s\".\n", attrPath);
    return kWrapWriteFailed;
  }
  return 0;
}

bool streamJobFile(HPGL2_Driver& device, std::u16string_view path) {
  const std::u16string name(path);
  File file(_wfopen(name.c_str(), u"rb"));
  if (!file) return false;
  // Each block read straight into the buffer the port takes it from.
  (void)std::setvbuf(file.get(), nullptr, _IONBF, 0);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file.get());
  if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  const auto size = static_cast<std::uint64_t>(end);
  const std::size_t block = sendBlockSize(size);
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[block]);
  if (!buffer) return false;

  std::uint64_t left = size;
  while (left > 0) {
    const std::size_t want = left < block ? static_cast<std::size_t>(left) : block;
    // Only bytes that were read go out: a short read ends the send.
    if (std::fread(buffer.get(), 1, want, file.get()) != want) return false;
    // After a failed write the port takes nothing more; the rest of the file
    // is not worth reading.
    if (device.write_to_plotter_io(buffer.get(), want) != 0) return true;
    left -= want;
  }
  return std::fclose(file.release()) == 0;
}

}  // namespace zv
