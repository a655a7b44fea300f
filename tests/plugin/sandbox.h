#pragma once
// A folder of its own for each test that builds a plotter definition inside
// the test program: a copy of the probe module as the plug-in's file (its
// handle in the program's MFC module state, a version block registered for
// it), the property file beside it, and a printer-driver directory whose
// driver-version folder may hold a media database.
#include <afxwin.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "hpgl2pldef.h"
#include "htctl.h"
#include "pm.h"
#include "sample_database.h"
#include "zv/mkmediadb.h"
#include "zvwin/control.h"
#include "zvwin/version.h"

namespace zvtest {

namespace fs = std::filesystem;

inline std::u16string Wide(const fs::path& p) { return zvwin::FromUtf8(p.string()); }

// A property file whose directory holds the one model node "qRT480", with
// the properties `fill` writes into it.
template <class Fill>
PM_Drc_Writer ModelDrc(Fill fill) {
  PM_Drc_Writer w;
  w.begin_node("DPIA_directory").begin_node("qRT480");
  fill(w);
  w.end_node().end_node();
  return w;
}

// The property file of the sample printer, in the shape the tests vary.
inline PM_Drc_Writer SampleDrc() {
  return ModelDrc([](PM_Drc_Writer& w) {
    w.compound_property("descriptor", u"linoSCRIBE", u"linoSCRIBE qRT480")
        .compound_property("info", u"linoSCRIBE inkjet printers", u"qRT480, 44 inch");
  });
}

// The process-wide state a definition leaves behind: host controls,
// recorded message boxes and the media-database warning flag.
inline void ResetDefinitionState() {
  htctl::ResetForTests();
  (void)zvwin::TakeMessageBoxes();
  g_db_warning_shown = 0;
}

struct DatabaseHeader {
  std::string format = "3.0";
  std::string data = "7.1";
  std::string release = "20261201";
  std::string revision = "A01";
};

inline const zvwin::VersionString kProbeStrings[] = {{u"FileVersion", u"1.0"}};
inline const zvwin::VersionTable kOneTranslation[] = {{0x0409, 1200, kProbeStrings}};

class Sandbox {
 public:
  // `folderChars` makes the plug-in's folder path at least that long.
  explicit Sandbox(const std::string& name, std::size_t folderChars = 0) {
    root_ = fs::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::path folder = root_ / "plugin";
    while (folder.string().size() < folderChars) folder /= std::string(60, 'd');
    fs::create_directories(folder);
    plugin_ = folder / "zvplot.zfp";
    fs::copy_file(ZV_PROBE_MODULE, plugin_);
    module_ = LoadLibraryW(Wide(plugin_).c_str());
    anchor_ = module_ ? reinterpret_cast<const void*>(GetProcAddress(module_, "zv_probe_anchor"))
                      : nullptr;
    previous_ = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
    AfxGetStaticModuleState()->m_hCurrentInstanceHandle = module_;
    SetTranslations(kOneTranslation);
    SampleDrc().save(drc().string());
    fs::create_directories(driverDir() / "3");
    zvwin::SetPrinterDriverDirectory(Wide(driverDir()));
  }
  ~Sandbox() {
    AfxGetStaticModuleState()->m_hCurrentInstanceHandle = previous_;
    if (anchor_) zvwin::UnregisterVersionInfo(anchor_);
    if (module_) FreeLibrary(module_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  [[nodiscard]] bool ready() const { return module_ != nullptr && anchor_ != nullptr; }
  [[nodiscard]] const fs::path& plugin() const { return plugin_; }
  [[nodiscard]] fs::path drc() const { return fs::path(plugin_).replace_extension(".DRC"); }
  [[nodiscard]] fs::path driverDir() const { return root_ / "drivers"; }
  [[nodiscard]] fs::path database() const { return driverDir() / "3" / "ZVMDB7AM.CIP"; }

  // The tables must outlive the sandbox (static storage); none removes them.
  void SetTranslations(std::span<const zvwin::VersionTable> tables) {
    if (tables.empty())
      zvwin::UnregisterVersionInfo(anchor_);
    else
      zvwin::RegisterVersionInfo(anchor_, tables);
  }

  // The sample printer's media database with the header's texts.
  void InstallDatabase(const DatabaseHeader& h = {}) const {
    zv::mkmediadb::Description d = SampleDatabaseDescription();
    for (zv::mkmediadb::Header* header : {&d.cip.header, d.med ? &d.med->db.header : nullptr}) {
      if (!header) continue;
      header->formatVersion = h.format;
      header->dataVersion = h.data;
      header->release = h.release;
      header->revision = h.revision;
    }
    zv::mkmediadb::writeDescription(d, (driverDir() / "3").string());
  }
  void RemoveDatabase() const { fs::remove(database()); }

 private:
  fs::path root_;
  fs::path plugin_;
  HMODULE module_ = nullptr;
  const void* anchor_ = nullptr;
  HINSTANCE previous_ = nullptr;
};

}  // namespace zvtest
