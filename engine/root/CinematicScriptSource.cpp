// What the script module "edl" reaches of the program: the EDL registry and
// loader, the players, the game camera, the AI, the input maps and the cloth
// frozen while a cinematic plays, and the animation clips it places actors
// and cameras by. Installed before the modules are registered.
#include "engine/root/CinematicScriptSource.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/ScriptEngine/modules/CinematicScriptModule.h"
#include "JovTech/System/MorvekRenderer/Frame/ShadowSetup.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/entity/LightManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/CinematicTrigger.h"
#include "engine/world/EdlLoader.h"
#include "engine/world/EdlRegistry.h"
#include "game/ai/AIManager.h"
#include "game/camera/CameraViewHelpers.h"
#include "game/camera/GameCamera.h"
#include "game/components/AudioManager.h"
#include "game/components/VoiceManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "input/MorvekInput.h"
#include "simulation/cloth/ClothManager.h"
#include "simulation/destruction/DMMManager.h"

#include <cstring>

namespace Morvek {
namespace {

using MorvekLua::EdlAddress;
using MorvekLua::EdlScriptAttr;

EdlRegistry& Registry() { return EdlRegistry::Instance(); }

// Resolves a script address to the registry element it names. The kind decides which indices are
// read: kBlock uses edl, track and block, while kClipSep also needs clip, key type, channel, item
// and clip kind. The channel kinds name a group rather than an element, so they end in the default
// and give null.
EdlAttributeList* ElementAt(const EdlAddress& a)
{
    EdlRegistry& r = Registry();
    switch (a.kind) {
    case EdlAddress::kEdl: return r.GetEdl(a.edl);
    case EdlAddress::kRequires: return r.GetRequires(a.edl, a.item);
    case EdlAddress::kTrack: return r.GetTrack(a.edl, a.track);
    case EdlAddress::kBlock: return r.GetBlock(a.edl, a.track, a.block);
    case EdlAddress::kBlockKey: return r.GetBlockKey(a.edl, a.track, a.block, a.item);
    case EdlAddress::kClip: return r.GetClipOfKind(a.edl, a.track, a.block, a.clip, a.clipKind);
    case EdlAddress::kClipKey: return r.GetClipKey(a.edl, a.track, a.block, a.clip, a.item, a.clipKind);
    case EdlAddress::kEvent: return r.GetEvent(a.edl, a.track, a.block, a.clip, a.item, a.clipKind);
    case EdlAddress::kBlockSep: return r.GetBlockSep(a.edl, a.track, a.block, a.keyType, a.channel, a.item);
    case EdlAddress::kClipSep:
        return r.GetClipSep(a.edl, a.track, a.block, a.clip, a.keyType, a.channel, a.item, a.clipKind);
    default: return nullptr;
    }
}

// Counts the elements on the address's own level, so the index of that level is not read: for
// kBlock only edl and track matter, and for kClipKey the item is ignored. The channel kinds, which
// ElementAt does not resolve, can be counted here. An unknown kind counts 0.
int32_t CountAt(const EdlAddress& a)
{
    EdlRegistry& r = Registry();
    switch (a.kind) {
    case EdlAddress::kEdl: return r.GetEdlCount();
    case EdlAddress::kRequires: return r.GetRequiresCount(a.edl);
    case EdlAddress::kTrack: return r.GetTrackCount(a.edl);
    case EdlAddress::kBlock: return r.GetBlockCount(a.edl, a.track);
    case EdlAddress::kBlockKey: return r.GetBlockKeyCount(a.edl, a.track, a.block);
    case EdlAddress::kClip: return r.GetClipCountOfKind(a.edl, a.track, a.block, a.clipKind);
    case EdlAddress::kClipKey: return r.GetClipKeyCount(a.edl, a.track, a.block, a.clip, a.clipKind);
    case EdlAddress::kEvent: return r.GetEventCount(a.edl, a.track, a.block, a.clip, a.clipKind);
    case EdlAddress::kBlockSepChannel: return r.GetBlockSepChannelCount(a.edl, a.track, a.block, a.keyType);
    case EdlAddress::kBlockSep: return r.GetBlockSepCount(a.edl, a.track, a.block, a.keyType, a.channel);
    case EdlAddress::kClipSepChannel:
        return r.GetClipSepChannelCount(a.edl, a.track, a.block, a.clip, a.keyType, a.clipKind);
    case EdlAddress::kClipSep: return r.GetClipSepCount(a.edl, a.track, a.block, a.clip, a.keyType, a.channel, a.clipKind);
    default: return 0;
    }
}

bool AttributesAt(const EdlAddress& a, std::vector<EdlScriptAttr>* out)
{
    EdlAttributeList* element = ElementAt(a);
    if (!element)
        return false;
    EdlAttributeList::Attrs attrs;
    // The element describes its own fields in this list, so a new attribute reaches the scripts by
    // being bound there, with no change here.
    element->bindAttributes(attrs);
    for (const EdlAttributeList::Attr& attr : attrs) {
        // The & is evaluated before the ||, so an attribute is left out when either flag is set,
        // or when it has no storage or no name.
        if (attr.kind & (EdlAttributeList::kIgnored | EdlAttributeList::kUserData) || !attr.storage || !attr.name)
            continue;
        // The entry is built from the element's storage pointer, not from a value read here.
        // Entries are appended, and whatever out already held stays.
        out->push_back({attr.name, attr.type, attr.storage, attr.size});
    }
    return true;
}

bool PlayInfoOf(int32_t index, MorvekLua::EdlPlayInfo* out)
{
    // A false return leaves out untouched. The play count is the value at this moment; a later
    // raisePlayCount does not show in a record already filled.
    const EdlInfo* edl = Registry().GetEdl(index);
    if (!edl)
        return false;
    out->fileName = edl->fileName;
    out->skipMode = edl->skippableMode;
    out->playCount = edl->playCount;
    out->aiOn = edl->aiOn;
    out->hidePlayers = edl->hidePlayerCharacters;
    out->takeInput = edl->useCinematicInputMap;
    out->voiceOver = edl->HasVoiceOverBlock();
    out->hasRootTransform = edl->isRootTransform;
    // The size is that of the destination array, so the script record decides how many floats are
    // taken from the EDL's vector.
    std::memcpy(out->rootPosition, edl->rootPosition.v, sizeof out->rootPosition);
    std::memcpy(out->rootRotation, edl->rootOrientation.v, sizeof out->rootRotation);
    return true;
}

// Looked up afresh at each use, because the active camera can change between two script calls;
// null without an engine.
GameCamera* ActiveCamera() { return gpMorvekEngine ? gpMorvekEngine->GetActiveCamera() : nullptr; }

// An animation clip of the catalog, locked while it is read.
class ClipLock {
public:
    // After a null, empty or unlisted name the object holds nothing, so callers have to test
    // Data() before they read.
    explicit ClipLock(const char* name)
    {
        if (!name || !*name)
            return;
        const uint32_t key = AssetCatalog::AssetNameCrc(name, false);
        // Asked first so that a name the catalog does not list ends here, without going on to
        // GetAssetData.
        if (!AssetCatalog::FindItem(key, ASSET_TYPE_ANIMATION))
            return;
        mData = AssetCatalog::GetAssetData(key, ASSET_TYPE_ANIMATION, &mItem);
    }
    ~ClipLock()
    {
        // The item is tested, not the data, so an item that was returned without data is unlocked
        // as well.
        if (mItem)
            AssetCatalog::UnlockAsset(mItem);
    }
    // A copy would unlock the same item a second time when it is destroyed.
    ClipLock(const ClipLock&) = delete;
    ClipLock& operator=(const ClipLock&) = delete;
    // The pointer may be used only while this object lives, since the destructor gives up the lock
    // that holds the data.
    const void* Data() const { return mData; }

private:
    AssetCatalogItem* mItem = nullptr;
    const void* mData = nullptr;
};

bool SampleClip(const char* name, const char* bone, float time, float translation[3], float rotation[4])
{
    // Held to the end of the function, because the track set below reads straight from the locked
    // data.
    ClipLock lock(name);
    if (!lock.Data())
        return false;
    const Animation::TrackSetData clip(lock.Data());
    // Without a bone the first track is sampled. A negative index means the bone has no track and
    // makes the call fail.
    const int track = bone ? clip.FindTrackIndex(NameCrc(bone)) : 0;
    VintraMath::TQPair pose;
    if (track < 0 || !clip.SampleTrack(track, time, nullptr, pose))
        return false;
    // The outputs are written only on success, the rotation in the order x, y, z, w.
    translation[0] = pose.t.x, translation[1] = pose.t.y, translation[2] = pose.t.z;
    rotation[0] = pose.q.x, rotation[1] = pose.q.y, rotation[2] = pose.q.z, rotation[3] = pose.q.w;
    return true;
}


// A cinematic animation as a playable chore of the named chore set (made
// when it is not loaded): one block of one animation entry, looping when
// asked, with the collision and root-motion flags the cinematic asks for.
bool PrepareCinematicChore(const char* setName, const char* animation, bool loop, bool overrideRoot,
                           bool allowCollision)
{
    if (!setName || !animation)
        return false;
    Animation::ChoreSetList& loaded = Animation::ChoreSet::GetLoadedChoreSets();
    Animation::ChoreSet* set = Animation::ChoreSet::FindLoaded(loaded, NameCrc(setName));
    if (!set) {
        set = new Animation::ChoreSet(setName);
        // A set without a definition block cannot hold chores, so it is deleted before it gets
        // into the loaded list.
        if (!set->Block()) {
            delete set;
            return false;
        }
        // The set joins the list before the clip is looked at, so it stays loaded even when the
        // animation turns out to be missing, and the next call finds it.
        loaded.push_back(set);
    }
    // A chore of this name is reused as it stands: a second call with another loop, root or
    // collision choice changes nothing and still returns true.
    if (set->FindChore(NameCrc(animation)))
        return true;
    // The lock is needed only while the chore is built, for the clip's duration. The chore itself
    // names the clip by its ID, so the lock can end with this function.
    ClipLock clip(animation);
    if (!clip.Data())
        return false;
    // A game block carries the flags; without the game's block type the
    // chore still plays, as a core block.
    Animation::Block* block = nullptr;
    if (GameAnimationDefCallbacksRegistered()) {
        auto* game = new GameAnimBlock("DT_RANIM_GAME_BLOCK");
        // A game block that came up without its definition has nowhere to store the flags; it is
        // deleted and the core block below takes its place.
        if (game->mDefBlock) {
            // The flags say what is withheld, so each permission leaves bits out. With both
            // allowed the value is 0; with collision allowed and the root not overridden it is
            // 0x10080000. The sum works as a bitwise OR only as long as kBlockNoCollision shares
            // no bit with that constant.
            game->GameBlock()->mFlags =
                int32_t((allowCollision ? 0u : uint32_t(kBlockNoCollision)) + (overrideRoot ? 0u : 0x10080000u));
            block = game;
        } else {
            delete game;
        }
    }
    if (!block)
        block = new Animation::Block("DT_RANIM_BLOCK");
    auto* chore = new Animation::Chore(set);
    // Checked before either object is used, since the steps below write through the block's
    // definition. Up to this point both are deleted by hand; once AddBlock and AddChore have taken
    // them, this function no longer deletes them.
    if (!block->Def() || !chore->Block()) {
        delete block;
        delete chore;
        return false;
    }
    chore->SetName(animation);
    block->SetName(animation);
    block->SetChore(*chore);
    // A count of -1 makes the block loop without end; when no loop is asked for, the definition
    // keeps the count it was created with.
    if (loop)
        block->Def()->mLoopCount = -1;
    // The two keys span the whole clip: a duration of 2.5 gives 0 and 2.5.
    const float keys[2] = {0.0f, Animation::TrackSetData(clip.Data()).GetDuration()};
    block->SetTimewarpCurve(new Animation::TimewarpCurve(1, keys, 2, "DT_RANIM_TIMEWARP_CURVE"));
    DefRAnimAnimInfo info{};
    // Hashed just as ClipLock hashes it, so the chore refers to the very clip whose duration was
    // read.
    info.mAnimID = int32_t(AssetCatalog::AssetNameCrc(animation, false));
    info.mLengthOverride = -1.0f;
    info.mTranslationScale = 1.0f;
    block->SetAnimInfos(&info, 1);
    chore->AddBlock(block);
    chore->BindBlocks();
    // The chore is added last, with its block attached and bound, so the FindChore test above
    // never meets a half-built one.
    set->AddChore(chore);
    return true;
}

// A place holder for a player while a cinematic moves it: an entity at the
// player's matrix, attached to the player so that it goes where it goes.
RenID MakeReturnPoint(RenID player)
{
    // A player without a location gets no point, and a failed creation gives none either; both end
    // in kNoRen.
    const LocationComp* at = RenGetMatrix(player);
    Ren* point = at ? RenCreate("EDLReturnPointRen", 0) : nullptr;
    if (!point)
        return kNoRen;
    if (gpLocationManager)
        gpLocationManager->GetOrCreateLocationComp(point->renID);
    // Set before the attachment is made, so that the point and the player coincide when they are
    // joined.
    RenRecordSetMatrix(point, at->matrix);
    if (gpAttachmentManager)
        gpAttachmentManager->AttachRen(player, point->renID);
    return point->renID;
}

void DropReturnPoint(RenID player, RenID point)
{
    // Detached before it is destroyed, so the player's attachments do not keep the ID of an entity
    // that is gone. The point is destroyed even when the player has no attachment component.
    if (AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(player) : nullptr)
        attachments->DetachRen(point);
    RenDestroy(point);
}

}  // namespace

void InstallEdlScriptSource()
{
    // Lets the registry reset the script module's cinematic state through a hook, without calling
    // the module by name.
    Registry().SetCinematicResetHook(MorvekLua::ResetCinematicState);
    // The callbacks are gathered here and installed in one go at the end. They test the managers'
    // global pointers when they are called, not now, so this can run before the managers exist. A
    // call that comes without its manager does nothing or returns a plain value such as false, 0
    // or kNoRen.
    MorvekLua::EdlScriptSource s;
    s.findEdl = [](const char* name) { return Registry().FindEdl(name); };
    s.loadEdl = [](const char* name) { return EdlLoader::Instance().LoadCinematic(name); };
    s.edlCount = [] { return Registry().GetEdlCount(); };
    s.playInfo = PlayInfoOf;
    s.raisePlayCount = [](int32_t index) {
        if (EdlInfo* edl = Registry().GetEdl(index))
            ++edl->playCount;
    };
    s.count = CountAt;
    s.attributes = AttributesAt;
    s.finishTestRun = [] { Registry().testRun = false; };
    s.cinematicsAllowed = [] { return gpMorvekEngine != nullptr && gpMorvekEngine->cinematicsAllowed; };
    s.frameRateLock = [] { return gpMorvekEngine ? gpMorvekEngine->fixedFrameRate : 0.0f; };
    s.setFrameRateLock = [](float rate) {
        if (gpMorvekEngine)
            gpMorvekEngine->fixedFrameRate = rate;
    };
    s.cameraFov = [] { return ActiveCamera() ? ActiveCamera()->GetFov() : 0.0f; };
    s.setCameraFov = [](float degrees) {
        if (GameCamera* camera = ActiveCamera())
            camera->SetFov(degrees);
    };
    s.convertToGameFov = [](float degrees) { return ConvertToGameFOV(degrees); };
    s.pauseCloth = [](bool paused) {
        if (gpClothManager)
            gpClothManager->mCinematicMode = paused;
    };
    s.disableAI = [](bool disabled) {
        // One switch drives all four arguments, so a cinematic cannot disable only some of what
        // they control.
        if (gpAIManager)
            gpAIManager->SetAllBrainsDisabled(disabled, disabled, disabled, disabled);
    };
    s.pauseVoices = [](bool paused) {
        if (gpVoiceManager)
            gpVoiceManager->PauseAll(paused);
    };
    s.pushCinematicInputMap = [](int controller) {
        MorvekInput* input = gpMorvekEngine ? gpMorvekEngine->input : nullptr;
        // Only a result of exactly 1 counts as pushed; a missing input system or any other result
        // is reported as false.
        return input && input->PushInputMap("cinematic", controller, true) == 1;
    };
    s.removeCinematicInputMap = [](int controller) {
        if (MorvekInput* input = gpMorvekEngine ? gpMorvekEngine->input : nullptr)
            input->RemoveInputMap("cinematic", controller);
    };
    s.broadcastCinematic = [](bool started) {
        if (!gpGameMessageMgr)
            return;
        if (started)
            gpGameMessageMgr->BroadcastMessage(MsgNotifyCinematicStarted(), kNoRen);
        else
            gpGameMessageMgr->BroadcastMessage(MsgNotifyCinematicEnded(), kNoRen);
    };
    s.playerRen = [](int player) { return gpPlayerManager ? gpPlayerManager->GetPlayerRen(player) : kNoRen; };
    s.holdPlayer = [](RenID player, bool hide) {
        // With hide false the visibility is left as it is. The sleep request is made either way,
        // for players that have a PlayerDravn.
        if (hide)
            RenSetVisible(player, false, true);
        if (PlayerDravn* dravn = GetPlayerDravn(player))
            dravn->RequestSleep(true);
        return true;
    };
    s.releasePlayer = [](RenID player, bool show, bool) {
        // The counterpart of holdPlayer: a player who was hidden there stays hidden unless show is
        // passed, but the sleep request is withdrawn in both cases.
        if (show)
            RenSetVisible(player, true, true);
        if (PlayerDravn* dravn = GetPlayerDravn(player))
            dravn->RequestSleep(false);
    };
    s.worldMatrix = [](RenID ren, float out[16]) {
        const LocationComp* location = RenGetMatrix(ren);
        if (!location)
            return false;
        // The size is taken from the matrix, because out is a pointer here despite its [16] and
        // sizeof would give the size of the pointer.
        std::memcpy(out, location->matrix.m, sizeof location->matrix.m);
        return true;
    };
    s.setWorldMatrix = [](RenID ren, const float matrix[16], bool teleport) {
        LocationComp* location = RenGetMatrix(ren);
        if (!location)
            return false;
        VintraMath::Mat44 m;
        // The floats are laid out as worldMatrix delivers them, so a matrix read there can be
        // passed back unchanged.
        std::memcpy(m.m, matrix, sizeof m.m);
        location->SetMatrix(m, true);
        // Sent after the new matrix is in place, so that whoever reacts to the teleport reads the
        // new position.
        if (teleport)
            location->NotifyTeleported(1);
        return true;
    };
    s.setRotation = [](RenID ren, const float quat[4]) {
        if (LocationComp* location = RenGetMatrix(ren))
            location->SetRotationFromQuat(VintraMath::Quat(quat[0], quat[1], quat[2], quat[3]), true);
    };
    s.followPlayer = [](RenID player) {
        if (GameCamera* camera = ActiveCamera())
            camera->SetupCamera(GameCamera::PosParams::Follow(0, 0.0f, player));
    };
    s.cameraShot = [](const float eye[4], const float target[4]) {
        GameCamera* camera = ActiveCamera();
        if (!camera)
            return;
        // The camera keeps pointers to the points until its next scripted request.
        static VintraMath::Vec4 shotEye, shotTarget;
        // The caller's fourth component is ignored and 1 is stored. One static pair serves every
        // call, so a new shot overwrites the points of the previous one in place.
        shotEye = VintraMath::Vec4(eye[0], eye[1], eye[2], 1.0f);
        shotTarget = VintraMath::Vec4(target[0], target[1], target[2], 1.0f);
        GameCamera::ScriptedPosParams params;
        params.interpolation = 0;
        params.time = 0.0f;
        params.eyePosition = &shotEye;
        params.targetPosition = &shotTarget;
        camera->SetupCamera(params);
    };
    s.cameraTarget = [](float out[4]) {
        GameCamera* camera = ActiveCamera();
        if (!camera)
            return false;
        VintraMath::Vec4 target;
        camera->GetTarget(target);
        // Only x, y and z are written; out[3] keeps what the caller had in it.
        out[0] = target.x, out[1] = target.y, out[2] = target.z;
        return true;
    };
    s.animationDuration = [](const char* name) {
        ClipLock lock(name);
        // The -1 tells a missing clip from one whose duration is 0. The duration is read before
        // the lock goes out of scope.
        return lock.Data() ? Animation::TrackSetData(lock.Data()).GetDuration() : -1.0f;
    };
    s.sampleAnimation = SampleClip;
    s.triggerEvent = [](int32_t edl, int32_t track, int32_t block, const char* event) {
        const EdlInfo::Block* found = Registry().GetBlock(edl, track, block);
        // An address without a block gives false before the event name is looked at.
        return found && EdlLoader::TriggerEvent(*found, event);
    };
    s.setInGame = [](bool inGame) {
        if (gpMorvekEngine)
            gpMorvekEngine->inGame = inGame;
    };
    s.pauseDestruction = [](bool paused) {   // the streaming waits while a full cinematic plays
        if (gpDMMManager)
            gpDMMManager->mStreamingPaused = paused;
    };
    s.resetControllers = [] {
        if (MorvekInput* input = gpMorvekEngine ? gpMorvekEngine->input : nullptr) {
            input->ResetControllerStates();
            input->StopAllRumble();
        }
    };
    s.makeReturnPoint = MakeReturnPoint;
    s.dropReturnPoint = DropReturnPoint;
    // An entity counts as a light when the light manager has a component for it.
    s.isLight = [](RenID ren) { return gpLightManager && gpLightManager->FindComp(ren) != nullptr; };
    s.prepAnimation = PrepareCinematicChore;
    s.purgeAnimation = [](const char* name) {
        if (!name || !*name)
            return;
        // The name is hashed as in ClipLock, so this is the same item that sampling locks and that
        // a prepared chore refers to. An unlisted name does nothing.
        if (AssetCatalogItem* item = AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(name, false), ASSET_TYPE_ANIMATION))
            AssetCatalog::UnloadAsset(item, false);   // nothing while anyone holds it locked
    };
    s.shadowSettings = [](float* bias, float* nearPlane) {
        *bias = GetShadowBias();
        *nearPlane = GetShadowNear();
        return true;
    };
    // The renderer has no multipass antialiasing or compositing mask: those
    // two stay the module's own switches.
    s.applyRenderSettings = [](int32_t, float shadowBias, float shadowNear, bool) {
        // These are the two values shadowSettings reads, so a script can fetch them first and put
        // them back through here afterwards.
        SetShadowBias(shadowBias);
        SetShadowNear(shadowNear);
    };
    s.activateForestMix = [] {
        if (gpAudioManager)
            gpAudioManager->ActivateMixerPreset(NameCrc("Virenth1_Forest"), 1.0f);
    };
    // Comes last because the module should receive the table only when its callbacks have been
    // filled in.
    MorvekLua::SetEdlScriptSource(s);
}

}  // namespace Morvek
