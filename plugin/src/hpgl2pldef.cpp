#include "hpgl2pldef.h"

#include <afxwin.h>

#include "custom_sheet.h"
#include "hpgl2plcf.h"
#include "hterrors.h"
#include "zv/build.h"

namespace {

// The item names of the plug-in's custom configuration items, with the
// failure site of their data objects.
struct CustomItemSpec {
  const char16_t* name;
  HT_Custom_Kind kind;
  zv::Site dataSite;
};
constexpr CustomItemSpec kCustomItems[] = {
    {u"Merge_Control", HT_Custom_Kind::Boolean, zv::Site::ConfigBooleanCustom},
    {u"Print_Quality", HT_Custom_Kind::Long, zv::Site::ConfigLongCustom},
    {u"Gamma_Correction", HT_Custom_Kind::Double, zv::Site::ConfigDoubleCustom},
};

HT_Custom_Data* NewCustomData(HT_Custom_Kind kind) {
  switch (kind) {
    case HT_Custom_Kind::Boolean:
      return new HT_Std_Boolean_Custom_Data;
    case HT_Custom_Kind::Long:
      return new HT_Std_Long_Custom_Data;
    case HT_Custom_Kind::Double:
      return new HT_Std_Double_Custom_Data;
  }
  return nullptr;
}

}  // namespace

namespace zv {

void SetPaletteEntry(HT_Palette& palette, int index, HT_RGB32 color) {
  if (HT_Palette_Entry* e = palette.entry_helper(index)) {
    e->color = color;
    e->count += 1;
  }
}

}  // namespace zv

HT_HPGL2_Plotter_Definition::HT_HPGL2_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler> eh)
    : HT_Std_Plotter_Definition(eh) {
  HT_HPGL2_Plotter_Class_Factory* cf = new HT_HPGL2_Plotter_Class_Factory;
  if (!cf) zv::Throw(zv::Site::DefinitionFactory);
  m_cf.reset(cf);
  initMetaCaps();
  initPlotterCaps();
  initPlotterConfig();

  HT_Smart_Pointer<HT_Dravik_Shoebox> app(m_cf->HD_Create_Dravik_Shoebox());
  HT_Smart_Pointer<HT_Shoebox> shoebox(m_cf->HD_Create_Shoebox());
  if (app) app->set_path(HT_String(u"c:\\"));
  if (shoebox) {
    shoebox->set_app_shoebox(app.get());
    set_shoebox(shoebox.get());
  }
}

HT_HPGL2_Plotter_Definition::~HT_HPGL2_Plotter_Definition() = default;

void HT_HPGL2_Plotter_Definition::initMetaCaps() {
  HT_Smart_Pointer<HT_Meta_Capabilities> meta(m_cf->HD_Create_Meta_Capabilities());
  HT_Smart_Pointer<HT_Model> model(m_cf->HD_Create_Model());
  HT_Smart_Pointer<HT_Family> family(m_cf->HD_Create_Family());
  if (!meta || !model || !family) zv::Throw(zv::Site::MetaObjects);
  // The version texts, the driver path and locale, and the model and family
  // read from the property file are filled in here as the definition grows;
  // for now the meta capabilities carry an empty model and family.
  meta->set_family(family.get());
  meta->set_model(model.get());
  set_meta_capabilities(meta.get());
}

void HT_HPGL2_Plotter_Definition::initPlotterCaps() {
  if (!m_cf) zv::Throw(zv::Site::CapsFactory);
  HT_Smart_Pointer<HT_Plotter_Capabilities> caps(
      m_cf->HD_Create_Plotter_Capabilities(u"", u"", u""));
  if (!caps) zv::Throw(zv::Site::CapsCreate);
  set_plotter_capabilities(caps.get());
}

void HT_HPGL2_Plotter_Definition::initPlotterConfig() {
  if (!m_cf) zv::Throw(zv::Site::ConfigFactory);
  HT_Smart_Pointer<HT_Plotter_Configuration> config(
      m_cf->HD_Create_Plotter_Configuration(u"", u"", u""));
  if (!config) zv::Throw(zv::Site::ConfigCreate);
  for (const CustomItemSpec& spec : kCustomItems) {
    HT_Smart_Pointer<HT_Custom_Data> data(NewCustomData(spec.kind));
    if (!data) zv::Throw(spec.dataSite);
    HT_Smart_Pointer<HT_Custom_Config_Item> item(new HT_Std_Custom_Config_Item);
    if (!item) zv::Throw(zv::Site::ConfigCustomItem);
    item->set_name(HT_String(spec.name));
    // The item keeps its own copy of the data; a copy that cannot be made is
    // the same shortage as a missing item.
    if (!item->set_data(data.get())) zv::Throw(zv::Site::ConfigCustomItem);
    item->set_flags(0);
    item->set_access(0);
    config->get_custom_configuration()->get_item_list().append(item.get());
  }
  set_plotter_configuration(config.get());
}

bool HT_HPGL2_Plotter_Definition::CustomConfigure(HWND parent) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  struct AttachedParent {
    CWnd window;
    explicit AttachedParent(HWND h) { window.Attach(h); }
    ~AttachedParent() { window.Detach(); }  // the host's window is not destroyed
  } attached(parent);
  HT_Smart_Pointer<HT_HPGL2_Plotter_Definition> self(this);
  const INT_PTR result =
      zv::RunCustomPropertiesSheet(*this, attached.window, zv::ThisBuild().sheetCaption);
  return result == IDOK;
}

bool HT_HPGL2_Plotter_Definition::Custom_Config_UI_Available() { return true; }

bool HT_HPGL2_Plotter_Definition::Longplot_UI_Available() { return true; }

bool HT_HPGL2_Plotter_Definition::get_driver_hints_helpfile(HT_String& file, HT_String& topic) {
  file.copy(zv::ThisBuild().helpFile);
  topic.copy(zv::kHelpTopic);
  return true;
}

bool HT_HPGL2_Plotter_Definition::get_true_device_colors(
    HT_Smart_Pointer<HT_Palette> palette) const {
  if (!palette) return false;
  HT_Plotter_Capabilities* caps = get_plotter_capabilities();
  HT_ResColorMem_Capabilities* rcm = caps ? caps->get_res_color_mem_capabilities() : nullptr;
  if (!rcm) return false;
  bool color = false;
  if (rcm->count(0) > 0) {
    for (const HT_ResColorMem& entry : rcm->entries()) {
      if (entry.kind == 3) continue;
      if (entry.color_count > 0) {
        color = true;
        break;
      }
    }
  }
  if (color) {
    zv::SetPaletteEntry(*palette, 0, zv::kInkCyan);
    zv::SetPaletteEntry(*palette, 1, zv::kInkMagenta);
    zv::SetPaletteEntry(*palette, 2, zv::kInkYellow);
    zv::SetPaletteEntry(*palette, 3, zv::kInkBlack);
  } else {
    zv::SetPaletteEntry(*palette, 0, zv::kInkBlack);
  }
  return true;
}
