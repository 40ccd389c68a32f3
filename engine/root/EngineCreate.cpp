/*
 * Builds the engine, connects its subsystems to one another and takes everything down again.
 * MorvekCreateEngine makes the engine and the graphics front object, and MorvekCreateManagers then
 * brings up renderer, device, input, managers, physics, audio and scripting in an order that later
 * steps rely on. Between the two lie the binding functions, which fill hook and script tables with
 * small functions that look up a global manager when they are called. Create notes a destroyer for
 * each manager it makes, and MorvekDestroyManagers runs these backwards. MorvekEngineShutdown
 * removes the managers' registry and the engine object itself.
 */
#include "engine/root/AudioStartup.h"
#include "engine/root/AnimationScriptBindings.h"
#include "engine/root/CinematicScriptSource.h"
#include "engine/root/TweakScriptSource.h"
#include "engine/root/EngineCreate.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/entity/ManagersRegistry.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/GroupManager.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/world/ActorSpawn.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/EngineAllocation.h"
#include "engine/root/EngineServices.h"
#include "engine/base/GameComp.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/TrackedPhysics.h"
#include "engine/scriptmodules/EngineScriptTables.h"
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/base/EngineTime.h"
#include "engine/root/FullScreenEffectsMgr.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/MorvekEngineAccess.h"
#include "engine/root/MorvekEngineInputHandler.h"
#include "engine/world/CinematicTrigger.h"
#include "engine/world/MarkerCreators.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovMutex.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Frame/DebugFont.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/Environment/EnvironmentParameters.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Visibility/LightSubmit.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorLocate.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/modules/AnimationScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/MessageScriptModules.h"
#include "JovTech/System/ScriptEngine/modules/MorvekScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/ClothScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/RenScriptModule.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/Tonvel/ContentFilter.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "JovTech/System/Tonvel/PlaneManager.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/RegionManager.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/SplineAnimManager.h"
#include "animation/gamelayer/SplineManager.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "fx/effects/VfxManager.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/ai/AIManager.h"
#include "game/behaviours/BehaviorKit.h"
#include "game/camera/GameCamera.h"
#include "game/player/PlayerDravn.h"
#include "game/camera/QVCameraController.h"
#include "game/components/AudioEventManager.h"
#include "game/components/AudioManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/BreakableManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/CheckpointManager.h"
#include "game/components/DataTracking.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/ObjectiveManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/RewardManager.h"
#include "game/components/CampaignState.h"
#include "game/components/ScriptComp.h"
#include "game/components/ScriptManager.h"
#include "game/components/SiteManager.h"
#include "game/components/SocialManager.h"
#include "game/components/SpawnerManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerComp.h"
#include "game/player/PlayerManager.h"
#include "engine/root/LevelLoad.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/TargetingManager.h"
#include "game/powers/VurorGripManager.h"
#include "game/reactions/PhysicalBehaviorSystem.h"
#include "input/MorvekInput.h"
#include "input/PlatformWrapperDX.h"
#include "engine/root/CollisionResponseServices.h"
#include "engine/root/DestructionCasts.h"
#include "engine/base/LevelName.h"
#include "physics/CollisionListeners.h"
#include "physics/CollisionSystem.h"
#include "physics/CommandQueue.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/RenCollisionListener.h"
#include "platform/shell/GameDisplay.h"
#include "platform/shell/GameInternal.h"
#include "platform/shell/ShellCore.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"
#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothServices.h"
#include "simulation/destruction/DMMAffectorManager.h"
#include "simulation/destruction/DMMQueries.h"
#include "simulation/destruction/DMMAnimManager.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMServices.h"
#include "simulation/destruction/DMMTetTexture.h"
#include "simulation/destruction/DMMSoundTable.h"
#include "simulation/destruction/EdgeSystemManager.h"
#include "simulation/destruction/DMMEdgeInfo.h"
#include "simulation/jiggle/MeshJiggleManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>
#include <unistd.h>

using namespace Morvek;

// Set by MorvekCreateEngine straight after construction, before any manager exists, because
// creation code such as MorvekCreatePhysics reads the engine from here. It is null before that and
// again after MorvekEngineShutdown, which is why the hooks in this file test it at each call.
MorvekEngine* gpMorvekEngine = nullptr;

namespace {

constexpr int kTaskLists = 16;
// An upper limit only: a requested level of 12 becomes 8, while a negative one means that none was
// asked for and leaves the graphics object's own level in place.
constexpr int kMaxRenderLevel = 8;
constexpr int kTetProxies = 512;
// This limit and the two after it count characters without the terminator. The buffers are
// declared one byte longer, so a title of 150 characters fits a 151-byte array together with its
// closing zero.
constexpr size_t kMaxTitle = 150;
constexpr size_t kMaxLanguage = 10;
constexpr size_t kMaxRootPath = 260;

std::mutex* gPhysicsThreadLock = nullptr;

void* PhysicsAlloc(size_t size, size_t alignment)
{
    // The kit passes the size first, while jov_alloc takes the alignment first. Alignment never
    // falls below 16: a request for 8 gets 16, one for 64 keeps 64. Blocks from here must go back
    // through PhysicsFree, and the two are handed to the physics manager as a pair.
    return jov_alloc(std::max<size_t>(alignment, 16), size, 10, "Havok", __FILE__, __LINE__);
}

void PhysicsFree(void* block)
{
    jov_free(block);
}


// The script keys of effect sequencers: the text runs with the effect as
// the visual-effect manager's current effect.
void ExecVfxCmd(fx::Effect* effect, const char* text)
{
    if (!gpVfxManager)
        return;
    // The effect is current only while its text runs. Clearing the pointer right afterwards keeps
    // a command that is run from elsewhere from acting on an effect that has since ended.
    gpVfxManager->currentEffect = effect;
    gpVfxManager->ExecuteCommand(text);
    gpVfxManager->currentEffect = nullptr;
}

void ReadTextureClampList(MorvekEngine* engine, const std::string& path)
{
    // No path and a file that cannot be opened are both accepted silently and leave the set as it
    // was, so the list is optional.
    if (path.empty())
        return;
    // Binary mode keeps the line ends as they are in the file, so the splitting below has to cope
    // with both carriage returns and line feeds.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    std::string text;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    std::fclose(file);
    size_t start = 0;
    while (start < text.size()) {
        // Either line-end character closes a line, so a pair of them yields an empty line in
        // between, which is skipped. For "a\r\nb" the first pass takes "a" and goes on at 2, the
        // second finds an empty line at 2 and goes on at 3, and the third takes "b" and stops, as
        // no end follows. Spaces are not trimmed and become part of the name.
        const size_t end = text.find_first_of("\n\r", start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty())
            engine->textureClampSet.insert(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void ApplyProjectionForViews(MorvekEngine* engine, const EngineStartupOptions& options)
{
    // A height of zero would divide by zero, so 4:3 stands in. 1920 by 1080 gives about 1.78.
    const float screenAspect = options.height > 0 ? float(options.width) / float(options.height) : 4.0f / 3.0f;
    if (engine->viewCount <= 1) {
        engine->fieldOfView = 45.0f;
        engine->aspectRatio = screenAspect;
    } else {
        engine->fieldOfView = 60.0f;
        // With several views each gets half the screen. In the split layout a view keeps the full
        // width and half the height, so its ratio doubles: 1.78 becomes 3.56. Otherwise it keeps
        // the full height and half the width, and 1.78 becomes 0.89.
        engine->aspectRatio = options.splitLayout ? screenAspect * 2.0f : screenAspect * 0.5f;
    }
    if (GameCamera* camera = engine->GetActiveCamera()) {
        const MorvekGfx* gfx = gpMorvekGfx;
        // The fallback planes match the values MorvekCreateManagers writes into the graphics
        // object, so the projection comes out the same with or without it. Change them in both
        // places together.
        camera->mCamera.SetPerspective(engine->fieldOfView, engine->aspectRatio, gfx ? gfx->nearPlane : 0.15f,
                                      gfx ? gfx->farPlane : 1000.0f, false);
    }
}

float FrameTimeStep()
{
    return gEngineFrameTime;
}

// The script host's trace output (script prints, script errors with their
// tracebacks, scripts that are missing) goes to the engine's log, standard
// error. A text that comes again at once (an error every frame) is counted,
// not printed again.
void WriteScriptTrace(int, const char* text)
{
    static std::string last;
    static long repeats = 0;
    // Only the text directly before is remembered. Two messages that take turns, A B A B, are
    // therefore all printed, and a repeat count covers one unbroken run.
    if (last == text) {
        ++repeats;
        // A power of two has one bit set, so clearing its lowest bit leaves zero: 4 & 3 is 0 and
        // prints, 6 & 5 is 4 and does not. An error repeated a thousand times costs ten lines this
        // way.
        if ((repeats & (repeats - 1)) == 0)  // say so at 1, 2, 4, 8, ... repeats
            std::fprintf(stderr, "script: (the same message, repeated %ld times so far)\n", repeats);
        return;
    }
    last = text;
    repeats = 0;
    std::fprintf(stderr, "script: %s\n", text);
}

// What a destroyed entity asks of a manager of another subsystem, and what
// destroying every entity asks of it.
template <auto Global, RenDestroyStep Step, RenDestroyAllStep AllStep>
void BindComponentRemoval()
{
    // The address of the global is a template argument, so the functions need no captured state,
    // and the pointer is read when an entity dies, not when the step is bound. Binding works
    // before the manager exists, and after its destroyer has cleared the global the step does
    // nothing. It fits managers whose methods are called DestroyComp and DestroyAllComps.
    SetRenDestroyStep(Step, [](RenID ren) {
        if (*Global)
            (*Global)->DestroyComp(ren);
    });
    SetRenDestroyAllStep(AllStep, [](bool) {
        if (*Global)
            (*Global)->DestroyAllComps();
    });
}

// The entity table asks the game's object and the managers about every
// entity it destroys; velocities and light animation run on the frame's clock.
// Location components keep their sector masks and the sectors' member lists together.
void BindSectorLocationHooks()
{
    // Sectors cross these hooks as untyped pointers, and each function casts them back to Sector.
    // A pointer handed to one of them must therefore be one that another of them gave out, such as
    // sectorAtPoint or sectorOfIndex.
    LocationHooks& hooks = GetLocationHooks();
    hooks.sectorFollowMove = [](LocationComp* location, const VintraMath::Vec4& from, const VintraMath::Vec4& to) {
        return location->sectors.FollowMove(location->renID, from, to);
    };
    hooks.sectorPlaceAtPoint = [](LocationComp* location, const VintraMath::Vec4& point) {
        location->sectors.PlaceAtPoint(location->renID, point);
    };
    hooks.sectorCopyFrom = [](LocationComp* location, const LocationComp* other) {
        location->sectors.CopyFrom(location->renID, other->sectors);
    };
    hooks.sectorAdd = [](LocationComp* location, void* sector) {
        location->sectors.AddSector(location->renID, static_cast<Sector*>(sector));
    };
    hooks.sectorSetMobile = [](LocationComp* location, bool mobile) { location->sectors.SetMobile(mobile); };
    hooks.sectorRemoveEntity = &RemoveMemberFromAllSectors;
    hooks.sectorAtPoint = [](const VintraMath::Vec4& point) -> void* { return FindSectorAtPoint(point, 0.0f); };
    hooks.sectorOfIndex = [](int index) -> void* {
        SectorSystem& system = GetSectorSystem();
        // Testing for a negative index first makes the conversion to unsigned harmless. An index
        // outside the table gives null, not an error. The pointer refers to the sector inside the
        // system's own table and is not a copy.
        return index >= 0 && uint32_t(index) < system.sectors.size() ? &system.sectors[uint32_t(index)] : nullptr;
    };
    hooks.sectorIsVisible = [](const void* sector) {
        // Visibility is a comparison of stamps, so nothing has to be cleared between visits. A
        // sector stamped 7 is visible while the system's stamp is 7 and stops being so the moment
        // that moves on to 8.
        return static_cast<const Sector*>(sector)->visibleStamp == GetSectorSystem().visitStamp;
    };
    hooks.sectorsNear = [](void* sector, const VintraMath::Vec4& centre, float radius, void** out, int max) {
        // The search writes typed pointers, which cannot go straight into the caller's untyped
        // array, so they are gathered here and copied. The limit passed on is the smaller of the
        // caller's room and this array's size, which keeps both from overflowing.
        Sector* found[kMaxSectors];
        const int count = static_cast<Sector*>(sector)->FindThroughPortals(centre, radius, found,
                                                                          std::min(max, int(kMaxSectors)));
        for (int i = 0; i < count; ++i)
            out[i] = found[i];
        return count;
    };
    hooks.sectorEntities = [](void* sector, RenID* out, int max) {
        return static_cast<const Sector*>(sector)->GetMembers(out, max);
    };
}

// The active game camera's eye, for the sounds' culling and the cloth; false
// while there is no camera.
bool ActiveCameraEye(VintraMath::Vec4& out)
{
    GameCamera* camera = gpMorvekEngine ? gpMorvekEngine->GetActiveCamera() : nullptr;
    // On false the output is left as it was, so a caller has to test the result before using the
    // eye. The same function serves the destruction, the cue hooks and the cloth.
    if (!camera)
        return false;
    camera->GetEye(out);
    return true;
}

// Looks a cue asset up ahead of its first play (music tracks, destruction sounds).
void LookUpAudioCue(uint32_t cue)
{
    if (gpAudioManager)
        gpAudioManager->LookupAudioCue(cue);
}

// Scripts tune the cloths of an entity, ramp their binding, set their wind
// and mark one for the performance statistics.
ClothPiece* ScriptClothPiece(RenID ren, int32_t entity)
{
    ClothComp* comp = gpClothManager ? gpClothManager->FindComp(ren) : nullptr;
    // A missing manager and an entity without cloth both end in null. The script functions below
    // turn that into false, which tells a script that its request reached no cloth.
    return comp ? comp->PieceAt(entity) : nullptr;
}

void InstallClothScriptSource()
{
    MorvekLua::ClothScriptSource source;
    source.getTuning = [](RenID ren, int32_t entity, const char* member, float& out) {
        const ClothPiece* piece = ScriptClothPiece(ren, entity);
        return piece && ClothGetScriptTuning(piece->mSkin, member, out);
    };
    source.setTuning = [](RenID ren, int32_t entity, const char* member, float value) {
        ClothPiece* piece = ScriptClothPiece(ren, entity);
        return piece && ClothSetScriptTuning(piece->mSkin, member, value);
    };
    source.markPerfStats = [](RenID ren, int32_t entity) {
        // Finding the piece proves that the cloth manager exists, since ScriptClothPiece gives
        // null without one. That is why the manager is used below without a test of its own.
        if (!ScriptClothPiece(ren, entity))
            return false;
        gpClothManager->SelectPerfStats(ren, entity);
        return true;
    };
    source.clearPerfStats = [] {
        if (gpClothManager)
            gpClothManager->ClearPerfStats();
    };
    source.bindingTweakOverFrames = [](RenID ren, uint32_t subMeshCrc, float value, float frames) {
        if (ClothComp* comp = gpClothManager ? gpClothManager->FindComp(ren) : nullptr)
            comp->SetBindingTweakOverFrames(subMeshCrc, value, frames);
    };
    source.getWireframeMode = [](RenID ren, int32_t entity, int32_t& mode) {
        const ClothPiece* piece = ScriptClothPiece(ren, entity);
        if (!piece)
            return false;
        mode = piece->mDraw.mWireframeMode;
        return true;
    };
    source.setWireframeMode = [](RenID ren, int32_t entity, int32_t mode) {
        ClothPiece* piece = ScriptClothPiece(ren, entity);
        if (!piece)
            return false;
        piece->mDraw.mWireframeMode = mode;
        return true;
    };
    source.startSkinningTweak = [](RenID ren, int32_t entity, float value, float seconds) {
        ClothPiece* piece = ScriptClothPiece(ren, entity);
        if (!piece)
            return false;
        piece->mSkin.RampTweak(value, seconds);
        return true;
    };
    source.setWind = [](RenID ren, float x, float y, float z) {
        // The wind goes to the whole entity: each of its cloths that has a piece gets the same
        // vector, and those without one are passed over. Unlike the other cloth settings it takes
        // no index and reports nothing back.
        if (ClothComp* comp = gpClothManager ? gpClothManager->FindComp(ren) : nullptr)
            for (ClothEntity* entity : comp->mEntities)
                if (entity->mPiece)
                    entity->mPiece->mSim.SetWind(x, y, z);
    };
    MorvekLua::SetClothScriptSource(source);
}

// Scripts find, create, show, hide, suspend and destroy entities.
void InstallRenScriptSource()
{
    MorvekLua::RenScriptSource source;
    source.exist = [](const char* name, uint32_t folder) -> RenID {
        Ren* ren = RenFind(name, folder, true);
        return ren ? ren->renID : kNoRen;
    };
    // The one entity of the leaf name in the folder the text names from the
    // given one. A folder the table does not know leaves the text after the
    // last "/" in any folder; a text whose only separators are backslashes
    // then names nothing.
    source.findSilent = [](const char* name, uint32_t folder) -> RenID {
        const char* leaf = nullptr;
        uint32_t in = 0;
        if (!GetPathTable().SplitPath(name, folder, &leaf, &in)) {
            const char* slash = std::strrchr(name, '/');
            if (!slash)
                return kNoRen;
            // For "old/hall/door" with an unknown folder the leaf becomes "door" and the folder 0,
            // which means any folder. The last separator counts, so however deep the path is, only
            // the name after it is looked up.
            leaf = slash + 1, in = 0;
        }
        Ren* found[kRenFindAllMax];
        // The name must be unambiguous: two entities of the same leaf name in the searched folder
        // give kNoRen, the same answer as finding none. A script cannot tell the two cases apart.
        return leaf && RenFindAll(found, NameCrc(leaf), in) == 1 ? found[0]->renID : kNoRen;
    };
    source.findByCrc = [](uint32_t nameCrc, uint32_t folder) { return RenFindIdByNameAndPath(nameCrc, folder); };
    source.state = [](RenID h, MorvekLua::RenScriptState* out) {
        const Ren* ren = RenGetRecord(h);
        // The lookup by handle fails for an entity that has gone, and out then stays unwritten.
        // All of the fields are filled together on success.
        if (!ren)
            return false;
        GroupManager* groups = GetGroupMgr();
        out->grouped = groups && groups->FindComp(h);
        out->flags = ren->flags;
        out->folder = ren->pathKey;
        out->ownPath = ren->fullPathKey;
        return true;
    };
    source.liveRens = [](RenID* out, int capacity) {
        const RenTable& table = GetRenTable();
        int count = 0;
        for (uint32_t slot = 0; slot < table.count; ++slot) {
            if (!RenSlotIsLive(table, slot))
                continue;
            // Counting goes on after the array is full, so the return value is the number of live
            // entities and not the number written. With room for 2 and 5 alive, two handles are
            // written and 5 comes back, which tells the caller how much room a second call needs.
            if (count < capacity)
                out[count] = table.records[slot].renID;
            ++count;
        }
        return count;
    };
    source.create = [](const char* name) -> RenID {
        Ren* ren = RenCreate(name, 0);
        if (!ren)
            return kNoRen;
        // The location component is made along with the entity and given a matrix at once. Without
        // a location manager the entity still exists and its handle is returned, but it has no
        // place.
        if (gpLocationManager)
            if (LocationComp* location = gpLocationManager->GetOrCreateLocationComp(ren->renID))
                location->SetMatrix(VintraMath::Mat44());
        return ren->renID;
    };
    // Spawned AI belong to their spawner; a destructible goes at the end of
    // the frame, when its destruction has let go of it.
    source.destroy = [](RenID h) {
        Ren* ren = RenGetRecord(h);
        if (!ren)
            return;
        // Both refusals come before anything is destroyed, and neither is reported to the script.
        // The spawner test has to stay first, since a spawned AI that is also destructible must
        // not reach the deferred path either.
        if (const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(h) : nullptr; ai && ai->spawner != kNoRen)
            return;
        if (ren->destructible) {
            RenDestroyDeferred(h);
            return;
        }
        RenDestroy(h);
    };
    source.setVisible = [](RenID h, bool visible) { RenSetVisible(h, visible, true); };
    source.setInWorld = [](RenID h, bool inWorld) {
        Ren* ren = RenGetRecord(h);
        if (!ren)
            return;
        if (!inWorld) {
            RenRemoveFromWorld(ren);
            return;
        }
        const LocationComp* location = ren->location;
        // An entity without a location component is added at the origin. The fourth component is 1
        // because the argument is a point and not a direction.
        RenAddToWorld(ren, location ? location->Position() : VintraMath::Vec4(0, 0, 0, 1));
    };
    source.setSuspended = [](RenID h, bool suspended) {
        if (Ren* ren = RenGetRecord(h))
            RenRecordSetSuspended(ren, suspended);
    };
    source.setAlphaFade = [](RenID h, float alpha, bool attached) { RenSetAlphaFade(h, alpha, attached); };
    // The by-handle attribute forms test the whole handle: a stale one reads
    // nothing and writes nothing, whatever entity holds its slot now.
    source.attribExists = [](RenID h, uint32_t tag) { return RenAttribGetOwnBoolean(h, tag); };
    source.attribGet = [](RenID h, uint32_t tag, MorvekLua::RenAttribKind kind, MorvekLua::RenAttribValue* out) {
        using Kind = MorvekLua::RenAttribKind;
        if (!RenIsValid(h))
            return false;
        switch (kind) {
        case Kind::kInt: out->integer = RenAttribGetInt(h, tag); break;
        case Kind::kFloat: out->number = RenAttribGetFloat(h, tag); break;
        case Kind::kString: out->text = RenAttribGetString(h, tag); break;
        case Kind::kBoolean: out->flag = RenAttribGetBoolean(h, tag); break;
        case Kind::kVector:
            // The stored data is read as three raw floats below, so the tag's declared type is
            // checked first; any other type answers false. A vector tag with no stored value
            // leaves out->vector as the caller set it and still answers true.
            if (Def::GetAttribTagDefType(tag) != Def::DT_VEC3)
                return false;
            if (const float* stored = reinterpret_cast<const float*>(RenAttribGet(h, tag, Def::DT_VEC3)))
                for (int i = 0; i < 3; ++i)
                    out->vector[i] = stored[i];
            break;
        }
        return true;
    };
    source.attribSet = [](RenID h, uint32_t tag, MorvekLua::RenAttribKind kind, const MorvekLua::RenAttribValue& value) {
        using Kind = MorvekLua::RenAttribKind;
        if (!RenIsValid(h))
            return;
        switch (kind) {
        case Kind::kInt: RenAttribSetInt(h, tag, value.integer); break;
        case Kind::kFloat: RenAttribSetFloat(h, tag, value.number); break;
        case Kind::kString: RenAttribSetString(h, tag, value.text); break;
        case Kind::kBoolean: RenAttribSetBoolean(h, tag, value.flag); break;
        case Kind::kVector:
            // The counterpart of the check in attribGet: a vector is written only under a tag
            // declared as one, so three floats never land in an attribute of another type. A
            // mismatch is ignored without a report.
            if (Def::GetAttribTagDefType(tag) == Def::DT_VEC3)
                RenAttribSetValue(h, tag, Def::DT_VEC3, Def::DefPtrValue(value.vector));
            break;
        }
    };
    source.players = [](RenID* out, int capacity) {
        if (!gpPlayerManager)
            return 0;
        int count = 0;
        for (const PlayerComp* player : gpPlayerManager->Comps()) {
            // Follows the same rule as liveRens: at most capacity handles are written, while the
            // count returned covers every player component. Without a player manager the count is
            // 0.
            if (count < capacity)
                out[count] = player->Owner();
            ++count;
        }
        return count;
    };
    source.player = [](int index) { return gpPlayerManager ? gpPlayerManager->GetPlayerRen(index) : kNoRen; };
    source.prefabMembers = [](RenID h, RenID* out, int capacity) {
        GroupManager* groups = GetGroupMgr();
        const GroupComp* group = groups && RenIsValid(h) ? groups->FindComp(h) : nullptr;
        // The answer -1 says that the handle is stale or the entity is no group, and 0 says that
        // it is a group without members. Callers should keep the two apart.
        if (!group)
            return -1;
        const int count = int(group->members.size());
        for (int i = 0; i < count && i < capacity; ++i)
            out[i] = group->members[size_t(i)];
        return count;
    };
    source.parentFolder = [](uint32_t folder) { return GetPathTable().GetParent(folder); };
    source.folderText = [](uint32_t folder, char* out, int size) {
        char text[PathTable::kPathTextSize];
        if (!GetPathTable().BuildPathText(text, folder))
            return false;
        // The path is built in a full-size local buffer and then copied, so a caller's smaller
        // buffer gets a shortened text that still ends in a zero. If the folder has no text, the
        // caller's buffer is not touched.
        std::snprintf(out, size_t(size), "%s", text);
        return true;
    };
    // At the origin, unturned; without a name the asset's own, made unique.
    source.loadActor = [](const char* file, const char* name, const float scale[4]) -> RenID {
        uint32_t crc = 0, type = 0;
        // ParseAssetName answers zero on success, so anything else is a failure. A name that
        // parses but yields a zero key is turned down as well, before anything is spawned.
        if (AssetCatalog::ParseAssetName(file, &crc, &type, false) != 0 || crc == 0)
            return kNoRen;
        char unique[kRenNameBufferSize] = {};
        // Without a name from the script one is derived from the asset's base name, or from
        // nothing if the catalog does not know the asset. The buffer sits outside this block
        // because name points into it until the spawn below is done.
        if (!name) {
            const AssetCatalogItem* item = AssetCatalog::FindAsset(crc, type, true);
            RenMakeUniqueName(unique, item ? item->BaseName() : nullptr);
            name = unique;
        }
        const Ren* ren = SpawnActor(name, nullptr, crc, VintraMath::Vec4(0, 0, 0), VintraMath::Quat::Identity(),
                                    VintraMath::Vec4(scale[0], scale[1], scale[2], scale[3]));
        return ren ? ren->renID : kNoRen;
    };
    source.resolvePath = [](const char* relative, uint32_t base) { return GetPathTable().ResolvePath(relative, base); };
    source.sectorVisible = [](RenID h) {
        const Ren* ren = RenGetRecord(h);
        return ren != nullptr && ren->location != nullptr && ren->location->sectors.InActiveSectors();
    };
    // The model instance's box under its matrix, else a 0.1 box at the
    // entity's origin under its location; against the main view's camera.
    source.inView = [](RenID h) {
        const Ren* ren = RenGetRecord(h);
        const View* view = GetMainView();
        if (!ren || !view)
            return false;
        const ModelInstance* instance = ren->display ? ren->display->GetModelInstance() : nullptr;
        // An instance can exist before its header does, and without the header there are no bounds
        // to test. Such an entity falls through to the small box below, as does one with no
        // display component.
        if (instance && instance->header) {
            const VintraMath::Vec4 box[2] = {instance->header->boundsCentre, instance->header->boundsHalfExtent};
            return IsBoundsInView(box, &instance->header->world, view->camera.viewProjection, nullptr) != 0;
        }
        // The pair is a centre and a half extent, not two corners. Centre 0.05 with half extent
        // 0.05 covers 0 to 0.1 on each axis, so the entity's origin is one corner of the box.
        const VintraMath::Vec4 box[2] = {VintraMath::Vec4(0.05f, 0.05f, 0.05f, 1.0f), VintraMath::Vec4(0.05f, 0.05f, 0.05f, 0.0f)};
        const VintraMath::Mat44* matrix = ren->location ? &ren->location->matrix : nullptr;
        return IsBoundsInView(box, matrix, view->camera.viewProjection, nullptr) != 0;
    };
    // The entity's actor, then the actors it is based on, each pinned while read.
    source.isOfActorType = [](RenID h, const char* file) {
        const Ren* ren = RenGetRecord(h);
        uint32_t wanted = 0, type = 0;
        // The wanted actor must itself be in the catalog. A misspelt file name is therefore
        // answered with false before any asset is locked.
        if (!ren || !ren->actorItem || AssetCatalog::ParseAssetName(file, &wanted, &type, false) != 0 ||
            !AssetCatalog::FindItem(wanted, ASSET_TYPE_ACTOR))
            return false;
        uint32_t actorCrc = ren->actorItem->mNameCrc;
        // Asked whether an actor A, based on B, which is based on C, is of type B, the first pass
        // compares A and moves to its base, and the second matches. A base key of 0 ends the
        // chain, and the limit of 64 ends a chain that refers back to itself.
        for (int depth = 0; actorCrc != 0 && depth < 64; ++depth) {
            if (actorCrc == wanted)
                return true;
            const Actor* actor = nullptr;
            // The lock lasts for one pass. The base key is copied out of the actor before the lock
            // is released at the end of the pass, so the next one no longer needs this actor in
            // memory.
            AutoLockDefAsset hold(actorCrc, int(ASSET_TYPE_ACTOR), &actor, kAutoLockNone);
            if (!actor)
                return false;
            actorCrc = actor->mKeyBaseActor;
        }
        return false;
    };
    MorvekLua::SetRenScriptSource(source);
}

// Scripts list and add message listeners, reach script components and read
// the players' sticks.
void InstallMessageScriptSource()
{
    using Source = MorvekLua::MessageScriptSource;
    Source source;
    source.listeners = [](RenID* out, int capacity) {
        // As with the entity lists, the return value is the full number of listeners even when it
        // exceeds the room, while the loop stops at the capacity.
        const int count = gpGameMessageMgr ? int(gpGameMessageMgr->MessageCompCount()) : 0;
        for (int i = 0; i < count && i < capacity; ++i)
            out[i] = gpGameMessageMgr->MessageCompOwnerAt(size_t(i));
        return count;
    };
    source.attachListener = [](RenID ren) {
        if (!RenIsValid(ren))
            return false;
        if (gpGameMessageMgr)
            gpGameMessageMgr->GetOrCreateMessageComp(ren);
        return true;
    };
    source.scriptFlag = [](RenID ren, Source::ScriptFlag flag, Source::FlagChange change) {
        ScriptComp* comp = gpScriptManager ? gpScriptManager->FindScriptComp(ren) : nullptr;
        // Three answers are possible: -1 without a script component, otherwise 0 or 1 for the flag
        // after any change. Asking about a flag never creates a component.
        if (!comp)
            return -1;
        // Whether a script runs can be read but not changed through this call: the function
        // returns here before it looks at the requested change.
        if (flag == Source::kRunning)
            return comp->IsRunning() ? 1 : 0;
        if (change != Source::kRead)
            comp->debugDraw = change == Source::kSet || (change == Source::kToggle && !comp->debugDraw);
        return comp->debugDraw ? 1 : 0;
    };
    source.scriptRens = [](RenID* out, int capacity) {
        const int count = gpScriptManager ? int(gpScriptManager->ScriptCompCount()) : 0;
        for (int i = 0; i < count && i < capacity; ++i)
            out[i] = gpScriptManager->ScriptCompAt(size_t(i))->renID;
        return count;
    };
    source.scriptRensInRadius = [](const float centre[4], float radius, RenID* out, int maximum) {
        if (!gpScriptManager)
            return 0;
        static CompsInRadius<ScriptComp> found;  // large; the scripts run on one thread at a time
        const VintraMath::Vec4 at(centre[0], centre[1], centre[2], centre[3]);
        const int count = gpScriptManager->GetScriptCompsInRadius(at, radius, found, maximum);
        for (int i = 0; i < count && i < maximum; ++i)
            out[i] = found.comps[i]->renID;
        // Unlike the listing functions above, the answer is cut to maximum. It is the number of
        // handles really written, so a caller cannot learn from it that more were in range.
        return std::min(count, maximum);
    };
    source.createScriptComp = [](RenID ren) {
        return RenIsValid(ren) && gpScriptManager && gpScriptManager->GetOrCreateScriptComp(ren) != nullptr;
    };
    source.attachScript = [](RenID ren, const char* script) {
        ScriptComp* comp = RenIsValid(ren) && gpScriptManager ? gpScriptManager->GetOrCreateScriptComp(ren) : nullptr;
        return comp != nullptr && comp->AttachScript(script);
    };
    source.recordProfile = [](const char* name, int32_t value) {
        if (gpScriptManager)
            gpScriptManager->RecordProfile(name, value);
    };
    source.stickDir2D = [](int index, bool right, float out[4]) {
        // The index is turned into the player's entity first and then into its component. If no
        // component belongs to that entity the result is null, and out is left as it was.
        const PlayerComp* player = gpPlayerManager ? gpPlayerManager->GetPlayerComp(gpPlayerManager->GetPlayerRen(index))
                                                   : nullptr;
        if (!player)
            return false;
        if (right)
            player->GetRightStickDir2D(out);
        else
            player->GetLeftStickDir2D(out);
        return true;
    };
    MorvekLua::SetMessageScriptSource(source);
}

// Scripts run the level flow, read the clock, set the time scale and reach
// the input-map stacks and the rumble.
void InstallMorvekScriptSource()
{
    using Source = MorvekLua::MorvekScriptSource;
    Source source;
    source.levelFlow = [](Source::LevelFlow step, const char* name) {
        // The campaign state may be missing, for instance before a campaign is set up, so each
        // step that needs it tests it. Reloading goes to the engine directly and works without
        // one.
        CampaignState* campaign = GameManager::GetCampaignState();
        switch (step) {
        case Source::kLoadWorld:
            if (campaign)
                campaign->GoToLevel(name, true, true, true);
            break;
        case Source::kReloadWorld:
            if (gpMorvekEngine)
                gpMorvekEngine->RequestLevelTransition(0, 0);
            break;
        case Source::kSetCustomOutro:
            if (campaign)
                campaign->SetCustomOutro(name);
            break;
        case Source::kFinishLevel:
        case Source::kFailLevel:
            // Finishing and failing share one call, and the argument tells them apart: true for a
            // finished level, false for a failed one.
            if (campaign)
                campaign->AdvanceToNextLevel(step == Source::kFinishLevel);
            break;
        case Source::kAbortLevel:
            if (campaign)
                campaign->RestartCampaign(false);
            break;
        }
    };
    source.loadedWorld = [] { return MorvekGetCurrentLevelName(); };
    source.totalGameTime = [] { return gEngineGameTime; };
    source.setTimeScale = [](float target) {
        if (gpMorvekEngine)
            gpMorvekEngine->SetTimeScaleTarget(target);
    };
    source.quit = [] {
        if (gpMorvekEngine)
            gpMorvekEngine->running = false;
    };
    source.inputMap = [](Source::InputMapStep step, const char* name, int controller, bool flag) -> uint32_t {
        MorvekInput* input = gpMorvekEngine ? gpMorvekEngine->input : nullptr;
        // Controllers run from 0 to 3, and anything else is refused before it reaches the input
        // system. Adding a map folder and stopping all rumble concern no single controller, so
        // these two pass whatever number comes with them.
        if (!input || (step != Source::kAddMapFolder && step != Source::kStopAllRumble && (controller < 0 || controller > 3)))
            return 0;
        switch (step) {
        case Source::kPushMap: return input->PushInputMap(name, controller, flag);
        case Source::kPopMap: return input->PopInputMap(controller);
        case Source::kRemoveMap: return input->RemoveInputMap(name, controller);
        case Source::kIsMapOnStack: return input->IsInputMapActive(name, controller) ? 1 : 0;
        case Source::kAddMapFolder: return input->AddInputMapFolder(name);
        case Source::kStopAllRumble: return input->StopAllRumble();
        }
        return 0;
    };
    source.inputAction = [](Source::ActionQuery query, uint32_t action, int controller, float* value) {
        MorvekInput* input = gpMorvekEngine ? gpMorvekEngine->input : nullptr;
        if (!input || controller < 0 || controller > 3)
            return false;
        bool state = false;
        uint32_t status = 0;
        switch (query) {
        // The boolean queries report through the same float as the analogue ones, as 1.0 or 0.0.
        // The value is written whatever the status, so a script should trust it only when the
        // function returned true, which stands for a status of 1.
        case Source::kSatisfied: status = input->GetActionState(&state, action, controller), *value = state; break;
        case Source::kDown: status = input->IsActionDown(&state, action, controller), *value = state; break;
        case Source::kAxis: status = input->GetActionAxis(value, action, controller); break;
        case Source::kValue: status = input->GetActionValue(value, action, controller); break;
        }
        return status == 1;
    };
    // The engine hands a rumble on only while the world runs.
    source.rumble = [](float intensity, float duration, int controller) {
        if (gpMorvekEngine && gEngineGameState == kGameStateWorld)
            gpMorvekEngine->SetControllerVibration(controller, 2, intensity, duration);
    };
    source.engineFlag = [](Source::EngineFlag flag) {
        return flag == Source::kMakingLevelPack && gpMorvekEngine != nullptr && gpMorvekEngine->packBuildMode;
    };
    source.setEngineSwitch = [](Source::EngineSwitch which, bool on) {
        if (!gpMorvekEngine)
            return;
        switch (which) {
        case Source::kDebugDraw: gpMorvekEngine->debugDraw = on; break;
        case Source::kDebugDrawGravity: gpMorvekEngine->debugDrawGravity = on; break;
        case Source::kBlackWhileLoading: gpMorvekEngine->loadCountdown = 3; break;   // the post-load frames
        }
    };
    // A pause tells the audio and resets the controllers once; the resume
    // waits for the next in-game frame to begin (MorvekEngineFrame).
    source.pauseGame = [](bool paused) {
        if (!gpMorvekEngine)
            return;
        if (!paused) {
            gpMorvekEngine->ResumeTime();
            return;
        }
        if (gEngineTimeMode == kTimePaused)
            return;
        if (gpAudioManager)
            gpAudioManager->SetGameState(1);
        gEngineTimeMode = kTimePaused;
        if (gpMorvekEngine->input)
            gpMorvekEngine->input->ResetControllerStates();
    };
    source.captureSettings = []() -> MorvekLua::MorvekCaptureSettings* {
        return gpMorvekEngine ? &gpMorvekEngine->captureSettings : nullptr;
    };
    // The catalog loads through its packs alone: it has no dynamic loader
    // to switch or purge.
    source.catalog = [](Source::CatalogStep step, const char* name) {
        switch (step) {
        case Source::kWriteAccesses: AssetCatalog::WriteAccesses(name); break;
        case Source::kCacheAsset: AssetCatalog::PreloadAssetByName(name); break;
        case Source::kPurgeAllDynamic:
        case Source::kEnableDynamicLoad:
        case Source::kDisableDynamicLoad: break;
        }
    };
    // A test save of "hello" as FOO.BIN, its load into a buffer that lives
    // as long as the program, and its deletion; the callbacks are emptied.
    source.platformTest = [](Source::TestStep step) {
        PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
        const int user = 0;   // the desktop's one user
        switch (step) {
        case Source::kSaveTest: {
            static const char record[16] = "hello";
            // Request, record and buffer are static because the platform is given only pointers to
            // them. They stay valid after this function returns, however late the platform gets to
            // its work, and each test uses the same objects again.
            static PlatformWrapperBase::SaveRequest request;
            request.fileName = "FOO.BIN";
            request.data = record;
            request.size = sizeof record;
            platform.SetSaveStatusCallback([](PlatformWrapperBase::SaveDataStatus, void*) {});
            platform.SetSaveErrorCallback([](PlatformWrapperBase::SaveDataError, void*) {});
            platform.SetSaveDataTarget(user, &request);
            break;
        }
        case Source::kLoadTest: {
            static char buffer[256];
            static PlatformWrapperBase::LoadRequest request;
            request.fileName = "FOO.BIN";
            request.buffer = buffer;
            request.size = sizeof buffer;
            platform.SetLoadDataTarget(user, &request);
            break;
        }
        case Source::kDeleteTest: platform.DeleteSaveData(0); break;
        }
    };
    source.triggerAchievement = [](int achievement) { PlatformWrapperDX::Instance().SetAccomplishment(0, uint32_t(achievement)); };
    source.movieTest = [](const char* file) {
        if (!gpMorvekEngine)
            return;
        if (gpMorvekEngine->input)
            gpMorvekEngine->input->ResetControllerStates();
        gpMorvekEngine->QueueMovie(file);   // the HUD is the UI manager's to hide
    };
    MorvekLua::SetMorvekScriptSource(source);
}

// Scripts name actors by their entity names and start chores on them.
void InstallAnimationScriptSource()
{
    // A name may carry its folders ("level/hall/door", "../door"): the leaf
    // is looked for in the folder the path reaches from the given one; a
    // folder that does not exist leaves the leaf to be looked for everywhere.
    MorvekLua::SetRenNameResolver([](const char* name, uint32_t folder) -> RenID {
        if (name == nullptr)
            return kNoRen;
        const char* leaf = nullptr;
        uint32_t reached = 0;
        if (!GetPathTable().SplitPath(name, folder, &leaf, &reached))
            reached = 0;
        Ren* found[kRenFindAllMax];
        return RenFindAll(found, NameCrc(leaf), reached) == 1 ? found[0]->renID : kNoRen;
    });
    MorvekLua::AnimationScriptSource source;
    BindAnimationScriptSource(source);
    MorvekLua::SetAnimationScriptSource(source);
}

MorvekPhysicsEntity_Havok* KitBody(void* body)
{
    // An untyped pointer must be cast back to exactly the type it was made from, which is the base
    // class held in the body list. The dynamic cast then checks for the derived kit class. A null
    // body or a body of another class comes out as null, and the callers test for that.
    return dynamic_cast<MorvekPhysicsEntity_Havok*>(static_cast<MorvekPhysicsEntity_Base*>(body));
}

// The bodies of an entity's physics component that follow its bones: the
// component's body list, read as the animation reads it (the body's name
// key, its bone and whether the body drives the entity), and the kit's
// operations on those bodies in the engine's physics world. The list is
// filled afresh for each question; the animation asks on the main thread only.
void BindKeyframedBodyServices(AnimationCompServices& services)
{
    services.bodyList = [](RenID owner, KeyframedBodyEntry const** entries) {
        // The entries handed out point into this one vector, so they hold only until the next
        // question about any entity. A caller that wants to keep them, or to ask about a second
        // entity meanwhile, has to copy them first.
        static std::vector<KeyframedBodyEntry> list;
        list.clear();
        const Ren* ren = RenGetRecord(owner);
        if (ren != nullptr && ren->physics != nullptr)
            for (const RenRigidBodyStruct& entry : ren->physics->bodies)
                list.push_back({entry.body, entry.nameKey, entry.boneIndex, uint32_t(entry.state)});
        *entries = list.data();
        return int(list.size());
    };
    services.bodyInPhysicsWorld = [](void* body) {
        const MorvekPhysicsEntity_Havok* kit = KitBody(body);
        return kit != nullptr && kit->GetWorld() != nullptr;
    };
    services.getBodyTransform = [](void* body, VintraMath::TQPair& out) {
        VintraMath::Mat44 m;
        static_cast<MorvekPhysicsEntity_Base*>(body)->GetTransform(m);
        out.FromMatrix(m);
    };
    services.setBodyVelocities = [](void* body, VintraMath::Vec4 const& linear, VintraMath::Vec4 const& angular) {
        MorvekPhysicsEntity_Havok* const kit = KitBody(body);
        // SetVelocities works on batches, so a single body is passed as an array of one, with the
        // angular velocities before the linear ones. If the body is not a kit body the batch size
        // is 0 and nothing is read from the null pointer.
        const float l[1][3] = {{linear.x, linear.y, linear.z}}, a[1][3] = {{angular.x, angular.y, angular.z}};
        MorvekPhysicsEntity_Havok::SetVelocities(&kit, a, l, kit ? 1 : 0);
    };
    services.moveBodyToKeyframe = [](void* body, VintraMath::Mat44 const& world, float dt) {
        if (MorvekPhysicsEntity_Havok* kit = KitBody(body))
            kit->MoveToKeyframe(world, dt);
    };
    services.placeBody = [](void* body, VintraMath::Mat44 const& world) {
        if (MorvekPhysicsEntity_Havok* kit = KitBody(body))
            kit->PlaceAt(world);
    };
    // A body already in a world stays where it is; the rest go in one batch.
    services.addBodies = [](void* const* bodies, int count) {
        MorvekPhysicsWorld_Havok* world = gpMorvekEngine ? gpMorvekEngine->physicsWorld : nullptr;
        std::vector<MorvekPhysicsEntity_Havok*> batch;
        // Without a world the loop does not start, the batch stays empty and the call below is
        // skipped. That is why world needs no second test before it is used.
        for (int i = 0; world && i < count; ++i)
            if (MorvekPhysicsEntity_Havok* kit = KitBody(bodies[i]); kit && kit->GetWorld() == nullptr)
                batch.push_back(kit);
        if (!batch.empty())
            world->AddEntityBatch(batch.data(), int(batch.size()));
    };
    services.removeBodies = [](void* const* bodies, int count) {
        MorvekPhysicsWorld_Havok* world = gpMorvekEngine ? gpMorvekEngine->physicsWorld : nullptr;
        std::vector<MorvekPhysicsEntity_Havok*> batch;
        for (int i = 0; world && i < count; ++i)
            if (MorvekPhysicsEntity_Havok* kit = KitBody(bodies[i]); kit && kit->GetWorld() == world)
                batch.push_back(kit);
        if (!batch.empty())
            world->RemoveEntityBatch(batch.data(), int(batch.size()));
    };
}

// Animation reaches the models it poses, the visual scripts and the trigger
// volumes through hooks; what is bound here is the engine's own.
void BindAnimationHooks(DisplayHooks& display)
{
    display.hasSkeletonBinding = [](RenID ren) { return AnimationManager::GetChoreManager(ren) != nullptr; };
    display.bindModelInstance = [](RenID ren, ModelInstance* instance) {
        // The model draws from the skinning transforms the chore manager publishes.
        if (ChoreManager* chores = AnimationManager::GetChoreManager(ren); chores && chores->BindModelSkeleton(instance))
            ModelInstance::SetBonePalette(instance, chores->GetController().GetSkinningBuffers());
    };
    GetGameCompHooks().hasAnimationComp = [](RenID ren) {
        return gpAnimationManager != nullptr && gpAnimationManager->HasAnimationComp(ren);
    };
    // A behaviour event reaches the script listener's entity as a named event without a sender.
    GetAnimationCompServices().sendNamedEvent = [](const char* name, RenID target, const char* description) {
        SendNamedEvent(name, kNoRen, target, description);
    };
    BindKeyframedBodyServices(GetAnimationCompServices());
    // An entity leaving the world lets its physical character go and its slot chores end.
    GetRenHooks().stopAnimation = [](Ren* ren) {
        if (AnimationComp* comp = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren->renID) : nullptr)
            comp->StopPhysicalCharacter(true, false);
    };
    // Hand grabs refill on the game clock; a dead body's behaviours collide as one.
    GetAnimationCompServices().gameTime = &gEngineGameTime;
    // The jiggle bones run in the animation component's react pass, after the
    // chores and before the final pose.
    BindMeshJiggleServices(GetAnimationCompServices());
    GetAnimationCompServices().isDead = [](RenID ren) { return gpGameManager != nullptr && gpGameManager->IsRenDead(ren); };
    GetChoreManagerServices().routeEvent = [](uint32_t eventCrc, RenID owner) {
        // The owner is passed twice, as the event's source and as its target, so a behaviour event
        // stays with the entity whose animation raised it.
        if (gpMcGuffinSystem)
            gpMcGuffinSystem->RouteEvent(eventCrc, owner, owner);
    };
    // Entities out of the active game camera's view evaluate only their minimal bones.
    GetChoreManagerServices().cameraEye = [](VintraMath::Vec4& out) {
        GameCamera* camera = gpMorvekEngine ? gpMorvekEngine->GetActiveCamera() : nullptr;
        if (!camera)
            return false;
        const VintraMath::V4 eye = camera->GetEye();
        out = VintraMath::Vec4(eye[0], eye[1], eye[2]);
        return true;
    };
    GetChoreManagerServices().sphereInView = [](VintraMath::Sphere const& sphere) {
        GameCamera* camera = gpMorvekEngine ? gpMorvekEngine->GetActiveCamera() : nullptr;
        // Without a camera each sphere counts as in view. That errs towards evaluating full
        // skeletons, where the opposite answer would reduce every entity to its minimal bones
        // whenever no camera is active.
        return !camera || SphereInFrustum(sphere, camera->mCamera.frustumPlanes) != 0;
    };
}

} // namespace

// A character's motion in the frame: its locomotion and powers add to the
// motion delta in the think pass, playback places the pose by that movement
// and hands the root motion's velocity to it, and the physics move pass
// takes the delta's whole velocity and starts it again.
void MorvekBindCharacterMotion(PhysicsCompHooks& hooks)
{
    GetChoreManagerServices().physicalTranslation = [](RenID owner, VintraMath::Vec4& out) {
        CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(owner) : nullptr;
        // False says that the entity is no character, and out is then not written. The playback
        // must be ready for that, since animated props come through the same service.
        if (character == nullptr)
            return false;
        out = character->motion.GetTranslation();
        return true;
    };
    GetChoreManagerServices().setAnimationVelocity = [](RenID owner, VintraMath::Vec4 const& velocity, bool horizontal) {
        if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(owner) : nullptr)
            character->motion.SetThirdTranslation(velocity, horizontal);
    };
    hooks.recordCharacterTranslation = [](uint32_t ren, const VintraMath::Vec4& velocity) {
        if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(ren) : nullptr)
            character->motion.translation = velocity;
    };
    hooks.takeRootMotionVelocity = [](uint32_t ren, VintraMath::Vec4& out) {
        CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(ren) : nullptr;
        if (character == nullptr)
            return false;
        // Restart runs before the velocity is read, so out receives what Restart leaves in the
        // motion. The order matters: reading first would hand over the state from before the
        // restart.
        character->motion.Restart();
        out = character->motion.GetVelocity();
        return true;
    };
}

namespace {

// The animation component of an entity whose physical behaviour holds a body, else null.
AnimationComp* BehaviorBodyOf(uint32_t ren)
{
    AnimationComp* comp = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return comp && comp->GetPhysicalPartCount() > 0 ? comp : nullptr;
}

} // namespace

void MorvekBindPhysicsCompHooks(PhysicsCompHooks& hooks)
{
    // The hooks are split over two functions, and this one fills the whole table by calling the
    // other first. It needs the physics manager to exist, as the table is a member of it.
    MorvekBindCharacterMotion(hooks);
    hooks.hasAnimation = [](uint32_t ren) { return gpAnimationManager != nullptr && gpAnimationManager->HasAnimationComp(ren); };
    hooks.underPhysicsControl = [](uint32_t ren) {
        const ChoreManager* chores = AnimationManager::GetChoreManager(ren);
        // Physics control is the chore manager's collision switch: this hook reads the switch and
        // setPhysicsControl writes it. An entity without a chore manager counts as not under
        // control, and switching it on has no effect.
        return chores != nullptr && chores->IsCollisionEnabled();
    };
    hooks.setPhysicsControl = [](uint32_t ren, bool on) {
        if (ChoreManager* chores = AnimationManager::GetChoreManager(ren))
            chores->SetCollisionEnabled(on);
    };
    hooks.behaviorDriving = [](uint32_t ren) {
        const ChoreManager* chores = AnimationManager::GetChoreManager(ren);
        return chores != nullptr && chores->IsBehaviorDriving();
    };
    hooks.boneModelMatrix = [](uint32_t ren, int bone, VintraMath::Mat44& out) {
        ChoreManager* chores = AnimationManager::GetChoreManager(ren);
        const Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
        // The bone index comes from the caller, so both ends of the range are checked against the
        // skeleton in use. On false the matrix is left unwritten.
        if (skeleton == nullptr || bone < 0 || bone >= skeleton->GetBoneCount())
            return false;
        chores->GetController().GetBoneModelSpaceMatrix(bone, out);
        return true;
    };
    hooks.spineBindHeight = [](uint32_t ren, float& out) {
        const ChoreManager* chores = AnimationManager::GetChoreManager(ren);
        const Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
        // A missing skeleton is folded into the same -1 as a missing bone, so one test below
        // covers both. The height is taken from the bind pose and does not change with the
        // animation.
        const int bone = skeleton ? skeleton->FindBoneIndexByName("Spine[0]") : -1;
        if (bone < 0)
            return false;
        VintraMath::TQPair bind;
        skeleton->GetBindBoneModelSpace(bone, bind);
        out = bind.t.y;
        return true;
    };
    // While a physical behaviour holds the entity's body, the entity follows
    // its parts: it stands where the spine part is, as low as the body
    // reaches. A part reaches down to the bottom of its shape: its frame is
    // its bone's (a foot's at the ankle, the trunk's at the pelvis), so a
    // body lying or standing on the floor would hold its entity up by the
    // frames' height above it, and the entity would keep that height when
    // the body blends back into its animation and gets up.
    hooks.followBehaviorBody = [](uint32_t ren) {
        const AnimationComp* comp = BehaviorBodyOf(ren);
        return comp != nullptr && comp->BehaviorsDrivePosition();
    };
    hooks.ragdollSpine = [](uint32_t ren, VintraMath::Mat44& spine, float& lowestPart) {
        const AnimationComp* comp = BehaviorBodyOf(ren);
        const MorvekPhysicsEntity_Base* spinePart = comp ? comp->FindPhysicalPartByBone(NameCrc("Spine[0]")) : nullptr;
        if (spinePart == nullptr)
            return false;
        spinePart->GetTransform(spine);
        // The search for the lowest point starts at the height of the spine part. If no part is
        // enabled, the entity stands at the spine itself and not at some arbitrary height.
        float lowest = spine.m[3][1];
        for (int i = 0; i < comp->GetPhysicalPartCount(); ++i)
            if (const MorvekPhysicsEntity_Base* part = comp->GetPhysicalPart(i); part && comp->IsPhysicalPartEnabled(i)) {
                VintraMath::Vec4 low, high;
                const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(part);
                // The bottom of the body's world box is preferred to its frame. With the spine at
                // 1.0 and a foot whose frame is at 0.1 and whose box ends at 0.02, the result is
                // 0.02; the frame alone would leave the entity 0.08 too high.
                if (body && body->GetWorldAabb(low, high)) {
                    lowest = std::min(lowest, low.y);
                    continue;
                }
                // Reached by a part that has no world box, for instance one that is not a kit
                // body. Its frame height is the best that is known, so the part still counts.
                VintraMath::Mat44 at;
                part->GetTransform(at);
                lowest = std::min(lowest, at.m[3][1]);
            }
        lowestPart = lowest;
        return true;
    };
    hooks.isPlayer = [](uint32_t ren) { return gpPlayerManager != nullptr && gpPlayerManager->GetPlayerComp(ren) != nullptr; };
    hooks.offerToNavigation = [](uint32_t ren) {
        if (gpNavManager)
            gpNavManager->ConsiderRenForBlocking(ren);
    };
    // Playback switching physics control on gives the entity's place to its
    // bodies and lets them collide with everything, ignoring no one; off,
    // they stop colliding.
    GetChoreManagerServices().setCollisionFlags = [](RenID owner, bool on) {
        const Ren* ren = RenGetRecord(owner);
        if (ren == nullptr || ren->physics == nullptr)
            return;
        // Both steps come before the flags are changed below. The bodies must stand at the
        // entity's place before they begin to collide, or they would push at whatever is near the
        // place where they were last.
        if (on) {
            ren->physics->ClearIgnoredRens();
            ren->physics->SetTransformFromLocation();
        }
        ren->physics->ModifyCollisionFlags(on, MorvekCollisionFlags::kAll);
    };
}

namespace {

// Attachments: the entity operations reach the attached entities through
// the owner's component, moved owners are queued for the react pass, a child
// takes its sectors from its owner, and points follow model locators and
// keyframe their Ren's bodies.
AttachmentComp* AttachmentOf(const Ren* ren)
{
    // Null covers a missing manager, a null owner and an owner that carries nothing. The hooks
    // below can therefore do without tests of their own, and none of those that use this creates a
    // component.
    return gpAttachmentManager && ren ? gpAttachmentManager->FindComp(ren->renID) : nullptr;
}

void BindAttachmentHooks(DisplayHooks& display)
{
    RenSubsystemHooks& ren = GetRenHooks();
    ren.detachAllAttached = [](Ren* owner) {
        if (AttachmentComp* comp = AttachmentOf(owner))
            comp->ReleaseAll();
    };
    ren.setAttachedVisible = [](Ren* owner, bool visible) {
        if (AttachmentComp* comp = AttachmentOf(owner))
            comp->SetVisibleOnAttached(visible, true);
    };
    ren.setAttachedAlpha = [](Ren* owner, float alpha) {
        if (AttachmentComp* comp = AttachmentOf(owner))
            comp->SetAlphaFadeOnAttached(alpha, true);
    };
    ren.readdAttachments = [](Ren* owner) {
        if (AttachmentComp* comp = AttachmentOf(owner))
            comp->AddAttachedToWorld();
    };
    ren.releaseAttachments = [](Ren* owner) {
        if (AttachmentComp* comp = AttachmentOf(owner)) {
            // Sounds and effects are stopped while the attached entities are still in the world,
            // and only then are these taken out. Unlike detachAllAttached this keeps the
            // attachments, so readdAttachments can bring the same entities back.
            comp->StopAudioOnAttached();
            comp->StopEffectsOnAttached();
            comp->RemoveAttachedFromWorld();
        }
    };
    ren.attachRen = [](Ren* parent, Ren* child) {
        // The one hook here that creates the component: a parent that is given its first child has
        // none yet.
        if (AttachmentComp* comp = gpAttachmentManager ? gpAttachmentManager->GetOrCreateComp(parent->renID) : nullptr)
            comp->AttachRen(child->renID);
    };
    LocationHooks& location = GetLocationHooks();
    location.attachmentOwnerMoved = [](Ren* owner) {
        // The move only marks the owner. The attached entities are placed later, once, however
        // often the owner moves before that.
        if (gpAttachmentManager)
            gpAttachmentManager->MarkDirty(owner);
    };
    location.propagateSectorToAttached = [](Ren* owner) {
        if (AttachmentComp* comp = AttachmentOf(owner))
            comp->PropagateSectorToAttached(owner->renID);
    };
    location.findAttachedByName = [](Ren* owner, uint32_t nameCrc) {
        const AttachmentComp* comp = AttachmentOf(owner);
        return comp ? comp->FindAttachedRenByName(nameCrc) : kNoRen;
    };
    display.attachedRens = [](RenID owner, RenID* out, int capacity) {
        return gpAttachmentManager ? gpAttachmentManager->AttachedRens(owner, out, capacity) : 0;
    };
    AttachmentServices& services = GetAttachmentServices();
    // The service gets the address of the frame time and not its value. It reads the current step
    // whenever it needs it, and nothing has to be bound again from frame to frame. The other clock
    // pointers in this file work the same way.
    services.frameTime = &gEngineFrameTime;
    services.findLocator = [](RenID owner, uint32_t nameCrc, VintraMath::Mat44& matrix, int& bone) {
        const Ren* record = RenGetRecord(owner);
        DisplayLocator locator;
        // All three failures, a stale handle, no display component and no such locator, end in
        // false with matrix and bone untouched. The bone comes along so that the attachment can
        // follow it as the model moves.
        if (record == nullptr || record->display == nullptr || !record->display->FindAttachPoint(locator, nameCrc))
            return false;
        DisplayComp::GetAttachPointMatrix(matrix, &locator);
        bone = locator.bone;
        return true;
    };
    // Attach points on destructible material follow the tet they were bound to.
    services.hasDestructible = [](RenID owner) {
        const DMMComp* comp = GetDMMComp(owner);
        return comp && !comp->IsProxyKind();
    };
    services.dmmFindContainingNode = [](RenID owner, const VintraMath::Vec4& point) {
        const DMMComp* comp = GetDMMComp(owner);
        // Both searches answer -1 when the entity has no destructible object. The value may be
        // passed on as it is, because the functions below that take a tet reject a negative one.
        return comp ? comp->FindTetContaining(point) : -1;
    };
    services.dmmFindNearestNode = [](RenID owner, const VintraMath::Vec4& point) {
        const DMMComp* comp = GetDMMComp(owner);
        return comp ? comp->FindNearestTet(point) : -1;
    };
    services.dmmComputeNodeWeights = [](RenID owner, int tet, const VintraMath::Vec4 points[3], VintraMath::Vec4 weights[3]) {
        const DMMComp* comp = GetDMMComp(owner);
        // The index is tested for a negative value before it is compared as unsigned. If a test
        // fails the weights stay as the caller left them, as there is no return value to report
        // it.
        if (!comp || !comp->mWorldTets || tet < 0 || uint32_t(tet) >= comp->mTetCount)
            return;
        // All three points are expressed in the one tet, including points outside it. That lets
        // the three weights carry a whole frame along as the tet moves and deforms.
        for (int i = 0; i < 3; ++i)
            comp->GetTetBarycentric(&weights[i], tet, points[i]);
    };
    services.dmmEvaluateNodePoint = [](RenID owner, int tet, const VintraMath::Vec4& weights, VintraMath::Vec4& out) {
        const DMMComp* comp = GetDMMComp(owner);
        // This runs again each time the point is needed, since the object can lose its world tets
        // after the weights were computed. On false the caller keeps its last position.
        if (!comp || !comp->mWorldTets || tet < 0 || uint32_t(tet) >= comp->mTetCount)
            return false;
        DMMGetPointInTet(owner, tet, weights, &out);
        return true;
    };
    // This and the four services after it use the physics component directly. They may be called
    // only for an entity that has one, so the test belongs to the caller.
    services.physicsHasCharacter = [](Ren* child) { return child->physics->HasCharacter(); };
    services.physicsMakeAllKeyframed = [](Ren* child) { child->physics->MakeAllKeyframed(); };
    services.physicsMakeAllDynamic = [](Ren* child) { child->physics->MakeAllDynamic(); };
    services.physicsAddIgnoredRen = [](Ren* child, RenID other, uint8_t categories) {
        child->physics->AddIgnoredRen(other, categories);
    };
    services.physicsRemoveIgnoredRen = [](Ren* child, RenID other) { child->physics->RemoveIgnoredRen(other, false); };
    // The effect manager's operations of the same kind, which come back down
    // through each held Ren's own attachments.
    services.resetEffectHooksOnRen = [](RenID ren) {
        if (gpVfxManager)
            gpVfxManager->ResetHooksOnRen(ren);
    };
    services.softStopEffectsOnRen = [](RenID ren) {
        if (gpVfxManager)
            gpVfxManager->StopEffectsOnRen(ren);
    };
    services.killEffectsOnRen = [](RenID ren) {
        if (gpVfxManager)
            gpVfxManager->KillEffectsOnRen(ren);
    };
}

// Climbable edges follow their owner's moves through the once-a-frame
// recompute queue, and the hand grabs ask the edge system for the edges near
// a hand.
void BindEdgeSystemHooks()
{
    GetLocationHooks().moved[size_t(LocationMovedTarget::EdgeSystem)] = [](Ren* ren, const VintraMath::Mat44& oldMatrix,
                                                                            LocationComp*) {
        // Only the old matrix is queued, and the new one can be read from the entity when the
        // queue is worked off.
        if (EdgeSystemComp* comp = gpEdgeSystemManager ? gpEdgeSystemManager->GetEdgeSystemComp(ren->renID) : nullptr)
            comp->QueueRecompute(oldMatrix);
    };
    GetAnimationCompServices().findEdges = [](const VintraMath::Vec4& centre, float radius,
                                              AnimationCompServices::Edge* out, int max) -> int {
        if (!gpEdgeSystemManager || !out || max <= 0)
            return 0;
        int ids[kMaxFoundEdges];
        const uint32_t found = gpEdgeSystemManager->FindEdges(ids, uint32_t(max), centre, radius, 0, nullptr);
        // Each slot is reset before it is filled, so nothing from an earlier search stays behind
        // in the caller's array. The entries are copies of the edge's ends and owner; the
        // destructible info is a pointer that goes back into destructibleBody.
        for (uint32_t i = 0; i < found; ++i) {
            const Edge* edge = gpEdgeSystemManager->GetEdge(ids[i]);
            out[i] = AnimationCompServices::Edge();
            out[i].start = edge->GetStartPoint();
            out[i].end = edge->GetEndPoint();
            out[i].owner = edge->GetOwner();
            out[i].destructibleInfo = edge->GetDMMUserData();
        }
        return int(found);
    };
    // A hand on an edge laid on a destructible object holds its tet's grab body.
    GetAnimationCompServices().destructibleBody = [](RenID owner, const void* info) -> MorvekPhysicsEntity_Base* {
        DMMComp* comp = GetDMMComp(owner);
        // The info is the pointer findEdges stored for the edge. An edge that lies on no
        // destructible object has none, and the answer is then null, as it is for an owner without
        // a destructible object.
        return comp && info ? comp->GetEdgeGrabBody(const_cast<DMMTetUserData*>(static_cast<const DMMTetUserData*>(info)))
                            : nullptr;
    };
}

// Splines follow their entity's moves, find the load groups of the sectors
// along them and free their visual-script nodes with the definition system.
// The destructible objects' part of the frame: its clock, the visible
// sectors, the collision messages and breakable hits of its contacts, the
// contact effects, the display's tet textures and draw callbacks, and the
// entity's moves and its leaving and rejoining the world.
void BindDestructionHooks(DisplayHooks& display)
{
    DMMServices& services = GetDMMServices();
    services.frameTime = [] { return gEngineFrameTime; };
    services.frameCounter = [] { return uint32_t(gEngineFrameCount); };
    services.visibleSectors = [] { return GetSectorSystem().visibleMask[0]; };
    services.sendCollision = [](RenID target, RenID sender, const VintraMath::Vec4& point, float speed) {
        // The message is made only if the target already listens, and no component is created for
        // it. False tells the destruction code that nobody was told.
        if (!gpGameMessageMgr || !gpGameMessageMgr->FindMessageComp(target))
            return false;
        gpGameMessageMgr->SendDelayedMessage(MsgNotifyCollision(point, speed, sender, nullptr), target, sender, 0.0f);
        return true;
    };
    services.tryBreak = [](RenID ren, float speed) {
        BreakableComp* breakable = gpBreakableManager ? gpBreakableManager->GetBreakableComp(ren) : nullptr;
        return breakable && breakable->TryBreak(speed, -1.0f);
    };
    services.triggerEffect = [](uint32_t effect, const VintraMath::Mat44& world) -> void* {
        return GetVisualEffectMgr()->Trigger(effect, world, nullptr, -1.0f);
    };
    services.prepareEffect = [](uint32_t effect) { GetVisualEffectMgr()->PrepareEffect(effect); };
    services.effectRunning = [](const void* effect) {
        // The effect is an untyped handle from triggerEffect. Null, which stands for no effect,
        // counts as not running, so the caller can pass its handle without a test.
        return effect && static_cast<const fx::Effect*>(effect)->Has(fx::Effect::kActive);
    };
    services.cameraEye = ActiveCameraEye;
    services.sendVurorPush = [](RenID target, RenID sender, uint32_t type) {
        if (!gpGameMessageMgr || !gpGameMessageMgr->FindMessageComp(target))
            return false;
        gpGameMessageMgr->SendDelayedMessage(MsgNotifyVurorPush(type), target, sender, 0.0f);
        return true;
    };
    services.sendFracture = [](RenID target, int32_t pieces) {
        if (!gpGameMessageMgr || !gpGameMessageMgr->FindMessageComp(target))
            return false;
        gpGameMessageMgr->SendMessage(MsgNotifyDMMFracture(pieces), target, target);
        return true;
    };
    services.sendHitFracture = [](RenID target, const VintraMath::Vec4& point) {
        if (!gpGameMessageMgr || !gpGameMessageMgr->FindMessageComp(target))
            return false;
        gpGameMessageMgr->SendMessage(MsgNotifyDMMHitFracture(point), target, target);
        return true;
    };
    services.heldGripRen = []() -> RenID {
        // The chain runs from the first player to its grip component, then to the current slot and
        // the entity held there. A gap at any link gives kNoRen, the same answer as an empty hand.
        const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen;
        VurorGripComp* grip = gpVurorGripManager && player != kNoRen ? gpVurorGripManager->GetVurorGripComp(player) : nullptr;
        const VurorGripParams* slot = grip ? grip->Slot(grip->currentSlot) : nullptr;
        return slot ? slot->ren : kNoRen;
    };
    services.setUpGripHandle = [](RenID handle) {
        if (!gpSocialManager)
            return;
        gpSocialManager->CreateSocialComp(handle, 8, NameCrc("None"), "None");
        // The component is looked up again by handle, so its flags are set only if the creation
        // above really left one.
        if (SocialComp* social = gpSocialManager->GetSocialComp(handle))
            social->socialFlags = 0x20;
    };
    services.releaseGrips = [](RenID ren) {
        // Each release empties the slot at once; the bound only guards the walk.
        for (int i = 0; gpVurorGripManager && i < 16; ++i) {
            // The gripper is searched for afresh in each pass. If two hold the entity, the first
            // pass frees one, the second the other, and the third finds none, gets slot -1 and
            // leaves the loop.
            VurorGripComp* grip = gpVurorGripManager->FindGripperOf(ren);
            const int slot = grip ? grip->FindGrippedSlot(ren) : -1;
            if (slot < 0)
                break;
            grip->ReleaseSlot(slot);
        }
    };
    services.playerRen = []() -> RenID { return gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen; };
    services.characterMotion = [](RenID ren, VintraMath::Vec4& out) {
        const CharacterComp* character = FindCharacterComp(ren);
        if (!character)
            return false;
        out = character->motion.GetTotalTranslation();
        return true;
    };
    services.pieceRens = [](RenID ren, RenID* out, int capacity) {
        BreakableComp* breakable = gpBreakableManager ? gpBreakableManager->GetBreakableComp(ren) : nullptr;
        return breakable ? breakable->GetPieceRenIDs(out, capacity) : 0;
    };
    BindDMMDisplayHooks(display);
    GetLocationHooks().moved[size_t(LocationMovedTarget::Destructible)] = [](Ren* ren, const VintraMath::Mat44& oldMatrix,
                                                                             LocationComp* location) {
        // The component is kept untyped in the entity record, so it is cast back here. Old and new
        // matrix are both passed, since the object needs the change and not just the new place.
        if (auto* comp = static_cast<DMMComp*>(ren->destructible))
            comp->OnMatrixChanged(oldMatrix, location->matrix);
    };
    // An affector drags the nodes inside its volume along with its moves.
    GetLocationHooks().moved[size_t(LocationMovedTarget::DMMAffector)] = [](Ren* ren, const VintraMath::Mat44& oldMatrix,
                                                                            LocationComp* location) {
        // The affector is given the old matrix and the whole location component, from which it can
        // work out how far it moved. Most entities have no affector, and for them the lookup is
        // the only cost.
        if (DMMAffectorComp* affector = gpDMMAffectorManager ? gpDMMAffectorManager->GetDMMAffectorComp(ren->renID) : nullptr)
            affector->OnMoved(oldMatrix, *location);
    };
    // A teleported character proxy drives its puppet afresh.
    GetLocationHooks().teleported[size_t(LocationTeleportStep::Destructible)] = [](Ren* ren, LocationComp*, int) {
        if (auto* comp = static_cast<DMMComp*>(ren->destructible); comp && comp->HasFlags(kDMMCharacterProxy))
            comp->mFlags |= kDMMFirstPuppetDrive;
    };
    // Back in the world: an object that was never taken out wakes as before,
    // one that was taken out only loses its removed mark.
    GetRenHooks().addDestructible = [](Ren* ren) {
        // A null pointer stays null through the cast, so an entity without a destructible object
        // is skipped. The object is enabled before it hears that it is back in the world, and that
        // order has to stay.
        if (auto* comp = static_cast<DMMComp*>(ren->destructible)) {
            comp->EnableObject();
            comp->OnAddedToWorld();
        }
    };
    GetRenHooks().removeDestructible = [](Ren* ren) {
        if (auto* comp = static_cast<DMMComp*>(ren->destructible))
            comp->OnRemovedFromWorld();
    };
}

void BindSplineHooks()
{
    GetLocationHooks().moved[size_t(LocationMovedTarget::Spline)] = [](Ren* ren, const VintraMath::Mat44&,
                                                                       LocationComp* location) {
        if (SplineComp* spline = gpSplineManager ? gpSplineManager->FindComp(ren->renID) : nullptr)
            spline->FollowLocation(location->matrix);
    };
    // A cloth follows its owner's moves and starts again from its pose after a teleport.
    GetLocationHooks().moved[size_t(LocationMovedTarget::Cloth)] = [](Ren* ren, const VintraMath::Mat44& oldMatrix,
                                                                      LocationComp* location) {
        // A move and a teleport reach the cloth separately. The move brings both matrices so that
        // the cloth can follow, while the teleport below brings none, because the distance covered
        // must not be taken for motion.
        if (ClothComp* cloth = gpClothManager ? gpClothManager->FindComp(ren->renID) : nullptr)
            cloth->NotifyMoved(oldMatrix, location->matrix);
    };
    GetLocationHooks().teleported[size_t(LocationTeleportStep::Cloth)] = [](Ren* ren, LocationComp*, int) {
        if (ClothComp* cloth = gpClothManager ? gpClothManager->FindComp(ren->renID) : nullptr)
            cloth->NotifyTeleported();
    };
    // The destruction sounds keep the game clock and preload their cues.
    Pixelux::GetSoundTableServices().gameTime = [] { return gEngineGameTime; };
    Pixelux::GetSoundTableServices().preloadCue = LookUpAudioCue;
    Pixelux::GetSoundTableServices().playCueAtPosition = [](uint32_t cue, const VintraMath::Vec4& at, float volume) {
        return gpAudioManager && gpAudioManager->PlayCueAtPosition(cue, at, volume);
    };
    // Cue hooks cull distant sounds from the active game camera's eye.
    SetCueHookEye(ActiveCameraEye);
    // Cue hooks ask the audio manager whether a definition loops and how many channels it plays.
    GetCueHookServices().isCueDefLooping = &AudioManager::IsCueDefLooping;
    GetCueHookServices().cueDefChannelCount = &AudioManager::GetCueDefChannelCount;
    // The cloth pulls its draw positions toward the active game camera's eye.
    GetClothServices().cameraEye = ActiveCameraEye;
    // The player and event-component reads of the cloth are bound by the game.
    SplineServices& services = GetSplineServices();
    services.loadGroupAtPoint = [](const VintraMath::Vec4& point) {
        const Sector* sector = FindSectorAtPoint(point, 0.0f);
        // Points outside all sectors answer -1, which is no valid load group, so a spline that
        // leaves the level's sectors can be told from one in group 0.
        return sector ? int(sector->loadGroup) : -1;
    };
    services.freeMcGuffinNode = [](void* node) {
        // The block is freed as the type it was defined with, which is looked up by its name. The
        // pointer must therefore be a visual-script node, as the definition system goes by that
        // type when it frees it.
        Def::DefinitionFreeBlock(node, Def::DefTypeFromName("DT_MCGUFFIN_NODE"), true);
    };
}

// Spline animation: the physics of the moved entity, its end message and the
// detach messages that stop it, the visible sectors and the player.
void BindSplineAnimHooks()
{
    SplineAnimServices& services = GetSplineAnimServices();
    services.frameTime = &gEngineFrameTime;
    // The physics functions of this table read the physics component without a test, so they are
    // meant for entities that have one. A body that can be keyframed is either a normal one or a
    // character or fixed body.
    services.physicsCanKeyframe = [](Ren* ren) { return ren->physics->HasPhysics() || ren->physics->IsCharacterOrHasFixedBody(); };
    services.physicsMakeAllKeyframed = [](Ren* ren) { ren->physics->MakeAllKeyframed(); };
    services.physicsMakeAllDynamic = [](Ren* ren) { ren->physics->MakeAllDynamic(); };
    services.physicsSetVelocity = [](Ren* ren, const VintraMath::Vec4& direction, float speed) {
        ren->physics->SetVelocity(direction, speed);
    };
    services.physicsSetAngularVelocityAll = [](Ren* ren, const VintraMath::Vec4& axis, float speed) {
        ren->physics->SetAngularVelocityAll(axis, speed);
    };
    services.physicsGetAngularVelocity = [](Ren* ren, VintraMath::Vec4& axis, float& speed) {
        ren->physics->GetAngularVelocityAxisAndSpeed(axis, speed);
    };
    // The affector's nodes take the velocity that carries them the distance in one frame.
    services.moveAffectorNodes = [](RenID ren, const VintraMath::Vec4& delta) {
        DMMAffectorComp* affector = gpDMMAffectorManager ? gpDMMAffectorManager->GetDMMAffectorComp(ren) : nullptr;
        if (affector && gEngineFrameTime > 0.0f) {
            // A move of 0.1 in a frame of 0.02 seconds gives a factor of 50 and a speed of 5. The
            // test above keeps a frame without time, such as a paused one, from dividing by zero,
            // and the nodes then keep the velocity they had.
            const float k = 1.0f / gEngineFrameTime;
            affector->SetLinearVelocity(VintraMath::Vec4(delta.x * k, delta.y * k, delta.z * k, 0.0f));
        }
    };
    services.playerPosition = [](VintraMath::Vec4& out) {
        // A missing manager, a missing player and a player without a position all come out as null
        // here, and out is then left untouched.
        const VintraMath::Vec4* at = gpPlayerManager ? RenGetPosition(gpPlayerManager->GetPlayerRen(0)) : nullptr;
        if (at)
            out = *at;
        return at != nullptr;
    };
    services.inSight = [](const LocationComp* location) {
        // The masks have one bit for each sector, and one shared bit is enough: 0110 against a
        // visible 0100 leaves 0100. An entity in no sector has mask 0 and could never match, so it
        // is counted as in sight.
        return location->sectors.sectors == 0 || (location->sectors.sectors & GetSectorSystem().visibleMask[0]) != 0;
    };
    services.registerDetachHandlers = [](RenID ren) {
        MessageComp* messages = gpGameMessageMgr ? gpGameMessageMgr->GetOrCreateMessageComp(ren) : nullptr;
        if (messages == nullptr)
            return false;
        // All five messages share one handler, which ignores the message and the sender and goes
        // by the receiver alone. To make another message stop the spline animation, its name is
        // all that has to be added.
        for (const char* type : {"MsgNotifyVurorPush", "MsgNotifyVurorGrip", "MsgNotifyVurorLightning",
                                 "MsgNotifyDMMFracture", "MsgNotifyDMMHitFracture"})
            messages->RegisterHandler(NameCrc(type), [](const GameMessage&, RenID, RenID receiver) {
                return gpSplineAnimManager ? gpSplineAnimManager->OnDetachMessage(receiver) : true;
            });
        return true;
    };
    services.sendSplineEnd = [](RenID ren, int32_t track, int32_t behavior) {
        if (gpGameMessageMgr)
            gpGameMessageMgr->SendMessage(MsgNotifySplineEnd(track, behavior), ren, ren);
    };
}

void BindEngineRenHooks()
{
    using S = RenDestroyStep;
    using A = RenDestroyAllStep;
    // Managers whose methods have names of their own are bound by hand, with the null test
    // BindComponentRemoval would have written. The others go through that template below. A new
    // manager needs both its single and its whole-world step, or its components outlive their
    // entities.
    SetRenDestroyStep(S::AIManager, [](RenID ren) {
        if (gpAIManager)
            gpAIManager->DestroyAIComp(ren);
    });
    SetRenDestroyAllStep(A::AIManager, [](bool) {
        if (gpAIManager)
            gpAIManager->DestroyAll();
    });
    SetRenDestroyStep(S::SocialManager, [](RenID ren) {
        if (gpSocialManager)
            gpSocialManager->DestroySocialComp(ren);
    });
    SetRenDestroyAllStep(A::SocialManager, [](bool) {
        if (gpSocialManager)
            gpSocialManager->DestroyAll();
    });
    BindComponentRemoval<&gpAttachmentManager, S::AttachmentManager, A::AttachmentManager>();
    BindComponentRemoval<&gpAttacheeManager, S::AttacheeManager, A::AttacheeManager>();
    BindComponentRemoval<&gpAnimationManager, S::AnimationManager, A::AnimationManager>();
    BindComponentRemoval<&gpSplineManager, S::SplineManager, A::SplineManager>();
    BindComponentRemoval<&gpSplineAnimManager, S::SplineAnimManager, A::SplineAnimManager>();
    BindComponentRemoval<&gpMobilityManager, S::MobilityManager, A::MobilityManager>();
    BindComponentRemoval<&gpCoverPointManager, S::CoverPointManager, A::CoverPointManager>();
    BindComponentRemoval<&gpProjectileManager, S::ProjectileManager, A::ProjectileManager>();
    BindComponentRemoval<&gpVurorGripManager, S::VurorGripManager, A::VurorGripManager>();
    BindComponentRemoval<&gpDMMManager, S::DMMManager, A::DMMManager>();
    BindComponentRemoval<&gpMeshJiggleManager, S::MeshJiggleManager, A::MeshJiggleManager>();
    BindComponentRemoval<&gpClothManager, S::ClothManager, A::ClothManager>();
    BindComponentRemoval<&gpVolumeManager, S::VolumeManager, A::VolumeManager>();
    BindComponentRemoval<&gpVfxManager, S::VfxManager, A::VfxManager>();
    BindComponentRemoval<&gpPlayerManager, S::PlayerManager, A::PlayerManager>();
    BindComponentRemoval<&gpDisplayManager, S::DisplayManager, A::DisplayManager>();
    DisplayHooks& display = GetDisplayHooks();
    // The display hooks are one shared table. This function and the binders called below each fill
    // a part of it, and toolMode was already set earlier in MorvekCreateManagers, so the table
    // must not be replaced as a whole.
    display.frameTime = &gEngineFrameTime;
    display.findModelAsset = &MorvekEngine::FindModelAsset;
    display.queueAddModelInstance = &GameVisibilitySystem::QueueAddModelInstance;
    display.queueRemoveModelInstance = &GameVisibilitySystem::QueueRemoveModelInstance;
    // A released instance takes its projected decals with it; the scene pass draws the others.
    display.removeInstanceDecals = [](ModelInstance* instance) { fx::DecalMgr::Get()->RemoveModelInstance(instance); };
    SetProjectedDecalDrawer([](uint32_t viewBit) { fx::DecalMgr::Get()->DrawProjected(viewBit); });
    // A new model instance brings the entity's bodies from its physics asset.
    display.releaseRigidBodies = [](Ren* ren) {
        if (ren->physics)
            ren->physics->RecreateBodies();
    };
    BindRendererDisplayHooks(display);
    BindAnimationHooks(display);
    BindAttachmentHooks(display);
    BindDestructionHooks(display);
    BindSplineHooks();
    BindSplineAnimHooks();
    // A world unload that keeps no physics data also lets the scaled bodies go.
    SetRenDestroyStep(S::PhysicsManager, [](RenID ren) {
        if (gpPhysicsManager)
            gpPhysicsManager->DestroyComp(ren);
    });
    SetRenDestroyAllStep(A::PhysicsManager, [](bool retainPhysicsData) {
        // The flag is turned round on the way: the step is told what to keep, and the manager what
        // to let go. Retaining the data, true, therefore becomes false here. The other steps in
        // this function ignore the flag.
        if (gpPhysicsManager)
            gpPhysicsManager->DestroyAllComps(!retainPhysicsData);
    });
    BindComponentRemoval<&gpEdgeSystemManager, S::EdgeSystemManager, A::EdgeSystemManager>();
    BindEdgeSystemHooks();
    // The baked destruction animations go in the affectors' step: with their entity and with the world.
    SetRenDestroyStep(S::DMMAffectorManager, [](RenID ren) {
        // Two managers share this step, and each is tested on its own, so one of them may be gone
        // while the other still cleans up. The whole-world step below keeps the same order.
        if (gpDMMAffectorManager)
            gpDMMAffectorManager->DestroyComp(ren);
        if (gpDMMAnimManager)
            gpDMMAnimManager->DestroyComp(ren);
    });
    SetRenDestroyAllStep(A::DMMAffectorManager, [](bool) {
        if (gpDMMAffectorManager)
            gpDMMAffectorManager->DestroyAllComps();
        if (gpDMMAnimManager)
            gpDMMAnimManager->DestroyAllComps();
    });
    BindComponentRemoval<&gpBreakableManager, S::BreakableManager, A::BreakableManager>();
    BindComponentRemoval<&gpCheckpointManager, S::CheckpointManager, A::CheckpointManager>();
    BindComponentRemoval<&gpRewardManager, S::RewardManager, A::RewardManager>();
    BindComponentRemoval<&gpSpawnerManager, S::SpawnerManager, A::SpawnerManager>();
    SetRenDestroyStep(S::MeleeWeaponManager, [](RenID ren) {
        if (gpMeleeWeaponManager)
            gpMeleeWeaponManager->DestroyMeleeWeaponComp(ren);
    });
    SetRenDestroyAllStep(A::MeleeWeaponManager, [](bool) {
        if (gpMeleeWeaponManager)
            gpMeleeWeaponManager->DestroyAll();
    });
    // Hiding a character hides the blades that hang on it; showing it lights them again.
    display.setMeleeWeaponHidden = [](RenID ren, bool hidden) {
        return gpMeleeWeaponManager && gpMeleeWeaponManager->SetWeaponHidden(ren, hidden);
    };
    GetAttachmentServices().setMeleeWeaponVisible = [](RenID ren, bool visible) {
        // The hook speaks of visible and the manager of hidden, so the value is negated.
        // setMeleeWeaponHidden above reaches the same function without the negation.
        return gpMeleeWeaponManager && gpMeleeWeaponManager->SetWeaponHidden(ren, !visible);
    };
    SetRenDestroyStep(S::MoveSetManager, [](RenID ren) {
        if (gpMoveSetManager)
            gpMoveSetManager->DestroyMoveSetStateMachine(ren);
    });
    SetRenDestroyAllStep(A::MoveSetManager, [](bool) {
        if (gpMoveSetManager)
            gpMoveSetManager->DestroyAll();
    });
    SetRenDestroyStep(S::ScriptManager, [](RenID ren) {
        if (gpScriptManager)
            gpScriptManager->DestroyScriptComp(ren);
    });
    SetRenDestroyAllStep(A::ScriptManager, [](bool) {
        if (gpScriptManager)
            gpScriptManager->DestroyAll();
    });
    SetRenDestroyStep(S::CharacterManager, [](RenID ren) {
        if (gpCharacterManager)
            gpCharacterManager->DestroyCharacterComp(ren);
    });
    SetRenDestroyAllStep(A::CharacterManager, [](bool) {
        if (gpCharacterManager)
            gpCharacterManager->DestroyAll();
    });
    SetRenDestroyStep(S::EventManager, [](RenID ren) {
        if (gpEventManager)
            gpEventManager->DestroyEventComp(ren);
    });
    SetRenDestroyAllStep(A::EventManager, [](bool) {
        if (gpEventManager)
            gpEventManager->DestroyAll();
    });
    SetRenDestroyStep(S::ObjectiveManager, [](RenID ren) {
        if (gpObjectiveManager)
            gpObjectiveManager->DestroyComp(ren);
    });
    SetRenDestroyStep(S::FinishingMoveManager, [](RenID ren) {
        if (gpFinishingMoveManager)
            gpFinishingMoveManager->DestroyFinishingMoveComp(ren);
    });
    SetRenDestroyAllStep(A::NonKivraUIReset, [](bool) {
        if (gpTargetingManager)
            gpTargetingManager->ResetNonKivraUI();
    });
    SetRenDestroyAllStep(A::SiteManager, [](bool) {
        if (gpSiteManager)
            gpSiteManager->DestroyAllComps();
    });
    // An entity's audio-event registration goes with its audio.
    SetRenDestroyStep(S::AudioManager, [](RenID ren) {
        if (gpAudioManager)
            gpAudioManager->DestroyAudioComp(ren);
        if (gpAudioEventManager)
            gpAudioEventManager->DestroyComp(ren);
    });
    SetRenDestroyAllStep(A::AudioManager, [](bool) {
        if (gpAudioManager)
            gpAudioManager->DestroyAll();
        if (gpAudioEventManager)
            gpAudioEventManager->DestroyAllComps();
    });
    // An entity placed or moved by the game takes its bodies along; the moves
    // that come from the bodies themselves do not notify the physics.
    GetLocationHooks().moved[size_t(LocationMovedTarget::Physics)] = [](Ren* ren, const VintraMath::Mat44&, LocationComp*) {
        if (ren->physics)
            ren->physics->SetTransformFromLocation();
    };
    // A moved model is drawn at its new place, lit by the zone it is in now.
    GetLocationHooks().moved[size_t(LocationMovedTarget::Display)] = [](Ren* ren, const VintraMath::Mat44&, LocationComp*) {
        if (ren->display)
            ren->display->UpdateMobileSectors();
    };
    // An entity whose physical behaviour holds a body is aimed at where the
    // body's root part is.
    GetLocationHooks().physicalBodyCentre = [](const Ren* ren, VintraMath::Vec4& out) {
        const AnimationComp* comp = BehaviorBodyOf(ren->renID);
        // Part 0 is the root of the body. BehaviorBodyOf has made sure that there is at least one
        // part, but the part itself can still be null, and then the caller falls back on the
        // entity's own place.
        const MorvekPhysicsEntity_Base* root = comp ? comp->GetPhysicalPart(0) : nullptr;
        if (root == nullptr)
            return false;
        VintraMath::Mat44 at;
        root->GetTransform(at);
        out = VintraMath::Vec4(at.m[3][0], at.m[3][1], at.m[3][2], 1.0f);
        return true;
    };
    GetLocationHooks().moved[size_t(LocationMovedTarget::Animation)] = [](Ren* ren, const VintraMath::Mat44&, LocationComp*) {
        if (AnimationComp* comp = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren->renID) : nullptr)
            comp->OnLocationChanged();
    };
    GetLocationHooks().moved[size_t(LocationMovedTarget::Volume)] = [](Ren* ren, const VintraMath::Mat44&, LocationComp*) {
        if (gpVolumeManager)
            gpVolumeManager->UpdateCompBroadphase(ren->renID);
    };
    BindGameCompVolumeEvents();
    SetRenDestroyStep(RenDestroyStep::GameMessageMgr, [](RenID ren) {
        if (gpGameMessageMgr)
            gpGameMessageMgr->DestroyMessageComp(ren);
    });
    SetRenDestroyAllStep(RenDestroyAllStep::GameMessageMgr, [](bool) {
        if (gpGameMessageMgr)
            gpGameMessageMgr->DestroyAllMessageComps();
    });
    SetRenDestroyStep(RenDestroyStep::GameManager, [](RenID ren) {
        if (gpGameManager)
            gpGameManager->DestroyGameComp(ren);
    });
    SetRenDestroyAllStep(RenDestroyAllStep::GameManager, [](bool) {
        if (gpGameManager)
            gpGameManager->DestroyAllGameComps();
    });
    GetLocationHooks().frameTime = &gEngineFrameTime;
    BindSectorLocationHooks();
    GetLightRendererHooks().gameTime = &gEngineGameTime;
    GetLightRendererHooks().visibleSectors = [] { return GetSectorSystem().visibleMask[0]; };
    GetLightRendererHooks().resetGlobalLights = [] { GetRenderGlobals().ResetGlobalLights(); };
    GetLightRendererHooks().globalColours = GetRenderGlobals().globalLights;
    GetLightRendererHooks().visibilityFlags = GameVisibilitySystem::ResetRequestedFlag();
    GetLightRendererHooks().submitLights = [](Light* const* lights, int count) {
        // A negative count becomes 0 before the conversion; cast directly, -1 would turn into more
        // than four thousand million lights.
        SubmitLights(lights, count > 0 ? uint32_t(count) : 0u);
    };
    SetLightTwinRelease(&GameVisibilitySystem::QueueDestroyLight);
    SetRenDestroyStep(RenDestroyStep::GameHooksDestroyComp, [](RenID ren) {
        if (gpGameHooks)
            gpGameHooks->DestroyComp(ren);
    });
    // An entity's bodies are in the physics world while it is in the game's.
    GetRenHooks().addPhysicsToWorld = [](Ren* ren, const VintraMath::Vec4& position) {
        if (ren->physics)
            ren->physics->OnAddedToWorld(&position);
    };
    GetRenHooks().removePhysicsFromWorld = [](Ren* ren) {
        if (ren->physics)
            ren->physics->OnRemovedFromWorld();
    };
    GetRenHooks().gameDestroyAllRens = [] {
        if (gpGameHooks)
            gpGameHooks->DestroyAllRens();
    };
}

// Every manager made here, so that MorvekDestroyManagers can free them.
std::vector<void (*)()>& ManagerDestroyers()
{
    // The list is made at its first use, so it is ready whenever the first manager is created.
    // MorvekDestroyManagers empties it, which lets a second engine in the same process start with
    // a fresh one.
    static std::vector<void (*)()> destroyers;
    return destroyers;
}

template <auto Global>
void DestroyManager()
{
    // Deleting a null pointer does nothing, so running a destroyer twice is harmless. Clearing the
    // global is what switches off the hooks that test it.
    delete *Global;
    *Global = nullptr;
}

// Makes the manager into its global pointer.
template <auto Global>
void Create()
{
    using Manager = std::remove_pointer_t<std::remove_pointer_t<decltype(Global)>>;
    // A manager left from an earlier engine goes before the new one is made. If the same manager
    // is created twice in one run, two destroyers are listed, and the second finds null and does
    // nothing.
    delete *Global;
    *Global = new Manager;
    // The order of these entries is the order of creation. As they are run backwards, a manager
    // can rely on those created before it until its own destructor has finished.
    ManagerDestroyers().push_back(DestroyManager<Global>);
}

} // namespace

namespace {

// The destruction manager, with its options and module switches. The kit
// object it starts stays for the process; the manager goes with the engine
// like the others. The activation heap is its default, and no option of this
// build turns it off (the destruction option word goes to the physics creation).
void CreateDestructionManager(const EngineStartupOptions& options)
{
    delete gpDMMManager;
    // The constructor takes arguments, so Create cannot be used here. The steps are the same all
    // the same: delete the old one, make the new one, and list the destroyer. Leaving out the last
    // would leak the manager.
    gpDMMManager = new DMMManager(options.destructionEnabled, unsigned(options.DestructionMode()), true);
    gpDMMManager->SetProxySwitches(true, true, true);
    gpDMMManager->SetTetProxiesEnabled(true);
    ManagerDestroyers().push_back(DestroyManager<&gpDMMManager>);
}

} // namespace

void* MorvekEngine::operator new(size_t size) { return EngineAllocate(size, "MorvekEngine"); }
// Must stay the partner of operator new above: the memory comes from the engine's own allocator
// and has to return there.
void MorvekEngine::operator delete(void* block) { EngineFree(block); }

MorvekEngine::MorvekEngine()
{
    // The systems below the root reach the engine through this; it answers
    // for whichever engine is current, so it stays installed.
    Morvek::InstallEngineAccess(&MorvekEngineAccess());
}

MorvekEngine::~MorvekEngine()
{
    // What depends on the physics goes first here, then the world, then the manager, and last the
    // memory they worked in. Each step below relies on the one after it still being there.
    delete screenEffects;
    BehaviorData::Shutdown(physicsWorld);  // its agents and filter are in the world
    if (trackedPhysics) {
        // Constraints tie bodies together, so they are destroyed before the bodies. The object is
        // then taken off the manager's two listener lists before it is deleted, or the manager
        // would go on calling into freed memory.
        trackedPhysics->DestroyConstraints();
        trackedPhysics->DestroyEntities();
        if (physicsManager) {
            physicsManager->RemoveEntityListener(trackedPhysics);
            physicsManager->RemoveConstraintListener(trackedPhysics);
        }
        delete trackedPhysics;
    }
    delete collisionFilter;
    delete soundCollisionListener;
    delete attackerCollisionListener;
    // The collision system keeps a plain pointer to the world, so it is cleared before the world
    // is deleted. The comparison leaves the pointer alone if it already belongs to another world.
    if (CollisionSystem::GetWorld() == physicsWorld)
        CollisionSystem::SetWorld(nullptr);
    delete physicsWorld;
    delete physicsManager;
    // This block was handed to the manager and, for the workers, to the world. It can be freed
    // only after both are gone.
    jov_free(physicsMemory);
    if (input) {
        // The platform's movie code holds a pointer to the input, so that is withdrawn before the
        // input is shut down and deleted. The handler follows last because the input was given a
        // pointer to it.
        PlatformWrapperDX::Instance().SetMovieInput(nullptr);
        input->Shutdown();
        delete input;
    }
    delete inputHandler;
    jov::Scheduler::Destroy();
}

void MorvekPlaceWindow(const EngineStartupOptions& options, int screenWidth, int screenHeight, int* x, int* y)
{
    *x = options.windowX;
    *y = options.windowY;
    // Centring needs -1 in both coordinates. If one of them is set, both are taken as they are, so
    // -1 and 100 place the window at exactly these values.
    if (options.windowX != -1 || options.windowY != -1)
        return;
    // Whole-number arithmetic: a width of 1280 gives 720 at 16:9 and 960 at 4:3. Multiplying
    // before dividing keeps the result exact where it can be.
    const int windowHeight = options.wideScreen ? options.windowWidth * 9 / 16 : options.windowWidth * 3 / 4;
    // A screen wider than 1.9 to 1 is taken for two side by side, and the window is centred on the
    // left half. At 3840 by 1080 the ratio is 3.56 and the width used 1920, so a 1280 by 720
    // window lands at 320, 180. A 1920 by 1080 screen, at 1.78, is used whole.
    const bool doubleWide = screenHeight > 0 && double(screenWidth) / double(screenHeight) > 1.9;
    const int width = doubleWide ? screenWidth / 2 : screenWidth;
    *y = (screenHeight - windowHeight) / 2;
    *x = (width - options.windowWidth) / 2;
}

void MorvekExitProcess(int code)
{
    // Flushes all open output streams. It has to be done by hand because _exit below ends the
    // process without flushing them and without running static destructors or exit handlers.
    // Callers can rely on this function not coming back.
    std::fflush(nullptr);
    GameDisplay::SwitchMode(GameDisplay::kModeNone);
    QEL::ShutdownCore();
    _exit(code);
}

void MorvekReadEngineSettings(MorvekEngine* engine)
{
    static const uint32_t key = NameCrc("Plenk\\EngineSettings\\DefaultSettings.engine.xml");
    // The asset is locked once for each engine, and this keeps a second call from locking it
    // again. The lock is not released here, so the settings pointer stays usable after the
    // function has returned.
    if (engine->engineSettings)
        return;
    AutoLockDefAsset::LockAsset(key, int(ASSET_TYPE_ENGINE), &engine->engineSettings);
}

void MorvekApplyStartupOptions(MorvekEngine* engine, const EngineStartupOptions& options)
{
    engine->fixedFrameRate = float(options.frameRate);
    engine->noAudio = options.noAudio;
    gEngineAudioOff = options.noAudio;
    engine->noAudioMixing = options.noAudioMixing;
    engine->hudAllowed = !options.hudDisabled;
    engine->currentLevelArgument = options.levelArgument;
    MorvekGfx* gfx = gpMorvekGfx;
    if (gfx) {
        // The count is rounded down to a power of two: for 6 the loop goes from 1 to 2 to 4 and
        // stops, because 8 would exceed it. A request of 1 or a device without multisampling
        // leaves the graphics object's value unchanged.
        if (options.sampleCount > 1 && gfx->supportsMultisample) {
            int samples = 1;
            while (samples * 2 <= options.sampleCount)
                samples *= 2;
            gfx->sampleCount = samples;
        }
        if (options.renderLevel >= 0)
            gfx->renderLevel = std::min(options.renderLevel, kMaxRenderLevel);
        gfx->passSwitchA = options.passSwitchA;
        gfx->passSwitchB = options.passSwitchB;
        // The first value decides for all four. If it lies between 0 and 1 the whole set is
        // copied, and any other value means that no override was given.
        if (options.renderOverride[0] >= 0.0f && options.renderOverride[0] <= 1.0f)
            std::copy(options.renderOverride, options.renderOverride + 4, gfx->overrideSet);
        gfx->scaleValue = options.bloomScaleMode == 1 || options.bloomScaleMode == 2 ? 2.0f : 0.0f;
        gfx->passSwitchC = options.passSwitchC;
        // This has to follow the assignments above, because it overrules them: with post effects
        // off, the three pass switches are false whatever the single options say.
        if (!options.postEffectsEnabled) {
            gfx->passSwitchA = gfx->passSwitchB = gfx->passSwitchC = false;
            gfx->scaleValue = 0.0f;
            std::fill(gfx->effectValues, gfx->effectValues + 3, 0.0f);
        }
    }
    // Before the renderer makes its targets: the shadow map and masks follow the switch.
    if (MorvekRenderer* renderer = gpMorvekRenderer)
        renderer->GetFrameContext().shadows.enabled = options.shadowsEnabled && options.postEffectsEnabled;
    ReadTextureClampList(engine, options.textureClampFile);
    engine->idleTimeLimit = options.idleTimeLimit;
}

namespace {

// A script collision listener's contact, told to its entity when the entity
// takes messages; the entity that touched it is the sender.
void NotifyScriptCollision(uint32_t owner, const float point[3], float speed, uint32_t collider,
                           MorvekPhysicsEntity_Base* colliderEntity)
{
    if (gpGameMessageMgr == nullptr || gpGameMessageMgr->FindMessageComp(owner) == nullptr)
        return;
    // The collider serves twice, inside the message as the body that touched and as the sender.
    // The fourth component of the point is 0 here.
    gpGameMessageMgr->SendMessage(
        MsgNotifyCollision(VintraMath::Vec4(point[0], point[1], point[2], 0.0f), speed, collider, colliderEntity), owner,
        collider);
}

// Bodies and character proxies carry their entity's handle; a stale one finds nothing.
Morvek::Ren* CollisionRenOfEntity(const MorvekPhysicsEntity_Base* entity)
{
    return entity ? Morvek::RenGetRecord(entity->owner) : nullptr;
}
Morvek::Ren* CollisionRenOfCharacter(const MorvekPhysicsPhantomObject* character)
{
    return character ? Morvek::RenGetRecord(character->owner) : nullptr;
}
Morvek::Ren* CollisionRenOfHandle(uint32_t ren) { return Morvek::RenGetRecord(ren); }
Morvek::Ren* CollisionRenOfSlot(uint32_t slot)
{
    Morvek::RenTable& table = Morvek::GetRenTable();
    // A slot is a position in the table and not a handle, so there is no check that the entity in
    // it is alive or the one the caller once knew. The test only keeps the index inside the table,
    // and the caller must judge the record.
    return table.records && slot < table.capacity ? &table.records[slot] : nullptr;
}

// The collision system asks the entity table for the Rens of what its casts
// hit and counts deferred answers' lifetimes in game time. A cast that
// ignores a Ren with its attachments passes over what it carries that has
// physics, down the attachment tree.
void ConnectCollisionSystem(MorvekEngine* engine)
{
    CollisionSystem::Hooks hooks;
    hooks.renOfEntity = CollisionRenOfEntity;
    hooks.renOfCharacter = CollisionRenOfCharacter;
    hooks.renOfHandle = CollisionRenOfHandle;
    hooks.renOfSlot = CollisionRenOfSlot;
    hooks.attachedRens = [](uint32_t ren, uint32_t* out, int capacity) {
        return gpAttachmentManager ? gpAttachmentManager->AttachedRens(ren, out, capacity) : 0;
    };
    hooks.hasPhysics = [](uint32_t ren) {
        const Morvek::Ren* record = Morvek::RenGetRecord(ren);
        return record != nullptr && record->physics != nullptr;
    };
    BindDestructionCasts(hooks);
    hooks.gameTime = &gEngineGameTime;
    // The table is complete at this point, including the destructible casts added just above. The
    // world follows it, so that a cast finds its hooks in place as soon as there is a world to
    // cast into.
    CollisionSystem::SetHooks(hooks);
    CollisionSystem::SetWorld(engine->physicsWorld);
    ConnectCollisionTagger();
}

} // namespace

void MorvekCreatePhysics(bool flag)
{
    // The engine is read from the global and used without a test, so MorvekCreateEngine must have
    // set it. This function is to be called once for each engine, as it overwrites the physics
    // pointers without freeing earlier ones.
    MorvekEngine* engine = gpMorvekEngine;
    engine->physicsManager = new MorvekPhysicsManager_Havok;
    engine->physicsMemory = static_cast<uint8_t*>(jov_alloc(16, MorvekEngine::kPhysicsMemorySize, 10, "Havok", __FILE__, __LINE__));
    engine->physicsMemorySize = int(MorvekEngine::kPhysicsMemorySize);
    // The block is shared out: the manager gets the first kPhysicsManagerShare bytes and the
    // world's workers the rest, through SetWorkerMemory below. The two parts must add up to
    // kPhysicsMemorySize, so changing the share moves the boundary for both.
    engine->physicsManager->Init(engine->physicsMemory, MorvekEngine::kPhysicsManagerShare, flag, PhysicsAlloc, PhysicsFree);
    engine->physicsManager->SetSortCollisionEvents(false);
    engine->trackedPhysics = new MorvekEngine::TrackedPhysics;
    // The listener is registered before the world exists, so that it hears of everything created
    // from here on. It collects the bodies and constraints that the engine's destructor later
    // destroys.
    engine->physicsManager->AddEntityListener(engine->trackedPhysics);
    engine->physicsManager->AddConstraintListener(engine->trackedPhysics);
    engine->physicsWorld = new MorvekPhysicsWorld_Havok;
    engine->physicsWorld->SetStepCallback(MorvekPhysicsStepCallback);
    engine->physicsWorld->InitDefault();
    engine->physicsWorld->SetWorkerMemory(engine->physicsMemory + MorvekEngine::kPhysicsManagerShare,
                                     MorvekEngine::kPhysicsMemorySize - MorvekEngine::kPhysicsManagerShare);
    // The filter and the two listeners follow one pattern: make, initialise, then add to the
    // world. The world may call them once they are added, so the initialisation must come first.
    // The engine owns all three and deletes them in its destructor.
    engine->collisionFilter = new RenCollisionFilter;
    engine->collisionFilter->Initialize();
    engine->physicsWorld->AddCollisionFilter(engine->collisionFilter);
    engine->attackerCollisionListener = new AttackerCollisionListener;
    engine->attackerCollisionListener->Init();
    engine->physicsWorld->AddCollisionListener(engine->attackerCollisionListener);
    engine->soundCollisionListener = new SoundCollisionListener;
    engine->soundCollisionListener->Init();
    engine->physicsWorld->AddCollisionListener(engine->soundCollisionListener);
    Morvek::RenScriptCollisionListener::SetNotifier(NotifyScriptCollision);
    // Comes last because it hands the finished world to the collision system.
    ConnectCollisionSystem(engine);
}

void MorvekCreateManagers(MorvekEngine* engine, const EngineStartupOptions& options, int, int)
{
    MorvekGfx* gfx = gpMorvekGfx;
    gEngineGameState = kGameStateStart;
    MorvekRenderer::Create();
    fx::TransitionManager::Create();

    engine->packBuildMode = options.packBuildMode;
    engine->cargoBuildMode = options.cargoBuildMode;
    engine->catalogBuildMode = options.catalogBuildMode;
    // Any of the three build modes puts the display into tool mode. The display hooks are set
    // here, long before BindEngineRenHooks fills the rest, so that models loaded in between
    // already see it.
    GetDisplayHooks().toolMode = engine->packBuildMode || engine->cargoBuildMode || engine->catalogBuildMode;
    engine->targetPlatform = options.targetPlatform;
    jov::Scheduler::Create(kTaskLists);

    if (gpGameHooks)
        gpGameHooks->RegisterVisualScriptBlocks();
    // The game's own blocks were registered just above, so the written documentation covers them
    // too. This branch never goes on to make a device: the process ends here, with code 0 even if
    // the file could not be written.
    if (options.documentBlocks) {
        if (!McGuffinSystem::WriteBlockDocumentation(options.documentPath))
            std::fprintf(stderr, "The visual-script block documentation could not be written to \"%s\".\n", options.documentPath);
        MorvekExitProcess(0);
    }

    engine->screenEffects = new ScreenEffectMgr;
    GetVisualEffectMgr()->SetCommandDelegate(ExecVfxCmd);
    fx::GetSequencerSoundServices().isPaused = [] { return gpAudioManager && gpAudioManager->IsPaused(); };
    // One-shot effects of the game's systems (a breakable's break effect) start where they happen.
    GetQuorvaneServices().triggerEffect = [](uint32_t effect, const VintraMath::Vec4& position) {
        VintraMath::Mat44 at = VintraMath::Mat44::Identity();
        // Effects are placed by matrix, so the position goes into the fourth row of an identity
        // and the effect starts unturned.
        at.m[3][0] = position.x, at.m[3][1] = position.y, at.m[3][2] = position.z;
        GetVisualEffectMgr()->Trigger(effect, at, nullptr, -1.0f);
    };
    // The player's hits bring up the victim's status bar.
    GetQuorvaneServices().showHitMarker = [](RenID victim) {
        if (gpTargetingManager)
            gpTargetingManager->NotifyEnemyHit(victim);
    };
    GetQuorvaneServices().stopAllEffects = [](RenID ren) {
        if (VfxComp* comp = gpVfxManager ? gpVfxManager->FindComp(ren) : nullptr)
            comp->StopAll();
    };
    MorvekReadEngineSettings(engine);

    // Has to run before the device is created below and before the renderer starts, since it
    // settles the sample count, the passes and the shadows they are built with.
    MorvekApplyStartupOptions(engine, options);
    engine->viewCount = options.viewCount;
    if (options.viewportOverride)
        gfx->SetViewportOverride(options.viewportX, options.viewportY, options.width, options.height);

    DeviceSettings device;
    char title[kMaxTitle + 1] = {};
    Tessary::Win::GetTitle(title, sizeof title);
    device.title = title;
    device.width = options.width;
    device.height = options.height;
    device.windowed = !options.fullScreen;
    device.displayMode = options.offscreenDevice ? 2 : 0;
    // These come from SetWindowPosition, which MorvekCreateEngine called with the place
    // MorvekPlaceWindow worked out, and not from the options directly.
    device.windowX = gfx->windowX;
    device.windowY = gfx->windowY;
    device.scratchSize = options.rendererScratch;
    // Nothing can be shown without a device, so this ends the process with its own exit code and
    // does not return an error. The code after it may take the device for granted.
    if (!gfx->CreateDevice(device)) {
        std::fprintf(stderr, "The Direct3D device could not be created (%d x %d).\n", options.width, options.height);
        MorvekExitProcess(kExitDeviceFailure);
    }

    // While a movie plays, its service step updates the loading screen's text.
    PlatformWrapperDX::Instance().SetAssetCallbacks(MorvekLoadingScreenText, MorvekDrawLoadingIcon, MorvekLoadingScreenSkipRefused);
    engine->inputHandler = new MorvekEngineInputHandler;
    // The input is made after the device because Initialize is given the top-level window of the
    // device.
    engine->input = new MorvekInput;
    MorvekInput& input = *engine->input;
    // The maps bind the pad only: keyboard and mouse reach the game through
    // the keyboard-and-mouse virtual pad.
    input.Initialize(true, false, true, true, true, MorvekTopLevelWindow(Morvek::Device::Instance()->GetWindow()));
    input.AddInputHandler(engine->inputHandler);   // movies poll it for skips while their job holds it
    for (int controller = 0; controller < MorvekInput::kControllers; ++controller)
        for (int stick = 0; stick < 2; ++stick) {
            // Both axes of both sticks get the same threshold, and all controllers are set whether
            // or not one is connected, so a pad plugged in later behaves the same.
            input.SetDeadZoneX(options.stickThreshold, controller, stick);
            input.SetDeadZoneY(options.stickThreshold, controller, stick);
        }
    // Maps of the second folder are found first.
    input.AddInputMapFolder("Shared/Assets/InputMaps/");
    input.AddInputMapFolder("Plenk/runtime/inputMaps/");
    MorvekPreloadInputMaps();
    // The maps can be pushed only now that both folders are known and the maps are preloaded. The
    // second controller gets its map only in a two-player game.
    input.PushInputMap("default", 0);
    if (options.twoPlayers)
        input.PushInputMap("default", 1);
    input.PushInputMap("fx", 0);
    if (options.cameraAltStart)
        input.PushInputMap("flycamera", 0);   // the fly camera's actions on the virtual pad
    input.SetKeyboardMode(static_cast<uint32_t>(options.inputModeA));
    input.SetMouseMode(static_cast<uint32_t>(options.inputModeB));
    input.SetJoystickMode(static_cast<uint32_t>(options.inputModeC));
    if (options.toggleControllerOption) {
        input.ToggleYAxisInverted(0, 1);
        if (options.twoPlayers)
            input.ToggleYAxisInverted(1, 1);
    }
    if (options.inputFlagB)
        input.SetRumbleDisabled(true);
    input.SetMouseBounds(options.width, options.height, 0);
    // A first update with a small step that is not zero, so that the input has a state before
    // anything asks for it.
    input.Update(0.001f);
    engine->twoPlayers = options.twoPlayers;
    engine->checkpointRestartInPlace = options.checkpointRestartInPlace;
    engine->activityLog = options.activityLog;
    engine->frameClock = options.frameClock;
    engine->fixedRandomSeed = options.fixedRandomSeed;
    engine->randomSeed = options.randomSeed;
    engine->spareModels = options.spareModels;
    // A fixed seed also fixes the choice of loading hints, so two runs with the same seed look
    // alike from the first loading screen on.
    if (options.fixedRandomSeed)
        MorvekSetLoadingHintSeed(options.randomSeed);

    gpManagersRegistry = new ManagersRegistry;
    GameSpecificHooks* hooks = gpGameHooks;
    // The registry calls back into the game to load its managers. The hooks pointer is captured as
    // a copy and may be null for an engine without a game, in which case the callback does
    // nothing.
    gpManagersRegistry->Initialize(hooks ? hooks->GetGamePlugIn() : nullptr, [hooks] {
        if (hooks)
            hooks->LoadManagers();
    });
    if (hooks)
        hooks->ParseStartupOptions(&options);

    Create<&gpRegionManager>();
    Create<&gpMeshJiggleManager>();
    Create<&gpFullScreenEffectsMgr>();
    Create<&gpDisplayManager>();
    Create<&gpLightManager>();
    Create<&gpClothManager>();

    gfx->playerCount = options.playerCount;
    gfx->splitLayout = options.splitLayout;
    gfx->iblEnabled = options.iblEnabled;
    // The renderer is initialised after the display, light and cloth managers exist and after the
    // player count and layout are set. A failure ends the process in the same way as a missing
    // device.
    if (!gfx->Init()) {
        std::fprintf(stderr, "The renderer could not be initialised.\n");
        MorvekExitProcess(kExitDeviceFailure);
    }
    gfx->RebuildShadowPasses();   // Init loaded the default materials
    gfx->debugFontSize = 14;
    const float fontColour[4] = {1.0f, 0.2f, 0.4f, 1.0f};
    std::copy(fontColour, fontColour + 4, gfx->debugFontColour);
    LoadDebugFonts("Tahoma", gfx->debugFontSize);
    // These must be set before ApplyProjectionForViews runs below, as it takes the planes from
    // here for the camera.
    gfx->nearPlane = 0.15f;
    gfx->farPlane = 1000.0f;
    gfx->fieldOfView = 45.0f;
    gfx->aspectRatio = options.height > 0 ? float(options.width) / float(options.height) : 4.0f / 3.0f;

    char language[kMaxLanguage + 1] = {};
    Tessary::Win::GetLanguage(language, sizeof language);
    // The language has to be known before LoadStringTables and StartAudioLibrary further down,
    // which both depend on it.
    gpRegionManager->SetLanguage(language);

    engine->cameras.Create(options);
    if (gpGameHooks)
        gpGameHooks->LoadGamePrefs();
    engine->cameras.controller = new QVCameraController;
    PreloadCameraShakes();
    // Comes after the cameras are created, since it writes the projection into the active one.
    // Called earlier it would only set the engine's angle and ratio.
    ApplyProjectionForViews(engine, options);

    CommandQueue::Get().Init();

    Create<&gpAIManager>();
    Create<&gpCharacterManager>();
    Create<&gpMobilityManager>();
    Create<&gpMoveSetManager>();
    Create<&gpEventManager>();
    Create<&gpSocialManager>();
    Create<&gpSplineManager>();
    Create<&gpSplineAnimManager>();
    Create<&gpSpawnerManager>();
    GetVisualEffectMgr()->Init();
    GetVisualEffectMgr()->soundKeysEnabled = !options.noAudio;
    Create<&gpVfxManager>();
    Create<&gpBoneBlurManager>();
    // Clocks are given as addresses, so the effects follow the engine's time without being told of
    // each frame. Effects use the game time here and the frame's step through the service below.
    gpVfxManager->gameTime = &gEngineGameTime;
    GetVfxServices().frameTime = &gEngineFrameTime;
    GetTrailServices().gameTime = &gEngineGameTime;
    GetVfxServices().addDynamicLight = [](const LightDesc& desc) {
        return gpMorvekEngine ? gpMorvekEngine->AddDynamicLight(desc) : nullptr;
    };
    GetVfxServices().boneWorldPosition = [](RenID ren, uint32_t bone, VintraMath::Vec4& out) {
        return GetBoneWorldPosition(out, ren, bone, nullptr);
    };
    GetVfxServices().cameraEye = [](VintraMath::Vec4& out) {
        if (gpMorvekEngine)
            gpMorvekEngine->cameras.GetFullScreenCameraEye(out);
    };
    // The manager is made in line with the others, but its tet proxies have to wait until the
    // physics exists and are created further down.
    CreateDestructionManager(options);
    Create<&gpAnimationManager>();
    Create<&gpAttachmentManager>();
    Create<&gpAttacheeManager>();
    Create<&gpBreakableManager>();
    Create<&gpLocationManager>();
    Create<&gpGameManager>();
    Create<&gpPhysicsManager>();
    gpPhysicsManager->SetGameClock(&gEngineGameTime);
    // The hook table is a member of the physics manager, so it can be filled only after the
    // manager is made, and it goes away together with it.
    MorvekBindPhysicsCompHooks(gpPhysicsManager->hooks);
    Create<&gpScriptManager>();
    Create<&gpVolumeManager>();
    // A destruction volume's component comes from the destruction's own pool and stays out of the per-frame test.
    gpVolumeManager->isDMMVolumeRen = &DMMManager::IsDMMVolumeRen;
    Create<&gpDMMAffectorManager>();
    Create<&gpDMMAnimManager>();
    gpDMMAnimManager->frameTime = &gEngineFrameTime;
    Create<&gpPlayerManager>();
    Create<&gpContentFilter>();
    gpContentFilter->option = options.contentFilterOption;
    // The level name is asked for each time through a function, because it changes with every
    // level while the filter stays.
    gpContentFilter->set.currentLevel = [] { return MorvekGetCurrentLevelName(); };
    Create<&gpAudioManager>();
    AudioManager::BindEngineHooks();
    Create<&gpAudioEventManager>();
    Create<&gpCueHookManager>();
    Create<&gpPlaneManager>();
    gpPlaneManager->musicSuppressed = options.planeOption;
    Create<&gpMusicManager>();
    gpMusicManager->option = options.musicOption;
    gpMusicManager->currentLevel = [] { return MorvekGetCurrentLevelName(); };
    gpMusicManager->lookupCue = LookUpAudioCue;
    Create<&gpRangedWeaponManager>();
    Create<&gpMeleeWeaponManager>();
    Create<&gpVurorGripManager>();
    Create<&gpCheckpointManager>();
    Create<&gpProjectileManager>();
    Create<&gpRewardManager>();
    Create<&gpFinishingMoveManager>();
    Create<&gpObjectiveManager>();
    Create<&gpPlayerDravnPersistanceManager>();
    Create<&gpProfilePersistanceMgr>();
    Create<&gpDataTracking>();
    Create<&gpTargetingManager>();
    Create<&gpEdgeSystemManager>();
    Create<&gpKivraManager>();
    MorvekBindUIServices();
    Create<&gpNavManager>();
    Create<&gpPathFinder>();
    Create<&gpCoverPointManager>();
    Create<&gpMcGuffinSystem>();
    Create<&gpGameMessageMgr>();
    Create<&gpVoiceManager>();
    Create<&gpSiteManager>();

    if (gpGameHooks)
        gpGameHooks->RegisterGameStrings();
    // The game has registered its strings just above, and the language was set earlier. Both have
    // to happen before the tables are loaded.
    gpRegionManager->LoadStringTables();

    // The physics starts only after the managers, so its hooks and callbacks find them in place.
    // What needs the world itself, such as the tet proxies and the pointer in the animation
    // manager, follows after this line.
    MorvekCreatePhysics(options.destructionOption);
    gpDMMManager->CreateTetProxies(kTetProxies);
    Create<&gpPhysicalBehaviorSystem>();
    if (gpGameHooks)
        gpGameHooks->LoadAnimSystemOptions();

    gpAnimationManager->layerSwitchA = options.animLayerSwitches[0];
    gpAnimationManager->layerSwitchB = options.animLayerSwitches[1];
    gpAnimationManager->layerSwitchC = options.animLayerSwitches[2];
    // The animation manager was created long before there was a world, so it gets the pointer now.
    // It does not own the world; the engine's destructor deletes it.
    gpAnimationManager->physicsWorld = engine->physicsWorld;
    gpClothManager->mEnabled = options.clothEnabled;
    gpClothManager->mDebugDrawAllowed = options.clothOptionB;
    gpClothManager->optionC = options.clothOptionC;
    gpClothManager->mFrameStep = &gEngineFrameTime;
    gfx->clothSwitch = options.clothEnabled;  // cloth meshes draw as simulated cloth only while cloth runs
    gpMeshJiggleManager->mEnabled = options.jiggleEnabled ? 1 : 0;
    gpMeshJiggleManager->mDebugDisplay = options.jiggleOptionB ? 1 : 0;
    gpNavManager->Start();
    gpNavManager->SetSkipLinkBuild(options.skipNavLinkBuild);

    if (!options.noAudio) {
        // An unset variable gives null, which must not reach the format below, so an empty text
        // stands in. A path longer than 260 characters is cut off and still ends in a zero.
        const char* root = std::getenv("MORVEK_ROOT");
        char rootPath[kMaxRootPath + 1] = {};
        std::snprintf(rootPath, sizeof rootPath, "%s", root ? root : "");
        // No option turns streaming off in this engine.
        StartAudioLibrary(rootPath, gpRegionManager->GetLanguage(), options.targetPlatform, true);
    }

    engine->idleTime = 0.0f;
    // By now all managers and the physics exist. From here on, destroying or moving an entity
    // reaches all of them; an entity destroyed before this line would leave its components behind.
    BindEngineRenHooks();
    InstallMarkerCreators();
    InstallCinematicTriggerHook();
    MorvekLua::SetFrameTimeStepReader(FrameTimeStep);
    // The script host is given addresses inside the engine object. MorvekEngineShutdown has to
    // withdraw them before it deletes the engine.
    MorvekLua::SetScriptErrorIndicator(&engine->scriptErrorFlag, &engine->scriptErrorTime);
    MorvekLua::SetKeepScriptDebugInfo(engine->keepScriptDebugInfo);
    MorvekLua::SetLogSink(WriteScriptTrace);
    fx::InstallEnvironmentScriptParameters();
    InstallAnimationScriptSource();
    InstallEdlScriptSource();
    InstallScriptTweaks();
    InstallRenScriptSource();
    InstallClothScriptSource();
    InstallMessageScriptSource();
    InstallMorvekScriptSource();
    InstallEngineScriptTables();
    // The tables above are installed before the script state is started, so the script modules
    // find them when they are registered. A state that already exists is kept and not started a
    // second time.
    if (!MorvekLua::GetState())
        MorvekLua::Init();
    if (gpGameHooks)
        gpGameHooks->RegisterScriptModules();
    engine->renderOption = options.renderOption;
}

MorvekEngine* MorvekCreateEngine(const EngineStartupOptions& options, int deviceArgA, int deviceArgB)
{
    if (gpGameHooks)
        gpGameHooks->PreCreateEngine();
    int x = 0, y = 0;
    MorvekPlaceWindow(options, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), &x, &y);

    MorvekEngine* engine = new MorvekEngine;
    // The global is set before MorvekCreateManagers runs, because code called from there,
    // MorvekCreatePhysics for one, takes the engine from it and not from an argument.
    gpMorvekEngine = engine;
    delete gpMorvekGfx;   // a front object of an earlier engine of this process
    gpMorvekGfx = new MorvekGfx;
    // The position has to be stored before the managers are created, since the device settings
    // read it back from the graphics object.
    gpMorvekGfx->SetWindowPosition(x, y);
    GetRenderGlobals().ResetGlobalLights();   // an earlier engine's lights may have coloured them
    gPhysicsThreadLock = new std::mutex;

    MorvekCreateManagers(engine, options, deviceArgA, deviceArgB);

    // The worker pool that draws the loading screen and movies; each worker
    // gets its own physics kit state as it starts, so it starts once the
    // kit is up.
    JOVMultiprocInit(MorvekPhysicsWorkerThreadStart, MorvekPhysicsWorkerThreadEnd);
    JOVMultiprocSetEnabled(true);

    // These settings need the player manager, which MorvekCreateManagers has made. The spawn hooks
    // are bound last, so no player can appear before the count, the name and the spawn switch are
    // set.
    gpPlayerManager->mPlayerCount = options.playerCount;
    if (options.playerName[0] != '\0')
        gpPlayerManager->SetPlayerName(options.playerName, true);
    gpPlayerManager->SetNoAutoSpawn(options.playerManagerOption);
    MorvekBindPlayerSpawnHooks(*gpPlayerManager);

    if (gpGameHooks)
        gpGameHooks->PostCreateEngine();
    gpAIManager->option = options.aiOption;
    return engine;
}

void MorvekDestroyManagers()
{
    std::vector<void (*)()> destroyers;
    // Swapping empties the shared list before any destroyer runs. A second call then finds nothing
    // to do, and a manager created while others are being destroyed would go into the new list and
    // not disturb this loop.
    destroyers.swap(ManagerDestroyers());
    // Last made, first destroyed: a manager may still use those that were created before it while
    // it is being taken down.
    for (auto it = destroyers.rbegin(); it != destroyers.rend(); ++it)
        (*it)();
    ShutdownDynamicDraw(); // the immediate-mode buffers go before the device
    ReleaseDebugFonts();
    // The renderer and the transition manager go before the graphics object, which they were made
    // to work with. The pointers are cleared because a later engine in this process starts from
    // the same globals.
    delete gpMorvekRenderer;
    gpMorvekRenderer = nullptr;
    delete fx::gpTransitionManager;
    fx::gpTransitionManager = nullptr;
    delete gpMorvekGfx;
    gpMorvekGfx = nullptr;
    // The script host is shut down after the managers, whose destructors may still let go of
    // scripts. The hook tables are reset last, so that nothing calls into a manager that is gone.
    MorvekLua::Shutdown();
    ResetRenHooks();
    ResetAttachmentServices();
    ResetSplineServices();
    ResetSplineAnimServices();
}

void MorvekEngineShutdown()
{
    TonvelShutdown();
    if (gpManagersRegistry) {
        GameSpecificHooks* hooks = gpGameHooks;
        // Mirrors the start, where the registry called LoadManagers: the game's managers are
        // unloaded by callback while the registry is still alive, and only then is it deleted.
        gpManagersRegistry->Shutdown([hooks] {
            if (hooks)
                hooks->UnLoadManagers();
        });
        delete gpManagersRegistry;
        gpManagersRegistry = nullptr;
    }
    MorvekLua::SetScriptErrorIndicator(nullptr, nullptr);  // the host must not write into a deleted engine
    // The destructor still finds itself in gpMorvekEngine, since the global is cleared only
    // afterwards. It also deletes the physics world, so this must not run while anything still
    // steps it.
    delete gpMorvekEngine;
    gpMorvekEngine = nullptr;
    delete gPhysicsThreadLock;
    gPhysicsThreadLock = nullptr;
}

// The behaviours hear of every step the physics world takes; their post-step
// runs once per frame step in the world update, not here.
void MorvekPhysicsStepCallback(float dt)
{
    // The test is needed at startup too: MorvekCreatePhysics installs this callback before the
    // behaviour system is created.
    if (Morvek::gpPhysicalBehaviorSystem)
        Morvek::gpPhysicalBehaviorSystem->OnWorldStep(dt);
}
