#include "host.h"

#include <cstdio>
#include <stdexcept>

#include "zvwin/control.h"

namespace zvhost {

namespace {
// The factory's exported complete-object constructor, bound by name as the
// host binds it. The plug-in's factory adds no data to the host's standard
// factory, so the host allocates that size.
constexpr char kFactoryConstructor[] = "_ZN30HT_HPGL2_Plotter_Class_FactoryC1Ev";

// What the loader's error codes mean for a plug-in.
struct LoadError {
  DWORD code;
  const char* text;
};
constexpr LoadError kLoadErrors[] = {
    {ERROR_MOD_NOT_FOUND, "no such module, or a library it needs is missing"},
    {ERROR_BAD_EXE_FORMAT, "not a loadable module"},
    {ERROR_ACCESS_DENIED, "access denied"},
    {ERROR_DLL_INIT_FAILED, "the module refused to start, see its message boxes"},
};

std::string loadErrorText(DWORD code) {
  std::string text = "error " + std::to_string(code);
  for (const LoadError& e : kLoadErrors)
    if (e.code == code) text += ": " + std::string(e.text);
  return text;
}
}  // namespace

LoadedPlugin::LoadedPlugin(const std::string& path) : m_path(path) {
  m_module = LoadLibraryW(zvwin::FromUtf8(path).c_str());
  if (!m_module)
    throw std::runtime_error("cannot load the plug-in " + path + " (" +
                             loadErrorText(GetLastError()) + ")");
  FARPROC proc = GetProcAddress(m_module, kFactoryConstructor);
  if (!proc) {
    FreeLibrary(m_module);
    throw std::runtime_error("the plug-in " + path + " exports no class factory");
  }
  // The loader answers every export as its generic function type; this one
  // is a constructor, which takes the object's address.
  m_construct = reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(proc));
}

LoadedPlugin::~LoadedPlugin() {
  if (m_module) FreeLibrary(m_module);
}

HT_Smart_Pointer<HT_Plotter_Class_Factory> LoadedPlugin::createFactory() const {
  void* block = HT_Object::operator new(sizeof(HT_Std_Plotter_Class_Factory));
  if (!block) throw std::runtime_error("no memory for the class factory");
  try {
    m_construct(block);
  } catch (...) {
    HT_Object::operator delete(block);
    throw;
  }
  // Single inheritance: the standard factory starts at the block.
  return HT_Smart_Pointer<HT_Plotter_Class_Factory>(static_cast<HT_Std_Plotter_Class_Factory*>(block));
}

HT_Smart_Pointer<HT_Plotter_Device_Data> LoadedPlugin::createDevice() const {
  FARPROC proc = GetProcAddress(m_module, "HD_Create_Plotter_Device");
  if (!proc) throw std::runtime_error("the plug-in " + m_path + " exports no device entry");
  // The loader answers every export as its generic function type; this one
  // takes nothing and answers the new device.
  auto create = reinterpret_cast<HT_Plotter_Device_Data* (*)()>(
      reinterpret_cast<void (*)()>(proc));
  HT_Smart_Pointer<HT_Plotter_Device_Data> device(create());
  if (!device) throw std::runtime_error("the plug-in could not create a device");
  return device;
}

LoadedDefinition loadDefinition(const LoadedPlugin& plugin, const std::string& drc) {
  LoadedDefinition loaded;
  loaded.error_handler.reset(new HT_Error_Handler);
  loaded.factory = plugin.createFactory();
  if (!loaded.error_handler || !loaded.factory)
    throw std::runtime_error("no memory for the host objects");
  // The definition reads its model and family from the property file beside
  // the plug-in; the host fills the capabilities from the same file through
  // the plug-in's capabilities loader.
  loaded.definition.reset(loaded.factory->HD_Create_Plotter_Definition(loaded.error_handler));
  if (!loaded.definition) throw std::runtime_error("the class factory could not create a definition");
  HT_Smart_Pointer<HT_Caps_Loader> loader(loaded.factory->HD_Create_Caps_Loader(loaded.error_handler));
  if (!loader) throw std::runtime_error("the class factory could not create a loader");
  loader->load_capabilities(zvwin::FromUtf8(drc).c_str(),
                            loaded.definition->get_plotter_capabilities());
  return loaded;
}

int runWithPlugin(const std::string& path,
                  const std::function<int(const LoadedPlugin&)>& body) {
  try {
    const LoadedPlugin plugin(path);
    try {
      return body(plugin);
    } catch (HT_Exception* e) {
      const std::string text = HT_Describe_Exception(*e);
      delete e;
      std::fprintf(stderr, "zvhost: %s\n", text.c_str());
    } catch (const HT_Exception& e) {
      std::fprintf(stderr, "zvhost: %s\n", HT_Describe_Exception(e).c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zvhost: %s\n", e.what());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zvhost: %s\n", e.what());
  }
  return 1;
}

void printMessageBoxes(bool even_none) {
  const auto boxes = zvwin::TakeMessageBoxes();
  if (boxes.empty() && !even_none) return;
  std::fflush(stdout);
  std::fprintf(stderr, "message boxes (%zu)\n", boxes.size());
  for (const auto& box : boxes)
    std::fprintf(stderr, "  [%s] %s\n", zvwin::ToUtf8(box.caption).c_str(),
                 zvwin::ToUtf8(box.text).c_str());
}

}  // namespace zvhost
