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
};

// Reads the steps of a script; false after one line naming the file and
// line of what is wrong.
[[nodiscard]] bool ReadScript(const std::string& path, std::vector<zvwin::ScriptStep>& steps);

// Runs the sheet of the plug-in's definition over the sample configuration,
// the script playing the user, and prints the answer, the 30 settings, help
// calls and message boxes. 0 when the script ran through, 1 when the
// plug-in failed or a step could not be done, 2 for a damaged script.
int Configure(const ConfigureOptions& options);

}  // namespace zvhost
