#include "engine/root/EngineFrame.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenFind.h"
#include "engine/entity/PhantomPool.h"
#include "engine/entity/Ren.h"
#include "game/components/CampaignState.h"
#include "engine/root/EngineDevOptions.h"
#include "engine/root/EngineServices.h"
#include "engine/root/PhysicsDebugDraw.h"
#include "engine/base/DebugMenu.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/root/ToolModes.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/LevelFlow.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/WorldUpdate.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/Device/FrameSnapshot.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Environment/SectorEnvironment.h"
#include "JovTech/System/MorvekRenderer/Environment/SectorWind.h"
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/UI/KivraManager.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimPhysicsQueries.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "game/ai/AIBrain.h"
#include "simulation/destruction/DMMComp.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/VurorGripManager.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "game/components/AudioManager.h"
#include "game/components/BreakableManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/player/PlayerManager.h"
#include "input/MorvekInput.h"
#include "input/PlatformWrapperDX.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "simulation/cloth/ClothManager.h"
#include "simulation/destruction/DMMAnimManager.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMTetTexture.h"
#include "simulation/destruction/EdgeSystemManager.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/Tonvel/CueHookManager.h"

#include "DMMNode.h"
#include "DMMObject.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

constexpr int kHeapReportFrame = 30;
constexpr int kLoadCounterFrames = 10;
constexpr int kHeapCompactJobs = 16;

void PublishStep(float step)
{
    gEngineStepVector = VintraMath::V4(step, step, step, step);
    const float inverse = step > 0.0f ? 1.0f / step : 1.0f;
    gEngineInvStepVector = VintraMath::V4(inverse, inverse, inverse, inverse);
}

bool IsWorldFrame(const MorvekEngine* engine)
{
    return !engine->loadingScreenUp && (gEngineGameState == kGameStateWorld || gEngineGameState == kGameStateSystemPause);
}

// Measures the step and applies the time mode. False when the frame came
// too early for the fixed rate and must end at once.
float gFrameDueIn = 0.0f;

bool MeasureTimeStep(MorvekEngine* engine)
{
    gFrameDueIn = 0.0f;
    const EngineClock& clock = GetEngineClock();
    int64_t now = clock.ticks();
    if (now < engine->lastTicks)
        now = engine->lastTicks;          // time never runs backwards
    if (engine->tickPeriod <= 0.0) {
        const int64_t frequency = clock.frequency();
        engine->tickPeriod = frequency > 0 ? 1.0 / double(frequency) : 0.0;
    }
    engine->tickDelta = engine->lastTicks ? now - engine->lastTicks : 0;
    engine->tickDeltaSeconds = float(double(engine->tickDelta) * engine->tickPeriod);
    engine->lastTicks = now;
    if (engine->realBase == 0 || engine->gameBase == 0)
        engine->realBase = engine->gameBase = now;

    gEngineRealFrameTime = float(double(now - engine->realBase) * engine->tickPeriod);
    float step = float(double(now - engine->gameBase) * engine->tickPeriod);
    gEngineBoundedFrameTime = std::min(step, kBoundedStepLimit);
    const int64_t oldRealBase = engine->realBase, oldGameBase = engine->gameBase;
    engine->realBase = engine->gameBase = now;

    const float k = engine->fixedFrameRate > 0.0f ? 1.0f / engine->fixedFrameRate : 0.0f;
    switch (gEngineTimeMode) {
    case kTimeRunning:
        if (k > 0.0f && k > step && !(engine->frameClock && NoDrawOption() && !PacedNoDrawOption() && IsWorldFrame(engine))) {
            engine->realBase = oldRealBase;
            engine->gameBase = oldGameBase;
            PublishStep(step);
            gFrameDueIn = k - step;
            return false;
        }
        if (k > 0.0f) {
            step = k;
            engine->fixedStep = k;
            if (engine->frameClock)
                gEngineRealFrameTime = k;
        }
        if (step > kMaxFrameStep)
            step = kStallStep;
        step *= gEngineTimeScale;
        gEngineBoundedFrameTime = std::min(step, kBoundedStepLimit);
        break;
    case kTimeHeld:
        // A hold's length runs on the bounded step; under the frame clock
        // that is the fixed step, so a hit pause lasts as many frames on a
        // loaded machine as on an idle one (the wall clock's made an unpaced
        // run hold for as many frames as it could fit in the pause).
        if (k > 0.0f && engine->frameClock)
            gEngineBoundedFrameTime = gEngineRealFrameTime = k;
        step = 0.0f;
        break;
    case kTimePaused:
        step = 0.0f;
        break;
    case kTimeSingleStep:
        step = k > 0.0f ? k * gEngineTimeScale : gEngineTimeScale / 30.0f;
        gEngineTimeMode = kTimePaused;
        break;
    case kTimeThrottled: {
        const float limit = gEngineMinimumRate >= 0.0f && engine->fixedFrameRate > gEngineMinimumRate
                                ? 1.0f / gEngineMinimumRate
                                : 0.2f;
        if (step > limit) {
            step = k > 0.0f ? k : 1.0f / 30.0f;
        } else {
            step = 0.0f;
            engine->gameBase = oldGameBase;   // time gathers until the limit is passed
        }
        break;
    }
    default: break;
    }
    gEngineFrameTime = step;
    PublishStep(step);
    return true;
}

void HeapCompactJob(void*, uintptr_t)
{
    JovHeapCompact();
}

// The frame the renderer composed last turn goes to the screen; a loading
// or movie screen presents its own frames.
void PresentPreviousFrame(MorvekEngine* engine)
{
    Device* device = Device::Instance();
    if (engine->loadingScreenUp || !gpMorvekGfx || !gpMorvekGfx->HasDevice() || !device->GetDeviceInterface())
        return;
    device->Present();
}

// Three things a frame draws were made by the frame before it: the
// display submission takes the entities of the sectors the last frame's
// views saw, the world update gives the environment's targets the values the
// last frame's blend chose, and a light's render copy is taken before its
// changes are converted, so they reach the picture a frame late. After a
// load there was no frame before: the first one would submit nothing, under
// the default environment and with unconverted lights, a picture of the
// clear colour. So that frame looks from its placed camera, blends once and
// submits the lights once before its own submission.
void PrepareFirstFrameAfterLoad()
{
    if (!gpMorvekRenderer)
        return;
    gpMorvekRenderer->WalkMainViewSectors();
    UpdateSectorEnvironment(0.0f);
    if (fx::gpTransitionManager)
        fx::gpTransitionManager->ApplyBaseValues(0);   // the blend's layer
    if (gpLightManager)
        gpLightManager->UpdateAll();
}

void SubmitFrame(MorvekEngine* engine)
{
    MorvekGfx* gfx = gpMorvekGfx;
    CollisionSystem::Get()->BeginFrame();
    GameVisibilitySystem::BeginFrame();
    GameVisibilitySystem::ProcessQueues();
    if (gfx) {
        gfx->NextFrameId();
        // The frame draws the highlights and the target the game code gave until now.
        gfx->latchedTargetInstance = gfx->targetInstance;
        gfx->LatchInstanceList();
        gfx->renderInProgress = true;
    }
    GetDisplayFrameState().paletteBufferIndex = 0;
    MorvekAssignViewCameras(engine);
    if (!engine->firstFrameDone)
        PrepareFirstFrameAfterLoad();

    if (gpBreakableManager)
        gpBreakableManager->SubmitAll(0);
    if (gpMeleeWeaponManager)
        gpMeleeWeaponManager->SubmitAll(0);
    BoneBlurComp::SubmitAll();
    if (gpLightManager)
        gpLightManager->UpdateAll();
    fx::DecalMgr::Get()->Update(gEngineFrameTime);
    if (gpDMMManager)
        gpDMMManager->Submit();
    if (gpDMMAnimManager)
        gpDMMAnimManager->PublishAll();
    if (gpClothManager)
        for (int stage = 0; stage < 3; ++stage)
            gpClothManager->Submit(stage);

    uint32_t compactJob = 0;
    if (JOVMultiprocIsInitialised() && JOVMultiprocHasIdleWorker()) {
        compactJob = JOVMultiprocCall(HeapCompactJob, nullptr, uintptr_t(engine->heapCompactIndex), 0);
        engine->heapCompactIndex = (engine->heapCompactIndex + 1) % kHeapCompactJobs;
    }

    MorvekLua::ScheduleGarbageCollect(false, true);  // a step of the script collector when a worker is idle
    if (gpDisplayManager)
        gpDisplayManager->SubmitAll();
    if (!gpMorvekRenderer || !gpMorvekRenderer->skipMainPass) {
        if (gpBreakableManager)
            gpBreakableManager->SubmitAll(1);
        if (gpGameManager)
            gpGameManager->SubmitAll();
        if (gpMeleeWeaponManager)
            gpMeleeWeaponManager->SubmitAll(1);
    }
    GetVisualEffectMgr()->Submit();
    fx::DecalMgr::Get()->SubmitAll();
    TrailEffectManager::SubmitAll();
    fx::Lightning::SubmitAll(fx::Lightning::Camera(), 0, 0, 1.0f);
    MorvekDrawOverlays(engine);
    if (compactJob)
        JOVMultiprocWaitUntilFinished(compactJob);
    // The wind parts around the local player.
    fx::WindSettings& wind = fx::GetWindSettings();
    wind.SetViewer(MorvekLocalPlayerPosition(), VintraMath::Vec4(0, 0, 0, 0));
    wind.Update(gEngineFrameTime);

    if (!engine->firstFrameDone) {
        if (gpKivraManager)
            gpKivraManager->FinishLoad();
        if (engine->physicsWorld)
            engine->physicsWorld->FinishLoad();
        if (gpPhysicsManager)
            gpPhysicsManager->FirstFrame();
        engine->firstFrameDone = true;
    }
    if (gfx)
        gfx->renderInProgress = false;
}

// What the entity report adds after an entity's position: an AI's mind
// state (0 normal, 1 agitated, 2 combat, 3 sniper), the type of the
// behaviour it runs, the object it found to throw, the ability it started
// and the riders it carries (how many, and where each is), the health of an entity with a game component
// and the body part its last damage struck, and of a character with a body
// of the behaviour kit whether the kit drives it and how high its parts are,
// the velocity of a single keyframed body, and the state of a move set;
// whether the first body of an entity without a character reads awake; last,
// whose grip holds it.
std::string SnapshotEntityState(RenID ren)
{
    std::string text;
    char part[64];
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
    if (ai && ai->brain) {
        std::snprintf(part, sizeof part, ", mind state %d, behaviour %d", ai->brain->mindState, ai->behaviors.currentType);
        text += part;
        // The loose object it sees that a zero-gravity hold would take, by its name's CRC.
        if (const RenID object = ai->perception.FindVisibleZeroGObject(*ai); object != 0) {
            std::snprintf(part, sizeof part, ", zero-G object 0x%08X", unsigned(RenGetNameCrc(object)));
            text += part;
        }
        // The object its last search for a throwable found, by its name's CRC.
        if (const RenID object = ai->abilityAnswers.objectToThrow; object != 0 && RenIsValid(object)) {
            std::snprintf(part, sizeof part, ", object to throw 0x%08X", unsigned(RenGetNameCrc(object)));
            text += part;
        }
    }
    // The ability an AI has started, by its name, and the riders a mount carries.
    if (ai && !ai->currentAbility.IsEmpty()) {
        const Ability* def = nullptr;
        const AutoLockAbilityKeyDef lock(ai->currentAbility, &def);
        text += ", ability ";
        text += def && def->strName ? def->strName : "(unnamed)";
    }
    if (ai && ai->HasRiders()) {
        std::snprintf(part, sizeof part, ", riders %d", (ai->riders[0] != 0 ? 1 : 0) + (ai->riders[1] != 0 ? 1 : 0));
        text += part;
        for (const RenID rider : ai->riders)
            if (const VintraMath::Vec4* seat = rider != 0 ? RenGetPosition(rider) : nullptr) {
                std::snprintf(part, sizeof part, ", rider at %.4f %.4f %.4f", double(seat->x), double(seat->y), double(seat->z));
                text += part;
            }
    }
    if (const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr) {
        std::snprintf(part, sizeof part, ", health %.2f", double(game->GetHealth()));
        text += part;
        // The body part its last damage struck, by its bone's name CRC.
        if (const uint32_t struck = game->LastDamage().GetHitPartCrc(); struck != 0) {
            std::snprintf(part, sizeof part, ", hit part 0x%08X", unsigned(struck));
            text += part;
        }
    }
    // A character whose body the behaviour kit holds: whether the kit drives
    // it, the height of its highest part and of its trunk's root part.
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    if (anim && anim->HasPhysicalCharacter() && anim->GetPhysicalPartCount() > 0) {
        float top = -3.4e38f;
        for (int i = 0; i < anim->GetPhysicalPartCount(); ++i)
            if (const MorvekPhysicsEntity_Base* body = anim->GetPhysicalPart(i))
                top = std::max(top, BodyPosition(body).y);
        std::snprintf(part, sizeof part, ", driven %d, top part %.3f", anim->IsBehaviorActiveAndDriving() ? 1 : 0,
                      double(top));
        text += part;
        if (const MorvekPhysicsEntity_Base* spine = anim->FindPhysicalPartByBone(NameCrc("Spine[0]"))) {
            std::snprintf(part, sizeof part, ", spine %.3f", double(BodyPosition(spine).y));
            text += part;
        }
    }
    // An entity whose one body is keyframed: the speed its drive gives it
    // toward where it is to be next.
    const Ren* physical = RenGetRecord(ren);
    if (const PhysicsComp* physics = physical ? physical->physics : nullptr;
        physics && !physics->HasCharacter() && physics->bodies.size() == 1 && physics->typeCounts[1] == 1) {
        const auto* body = static_cast<const MorvekPhysicsEntity_Havok*>(physics->FirstBody());
        const VintraMath::Vec4 v = body->GetLinearVelocity();
        std::snprintf(part, sizeof part, ", keyframed moving %.3f %.3f %.3f", double(v.x), double(v.y), double(v.z));
        text += part;
    }
    // The state its move set is in, by its name's CRC.
    if (const EventComp* events = EventsOf(ren))
        if (const MoveSetStateMachine* moveSet = events->Layer(0)) {
            std::snprintf(part, sizeof part, ", move state 0x%08X", unsigned(moveSet->CurrentStateId()));
            text += part;
        }
    // A model drawn at less than its full opacity: the alpha byte its items draw with.
    const Ren* record = RenGetRecord(ren);
    const ModelInstance* model = record && record->display ? record->display->modelInstance : nullptr;
    if (model && model->header && model->header->alpha != 0xFF) {
        std::snprintf(part, sizeof part, ", drawn alpha %u", unsigned(model->header->alpha));
        text += part;
    }
    // The climbable edges it owns, how many bound to its destructible
    // object's tets, and how high their points stand.
    if (const EdgeSystemComp* edges = gpEdgeSystemManager ? gpEdgeSystemManager->GetEdgeSystemComp(ren) : nullptr) {
        int bound = 0;
        float low = 3.4e38f, high = -3.4e38f;
        for (int i = 0; i < edges->GetEdgeCount(); ++i)
            if (const Edge* edge = edges->GetEdge(i)) {
                bound += edge->GetDMMUserData() ? 1 : 0;
                for (const VintraMath::Vec4& p : {edge->GetStartPoint(), edge->GetEndPoint()})
                    low = std::min(low, p.y), high = std::max(high, p.y);
            }
        std::snprintf(part, sizeof part, ", %d climbable edges, %d bound", edges->GetEdgeCount(), bound);
        text += part;
        if (low <= high) {
            std::snprintf(part, sizeof part, ", its edges from %.3f to %.3f high", double(low), double(high));
            text += part;
        }
    }
    if (const DMMComp* dmm = GetDMMComp(ren); dmm && dmm->mObject && !dmm->IsProxyKind()) {
        std::snprintf(part, sizeof part, ", destructible of %u tets, %d %% broken", unsigned(dmm->mTetCount),
                      dmm->GetProgressPercent());
        text += part;
        // Rigid bodies meet its material through the bodies its outer tets lend.
        if (const uint32_t proxies = dmm->mTetProxySet.ProxyCount()) {
            std::snprintf(part, sizeof part, ", %u tet proxies", unsigned(proxies));
            text += part;
        }
        // How high its nodes stand: where the pieces of a broken one lie.
        float low = 3.4e38f, high = -3.4e38f;
        for (const Pixelux::Node* n = dmm->mObject->BeginNodes(); n && n != dmm->mObject->EndNodes(); ++n)
            low = std::min(low, n->GetPos().y), high = std::max(high, n->GetPos().y);
        if (low <= high) {
            std::snprintf(part, sizeof part, ", its nodes from %.3f to %.3f high", double(low), double(high));
            text += part;
        }
        // Its model draws through the tet texture once the instance is bound
        // to the object and a drawn texture exists.
        const ModelInstance* instance = dmm->mDisplayComp ? dmm->mDisplayComp->GetModelInstance() : nullptr;
        if (DMMCompOfInstance(instance) == dmm && dmm->HasDrawableTetTexture())
            text += ", drawn through its tet texture";
    }
    // Awake for its owner: the kit body is awake, or it changed since the last sync.
    if (const PhysicsComp* physics = physical ? physical->physics : nullptr; physics && !physics->HasCharacter())
        if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(physics->FirstBody()); body && body->GetRigidBody()) {
            std::snprintf(part, sizeof part, ", body awake %d", body->IsActive() ? 1 : 0);
            text += part;
        }
    // Held in a grip's slot (lifted, held, steered or still flying at its
    // throw's target): whose grip, by its name's CRC.
    if (const VurorGripComp* grip = gpVurorGripManager ? gpVurorGripManager->FindGripperOf(ren) : nullptr) {
        std::snprintf(part, sizeof part, ", in the grip of 0x%08X", unsigned(RenGetNameCrc(grip->owner)));
        text += part;
    }
    return text;
}

// The effect assets of the world by name (the key in hex for one the catalog does not name).
std::string SnapshotEffectName(uint32_t key)
{
    const AssetCatalogItem* item = AssetCatalog::FindItem(key, ASSET_TYPE_VISUALFX);
    if (item && item->mName)
        return item->mName;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", key);
    return text;
}

// The particle effects at a snapshot: those the world prepared, those
// running with their live particles, and every start asked for in this
// world, with the place it was asked at.
void WriteSnapshotEffects()
{
    const fx::Manager* effects = GetVisualEffectMgr();
    for (const uint32_t key : effects->prepared)
        std::fprintf(stderr, "snapshot: effect prepared %s\n", SnapshotEffectName(key).c_str());
    for (const fx::Effect* effect : effects->running) {
        int live = 0;
        for (int i = 0; i < effect->bucketCount; ++i)
            live += effect->BucketAt(i)->liveCount;
        std::fprintf(stderr, "snapshot: effect running %s with %d live particles\n", SnapshotEffectName(effect->assetId).c_str(),
                     live);
    }
    for (const auto& record : effects->started)
        std::fprintf(stderr, "snapshot: effect started %s at %.2f %.2f %.2f\n", SnapshotEffectName(record->assetId).c_str(),
                     record->world.m[3][0], record->world.m[3][1], record->world.m[3][2]);
}

// The climbable edges the edge system's query (the one a hand's grab asks)
// finds within r of (x, y, z), for QO_FRAME_SNAPSHOT_EDGES="x,y,z,r" (more
// queries separated by ";"): for each, their count, then each one's owner by
// its name's CRC, nearest first.
void WriteSnapshotEdges(const char* queries)
{
    const std::string list = queries;
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::min(list.find(';', start), list.size());
        const std::string query = list.substr(start, end - start);
        start = end + 1;
        float x = 0, y = 0, z = 0, r = 0;
        if (std::sscanf(query.c_str(), "%f,%f,%f,%f", &x, &y, &z, &r) != 4 || !gpEdgeSystemManager) {
            std::fprintf(stderr, "QO_FRAME_SNAPSHOT_EDGES: \"%s\" is not x,y,z,radius\n", query.c_str());
            continue;
        }
        int ids[kMaxFoundEdges];
        const uint32_t found =
            gpEdgeSystemManager->FindEdges(ids, kMaxFoundEdges, VintraMath::Vec4(x, y, z, 1), r, 0, nullptr);
        std::string owners;
        for (uint32_t i = 0; i < found; ++i)
            if (const Edge* edge = gpEdgeSystemManager->GetEdge(ids[i])) {
                char owner[16];
                std::snprintf(owner, sizeof owner, " %08x", RenGetNameCrc(edge->GetOwner()));
                owners += owner;
            }
        std::fprintf(stderr, "snapshot: edges within %.3f of %.4f %.4f %.4f: %u,%s\n", double(r), double(x), double(y),
                     double(z), unsigned(found), owners.c_str());
    }
}

// The cues hooks started in the world, for QO_FRAME_SNAPSHOT_CUES: each
// with where it was placed and the world's game time then.
float gSnapshotWorldStart = -1.0f;
std::vector<std::string> gSnapshotCueStarts;

void RecordCueStart(uint32_t cueDef, const VintraMath::Vec4* position)
{
    const AssetCatalogItem* item = AssetCatalog::FindItem(cueDef, ASSET_TYPE_CUE);
    char name[16];
    std::snprintf(name, sizeof name, "%08x", cueDef);
    const float seconds = gSnapshotWorldStart < 0.0f ? 0.0f : gEngineGameTime - gSnapshotWorldStart;
    char line[512];
    if (position)
        std::snprintf(line, sizeof line, "snapshot: cue %s started at %.4f %.4f %.4f after %.3f s",
                      item && item->mName ? item->mName : name, double(position->x), double(position->y),
                      double(position->z), double(seconds));
    else
        std::snprintf(line, sizeof line, "snapshot: cue %s started unplaced after %.3f s",
                      item && item->mName ? item->mName : name, double(seconds));
    if (gSnapshotCueStarts.size() < 1000)
        gSnapshotCueStarts.emplace_back(line);
}

// Developer option: with QO_FRAME_SNAPSHOT naming a file, the composed
// picture of the QO_FRAME_SNAPSHOT_FRAME-th world frame (60 when not given)
// is saved there as a BMP file, once per run; a list of frames
// ("60,150,300") saves one picture each, the frame's number added to the
// name ("frame-60.bmp"). With QO_FRAME_SNAPSHOT_TIME the pictures also wait
// until that many seconds of game time have passed in the world, and
// QO_FRAME_SNAPSHOT_ENTITY names entities (separated by commas) whose
// positions are written to standard error when a picture is saved (with an
// AI's mind state and an entity's health), or that they are out of the world;
// QO_FRAME_SNAPSHOT_EFFECTS (any value but "0") writes the particle effects
// there too (WriteSnapshotEffects), QO_FRAME_SNAPSHOT_CUES (any value but
// "0") the sound cues started in the world so far, from the audio system's
// own cue hooks, and QO_FRAME_SNAPSHOT_EDGES the climbable edges found near
// the points it names (WriteSnapshotEdges).
// The reports of the entities QO_FRAME_SNAPSHOT_ENTITY names, in its order:
// "entity <name> at <x y z> after <seconds> s" and its state, "entity
// <name> out of the world" or "no entity <name>".
std::vector<std::string> EntityReports(float worldSeconds)
{
    std::vector<std::string> reports;
    const char* names = std::getenv("QO_FRAME_SNAPSHOT_ENTITY");
    if (!names || !*names)
        return reports;
    const std::string list = names;
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        start = comma + 1;
        if (name.empty())
            continue;
        const Ren* ren = RenFindByNameAndPath(NameCrc(name.c_str()), 0);
        const VintraMath::Vec4* position = ren ? RenGetPosition(ren->renID) : nullptr;
        char head[160];
        if (ren && (ren->flags & kRenFlagInWorld) == 0)
            std::snprintf(head, sizeof head, "entity %s out of the world", name.c_str());
        else if (position)
            std::snprintf(head, sizeof head, "entity %s at %.4f %.4f %.4f after %.3f s", name.c_str(), double(position->x),
                          double(position->y), double(position->z), double(worldSeconds));
        else
            std::snprintf(head, sizeof head, "no entity %s", name.c_str());
        reports.push_back(head);
        if (position && ren && (ren->flags & kRenFlagInWorld) != 0)
            reports.back() += SnapshotEntityState(ren->renID);
    }
    return reports;
}

// Developer option: QO_ENTITY_TRACE names a file that gets, for every world
// frame, the reports of the entities QO_FRAME_SNAPSHOT_ENTITY names, each on
// a line of its own after the frame's number ("frame 300 entity ..."), so a
// run can be read by what its figures did rather than at fixed frames.
void WriteEntityTrace(int worldFrames, float worldSeconds)
{
    static FILE* const trace = OpenTraceOption("QO_ENTITY_TRACE");
    if (!trace)
        return;
    for (const std::string& report : EntityReports(worldSeconds))
        std::fprintf(trace, "frame %d %s\n", worldFrames, report.c_str());
    std::fflush(trace);
}

// The pictures QO_FRAME_SNAPSHOT asks for, read at the first world frame:
// the file, the frames still to save and the game time they wait for.
struct SnapshotPlan {
    bool done = false;
    std::vector<long> frames;
    size_t next = 0;
    std::string path;
    bool cues = false;
    float wantedTime = 0.0f;
};

SnapshotPlan& FrameSnapshotPlan()
{
    static SnapshotPlan plan;
    static bool read = false;
    if (!read) {
        read = true;
        const char* cueText = std::getenv("QO_FRAME_SNAPSHOT_CUES");
        plan.cues = cueText && *cueText && std::strcmp(cueText, "0") != 0;
        const char* named = std::getenv("QO_FRAME_SNAPSHOT");
        plan.done = !named || !*named;
        plan.path = named ? named : "";
        const char* frameText = std::getenv("QO_FRAME_SNAPSHOT_FRAME");
        std::string error;
        if (!plan.done && !(frameText && *frameText && ParseSnapshotFrames(frameText, &plan.frames, &error))) {
            if (!error.empty())
                std::fprintf(stderr, "QO_FRAME_SNAPSHOT_FRAME: %s; the picture is of frame 60\n", error.c_str());
            plan.frames = {60};
        }
        const char* timeText = std::getenv("QO_FRAME_SNAPSHOT_TIME");
        plan.wantedTime = timeText && *timeText ? std::strtof(timeText, nullptr) : 0.0f;
    }
    return plan;
}

// Whether the world frame of this number and game time saves a picture.
bool FrameSnapshotDue(int worldFrames, float worldSeconds)
{
    const SnapshotPlan& plan = FrameSnapshotPlan();
    return !plan.done && worldFrames >= plan.frames[plan.next] && worldSeconds >= plan.wantedTime;
}

void SaveFrameSnapshot(int worldFrames, float worldSeconds)
{
    SnapshotPlan& plan = FrameSnapshotPlan();
    // The cues count from the end of the first world frame.
    static bool listening = false;
    if (!listening && plan.cues) {
        listening = true;
        SetCueStartListener(&RecordCueStart);
    }
    if (!FrameSnapshotDue(worldFrames, worldSeconds))
        return;
    const long frame = plan.frames[plan.next];
    plan.done = ++plan.next == plan.frames.size();
    for (const std::string& report : EntityReports(worldSeconds))
        std::fprintf(stderr, "snapshot: %s\n", report.c_str());
    if (const char* effects = std::getenv("QO_FRAME_SNAPSHOT_EFFECTS"); effects && *effects && std::strcmp(effects, "0") != 0)
        WriteSnapshotEffects();
    if (const char* query = std::getenv("QO_FRAME_SNAPSHOT_EDGES"); query && *query)
        WriteSnapshotEdges(query);
    if (plan.cues) {
        for (const std::string& line : gSnapshotCueStarts)
            std::fprintf(stderr, "%s\n", line.c_str());
        gSnapshotCueStarts.clear();
        if (plan.done)
            SetCueStartListener(nullptr);
    }
    SaveBackBufferSnapshot(SnapshotPathForFrame(plan.path, frame, plan.frames.size() > 1),
                           "world frame " + std::to_string(worldFrames));
}

// Developer option beside the frame snapshot: QO_FRAME_SNAPSHOT_NOFADE (any
// value but "0") leaves the world's fade-in from black out, so pictures of
// the first second show the world at full brightness.
bool WorldFadeLeftOut()
{
    static const bool leftOut = [] {
        const char* text = std::getenv("QO_FRAME_SNAPSHOT_NOFADE");
        return text && *text && std::strcmp(text, "0") != 0;
    }();
    return leftOut;
}

int gWorldFrames = 0;   // world frames so far, the first being 1

// The developer options that follow the world's frames: the snapshots, the
// input script and the player trace (EngineDevOptions.h). A frame of the
// world paused for the UI counts too, so a script can unpause it.
void WorldFrameDevOptions(MorvekEngine* engine)
{
    if (!IsWorldFrame(engine))
        return;
    if (gSnapshotWorldStart < 0.0f)
        gSnapshotWorldStart = gEngineGameTime;
    ++gWorldFrames;
    WriteEntityTrace(gWorldFrames, gEngineGameTime - gSnapshotWorldStart);
    SaveFrameSnapshot(gWorldFrames, gEngineGameTime - gSnapshotWorldStart);
    RunFrameDevOptions(engine, gWorldFrames);
}

// QO_NO_DRAW (EngineDevOptions.h): holds the device's drawing for this frame
// or lets it draw; called before the frame's first draw or present, once the
// world has been updated.
void HoldDrawingForFrame(const MorvekEngine* engine)
{
    if (!NoDrawOption() || !gpMorvekGfx || !gpMorvekGfx->HasDevice())
        return;
    bool held = engine->loadingScreenUp && LoadingScreenDrawingHeld();   // as its frames hold it (LoadingScreen.cpp)
    if (IsWorldFrame(engine)) {
        const float seconds = gSnapshotWorldStart < 0.0f ? 0.0f : gEngineGameTime - gSnapshotWorldStart;
        held = !FrameSnapshotDue(gWorldFrames + 1, seconds);
    }
    Device::Instance()->HoldDrawing(held);
}

void RenderFrame(MorvekEngine* engine, float dt)
{
    MorvekGfx* gfx = gpMorvekGfx;
    if (!gfx)
        return;
    if (gEngineGameState == kGameStateLoading)
        gfx->loadCounter = kLoadCounterFrames;
    else if (gfx->loadCounter > 0)
        --gfx->loadCounter;
    MaterialRegistry::Instance().WirePendingMaterials(); // shader packs loaded this frame are in place
    gfx->screenDrawing = engine->loadingScreenUp;
    gfx->BeginFrame();
    if (gpMorvekRenderer)
        gpMorvekRenderer->LocatePlayerViewSectors(); // the blend below reads the main view's sector
    UpdateSectorEnvironment(dt);
    gfx->UpdateFrame(dt);
    if (!engine->loadingScreenUp && engine->screenEffects)
        engine->screenEffects->Render(gEngineGameState == kGameStateWorld ? dt : 0.0f);
    DrawReset(); // the frame's immediate batches are submitted; the next frame writes the other buffer
    if (gfx->skipNextRender)
        gfx->skipNextRender = false;
    else if (gpMorvekRenderer) {
        gpMorvekRenderer->GetFrameContext().UpdateShadows();
        gpMorvekRenderer->RenderFrame(dt);
    }
    gfx->ResetDynamicOverrides();
    gfx->EndFrame();
    WorldFrameDevOptions(engine);
}

} // namespace

bool MorvekSetGameState(int state)
{
    const int from = gEngineGameState;
    int mode = -1;
    switch (from) {
    case kGameStateStart:
    case kGameStatePresentation:
        if (state == kGameStateLoading)
            mode = kTimePaused;
        break;
    case kGameStateLoading:
        if (state == kGameStateWorld)
            mode = PlatformWrapperDX::Instance().IsWaitingOnSystemUI() ? kTimePaused : kTimeRunning;
        else if (state == kGameStatePresentation || state == kGameStatePreview)
            mode = kTimeRunning;
        break;
    case kGameStateWorld:
        if (state == kGameStateLoading || state == kGameStateSystemPause)
            mode = kTimePaused;
        break;
    case kGameStateSystemPause:
        if (state == kGameStateLoading)
            mode = kTimePaused;
        else if (state == kGameStateWorld)
            mode = kTimeRunning;
        break;
    case kGameStatePreview:
        if (state == kGameStateLoading)
            mode = kTimeRunning;
        break;
    default: break;
    }
    if (mode < 0)
        return false;
    gEngineGameState = state;
    gEngineTimeMode = mode;
    return true;
}

bool MorvekSystemPause(bool showPauseMenu)
{
    if (!MorvekSetGameState(kGameStateSystemPause))
        return false;
    if (gpMorvekEngine && gpMorvekEngine->input)
        gpMorvekEngine->input->DropPendingState();
    if (showPauseMenu && gpKivraManager)
        gpKivraManager->FireEvent("UIContract", "onStart");
    return true;
}

float MorvekFrameDueIn() { return gFrameDueIn; }

void MorvekEngineFrame(MorvekEngine* engine)
{
    if (!engine || !engine->running)
        return;
    if (++gEngineFrameCount == kHeapReportFrame)
        JovHeapPrintReport();
    if (engine->resumeRequest == 1)
        engine->resumeRequest = 2;
    if (engine->resumeFlag && gEngineGameState == kGameStateWorld) {
        engine->resumeFlag = false;
        gEngineTimeMode = kTimeRunning;
    }
    if (!MeasureTimeStep(engine))
        return;
    const float dt = gEngineFrameTime;

    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    platform.Update(dt);
    const bool platformPause = platform.IsWaitingOnSystemUI();
    const bool uiPause = gpKivraManager && gpKivraManager->WantsPause();
    if ((uiPause || platformPause) && gEngineGameState == kGameStateWorld)
        MorvekSystemPause(platformPause);
    else if (!uiPause && !platformPause && gEngineGameState == kGameStateSystemPause)
        MorvekSetGameState(kGameStateWorld);

    if (gpGameHooks)
        gpGameHooks->PreFrame();
    gEngineGameTime += dt;
    gEngineRealTime += gEngineRealFrameTime;

    MorvekWorldUpdate(engine, dt);
    UpdateDebugMenu(&DebugMenuMgr::Instance(), gEngineRealFrameTime);   // nothing while no menu is open
    PhantomPoolUpdate();
    if (!engine->noAudio)
        MorvekUpdateAudioListener(engine);

    if (engine->loadCountdown > 0) {
        --engine->loadCountdown;
        MorvekFinishAsyncUIWork(engine);
        if (gpAudioManager)
            gpAudioManager->FlushListenerQueue();
        if (engine->screenEffects && !WorldFadeLeftOut()) {
            engine->screenEffects->fadeStepLimit = 1.0f / 30.0f;
            engine->screenEffects->FadeIn(1.0f, VintraMath::Vec4(0, 0, 0, 1), nullptr);
        }
    } else {
        MorvekFinishAsyncUIWork(engine);
        if (gpAudioManager)
            gpAudioManager->FlushListenerQueue();
    }

    const bool firstFrameAfterLoad = !engine->firstFrameDone;
    HoldDrawingForFrame(engine);
    PresentPreviousFrame(engine);
    // The renderer's skeleton-level requests take effect before the next world update.
    if (gpAnimationManager && gEngineGameState != kGameStateLoading && gEngineGameState != kGameStateStart)
        gpAnimationManager->SyncSkeletonLods();
    SubmitFrame(engine);
    if (gpMorvekRenderer)
        gpMorvekRenderer->ClearSubmissionFlags();
    if (gEngineTimeMode != kTimeHeld && gEngineTimeMode != kTimePaused && gpAnimationManager)
        gpAnimationManager->Update(dt);
    RenderFrame(engine, dt);
    if (firstFrameAfterLoad)
        MorvekToolModesAfterFirstFrame(engine);  // the pack build ends here

    if (platform.CheckAndClearNotificationFlag(PlatformWrapperBase::kNotifyUserChanged))
        MorvekHandleSignOut(engine);
    if (CampaignState* campaign = GameManager::GetCampaignState())
        campaign->AutoSaveTick();
    if (gpPlayerManager)
        gpPlayerManager->EndFrame();

    if (engine->hudCountdown > 0) {
        if (--engine->hudCountdown == 0)
            engine->hudAllowed = engine->hudAllowedAfterCountdown;
        else
            engine->hudAllowed = false;
    }
    if (engine->pendingCountdown > 0 && --engine->pendingCountdown == 0)
        engine->cinematicsAllowed = true;
    MorvekDestroyMarkedRens();
    MorvekLevelTransitionStep(engine);
    MorvekPlayQueuedMovies(engine);
    if (engine->renderResetCountdown > 0) {
        --engine->renderResetCountdown;
        ResetRenderItemFrameFlags();
    }
    ++gEngineFrameCount2;
    if (gpGameHooks)
        gpGameHooks->PostFrame();
    if (engine->resumeRequest == 2)
        engine->resumeRequest = 0;
}
