// Begin picture: the port, the job's name, its colour tables and objects,
// the spool file and everything of the job that precedes the drawing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "hterrors.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_colortables.h"
#include "zv/hpgl2_fragments.h"
#include "zv/hpgl2_job.h"
#include "zv/hpgl2_output.h"
#include "zv/hpgl2_settings.h"
#include "zv/tables.h"
#include "zvwin/crt.h"
#include "zvwin/format.h"

namespace zv {

PictureValues gPicture;

namespace {

using hpgl2::Frag;
using tables::Message;

// The lock file's descriptor while a job of this process holds the lock.
int gLockFd = -1;

}  // namespace

void showRefusalBox(Message text, Message caption) {
  const tables::Tables t = tables::thisBuildTables();
  const std::u16string format(t.message(text));
  const std::u16string title(t.message(caption));
  std::u16string body = format;
  if (text == Message::DriverNotInstalled || text == Message::DriverError) {
    // A device row outside the table has no model, like the empty rows.
    const int row = tables::deviceRowOf(DriverSettings[SettingKey::Device_ID]);
    body = zvwin::FormatW(format.c_str(), std::u16string(tables::deviceModelName(row)).c_str());
  }
  MessageBoxW(nullptr, body.c_str(), title.c_str(), MB_ICONERROR);
}
void showDriverErrorBox() { showRefusalBox(Message::DriverError, Message::WarningCaption); }
void showInvalidSettingsBox() {
  showRefusalBox(Message::ResolutionUnusable, Message::InvalidSettingsCaption);
}
void showDebugBox(const char16_t* text) { MessageBoxW(nullptr, text, u"Debug", MB_ICONERROR); }

std::u16string jobNameOf(std::u16string_view documentName) {
  // Every part gets room for the whole path, so no name is too long to split.
  const std::u16string path(documentName);
  const std::size_t room = path.size() + 1;
  std::u16string drive(room, u'\0'), dir(room, u'\0'), name(room, u'\0'), ext(room, u'\0');
  if (_wsplitpath_s(path.c_str(), drive.data(), room, dir.data(), room, name.data(), room,
                    ext.data(), room) != 0)
    return {};
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  return name;
}

std::u16string spoolFilePath(std::u16string_view tempFolder) {
  return std::u16string(tempFolder) + u"Vemo.dat";
}
std::u16string jobAttrPath(std::u16string_view tempFolder) {
  return std::u16string(tempFolder) + u"JTAX.dat";
}

namespace {

std::chrono::milliseconds gLockPatience = kJobLockPatience;
constexpr std::chrono::milliseconds kLockPoll{50};

// The lock file as the job's other files: never through a link, a regular
// file of this user with no other name, so that nothing planted under the
// name in a shared folder makes the job create or lock another file.
int openLockFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_nlink != 1) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void setJobLockPatience(std::chrono::milliseconds patience) { gLockPatience = patience; }

bool acquireJobLock(std::u16string_view tempFolder) {
  releaseJobLock();
  if (tempFolder.empty()) return false;
  const std::string path = zvwin::NativePath(std::u16string(tempFolder) + u"Vemo.lck");
  const int fd = openLockFile(path);
  if (fd < 0) return false;
  // A lock of the open file itself: it goes with the descriptor, also when
  // the process ends without letting go, so a crashed job blocks nobody.
  // Another job of this user holding it is waited for: jobs of one user
  // queue, each in turn writing the folder's files.
  const auto until = std::chrono::steady_clock::now() + gLockPatience;
  bool told = false;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      ::close(fd);
      return false;
    }
    if (std::chrono::steady_clock::now() >= until) {
      std::fputs("zvplot: another job of this user holds the temporary folder; "
                 "this job is given up\n", stderr);
      ::close(fd);
      return false;
    }
    if (!told) {
      std::fputs("zvplot: waiting for another job of this user to finish\n", stderr);
      told = true;
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  gLockFd = fd;
  return true;
}

void releaseJobLock() noexcept {
  if (gLockFd < 0) return;
  (void)::flock(gLockFd, LOCK_UN);
  ::close(gLockFd);
  gLockFd = -1;
}

}  // namespace zv

namespace {

// The job's files: the lock on the temporary folder, the media's colour
// tables, the spool and the colour objects. False when the job is refused
// (its box shown, nothing sent).
bool setUpJobFiles(HPGL2_Driver& device) {
  // The job's files have fixed names in the temporary folder: this job
  // waits for another job of this user still writing them, and is refused
  // when that job does not end in time or the folder takes no lock.
  if (!zv::acquireJobLock(zv::temporaryFolder())) {
    zv::showDriverErrorBox();
    device.failOutput();
    return false;
  }

  if (zv::prepareMediaColorTables(device) == 0) {
    device.suppressOutput();
    return false;
  }

  // Opened by its wide name: a temporary folder outside the build's code
  // page still takes the spool. A folder that refuses it is a failed set-up.
  const std::u16string spool = zv::spoolFilePath(zv::gMediaTables.tempFolder);
  std::FILE* stream = zv::gMediaTables.tempFolder.empty() ? nullptr : _wfopen(spool.c_str(), u"wb");
  if (!stream) {
    zv::showDriverErrorBox();
    device.failOutput();
    return false;
  }
  zv::unbufferSpoolStream(stream);
  zv::setSpoolStream(stream);

  if (zv::createColorContexts(device) == 0) {
    device.failOutput();
    return false;
  }

  return true;
}

// The start of the job in the spool: its header, the page, the pens, and the
// state the first vector starts from.
void writeJobStart(HPGL2_Driver& device) {
  device.read_media_source_code();
  device.read_output_color_flags();
  device.write_job_header();
  device.write_plot_setup();
  device.download_pen_palette();
  // The two-colour block colour and the RGB row transforms read the table
  // on every device: build it always (the identity at a gamma of 1).
  device.build_gamma_table();
  device.set_default_line_attributes();
  device.emit_merge_control();

  zv::spoolCommandF(device, u"%s1%s%s0,0", zv::hpgl2::fragmentText(zv::hpgl2::Frag::SP).data(),
                    zv::hpgl2::fragmentText(zv::hpgl2::Frag::PU).data(), zv::hpgl2::fragmentText(zv::hpgl2::Frag::PA).data());

  // The start text selected pen 1 whatever was selected before; from here
  // the next pen and colour always go out.
  device.m_pen_up = 1;
  device.m_current_pen = -1;
  device.m_force_move = 0;
  device.m_cmd_state.pen = -1;
  device.m_cmd_state.line_color = -1;
  device.m_cmd_state.fill_color = -1;
}

}  // namespace

int HPGL2_Driver::begin_picture(const HT_Document_Info& info) {
  m_cmd_state.reset();
  m_output_failed = 0;
  // Pen 1 is black in every palette; a job starts with it as the black pen
  // until a pen colour set to black says otherwise.
  m_black_pen = 1;

  if (!m_plotter_io) zv::Throw(zv::Site::BeginPicturePortOpen);
  m_plotter_io->open(info);
  if (!m_plotter_io->is_open()) zv::Throw(zv::Site::BeginPicturePortOpen);

  // From here the port is open: whatever leaves this operation leaves a job
  // that sends nothing and a closed port.
  try {
    m_output_suppressed = 0;

    // A page or resolution the device cannot compute with is refused before
    // anything of the job is made.
    if (m_config_unusable) {
      zv::showInvalidSettingsBox();
      failOutput();
      return 0;
    }

    zv::gPicture.jobName = zv::jobNameOf(info.document_name.str());
    // The spool of an earlier job that never reached its end picture (a
    // device destroyed half-way) is closed before a new one is made. That
    // job is given up, so whether its file took its last bytes tells nobody
    // anything.
    (void)zv::closeSpool();

    if (!setUpJobFiles(*this)) return 0;
    writeJobStart(*this);
    return 0;
  } catch (...) {
    failOutput();
    // The job is given up with the exception; its spool is only let go.
    (void)zv::closeSpool();
    zv::releaseJobLock();
    m_plotter_io->close();
    throw;
  }
}
