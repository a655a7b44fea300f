// zvhost configure: runs the plug-in's custom-properties sheet over the
// sample configuration, driven by a script of user steps, and prints what
// the sheet wrote.
//
// The script has one step a line; blank lines and lines starting with '#'
// are skipped. Ids are control ids (the sheet's own OK, Cancel and Help are
// 2000, 2001, 2002); a step that cannot be done (no such control, hidden,
// disabled) stops the script.
//   click ID          click a control
//   select ID INDEX   pick an entry of a combo box (0 first)
//   tree ID TEXT      select the tree item with that text
//   slide ID POS      move a track bar
//   keys CHORD        press keys: "Tab", "Shift+Tab", "Enter", "Esc", "Space",
//                     "Up", "Down", "Left", "Right", "Ctrl+Tab", "Alt+S", "F1",
//                     Russian letters through their keys ("Alt+ж")
//   esc               the same as "keys Esc"
//   tick MS           let MS milliseconds pass
//   close             the title bar's close box
//   sysclose          Close of the system menu
//   expect TEMPLATE   the top window shows that dialog template (a sheet: the
//                     template of its active page)
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <hcreg.h>
#include <htctl.h>
#include <htplot.h>

#include "config_file.h"
#include "configure.h"
#include "host.h"
#include "pending_file.h"
#include "terminal.h"
#include "zv/hpgl2_settings.h"
#include "zvwin/control.h"
#include "zvwin/format.h"
#include "zvwin/ui.h"

namespace zvhost {
namespace {

bool parseInt(const std::string& word, int& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

// The step of one line; false with `why` for a line that is none.
bool parseStep(const std::string& line, zvwin::ScriptStep& step, std::string& why) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  std::string rest;
  std::getline(in, rest);
  const auto first = rest.find_first_not_of(" \t");
  rest = first == std::string::npos ? std::string() : rest.substr(first);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  std::istringstream words(rest);
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);

  using zvwin::ScriptStep;
  namespace s = zvwin::step;
  int a = 0, b = 0;
  const auto ints = [&](std::size_t n) {
    if (args.size() != n) return false;
    if (n > 0 && !parseInt(args[0], a)) return false;
    if (n > 1 && !parseInt(args[1], b)) return false;
    return true;
  };
  if (verb == "click" && ints(1)) {
    step = s::Click(a);
  } else if (verb == "select" && ints(2)) {
    step = s::Select(a, b);
  } else if (verb == "slide" && ints(2)) {
    step = s::Slide(a, b);
  } else if (verb == "tick" && ints(1) && a >= 0) {
    step = s::Tick(a);
  } else if (verb == "expect" && ints(1)) {
    step = s::ExpectDialog(a);
  } else if (verb == "tree" && !args.empty() && parseInt(args[0], a)) {
    const std::string text = rest.substr(args[0].size());
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
      why = "\"tree\" takes a control id and an item text";
      return false;
    }
    step = s::SelectTree(a, zvwin::FromUtf8(text.substr(start)));
  } else if (verb == "keys" && args.size() == 1) {
    step = s::Keys(zvwin::FromUtf8(args[0]));
  } else if (verb == "esc" && args.empty()) {
    step = s::Esc();
  } else if (verb == "close" && args.empty()) {
    step = s::CloseBox();
  } else if (verb == "sysclose" && args.empty()) {
    step = s::SystemClose();
  } else {
    why = "not a step: \"" + line + "\"";
    return false;
  }
  return true;
}

// The keys of the custom items the sheet edits, which a stored
// configuration keeps.
std::vector<std::u16string> sheetKeys() {
  std::vector<std::u16string> keys;
  for (const char16_t* name : zv::CustomSettingsKeyTable)
    if (std::u16string(name) != u"RASTER_RGB_Back_Color") keys.emplace_back(name);
  return keys;
}

void printItems(const HT_Plotter_Definition& def) {
  const HT_Plotter_Configuration* config = def.get_plotter_configuration();
  const HT_Custom_Configurations* custom = config ? config->get_custom_configuration() : nullptr;
  std::printf("settings\n");
  for (const std::u16string& key : sheetKeys()) {
    const HT_Custom_Config_Item* item = custom ? custom->get_item_list().find(key.c_str()) : nullptr;
    const auto* data =
        item ? dynamic_cast<const HT_Std_Long_Custom_Data*>(item->get_data()) : nullptr;
    if (data) {
      std::printf("  %s = %ld\n", zvwin::ToUtf8(key).c_str(), data->get_value());
    } else {
      std::printf("  %s (%s)\n", zvwin::ToUtf8(key).c_str(), item ? "not a long" : "no item");
    }
  }
}

std::string valueText(const CheckedSetting& s) {
  switch (s.kind) {
    case HT_Custom_Kind::Long:
      return std::to_string(s.long_value);
    case HT_Custom_Kind::Boolean:
      return s.bool_value ? "true" : "false";
    case HT_Custom_Kind::Double:
      return zvwin::FormatA("%g", s.double_value);
  }
  return {};
}

// The custom items whose values differ between the two, as "KEY: OLD -> NEW"
// lines; the count of them.
std::size_t printChanges(const StoredConfiguration& before, const StoredConfiguration& after) {
  std::vector<std::string> lines;
  for (const CheckedSetting& now : after.settings) {
    std::string was = "(none)";
    for (const CheckedSetting& old : before.settings)
      if (old.key == now.key) was = valueText(old);
    if (was != valueText(now))
      lines.push_back("  " + zvwin::ToUtf8(now.key) + ": " + was + " -> " + valueText(now));
  }
  std::printf("changed (%zu)\n", lines.size());
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return lines.size();
}

// Whether a stored configuration file is there to read (a missing one is
// made on the way out).
bool storedFileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) || ec;
}

void printHelpCalls() {
  const auto calls = htctl::TakeHelpCalls();
  std::fflush(stdout);
  std::fprintf(stderr, "help calls (%zu)\n", calls.size());
  for (const auto& call : calls)
    std::fprintf(stderr, "  %s %s %d\n", zvwin::ToUtf8(call.file).c_str(),
                 zvwin::ToUtf8(call.topic).c_str(), call.command);
}

}  // namespace

bool readScript(const std::string& path, std::vector<zvwin::ScriptStep>& steps) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zvhost: cannot read the script \"%s\"\n", path.c_str());
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    zvwin::ScriptStep step;
    std::string why;
    if (!parseStep(line.substr(start), step, why)) {
      std::fprintf(stderr, "zvhost: %s:%d: %s\n", path.c_str(), number, why.c_str());
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}

int configure(const ConfigureOptions& options) {
  // Without a script the person at the terminal is the user.
  const bool inTerminal = options.script.empty();
  std::vector<zvwin::ScriptStep> steps;
  if (inTerminal) {
    if (const std::string why = terminalProblem(); !why.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 2;
    }
  } else if (!readScript(options.script, steps)) {
    return 2;
  }
  (void)htctl::TakeHelpCalls();
  const int result = runWithPlugin(options.plugin, [&](const LoadedPlugin& plugin) {
    const LoadedDefinition loaded = loadDefinition(plugin, options.drc);
    HT_Plotter_Definition& def = *loaded.definition;
    // What the host's plot dialog fills in: every declared custom item with
    // its declared value, the first source and the first resolution entry.
    // A stored configuration, when there is one, stands for what the
    // user chose there before.
    htplot::PlotSetup setup;
    if (!options.config.empty() && storedFileExists(options.config)) {
      const HT_Plotter_Capabilities* caps = def.get_plotter_capabilities();
      if (!caps) throw std::runtime_error("the definition has no capabilities");
      StoredConfiguration stored;
      std::string why;
      if (!readStoredConfiguration(options.config, *caps, stored, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
      }
      applyStoredConfiguration(stored, setup);
    }
    // The stored source, when there is one, is the user's earlier choice;
    // only without it does the dialog's first source stand.
    if (setup.source.empty()) setup.source = u"P0";
    std::string error;
    if (!htplot::SetUpPlot(def, setup, &error)) {
      std::fprintf(stderr, "zvhost: the configuration cannot be set up: %s\n", error.c_str());
      return 1;
    }
    const StoredConfiguration before = storedOf(def, sheetKeys());
    bool answer = false;
    std::size_t done = 0;
    std::string failure;
    if (inTerminal) {
      // The terminal is given back before anything is printed. A terminal
      // too small for the sheet, or one that went away, ends it before
      // anything is stored, whatever the sheet answered.
      std::string givenUp;
      {
        TerminalUser person;
        answer = def.CustomConfigure(nullptr);
        givenUp = person.failure();
      }
      if (!givenUp.empty()) {
        std::fprintf(stderr, "%s\n", givenUp.c_str());
        return 2;
      }
    } else {
      zvwin::ScriptedUser user(steps);
      answer = def.CustomConfigure(nullptr);
      done = user.StepsDone();
      failure = user.Failure();
    }
    std::printf("answer %s\n", answer ? "true" : "false");
    printItems(def);
    const StoredConfiguration after = storedOf(def, sheetKeys());
    // What changed goes with what is stored (and to the person at the
    // terminal); a script's run without a file prints the settings alone.
    const std::size_t changes =
        options.config.empty() && !inTerminal ? 0 : printChanges(before, after);
    if (!inTerminal) std::printf("script %zu of %zu steps done\n", done, steps.size());
    if (!failure.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "zvhost: %s\n", failure.c_str());
      return 1;
    }
    // The sheet also writes back on some ways out that answer false; what
    // it wrote is kept then too.
    if (!options.config.empty() && (answer || changes > 0)) {
      const std::string why = writeFileWhole(options.config, storedConfigurationText(after));
      if (!why.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "zvhost: --config %s: %s; the file was not changed\n",
                     options.config.c_str(), why.c_str());
        return 1;
      }
      std::printf("stored in %s\n", options.config.c_str());
    }
    return 0;
  });
  // A damaged stored configuration stays one line, as a damaged script does.
  if (result == 2) return result;
  printHelpCalls();
  printMessageBoxes(true);
  return result;
}

}  // namespace zvhost
