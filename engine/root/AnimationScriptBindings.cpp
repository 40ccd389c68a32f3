// What the script module "animation" reaches of the animation system: the
// entity's animation component and chore manager, its physical behaviours
// and listener, the program's test behaviours, its chores, blocks and bones
// and the debugging switches.
#include "engine/root/AnimationScriptBindings.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "animation/core/BlockController.h"
#include "animation/core/Params.h"
#include "animation/core/PivotConstraintDetector.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/core/TrackSetData.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/RenBehaviorScriptListener.h"
#include "animation/gamelayer/TestBehaviors.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "game/reactions/BehaviorData.h"

#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include <cstring>
#include <map>
#include <memory>

namespace Morvek {
namespace {

// Null for a handle that is no longer valid, before the manager exists, or when the manager has no
// component for the entity. The callbacks below turn that null into their own miss value.
AnimationComp* Comp(RenID ren)
{
    return RenIsValid(ren) && gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
}

// Null both without a component and for a component that has no chore manager. Callers that must
// tell the two apart ask Comp as well.
ChoreManager* Chores(RenID ren)
{
    AnimationComp* comp = Comp(ren);
    return comp ? comp->choreManager : nullptr;
}

// The listeners scripts attached, one an entity; a component that goes
// clears its listener's component and leaves the record here until the
// entity's next add or remove.
std::map<RenID, std::unique_ptr<RenBehaviorScriptListener>>& Listeners()
{
    // The map owns the listeners, while a component gets just a raw pointer. Holding them by
    // unique_ptr keeps each listener at one address however the map changes.
    static std::map<RenID, std::unique_ptr<RenBehaviorScriptListener>> listeners;
    return listeners;
}

// The values a script's override table gave; dynamic ones live here, where
// the behaviour may read them after the call (the next start replaces them).
void FillOverrides(const MorvekLua::ScriptBehaviorOverrides& in, BehaviorData::ParameterOverrideData& out)
{
    using O = MorvekLua::ScriptBehaviorOverrides;
    // Static because the override data is given addresses into these arrays and not the values.
    // Locals would be gone when the function returns.
    static float dynamicVectors[O::kSlots][3];
    static float dynamicFloats[O::kSlots];
    for (int i = 0; i < O::kSlots; ++i) {
        // A bit mask of the kinds given for this slot. The tests are independent, so a slot with
        // both kFloat and kName set passes on both values, and a slot with no bits leaves the
        // output as it was.
        const uint16_t present = in.present[i];
        if (present & O::kFloat)
            out.SetParamA(i, in.floats[i]);
        if (present & O::kInt)
            out.SetParamC(i, in.ints[i]);
        if (present & O::kPart)
            out.SetParamB(i, in.parts[i]);
        if (present & O::kBool)
            out.SetFlagParam(i, in.bools[i]);
        if (present & O::kName)
            out.SetName(i, in.names[i].c_str());
        // A live entity's first physics body.
        if (present & O::kEntity)
            if (PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(in.entities[i]) : nullptr)
                if (MorvekPhysicsEntity_Base* body = physics->FirstBody())
                    out.SetPointerC(i, body);
        if (present & O::kVector)
            out.SetVector(i, in.vectors[i][0], in.vectors[i][1], in.vectors[i][2]);
        if (present & O::kDynamicVector) {
            // The size is that of one row, three floats, and not of the whole table.
            std::memcpy(dynamicVectors[i], in.dynamicVectors[i], sizeof dynamicVectors[i]);
            out.SetPointer(i, dynamicVectors[i]);
        }
        if (present & O::kDynamicFloat) {
            dynamicFloats[i] = in.dynamicFloats[i];
            out.SetPointerB(i, &dynamicFloats[i]);
        }
    }
    if (in.hasScale)
        out.SetScale(in.scale);
}

// The parameter block a script's table describes; null for none.
std::unique_ptr<Animation::Params> ScriptParams(const MorvekLua::ScriptBlockParams* table)
{
    using Kind = MorvekLua::ScriptBlockParams::Kind;
    std::unique_ptr<Animation::Params> params;
    // A null table is treated as kNone, so both return null here and the code below can read the
    // table without checking it again.
    switch (table ? table->kind : Kind::kNone) {
    case Kind::kNone: return nullptr;
    case Kind::kAngle: params.reset(new Animation::AngleParams()); break;
    case Kind::kSpeed: params.reset(new Animation::SpeedParams()); break;
    case Kind::kSpeedTurnAngle: params.reset(new Animation::SpeedTurnAngleParams()); break;
    case Kind::kSmoothLocomote: params.reset(new Animation::SmoothLocomoteParams()); break;
    case Kind::kLunge: params.reset(new Animation::LungeParams()); break;
    case Kind::kStrafe: params.reset(new Animation::StrafeParams()); break;
    }
    // The loop also tests params, because a kind outside the listed ones matches no case and
    // leaves it null. Values are passed by position: the first in the table becomes parameter 0.
    for (int i = 0; params && i < table->count; ++i)
        params->SetValue(i, table->values[i]);
    return params;
}

// A name takes precedence, and the CRC is used when the name is null. Without a skeleton the
// output is left untouched; when the bone is not found it holds a negative index, so callers must
// go by the returned bool.
bool BoneIndex(ChoreManager* chores, const char* name, uint32_t crc, int* out)
{
    Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
    if (!skeleton)
        return false;
    *out = name ? skeleton->FindBoneIndexByName(name) : skeleton->FindBoneIndex(crc);
    return *out >= 0;
}


// The bone's model-space pose in the block's animation entry at the time,
// composed from the bone up through its parents; a bone the clip has no
// track for keeps its bind pose, and the root moves only when asked.
bool SampleBoneAtTime(ChoreManager& chores, uint32_t boneCrc, const Animation::Block& block, int entry, float time,
                      bool moveRoot, VintraMath::TQPair& out)
{
    Animation::Skeleton* skeleton = chores.GetSkeleton();
    const int bone = skeleton ? skeleton->FindBoneIndex(boneCrc) : -1;
    // The entry is checked against the block's count before it is used as an index into mAnimInfos
    // below.
    if (bone < 0 || entry < 0 || entry >= block.GetAnimCount())
        return false;
    const uint32_t clipCrc = uint32_t(block.Def()->mAnimInfos[entry].mAnimID);
    AssetCatalogItem* item = nullptr;
    // The catalog is asked first whether it has the clip, and the data is requested only then. The
    // item filled in here is what UnlockAsset needs at the end.
    const void* data = AssetCatalog::FindItem(clipCrc, ASSET_TYPE_ANIMATION)
                           ? AssetCatalog::GetAssetData(clipCrc, ASSET_TYPE_ANIMATION, &item)
                           : nullptr;
    if (!data)
        return false;
    const Animation::TrackSetData clip(data);
    const VintraMath::TQPair* bind = skeleton->GetBindPose();
    // Starts from the identity, with no translation and the unit quaternion, so the first
    // composition yields the bone's own local pose.
    out = VintraMath::TQPair(VintraMath::Vec4(0, 0, 0, 0), VintraMath::Quat(0, 0, 0, 1));
    const int* parents = skeleton->GetParents();
    // Walks from the bone to the root, whose parent index is negative. With parents {-1, 0, 1} and
    // bone 2 it visits 2, 1 and 0, each time placing the result so far inside the parent's pose.
    for (int b = bone; b >= 0; b = parents[b]) {
        // Starting from the bind pose means that a bone whose track is missing or skipped still
        // adds its offset to the chain.
        VintraMath::TQPair local = bind[b];
        // Tracks are matched by bone CRC, so the clip may list them in another order than the
        // skeleton or leave some out.
        const int track = clip.FindTrackIndex(skeleton->GetBoneCrcs()[b]);
        // A negative parent marks the root. Unless moveRoot is set its track is skipped, which
        // leaves the clip's own travel out of the result.
        if (track >= 0 && (moveRoot || parents[b] >= 0))
            clip.SampleTrack(track, time, &bind[b], local);
        VintraMath::ComposeRigidTransforms(out, local, out);
    }
    // The clip reads straight from the asset's data, so the unlock has to come after the last
    // sample.
    AssetCatalog::UnlockAsset(item);
    return true;
}

}  // namespace

// Fills the script module's table of callbacks. The lambdas capture nothing: those that need an
// animation component are given the entity's handle and look the component up again on each call,
// so a script that keeps the handle of a destroyed entity gets a miss value and not a stale
// pointer.
void BindAnimationScriptSource(MorvekLua::AnimationScriptSource& s)
{
    s.hasComponent = [](RenID ren) { return Comp(ren) != nullptr; };
    s.startBehavior = [](RenID ren, uint32_t name, const MorvekLua::ScriptBehaviorOverrides* overrides, bool driving,
                         bool handOver) {
        AnimationComp* comp = Comp(ren);
        if (!comp)
            return false;
        BehaviorData::ParameterOverrideData data;
        if (overrides)
            FillOverrides(*overrides, data);
        // Passes null when the script gave no table, so that StartBehavior can tell no overrides
        // from an empty set. The data is a local, while the dynamic values it points to are in the
        // static arrays of FillOverrides.
        return comp->StartBehavior(name, overrides ? &data : nullptr, driving, handOver);
    };
    s.addBehaviorListener = [](RenID ren, float threshold) {
        AnimationComp* comp = Comp(ren);
        if (!comp || !comp->HasPhysicalCharacter())
            return false;
        auto listener = std::make_unique<RenBehaviorScriptListener>();
        listener->listener = ren;
        listener->collisionThreshold = threshold;
        // The component is switched to the new listener before the map is changed, because the
        // assignment below destroys the entity's previous listener. The raw pointer stays good,
        // since moving a unique_ptr does not move the object it owns.
        comp->SetScriptListener(listener.get());
        Listeners()[ren] = std::move(listener);
        return true;
    };
    s.removeBehaviorListener = [](RenID ren) {
        AnimationComp* comp = Comp(ren);
        if (!comp || !comp->HasPhysicalCharacter() || !comp->scriptListener)
            return false;
        // Detach first: erasing the record destroys the listener, and the component would
        // otherwise still point to it.
        comp->SetScriptListener(nullptr);
        Listeners().erase(ren);
        return true;
    };
    s.stopBehavior = [](RenID ren, uint32_t name) {
        if (AnimationComp* comp = Comp(ren))
            comp->StopBehavior(name);
    };
    s.endBehaviors = [](RenID ren) {
        if (AnimationComp* comp = Comp(ren))
            comp->StopPhysicalCharacter(true, false);
    };
    s.returnFromBehaviorControl = [](RenID ren, float seconds) {
        if (AnimationComp* comp = Comp(ren))
            comp->ReturnFromBehaviorControl(nullptr, seconds, nullptr, true);
    };
    s.stopAllBehaviors = [](RenID ren) {
        if (AnimationComp* comp = Comp(ren))
            comp->StopAllBehaviors();
    };
    // Takes no entity: the switch and the level are set on BehaviorData for the whole program.
    s.setBehaviorDebug = [](bool enabled, int32_t level) {
        BehaviorData::SetDebugEnabled(enabled);
        BehaviorData::SetDebugLevel(level);
    };
    s.isBehaviorDriving = [](RenID ren, bool started) {
        AnimationComp* comp = Comp(ren);
        if (!comp || !comp->choreManager)
            return false;
        // The flag chooses who answers: the component, for a behaviour that is active and driving,
        // or the chore manager. Both cases need a chore manager, as the check above refuses an
        // entity without one.
        return started ? comp->IsBehaviorActiveAndDriving() : comp->choreManager->IsBehaviorDriving();
    };
    s.bodyPartForBone = [](RenID ren, uint32_t bone) -> void* {
        AnimationComp* comp = Comp(ren);
        // A part is looked up just while a behaviour is active and driving. At other times the
        // script gets null, even for a bone that has one.
        return comp && comp->IsBehaviorActiveAndDriving() ? comp->FindPhysicalPartByBone(bone) : nullptr;
    };
    s.getupPosition = [](RenID ren) {
        AnimationComp* comp = Comp(ren);
        return comp ? comp->DetermineGetupPosition() : 0;
    };
    // Returns 1 when the get-up started, 0 when there is no component or the start gave no valid
    // handle, and -2 when there is no chore manager or it does not know the chore.
    s.beginGetup = [](RenID ren, int32_t position, uint32_t chore, bool chooseRandom, uint32_t block, float blend) {
        AnimationComp* comp = Comp(ren);
        if (!comp)
            return 0;
        if (!comp->choreManager || !comp->choreManager->FindChore(chore))
            return -2;
        return comp->BeginGetup(position, chore, chooseRandom, block, blend).IsValid() ? 1 : 0;
    };
    s.isBodyStationary = [](RenID ren) {
        AnimationComp* comp = Comp(ren);
        // An entity without a component counts as stationary, so a script waiting for a body to
        // come to rest is released at once. The timer query below answers false in the same case.
        return !comp || comp->IsBodyStationary();
    };
    s.setStationaryTimers = [](RenID ren, float time, float minSpeed, float delay, bool onlyIfDisabled) {
        if (AnimationComp* comp = Comp(ren))
            comp->SetStationaryTimers(time, minSpeed, delay, onlyIfDisabled);
    };
    s.stationaryTimersExpired = [](RenID ren, float elapsed) {
        AnimationComp* comp = Comp(ren);
        return comp && comp->StationaryTimersExpired(elapsed);
    };
    s.resetStationaryTimers = [](RenID ren) {
        if (AnimationComp* comp = Comp(ren))
            comp->ResetStationaryTimers();
    };

    // Chores and blocks.
    s.startBlock = [](RenID ren, uint32_t chore, const uint32_t* block, const MorvekLua::ScriptBlockParams* table,
                           bool flag, int32_t* handleWord) {
        AnimationComp* comp = RenIsValid(ren) && gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
        // The results are -1 when the entity cannot play the chore, 0 when nothing was started and
        // 1 on success. The handle word is written on success alone, so callers must not read it
        // otherwise.
        if (!comp || !comp->choreManager || !comp->choreManager->FindChore(chore))
            return -1;
        // The parameters go with a named block only.
        const std::unique_ptr<Animation::Params> params = ScriptParams(table);
        // Without a block the chore is started as a whole. The parameter object lives until the
        // callback returns, so it is still there for the whole of the play call.
        const Animation::PlaybackHandle handle =
            block ? comp->PlayChoreBlockWithParams(chore, *block, params.get(), flag) : comp->PlayChore(chore, flag);
        // A default-constructed handle stands for a start that did not happen.
        if (handle == Animation::PlaybackHandle{})
            return 0;
        *handleWord = handle.mSerial;
        return 1;
    };
    // The block starts at the offset, in seconds of its own time.
    s.startBlockSingleAnim = [](RenID ren, uint32_t chore, const uint32_t* block,
                                     const MorvekLua::ScriptBlockParams* table, bool flag, float offset,
                                     int32_t* handleWord) {
        AnimationComp* comp = RenIsValid(ren) && gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
        if (!comp || !comp->choreManager || !comp->choreManager->FindChore(chore))
            return -1;
        const std::unique_ptr<Animation::Params> params = ScriptParams(table);
        const Animation::PlaybackHandle handle =
            block ? comp->PlayChoreBlockWithParams(chore, *block, params.get(), flag) : comp->PlayChore(chore, flag);
        if (handle == Animation::PlaybackHandle{})
            return 0;
        // The playback exists by now, and its controller is found by the handle's serial number.
        // An offset of 1.5 begins 1.5 seconds into the block; zero or a negative offset leaves the
        // start as it was. The callback still reports 1 if no controller is found.
        if (offset > 0.0f)
            if (Animation::BlockController* controller = comp->choreManager->GetNodeController(handle.mSerial))
                controller->SetStartTime(offset);
        *handleWord = handle.mSerial;
        return 1;
    };
    // New parameters for the playing block when it is the named one.
    s.setBlockParams = [](RenID ren, uint32_t chore, uint32_t block, const MorvekLua::ScriptBlockParams& table) {
        ChoreManager* chores = RenIsValid(ren) ? AnimationManager::GetChoreManager(ren) : nullptr;
        Animation::BlockController* controller = chores ? chores->GetActiveBlockController() : nullptr;
        if (!controller)
            return false;
        const Animation::Block& active = controller->GetBlock();
        // Both the chore and the block must match. If another block has become active since the
        // script started its own, the call is refused and the new block keeps its parameters.
        if (active.GetChoreName() != chore || !active.Def() || uint32_t(active.Def()->mNameCrc) != block)
            return false;
        // A table of kind kNone yields no parameters. The block then stays as it is, and the
        // callback still returns true because the named block was the active one.
        if (const std::unique_ptr<Animation::Params> params = ScriptParams(&table))
            controller->SetParams(*params);
        return true;
    };
    // Foot-plant detection is a development aid: it proposes constraints on
    // the trace output and changes nothing.
    s.detectBlockFootplants = [](RenID ren, uint32_t chore, uint32_t block, float height, float speed,
                                      float distance) {
        ChoreManager* chores = RenIsValid(ren) ? AnimationManager::GetChoreManager(ren) : nullptr;
        Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
        // The block is searched for only when there is a skeleton, so the single null test below
        // covers both pointers used by the detector.
        Animation::Block* found = skeleton ? chores->FindBlock(chore, block) : nullptr;
        if (!found)
            return;
        Animation::PivotConstraintDetector detector;
        detector.SetThresholds(height, speed, distance);
        Animation::PivotConstraintDetector::TraceConstraints(detector.DetectFootplants(*found, *skeleton));
    };
    // Works on a clip named directly by its CRC, with no chore or block involved. The entity just
    // supplies the skeleton.
    s.detectAnimFootplants = [](RenID ren, uint32_t animation, float height, float speed, float distance) {
        ChoreManager* chores = RenIsValid(ren) ? AnimationManager::GetChoreManager(ren) : nullptr;
        Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
        if (!skeleton)
            return;
        Animation::PivotConstraintDetector detector;
        detector.SetThresholds(height, speed, distance);
        Animation::PivotConstraintDetector::TraceConstraints(detector.DetectClipFootplants(animation, *skeleton));
    };
    // An unknown chore and a chore without blocks both give 0.
    s.choreBlockCount = [](RenID ren, uint32_t chore) {
        ChoreManager* chores = Chores(ren);
        Animation::Chore* found = chores ? chores->FindChore(chore) : nullptr;
        return found ? int32_t(found->GetBlockCount()) : 0;
    };
    s.choreBlockName = [](RenID ren, uint32_t chore, int32_t index) {
        ChoreManager* chores = Chores(ren);
        Animation::Chore* found = chores ? chores->FindChore(chore) : nullptr;
        Animation::Block* block = found ? found->GetBlock(index) : nullptr;
        // A result of 0 means no such chore, no block at that index, or a block without a
        // definition.
        return block && block->Def() ? uint32_t(block->Def()->mNameCrc) : 0u;
    };
    s.isWaitingForChore = [](RenID ren) {
        ChoreManager* chores = Chores(ren);
        return chores && chores->CanActiveBlockEnd();
    };
    s.isBlockPlaying = [](RenID ren, uint32_t chore, const uint32_t* block) {
        ChoreManager* chores = Chores(ren);
        if (!chores)
            return false;
        // The qualified name calls the base class's version directly, past any function of the
        // same name in ChoreManager and without virtual dispatch.
        return block ? chores->Animation::PlaybackManager::IsBlockPlaying(chore, *block) : chores->IsChorePlaying(chore);
    };
    s.isBlockPrimary = [](RenID ren, uint32_t chore, uint32_t block) {
        ChoreManager* chores = Chores(ren);
        return chores && chores->IsActiveBlock(chore, block);
    };
    s.playSlotChore = [](RenID ren, int slot, uint32_t chore, uint32_t block) {
        if (AnimationComp* comp = Comp(ren))
            comp->PlaySlotChore(slot, chore, block);
    };
    s.stopSlotChore = [](RenID ren, int slot) {
        if (AnimationComp* comp = Comp(ren))
            comp->StopSlotChore(slot);
    };
    // Entries are added to the caller's vector, which is not cleared first. False means the entity
    // has no chore set, and the vector is then unchanged.
    s.chores = [](RenID ren, std::vector<MorvekLua::ScriptChore>* out) {
        ChoreManager* chores = Chores(ren);
        Animation::ChoreSet* set = chores ? chores->GetChoreSet() : nullptr;
        if (!set)
            return false;
        // Null chores are skipped, so a position in the script's list can be lower than the
        // chore's index in the set.
        for (int i = 0; i < set->GetChoreCount(); ++i)
            if (Animation::Chore* chore = set->GetChore(i)) {
                const char* name = chore->Block() ? chore->Block()->mName : nullptr;
                out->push_back({name ? name : "", chore->GetNameCrc()});
            }
        return true;
    };
    s.setChoreSet = [](RenID ren, const char* name) {
        ChoreManager* chores = Chores(ren);
        return chores && chores->SetChoreSet(name);
    };
    s.choreSetName = [](RenID ren) -> const char* {
        ChoreManager* chores = Chores(ren);
        Animation::ChoreSet* set = chores ? chores->GetChoreSet() : nullptr;
        // The text belongs to the chore set's block and is not copied, so the pointer is good only
        // as long as that set stays loaded.
        return set && set->Block() ? set->Block()->mName : nullptr;
    };
    // Acts on the program's list of loaded chore sets, so it is not limited to one entity.
    s.unloadChoreSet = [](uint32_t name) {
        Animation::ChoreSet::Unload(Animation::ChoreSet::GetLoadedChoreSets(), name, true);
    };
    s.freezeAnimation = [](RenID ren, bool frozen) {
        if (ChoreManager* chores = Chores(ren))
            chores->SetFreezeAnimation(frozen);
    };
    s.isAnimationFrozen = [](RenID ren) {
        ChoreManager* chores = Chores(ren);
        return chores && chores->GetFreezeAnimation();
    };
    s.setGrabStrength = [](RenID ren, float strength) {
        if (AnimationComp* comp = Comp(ren))
            comp->SetGrabStrength(strength);
    };
    s.currentAnimDuration = [](RenID ren) {
        AnimationComp* comp = Comp(ren);
        // A duration of -1 tells the script that there is no component, which sets it apart from a
        // length of zero.
        return comp ? comp->GetCurrentAnimDuration() : -1.0f;
    };
    s.setDropFromHanging = [](RenID ren, bool enable) {
        if (AnimationComp* comp = Comp(ren))
            comp->dropFromHanging = enable;
    };
    s.setDrawSkeleton = [](RenID ren, bool enable) {
        if (AnimationComp* comp = Comp(ren))
            comp->drawSkeleton = enable;
    };
    s.parseChoreSets = [](const char* file) {
        Animation::ChoreSetDefParser parser;
        return Animation::ChoreSet::Load(parser, file, nullptr);
    };
    s.reloadBehaviors = [](RenID ren, const char* file) {
        AnimationComp* comp = Comp(ren);
        // The asset is found through the entity's behaviour character. Without a component, a
        // character or a matching asset the pointer is null and nothing is reloaded.
        const BehaviorData::AssetInfo* asset =
            comp && comp->behaviorCharacter
                ? BehaviorData::FindAssetByID(BehaviorSklMgr::Of(comp->behaviorCharacter)->vurizizeAssetID)
                : nullptr;
        if (asset)   // the body type's macro behaviours, from the file (all of its files without one)
            BehaviorData::ReloadMacroBehaviors(asset->nameCrc, file && *file ? file : nullptr);
    };
    // The program's test behaviours, read from a behaviour file.
    s.startTestBehavior = [](RenID ren, int32_t index) {
        // Negative indexes are dropped before the conversion, which would turn -1 into 4294967295.
        if (index >= 0)
            StartTestBehavior(ren, uint32_t(index));
    };
    s.stopTestBehavior = [](RenID ren, int32_t index) {
        if (index >= 0)
            StopTestBehavior(ren, uint32_t(index));
    };
    s.reloadTestBehaviors = [](const char* file) { ReloadTestBehaviors(file); };
    s.setBehaviorPoolSizes = [](const int32_t sizes[8]) {
        // The order is part of the interface: sizes[i] goes to the body type at the same place, so
        // sizes[4] sets the pool for "Dwarf". Being static, the CRCs are computed on the first
        // call and kept.
        static const uint32_t kBodyTypes[8] = {NameCrc("MaleAverage"), NameCrc("FemaleAverage"), NameCrc("MaleBrute"),
                                               NameCrc("FemaleGorvath"), NameCrc("Dwarf"),         NameCrc("Grahl"),
                                               NameCrc("BigGrahl"),      NameCrc("Pellik")};
        BehaviorData data;
        // The defaults must be loaded before the script's sizes, which then replace them. The pool
        // sizes live in a temporary BehaviorData that is used for this one preload.
        data.poolSizes.ResetToDefaults();
        for (int i = 0; i < 8; ++i)
            data.poolSizes.SetPoolSize(kBodyTypes[i], sizes[i]);
        if (gpAnimationManager)
            gpAnimationManager->PreloadBehaviorAssets(data);
        data.poolSizes.Clear();
    };
    s.sampleBoneAtTime = [](RenID ren, uint32_t bone, uint32_t chore, uint32_t block, int32_t animation, float time,
                            bool moveRoot) {
        ChoreManager* chores = Chores(ren);
        Animation::Block* found = chores ? chores->FindBlock(chore, block) : nullptr;
        VintraMath::TQPair pose;
        // A block can be found only through a chore manager, so testing found also covers the
        // dereference of chores.
        return found && SampleBoneAtTime(*chores, bone, *found, animation, time, moveRoot, pose);
    };

    // Bones and clips.
    s.boneModelMatrix = [](RenID ren, const char* name, uint32_t crc, float out[16]) {
        ChoreManager* chores = Chores(ren);
        int bone = -1;
        // Success implies a skeleton, and so a chore manager, which is why chores needs no check
        // of its own below.
        if (!BoneIndex(chores, name, crc, &bone))
            return false;
        VintraMath::Mat44 m;
        chores->GetController().GetBoneModelSpaceMatrix(bone, m);
        // The size is taken from the matrix because out, declared as an array parameter, is really
        // a pointer and sizeof would give the pointer's size.
        std::memcpy(out, m.m, sizeof m.m);
        return true;
    };
    s.worldMatrix = [](RenID ren, float out[16]) {
        // Despite its name, RenGetMatrix returns the location component, so this also works for an
        // entity that has no animation component.
        const LocationComp* location = RenGetMatrix(ren);
        if (!location)
            return false;
        std::memcpy(out, location->matrix.m, sizeof location->matrix.m);
        return true;
    };
    // Gives how far the clip carries the root from its first moment to its last. Returns 1 with
    // out filled in, 0 when the clip is not in the catalog or has no data, and -1 when the root's
    // track is missing or cannot be sampled.
    s.animTranslation = [](uint32_t animation, float out[3]) {
        if (!AssetCatalog::FindItem(animation, ASSET_TYPE_ANIMATION))
            return 0;
        AssetCatalogItem* item = nullptr;
        const void* data = AssetCatalog::GetAssetData(animation, ASSET_TYPE_ANIMATION, &item);
        if (!data)
            return 0;
        const Animation::TrackSetData clip(data);
        VintraMath::TQPair start, end;
        const int track = clip.FindTrackIndex(NameCrc("root[0]"));
        const bool sampled = track >= 0 && clip.SampleTrack(track, 0.0f, nullptr, start) &&
                             clip.SampleTrack(track, clip.GetDuration(), nullptr, end);
        // Unlocked before the result is tested, so both outcomes release the asset. The poses were
        // copied into start and end, so the subtraction no longer needs the clip.
        AssetCatalog::UnlockAsset(item);
        if (!sampled)
            return -1;
        // The difference is taken for each axis: a root that starts at x = 1 and ends at x = 4
        // gives 3. Rotation is left out.
        out[0] = end.t.x - start.t.x, out[1] = end.t.y - start.t.y, out[2] = end.t.z - start.t.z;
        return 1;
    };
    s.actorName = [](RenID ren) -> const char* { return RenGetActorName(ren); };
    s.skeleton = [](RenID ren, std::vector<MorvekLua::ScriptBone>* out) {
        ChoreManager* chores = Chores(ren);
        Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
        if (!skeleton)
            return false;
        // Bones go out in skeleton order, so a parent number is also a position in the list,
        // provided that the caller passes an empty vector.
        for (int i = 0; i < skeleton->GetBoneCount(); ++i)
            out->push_back({skeleton->GetBoneCrcs()[i], skeleton->GetParents()[i]});
        return true;
    };

    // Debugging aids.
    s.debugSwitch = [](RenID ren, MorvekLua::AnimDebugSwitch which, int32_t) -> int32_t {
        ChoreManager* chores = Chores(ren);
        // Without a chore manager the answer is 0 if the entity has a component and -1 if it has
        // none.
        if (!chores)
            return Comp(ren) ? 0 : -1;
        switch (which) {
        case MorvekLua::AnimDebugSwitch::kConstraintDebug: return chores->GetConstraintDebugDraw();
        case MorvekLua::AnimDebugSwitch::kConstraintEnforcement: return chores->GetConstraintMode();
        default: return 0;
        }
    };
    s.setDebugSwitch = [](RenID ren, MorvekLua::AnimDebugSwitch which, int32_t, int32_t mode) {
        ChoreManager* chores = Chores(ren);
        if (!chores)
            return;
        // Just these two switches are stored, matching the two that debugSwitch reads back. Others
        // are ignored here and read as 0 there.
        if (which == MorvekLua::AnimDebugSwitch::kConstraintDebug)
            chores->SetConstraintDebugDraw(mode);
        else if (which == MorvekLua::AnimDebugSwitch::kConstraintEnforcement)
            chores->SetConstraintMode(mode);
    };
}

}  // namespace Morvek
