#pragma once
// The plug-in's plotter definition: meta capabilities, capabilities and
// configuration with the plug-in's custom items, and the shoebox, built by
// its own class factory; and the answers to the host's questions about the
// custom settings dialog, the long-plot dialog, help and true ink colours.

#include <plotcfg.h>

#include "zvexport.h"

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

inline constexpr char16_t kHelpTopic[] = u"SHT000100";

// The printer's ink colours as the palette stores them.
inline constexpr HT_RGB32 kInkCyan{255, 255, 0, 255};
inline constexpr HT_RGB32 kInkMagenta{255, 0, 255, 255};
inline constexpr HT_RGB32 kInkYellow{0, 255, 255, 255};
inline constexpr HT_RGB32 kInkBlack{0, 0, 0, 255};

// Sets a palette entry through its copy-on-write access and marks it used.
void SetPaletteEntry(HT_Palette& palette, int index, HT_RGB32 color);

}  // namespace zv
