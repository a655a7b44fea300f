// zvhost describe: the plug-in's factory, capabilities (from the property
// file through the plug-in's capabilities loader), configuration and
// definition, printed readably.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <htres.h>

#include "host.h"
#include "zvwin/control.h"
#include "zvwin/format.h"
#include "zvwin/module.h"

namespace zvhost {

namespace {

// Converts library strings to UTF-8 for printing. The pointer overload turns a null pointer into
// empty text, so callers may pass names that can be null without checking them first.
std::string u8(const HT_String& s) { return zvwin::ToUtf8(s.str()); }
std::string u8(const char16_t* s) { return s ? zvwin::ToUtf8(s) : std::string(); }

// Prints one output line indented by two spaces per level: "%*s" pads an empty string to the width
// `indent * 2`, so indent 2 gives four spaces before the text.
void line(int indent, const std::string& text) {
  std::printf("%*s%s\n", indent * 2, "", text.c_str());
}

// Formats with "%g": at most six significant digits and no trailing zeros, so 2.5 prints as "2.5"
// and 210.0 as "210".
std::string num(double v) { return zvwin::FormatA("%g", v); }

// Prints a custom value with its kind in parentheses, for example a long 768 as "768 (long)". The
// static_cast relies on kind() naming the data's real class. Null data gives "(no data)", and a
// kind outside the three handled gives "?".
std::string customValue(const HT_Custom_Data* data) {
  if (!data) return "(no data)";
  switch (data->kind()) {
    case HT_Custom_Kind::Long:
      return std::to_string(static_cast<const HT_Std_Long_Custom_Data*>(data)->get_value()) +
             " (long)";
    case HT_Custom_Kind::Boolean:
      return std::string(static_cast<const HT_Std_Boolean_Custom_Data*>(data)->get_value()
                             ? "true"
                             : "false") +
             " (boolean)";
    case HT_Custom_Kind::Double:
      return num(static_cast<const HT_Std_Double_Custom_Data*>(data)->get_value()) + " (double)";
  }
  return "?";
}

// Lists each item as "NAME = VALUE (kind)" on its own line at the given indent, or a single
// "(none)" line when the list is empty.
void printItems(int indent, const HT_Custom_Config_Item_List& items) {
  if (items.count() == 0) line(indent, "(none)");
  for (const auto& item : items)
    line(indent, u8(item->get_name()) + " = " + customValue(item->get_data()));
}

// Prints the plug-in's path, its file version string and whether its resource library is loaded in
// the process, with its string table's language and count.
void printModule(const LoadedPlugin& plugin) {
  line(0, "plug-in       " + plugin.path());
  const std::u16string wide = zvwin::FromUtf8(plugin.path());
  DWORD handle = 0;
  // A size of 0 means the file has no version resource; the version then stays "(no version
  // block)".
  const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &handle);
  std::string version = "(no version block)";
  if (size > 0) {
    // VerQueryValueW hands back a pointer into `block`. u8 copies it into a std::string before
    // `block` goes out of scope.
    std::string block(size, '\0');
    if (GetFileVersionInfoW(wide.c_str(), handle, size, block.data())) {
      void* value = nullptr;
      UINT len = 0;
      // Looks up FileVersion under one fixed string-table path only. A module whose version
      // strings sit under another table keeps the placeholder.
      if (VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion", &value, &len) &&
          value)
        version = u8(static_cast<const char16_t*>(value));
    }
  }
  line(0, "version       " + version);
  // The resource library lies beside the plug-in, named after the module's
  // own file.
  const std::string own = zvwin::ModulePath(plugin.module());
  // When the module's own path cannot be found, the path the plug-in was loaded by stands in for
  // it.
  const std::u16string file = own.empty() ? wide : zvwin::FromUtf8(own);
  // Strips the last extension and appends "Res.dll", for example "C:\p\zv.dll" becomes
  // "C:\p\zvRes.dll".
  const auto dot = file.rfind(u'.');
  const std::u16string resPath =
      (dot == std::u16string::npos ? file : file.substr(0, dot)) + u"Res.dll";
  // GetModuleHandleW only finds a module already in the process and never loads one. "(not
  // loaded)" therefore means absent right now, not missing on disk.
  if (HMODULE res = GetModuleHandleW(resPath.c_str())) {
    const HT_Resource_Strings* table = HT_Resource_Table(res);
    line(0, "resources     " + u8(resPath.c_str()) +
                (table ? zvwin::FormatA(" (language 0x%X, %d strings)", table->language,
                                        table->count)
                       : std::string(" (no string table)")));
  } else {
    line(0, "resources     (not loaded)");
  }
}

// Prints each capability section only when the capabilities have it; absent sections are skipped
// without a line.
void printCapabilities(const HT_Plotter_Capabilities& caps) {
  line(0, "capabilities");
  if (auto* media = caps.get_media_capabilities()) {
    line(1, "media (" + std::to_string(media->media_count()) + ")");
    for (int i = 0; i < media->media_count(); ++i) {
      const HT_Media_Size* m = media->media(i);
      // The four printable values print as an x range from the first two and a y range from the
      // last two.
      line(2, u8(m->name) + ": " + num(m->width_mm) + " x " + num(m->height_mm) +
                  " mm, printable x " + num(m->printable[0]) + ".." + num(m->printable[1]) +
                  ", y " + num(m->printable[2]) + ".." + num(m->printable[3]));
    }
  }
  if (auto* io = caps.get_io_capabilities()) {
    line(1, "ports (" + std::to_string(io->ports().size()) + ")");
    for (const HT_String& p : io->ports()) line(2, u8(p));
  }
  if (auto* pens = caps.get_phys_pen_capabilities())
    line(1, "physical pens " + std::to_string(pens->count(16)) +
                (pens->count(16) < 1 ? " (raster device)" : ""));
  if (auto* raster = caps.get_raster_capabilities())
    line(1, std::string("raster ") + (raster->supports_raster() ? "yes" : "no"));
  if (auto* lt = caps.get_linetype_capabilities())
    line(1, "line types " + std::to_string(lt->linetype_count()));
  if (auto* rcm = caps.get_res_color_mem_capabilities()) {
    line(1, "resolution/colour/memory (" + std::to_string(rcm->count(0)) + ")");
    for (const HT_ResColorMem& e : rcm->entries())
      line(2, u8(e.name) + ": kind " + std::to_string(e.kind) + ", " +
                  std::to_string(e.color_count) + " colours, " + num(e.x_res) + " x " +
                  num(e.y_res) + " dpi");
  }
  if (auto* it = caps.get_init_term_capabilities())
    line(1, "init \"" + u8(it->init()) + "\", term \"" + u8(it->term()) + "\"");
  if (auto* custom = caps.get_custom_capabilities()) {
    line(1, "custom");
    printItems(2, custom->get_item_list());
  }
}

// Mirrors printCapabilities for the current configuration: each part is printed only when present,
// and the printable area uses the same x-then-y order.
void printConfiguration(const HT_Plotter_Configuration& config) {
  line(0, "configuration");
  if (auto* m = config.get_media_configuration()) {
    const float* a = m->printable_area();
    line(1, "media source \"" + u8(m->source_name()) + "\", size \"" + u8(m->size_name()) +
                "\", printable x " + num(a[0]) + ".." + num(a[1]) + ", y " + num(a[2]) + ".." +
                num(a[3]) + ", count " + std::to_string(m->count()));
  }
  if (auto* io = config.get_io_configuration())
    line(1, "port \"" + u8(io->port_name()) + "\", kind " + std::to_string(io->kind()));
  if (auto* pen = config.get_phys_pen_configuration())
    line(1, "pens " + std::to_string(pen->pen_widths().size()));
  if (auto* rcm = config.get_res_color_mem_configuration()) {
    const HT_ResColorMem_Entry& e = rcm->get_entry();
    line(1, "resolution/colour/memory \"" + u8(rcm->get_name()) + "\": colour mode " +
                std::to_string(e.color_mode) + ", " + num(e.x_res) + " x " + num(e.y_res) +
                " dpi, values " + std::to_string(rcm->get_value(0)) + " " +
                std::to_string(rcm->get_value(1)) + " " + std::to_string(rcm->get_value(2)));
  }
  if (auto* it = config.get_init_term_configuration())
    line(1, "init \"" + u8(it->init()) + "\", term \"" + u8(it->term()) + "\"");
  if (auto* custom = config.get_custom_configuration()) {
    line(1, "custom");
    printItems(2, custom->get_item_list());
  }
}

// Joins the values with ", ", for example {1, 4} becomes "1, 4"; an empty list gives "(none)".
std::string capabilities(const std::vector<int>& values) {
  std::string text;
  for (int v : values) text += (text.empty() ? "" : ", ") + std::to_string(v);
  return text.empty() ? "(none)" : text;
}

// Without meta capabilities it prints a single line and stops. Otherwise the model and family
// lines appear only when present, while the version and driver path always print.
void printMeta(const HT_Plotter_Definition& def) {
  const HT_Meta_Capabilities* meta = def.get_meta_capabilities();
  if (!meta) {
    line(0, "meta capabilities: none");
    return;
  }
  line(0, "printer");
  if (const HT_Model* model = meta->model()) {
    line(1, "model         " + u8(model->descriptor()) + " (" + u8(model->info()) + ")");
    line(1, "os            " + u8(model->os_text()));
    line(1, "locale        " + u8(model->locale_text()));
    line(1, "model values  id " + std::to_string(model->model_id()) + ", flags " +
                std::to_string(model->model_flags()) + ", features " +
                std::to_string(model->features()) + ", capabilities " +
                capabilities(model->capabilities()));
  }
  if (const HT_Family* family = meta->family())
    line(1, "family        " + u8(family->descriptor()) + " (" + u8(family->info()) + ")");
  line(1, "version       " + u8(meta->version_text()));
  line(1, "driver path   " + u8(meta->driver_path()));
}

// Reports which dialogs the definition offers, its help file and topic (only when the call reports
// success), its application shoebox and its true device colours.
void printDefinition(HT_Plotter_Definition& def) {
  line(0, "definition");
  line(1, std::string("custom settings dialog ") +
              (def.Custom_Config_UI_Available() ? "yes" : "no") + ", long-plot dialog " +
              (def.Longplot_UI_Available() ? "yes" : "no"));
  HT_String file, topic;
  if (def.get_driver_hints_helpfile(file, topic))
    line(1, "help file " + u8(file) + ", topic " + u8(topic));
  if (const HT_Shoebox* box = def.get_shoebox())
    line(1, "shoebox " + (box->get_app_shoebox() ? u8(box->get_app_shoebox()->get_path())
                                                 : std::string("(no application shoebox)")));
  // A fresh palette is filled by the definition. Entries whose count is 0 are skipped, and each
  // other entry prints as " INDEX=#RRGGBB", so entry 3 holding 255,0,0 gives " 3=#FF0000".
  HT_Smart_Pointer<HT_Palette> palette(new HT_Palette);
  if (palette && def.get_true_device_colors(palette)) {
    std::string inks;
    for (int i = 0; i < HT_Palette::kEntries; ++i) {
      const HT_Palette_Entry& e = palette->entry(i);
      if (e.count == 0) continue;
      inks += zvwin::FormatA(" %d=#%02X%02X%02X", i, e.color.r, e.color.g, e.color.b);
    }
    line(1, "true device colours" + inks);
  } else {
    line(1, "true device colours: none");
  }
}

}  // namespace

// Output order is module, meta capabilities, property file name, capabilities, configuration, then
// definition. Message boxes are printed after the callback whatever result it returned.
int describe(const DescribeOptions& options) {
  const int result = runWithPlugin(options.plugin, [&](const LoadedPlugin& plugin) {
    const LoadedDefinition loaded = loadDefinition(plugin, options.drc);
    HT_Plotter_Definition& def = *loaded.definition;
    printModule(plugin);
    printMeta(def);
    line(0, "property file " + options.drc);
    if (const HT_Plotter_Capabilities* caps = def.get_plotter_capabilities())
      printCapabilities(*caps);
    if (const HT_Plotter_Configuration* config = def.get_plotter_configuration())
      printConfiguration(*config);
    printDefinition(def);
    return 0;
  });
  printMessageBoxes(true);
  return result;
}

}  // namespace zvhost
