// The demo's own model: a small obelisk (a square pillar with a pyramid
// cap), flat-shaded, one mesh of position, normal and texture coordinate.
#pragma once

#include "tests/support/GtoModelFiles.h"

namespace demo {

constexpr const char* kObeliskMaterial = "Shared/Models/obelisk.material";

GtoModel::Model Obelisk(uint32_t materialCrc);

}  // namespace demo
