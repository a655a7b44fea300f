/*
 * Throw looks up a site's record and throws HT_Severe_Error or HT_Error with its code, origin,
 * item and revision; AppendContext tags a caught exception before it is rethrown.
 */
#include "hterrors.h"

#include "mfcdll1.h"

namespace zv {

void Throw(Site site) {
  const ThrowSite& s = ThrowSiteOf(site);
  if (s.severe) throw HT_Severe_Error(GetResourceModule(), s.code, s.origin, s.item, s.revision);
  throw HT_Error(GetResourceModule(), s.code, s.origin, s.item, s.revision);
}

void AppendContext(HT_Exception& error, const char16_t* context) noexcept {
  error.add_context(context);
}

}  // namespace zv
