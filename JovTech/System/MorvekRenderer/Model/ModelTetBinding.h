#pragma once
// Binding breakable meshes to their tetrahedral mesh: every render vertex is
// rewritten once into tetrahedral form. Its position and its normal,
// tangent and binormal frame become barycentric weights of one
// tetrahedron, whose index is packed into the vertex's tetrahedron slot so
// that the vertex shader finds the deformed corners in a texture (eight
// tetrahedra per row, four texels each).

#include "JovTech/System/MorvekRenderer/Model/Model.h"

namespace Morvek {

// meshIndex -1: every mesh. stream0 and stream1 are vertex data the caller
// has locked already (null: the meshes' own buffers are used). False when
// the model has no tetrahedra, or they or the slots name what is not there
// (that mesh is left unchanged).
bool EmbedMeshesInTetMesh(Model* model, int meshIndex, void* stream0, void* stream1);

// The value written into a tetrahedron slot: column 8·(t mod 8) + 1 in the
// integer part, the row in the fraction.
float PackedTetCoordinate(uint32_t t, uint32_t n);

// While a loading-screen movie plays the binding sleeps 100 ms between meshes.
void SetLoadingMovieSwitch(bool (*isPlaying)());

}  // namespace Morvek
