/*
 * Builds the plotter definition the factory hands out. The constructor needs m_cf in place before
 * its steps, then sets meta capabilities, plotter capabilities, configuration and a shoebox in
 * that order. initMetaCaps checks the media database, with a warning box when it is missing or of
 * the wrong format. It also reads the module's own path and version-resource translations, and
 * takes the family and model descriptor and info texts from the first node under DPIA_directory in
 * the .DRC property file beside the module. The other methods answer the host's questions about
 * custom UI, help and the device's ink palette.
 */
#include "hpgl2pldef.h"

#include <afxwin.h>

#include <zvwin/crt.h>
#include <zvwin/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "custom_sheet.h"
#include "hpgl2plcf.h"
#include "hterrors.h"
#include "zv/build.h"
#include "zv/clip3.h"
#include "zv/driver_directory.h"
#include "zv/tables.h"

// Nonzero once the missing-database warning has been shown. CheckMediaDatabase clears it whenever
// the database file is found, so a database that is present but bad warns at every check, while an
// absent one warns only once until it appears.
int g_db_warning_shown = 0;

namespace {

// The item names of the plug-in's custom configuration items, with the
// failure site of their data objects.
struct CustomItemSpec {
  const char16_t* name;
  HT_Custom_Kind kind;
  zv::Site dataSite;
};
// initPlotterConfig turns each entry into one custom configuration item, in this order.
constexpr CustomItemSpec kCustomItems[] = {
    {u"Merge_Control", HT_Custom_Kind::Boolean, zv::Site::ConfigBooleanCustom},
    {u"Print_Quality", HT_Custom_Kind::Long, zv::Site::ConfigLongCustom},
    {u"Gamma_Correction", HT_Custom_Kind::Double, zv::Site::ConfigDoubleCustom},
};

// The capability values every model of this driver reports.
constexpr int kModelCapabilities[] = {3, 4, 7, 8};

// Start of the version text; DriverVersionText appends the database text, so with no database read
// the text is just "2.10".
constexpr char16_t kDriverVersion[] = u"2.10";
// The one device described here; it picks both the media database file name and the model name
// shown in the warning.
constexpr int kDeviceIndex = 0;

// The longest module path asked for; the system's own limit for wide paths.
constexpr DWORD kMaxModulePathChars = 32768;

// A fresh default data object for the kind; a kind outside the three cases gives null, which
// initPlotterConfig turns into a throw at that item's own site.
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

// A failed host allocation leaves the block empty; callers test it with !block before use.
zv::FrameworkBlock AllocateBlock(std::size_t bytes) {
  return zv::FrameworkBlock(HD_AllocateMemory(bytes, nullptr));
}

// Host objects the caller deletes.
struct HostObjectDelete {
  void operator()(HT_Object* object) const noexcept { delete object; }
};

// Wide text of bytes in code page 1252 (every byte has a character there, so
// nothing is lost or misread whatever the process's locale).
std::u16string FromCodePage1252(const std::string& bytes) {
  // Empty input returns at once, since the conversion call fails on a zero length.
  if (bytes.empty()) return {};
  // Each byte of a single-byte code page becomes at most one UTF-16 unit, so the byte count is
  // enough room.
  std::u16string wide(bytes.size(), u'\0');
  const int n = MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()),
                                    wide.data(), static_cast<int>(wide.size()));
  // A failed conversion (n of 0) leaves an empty string rather than zero-filled text.
  wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return wide;
}

// A media-database text field: at most its field's bytes, up to its zero.
int FieldLength(const char* field, std::size_t size) {
  // strnlen stops at the field's size, so a field filled to the end without a zero still gives a
  // bounded length; a full 8-byte field gives 8.
  return static_cast<int>(strnlen(field, size));
}

// Reads the database's information record and formats the database text;
// false when the database cannot be loaded (which counts as a wrong version).
bool ReadDatabaseText(const std::string& path, Clip3DbInfo& info, std::string& text) {
  // A first call with no buffer asks for the image size; zero means the file cannot be loaded.
  const uint32_t size = clip3Load(path.c_str(), nullptr, 0);
  if (size == 0) return false;
  // The image buffer is zeroed, and unique_ptr with free releases it on every return path.
  std::unique_ptr<void, decltype(&std::free)> image(std::calloc(size, 1), &std::free);
  if (!image) return false;
  if (clip3Load(path.c_str(), image.get(), size) == 0) return false;
  if (!clip3GetDbInfo(image.get(), &info)) return false;
  // These lengths feed the %.*s conversions, so a field without a terminating zero is printed only
  // up to its size.
  const int data = FieldLength(info.dataVersion, sizeof info.dataVersion);
  const int release = FieldLength(info.releaseText, sizeof info.releaseText);
  const int revision = FieldLength(info.revisionText, sizeof info.revisionText);
  // The revision in parentheses is added only when its field is non-empty.
  text = revision > 0 ? zvwin::FormatA(" - CLIP DB Version %.*s %.*s (%.*s)", data,
                                       info.dataVersion, release, info.releaseText, revision,
                                       info.revisionText)
                      : zvwin::FormatA(" - CLIP DB Version %.*s %.*s", data, info.dataVersion,
                                       release, info.releaseText);
  return true;
}

}  // namespace

namespace zv {

// An index the palette has no entry for (entry_helper gives null) is skipped. Each call on a
// present entry sets its colour and raises its count by one.
void SetPaletteEntry(HT_Palette& palette, int index, HT_RGB32 color) {
  if (HT_Palette_Entry* e = palette.entry_helper(index)) {
    e->color = color;
    e->count += 1;
  }
}

// Gives the database's version text, or empty when the driver directory is unknown or the file is
// absent or unreadable. A database with a wrong format still gives its text, but the warning path
// runs as well.
std::u16string CheckMediaDatabase() {
  std::string databaseText;
  // Cleared only when the file is found and read, and its format is known.
  bool warn = true;
  char16_t wideDir[kDriverDirectoryChars];
  char narrowDir[kDriverDirectoryChars];
  if (get_printer_driver_directory(wideDir, narrowDir)) {
    // No fixed buffer: the directory may use up its 260 characters before
    // the file name is appended.
    const std::u16string path = wideDir + std::u16string(tables::mediaDbFileName(kDeviceIndex));
    WIN32_FIND_DATAW found;
    // The search only proves the file exists; its handle is closed at once.
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      // The database is there: whatever is wrong with it from here on is
      // shown at every check.
      g_db_warning_shown = 0;
      // Opened by the file system's form of the wide path, which keeps
      // every character of a folder name outside code page 1252.
      Clip3DbInfo info{};
      // If the format check fails, the text already read is kept and still returned with the
      // warning.
      if (ReadDatabaseText(zvwin::NativePath(path), info, databaseText) &&
          tables::isMediaDbFormat(info.formatVersion))
        warn = false;
    }
  }
  if (warn) {
    // The box appears only while the flag is 0. After a missing file it stays silent until a later
    // check finds the file again.
    if (g_db_warning_shown == 0) {
      const tables::Tables texts = tables::thisBuildTables();
      const std::u16string model(tables::deviceModelName(kDeviceIndex));
      const std::u16string message(texts.message(tables::Message::DriverNotInstalled));
      const std::u16string caption(texts.message(tables::Message::WarningCaption));
      const std::u16string warning = zvwin::FormatW(message.c_str(), model.c_str());
      MessageBoxW(nullptr, warning.c_str(), caption.c_str(), MB_ICONERROR);
    }
    g_db_warning_shown = 1;
  }
  // Empty when nothing was read.
  return FromCodePage1252(databaseText);
}

std::u16string DriverVersionText(const std::u16string& databaseText) {
  return kDriverVersion + databaseText;
}

// Platform id, major and minor version, comma-separated: platform 2 at version 6.2 gives "2,6,2".
// If the call fails, the zeroed structure gives "0,0,0".
std::u16string OperatingSystemText() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  return zvwin::FormatW(u"%d,%d,%d", static_cast<int>(version.dwPlatformId),
                 static_cast<int>(version.dwMajorVersion),
                 static_cast<int>(version.dwMinorVersion));
}

// Doubles the buffer from 64 characters until the answer leaves room for a terminator. A
// 70-character path gets 64 back from the first call and retries; at 128 it gets 70 and stops.
// Returns false, with the path left empty, when the call fails or the size would pass the limit.
// Throws when there is no instance handle or the block cannot be allocated.
bool getModulePath(HT_String& path) {
  path.copy(u"");
  // Switches MFC to this module's state so AfxGetInstanceHandle gives the plug-in's handle, not
  // the host's.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  HINSTANCE module = AfxGetInstanceHandle();
  if (!module) Throw(Site::ModulePathInstance);
  DWORD capacity = 32;
  DWORD answer = 0;
  zv::FrameworkBlock buffer;
  do {
    capacity *= 2;
    // Sizes go 64, 128, … up to 32768; the next doubling to 65536 ends the loop with false.
    if (capacity > kMaxModulePathChars) return false;
    buffer.reset();
    buffer = AllocateBlock(capacity * sizeof(char16_t));
    if (!buffer) Throw(Site::ModulePathBuffer);
    answer = GetModuleFileNameW(module, static_cast<char16_t*>(buffer.get()), capacity);
  } while (answer != 0 && answer + 1 >= capacity);
  if (answer == 0) return false;
  // Copies exactly answer characters, so no terminator is relied on.
  path.copy(std::u16string(static_cast<const char16_t*>(buffer.get()), answer).c_str());
  return true;
}

// Each 4-byte Translation entry is a language word followed by a code page word, read as one DWORD
// and written in hex, with entries joined by commas. On a little-endian machine, language 0x0409
// with code page 1200 (0x04B0) reads as 0x04B00409 and prints "4B00409".
bool getDriverLocale(const HT_String& driverPath, HT_String& locale) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(driverPath.text(), &handle);
  // Zero means the file has no version resource or cannot be read.
  if (size == 0) return false;
  zv::FrameworkBlock block = AllocateBlock(size);
  if (!block || !GetFileVersionInfoW(driverPath.text(), handle, size, block.get())) return false;
  void* value = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(block.get(), u"\\VarFileInfo\\Translation", &value, &bytes) || !value)
    return false;
  std::u16string text;
  const auto* entries = static_cast<const unsigned char*>(value);
  // Trailing bytes short of a whole entry are ignored. With no entries the locale is empty and the
  // result is still true.
  for (UINT i = 0; i + sizeof(DWORD) <= bytes; i += sizeof(DWORD)) {
    DWORD entry = 0;
    std::memcpy(&entry, entries + i, sizeof entry);
    text += zvwin::FormatW(i == 0 ? u"%X" : u",%X", static_cast<unsigned>(entry));
  }
  locale.copy(text.c_str());
  return true;
}

// C:\x\hpgl2.dll gives C:\x\hpgl2.DRC, while C:\a.b\drv gives C:\a.b\drv.DRC.
std::u16string PropertyFilePath(const std::u16string& driverPath) {
  const std::size_t slash = driverPath.find_last_of(u"\\/");
  const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  // Only a dot in the file name starts an extension, never one in a folder.
  const std::size_t dot = driverPath.rfind(u'.');
  const bool hasExtension = dot != std::u16string::npos && dot >= nameStart;
  return driverPath.substr(0, hasExtension ? dot : driverPath.size()) + u".DRC";
}

}  // namespace zv

// m_cf must be set before the init steps: initMetaCaps uses it without a check, and the other two
// throw without it.
HT_HPGL2_Plotter_Definition::HT_HPGL2_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler> eh)
    : HT_Std_Plotter_Definition(eh) {
  HT_HPGL2_Plotter_Class_Factory* cf = new HT_HPGL2_Plotter_Class_Factory;
  if (!cf) zv::Throw(zv::Site::DefinitionFactory);
  m_cf.reset(cf);
  initMetaCaps();
  initPlotterCaps();
  initPlotterConfig();

  // The application shoebox is given a fixed root path and attached to the shoebox, which is then
  // set on the definition.
  HT_Smart_Pointer<HT_Dravik_Shoebox> app(m_cf->HD_Create_Dravik_Shoebox());
  if (!app) zv::Throw(zv::Site::AppShoebox);
  app->set_path(HT_String(u"c:\\"));
  HT_Smart_Pointer<HT_Shoebox> shoebox(m_cf->HD_Create_Shoebox());
  if (!shoebox) zv::Throw(zv::Site::Shoebox);
  shoebox->set_app_shoebox(app.get());
  set_shoebox(shoebox.get());
}

HT_HPGL2_Plotter_Definition::~HT_HPGL2_Plotter_Definition() = default;

// Any failure throws at its own site. The meta object is set on the definition only at the end,
// after the family and model are filled.
void HT_HPGL2_Plotter_Definition::initMetaCaps() {
  using zv::Site;
  HT_Smart_Pointer<HT_Meta_Capabilities> meta(m_cf->HD_Create_Meta_Capabilities());
  HT_Smart_Pointer<HT_Model> model(m_cf->HD_Create_Model());
  HT_Smart_Pointer<HT_Family> family(m_cf->HD_Create_Family());
  if (!meta || !model || !family) zv::Throw(Site::MetaObjects);

  // Runs the media database check, and with it any warning box, each time a definition is built.
  meta->set_version_text(zv::DriverVersionText(zv::CheckMediaDatabase()));
  meta->set_version_number(0);

  HT_String driverPath;
  // An empty path is a failure too, since the locale and .DRC lookups both start from it.
  if (!zv::getModulePath(driverPath) || driverPath.empty()) zv::Throw(Site::MetaDriverPath);
  meta->set_driver_path(driverPath);

  family->set_family_id(0);
  model->set_model_id(0);
  model->set_model_flags(0);
  // Clears every one of the model's kTexts text slots.
  for (int i = 0; i < HT_Model::kTexts; ++i) model->set_text(i, HT_String(u""));
  model->set_os_text(zv::OperatingSystemText());

  HT_String locale;
  if (!zv::getDriverLocale(driverPath, locale)) zv::Throw(Site::MetaLocale);
  model->set_locale_text(locale);
  model->set_features(0);
  for (int value : kModelCapabilities) model->add_capability(value);

  const std::u16string drcPath = zv::PropertyFilePath(driverPath.str());
  // Opened and closed only to prove the file can be read, so a missing .DRC throws at its own site
  // before the property loader runs.
  std::FILE* probe = nullptr;
  if (_wfopen_s(&probe, drcPath.c_str(), u"r") != 0 || !probe) zv::Throw(Site::MetaDrcFile);
  std::fclose(probe);

  PM_Object properties{HT_Smart_Pointer<HT_Error_Handler>(get_error_handler())};
  // Load errors arrive as exception pointers. Each gets this method's origin appended and is
  // rethrown as the same object.
  try {
    properties.load(drcPath.c_str(), PM_Object::kDrcType, u"\\");
  } catch (HT_Exception* e) {
    zv::AppendContext(*e, zv::kOriginInitMetaCaps);
    throw;
  }

  std::unique_ptr<PM_Iterator, HostObjectDelete> nodes(
      properties.newIterator(u"\\DPIA_directory", 1));
  if (!nodes) zv::Throw(Site::MetaIterator);
  HT_String nodeName;
  int nodeType = 0;
  // Only the first node under DPIA_directory is used. Having none, or a first node of type 3,
  // throws.
  if (!nodes->nextNode(nodeName, nodeType) || nodeType == 3) zv::Throw(Site::MetaNodeName);

  // A node named N gives \DPIA_directory\N\descriptor and \DPIA_directory\N\info.
  const std::u16string descriptorPath =
      zvwin::FormatW(u"\\DPIA_directory\\%s\\descriptor", nodeName.text());
  const std::u16string infoPath =
      zvwin::FormatW(u"\\DPIA_directory\\%s\\info", nodeName.text());
  std::u16string descriptor, info;
  if (!zv::ReadPropertyText(properties, descriptorPath.c_str(), descriptor))
    zv::Throw(Site::MetaDescriptor);
  if (!zv::ReadPropertyText(properties, infoPath.c_str(), info)) zv::Throw(Site::MetaDescriptor);

  HT_String familyDescriptor, modelDescriptor, familyInfo, modelInfo;
  // Each text is split into a family part and a model part; either split failing throws.
  if (!extract_compound_str_ex(descriptor.c_str(), familyDescriptor, modelDescriptor) ||
      !extract_compound_str_ex(info.c_str(), familyInfo, modelInfo))
    zv::Throw(Site::MetaDescriptor);
  family->set_descriptor(familyDescriptor);
  model->set_descriptor(modelDescriptor);
  family->set_info(familyInfo);
  model->set_info(modelInfo);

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

// Items go onto the custom item list in kCustomItems order. The configuration is set on the
// definition only after all three succeed.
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
    // Every item starts with flags and access of 0.
    item->set_flags(0);
    item->set_access(0);
    config->get_custom_configuration()->get_item_list().append(item.get());
  }
  set_plotter_configuration(config.get());
}

// The host's window is wrapped in a CWnd only while the sheet runs. The result is true only when
// the sheet ends with OK.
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

// Gives the build's help file and the fixed topic, and always succeeds.
bool HT_HPGL2_Plotter_Definition::get_driver_hints_helpfile(HT_String& file, HT_String& topic) {
  file.copy(zv::ThisBuild().helpFile);
  topic.copy(zv::kHelpTopic);
  return true;
}

// Fills cyan, magenta, yellow and black into entries 0 to 3 when any entry is a colour mode, or
// black alone into entry 0 otherwise. Entries of only kind 3 with a count of 256 give black alone.
// Returns false, leaving the palette as it was, when there is no palette or no such capabilities.
bool HT_HPGL2_Plotter_Definition::get_true_device_colors(
    HT_Smart_Pointer<HT_Palette> palette) const {
  if (!palette) return false;
  HT_Plotter_Capabilities* caps = get_plotter_capabilities();
  HT_ResColorMem_Capabilities* rcm = caps ? caps->get_res_color_mem_capabilities() : nullptr;
  if (!rcm) return false;
  // Kind 3 entries are monochrome modes, whatever colour count they carry.
  const bool color = std::any_of(
      rcm->entries().begin(), rcm->entries().end(),
      [](const HT_ResColorMem& entry) { return entry.kind != 3 && entry.color_count > 0; });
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
