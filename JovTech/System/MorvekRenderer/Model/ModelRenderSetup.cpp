/*
 * Prepares a freshly read model for drawing: it walks the meshes in order, looks up the material
 * each one names, has CreateMeshDeviceResources build its buffers, and then derives the skeleton's
 * bind-pose matrices. The first mesh that fails ends the walk, so the matrices are computed only
 * after all meshes have succeeded.
 */
#include "JovTech/System/MorvekRenderer/Model/ModelRenderSetup.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"

namespace Morvek {

void ComputeBindPoseWorldMatrices(Skeleton* skeleton)
{
    if (skeleton == nullptr || skeleton->boneCount <= 0 || skeleton->basePose == nullptr)
        return;
    const int bones = skeleton->boneCount;
    // An array from an earlier call is reused and overwritten, so boneCount must not grow between
    // calls.
    if (skeleton->bindWorld == nullptr)
        skeleton->bindWorld = static_cast<VintraMath::Mat44*>(jov_alloc(
            16, size_t(bones) * sizeof(VintraMath::Mat44), kSkeletonCategory, "BindPoseWorld", __FILE__, __LINE__));
    VintraMath::Mat44* world = skeleton->bindWorld;
    for (int j = 0; j < bones; ++j) {
        const int parent = skeleton->boneParents != nullptr ? skeleton->boneParents[j] : -1;
        // Bones are stored parents first, so an earlier parent's matrix is final.
        if (parent >= 0 && parent < j)
            VintraMath::Mat44Mul(world[j], skeleton->basePose[j], world[parent]);
        else
            VintraMath::Mat44Set(world[j], skeleton->basePose[j]);
    }
}

bool Device::CreateModelResources(Model* model)
{
    if (model == nullptr)
        return false;
    for (int i = 0; model->meshes != nullptr && i < model->meshCount; ++i) {
        ModelMesh* mesh = &model->meshes[i];
        // The result is ignored, so a material that is not found does not fail the model.
        if (mesh->materialCrc != 0)
            FindMaterialById(mesh->materialCrc);
        // Meshes done before a failure keep their resources; nothing is rolled back here.
        if (!CreateMeshDeviceResources(mesh, model))
            return false;
    }
    ComputeBindPoseWorldMatrices(model->skeleton);
    return true;
}

}  // namespace Morvek
