#include "host.h"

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

std::string LoadErrorText(DWORD code) {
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
                             LoadErrorText(GetLastError()) + ")");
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

HT_Smart_Pointer<HT_Plotter_Class_Factory> LoadedPlugin::CreateFactory() const {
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

}  // namespace zvhost
