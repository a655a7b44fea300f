#pragma once
// The built plug-in modules, loaded as the host loads them: a fresh folder
// with copies of a build's files, a loaded build with the factory its
// exported constructor builds and its device entry, and the sample media
// database in a printer-driver directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "htplot.h"
#include "plotcfg.h"
#include "pm.h"
#include "sample_database.h"
#include "zv/mkmediadb.h"
#include "zvwin/control.h"

namespace zvtest {

namespace fs = std::filesystem;

// Where the build put the modules (ZV_OUT_DIR_DEFAULT unless the test runs
// with ZV_OUT_DIR).
inline fs::path OutDir() {
  const char* dir = std::getenv("ZV_OUT_DIR");
  return fs::path(dir ? dir : ZV_OUT_DIR_DEFAULT);
}

// A fresh folder holding copies of a build's files under the given names.
class Folder {
 public:
  // The process id keeps concurrent runs (other build folders) apart.
  explicit Folder(const std::string& name)
      : m_dir(fs::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid()))) {
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  // `to` may name subfolders, which are made.
  fs::path Copy(const std::string& from, const std::string& to) const {
    fs::create_directories((m_dir / to).parent_path());
    fs::copy_file(OutDir() / from, m_dir / to, fs::copy_options::overwrite_existing);
    return m_dir / to;
  }
  [[nodiscard]] const fs::path& dir() const { return m_dir; }

 private:
  fs::path m_dir;
};

// A loaded build with the factory its exported constructor builds.
class LoadedBuild {
 public:
  LoadedBuild(const Folder& folder, const std::string& id) {
    const fs::path zfp = folder.Copy(id + ".zfp", id + ".zfp");
    folder.Copy(id + "Res.dll", id + "Res.dll");
    drc = zvwin::FromUtf8(folder.Copy(id + ".DRC", id + ".DRC").string());
    path = zvwin::FromUtf8(zfp.string());
    module = LoadLibraryW(path.c_str());
    if (!module) return;
    auto construct = reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(
        GetProcAddress(module, "_ZN30HT_HPGL2_Plotter_Class_FactoryC1Ev")));
    auto device = GetProcAddress(module, "HD_Create_Plotter_Device");
    if (!construct || !device) return;
    createDevice = reinterpret_cast<HT_Plotter_Device_Data* (*)()>(
        reinterpret_cast<void (*)()>(device));
    void* block = HT_Object::operator new(sizeof(HT_Std_Plotter_Class_Factory));
    construct(block);
    factory.reset(static_cast<HT_Std_Plotter_Class_Factory*>(block));
  }
  ~LoadedBuild() {
    factory.reset();
    if (module) FreeLibrary(module);
  }
  // A definition for a plot as the host makes it: the capabilities of the
  // build's own property file, then the host's plot set-up. Null, with
  // `error` naming the step, when a step fails.
  HT_Smart_Pointer<HT_Plotter_Definition> PlotDefinition(HT_Smart_Pointer<HT_Error_Handler> eh,
                                                         const htplot::PlotSetup& setup,
                                                         std::string& error) const {
    if (!factory) {
      error = "no factory";
      return {};
    }
    HT_Smart_Pointer<HT_Plotter_Definition> def(factory->HD_Create_Plotter_Definition(eh));
    if (!def) {
      error = "no plotter definition";
      return {};
    }
    HT_Smart_Pointer<HT_Caps_Loader> loader(factory->HD_Create_Caps_Loader(eh));
    if (!loader) {
      error = "no capabilities loader";
      return {};
    }
    if (!loader->load_capabilities(drc.c_str(), def->get_plotter_capabilities())) {
      error = "the property file's capabilities did not load";
      return {};
    }
    if (!htplot::SetUpPlot(*def, setup, &error)) return {};
    return def;
  }
  // The build's device as the host makes it for a plot: the exported entry,
  // the error handler, the definition, establish. Null, with `error` naming
  // the step, when a step fails.
  HT_Smart_Pointer<HT_Plotter_Device_Data> EstablishedDevice(HT_Smart_Pointer<HT_Error_Handler> eh,
                                                             HT_Plotter_Definition* def,
                                                             std::string& error) const {
    HT_Smart_Pointer<HT_Plotter_Device_Data> device(createDevice ? createDevice() : nullptr);
    if (!device) {
      error = "no device";
      return {};
    }
    device->set_error_handler(eh);
    if (const int r = device->set_plotter_definition(def); r != 0) {
      error = "set_plotter_definition gave " + std::to_string(r);
      return {};
    }
    if (const int r = device->establish_all(); r != 0) {
      error = "establish_all gave " + std::to_string(r);
      return {};
    }
    return device;
  }
  std::u16string path;
  std::u16string drc;  // the build's property file in the folder
  HMODULE module = nullptr;
  HT_Smart_Pointer<HT_Plotter_Class_Factory> factory;
  HT_Plotter_Device_Data* (*createDevice)() = nullptr;
};

// The sample printer's media database in the driver-version folder of a
// printer-driver directory.
inline void InstallSampleDatabase(const fs::path& driverDir) {
  fs::create_directories(driverDir / "3");
  zv::mkmediadb::writeDescription(zvtest::SampleDatabaseDescription(), (driverDir / "3").string());
}

// A folder made ready for whole jobs of the sample printer: its media
// database under "drivers", the temporary folder "temp" (which holds the
// user's job lock). Answers the temporary folder.
inline fs::path UseForSampleJobs(const Folder& folder) {
  InstallSampleDatabase(folder.dir() / "drivers");
  zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8((folder.dir() / "drivers").string()));
  const fs::path temp = folder.dir() / "temp";
  fs::create_directories(temp);
  zvwin::SetTempPath(zvwin::FromUtf8(temp.string()) + u"/");
  return temp;
}

// The sample page's plot: A4 in colour at 600 dpi, on the paper the user
// picked on the settings page.
inline htplot::PlotSetup SampleA4Setup() {
  htplot::PlotSetup setup;
  setup.media = u"ISO_A4";
  setup.resolution = u"600 x 600 dpi, colour";
  setup.overrides = {{u"ClipID", 0x100L}};
  return setup;
}

}  // namespace zvtest
