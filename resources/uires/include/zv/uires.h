// The plug-in module's own user-interface resources (dialog templates,
// support-button faces, brightness icons). Linking the build's object
// library zv_uires_<build> into a module registers them for that module.
#pragma once

#include "zvwin/ui.h"

namespace zv::uires {

// The build's resource set as registered.
[[nodiscard]] const zvwin::ResourceSet& Resources();

}  // namespace zv::uires
