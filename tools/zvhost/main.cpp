// zvhost: the test host. Loads a plug-in build through the stand-in loader
// and drives it as the host framework would.
//
//   zvhost describe [--plugin PATH.zfp] [--driver-dir DIR] [--drc FILE]
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host.h"
#include "zvwin/control.h"
#include "zvwin/module.h"

namespace {

std::string ProgramFolder() {
  const std::string self = zvwin::ModulePath(zvwin::ModuleFromAddress(
      reinterpret_cast<const void*>(&ProgramFolder)));
  const auto cut = self.find_last_of('/');
  return cut == std::string::npos ? std::string(".") : self.substr(0, cut);
}

int Usage() {
  std::fprintf(stderr,
               "usage: zvhost describe [--plugin PATH.zfp] [--driver-dir DIR] [--drc FILE]\n"
               "  describe   load a plug-in build and print its printer, capabilities and\n"
               "             configuration (default plug-in: zvplot_ja10.zfp beside zvhost)\n"
               "  --driver-dir  the printer-driver directory (default: $ZV_DRIVER_DIR, else\n"
               "             the build's sample printer driver, %s)\n"
               "  --drc      the property file for the capabilities (default: the plug-in's\n"
               "             path with the extension .DRC)\n",
               ZVHOST_DEFAULT_DRIVER_DIR);
  return 2;
}

// Options of the form --name VALUE; false for an unknown or incomplete one.
bool ParseOptions(const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string*>>& known) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool matched = false;
    for (const auto& [name, target] : known) {
      if (args[i] == name && i + 1 < args.size()) {
        *target = args[++i];
        matched = true;
        break;
      }
    }
    if (!matched) {
      std::fprintf(stderr, "zvhost: unknown or incomplete option \"%s\"\n", args[i].c_str());
      return false;
    }
  }
  return true;
}

// The printer-driver directory the plug-in sees: the option, else the one the
// Windows stand-in already answers (ZV_DRIVER_DIR or its configured
// default), else the folder where the build installs the sample printer
// driver.
void ChooseDriverDirectory(const std::string& option) {
  if (!option.empty()) {
    zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(option));
    return;
  }
  DWORD needed = 0;
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
  if (needed == 0) zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(ZVHOST_DEFAULT_DRIVER_DIR));
}

int RunDescribe(const std::vector<std::string>& args) {
  zvhost::DescribeOptions options;
  std::string driverDir;
  if (!ParseOptions(args, {{"--plugin", &options.plugin},
                           {"--driver-dir", &driverDir},
                           {"--drc", &options.drc}}))
    return Usage();
  ChooseDriverDirectory(driverDir);
  if (options.plugin.empty()) options.plugin = ProgramFolder() + "/zvplot_ja10.zfp";
  options.plugin = std::filesystem::absolute(options.plugin).lexically_normal().string();
  if (options.drc.empty()) {
    const auto slash = options.plugin.find_last_of('/');
    const auto dot = options.plugin.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    options.drc = (hasExt ? options.plugin.substr(0, dot) : options.plugin) + ".DRC";
  }
  return zvhost::Describe(options);
}

struct Command {
  const char* name;
  std::function<int(const std::vector<std::string>&)> run;
};

}  // namespace

int main(int argc, char** argv) {
  // Message boxes never block here; the commands print the ones raised.
  zvwin::SetMessageBoxEcho(false);
  const Command commands[] = {
      {"describe", RunDescribe},
  };
  if (argc < 2) return Usage();
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (const Command& c : commands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(args);
  std::fprintf(stderr, "zvhost: unknown command \"%s\"\n", argv[1]);
  return Usage();
}
