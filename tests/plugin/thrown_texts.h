#pragma once
// What the plug-in's exceptions must carry, written out as the host reads it:
// the origin texts and the revision line of each source. The tests compare
// with these, never with the plug-in's own constants, so that a changed
// constant fails a test instead of changing its expectation too.

namespace zvtest {

inline constexpr char16_t kOriginDevice[] = u".\\hpgl2";
inline constexpr char16_t kOriginBeginPicture[] = u"HPGL2_Driver::begin_picture";
inline constexpr char16_t kOriginDefinition[] = u".\\hpgl2pldef";
inline constexpr char16_t kOriginInitMetaCaps[] = u"HT_HPGL2_Plotter_Definition::initMetaCaps";
inline constexpr char16_t kOriginCapabilities[] =
    u"HT_HPGL2_Plotter_Capabilities::HT_HPGL2_Plotter_Capabilities";
inline constexpr char16_t kOriginConfiguration[] =
    u"HT_HPGL2_Plotter_Configuration::HT_HPGL2_Plotter_Configuration";

inline constexpr char16_t kRevisionDevice[] = u"$Workfile: hpgl2 $ $Revision: 90 $";
inline constexpr char16_t kRevisionDefinition[] = u"$Workfile: hpgl2pldef $ $Revision: 45 $";
inline constexpr char16_t kRevisionCapabilities[] = u"$Workfile: hpgl2plcaps $ $Revision: 6 $";
inline constexpr char16_t kRevisionConfiguration[] = u"$Workfile: hpgl2plcfg $ $Revision: 6 $";

}  // namespace zvtest
