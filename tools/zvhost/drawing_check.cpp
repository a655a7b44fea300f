// The drawing's job lines against the capabilities of a loaded definition.
#include <cstdint>

#include "drawing.h"
#include "zvwin/control.h"

namespace zvhost {

namespace {

std::string quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// Returns an empty string when the value fits the key's declared kind, otherwise the refusal text.
// `out` is reset only after the key and its declared value are found, so an early refusal leaves
// it untouched, while a failed parse leaves key and kind already set.
std::string checkSetting(const HT_Plotter_Capabilities& caps, std::string_view key,
                         std::string_view value, CheckedSetting& out) {
  const std::u16string wideKey = zvwin::FromUtf8(key);
  const HT_Custom_Capabilities* custom = caps.get_custom_capabilities();
  const HT_Custom_Config_Item* item =
      custom ? custom->get_item_list().find(wideKey.c_str()) : nullptr;
  // A definition with no custom capabilities at all gets the same refusal as one that lacks just
  // this key.
  if (!item) return "no custom capability declares the key " + quote(key);
  const HT_Custom_Data* declared = item->get_data();
  if (!declared) return "the custom capability " + quote(key) + " declares no value";
  out = CheckedSetting{};
  out.key = wideKey;
  out.kind = declared->kind();
  const std::string name(key);
  switch (out.kind) {
    case HT_Custom_Kind::Long: {
      // Custom long items hold 32 bits on every platform the host runs on.
      long long v = 0;
      if (!parseDrawingInteger(value, v)) return name + " takes an integer, not " + quote(value);
      // The text is parsed as a long long first so that overflow shows here. For example,
      // "2147483648" parses but exceeds INT32_MAX and is refused.
      if (v < INT32_MIN || v > INT32_MAX)
        return name + " takes a 32-bit integer; " + std::string(value) + " is out of range";
      out.long_value = static_cast<long>(v);
      break;
    }
    case HT_Custom_Kind::Boolean:
      // Only the exact lower-case words pass; "True" or "1" is refused.
      if (value != "true" && value != "false")
        return name + " takes true or false, not " + quote(value);
      out.bool_value = value == "true";
      break;
    case HT_Custom_Kind::Double:
      if (!parseDrawingNumber(value, out.double_value))
        return name + " takes a number, not " + quote(value);
      break;
  }
  return {};
}

// Any kind other than Boolean or Double yields the long value.
htplot::CustomValue customValueOf(const CheckedSetting& setting) {
  if (setting.kind == HT_Custom_Kind::Boolean) return setting.bool_value;
  if (setting.kind == HT_Custom_Kind::Double) return setting.double_value;
  return setting.long_value;
}

// Checks media, port, resolution and then settings in that order and stops at the first refusal,
// naming the drawing line it came from. `out` is cleared first, so after a refusal it holds only
// the choices made before it.
bool checkDrawing(const Drawing& drawing, const HT_Plotter_Capabilities& caps, JobChoice& out,
                  DrawingError& error) {
  out = JobChoice{};
  if (drawing.media) {
    const HT_Media_Capabilities* media = caps.get_media_capabilities();
    const std::u16string name = zvwin::FromUtf8(drawing.media->value.size);
    if (const HT_Media_Size* size = media ? media->find_media(name.c_str()) : nullptr)
      out.media = *size;
    // This also covers a definition without media capabilities, since `out.media` then stays
    // empty.
    if (!out.media) {
      error = {drawing.media->line,
               "the capabilities have no media size " + quote(drawing.media->value.size)};
      return false;
    }
    if (const auto& source = drawing.media->value.source) {
      // `media` cannot be null here: a found size required it.
      if (!media->find_source(zvwin::FromUtf8(*source).c_str())) {
        error = {drawing.media->line, "the capabilities have no media source " + quote(*source)};
        return false;
      }
    }
  }
  if (drawing.port) {
    const std::u16string name = zvwin::FromUtf8(drawing.port->value.name);
    bool listed = false;
    if (const HT_Plotter_IO_Capabilities* io = caps.get_io_capabilities())
      for (const HT_String& p : io->ports()) listed = listed || p.str() == name;
    if (!listed) {
      error = {drawing.port->line, "the capabilities have no port " + quote(drawing.port->value.name)};
      return false;
    }
  }
  if (drawing.resolution) {
    const std::u16string name = zvwin::FromUtf8(drawing.resolution->value);
    const HT_ResColorMem_Capabilities* rcm = caps.get_res_color_mem_capabilities();
    if (const HT_ResColorMem* entry = rcm ? rcm->find(name.c_str()) : nullptr)
      out.resolution = *entry;
    if (!out.resolution) {
      error = {drawing.resolution->line,
               "the capabilities have no resolution/colour/memory entry " +
                   quote(drawing.resolution->value)};
      return false;
    }
  }
  // Settings are checked in drawing order. Each one's checked form is kept only after it passes.
  for (const SettingLine& s : drawing.settings) {
    CheckedSetting checked;
    std::string what = checkSetting(caps, s.key, s.value, checked);
    if (!what.empty()) {
      error = {s.line, std::move(what)};
      return false;
    }
    out.settings.push_back(std::move(checked));
  }
  return true;
}

// Media and resolution names come from the matched capability entries, not from the drawing's
// text. Port and source names are taken from the drawing.
htplot::PlotSetup plotSetupOf(const Drawing& drawing, const JobChoice& choice,
                              const std::vector<CheckedSetting>& more) {
  htplot::PlotSetup setup;
  if (choice.media) setup.media = choice.media->name.str();
  if (drawing.media) {
    const MediaChoice& media = drawing.media->value;
    if (media.source) setup.source = zvwin::FromUtf8(*media.source);
    if (media.settings)
      setup.source_settings =
          HT_Media_Source_Settings{media.settings->feeds_across, media.settings->option};
  }
  if (choice.resolution) setup.resolution = choice.resolution->name.str();
  // Copies exactly three image values.
  for (int i = 0; i < 3; ++i) setup.values[i] = drawing.image_values[static_cast<std::size_t>(i)];
  if (drawing.port) {
    setup.port = zvwin::FromUtf8(drawing.port->value.name);
    // A port without a kind gets kind 0.
    setup.port_kind = drawing.port->value.kind.value_or(0);
  }
  // The drawing's checked settings come first, then `more`. A key present in both is appended
  // twice, with the `more` entry last.
  for (const auto* settings : {&choice.settings, &more})
    for (const CheckedSetting& s : *settings) setup.overrides.push_back({s.key, customValueOf(s)});
  return setup;
}

}  // namespace zvhost
