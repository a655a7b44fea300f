#pragma once
// The test host's view of a loaded plug-in build.

#include <plotcfg.h>
#include <pm.h>

#include <string>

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
  [[nodiscard]] HT_Smart_Pointer<HT_Plotter_Class_Factory> CreateFactory() const;

 private:
  std::string m_path;
  HMODULE m_module = nullptr;
  void (*m_construct)(void*) = nullptr;
};

struct DescribeOptions {
  std::string plugin;
  std::string drc;
};
// Prints the definition that the plug-in's factory builds, with its
// capabilities filled from the property file, and every message box raised.
// 0 on success, 1 when the plug-in or the definition failed.
int Describe(const DescribeOptions& options);

}  // namespace zvhost
