#pragma once
// How the host sets up a plot: it fills a definition's configuration from
// the definition's capabilities (what the user picked in the host's plot
// dialog) before it hands the definition to a device. Shared by the tests
// and the test host, so both configure a plot the same way.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotcfg.h"

namespace htplot {

// A custom item's value by its kind: long, boolean or double data.
using CustomValue = std::variant<long, bool, double>;

struct CustomOverride {
  std::u16string name;
  CustomValue value;
};

struct PlotSetup {
  // Names as the capabilities list them; empty picks the first one.
  std::u16string media;
  std::u16string source;  // media source; left alone when the media list none
  // The source's settings as the user changed them; none: the source's own.
  std::optional<HT_Media_Source_Settings> source_settings;
  std::u16string resolution;  // resolution/colour/memory entry
  std::u16string port;
  int port_kind = 0;
  // The resolution/colour/memory configuration's three values (the third is
  // the raster quality).
  int values[3] = {0, 0, 50};
  // The answer to the merge question of the resolution/colour/memory part.
  bool merge = false;
  // The physical pens and the one in use (no list when empty).
  std::vector<HT_Physical_Pen> pens;
  int current_pen = 0;
  // One custom item per custom capability, with the capability's value.
  bool declared_custom = true;
  // Then these items, set by name (added when the configuration has none).
  std::vector<CustomOverride> overrides;
};

// Fills the configuration of `definition` (its parts are made when missing):
//   media:      size name and printable area of the chosen media; the
//               chosen source's name, second name and settings (the
//               setup's, when it has any);
//   resolution: the entry's name, colour mode (its kind), colour value (4
//               for an entry with colours that is not monochrome, kind 3,
//               else 0), resolution pair, the three values and the merge
//               answer;
//   pens:       the pen list and current pen, when the setup lists pens;
//   port:       the port's name and kind;
//   custom:     the declared items, then the overrides.
// A part whose capabilities list nothing is left alone. False, with `error`
// naming what is missing, for a definition without capabilities or
// configuration, or a name the capabilities do not list.
[[nodiscard]] HT_API bool SetUpPlot(HT_Plotter_Definition& definition, const PlotSetup& setup,
                                    std::string* error = nullptr);

}  // namespace htplot
