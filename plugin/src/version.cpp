// The plug-in's version block (language 0x0409, code page 1200), registered
// with the version-resource calls when the module is loaded.
#include <zvwin/version.h>

#include "zv/build.h"

namespace {

const zvwin::VersionString kStrings[] = {
    {u"CompanyName", u"Zarvo Inc."},
    {u"FileDescription", u"linoSCRIBE HP-GL/2 plotter driver for the Zenfa framework"},
    {u"FileVersion", zv::ThisBuild().fileVersion},
    {u"InternalName", u"HPGL2"},
    {u"LegalCopyright", u"Copyright (C) Zarvo Inc."},
    {u"ProductName", u"linoSCRIBE plotter driver"},
    {u"ProductVersion", zv::ThisBuild().fileVersion},
    {u"ModulePlatform", u"1"},
    {u"ModuleType", u"00000001"},
};

const zvwin::VersionTable kTables[] = {{0x0409, 1200, kStrings}};

zvwin::VersionRegistration gVersion(kTables);

}  // namespace
