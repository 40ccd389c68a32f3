// Skinned characters for the player's tests and benchmarks: entities with a
// location and an animation component whose chore manager is bound to a
// small skeleton of the bones the player code names. Each bone stands one
// unit above its parent in the bind pose, the hands out to the sides.
#pragma once

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimModelDataRegistry.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace PlayerTest {

struct SkinnedRenRig {
    struct Bone {
        const char* name;
        int parent;
        float x, y, z;   // from the parent
    };
    static constexpr Bone kBones[] = {
        {"root[0]", -1, 0, 0, 0},   {"Spine[0]", 0, 0, 1, 0},  {"Spine[2]", 1, 0, 0.4f, 0}, {"Neck[2]", 2, 0, 0.3f, 0},
        {"rHand[0]", 2, -0.6f, 0, 0}, {"lHand[0]", 2, 0.6f, 0, 0}, {"lIndex[2]", 5, 0.1f, 0, 0},
    };

    SkinnedRenRig() : SkinnedRenRig(std::vector<Bone>(std::begin(kBones), std::end(kBones))) {}
    explicit SkinnedRenRig(const std::vector<Bone>& bones)   // parents before their children
    {
        for (const Bone& bone : bones) {
            VintraMath::Mat44 m;
            m.m[3][0] = bone.x, m.m[3][1] = bone.y, m.m[3][2] = bone.z;
            matrices.push_back(m);
            crcs.push_back(NameCrc(bone.name));
            parents.push_back(bone.parent);
        }
        skeleton = new Morvek::Skeleton();
        skeleton->basePose = matrices.data();
        skeleton->boneCrcs = crcs.data();
        skeleton->boneParents = parents.data();
        skeleton->boneCount = int(parents.size());
        model = std::make_unique<Morvek::Model>();
        model->crc = 0x5C1A7ED;
        model->skeleton = skeleton;
        model->name = name.data();
        instance = std::make_unique<Morvek::ModelInstance>();
        instance->lodModels[0] = model.get();
    }
    ~SkinnedRenRig()
    {
        Morvek::GameAnimModelDataRegistry::GetInstance().Clear();
        skeleton->basePose = nullptr;
        skeleton->boneCrcs = nullptr;
        skeleton->boneParents = nullptr;
        delete skeleton;
        model->skeleton = nullptr;
        model->name = nullptr;
    }
    // An entity at the place, turned by the heading (degrees about +y), with
    // its skeleton bound; 0 when the animation manager is missing.
    Morvek::RenID Make(const char* entityName, const VintraMath::Vec4& at, float headingDegrees = 0.0f)
    {
        if (!Morvek::gpAnimationManager || !Morvek::gpLocationManager)
            return 0;
        Morvek::Ren* ren = Morvek::RenCreate(entityName, 0);
        const Morvek::RenID id = ren->renID;
        Morvek::LocationComp* location = Morvek::gpLocationManager->GetOrCreateLocationComp(id);
        location->SetRotationEulerDegrees(headingDegrees, 0.0f, 0.0f, false);
        location->SetPosition(at, false);
        Morvek::gpAnimationManager->CreateAnimationComp(id, 0);
        Morvek::AnimationComp* comp = Morvek::gpAnimationManager->GetAnimationComp(id);
        if (!comp)
            return id;
        if (!comp->choreManager)
            comp->choreManager = Morvek::ChoreManager::Create(id, "");
        comp->choreManager->BindModelSkeleton(instance.get());
        return id;
    }

    std::vector<VintraMath::Mat44> matrices;
    std::vector<uint32_t> crcs;
    std::vector<int> parents;
    std::string name = "skinned";
    Morvek::Skeleton* skeleton = nullptr;
    std::unique_ptr<Morvek::Model> model;
    std::unique_ptr<Morvek::ModelInstance> instance;
};

} // namespace PlayerTest
