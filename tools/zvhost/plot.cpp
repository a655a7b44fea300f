// zvhost plot: one plot from a drawing file. Everything the user gave is
// read and checked before the job starts, so that a bad drawing or setting
// neither runs the plug-in's job nor creates or truncates the job file.
// The port writes to a new file beside the job file, which becomes the job
// file only once the whole job reached it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config_file.h"
#include "drawing.h"
#include "host.h"
#include "pending_file.h"
#include "picture_feed.h"
#include "plot_draw.h"
#include "progress.h"
#include "htctl.h"
#include "htplot.h"
#include "zvwin/control.h"
#include "zvwin/format.h"

namespace zvhost {

namespace {

namespace fs = std::filesystem;

// Exit statuses of the test host.
constexpr int kSent = 0;
constexpr int kRefused = 1;
constexpr int kBadInput = 2;
// The user cancelled: the job file holds what the plug-in sent up to its
// end of page and job.
constexpr int kCancelled = 3;

// The job lines and settings, checked against the capabilities, in the
// order they apply: the drawing's, then the command line's.
struct CheckedJob {
  JobChoice choice;
  std::vector<CheckedSetting> command_settings;
};

// 0, or kBadInput after one line naming the problem.
[[nodiscard]] int checkJob(const PlotOptions& options, const Drawing& drawing,
                           const HT_Plotter_Capabilities& caps, CheckedJob& job) {
  DrawingError error;
  if (!checkDrawing(drawing, caps, job.choice, error)) {
    std::fprintf(stderr, "%s\n", formatDrawingError(options.drawing, error).c_str());
    return kBadInput;
  }
  for (const auto& [key, value] : options.settings) {
    CheckedSetting checked;
    const std::string what = checkSetting(caps, key, value, checked);
    if (!what.empty()) {
      std::fprintf(stderr, "zvhost: --set %s=%s: %s\n", key.c_str(), value.c_str(), what.c_str());
      return kBadInput;
    }
    job.command_settings.push_back(std::move(checked));
  }
  // A drawing the device cannot draw whole is refused rather than sent with
  // a part missing.
  int line = 0;
  if (const std::string why = undrawableLine(drawing, line); !why.empty()) {
    std::fprintf(stderr, "%s\n", formatDrawingError(options.drawing, {line, why}).c_str());
    return kBadInput;
  }
  return 0;
}

std::string u8(const HT_String& s) { return zvwin::ToUtf8(s.str()); }

// Copies the file at `from` into the pending file; empty, or what failed.
std::string copyInto(const std::string& from, PendingFile& to) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(from.c_str(), "rb"), std::fclose);
  if (!in) return "cannot read " + from + " (" + std::strerror(errno) + ")";
  std::vector<char> block(1 << 16);
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
    if (!to.write({block.data(), got}))
      return std::string("cannot write the copy (") + std::strerror(errno) + ")";
    if (got < block.size()) break;
  }
  if (std::ferror(in.get())) return "cannot read " + from;
  if (!to.closeDescriptor()) return "cannot write the copy";
  return {};
}

// The temporary folder the Windows stand-in answers the plug-in.
std::string temporaryFolder() {
  const DWORD needed = GetTempPathW(0, nullptr);
  if (needed == 0) return {};
  std::u16string folder(needed, u'\0');
  const DWORD length = GetTempPathW(needed, folder.data());
  if (length == 0 || length >= needed) return {};
  folder.resize(length);
  return zvwin::ToUtf8(folder);
}

// The file's size; none when it is not there or not to be looked at.
std::optional<std::uintmax_t> sizeOf(const std::string& path, bool look = true) {
  if (!look) return std::nullopt;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return size;
}

// The configuration the plot dialog chose, as one line.
void printConfiguration(const HT_Plotter_Definition& def) {
  const HT_Plotter_Configuration* config = def.get_plotter_configuration();
  if (!config) return;
  std::string line = "configuration:";
  if (const HT_Media_Configuration* m = config->get_media_configuration()) {
    const float* a = m->printable_area();
    line += " media \"" + u8(m->size_name()) + "\"" +
            zvwin::FormatA(" (printable %g to %g by %g to %g mm)", a[0], a[1], a[2], a[3]);
    if (!m->source_name().empty()) {
      line += ", source \"" + u8(m->source_name()) + "\" (" +
              (m->source_settings().feeds_across ? "across" : "turned") + ", option " +
              std::to_string(m->source_settings().option) + ")";
    }
  }
  if (const HT_ResColorMem_Configuration* r = config->get_res_color_mem_configuration())
    line += ", entry \"" + u8(r->get_name()) + "\"";
  if (const HT_Plotter_IO_Configuration* io = config->get_io_configuration())
    line += ", port \"" + u8(io->port_name()) + "\" (kind " + std::to_string(io->kind()) + ")";
  if (const HT_Custom_Configurations* c = config->get_custom_configuration())
    line += ", " + std::to_string(c->get_item_list().count()) + " custom items";
  std::printf("%s\n", line.c_str());
}

// The window the device established (its current options) and the
// entry's resolution.
void printWindow(HT_Plotter_Device_Data& device, const HT_Plotter_Definition& def) {
  const HT_Renderer_Options& o = device.current_options();
  float xRes = 0, yRes = 0;
  if (const HT_Plotter_Configuration* config = def.get_plotter_configuration())
    if (const HT_ResColorMem_Configuration* r = config->get_res_color_mem_configuration()) {
      xRes = r->get_entry().x_res;
      yRes = r->get_entry().y_res;
    }
  std::fputs(zvwin::FormatA("window: %d x %d dots from %d,%d; resolution %g x %g dpi\n",
                            o.window_size().x, o.window_size().y, o.window_origin().x,
                            o.window_origin().y, xRes, yRes)
                 .c_str(),
             stdout);
}

// What reached the port: blocks written and their bytes, and whether the
// port was opened and closed around them.
struct PortTally {
  bool opened = false;
  bool closed = false;
  long blocks = 0;
  std::uintmax_t bytes = 0;
};
PortTally tallyPort() {
  PortTally t;
  for (const htctl::PortEvent& e : htctl::TakePortEvents()) {
    switch (e.kind) {
      case htctl::PortEvent::Kind::Open:
        t.opened = true;
        break;
      case htctl::PortEvent::Kind::Write:
        ++t.blocks;
        t.bytes += e.bytes;
        break;
      case htctl::PortEvent::Kind::Close:
        t.closed = true;
        break;
    }
  }
  return t;
}

// The document name the host hands the picture: the drawing's, else its
// file's path.
std::u16string documentName(const PlotOptions& options, const Drawing& drawing) {
  if (drawing.document) return zvwin::FromUtf8(drawing.document->value);
  return zvwin::FromUtf8(options.drawing.empty() ? std::string("zvhost") : options.drawing);
}

// A sample drawing in the checkout names pictures that only the build
// writes, beside its own copy of the drawing: a missing one is looked for
// there in vain, so the line says where the build puts them.
std::string samplePicturesHint(const std::string& drawing, const DrawingError& error) {
  if (!error.picture_missing) return {};
  std::error_code ec;
  fs::path folder = fs::path(drawing).parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::equivalent(folder, ZVHOST_SOURCE_SAMPLES_DIR, ec)) return {};
  // Relative to the current folder when under it (build/out/samples from
  // the top of the checkout), else whole.
  fs::path built = ZVHOST_BUILD_SAMPLES_DIR;
  const fs::path under = built.lexically_relative(fs::current_path(ec));
  if (!ec && !under.empty() && *under.begin() != "..") built = under;
  return "; the build writes the sample pictures and a copy of this drawing to " + built.string();
}

// The job as the host runs it, from the definition to the job file.
int runJob(const LoadedPlugin& plugin, const PlotOptions& options, const Drawing& drawing,
           PictureFeed& pictures) {
  const LoadedDefinition loaded = loadDefinition(plugin, options.drc);
  HT_Plotter_Definition& def = *loaded.definition;
  const HT_Plotter_Capabilities* caps = def.get_plotter_capabilities();
  if (!caps) throw std::runtime_error("the definition has no capabilities");
  CheckedJob job;
  if (const int bad = checkJob(options, drawing, *caps, job)) return bad;
  for (const int line : undrawnSharedLines(drawing))
    std::fprintf(stderr, "%s\n",
                 formatDrawingError(options.drawing,
                                    {line, "warning: the resolution line's images values give "
                                           "this shared image kind 0: it is not drawn"})
                     .c_str());
  // The stored configuration lies under the drawing's job lines and the
  // command line's settings.
  htplot::PlotSetup setup = plotSetupOf(drawing, job.choice, job.command_settings);
  if (!options.config.empty()) {
    StoredConfiguration stored;
    std::string why;
    if (!readStoredConfiguration(options.config, *caps, stored, why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return kBadInput;
    }
    applyStoredConfiguration(stored, setup);
  }
  std::string problem;
  if (!htplot::SetUpPlot(def, setup, &problem)) throw std::runtime_error(problem);
  printConfiguration(def);

  // The host's job lives in the shoebox the device takes from the
  // definition; through it the host cancels and learns of an abort.
  if (!def.get_shoebox()) {
    HT_Smart_Pointer<HT_Shoebox> box(new HT_Shoebox);
    if (!box) throw std::runtime_error("no memory for the shoebox");
    def.set_shoebox(box.get());
  }
  HT_Job_Context* context = def.get_shoebox()->get_job_context();
  HT_Smart_Pointer<HT_Job> hostJob(context ? context->get_job() : nullptr);
  if (!hostJob) throw std::runtime_error("no memory for the job");
  if (drawing.cancel_after) hostJob->cancel_at_query(drawing.cancel_after->value);

  const std::string temp = temporaryFolder();
  // Files a killed plot left pending beside the outputs go first.
  removeDeadPendingFiles(options.out);
  if (!options.spool.empty()) removeDeadPendingFiles(options.spool);
  PendingFile jobFile(options.out);
  std::optional<PendingFile> spoolCopy;
  if (!options.spool.empty()) spoolCopy.emplace(options.spool);
  (void)jobFile.closeDescriptor();  // the port writes it by its name
  // The job's spool and wrapped file as the device leaves them, read (and
  // the spool copied) as its port closes: the device still holds the
  // temporary folder then, and another plot of this user may take it, and
  // write those files anew, the moment this job gives it up. Whatever the
  // hook throws stops in the port's close (the device ends its job as
  // always) and is reported after the job.
  const std::string spoolPath = temp + "Vemo.dat";
  const std::string wrappedPath = temp + "JTAX.dat";
  std::optional<std::uintmax_t> wrapped, spool;
  std::optional<std::string> spoolCopyFault;
  htctl::SetPortCloseHook([&] {
    wrapped = sizeOf(wrappedPath, !temp.empty());
    spool = sizeOf(spoolPath, !temp.empty());
    if (spoolCopy) spoolCopyFault = copyInto(spoolPath, *spoolCopy);
  });
  struct HookOff {
    ~HookOff() { htctl::SetPortCloseHook(nullptr); }
  } hookOff;
  DrawingError failure;
  {
    HT_Smart_Pointer<HT_Plotter_Device_Data> device = plugin.createDevice();
    device->set_error_handler(loaded.error_handler);
    device->set_plotter_definition(&def);
    device->establish_all();
    std::printf("device: %s, established\n", fs::path(plugin.path()).filename().c_str());
    printWindow(*device, def);
    std::printf("temporary folder: %s\n", temp.empty() ? "(none usable)" : temp.c_str());
    std::fflush(stdout);
    (void)htctl::TakePortEvents();
    (void)htctl::TakePortCloseFault();
    device->begin_picture_all({HT_String(documentName(options, drawing)),
                               HT_String(zvwin::FromUtf8(jobFile.path()))});
    {
      const PlotProgress progress(temp.empty() ? std::string() : temp + "Vemo.dat");
      if (const int loops = drawItems(*device, drawing, pictures, failure))
        std::fprintf(stderr, "zvhost: the standard routines stopped %d refusal loops\n", loops);
      device->end_picture_all();
    }
  }
  const PortTally port = tallyPort();
  const std::optional<std::string> closeFault = htctl::TakePortCloseFault();
  if (failure.line != 0) {
    // A picture whose compressed pixels are damaged under sound checksums
    // shows only when it is decoded: the drawing is refused as a bad one
    // read before the job is, and no job file is written.
    std::fprintf(stderr, "%s\n", formatDrawingError(options.drawing, failure).c_str());
    return kBadInput;
  }

  // A job was sent when the port took every byte of the wrapped job file
  // the device made, in blocks between its open and its close, and the host's
  // job was not aborted.
  // Without a temporary folder the device made neither file.
  const auto written = sizeOf(jobFile.path());
  if (hostJob->aborted()) {
    std::fprintf(stderr, "zvhost: the job was aborted (%ju bytes had reached the port); no job "
                 "file was written\n", port.bytes);
    return kRefused;
  }
  if (!port.opened || port.blocks == 0) {
    std::fprintf(stderr, "zvhost: the plug-in sent nothing to the port; no job file was written\n");
    return kRefused;
  }
  if (closeFault) {
    std::fprintf(stderr, "zvhost: reading the job's files as the port closed: %s; no job file was "
                 "written\n", closeFault->c_str());
    return kRefused;
  }
  if (!port.closed || !written || !wrapped || !spool || *written != port.bytes ||
      *wrapped != port.bytes) {
    std::fprintf(stderr,
                 "zvhost: the port took %ju bytes in %ld blocks, not the whole job; no job file "
                 "was written\n", port.bytes, port.blocks);
    return kRefused;
  }

  std::printf("spool: %ju bytes\n", *spool);
  std::printf("job attributes: %ju bytes, the spool in job-attribute packets\n", *wrapped);
  if (spoolCopy) {
    const std::string why = spoolCopyFault.value_or("cannot read " + spoolPath);
    if (!why.empty() || !spoolCopy->commit()) {
      std::fprintf(stderr, "zvhost: --spool %s: %s; no job file was written\n",
                   options.spool.c_str(), why.empty() ? "cannot put the copy in place" : why.c_str());
      return kRefused;
    }
    std::printf("spool kept as %s\n", options.spool.c_str());
  }
  if (!jobFile.commit()) {
    std::fprintf(stderr, "zvhost: cannot put the job file in place as %s (%s)\n",
                 options.out.c_str(), std::strerror(errno));
    return kRefused;
  }
  // A cancelled job still reached the port whole (it ends its page and job),
  // but it is not the drawing: the stage line and the status say so.
  const bool cancelled = hostJob->cancelled();
  std::printf("%s: %ld blocks, %ju bytes, to %s\n", cancelled ? "cancelled" : "sent",
              port.blocks, port.bytes, options.out.c_str());
  return cancelled ? kCancelled : kSent;
}

}  // namespace

int plot(const PlotOptions& options) {
  // The stage lines and the error lines come in the order they happen, also
  // into a pipe or file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Drawing drawing;
  if (!options.drawing.empty()) {
    DrawingError error;
    if (!readDrawing(options.drawing, drawing, error, ImagePixels::Deferred)) {
      std::fprintf(stderr, "%s%s\n", formatDrawingError(options.drawing, error).c_str(),
                   samplePicturesHint(options.drawing, error).c_str());
      return kBadInput;
    }
  }
  if (!options.temp_dir.empty()) zvwin::SetTempPath(zvwin::FromUtf8(options.temp_dir));

  // The first picture is decoded while the plug-in loads and sets up.
  PictureFeed pictures(drawing);
  const int result = runWithPlugin(options.plugin, [&](const LoadedPlugin& plugin) {
    return runJob(plugin, options, drawing, pictures);
  });
  // A bad drawing stays one line; boxes come only when the plug-in raised any.
  printMessageBoxes(false);
  return result;
}

}  // namespace zvhost
