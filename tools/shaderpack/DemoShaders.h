// The demo materials' shader variation packs: each pack's variations as
// assembly rows with their constant tables, assembled into a pack file.
#pragma once

#include "tools/shaderpack/VariationPackWriter.h"

#include <string>
#include <vector>

namespace demo {

// The pack names the demo's Draw routines give (their shader file without
// its extension, under Shared/Shaders/).
std::vector<std::string> ShaderPackNames();

// The pack's variations, assembled; false with a message for an unknown
// name or a row the assembler refuses.
bool BuildShaderPack(const std::string& name, std::vector<shaderpack::Variation>* variations, std::string* error);

}  // namespace demo
