// Builds a kit object from a tetrahedral mesh: node positions (three floats
// each) and four node indices per tet. Tets listed with negative volume are
// taken with their first two nodes swapped; flat ones and ones with an index
// outside the nodes are left out.
#pragma once

#include "DMMScene.h"

namespace dmm {

// nodeAllowance below count is raised to count. Null when the scene refuses the object.
Pixelux::Object* BuildObject(Pixelux::Scene* scene, const float* positions, uint32_t count, const int32_t* indices,
                             uint32_t tetCount, uint32_t nodeAllowance = 0);

}  // namespace dmm
