// The pixel shader's constants carried to it as flat varyings of the
// vertex shader it is linked with.
//
// The software rasteriser reads a fragment shader's uniform once per pixel
// lane, each lane a load of its own (it cannot tell that the first lane of a
// fragment block is live), while a vertex shader reads it once; a flat
// varying reaches the fragment shader as one value per triangle. The
// linked pair's texts are rewritten so that every vec4 uniform the pixel
// side reads whole or at a constant element is declared in the vertex side
// too and handed on, bit for bit, through a flat varying: the values the
// pixel side computes with are the same, and the program's uniforms keep
// their names, so the device sets them as before. The fog state the pixel
// side blends with (gl_Fog) is handed on the same way.
#pragma once

#include <string>

namespace QEL {

// Rewrites the texts of a translated vertex and pixel shader linked as one
// program; false (the outputs untouched) when no uniform moves. At most
// freeVaryings vec4 varyings are added. A uniform read through an address
// register, or that the vertex side declares itself, stays a uniform.
bool MoveUniformsToFlatVaryings(const std::string& vertex, const std::string& pixel, int freeVaryings, std::string* vertexOut,
                                std::string* pixelOut);

} // namespace QEL
