#pragma once
// Stored configurations of the test host: what the host's plotter-
// configuration dialog keeps of a plot's configuration between runs, in the
// property-file syntax of pm.h. "zvhost configure --config FILE" reads and
// writes them, "zvhost plot --config FILE" plots with one.
//
//   ZVDRC 1
//   node StoredConfiguration {
//     text Media = "ISO_A4"                 a media size of the capabilities
//     text Source = "P0"                    a media source of the capabilities
//     text Resolution = "600 x 600 dpi, colour"
//                                           a resolution/colour/memory entry
//     node Custom {
//       int ClipID = 768                    custom items the capabilities
//       bool SomeFlag = true                declare, each of its declared
//       real SomeValue = 2.5                kind (int, bool, real)
//     }
//   }
//
// Every part is optional (what is missing comes from the capabilities as
// without a stored configuration); nothing else may be in the file.
#include <string>
#include <vector>

#include <htplot.h>
#include <plotcfg.h>

#include "drawing.h"

namespace zvhost {

struct StoredConfiguration {
  std::u16string media;  // empty: not stored
  std::u16string source;
  std::u16string resolution;
  std::vector<CheckedSetting> settings;  // in file order
};

// Reads the file at `path` against the capabilities. False with one line
// "FILE:LINE: what" (or "FILE: what") in `error` for a file that does not
// read or parse, is not a stored configuration, names what the capabilities
// lack or holds a value of another kind than the capability declares.
[[nodiscard]] bool readStoredConfiguration(const std::string& path,
                                           const HT_Plotter_Capabilities& caps,
                                           StoredConfiguration& out, std::string& error);

// What the configuration of `definition` holds of a stored configuration:
// its media size, source and entry names and the custom items named in
// `keys` that it has.
[[nodiscard]] StoredConfiguration storedOf(const HT_Plotter_Definition& definition,
                                           const std::vector<std::u16string>& keys);

// The file text of a stored configuration.
[[nodiscard]] std::string storedConfigurationText(const StoredConfiguration& stored);

// Lays the stored configuration under a plot's set-up: its names where the
// set-up names none, its custom items before the set-up's own, which win.
void applyStoredConfiguration(const StoredConfiguration& stored, htplot::PlotSetup& setup);

}  // namespace zvhost
