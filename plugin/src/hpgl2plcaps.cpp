#include "hpgl2plcaps.h"

#include "hpgl2plcf.h"
#include "hterrors.h"

namespace {

// A part held by an owning reference until it is installed; a null part
// throws the site's error.
template <class T>
HT_Smart_Pointer<T> make_part(T* part, zv::Site site) {
  if (!part) zv::Throw(site);
  return HT_Smart_Pointer<T>(part);
}

// Runs `build` with a temporary factory of the plug-in (released when it
// returns); a host exception on the way out gets the constructor's own name.
template <class Build>
void BuildWithOwnFactory(zv::Site factorySite, const char16_t* origin, Build build) {
  try {
    HT_Smart_Pointer<HT_HPGL2_Plotter_Class_Factory> cf(new HT_HPGL2_Plotter_Class_Factory);
    if (!cf) zv::Throw(factorySite);
    build(*cf);
  } catch (HT_Exception& e) {
    zv::AppendContext(e, origin);
    throw;
  }
}

}  // namespace

HT_HPGL2_Plotter_Capabilities::HT_HPGL2_Plotter_Capabilities() {
  BuildWithOwnFactory(zv::Site::CapabilitiesFactory, zv::kOriginCapabilities, [this](auto& cf) {
    // All parts are created before the first is installed, so a failure
    // leaves these capabilities untouched.
    auto media = make_part(cf.HD_Create_Media_Capabilities(), zv::Site::MediaCaps);
    auto io = make_part(cf.HD_Create_Plotter_IO_Capabilities(), zv::Site::IoCaps);
    auto pen = make_part(cf.HD_Create_Pen_Capabilities(), zv::Site::PhysPenCaps);
    auto raster = make_part(cf.HD_Create_Raster_Capabilities(), zv::Site::RasterCaps);
    auto linetype = make_part(cf.HD_Create_Linetype_Capabilities(), zv::Site::LinetypeCaps);
    auto rcm = make_part(cf.HD_Create_ResColorMem_Capabilities(), zv::Site::RcmCaps);
    auto initterm = make_part(cf.HD_Create_InitTerm_Capabilities(), zv::Site::InitTermCaps);
    auto custom = make_part(cf.HD_Create_Custom_Capabilities(), zv::Site::CustomCaps);
    set_media_capabilities(media.get());
    set_io_capabilities(io.get());
    set_phys_pen_capabilities(pen.get());
    set_raster_capabilities(raster.get());
    set_linetype_capabilities(linetype.get());
    set_res_color_mem_capabilities(rcm.get());
    set_init_term_capabilities(initterm.get());
    set_custom_capabilities(custom.get());
  });
}

HT_HPGL2_Plotter_Capabilities::~HT_HPGL2_Plotter_Capabilities() = default;

HT_HPGL2_Plotter_Configuration::HT_HPGL2_Plotter_Configuration() {
  BuildWithOwnFactory(zv::Site::ConfigurationFactory, zv::kOriginConfiguration, [this](auto& cf) {
    auto media = make_part(cf.HD_Create_Media_Configuration(), zv::Site::MediaCfg);
    auto io = make_part(cf.HD_Create_Plotter_IO_Configuration(), zv::Site::IoCfg);
    auto pen = make_part(cf.HD_Create_Pen_Configuration(), zv::Site::PhysPenCfg);
    auto rcm = make_part(cf.HD_Create_ResColorMem_Configuration(), zv::Site::RcmCfg);
    auto initterm = make_part(cf.HD_Create_InitTerm_Configuration(), zv::Site::InitTermCfg);
    auto custom = make_part(cf.HD_Create_Custom_Configurations(), zv::Site::CustomCfg);
    set_media_configuration(media.get());
    set_io_configuration(io.get());
    set_phys_pen_configuration(pen.get());
    set_res_color_mem_configuration(rcm.get());
    set_init_term_configuration(initterm.get());
    set_custom_configuration(custom.get());
  });
}

HT_HPGL2_Plotter_Configuration::~HT_HPGL2_Plotter_Configuration() = default;
