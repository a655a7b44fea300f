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

std::string U8(const HT_String& s) { return zvwin::ToUtf8(s.str()); }
std::string U8(const char16_t* s) { return s ? zvwin::ToUtf8(s) : std::string(); }

void Line(int indent, const std::string& text) {
  std::printf("%*s%s\n", indent * 2, "", text.c_str());
}

std::string Num(double v) { return zvwin::FormatA("%g", v); }

std::string CustomValue(const HT_Custom_Data* data) {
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
      return Num(static_cast<const HT_Std_Double_Custom_Data*>(data)->get_value()) + " (double)";
  }
  return "?";
}

void PrintItems(int indent, const HT_Custom_Config_Item_List& items) {
  if (items.count() == 0) Line(indent, "(none)");
  for (const auto& item : items)
    Line(indent, U8(item->get_name()) + " = " + CustomValue(item->get_data()));
}

void PrintModule(const LoadedPlugin& plugin) {
  Line(0, "plug-in       " + plugin.path());
  const std::u16string wide = zvwin::FromUtf8(plugin.path());
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &handle);
  std::string version = "(no version block)";
  if (size > 0) {
    std::string block(size, '\0');
    if (GetFileVersionInfoW(wide.c_str(), handle, size, block.data())) {
      void* value = nullptr;
      UINT len = 0;
      if (VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion", &value, &len) &&
          value)
        version = U8(static_cast<const char16_t*>(value));
    }
  }
  Line(0, "version       " + version);
  // The resource library lies beside the plug-in, named after the module's
  // own file.
  const std::string own = zvwin::ModulePath(plugin.module());
  const std::u16string file = own.empty() ? wide : zvwin::FromUtf8(own);
  const auto dot = file.rfind(u'.');
  const std::u16string resPath =
      (dot == std::u16string::npos ? file : file.substr(0, dot)) + u"Res.dll";
  if (HMODULE res = GetModuleHandleW(resPath.c_str())) {
    const HT_Resource_Strings* table = HT_Resource_Table(res);
    Line(0, "resources     " + U8(resPath.c_str()) +
                (table ? zvwin::FormatA(" (language 0x%X, %d strings)", table->language,
                                        table->count)
                       : std::string(" (no string table)")));
  } else {
    Line(0, "resources     (not loaded)");
  }
}

void PrintCapabilities(const HT_Plotter_Capabilities& caps) {
  Line(0, "capabilities");
  if (auto* media = caps.get_media_capabilities()) {
    Line(1, "media (" + std::to_string(media->media_count()) + ")");
    for (int i = 0; i < media->media_count(); ++i) {
      const HT_Media_Size* m = media->media(i);
      Line(2, U8(m->name) + ": " + Num(m->width_mm) + " x " + Num(m->height_mm) +
                  " mm, printable x " + Num(m->printable[0]) + ".." + Num(m->printable[1]) +
                  ", y " + Num(m->printable[2]) + ".." + Num(m->printable[3]));
    }
  }
  if (auto* io = caps.get_io_capabilities()) {
    Line(1, "ports (" + std::to_string(io->ports().size()) + ")");
    for (const HT_String& p : io->ports()) Line(2, U8(p));
  }
  if (auto* pens = caps.get_phys_pen_capabilities())
    Line(1, "physical pens " + std::to_string(pens->count(16)) +
                (pens->count(16) < 1 ? " (raster device)" : ""));
  if (auto* raster = caps.get_raster_capabilities())
    Line(1, std::string("raster ") + (raster->supports_raster() ? "yes" : "no"));
  if (auto* lt = caps.get_linetype_capabilities())
    Line(1, "line types " + std::to_string(lt->linetype_count()));
  if (auto* rcm = caps.get_res_color_mem_capabilities()) {
    Line(1, "resolution/colour/memory (" + std::to_string(rcm->count(0)) + ")");
    for (const HT_ResColorMem& e : rcm->entries())
      Line(2, U8(e.name) + ": kind " + std::to_string(e.kind) + ", " +
                  std::to_string(e.color_count) + " colours, " + Num(e.x_res) + " x " +
                  Num(e.y_res) + " dpi");
  }
  if (auto* it = caps.get_init_term_capabilities())
    Line(1, "init \"" + U8(it->init()) + "\", term \"" + U8(it->term()) + "\"");
  if (auto* custom = caps.get_custom_capabilities()) {
    Line(1, "custom");
    PrintItems(2, custom->get_item_list());
  }
}

void PrintConfiguration(const HT_Plotter_Configuration& config) {
  Line(0, "configuration");
  if (auto* m = config.get_media_configuration()) {
    const float* a = m->printable_area();
    Line(1, "media source \"" + U8(m->source_name()) + "\", size \"" + U8(m->size_name()) +
                "\", printable x " + Num(a[0]) + ".." + Num(a[1]) + ", y " + Num(a[2]) + ".." +
                Num(a[3]) + ", count " + std::to_string(m->count()));
  }
  if (auto* io = config.get_io_configuration())
    Line(1, "port \"" + U8(io->port_name()) + "\", kind " + std::to_string(io->kind()));
  if (auto* pen = config.get_phys_pen_configuration())
    Line(1, "pens " + std::to_string(pen->pen_widths().size()));
  if (auto* rcm = config.get_res_color_mem_configuration()) {
    const HT_ResColorMem_Entry& e = rcm->get_entry();
    Line(1, "resolution/colour/memory \"" + U8(rcm->get_name()) + "\": colour mode " +
                std::to_string(e.color_mode) + ", " + Num(e.x_res) + " x " + Num(e.y_res) +
                " dpi, values " + std::to_string(rcm->get_value(0)) + " " +
                std::to_string(rcm->get_value(1)) + " " + std::to_string(rcm->get_value(2)));
  }
  if (auto* it = config.get_init_term_configuration())
    Line(1, "init \"" + U8(it->init()) + "\", term \"" + U8(it->term()) + "\"");
  if (auto* custom = config.get_custom_configuration()) {
    Line(1, "custom");
    PrintItems(2, custom->get_item_list());
  }
}

std::string Capabilities(const std::vector<int>& values) {
  std::string text;
  for (int v : values) text += (text.empty() ? "" : ", ") + std::to_string(v);
  return text.empty() ? "(none)" : text;
}

void PrintMeta(const HT_Plotter_Definition& def) {
  const HT_Meta_Capabilities* meta = def.get_meta_capabilities();
  if (!meta) {
    Line(0, "meta capabilities: none");
    return;
  }
  Line(0, "printer");
  if (const HT_Model* model = meta->model()) {
    Line(1, "model         " + U8(model->descriptor()) + " (" + U8(model->info()) + ")");
    Line(1, "os            " + U8(model->os_text()));
    Line(1, "locale        " + U8(model->locale_text()));
    Line(1, "model values  id " + std::to_string(model->model_id()) + ", flags " +
                std::to_string(model->model_flags()) + ", features " +
                std::to_string(model->features()) + ", capabilities " +
                Capabilities(model->capabilities()));
  }
  if (const HT_Family* family = meta->family())
    Line(1, "family        " + U8(family->descriptor()) + " (" + U8(family->info()) + ")");
  Line(1, "version       " + U8(meta->version_text()));
  Line(1, "driver path   " + U8(meta->driver_path()));
}

void PrintDefinition(HT_Plotter_Definition& def) {
  Line(0, "definition");
  Line(1, std::string("custom settings dialog ") +
              (def.Custom_Config_UI_Available() ? "yes" : "no") + ", long-plot dialog " +
              (def.Longplot_UI_Available() ? "yes" : "no"));
  HT_String file, topic;
  if (def.get_driver_hints_helpfile(file, topic))
    Line(1, "help file " + U8(file) + ", topic " + U8(topic));
  if (const HT_Shoebox* box = def.get_shoebox())
    Line(1, "shoebox " + (box->get_app_shoebox() ? U8(box->get_app_shoebox()->get_path())
                                                 : std::string("(no application shoebox)")));
  HT_Smart_Pointer<HT_Palette> palette(new HT_Palette);
  if (palette && def.get_true_device_colors(palette)) {
    std::string inks;
    for (int i = 0; i < HT_Palette::kEntries; ++i) {
      const HT_Palette_Entry& e = palette->entry(i);
      if (e.count == 0) continue;
      inks += zvwin::FormatA(" %d=#%02X%02X%02X", i, e.color.r, e.color.g, e.color.b);
    }
    Line(1, "true device colours" + inks);
  } else {
    Line(1, "true device colours: none");
  }
}

}  // namespace

int Describe(const DescribeOptions& options) {
  const int result = RunWithPlugin(options.plugin, [&](const LoadedPlugin& plugin) {
    const LoadedDefinition loaded = LoadDefinition(plugin, options.drc);
    HT_Plotter_Definition& def = *loaded.definition;
    PrintModule(plugin);
    PrintMeta(def);
    Line(0, "property file " + options.drc);
    if (const HT_Plotter_Capabilities* caps = def.get_plotter_capabilities())
      PrintCapabilities(*caps);
    if (const HT_Plotter_Configuration* config = def.get_plotter_configuration())
      PrintConfiguration(*config);
    PrintDefinition(def);
    return 0;
  });
  PrintMessageBoxes(true);
  return result;
}

}  // namespace zvhost
