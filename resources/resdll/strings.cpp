// The string table of the language resource library (the same English texts
// in every build; the Japanese build adds the long-plot texts).
#include <htres.h>

#include "zv/build.h"

namespace {

// ZV_BUILD_INDEX is set once per deliverable. BuildRecord indexes kBuilds with it unchecked, so it
// must name one of the eight builds (0 to 7).
constexpr zv::BuildIndex kBuild = static_cast<zv::BuildIndex>(ZV_BUILD_INDEX);
constexpr bool kLongplotTexts = kBuild == zv::BuildIndex::ja10;

// The three long-plot texts (1082 to 1084) must stay the last entries. Other builds hide them only
// by shortening the count, never by skipping ids.
constexpr HT_Resource_String kCommon[] = {
    {1, u"linoSCRIBE HP-GL/2"},
    {2, u" - by %s"},
    {100, u"INTERNAL ERROR - Memory allocation"},
    {101, u"INTERNAL ERROR - Unexpected NULL pointer"},
    {102, u"INTERNAL ERROR - Device initialization failure"},
    {103, u"INTERNAL ERROR - Driver initialization failure"},
    {104, u"Image Engine File Writer DLL load failure"},
    {105, u"Failure enabling Image Engine checkpointing"},
    {106, u"Image Engine memory available failure"},
    {107, u"Image Engine main image creation failure"},
    {108, u"Image Engine: Image is invalid"},
    {109, u"Image Engine make write context failure"},
    {110, u"Image Engine store file failure"},
    {111, u"Image Engine image not compatible"},
    {112, u"Failure setting Image Engine compression"},
    {113, u"Error opening output stream."},
    {114, u"Failure opening temporary file"},
    {115, u"Zenfa palette install failure"},
    {116, u"Invalid color system or palette depth"},
    {117, u"Virtual Memry Low - Free Space on System Drive"},
    {1082,
     u"This drawing is longer than the plotter's longest sheet and will be plotted in several "
     u"frames. %s sends each frame as a separate page; join them along the frame marks. To "
     u"plot it in one piece, choose a roll media long enough in %s and plot again."},
    {1083,
     u"Note: You must reset your plotter after canceling a plot, otherwise portions of the plot "
     u"may overlay the next plot."},
    {1084, u" - by Zarvo Inc. : Longplot Warning"},
};

// Counts the entries from the array size: 2 + 18 + 3 = 23 today, so builds other than ja10 expose
// the first 20.
constexpr int kCommonCount = static_cast<int>(sizeof kCommon / sizeof kCommon[0]);
constexpr int kLongplotCount = 3;

// Carries the build's resource language tag, the shared entries and the count. Only ja10 sees all
// 23 texts.
constexpr HT_Resource_Strings kTable{
    zv::BuildRecord(kBuild).resourceLanguage, kCommon,
    kLongplotTexts ? kCommonCount : kCommonCount - kLongplotCount};

}  // namespace

// Returns the address of a static constexpr table, so the pointer stays valid as long as the
// library is loaded.
extern "C" __attribute__((visibility("default"))) const HT_Resource_Strings* ZvResourceStrings() {
  return &kTable;
}
