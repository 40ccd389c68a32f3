#pragma once
// What the renderer does with a model right after it is read: device
// resources per mesh, the materials the meshes name marked as referenced,
// and the bind-pose world matrices of a skinned model.

#include "JovTech/System/MorvekRenderer/Model/Model.h"

namespace Morvek {

// world[j] = base[j] x world[parent]; a bone whose parent is not an earlier
// bone is a root (world = base). The array is allocated when missing.
void ComputeBindPoseWorldMatrices(Skeleton* skeleton);

}  // namespace Morvek
