// zvhost: the test host. Loads a plug-in build through the stand-in loader
// and drives it as the host framework would.
//
//   zvhost describe [--plugin PATH.zfp] [--driver-dir DIR] [--drc FILE]
//   zvhost plot [--plugin PATH.zfp] [--driver-dir DIR] [--drc FILE] [--temp-dir DIR]
//               [--out JOB] [--spool FILE] [--config FILE] [--set KEY=VALUE]... [DRAWING]
//   zvhost configure [--plugin PATH.zfp] [--driver-dir DIR] [--drc FILE] [--config FILE]
//               [--script FILE]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "configure.h"
#include "host.h"
#include "zvwin/control.h"
#include "zvwin/module.h"

namespace {

std::string programFolder() {
  const std::string self = zvwin::ModulePath(zvwin::ModuleFromAddress(
      reinterpret_cast<const void*>(&programFolder)));
  const auto cut = self.find_last_of('/');
  return cut == std::string::npos ? std::string(".") : self.substr(0, cut);
}

// Asked for (--help, -h) the usage goes to standard output and the program
// succeeds; after a wrong command line it goes to standard error, status 2.
int usage(std::FILE* to = stderr) {
  std::fprintf(to,
               "usage: zvhost describe [--plugin PATH.zfp] [--driver-dir DIR] [--drc FILE]\n"
               "       zvhost plot [--plugin PATH.zfp] [--driver-dir DIR] [--drc FILE]\n"
               "                   [--temp-dir DIR] [--out JOB] [--spool FILE] [--config FILE]\n"
               "                   [--set KEY=VALUE]... [DRAWING]\n"
               "       zvhost configure [--plugin PATH.zfp] [--driver-dir DIR] [--drc FILE]\n"
               "                   [--config FILE] [--script FILE]\n"
               "  describe   load a plug-in build and print its printer, capabilities and\n"
               "             configuration (default plug-in: zvplot_ja10.zfp beside zvhost)\n"
               "  plot       plot the drawing file DRAWING (format: tools/zvhost/drawing.h;\n"
               "             without one, an empty page in the configuration's defaults) and\n"
               "             write the job the port receives; exit 0 when a job was sent, 1\n"
               "             when the plug-in refused or failed, 2 for bad input, 3 when\n"
               "             the job was cancelled (what was sent is written)\n"
               "  configure  run the plug-in's custom-properties sheet on the sample\n"
               "             configuration, in the terminal (keys: README) or with the\n"
               "             script FILE playing the user (steps: see\n"
               "             tools/zvhost/configure.cpp), and print the settings it wrote\n"
               "  --driver-dir  the printer-driver directory (default: $ZV_DRIVER_DIR, else\n"
               "             the build's sample printer driver, %s)\n"
               "  --drc      the property file for the capabilities (default: the plug-in's\n"
               "             path with the extension .DRC)\n"
               "  --temp-dir the temporary folder for the job's files (default: $ZV_TEMP_DIR,\n"
               "             else the user's private /tmp/zvplot-<uid>/)\n"
               "  --out      the job file the plotter port writes (default: the drawing's\n"
               "             name with the extension .prn, in the current folder); it is\n"
               "             written only when the whole job was sent, and only over a\n"
               "             regular file that is not the drawing\n"
               "  --spool    keep a copy of the spool file there (a regular file, not the\n"
               "             drawing nor the job file)\n"
               "  --set      set a custom item that the capabilities declare, after the\n"
               "             drawing's own set lines\n"
               "  --config   a stored configuration (format: tools/zvhost/config_file.h):\n"
               "             configure starts from it (when it is there) and writes it back\n"
               "             when the sheet answers true or changed a setting; plot uses it\n"
               "             under the drawing's job lines and --set\n",
               ZVHOST_DEFAULT_DRIVER_DIR);
  return to == stdout ? 0 : 2;
}

bool isHelp(const std::string& word) { return word == "--help" || word == "-h"; }

// Help is asked for where an option may stand: not as the value that every
// one of our options takes (`--out -h` names a file).
bool asksForHelp(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (isHelp(args[i])) return true;
    if (args[i].starts_with("--")) ++i;
  }
  return false;
}

// An option of the form --name VALUE: one value (the last one given counts)
// or every value in order.
struct OptionTarget {
  const char* name;
  std::string* one = nullptr;
  std::vector<std::string>* many = nullptr;
};

// False for an unknown or incomplete option, or for a word that is not an
// option when `positional` is null or already holds one; each after one line
// naming it.
bool parseOptions(const std::vector<std::string>& args, const std::vector<OptionTarget>& known,
                  std::string* positional = nullptr) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const OptionTarget* target = nullptr;
    for (const OptionTarget& t : known)
      if (args[i] == t.name && i + 1 < args.size()) target = &t;
    if (target) {
      ++i;
      if (target->one) *target->one = args[i];
      if (target->many) target->many->push_back(args[i]);
      continue;
    }
    if (positional && !args[i].empty() && args[i][0] != '-') {
      if (positional->empty()) {
        *positional = args[i];
        continue;
      }
      std::fprintf(stderr, "zvhost: one drawing only, \"%s\" is a second one\n", args[i].c_str());
      return false;
    }
    std::fprintf(stderr, "zvhost: unknown or incomplete option \"%s\"\n", args[i].c_str());
    return false;
  }
  return true;
}

// The printer-driver directory the plug-in sees: the option, else the one the
// Windows stand-in already answers (ZV_DRIVER_DIR or its configured
// default), else the folder where the build installs the sample printer
// driver.
void chooseDriverDirectory(const std::string& option) {
  if (!option.empty()) {
    zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(option));
    return;
  }
  DWORD needed = 0;
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
  if (needed == 0) zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(ZVHOST_DEFAULT_DRIVER_DIR));
}

// The plug-in (default: the Japanese build beside zvhost) as an absolute
// path, and its property file (default: beside it, extension .DRC).
void choosePlugin(std::string& plugin, std::string& drc) {
  if (plugin.empty()) plugin = programFolder() + "/zvplot_ja10.zfp";
  plugin = std::filesystem::absolute(plugin).lexically_normal().string();
  if (drc.empty()) {
    const auto slash = plugin.find_last_of('/');
    const auto dot = plugin.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    drc = (hasExt ? plugin.substr(0, dot) : plugin) + ".DRC";
  }
}

int runDescribe(const std::vector<std::string>& args) {
  zvhost::DescribeOptions options;
  std::string driverDir;
  if (!parseOptions(args, {{"--plugin", &options.plugin},
                           {"--driver-dir", &driverDir},
                           {"--drc", &options.drc}}))
    return usage();
  chooseDriverDirectory(driverDir);
  choosePlugin(options.plugin, options.drc);
  return zvhost::describe(options);
}

// A folder the user named that must already be there and take new files:
// the folder itself, or the one a file goes into (a file is first written
// beside its name, then renamed). False after one line naming it.
bool folderWritable(const char* option, const std::string& path, bool isFile) {
  if (path.empty()) return true;
  std::filesystem::path folder(path);
  std::error_code ec;
  if (isFile && std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "zvhost: %s \"%s\" is a folder, not a file\n", option, path.c_str());
    return false;
  }
  if (isFile) folder = folder.parent_path();
  if (folder.empty()) folder = ".";
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "zvhost: %s \"%s\": the folder \"%s\" does not exist\n", option,
                 path.c_str(), folder.string().c_str());
    return false;
  }
  // As the user runs (root passes the mode bits, not a read-only mount).
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    std::fprintf(stderr, "zvhost: %s \"%s\": the folder \"%s\" cannot be written (%s)\n", option,
                 path.c_str(), folder.string().c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// Without --temp-dir the job's files go to the default temporary folder or
// ZV_TEMP_DIR, which the stand-in answers only while it is the user's own,
// writable by no one else and by the user (made when missing). False after
// one line naming the condition it fails.
bool temporaryFolderUsable() {
  std::string folder;
  const std::string fault = zvwin::TempPathFault(&folder);
  if (fault.empty()) return true;
  const char* named = std::getenv("ZV_TEMP_DIR");
  std::fprintf(stderr, "zvhost: the temporary folder \"%s\" (%s) %s\n", folder.c_str(),
               named != nullptr && *named != '\0' ? "ZV_TEMP_DIR" : "the user's private one",
               fault.c_str());
  return false;
}

// The job file and the spool copy replace what their names hold by a
// rename: only a regular file of its own may be there, never a device, a
// link, the drawing or the other output. False after one line naming it.
bool outputsUsable(const zvhost::PlotOptions& options) {
  namespace fs = std::filesystem;
  struct Output {
    const char* option;
    const std::string& path;
  };
  const Output outputs[] = {{"--out", options.out}, {"--spool", options.spool}};
  auto same = [](const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && ca == cb;
  };
  for (const Output& o : outputs) {
    if (o.path.empty()) continue;
    struct stat st {};
    if (::lstat(o.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      std::fprintf(stderr, "zvhost: %s \"%s\" is not a regular file: it stays as it is\n",
                   o.option, o.path.c_str());
      return false;
    }
    if (!options.drawing.empty() && same(o.path, options.drawing)) {
      std::fprintf(stderr, "zvhost: %s \"%s\" is the drawing: it stays as it is\n", o.option,
                   o.path.c_str());
      return false;
    }
  }
  if (!options.spool.empty() && same(options.spool, options.out)) {
    std::fprintf(stderr, "zvhost: --spool \"%s\" is the job file --out \"%s\"\n",
                 options.spool.c_str(), options.out.c_str());
    return false;
  }
  return true;
}

int runPlot(const std::vector<std::string>& args) {
  zvhost::PlotOptions options;
  std::string driverDir;
  std::vector<std::string> sets;
  if (!parseOptions(args,
                    {{"--plugin", &options.plugin},
                     {"--driver-dir", &driverDir},
                     {"--drc", &options.drc},
                     {"--temp-dir", &options.temp_dir},
                     {"--out", &options.out},
                     {"--spool", &options.spool},
                     {"--config", &options.config},
                     {"--set", nullptr, &sets}},
                    &options.drawing))
    return usage();
  for (const std::string& s : sets) {
    const auto eq = s.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "zvhost: --set takes KEY=VALUE, not \"%s\"\n", s.c_str());
      return usage();
    }
    options.settings.emplace_back(s.substr(0, eq), s.substr(eq + 1));
  }
  if (options.out.empty()) {
    const std::filesystem::path drawing(options.drawing);
    options.out = (options.drawing.empty() ? std::string("zvhost") : drawing.stem().string()) + ".prn";
  }
  // Before the plug-in runs: a job, spool or temporary file that could not
  // be written is a usage error, and no job starts for it.
  if (!folderWritable("--out", options.out, true) || !folderWritable("--spool", options.spool, true) ||
      !folderWritable("--temp-dir", options.temp_dir, false) || !outputsUsable(options) ||
      (options.temp_dir.empty() && !temporaryFolderUsable()))
    return 2;
  chooseDriverDirectory(driverDir);
  choosePlugin(options.plugin, options.drc);
  return zvhost::plot(options);
}

int runConfigure(const std::vector<std::string>& args) {
  zvhost::ConfigureOptions options;
  std::string driverDir;
  if (!parseOptions(args, {{"--plugin", &options.plugin},
                           {"--driver-dir", &driverDir},
                           {"--drc", &options.drc},
                           {"--config", &options.config},
                           {"--script", &options.script}}))
    return usage();
  chooseDriverDirectory(driverDir);
  choosePlugin(options.plugin, options.drc);
  return zvhost::configure(options);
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
      {"describe", runDescribe},
      {"plot", runPlot},
      {"configure", runConfigure},
  };
  if (argc < 2) return usage();
  if (isHelp(argv[1])) return usage(stdout);
  const std::vector<std::string> args(argv + 2, argv + argc);
  // Help after a command does nothing else: no plug-in loads, no file is
  // written.
  for (const Command& c : commands)
    if (std::strcmp(argv[1], c.name) == 0) return asksForHelp(args) ? usage(stdout) : c.run(args);
  std::fprintf(stderr, "zvhost: unknown command \"%s\"\n", argv[1]);
  return usage();
}
