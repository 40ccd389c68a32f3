// The simplified shaders of the renderer's shader-coded materials: the
// full-screen post-process bases (copy, scale, threshold, weighted sums), the
// screen-space shadow mask with its blur, and
// the default set's plain colour and texture materials. Each material is a
// ".material" file with one pass on a shader variation pack of one vertex
// and one pixel variation. The demo's data build and the renderer's tests
// write the same files from this one description.
#pragma once

#include "tools/shaderpack/VariationPackWriter.h"

#include <string>
#include <vector>

namespace shaderpack {

struct MaterialFile {
    std::string materialPath;      // "Shared/ShaderCoded/FsFxCopy.material"
    std::string materialText;      // the material's XML
    std::string packPath;          // "Shared/Shaders/FsFxCopy": the name materials give, less ".fx"
    std::string packBytes;         // the shader variation pack
};

// Every shader-coded material; false with a message when a shader does not assemble.
bool BuildShaderCodedMaterials(std::vector<MaterialFile>* files, std::string* error);

// The luminance weights the simplified luminance shaders use.
constexpr float kLuminanceWeights[3] = {0.2125f, 0.7154f, 0.0721f};

} // namespace shaderpack
