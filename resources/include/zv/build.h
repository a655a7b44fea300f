// Per-build constants of the eight deliverables.
//
// Every deliverable is built from the same sources; what differs between
// them is collected in one record per build. All eight records are visible
// to every translation unit (tests check them side by side); a deliverable
// selects its own with ThisBuild(), which is compiled once per build with
// ZV_BUILD_INDEX set.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zv {

enum class BuildIndex : int { ja10, de10, zh10, it10, es10, ko9, fr9, ru9 };
inline constexpr int kBuildCount = 8;

// False for a value cast from outside that names none of the builds.
[[nodiscard]] constexpr bool KnownBuild(BuildIndex i) {
  const int b = static_cast<int>(i);
  return b >= 0 && b < kBuildCount;
}

// How the job and owner names are carried in the job-attribute record.
enum class JobNameCharset { Ascii, ShiftJis, Utf16BigEndian };

struct BuildConstants {
  BuildIndex index;
  const char* id;                     // "zvplot_ja10": file names of the deliverable
  int hostVersion;                    // 9 or 10
  unsigned ansiCodePage;              // code page of the narrow UI texts
  std::uint16_t resourceLanguage;     // language tag of the resources
  const char16_t* fileVersion;        // version block FileVersion/ProductVersion
  const char16_t* helpFile;           // help file handed to the host
  const char16_t* sheetCaption;       // caption of the custom-properties sheet
  const char16_t* resourceMissing;    // message when the resource library is missing
  const char* mediaNameLanguage;      // language code for media names in the database
  JobNameCharset jobNameCharset;
  int supportLanguageCode;            // language handed to the support web-page library
  int supportKey1;                    // virtual key of the support-information button
  int supportKey2;                    // virtual key of the product-manual button
  const char16_t* treeRootText;       // root node of the paper detail dialog's media tree
  // Code page of the model name in the support request: 1252, or 3
  // (CP_THREAD_ACP, the calling thread's ANSI code page) in the host-9 builds.
  unsigned modelNameCodePage;
  std::int32_t jisB4Code;             // paper-size code of JIS_B4
  int paperSizeCount;                 // rows of the paper-size table
};

// The linoSCRIBE family in every job-attribute record of every build: the
// 32-bit identification value the printer checks against its own family, and
// the 16 bytes that open the record's 64-byte sender block (the rest of the
// block is zero but for the computer name the job fills in).
inline constexpr std::uint32_t kJobAttrFamilyIdent = 0x5A560700u;
inline constexpr std::array<std::uint8_t, 16> kJobAttrSenderPrefix{
    'Z', 'V', 'P', 'L', 'O', 'T', 0x00, 0x01, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};

// The thread's ANSI code page, as Windows numbers it.
inline constexpr unsigned kThreadAnsiCodePage = 3;

inline constexpr std::array<BuildConstants, kBuildCount> kBuilds{{
    {BuildIndex::ja10, "zvplot_ja10", 10, 932, 0x411, u"10.0.45.0.100",
     u"zvguide_j.chm", u"カスタムプロパティ",
     u"リソースＤＬＬが不明です: ZVHPGL9Res.dll", "JA", JobNameCharset::ShiftJis,
     1, 83, 77, u"用紙の種類", 1252, 6, 52},
    {BuildIndex::de10, "zvplot_de10", 10, 1252, 0x407, u"10.0.45.0.100",
     u"zvguide_g.chm", u"Benutzerspezifische Eigenschaften",
     u"DLL not found: ZVHPGL9Res.dll", "DE", JobNameCharset::Ascii,
     5, 70, 90, u"Medientyp", 1252, 6, 52},
    {BuildIndex::zh10, "zvplot_zh10", 10, 936, 0x804, u"10.0.45.0.100",
     u"zvguide_c.chm", u"自定义特性",
     u"リソースＤＬＬが不明です: ZVHPGL9Res.dll", "SC", JobNameCharset::Utf16BigEndian,
     7, 83, 77, u"介质类型", 1252, 6, 52},
    {BuildIndex::it10, "zvplot_it10", 10, 1252, 0x410, u"10.0.45.0.100",
     u"zvguide_i.chm", u"Personalizza proprietà",
     u"DLL not found: ZVHPGL9Res.dll", "IT", JobNameCharset::Ascii,
     4, 90, 77, u"Tipo carta", 1252, 6, 52},
    {BuildIndex::es10, "zvplot_es10", 10, 1252, 0x40a, u"10.0.45.0.100",
     u"zvguide_s.chm", u"Propiedades personalizadas",
     u"DLL not found: ZVHPGL9Res.dll", "ES", JobNameCharset::Ascii,
     6, 70, 65, u"Tipo papel", 1252, 6, 52},
    {BuildIndex::ko9, "zvplot_ko9", 9, 949, 0x412, u"9.1.51.0",
     u"zvguide_k.chm", u"사용자 특성",
     u"リソースＤＬＬが不明です: ZVHPGL9Res.dll", "KO", JobNameCharset::Utf16BigEndian,
     8, 83, 77, u"용지 종류", kThreadAnsiCodePage, 54, 47},
    {BuildIndex::fr9, "zvplot_fr9", 9, 1252, 0x40c, u"9.1.51.0",
     u"zvguide_f.chm", u"Propriétés personnalisées",
     u"DLL not found: ZVHPGL9Res.dll", "FR", JobNameCharset::Ascii,
     3, 70, 77, u"Type papier", kThreadAnsiCodePage, 54, 47},
    {BuildIndex::ru9, "zvplot_ru9", 9, 1251, 0x409, u"9.1.51.0",
     u"zvguide_r.chm", u"Дополнительные свойства",
     u"DLL not found: ZVHPGL9Res.dll", "RU", JobNameCharset::Utf16BigEndian,
     9, 186, 76, u"Тип носителя", kThreadAnsiCodePage, 54, 47},
}};

inline constexpr const BuildConstants& BuildRecord(BuildIndex i) {
  return kBuilds[static_cast<std::size_t>(i)];
}

// The record of the build this module belongs to.
const BuildConstants& ThisBuild();

}  // namespace zv
