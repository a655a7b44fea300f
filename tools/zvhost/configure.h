#pragma once
// zvhost configure: the custom-properties sheet driven by a script.

#include <string>
#include <vector>

#include "zvwin/ui.h"

namespace zvhost {

struct ConfigureOptions {
  std::string plugin;
  std::string drc;
  std::string script;
  std::string config;  // a stored configuration to start from and write back, or empty
};

// Reads the steps of a script; false after one line naming the file and
// line of what is wrong.
[[nodiscard]] bool readScript(const std::string& path, std::vector<zvwin::ScriptStep>& steps);

// Runs the sheet of the plug-in's definition over the sample configuration
// (or the stored one), the script playing the user, and prints the answer,
// the 30 settings, those that changed, help calls and message boxes. A
// stored configuration is written back in one piece when the sheet answers
// true or changed a setting. 0 when the script ran through, 1 when the
// plug-in failed, a step could not be done or the stored configuration could
// not be written, 2 for a damaged script or stored configuration.
int configure(const ConfigureOptions& options);

}  // namespace zvhost
