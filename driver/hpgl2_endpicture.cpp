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
  return static_cast<std::int16_t>(tables::optionCode(table, static_cast<int>(row)));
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

bool putRecordName(JobNameCharset charset, UINT codePage, std::u16string_view name,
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

std::array<std::uint8_t, 16> computerNameBytes(std::u16string_view name) {
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < name.size() && i < 8; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(name[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
  }
  return bytes;
}

namespace {

// The numbers the printer reads from the record as codes, as opposed to the
// user's choices and the media database's values that the fill copies.
namespace record_code {
inline constexpr std::int16_t kMediaSourceP0 = 201;  // the feed of source "P0"
inline constexpr std::int16_t kMediaSourceP1 = 18;   // the feed of source "P1"
inline constexpr std::int16_t kMediaOptionOn = 2;
inline constexpr std::int16_t kMediaOptionOff = 1;
inline constexpr std::int16_t kFormatJtax = 132;  // the format attribute's long "JTAX" form
inline constexpr std::int16_t kNoPlainMedia = -1;  // the media goes in its long form
inline constexpr std::int16_t kMediaAux = 254;
inline constexpr std::int16_t kPaperSizeCustom = 19;  // width and height follow in 0.1 mm
inline constexpr std::int16_t kMediaFlag = 1;
inline constexpr std::int16_t kEcoOn = 2;
// The finest print method is its own bit in the settings and the next
// number in the record.
inline constexpr long kFinestPrintMethod = 4;
inline constexpr std::int16_t kFinestPrintMethodCode = 3;
inline constexpr std::int16_t kColourFirstCadProfile = 3;  // CAD profile 0; profile n is 3 + n
inline constexpr std::int16_t kColourStandard = 1;  // colour matching, or monochrome
inline constexpr std::int16_t kColourBlackInk = 2;
inline constexpr std::int16_t kSenderBlockSent = 1;
inline constexpr std::int16_t kExt4017 = 96;
inline constexpr std::int16_t kCountInTrailer = 2;
inline constexpr std::int32_t kOneCopy = 1;
// Every job names one box: the chosen one, or none.
inline constexpr std::int16_t kBoxListOneBox = 3;
inline constexpr std::uint16_t kBoxListCountOne = 1;
inline constexpr std::uint16_t kNoBox = 256;
inline constexpr std::int16_t kOutputDefault = 1;  // BoxMode 1, and what another BoxMode leaves
inline constexpr std::int16_t kOutputPrint = 2;
inline constexpr std::int16_t kOutputStore = 3;
// The save mode follows SavePrint whatever BoxMode chose.
inline constexpr std::int16_t kSaveWithoutPrint = 4;
inline constexpr std::int16_t kSaveThenPrint = 7;
}  // namespace record_code

// What BoxMode (0 print, 1, 2 store in the printer's box) and SavePrint
// (print after storing) set: the output mode, the save mode, and whether the
// box is the user's BoxID or none.
struct OutputMethod {
  std::int16_t outputMode;
  std::int16_t saveMode;
  bool namedBox;
};
inline constexpr std::size_t kBoxModes = 3;
inline constexpr OutputMethod kOutputMethods[2][kBoxModes] = {
    // SavePrint 0
    {{record_code::kOutputPrint, record_code::kSaveWithoutPrint, false},
     {record_code::kOutputDefault, record_code::kSaveWithoutPrint, false},
     {record_code::kOutputStore, record_code::kSaveWithoutPrint, true}},
    // SavePrint set
    {{record_code::kOutputPrint, record_code::kSaveThenPrint, false},
     {record_code::kOutputDefault, record_code::kSaveThenPrint, false},
     {record_code::kOutputPrint, record_code::kSaveThenPrint, true}},
};

// Tenths of a millimetre from whole millimetres; a size the field cannot
// hold is clamped, a negative one is 0.
std::uint32_t tenthsOfMm(int mm) {
  if (mm <= 0) return 0;
  const long long v = static_cast<long long>(mm) * 10;
  return v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

void putNames(JobAttrRecordM2& r, const RecordInputs& in) {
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
  if (!putRecordName(charset, build.ansiCodePage, in.jobName, r.jobName))
    showDebugBox(u"MultiByteToWideChar() JobName error");
  std::memcpy(r.docName, r.jobName, sizeof r.docName);
  if (!putRecordName(charset, build.ansiCodePage, in.owner, r.jobOwner))
    showDebugBox(u"MultiByteToWideChar() JobOwner error");
}

void putMedia(JobAttrRecordM2& r, const RecordInputs& in) {
  if (in.mediaSourceCode == 0) r.mediaSource = record_code::kMediaSourceP0;
  else if (in.mediaSourceCode == 1) r.mediaSource = record_code::kMediaSourceP1;
  r.attr2217 = in.mediaOptionFlag != 0 && in.mediaSourceCode != 1 ? record_code::kMediaOptionOn
                                                                   : record_code::kMediaOptionOff;
  r.formatType = record_code::kFormatJtax;
  if (in.mediaType == -1) return;
  r.plainMediaCode = record_code::kNoPlainMedia;
  r.mediaClass = static_cast<std::int16_t>(in.mediaClass);
  r.mediaCode = static_cast<std::int16_t>(in.mediaType & 0xFFFF);
  r.mediaAux = record_code::kMediaAux;
  if (in.paperSizeCode != -1) {
    r.paperSizeCode = static_cast<std::int16_t>(in.paperSizeCode);
    r.paperWidth = 0;
    r.paperHeight = 0;
  } else {
    r.paperSizeCode = record_code::kPaperSizeCustom;
    r.paperWidth = tenthsOfMm(in.mediaWidthMm);
    r.paperHeight = tenthsOfMm(in.mediaHeightMm);
  }
  r.mediaFlag = record_code::kMediaFlag;
}

void putQuality(JobAttrRecordM2& r, const RecordInputs& in) {
  if (in.printEco != 0) r.ecoMode = record_code::kEcoOn;
  r.printMethod = in.printMethod == record_code::kFinestPrintMethod
                      ? record_code::kFinestPrintMethodCode
                      : static_cast<std::int16_t>(in.printMethod);
  r.jobOptMode = static_cast<std::int16_t>(in.optMode);
  if (in.colourOutput != 0)
    r.colorMode = in.selectedColor != 0
                      ? static_cast<std::int16_t>(record_code::kColourFirstCadProfile + in.profile)
                      : record_code::kColourStandard;
  else
    r.colorMode =
        in.selectedMono != 0 ? record_code::kColourStandard : record_code::kColourBlackInk;

  r.dryPageCode = codeOfRow(OptionTable::DryPage, in.dryPage);
  r.dryScanCode = codeOfRow(OptionTable::DryScan, in.dryScan);
  r.leadMarginCode = codeOfRow(OptionTable::LeadMargin, in.leadMargin);
  r.cutSpeedCode = codeOfRow(OptionTable::CutSpeed, in.cutSpeed);
}

void putSender(JobAttrRecordM2& r, const RecordInputs& in) {
  r.identValue = kJobAttrFamilyIdent;
  r.senderBlockFlag = record_code::kSenderBlockSent;
  const std::array<std::uint8_t, 16> computer = computerNameBytes(in.computer);
  std::memcpy(gSenderTemplate.data() + 32, computer.data(), computer.size());
  std::memcpy(gSenderTemplate.data() + 48, computer.data(), computer.size());
  std::memcpy(r.senderBlock, gSenderTemplate.data(), gSenderTemplate.size());
}

void putJobCounts(JobAttrRecordM2& r, const RecordInputs& in) {
  r.ext4018 = static_cast<std::int16_t>(in.databaseCode);
  r.ext4017 = record_code::kExt4017;
  r.countMode = record_code::kCountInTrailer;
  r.countValue = record_code::kOneCopy;
  r.attr2007 = static_cast<std::uint16_t>(in.mediaCount);
}

// Each field is stored once, with the value the job sends (a first value
// that a later one would overwrite never reaches the printer).
void putOutputMethod(JobAttrRecordM2& r, const RecordInputs& in) {
  r.boxListKind = record_code::kBoxListOneBox;
  r.boxListCount = record_code::kBoxListCountOne;
  r.outputMode = record_code::kOutputDefault;
  if (in.boxMode < 0 || in.boxMode >= static_cast<long>(kBoxModes)) return;
  const OutputMethod& m = kOutputMethods[in.savePrint != 0 ? 1 : 0][in.boxMode];
  r.outputMode = m.outputMode;
  r.saveMode = m.saveMode;
  r.boxNumber = m.namedBox ? static_cast<std::uint16_t>(in.boxId) : record_code::kNoBox;
}

}  // namespace

void fillJobAttrRecord(JobAttrRecordM2& r, const RecordInputs& in) {
  putNames(r, in);
  putMedia(r, in);
  putQuality(r, in);
  putSender(r, in);
  putJobCounts(r, in);
  putOutputMethod(r, in);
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
  zv::releaseJobLock();
}

// The job cannot be sent: the host's job is aborted and nothing more goes to
// the port.
void failJob(HPGL2_Driver& d) {
  if (d.m_job) d.m_job->status(2);
  d.m_output_failed = 1;
}

// What the job-attribute record is filled from: the page, the media's
// tables, the job's name and the settings as the job used them.
zv::RecordInputs recordInputsOf(const HPGL2_Driver& device, int mediaCount) {
  const zv::DriverSettingsValues& s = zv::DriverSettings;
  zv::RecordInputs in;
  in.mediaSourceCode = zv::gPageSetup.MediaSourceCode;
  in.mediaOptionFlag = zv::gPageSetup.MediaOptionFlag;
  in.paperSizeCode = zv::gPageSetup.PaperSizeCode;
  in.mediaWidthMm = zv::gPageSetup.MediaWidthMm;
  in.mediaHeightMm = zv::gPageSetup.MediaHeightMm;
  in.mediaType = zv::gMediaTables.mediaType == 0xFFFF ? -1 : zv::gMediaTables.mediaType;
  in.mediaClass = zv::gMediaTables.mediaClass;
  in.optMode = zv::gPicture.optMode;
  in.databaseCode = zv::gMediaTables.databaseCode;
  in.colourOutput = device.m_color_output;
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
  in.jobName = zv::gPicture.jobName;
  in.owner = zv::userName();
  in.computer = zv::computerName();
  return in;
}

// The job's last bytes (the end of the page and of the PJL job) and the
// spool closed; false after the error box when the file did not take them,
// for the end of the job must be in the file before it is wrapped: a write
// or close that failed leaves a job the printer would take as whole.
bool endSpool(HPGL2_Driver& d) {
  d.m_pen_up = 1;
  d.m_last_x = 0;
  d.m_last_y = 0;
  d.emit_end_of_page();
  zv::spoolCommand(d, std::u16string(zv::hpgl2::fragmentText(zv::hpgl2::Frag::Esc)) + u"%-12345X");
  zv::spoolCommand(d, u"@PJL EOJ\r\n");
  if (zv::closeSpool() && !d.m_output_suppressed) return true;
  zv::showDriverErrorBox();
  failJob(d);
  return false;
}

// The spool wrapped with the job's attributes (the record filled from the
// job and the `mediaCount` media of the plotter's configuration) into the
// job file at `attrPath`; false after its box when the record or the
// wrapping failed (a half-written job file is removed: it is no job).
bool wrapSpool(HPGL2_Driver& d, int mediaCount, const std::u16string& attrPath) {
  std::unique_ptr<JobAttrRecordM2, zv::FreeRecord> record(
      static_cast<JobAttrRecordM2*>(std::calloc(1, sizeof(JobAttrRecordM2))));
  if (!record) {
    zv::showDebugBox(u"(AttrP)malloc() error");
    return false;
  }
  if (JTAXLib_Open(record.get()) != 0) {
    zv::showDebugBox(u"JTAXLib_Open() error");
    return false;
  }
  zv::fillJobAttrRecord(*record, recordInputsOf(d, mediaCount));
  // The wrapping closes the record.
  const int rc = zv::wrapJobWithAttributes(record.get(),
                                           zv::spoolFilePath(zv::gMediaTables.tempFolder), attrPath);
  if (rc == 0) return true;
  (void)_wremove(attrPath.c_str());
  // A job file the disk did not take is told as a spool the disk did not
  // take; anything else is the library's failure.
  if (rc == zv::kWrapWriteFailed)
    zv::showDriverErrorBox();
  else
    zv::showDebugBox(u"wrapJobWithAttributes() error");
  failJob(d);
  return false;
}

}  // namespace

int HPGL2_Driver::end_picture() {
  // Without a spool there is no picture to end: a set-up that failed, an
  // abort, or an end already run.
  if (m_output_suppressed || m_output_failed || !zv::spoolStream()) {
    // A spool that lost a write during the job is told to the user here: the
    // job is silently shorter otherwise.
    if (!zv::closeSpool()) zv::showDriverErrorBox();
    finishJob(*this);
    return 0;
  }
  const HT_Plotter_Configuration* config =
      m_plotter_def ? m_plotter_def->get_plotter_configuration() : nullptr;
  const HT_Media_Configuration* media = config ? config->get_media_configuration() : nullptr;
  const int mediaCount = media ? media->count() : 0;
  const std::u16string attrPath = zv::jobAttrPath(zv::gMediaTables.tempFolder);
  if (endSpool(*this) && wrapSpool(*this, mediaCount, attrPath) && !zv::streamJobFile(*this, attrPath))
    failJob(*this);
  finishJob(*this);
  return 0;
}
