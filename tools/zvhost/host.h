#pragma once
// The test host's view of a loaded plug-in build.

#include <plotcfg.h>
#include <pm.h>

#include <functional>
#include <string>
#include <vector>

namespace zvhost {

// A plug-in build loaded through LoadLibraryW, with its class factory. Every
// host object made from it must be released before it is unloaded.
class LoadedPlugin {
 public:
  // Throws std::runtime_error with a readable text when the module does not
  // load or does not export the factory.
  explicit LoadedPlugin(const std::string& path);
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  [[nodiscard]] HMODULE module() const noexcept { return m_module; }
  [[nodiscard]] const std::string& path() const noexcept { return m_path; }
  // A new class factory built by the plug-in's exported constructor.
  [[nodiscard]] HT_Smart_Pointer<HT_Plotter_Class_Factory> createFactory() const;
  // A new device from the plug-in's exported HD_Create_Plotter_Device.
  // Throws std::runtime_error when the module has no such entry or the entry
  // answers none.
  [[nodiscard]] HT_Smart_Pointer<HT_Plotter_Device_Data> createDevice() const;

 private:
  std::string m_path;
  HMODULE m_module = nullptr;
  void (*m_construct)(void*) = nullptr;
};

// The plug-in's definition with its capabilities filled from the property
// file through the plug-in's own capabilities loader, as the host builds it.
// Throws what the plug-in throws, or std::runtime_error.
struct LoadedDefinition {
  HT_Smart_Pointer<HT_Error_Handler> error_handler;
  HT_Smart_Pointer<HT_Plotter_Class_Factory> factory;
  HT_Smart_Pointer<HT_Plotter_Definition> definition;
};
[[nodiscard]] LoadedDefinition loadDefinition(const LoadedPlugin& plugin, const std::string& drc);

// Loads the plug-in at `path` and runs `body` with it, its exceptions
// handled while it is still loaded (they need its module): a plug-in that
// does not load, a host exception (by pointer or by value) or any other
// exception becomes one line "zvhost: ..." on the error stream and the
// status 1.
[[nodiscard]] int runWithPlugin(const std::string& path,
                                const std::function<int(const LoadedPlugin&)>& body);

// Every message box the plug-in raised so far (they never block here), on
// the error stream, after the report; with `even_none`, also the count 0.
void printMessageBoxes(bool even_none);

struct DescribeOptions {
  std::string plugin;
  std::string drc;
};
// Prints the definition that the plug-in's factory builds, with its
// capabilities filled from the property file, and every message box raised.
// 0 on success, 1 when the plug-in or the definition failed.
int describe(const DescribeOptions& options);

struct PlotOptions {
  std::string plugin;
  std::string drc;
  std::string temp_dir;  // empty: the Windows stand-in's temporary folder
  std::string out;       // the job file the port writes
  std::string spool;     // where to keep a copy of the spool, or empty
  std::string drawing;   // empty: an empty page in the configuration's defaults
  std::string config;    // a stored configuration under the drawing's job lines, or empty
  std::vector<std::pair<std::string, std::string>> settings;  // --set KEY=VALUE
};
// Reads and checks the drawing, then plots it. 0 when a job was sent, 1
// when the plug-in refused or failed, 2 for a bad drawing or setting (one
// line naming it).
int plot(const PlotOptions& options);

}  // namespace zvhost
