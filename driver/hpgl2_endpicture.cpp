// End picture: the end of the spool file, the job-attribute record, the
// wrapped job file and its way to the port.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zv/hpgl2.h"
#include "zv/hpgl2_colortables.h"
#include "zv/hpgl2_colour.h"
#include "zv/hpgl2_fragments.h"
#include "zv/hpgl2_job.h"
#include "zv/hpgl2_output.h"
#include "zv/hpgl2_settings.h"
#include "zv/tables.h"
#include "zvwin/crt.h"

namespace zv {

namespace {

using tables::OptionTable;

// The sender block of this process's jobs: the family's prefix, then zero,
// then the computer name twice (bytes 32 to 47 and 48 to 63).
std::array<std::uint8_t, 64> gSenderTemplate = [] {
  std::array<std::uint8_t, 64> t{};
  std::memcpy(t.data(), kJobAttrSenderPrefix.data(), kJobAttrSenderPrefix.size());
  return t;
}();

// The code of a setting's row in a printer-code table; -1 (the record's
// default, nothing sent) for a row outside the table.
std::int16_t codeOfRow(OptionTable table, long row) {
  if (row < 0 || row > INT_MAX) return -1;
  return static_cast<std::int16_t>(tables::OptionCode(table, static_cast<int>(row)));
}

// One code point (one or two UTF-16 units) from `text` at `i`; an unpaired
// surrogate stands alone and the code page makes of it what it makes.
std::size_t codePointUnits(std::u16string_view text, std::size_t i) {
  const char16_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF)
    return 2;
  return 1;
}

// The text in a code page, whole characters only, at most `limit` bytes.
std::string narrowWithin(std::u16string_view text, UINT codePage, std::size_t limit) {
  std::string out;
  char bytes[16];
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t units = codePointUnits(text, i);
    const int n = WideCharToMultiByte(codePage, 0, text.data() + i, static_cast<int>(units), bytes,
                                      sizeof bytes, nullptr, nullptr);
    if (n <= 0) break;
    if (out.size() + static_cast<std::size_t>(n) > limit) break;
    out.append(bytes, static_cast<std::size_t>(n));
    i += units;
  }
  return out;
}

std::string narrowAll(std::u16string_view text, UINT codePage) {
  return narrowWithin(text, codePage, static_cast<std::size_t>(-1));
}

// The user name as the system gives it into room for 63 characters; empty
// when it does not fit.
std::u16string userName() {
  char16_t buffer[64] = {};
  DWORD size = 64;
  if (!GetUserNameW(buffer, &size)) return {};
  return std::u16string(buffer);
}

// The computer name into room for 16 characters; empty when it does not fit.
std::u16string computerName() {
  char16_t buffer[17] = {};
  DWORD size = 16;
  if (!GetComputerNameW(buffer, &size)) return {};
  return std::u16string(buffer);
}

struct FreeRecord {
  void operator()(JobAttrRecordM2* r) const noexcept { std::free(r); }
};

}  // namespace

bool PutRecordName(JobNameCharset charset, UINT codePage, std::u16string_view name,
                   char (&field)[40]) {
  std::memset(field, 0, sizeof field);
  switch (charset) {
    case JobNameCharset::ShiftJis: {
      const std::string bytes = narrowWithin(name, 932, kRecordNameBytes);
      std::memcpy(field, bytes.data(), bytes.size());
      return true;
    }
    case JobNameCharset::Ascii: {
      const std::string bytes = narrowWithin(name, 1252, kRecordNameBytes);
      std::memcpy(field, bytes.data(), bytes.size());
      return true;
    }
    case JobNameCharset::Utf16BigEndian:
      break;
  }
  // An empty name is an empty field; the library's size query would answer
  // "too small" for it.
  if (name.empty()) return true;
  const std::string narrow = narrowAll(name, codePage);
  if (narrow.empty()) return true;
  std::vector<std::uint8_t> out(narrow.size() * 2 + 2, 0);
  std::int32_t size = static_cast<std::int32_t>(out.size());
  const int rc = JTAXLib_ToUnicode(static_cast<int>(codePage), narrow.c_str(), out.data(), &size);
  std::size_t n = rc == 0 && size > 0 ? static_cast<std::size_t>(size) : 0;
  if (n > out.size()) n = out.size();
  n &= ~std::size_t{1};
  if (n > kRecordNameBytes) {
    n = kRecordNameBytes;
    // A high surrogate whose partner falls behind the cut goes too.
    if ((out[n - 2] & 0xFC) == 0xD8) n -= 2;
  }
  std::memcpy(field, out.data(), n);
  return rc == 0;
}

std::array<std::uint8_t, 16> ComputerNameBytes(std::u16string_view name) {
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < name.size() && i < 8; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(name[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
  }
  return bytes;
}

void FillJobAttrRecord(JobAttrRecordM2& r, const RecordInputs& in) {
  const BuildConstants& build = ThisBuild();
  r.nameCharset = kJobAttrCharsetAscii;
  r.docCharset = kJobAttrCharsetAscii;
  std::memset(r.jobName, 0, sizeof r.jobName);
  std::memset(r.jobOwner, 0, sizeof r.jobOwner);
  std::memset(r.docName, 0, sizeof r.docName);

  const JobNameCharset charset = build.jobNameCharset;
  if (charset == JobNameCharset::ShiftJis) {
    r.nameCharset = r.docCharset = kJobAttrCharsetShiftJis;
  } else if (charset == JobNameCharset::Utf16BigEndian) {
    r.nameCharset = r.docCharset = kJobAttrCharsetUcs2;
  }
  if (!PutRecordName(charset, build.ansiCodePage, in.jobName, r.jobName))
    ShowDebugBox(u"MultiByteToWideChar() JobName error");
  std::memcpy(r.docName, r.jobName, sizeof r.docName);
  if (!PutRecordName(charset, build.ansiCodePage, in.owner, r.jobOwner))
    ShowDebugBox(u"MultiByteToWideChar() JobOwner error");

  if (in.mediaSourceCode == 0) r.mediaSource = 201;
  else if (in.mediaSourceCode == 1) r.mediaSource = 18;
  r.attr2217 = in.mediaOptionFlag != 0 && in.mediaSourceCode != 1 ? 2 : 1;
  r.formatType = 132;

  if (in.mediaType != -1) {
    r.plainMediaCode = -1;
    r.mediaClass = static_cast<std::int16_t>(in.mediaClass);
    r.mediaCode = static_cast<std::int16_t>(in.mediaType & 0xFFFF);
    r.mediaAux = 254;
    if (in.paperSizeCode != -1) {
      r.paperSizeCode = static_cast<std::int16_t>(in.paperSizeCode);
      r.paperWidth = 0;
      r.paperHeight = 0;
    } else {
      // Tenths of a millimetre from whole millimetres; a size the field
      // cannot hold is clamped, a negative one is 0.
      auto tenths = [](int mm) -> std::uint32_t {
        if (mm <= 0) return 0;
        const long long v = static_cast<long long>(mm) * 10;
        return v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
      };
      r.paperSizeCode = 19;
      r.paperWidth = tenths(in.mediaWidthMm);
      r.paperHeight = tenths(in.mediaHeightMm);
    }
    r.mediaFlag = 1;
  }

  if (in.printEco != 0) r.ecoMode = 2;
  r.printMethod = static_cast<std::int16_t>(in.printMethod == 4 ? 3 : in.printMethod);
  r.jobOptMode = static_cast<std::int16_t>(in.optMode);
  if (in.colourOutput != 0)
    r.colorMode = static_cast<std::int16_t>(in.selectedColor != 0 ? in.profile + 3 : 1);
  else
    r.colorMode = static_cast<std::int16_t>(in.selectedMono != 0 ? 1 : 2);

  r.dryPageCode = codeOfRow(OptionTable::DryPage, in.dryPage);
  r.dryScanCode = codeOfRow(OptionTable::DryScan, in.dryScan);
  r.leadMarginCode = codeOfRow(OptionTable::LeadMargin, in.leadMargin);
  r.cutSpeedCode = codeOfRow(OptionTable::CutSpeed, in.cutSpeed);

  r.identValue = kJobAttrFamilyIdent;
  r.senderBlockFlag = 1;
  r.outputMode = 1;
  r.boxListKind = 2;
  r.boxListCount = 0;
  r.ext4018 = static_cast<std::int16_t>(in.databaseCode);
  r.ext4017 = 96;
  r.countMode = 2;
  r.countValue = 1;

  const std::array<std::uint8_t, 16> computer = ComputerNameBytes(in.computer);
  std::memcpy(gSenderTemplate.data() + 32, computer.data(), computer.size());
  std::memcpy(gSenderTemplate.data() + 48, computer.data(), computer.size());
  std::memcpy(r.senderBlock, gSenderTemplate.data(), gSenderTemplate.size());

  r.outputMode = 1;
  r.attr2007 = static_cast<std::uint16_t>(in.mediaCount);
  r.boxListKind = 3;
  r.boxListCount = 1;

  const bool savePrint = in.savePrint != 0;
  switch (in.boxMode) {
    case 0:
    case 1:
      r.outputMode = in.boxMode == 0 ? 2 : 1;
      r.saveMode = savePrint ? 7 : 4;
      r.boxNumber = 256;
      break;
    case 2:
      r.outputMode = savePrint ? 2 : 3;
      r.saveMode = savePrint ? 7 : 4;
      r.boxNumber = static_cast<std::uint16_t>(in.boxId);
      break;
    default:
      break;
  }
}

}  // namespace zv

namespace {

// What ends every end picture: the port closed, the job object let go, the
// attribute cache unknown, the job's files free for the next job.
void finishJob(HPGL2_Driver& d) {
  // The colour objects go on every way out, a refused job's too.
  zv::destroyColorContexts();
  if (d.m_plotter_io) d.m_plotter_io->close();
  d.m_job.reset();
  d.m_cmd_state.reset();
  zv::ReleaseJobLock();
}

// The job cannot be sent: the host's job is aborted and nothing more goes to
// the port.
void failJob(HPGL2_Driver& d) {
  if (d.m_job) d.m_job->status(2);
  d.m_output_failed = 1;
}

// Closes the spool stream; false when a write it held back failed, or one
// failed earlier.
bool closeSpool() {
  std::FILE* stream = zv::SpoolStream();
  if (!stream) return true;
  zv::SetSpoolStream(nullptr);
  const bool hadError = std::ferror(stream) != 0;
  return std::fclose(stream) == 0 && !hadError;
}

}  // namespace

int HPGL2_Driver::end_picture() {
  // Without a spool there is no picture to end: a set-up that failed, an
  // abort, or an end already run.
  if (m_output_suppressed || m_output_failed || !zv::SpoolStream()) {
    // A spool that lost a write during the job is told to the user here: the
    // job is silently shorter otherwise.
    if (std::FILE* stream = zv::SpoolStream(); stream && std::ferror(stream))
      zv::ShowDriverErrorBox();
    (void)closeSpool();
    finishJob(*this);
    return 0;
  }

  m_pen_up = 1;
  m_last_x = 0;
  m_last_y = 0;
  emit_end_of_page();

  const HT_Plotter_Configuration* config =
      m_plotter_def ? m_plotter_def->get_plotter_configuration() : nullptr;
  const HT_Media_Configuration* media = config ? config->get_media_configuration() : nullptr;
  const int mediaCount = media ? media->count() : 0;

  zv::SpoolCommand(*this, std::u16string(zv::hpgl2::Fragment(zv::hpgl2::Frag::Esc)) + u"%-12345X");
  zv::SpoolCommand(*this, u"@PJL EOJ\r\n");

  // The end of the job must be in the file before it is wrapped: a write or
  // close that failed leaves a job the printer would take as whole.
  if (!closeSpool() || m_output_suppressed) {
    zv::ShowDriverErrorBox();
    failJob(*this);
    finishJob(*this);
    return 0;
  }

  std::unique_ptr<JobAttrRecordM2, zv::FreeRecord> record(
      static_cast<JobAttrRecordM2*>(std::calloc(1, sizeof(JobAttrRecordM2))));
  if (!record) {
    zv::ShowDebugBox(u"(AttrP)malloc() error");
    finishJob(*this);
    return 0;
  }
  if (JTAXLib_Open(record.get()) != 0) {
    zv::ShowDebugBox(u"JTAXLib_Open() error");
    finishJob(*this);
    return 0;
  }

  const std::u16string& folder = zv::MediaTables.tempFolder;
  const std::u16string attrPath = zv::JobAttrPath(folder);
  const zv::DriverSettingsValues& s = zv::DriverSettings;
  zv::RecordInputs in;
  in.mediaSourceCode = zv::PageSetup.MediaSourceCode;
  in.mediaOptionFlag = zv::PageSetup.MediaOptionFlag;
  in.paperSizeCode = zv::PageSetup.PaperSizeCode;
  in.mediaWidthMm = zv::PageSetup.MediaWidthMm;
  in.mediaHeightMm = zv::PageSetup.MediaHeightMm;
  in.mediaType = zv::MediaTables.mediaType == 0xFFFF ? -1 : zv::MediaTables.mediaType;
  in.mediaClass = zv::MediaTables.mediaClass;
  in.optMode = zv::Picture.optMode;
  in.databaseCode = zv::MediaTables.databaseCode;
  in.colourOutput = m_color_output;
  in.mediaCount = mediaCount;
  in.printMethod = s[zv::SettingKey::ClipPrintMethod];
  in.printEco = s[zv::SettingKey::PrintEco];
  in.selectedColor = s[zv::SettingKey::SelectedColor];
  in.selectedMono = s[zv::SettingKey::SelectedMono];
  in.profile = s[zv::SettingKey::Profile];
  in.dryPage = s[zv::SettingKey::DryPage];
  in.dryScan = s[zv::SettingKey::DryScan];
  in.leadMargin = s[zv::SettingKey::SaftyLead];
  in.cutSpeed = s[zv::SettingKey::CutSpeed];
  in.boxMode = s[zv::SettingKey::BoxMode];
  in.boxId = s[zv::SettingKey::BoxID];
  in.savePrint = s[zv::SettingKey::SavePrint];
  in.jobName = zv::Picture.jobName;
  in.owner = zv::userName();
  in.computer = zv::computerName();
  zv::FillJobAttrRecord(*record, in);

  // The wrapping closes the record; a half-written job file is no job.
  if (const int rc = zv::wrapJobWithAttributes(record.get(), zv::SpoolPath(folder), attrPath);
      rc != 0) {
    (void)_wremove(attrPath.c_str());
    // A job file the disk did not take is told as a spool the disk did not
    // take; anything else is the library's failure.
    if (rc == zv::kWrapWriteFailed) {
      zv::ShowDriverErrorBox();
    } else {
      zv::ShowDebugBox(u"wrapJobWithAttributes() error");
    }
    failJob(*this);
    finishJob(*this);
    return 0;
  }
  record.reset();

  if (!zv::StreamJobFile(*this, attrPath)) failJob(*this);
  finishJob(*this);
  return 0;
}
