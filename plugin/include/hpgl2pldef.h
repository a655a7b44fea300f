#pragma once
// The plug-in's plotter definition: meta capabilities, capabilities and
// configuration with the plug-in's custom items, and the shoebox, built by
// its own class factory; and the answers to the host's questions about the
// custom settings dialog, the long-plot dialog, help and true ink colours.

#include <plotcfg.h>
#include <pm.h>

#include <memory>
#include <string>

#include "zvexport.h"

// Set when the warning about a missing printer driver has been shown; a
// check that finds the media database clears it again. Lives for the
// process.
extern int g_db_warning_shown;

class HT_HPGL2_Plotter_Definition : public HT_Std_Plotter_Definition {
 public:
  // Builds the factory, then initMetaCaps, initPlotterCaps, initPlotterConfig
  // and the shoebox. Throws HT_Error (the partly built object is destroyed).
  explicit HT_HPGL2_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler> eh);
  ~HT_HPGL2_Plotter_Definition() override;

  // Runs the custom-properties sheet; true when it ended with OK.
  ZV_EXPORT bool CustomConfigure(HWND parent) override;
  ZV_EXPORT bool Custom_Config_UI_Available() override;
  // True: the host's own long-plot dialog serves this plotter.
  ZV_EXPORT bool Longplot_UI_Available() override;
  ZV_EXPORT bool get_driver_hints_helpfile(HT_String& file, HT_String& topic) override;
  // Sets the printer's inks in the palette: cyan, magenta, yellow, black in
  // entries 0 to 3 for a colour device, black in entry 0 otherwise. False
  // without a palette or without resolution/colour/memory capabilities.
  ZV_EXPORT bool get_true_device_colors(HT_Smart_Pointer<HT_Palette> palette) const override;

  void initMetaCaps();
  void initPlotterCaps();
  void initPlotterConfig();
};

namespace zv {

// The full path of the module this code belongs to, from the instance handle
// of the plug-in's MFC module state; false (and an empty path) when the
// module's file name cannot be had. Throws HT_Error 100 "procmodule" without
// an instance handle and "buffer" when no path buffer can be allocated.
bool getModulePath(HT_String& path);

// The translations of the module's version block as hexadecimal values
// (language in the low, code page in the high 16 bits), comma-separated:
// "4B00409". False when the file has no version block or no translation list.
bool getDriverLocale(const HT_String& driverPath, HT_String& locale);

// Checks that the printer's media database is installed (device row 0) and
// answers the database part of the version text: " - CLIP DB Version ..."
// or empty. Warns with a message box, once until the database has been found
// again; a database of another format version warns at every check.
[[nodiscard]] std::u16string CheckMediaDatabase();

// The version text of the meta capabilities: the driver's version followed
// by the database text.
[[nodiscard]] std::u16string DriverVersionText(const std::u16string& databaseText);

// The system's platform id, major and minor version as "2,6,1".
[[nodiscard]] std::u16string OperatingSystemText();

// The property file beside the plug-in: the driver path with its extension
// replaced by ".DRC" (added when the file name has none). Any length.
[[nodiscard]] std::u16string PropertyFilePath(const std::u16string& driverPath);

// A block of framework memory, given back on every way out.
struct FrameworkMemoryRelease {
  void operator()(void* block) const noexcept { HD_ReleaseMemory(block); }
};
using FrameworkBlock = std::unique_ptr<void, FrameworkMemoryRelease>;

// A property's text read through the two-call size protocol of the property
// library (`getPropertySize`, then `GetProperty` into a buffer of that size);
// false when the buffer cannot be allocated. Whatever size the library
// answers (below 0, 0, odd), the read never leaves the buffer and the text is
// terminated; a missing property reads as an empty text.
template <class Properties>
bool ReadPropertyText(const Properties& properties, const char16_t* path, std::u16string& text) {
  text.clear();
  const int size = properties.getPropertySize(path, -1);
  // Whole characters only, and never a negative size: the terminator stays
  // inside the block, after everything the library is allowed to write.
  const std::size_t even = size > 0 ? static_cast<std::size_t>(size) & ~std::size_t{1} : 0;
  FrameworkBlock block(HD_AllocateMemory(even + sizeof(char16_t), nullptr));
  if (!block) return false;
  auto* chars = static_cast<char16_t*>(block.get());
  const std::size_t count = even / sizeof(char16_t);
  if (even > 0) properties.GetProperty(path, chars, static_cast<int>(even), -1);
  chars[count] = u'\0';
  text.assign(chars, std::char_traits<char16_t>::length(chars));
  return true;
}

inline constexpr char16_t kHelpTopic[] = u"SHT000100";

// The printer's ink colours as the palette stores them.
inline constexpr HT_RGB32 kInkCyan{255, 255, 0, 255};
inline constexpr HT_RGB32 kInkMagenta{255, 0, 255, 255};
inline constexpr HT_RGB32 kInkYellow{0, 255, 255, 255};
inline constexpr HT_RGB32 kInkBlack{0, 0, 0, 255};

// Sets a palette entry through its copy-on-write access and marks it used.
void SetPaletteEntry(HT_Palette& palette, int index, HT_RGB32 color);

}  // namespace zv
