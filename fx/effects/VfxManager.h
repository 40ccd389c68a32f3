// The visual-effect manager: every entity's effect component, updated in
// the react pass, and the operations by which the game starts, stops and
// kills effects on entities, triggers one-shot effects, keeps effects on
// targets and runs the commands effects send.
#pragma once

#include "engine/entity/Ren.h"
#include "fx/effects/VfxComp.h"

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "JovTech/Core/LibJOV/math/V4.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

struct CharcterLightningDef;
struct VFXListDef;

namespace Morvek {

namespace fx {
class Effect;
namespace Lightning {
class SparkEffect;
}
}
class LightComp;
struct LightDesc;

// What the effect components need from the systems above them, bound at
// engine start-up.
struct VfxServices {
    // A new dynamic light entity with a location and a light the description is applied to, or null.
    LightComp* (*addDynamicLight)(const LightDesc& desc) = nullptr;
    const float* frameTime = nullptr;   // this frame's game step, which effect lights age by
    // The world position of the Ren's bone; false when it has no such bone.
    bool (*boneWorldPosition)(RenID ren, uint32_t boneCrc, VintraMath::Vec4& out) = nullptr;
    // The eye of the full-screen camera.
    void (*cameraEye)(VintraMath::Vec4& out) = nullptr;

    static std::span<const jov::ServiceSlot> Slots()
    {
        static const jov::ServiceSlot kSlots[] = {
            JOV_SERVICE_SLOT(VfxServices, addDynamicLight),
            JOV_SERVICE_SLOT(VfxServices, frameTime),
            JOV_SERVICE_SLOT(VfxServices, boneWorldPosition),
            JOV_SERVICE_SLOT(VfxServices, cameraEye),
        };
        return kSlots;
    }
};
VfxServices& GetVfxServices();

class VfxManager {
public:
    static constexpr int kLightningSlots = 64;
    static constexpr int kLightningNodes = 16;
    static constexpr int kLightningSerials = 10;

    // One point a lightning link passes through, recomputed every frame;
    // the link's marker reads its position.
    struct LightningNode {
        enum Kind : int32_t { kBone = 1, kLocal = 2, kRen = 3, kAim = 4, kFixed = 5 };
        VintraMath::V4 position{0, 0, 0, 1};
        VintraMath::V4 localOffset{0, 0, 0, 1};
        RenID ren = 0;
        uint32_t bone = 0;
        int32_t kind = kRen;
        float breakDistance = 100.0f;   // squared distance to the node before beyond which the link stops
        bool inUse = false;
    };
    // A running lightning link: one effect and its nodes.
    struct LightningSlot {
        LightningNode nodes[kLightningNodes];
        int32_t nodeCount = 0;
        float due = 0.0f, setTime = 0.0f, pausedAt = -1.0f;
        RenID source = 0;
        RenID target = 0;
        fx::Lightning::SparkEffect* effect = nullptr;
        uint32_t serial = 0;
        bool stopRequested = false;
        bool active = false;
    };
    // The serials of the links one call started, with which the caller stops them.
    struct LightningSerials {
        int32_t count = 0;
        uint32_t serials[kLightningSerials] = {};
    };

    static constexpr int kTrackedEffects = 4;
    static constexpr uint32_t kTrackedFrames = 8;
    static constexpr uint32_t kExposedTransformFrames = 1000;

    struct TrackedEffect {
        RenID key = 0;
        RenID follow = 0;
        fx::Effect* effect = nullptr;
        uint32_t framesLeft = 0;   // 0: a free slot
    };
    struct MovingExposedTransform {
        uint32_t nameCrc = 0;
        fx::Effect* effect = nullptr;
        RenID ren = 0;
        uint32_t framesLeft = kExposedTransformFrames;
        float height = 0.0f;
    };

    VfxManager();
    virtual ~VfxManager();

    virtual void UpdateAll();
    virtual void ExecuteCommand(const char* text);

    VfxComp* GetOrCreateComp(RenID ren);   // null for an entity that is gone
    VfxComp* FindComp(RenID ren);
    // A new unnamed Ren with a location and a component whose main effect is
    // the effect (0 allowed), not yet started; 0 when no Ren could be made.
    RenID SpawnEffectRen(uint32_t effect);
    bool StartEffectOnRen(uint32_t effect, RenID ren);   // false for 0 or a Ren that is gone
    bool StopEffectOnRen(uint32_t effect, RenID ren);    // false when the Ren has no component
    bool KillEffectOnRen(uint32_t effect, RenID ren);    // false when the Ren has no component
    bool SetEffectScaleOnRen(const VintraMath::Vec4& scale, uint32_t effect, RenID ren);
    // Triggers at the matrix, owned by no Ren; true when an effect started.
    bool TriggerEffect(uint32_t effect, const VintraMath::Mat44& matrix);
    // Plays an effect once where it stands: an effect that would run until
    // stopped is killed at once. True when the trigger gave an effect.
    virtual bool TriggerAtPosition(uint32_t effect, const VintraMath::Vec4& position);
    // The effect once at each of the character's body bones that its skeleton
    // has (limbs, hands, feet, spine, neck, weapons); nothing without a pose.
    virtual void TriggerDisintegrate(RenID ren, uint32_t effect);
    // A character effect set (its asset key) on the Ren's bones or off them
    // again: each entry's effect runs on a Ren held at a point of the entry's
    // bone, made and attached there the first time. Nothing for a stale Ren,
    // an unknown set or a Ren without attachments.
    virtual void AttachEffectsToBones(RenID ren, uint32_t effectSet, bool attach);
    // With a component: its StopAll, KillAll or KillAllAndResetAttached;
    // without one the attached Rens' in turn. False when the Ren has no component.
    bool StopEffectsOnRen(RenID ren);
    bool KillEffectsOnRen(RenID ren);
    bool ResetHooksOnRen(RenID ren);
    void DestroyComp(RenID ren);      // its effects killed, then the component goes
    void DestroyAllComps();
    virtual void WorldUnLoad();       // every effect ended, every component, tracked slot and light gone
    // Drops every reference the manager keeps to an effect that is about to be destroyed.
    virtual void ForgetEffect(fx::Effect* effect);
    void ForgetAllEffects();          // every effect is about to be destroyed

    // Effects kept on a target by a power while it hits it, refreshed each frame.
    bool RefreshTrackedEffect(RenID key);   // true when the key's slot was refreshed or none is free
    void AddTrackedEffect(RenID key, RenID follow, fx::Effect* effect);
    void AddMovingExposedTransform(uint32_t nameCrc, fx::Effect* effect, RenID ren, float height);

    // An effect light at the position (relative: from the parent of the effect
    // whose command runs); a rise time that is not positive starts at full.
    void SpawnLight(const VintraMath::Vec4& position, bool relative, float duration, float riseTime, float intensity,
                    float startFraction, const VintraMath::Vec4& colour, float innerRadius, float outerRadius);

    // Lightning links. A slot is the next never used one, else the first
    // inactive one, else slot 0 taken over; each allocation a new serial.
    LightningSlot* AllocLightningSlot();
    // False (the slot left released) for a missing source, a duration of 0
    // or less, or no definition (the default stands in) or effect.
    bool StartLightningSlot(LightningSlot* slot, RenID source, uint32_t definitionCrc, float duration, float fadeTime,
                            const char* tag);
    bool AddRenNode(LightningSlot* slot, RenID ren, float breakDistance);
    bool AddBoneNode(LightningSlot* slot, RenID ren, uint32_t boneCrc, float breakDistance);
    bool AddLocalNode(LightningSlot* slot, RenID ren, uint32_t boneCrc, const VintraMath::V4& localOffset,
                      float breakDistance);
    bool AddAimNode(LightningSlot* slot, RenID ren, float breakDistance);
    bool AddFixedNode(LightningSlot* slot, const VintraMath::V4& position, float breakDistance);
    void ReleaseLightningSlot(LightningSlot& slot);
    // A link from the source to the target, through their aim points or their positions.
    LightningSlot* StartLightningBetween(RenID source, RenID target, uint32_t definitionCrc, float duration,
                                         float fadeTime, bool aim, const char* tag);
    // One link per spark definition, each from the first-node Ren to the
    // target: to the bone of the same place in the source's bone-name list
    // when it has one (an entry past the list's end, or an unnamed one,
    // ends at the target as without a list), else to the target's aim point
    // (aim) or position. The links last until stopped and fade over 0.25 s.
    void StartLightningFromBones(RenID source, RenID firstNode, RenID target, std::span<const uint32_t> definitions,
                                 bool aim, const char* tag);
    // The same over a definition's list of spark effects (nothing for none).
    virtual void StartLightningFromBones(RenID source, RenID firstNode, RenID target, const VFXListDef* definitions,
                                         bool aim, const char* tag);
    virtual void StopLightningBetween(RenID source, RenID target);   // also the source's links without a target
    // After a world load: each component whose sectors determine its
    // lighting groups takes them; the others keep what population gave.
    void ApplySectorLightingGroups();
    // With serials: the links of those serials; without: the Ren's links without a target.
    void StopLightningOnRens(RenID ren, const LightningSerials* serials);
    // Ten arcs across the prop's physics box from the side that faces the
    // camera; a definition of 0 is the one of the last call.
    LightningSerials StartLightningOnProp(RenID ren, uint32_t definitionCrc);
    // One link per entry of the definition's lightning list (at most 10
    // serials; entries beyond the 10th start nothing): through one bone of
    // each bucket (buckets without a locator add nothing), and with
    // mLinkToGround / mLinkToAir to where a random ray from the aim point
    // meets the surroundings (or ends, for the air). With local, the ray
    // points follow the Ren; override replaces every entry's lightning.
    LightningSerials StartLightningOnCharcter(RenID ren, const CharcterLightningDef* def, bool local,
                                              uint32_t overrideCrc);
    void UpdateLightningSlots();
    std::span<LightningSlot> LightningSlots() { return {mLightning.data(), size_t(mLightningUsed)}; }

    fx::Effect* currentEffect = nullptr;   // the effect whose command runs
    // The game clock the effect delays count from; null reads 0.
    const float* gameTime = nullptr;
    std::array<TrackedEffect, kTrackedEffects> tracked{};
    std::vector<MovingExposedTransform> movingExposedTransforms;

private:
    void UpdateTrackedEffects();
    void UpdateMovingExposedTransforms();

    void InitLightningNode(LightningSlot& slot, LightningNode& node);
    void UpdateLightningNodes(LightningSlot& slot);
    bool PlaceLightningNode(LightningNode& node);   // false for a Ren that is gone

    std::map<RenID, std::unique_ptr<VfxComp>> mComps;
    std::array<LightningSlot, kLightningSlots> mLightning{};
    int32_t mLightningUsed = 0;
    uint32_t mLightningSerial = 0;
    uint32_t mPropLightningCrc = 0;
};

extern VfxManager* gpVfxManager; // the process-wide manager; null until the engine creates it

// The Ren's component through the process-wide manager; null without one.
inline VfxComp* FindVfxComp(RenID ren) { return gpVfxManager && ren != 0 ? gpVfxManager->FindComp(ren) : nullptr; }

// The game time the effect clocks read: the manager's clock, 0 without one.
float VfxNow();

} // namespace Morvek
