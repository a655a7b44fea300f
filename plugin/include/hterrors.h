/*
 * Each throw point is a Site value that indexes kThrowSites, the one table holding its message
 * number, origin, item, revision line and severity. ThrowSiteOf reads an entry by the site's
 * numeric value, so the table's order, not the site field stored in each entry, binds a site to
 * its texts. Throw raises the site's error, and AppendContext adds a class-member name to an
 * exception caught on its way out before it is rethrown.
 */
#pragma once
// Errors the plug-in reports to the host: every place that throws, with its
// code, origin, item and the revision line of its source, and the helpers
// that throw and annotate them.

#include <array>
#include <cstddef>

#include <plotcfg.h>

namespace zv {

// Message numbers of the resource library's string table.
enum ErrorCode : int {
  // Most sites carry this code: every part, factory, buffer and shoebox that could not be created.
  kErrMemory = 100,
  // Only MediaTablesNoDriverDirectory uses this code, and it is also the only severe site.
  kErrDeviceInit = 102,
  // Used by the initMetaCaps sites that read the driver path, locale, property file, node name and
  // descriptor.
  kErrDriverInit = 103,
  // Only BeginPicturePortOpen uses this code.
  kErrPortOpen = 104,
};

// Revision lines of the sources that throw.
inline constexpr char16_t kRevisionDevice[] = u"$Workfile: hpgl2 $ $Revision: 90 $";
inline constexpr char16_t kRevisionDefinition[] = u"$Workfile: hpgl2pldef $ $Revision: 45 $";
inline constexpr char16_t kRevisionCapabilities[] = u"$Workfile: hpgl2plcaps $ $Revision: 6 $";
inline constexpr char16_t kRevisionConfiguration[] = u"$Workfile: hpgl2plcfg $ $Revision: 6 $";

// Origins.
inline constexpr char16_t kOriginDevice[] = u".\\hpgl2";
// Shared by the port-open and media-table sites, while the other device sites use kOriginDevice.
inline constexpr char16_t kOriginBeginPicture[] = u"HPGL2_Driver::begin_picture";
inline constexpr char16_t kOriginDefinition[] = u".\\hpgl2pldef";
// MetaIterator is the one metadata site that reports kOriginDefinition instead of this origin.
inline constexpr char16_t kOriginInitMetaCaps[] = u"HT_HPGL2_Plotter_Definition::initMetaCaps";
inline constexpr char16_t kOriginCapabilities[] =
    u"HT_HPGL2_Plotter_Capabilities::HT_HPGL2_Plotter_Capabilities";
inline constexpr char16_t kOriginConfiguration[] =
    u"HT_HPGL2_Plotter_Configuration::HT_HPGL2_Plotter_Configuration";

// Values run from zero in declaration order and Count is the number of sites, so a new site must
// get its entry at the same position in kThrowSites.
enum class Site : int {
  // device object
  DeviceFactory, DevicePlotterIo, DeviceSetDefinition, DeviceNewDefinition,
  BeginPicturePortOpen, MediaTablesNoDriverDirectory,
  // plotter definition
  DefinitionFactory, MetaObjects, MetaDriverPath, MetaLocale, MetaDrcFile, MetaIterator,
  // CapsFactory and ConfigFactory carry identical entries (code, origin, item "pCF" and revision),
  // so their errors cannot be told apart by content.
  MetaNodeName, MetaDescriptor, CapsFactory, CapsCreate, ConfigFactory, ConfigCreate,
  ConfigBooleanCustom, ConfigLongCustom, ConfigDoubleCustom, ConfigCustomItem,
  ModulePathInstance, ModulePathBuffer, AppShoebox, Shoebox,
  // plotter capabilities
  CapabilitiesFactory, MediaCaps, IoCaps, PhysPenCaps, RasterCaps, LinetypeCaps, RcmCaps,
  InitTermCaps, CustomCaps,
  // plotter configuration
  ConfigurationFactory, MediaCfg, IoCfg, PhysPenCfg, RcmCfg, InitTermCfg, CustomCfg,
  Count
};

// One row of the table; Throw builds its exception from these fields alone.
struct ThrowSite {
  Site site;
  // A message number of the resource library's string table, one of ErrorCode.
  int code;
  const char16_t* origin;
  const char16_t* item;  // empty when none
  const char16_t* revision;
  // True only for MediaTablesNoDriverDirectory.
  bool severe;           // HT_Severe_Error instead of HT_Error
};

// The entries must follow the enum one for one; with fewer than Count entries the rest would be
// zero-filled with null texts rather than rejected.
inline constexpr std::array<ThrowSite, static_cast<std::size_t>(Site::Count)> kThrowSites{{
    {Site::DeviceFactory, kErrMemory, kOriginDevice, u"pCF", kRevisionDevice, false},
    {Site::DevicePlotterIo, kErrMemory, kOriginDevice, u"m_plotter_io", kRevisionDevice, false},
    {Site::DeviceSetDefinition, kErrMemory, kOriginDevice, u"m_plotter_def", kRevisionDevice, false},
    {Site::DeviceNewDefinition, kErrMemory, kOriginDevice, u"newdef", kRevisionDevice, false},
    {Site::BeginPicturePortOpen, kErrPortOpen, kOriginBeginPicture, u"m_plotter_io",
     kRevisionDevice, false},
    {Site::MediaTablesNoDriverDirectory, kErrDeviceInit, kOriginBeginPicture, u"",
     kRevisionDevice, true},
    {Site::DefinitionFactory, kErrMemory, kOriginDefinition, u"m_cf", kRevisionDefinition, false},
    {Site::MetaObjects, kErrMemory, kOriginInitMetaCaps, u"pmeta_pmodel_pfamily",
     kRevisionDefinition, false},
    {Site::MetaDriverPath, kErrDriverInit, kOriginInitMetaCaps, u"driverPathName",
     kRevisionDefinition, false},
    {Site::MetaLocale, kErrDriverInit, kOriginInitMetaCaps, u"driverlocale", kRevisionDefinition,
     false},
    {Site::MetaDrcFile, kErrDriverInit, kOriginInitMetaCaps, u"DRC File", kRevisionDefinition,
     false},
    {Site::MetaIterator, kErrMemory, kOriginDefinition, u"pIter", kRevisionDefinition, false},
    {Site::MetaNodeName, kErrDriverInit, kOriginInitMetaCaps, u"node_name", kRevisionDefinition,
     false},
    {Site::MetaDescriptor, kErrDriverInit, kOriginInitMetaCaps, u"descriptor",
     kRevisionDefinition, false},
    {Site::CapsFactory, kErrMemory, kOriginDefinition, u"pCF", kRevisionDefinition, false},
    {Site::CapsCreate, kErrMemory, kOriginDefinition, u"plotter_caps", kRevisionDefinition, false},
    {Site::ConfigFactory, kErrMemory, kOriginDefinition, u"pCF", kRevisionDefinition, false},
    {Site::ConfigCreate, kErrMemory, kOriginDefinition, u"plotter_config", kRevisionDefinition,
     false},
    {Site::ConfigBooleanCustom, kErrMemory, kOriginDefinition, u"pBooleanCustom",
     kRevisionDefinition, false},
    {Site::ConfigLongCustom, kErrMemory, kOriginDefinition, u"pLongCustom", kRevisionDefinition,
     false},
    {Site::ConfigDoubleCustom, kErrMemory, kOriginDefinition, u"pDoubleCustom",
     kRevisionDefinition, false},
    {Site::ConfigCustomItem, kErrMemory, kOriginDefinition, u"pCustomCfgItem",
     kRevisionDefinition, false},
    {Site::ModulePathInstance, kErrMemory, kOriginDefinition, u"procmodule", kRevisionDefinition,
     false},
    {Site::ModulePathBuffer, kErrMemory, kOriginDefinition, u"buffer", kRevisionDefinition, false},
    // A definition must not reach the host without its shoebox: the job of a
    // plot is found through it.
    {Site::AppShoebox, kErrMemory, kOriginDefinition, u"pDravikShoebox", kRevisionDefinition,
     false},
    {Site::Shoebox, kErrMemory, kOriginDefinition, u"pShoebox", kRevisionDefinition, false},
    {Site::CapabilitiesFactory, kErrMemory, kOriginCapabilities, u"pCF", kRevisionCapabilities,
     false},
    {Site::MediaCaps, kErrMemory, kOriginCapabilities, u"pMediaCaps", kRevisionCapabilities, false},
    {Site::IoCaps, kErrMemory, kOriginCapabilities, u"pIOCaps", kRevisionCapabilities, false},
    {Site::PhysPenCaps, kErrMemory, kOriginCapabilities, u"pPhysPenCaps", kRevisionCapabilities,
     false},
    {Site::RasterCaps, kErrMemory, kOriginCapabilities, u"pRasterCaps", kRevisionCapabilities,
     false},
    {Site::LinetypeCaps, kErrMemory, kOriginCapabilities, u"pLinetypeCaps", kRevisionCapabilities,
     false},
    {Site::RcmCaps, kErrMemory, kOriginCapabilities, u"pRCMCaps", kRevisionCapabilities, false},
    {Site::InitTermCaps, kErrMemory, kOriginCapabilities, u"pInitTermCaps", kRevisionCapabilities,
     false},
    {Site::CustomCaps, kErrMemory, kOriginCapabilities, u"pCustomCaps", kRevisionCapabilities,
     false},
    {Site::ConfigurationFactory, kErrMemory, kOriginConfiguration, u"pCF",
     kRevisionConfiguration, false},
    {Site::MediaCfg, kErrMemory, kOriginConfiguration, u"pMediaCfg", kRevisionConfiguration, false},
    {Site::IoCfg, kErrMemory, kOriginConfiguration, u"pIOCfg", kRevisionConfiguration, false},
    {Site::PhysPenCfg, kErrMemory, kOriginConfiguration, u"pPhysPenCfg", kRevisionConfiguration,
     false},
    {Site::RcmCfg, kErrMemory, kOriginConfiguration, u"pRCMCfg", kRevisionConfiguration, false},
    {Site::InitTermCfg, kErrMemory, kOriginConfiguration, u"pInitTermCfg", kRevisionConfiguration,
     false},
    {Site::CustomCfg, kErrMemory, kOriginConfiguration, u"pCustomCfg", kRevisionConfiguration,
     false},
}};

// The site must be below Count, since the index is not checked. For example, Site::MetaLocale has
// the value 9 and reads the tenth entry, code 103 with item "driverlocale".
[[nodiscard]] constexpr const ThrowSite& ThrowSiteOf(Site site) {
  return kThrowSites[static_cast<std::size_t>(site)];
}

// Throws the site's HT_Error (or HT_Severe_Error) by value, carrying the
// resource library's handle.
[[noreturn]] void Throw(Site site);

// Appends a class-member name to an exception on its way out (a full context
// list stays as it is).
void AppendContext(HT_Exception& error, const char16_t* context) noexcept;

}  // namespace zv
