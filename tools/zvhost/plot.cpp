// zvhost plot: one plot from a drawing file. Everything the user gave is
// read and checked before the job starts, so that a bad drawing or setting
// neither runs the plug-in's job nor creates or truncates the job file.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "drawing.h"
#include "host.h"
#include "htplot.h"
#include "zvwin/control.h"

namespace zvhost {

namespace {

// Exit statuses of the test host.
constexpr int kRefused = 1;
constexpr int kBadInput = 2;

// The job lines and settings, checked against the capabilities, in the
// order they apply: the drawing's, then the command line's.
struct CheckedJob {
  JobChoice choice;
  std::vector<CheckedSetting> command_settings;
};

// 0, or kBadInput after one line naming the problem.
[[nodiscard]] int CheckJob(const PlotOptions& options, const Drawing& drawing,
                           const HT_Plotter_Capabilities& caps, CheckedJob& job) {
  DrawingError error;
  if (!CheckDrawing(drawing, caps, job.choice, error)) {
    std::fprintf(stderr, "%s\n", FormatDrawingError(options.drawing, error).c_str());
    return kBadInput;
  }
  for (const auto& [key, value] : options.settings) {
    CheckedSetting checked;
    const std::string what = CheckSetting(caps, key, value, checked);
    if (!what.empty()) {
      std::fprintf(stderr, "zvhost: --set %s=%s: %s\n", key.c_str(), value.c_str(), what.c_str());
      return kBadInput;
    }
    job.command_settings.push_back(std::move(checked));
  }
  // The drawing lines are held for the drawing actions; until the device
  // draws them, a drawing that holds any is refused rather than sent as an
  // empty page.
  if (!drawing.items.empty()) {
    std::fprintf(
        stderr, "%s\n",
        FormatDrawingError(options.drawing, {drawing.items.front().line,
                                             "drawing lines are not plotted yet (the device has no "
                                             "drawing actions); nothing was sent"})
            .c_str());
    return kBadInput;
  }
  return 0;
}

// The host's plot dialog: the configuration from the capabilities, with the
// drawing's media and resolution entry, then its settings and the command
// line's, in that order.
htplot::PlotSetup SetupOf(const CheckedJob& job) {
  htplot::PlotSetup setup;
  if (job.choice.media) setup.media = job.choice.media->name.str();
  if (job.choice.resolution) setup.resolution = job.choice.resolution->name.str();
  for (const auto* settings : {&job.choice.settings, &job.command_settings}) {
    for (const CheckedSetting& s : *settings) {
      htplot::CustomValue value = s.long_value;
      if (s.kind == HT_Custom_Kind::Boolean) value = s.bool_value;
      if (s.kind == HT_Custom_Kind::Double) value = s.double_value;
      setup.overrides.push_back({s.key, value});
    }
  }
  return setup;
}

}  // namespace

int Plot(const PlotOptions& options) {
  Drawing drawing;
  if (!options.drawing.empty()) {
    DrawingError error;
    if (!ReadDrawing(options.drawing, drawing, error)) {
      std::fprintf(stderr, "%s\n", FormatDrawingError(options.drawing, error).c_str());
      return kBadInput;
    }
  }
  if (!options.temp_dir.empty()) zvwin::SetTempPath(zvwin::FromUtf8(options.temp_dir));

  int result = 0;
  try {
    LoadedPlugin plugin(options.plugin);
    result = RunGuarded([&] {
      const LoadedDefinition loaded = LoadDefinition(plugin, options.drc);
      const HT_Plotter_Capabilities* caps = loaded.definition->get_plotter_capabilities();
      if (!caps) throw std::runtime_error("the definition has no capabilities");
      CheckedJob job;
      if (const int bad = CheckJob(options, drawing, *caps, job)) return bad;
      std::string problem;
      if (!htplot::SetUpPlot(*loaded.definition, SetupOf(job), &problem))
        throw std::runtime_error(problem);
      // The device as the host drives it, up to the page's extent.
      HT_Smart_Pointer<HT_Plotter_Device_Data> device = plugin.CreateDevice();
      device->set_error_handler(loaded.error_handler);
      device->set_plotter_definition(loaded.definition.get());
      device->establish_all();
      // The device's job runs here once the picture operations are in place.
      std::fprintf(stderr,
                   "zvhost: the drawing is good, but the device job is not part of "
                   "zvhost yet; nothing was sent\n");
      return kRefused;
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zvhost: %s\n", e.what());
    result = kRefused;
  }
  // A bad drawing stays one line; boxes come only when the plug-in raised any.
  PrintMessageBoxes(false);
  return result;
}

}  // namespace zvhost
