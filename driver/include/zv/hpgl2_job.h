#pragma once
// The job from begin picture to end picture: what begin picture keeps for
// the job-attribute record, the record's filling, the wrapping of the spool
// file into the job-attribute file and the streaming of that file to the
// port. Module-level like the rest of the job: one job at a time per process
// (and, through the job lock, per user's temporary folder).

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <windows.h>

#include "zv/build.h"
#include "zv/jobattr.h"
#include "zv/tables.h"

class HPGL2_Driver;

namespace zv {

// ---- what begin picture keeps --------------------------------------------------
struct PictureValues {
  // The document's file name without folder and extension, as the host gave
  // it (wide); each build narrows it for the record in its own charset.
  std::u16string jobName;
  // The optimisation mode of the job's colour objects: 3 line art and text,
  // 2 image, -1 neither.
  int optMode = -1;
};
extern PictureValues gPicture;

// The file-name part of a document name: without drive, folder ("\" or "/")
// and the last extension; empty for a name that ends in a separator.
[[nodiscard]] std::u16string jobNameOf(std::u16string_view documentName);

// Builds the job's colour objects; 1 when the job may go on, 0 after a
// message box. Sets gPicture.optMode from ClipOptMode.
[[nodiscard]] int createColorContexts(HPGL2_Driver& device);

// ---- boxes of the job path ------------------------------------------------------------
// Every refusal's box: no owner window, the error icon, text and caption in
// the build's language. The texts of the printer driver's trouble (not
// installed, driver error) carry the model of the Device_ID row.
void showRefusalBox(tables::Message text, tables::Message caption);
// The driver-error text with the model of the Device_ID row, caption "警告"
// (in the build's language); the job cannot go on.
void showDriverErrorBox();
// The invalid-settings text, caption "不正な印刷設定" (in the build's language).
void showInvalidSettingsBox();
// A failed library call: `text` under the caption "Debug".
void showDebugBox(const char16_t* text);

// ---- file names in the temporary folder (wide, with its final separator) ---------
[[nodiscard]] std::u16string spoolFilePath(std::u16string_view tempFolder);
[[nodiscard]] std::u16string jobAttrPath(std::u16string_view tempFolder);

// ---- the job lock ------------------------------------------------------------------
// The job's files have fixed names in the user's temporary folder; two host
// processes of one user would write each other's files. The lock is held for
// the job's life. Another job holding it is waited for (said once on
// standard error) for at most the patience below. False when that job does
// not let go in time or the folder takes no lock file (a name that is a link,
// not a regular file, or not this user's).
[[nodiscard]] bool acquireJobLock(std::u16string_view tempFolder);
inline constexpr std::chrono::milliseconds kJobLockPatience = std::chrono::minutes(10);
// How long a job waits for the lock (tests shorten it).
void setJobLockPatience(std::chrono::milliseconds patience);
void releaseJobLock() noexcept;

// ---- the record --------------------------------------------------------------------
// At most this many bytes of a name go into the record.
inline constexpr std::size_t kRecordNameBytes = 32;

// A name in the record's charset for this build, NUL-padded into `field`:
// Shift_JIS (code page 932) cut on a character boundary, UCS-2 big-endian cut
// on a unit boundary that keeps surrogate pairs whole, or code page 1252 cut
// at 32 bytes. False when the UCS-2 conversion failed (the field then holds
// what was converted).
[[nodiscard]] bool putRecordName(JobNameCharset charset, UINT codePage, std::u16string_view name,
                                 char (&field)[40]);

// The 16 bytes of the sender block that carry the computer name: its first
// 8 UTF-16 units little-endian, zero after the terminator.
[[nodiscard]] std::array<std::uint8_t, 16> computerNameBytes(std::u16string_view name);

// What the record is filled from, gathered from the job's module values and
// the driver's settings; tests fill one by hand.
struct RecordInputs {
  int mediaSourceCode = 0;
  int mediaOptionFlag = 1;
  int paperSizeCode = -1;
  int mediaWidthMm = 0;
  int mediaHeightMm = 0;
  int mediaType = -1;  // -1: the media group is left out
  int mediaClass = 0;
  int optMode = -1;
  std::uint16_t databaseCode = 0;
  int colourOutput = 0;
  int mediaCount = 1;
  long printMethod = 0, printEco = 0, selectedColor = 0, selectedMono = 0, profile = 0;
  long dryPage = 0, dryScan = 0, leadMargin = 0, cutSpeed = 0;
  long boxMode = 0, boxId = 0, savePrint = 0;
  std::u16string jobName, owner, computer;
};

// Fills an opened record. Shows the "Debug" box of a failed UCS-2 name
// conversion and goes on.
void fillJobAttrRecord(JobAttrRecordM2& record, const RecordInputs& in);

// ---- wrapping and streaming ------------------------------------------------------
// The job-attribute file: header, the spool bytes in data packets (only the
// last with its more-data flag clear, also for an empty spool or one of an
// exact multiple of the read block), trailer. 0, or the library's code
// (kWrapWriteFailed for a write the job file did not take, 1 for another
// file or memory failure) after one "ERROR!: " line on the standard
// error stream; its files and the record are closed on every way out.
inline constexpr std::uint32_t kWrapReadBlock = 655340;
// The job file took fewer bytes than written (a full disk): a failed write
// of the job, as the spool's, not a failure of the library.
inline constexpr int kWrapWriteFailed = -1;
[[nodiscard]] int wrapJobWithAttributes(JobAttrRecordM2* record, std::u16string_view spoolPath,
                                        std::u16string_view attrPath);

// The send block for a job-attribute file of `size` bytes.
[[nodiscard]] constexpr std::size_t sendBlockSize(std::uint64_t size) noexcept {
  return size <= 65536 ? 4096 : 65536;
}

// Sends the file to the port through write_to_plotter_io in blocks. False
// when the file could not be read to its end: it does not open, its size is
// unknown, a read comes back short or the close fails. A port that refuses a
// block ends the send too, but the answer is still true: the port's failure
// is the device's to record (write_to_plotter_io aborts the host's job and
// sets m_output_failed), not the stream's.
[[nodiscard]] bool streamJobFile(HPGL2_Driver& device, std::u16string_view path);

}  // namespace zv
