/*
 * Pairs a weakened character with a player in its trigger zone and plays a staged finishing move
 * on the two. The victim's component does most of the work: its Think finds the player, counts
 * down the daze and then runs the stages, while the executor's CheckAutoStart, called from
 * MoveAll, only gives the go-ahead. The two sides refer to each other by id and share the state,
 * prompt and mini-game fields, which the victim writes on both. Players, cameras, scripts and
 * actors are reached through one set of service callbacks, filled by BindFinishingMoveServices.
 * EndFinishingMove undoes the locks, placement, collision and hiding before ClearPairing forgets
 * the partner.
 */
#include "game/components/FinishingMoveManager.h"

#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/Vec3Ops.h"
#include "game/components/VoiceManager.h"
#include "game/camera/CameraViewHelpers.h"
#include "game/camera/GameCamera.h"
#include "game/camera/QVCameraController.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/FinishingMoveSchema.h"

#include "animation/core/BlockController.h"
#include "animation/core/BlockSampling.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineAccess.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "fx/effects/VfxManager.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "simulation/cloth/ClothManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Trig.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <strings.h>

namespace Morvek {

FinishingMoveManager* gpFinishingMoveManager = nullptr;

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

const uint32_t kFinishingMoveAssetType = NameCrc("ASSET_TYPE_FINISHINGMOVE");
using VintraMath::kEpsilon;
// Largest height difference between victim and player at which the trigger zone still counts.
constexpr float kHeightBand = 3.0f;
// How long a new pairing waits for the executor to start, counted down by the frame time in Think.
constexpr float kPairingDaze = 5.0f;
// Daze time given by ResetDazeTime to an owner without finishing-move data.
constexpr float kDefaultDazeTime = 10.0f;
constexpr int kTestSlots = 3;   // the player's button-match test slots

// One set for all components, so a callback replaced here changes every move, including one that
// is already running.
FinishingMoveServices gFinishingServices;

// Null and empty names give 0 rather than the checksum of an empty string, so 0 can stand for no
// animation.
uint32_t StageNameCrc(const char* name) { return name && *name ? NameCrc(name) : 0u; }

// The stage named so, by the first match without regard to ASCII case; -1 for none.
int32_t StageIndexOf(const DefFinishingMove& def, const char* name)
{
    if (name == nullptr || *name == '\0')
        return -1;
    for (uint32_t i = 0; i < def.mStageCount; ++i)
        if (def.tStage[i].strStageName && strcasecmp(def.tStage[i].strStageName, name) == 0)
            return int32_t(i);
    return -1;
}

const Mat44* WorldMatrixOf(RenID ren)
{
    const LocationComp* location = RenIsValid(ren) ? RenGetMatrix(ren) : nullptr;
    return location ? &location->matrix : nullptr;
}

// The teleport notice follows the new matrix. An invalid Ren or one without a location is skipped
// silently.
void SetMatrixAndTeleport(RenID ren, const Mat44& m)
{
    if (LocationComp* location = RenIsValid(ren) ? RenGetMatrix(ren) : nullptr) {
        location->SetMatrix(m);
        location->NotifyTeleported(1);
    }
}

// Half a turn about the up axis: the x, y and z of the first and third rows negated.
void TurnHalfAboutUp(Mat44& m)
{
    // Negating two axes keeps the matrix a rotation, where negating one would mirror it. The up
    // row and the position stay, and a second call restores the first matrix.
    for (int a = 0; a < 3; ++a) {
        m.m[0][a] = -m.m[0][a];
        m.m[2][a] = -m.m[2][a];
    }
}

// Reads the main layer. Without an event component or a main layer the signal counts as off, so
// such a character never looks busy and never reports ready.
bool LayerHasOut(const EventComp* events, int signal)
{
    const MoveSetStateMachine* main = events ? events->Layer(0) : nullptr;
    return main && TestSignal(main->outSignals, signal);
}

bool LayerHasIn(const EventComp* events, int signal)
{
    const MoveSetStateMachine* main = events ? events->Layer(0) : nullptr;
    return main && TestSignal(main->inSignals, signal);
}

// Raised as held, so the signal stays until it is lowered again; ClearPairing does that for the
// signals of the move.
void RaiseIn(EventComp* events, int signal, bool on)
{
    if (events)
        events->SetEvent(signal, on, EventComp::kHeld);
}

bool HasPlayerComp(RenID ren) { return gpPlayerManager && gpPlayerManager->GetPlayerComp(ren) != nullptr; }

// The prompt glyph of a single button: buttons 1 to 4 show 3 to 6, others none.
int32_t PromptGlyph(int32_t button) { return button >= 1 && button <= 4 ? button + 2 : 0; }

} // namespace

FinishingMoveServices& GetFinishingMoveServices() { return gFinishingServices; }
void ResetFinishingMoveServices() { gFinishingServices = FinishingMoveServices(); }

// Gives null while there is no manager, so callers can test one result for both cases.
FinishingMoveComp* FindFinishingMoveComp(RenID ren)
{
    return gpFinishingMoveManager ? gpFinishingMoveManager->GetFinishingMoveComp(ren) : nullptr;
}

// The component.

FinishingMoveComp::FinishingMoveComp(RenID owner) : renID(owner)
{
    for (Mat44& m : pinned)
        m = Mat44::Identity();
    for (Mat44& m : startPlacement)
        m = Mat44::Identity();
}

// The rig is an actor spawned for this component, so it goes with it if it is still in the world.
FinishingMoveComp::~FinishingMoveComp()
{
    if (cameraRig && RenIsValid(cameraRig) && gFinishingServices.destroyRen)
        gFinishingServices.destroyRen(cameraRig);
}

// Caches pointers to the owner's other components, so those must exist before this runs. A
// repeated call drops the earlier finisher data first. An owner without a data key can still be an
// executor, but Think does nothing for it.
void FinishingMoveComp::Init()
{
    physics = PhysicsOf(renID);
    animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(renID) : nullptr;
    game = GetGameQuorvaneComp(renID);
    events = EventsOf(renID);
    executesFinisher = RenAttribGetBoolean(renID, NameCrc("executes_finisher"));
    const uint32_t key = RenAttribGetAssetKey(renID, NameCrc("finishing_move_execution_data"));
    finisher.reset();
    hasFinisherData = false;
    if (key == 0)
        return;
    const DefFinishingMove* def = nullptr;
    // The lock covers the whole build. BuildFinisherData copies strings, points and name
    // checksums, so nothing kept in the component points into the asset once the lock ends.
    AutoLockDefAsset lock(key, int(kFinishingMoveAssetType), &def, kAutoLockNone);
    if (def == nullptr)
        return;
    BuildFinisherData(*def);
}

void FinishingMoveComp::BuildFinisherData(const DefFinishingMove& def)
{
    startScript = def.strStartScriptName ? def.strStartScriptName : "";
    endScript = def.strEndScriptName ? def.strEndScriptName : "";
    triggerLifeFraction = def.fTriggerAtLifePct;
    slaveOffset = def.fSlaveOffsetDist;
    // Squared once here so that TestTriggerZone can compare squared lengths without a root:
    // distances of 1 and 3 become 1 and 9.
    minDistanceSq = def.fMinTriggerZoneDistance * def.fMinTriggerZoneDistance;
    maxDistanceSq = def.fMaxTriggerZoneDistance * def.fMaxTriggerZoneDistance;
    // Degrees to radians, measured to each side of the forward axis: 45 becomes about 0.785 and
    // gives a cone 90 degrees wide. The sign of the authored angle does not matter.
    halfAngle = std::fabs(def.fTriggerZoneAngle * 0.017453292f);
    autoStart = def.bAutoStart != 0;
    dazeTime = def.fDazeTime;
    backgroundName = def.strBackgroundActorName ? def.strBackgroundActorName : "";
    background = 0;
    // The actor may not be in the world yet. Then background stays 0 and StartExecution looks for
    // the name again.
    if (!backgroundName.empty())
        if (const Ren* found = RenFind(backgroundName.c_str(), 0, true))
            background = found->renID;
    cameraRigKey = def.keyAnimCameraActor;
    // Comes after the script names and the rig key are set, since the gathering reads all three.
    if (Engine().PackBuildMode())
        GatherForPackBuild();

    auto data = std::make_unique<FinisherData>();
    // Built aside and handed to the component only after the checks at the end, so a broken move
    // never leaves half a finisher behind.
    data->stages.resize(def.tStage ? def.mStageCount : 0);
    data->startStage = StageIndexOf(def, def.strStartStageName);
    for (size_t i = 0; i < data->stages.size(); ++i) {
        const FinishingMoveStageDef& source = def.tStage[i];
        StageData& stage = data->stages[i];
        for (uint32_t p = 0; source.tPointAwardTable && p < source.mPointCount; ++p)
            stage.points.push_back(source.tPointAwardTable[p].nPoints);
        // The order must match the stage animation indices: EnterStage copies the checksums by
        // position, and the play and get methods read them by those indices.
        const char* names[kStageAnimationCount] = {source.strMasterChoreName,     source.strMasterBlockName,
                                                   source.strSlaveChoreName,      source.strSlaveBlockName,
                                                   source.strBackgroundChoreName, source.strBackgroundBlockName,
                                                   source.strAnimCameraChoreName, source.strAnimCameraBlockName};
        // Without a camera rig the camera entries stay 0, even if the stage names some.
        for (int c = 0; c < kStageAnimationCount; ++c)
            stage.crcs[c] = (c >= kCameraChore && cameraRigKey == 0) ? 0u : StageNameCrc(names[c]);
        stage.killMaster = source.bKillMaster != 0;
        // An empty name and an unknown name both give -1 here. The check after the loop tells them
        // apart by looking at the name again.
        stage.defaultNext = StageIndexOf(def, source.strDefaultNextStageName);
        // A stage's tests count only when it lists exactly one set of them.
        if (source.mButtonMatchCount != 1 || source.tConditionalButtonMatch == nullptr)
            continue;
        const ConditinonalButtonMatchDef& tests = source.tConditionalButtonMatch[0];
        ConditionalButtonMatch& buttons = stage.buttons;
        buttons.failOnMismatch = tests.bFailMissmatch != 0;
        buttons.windowOpen = tests.fWindowOpenTime;
        buttons.windowClose = tests.fWindowCloseTime;
        // Matches come first: a stage that lists both kinds of test uses its matches, and its
        // mashes are not read.
        if (tests.mMatchCount != 0 && tests.tButtonMatchState) {
            for (uint32_t m = 0; m < tests.mMatchCount; ++m)
                buttons.matches.push_back({tests.tButtonMatchState[m].eButton, StageIndexOf(def, tests.tButtonMatchState[m].strNextStageName)});
        } else if (tests.mMashCount != 0 && tests.tButtonMashState) {
            // The list keeps the authored length, but only the first mash is filled, and only the
            // first is started and followed later.
            buttons.mashes.resize(tests.mMashCount);
            buttons.mashes[0].button = tests.tButtonMashState[0].eButton;
            if (const int32_t next = StageIndexOf(def, tests.tButtonMashState[0].strNextStageName); next >= 0) {
                buttons.mashes[0].next = next;
                buttons.mashes[0].gainRate = tests.tButtonMashState[0].fGainRate;
            }
        }
    }
    // A move whose start or any next stage names no stage would run a stage
    // that is not there: such a victim is not finishable.
    bool dangling = data->startStage < 0;
    for (size_t i = 0; i < data->stages.size() && !dangling; ++i) {
        const StageData& stage = data->stages[i];
        // An empty default next is the proper mark of a last stage. A name that was given but not
        // found is an error, although both are stored as -1.
        const bool last = def.tStage[i].strDefaultNextStageName == nullptr || *def.tStage[i].strDefaultNextStageName == '\0';
        dangling = (!last && stage.defaultNext < 0);
        for (const ConditionalButtonMatch::Match& match : stage.buttons.matches)
            dangling = dangling || match.next < 0;
        if (!stage.buttons.mashes.empty() && stage.buttons.mashes[0].next < 0)
            dangling = true;
    }
    // Think leaves at once without this flag, so the stage code runs only with a finisher whose
    // start and next indices were all resolved. That is what lets EnterStage index the stages
    // without a check.
    hasFinisherData = !dangling;
    if (hasFinisherData)
        finisher = std::move(data);
}

// PairWith later overwrites this timer with the fixed pairing time.
void FinishingMoveComp::ResetDazeTime()
{
    dazeTimer = RenAttribGetAssetKey(renID, NameCrc("finishing_move_execution_data")) != 0 ? dazeTime : kDefaultDazeTime;
}

// Any one of these four out-signals on the main layer means another lock or grapple has hold of
// the character.
bool FinishingMoveComp::IsBusy() const
{
    for (int signal : {kOut_IsVurorLocked, kOut_IsGlaiveLocked, kOut_BeingGrappled, kOut_JugglerGrapple})
        if (LayerHasOut(events, signal))
            return true;
    return false;
}

// Asked of both sides before pairing. Besides being idle, the character needs health above zero,
// must not be driven by a behaviour and must not be held by a lock or grapple.
bool FinishingMoveComp::IsReady() const
{
    if (state != kIdle || game == nullptr || animation == nullptr)
        return false;
    if (gFinishingServices.behaviourDrives && gFinishingServices.behaviourDrives(renID))
        return false;
    const float health = game->GetHealth();
    return !(health <= 0.0f) && !IsBusy();
}

// Tests the height band first, then the flat distance, then the angle off the victim's forward
// axis. The conditions on height and distance are negated so that a NaN position is refused.
bool FinishingMoveComp::TestTriggerZone(const Vec4& player) const
{
    const Mat44* m = WorldMatrixOf(renID);
    if (m == nullptr)
        return false;
    const Vec4 p(m->m[3][0], m->m[3][1], m->m[3][2], 1.0f);
    if (!(std::fabs(p.y - player.y) <= kHeightBand))
        return false;
    const Vec4 d(player.x - p.x, 0.0f, player.z - p.z, 0.0f);
    const float lengthSq = Dot3(d, d);
    // Both ends are inclusive. With a zone from 1 to 3, a player 2 units away has a squared length
    // of 4, which lies between 1 and 9.
    if (!(lengthSq >= minDistanceSq && lengthSq <= maxDistanceSq))
        return false;
    // Straight above or below: a quarter turn off the forward axis.
    const Vec4 direction = lengthSq < kEpsilon ? Vec4(0, 1, 0, 0) : Normalised(d);
    const Vec4 forward(m->m[2][0], m->m[2][1], m->m[2][2], 0.0f);
    // This is the arc cosine, as a quarter turn less the arc sine. A dot product of 1, straight
    // ahead, gives 0; one of 0, to the side, gives 1.57; one of -1, behind, gives 3.14.
    const float angle = 1.5707964f - VintraMath::ArcSin(Dot3(direction, forward));
    return !(angle > halfAngle);
}

// Looked up by id at each call instead of keeping a pointer, so a partner whose component has been
// destroyed comes back as null.
FinishingMoveComp* FinishingMoveComp::Partner() const { return partner ? FindFinishingMoveComp(partner) : nullptr; }

// Called on the victim. Both sides are tested before either is changed, so a refusal leaves no
// half-made pairing.
bool FinishingMoveComp::PairWith(RenID player)
{
    FinishingMoveComp* executor = FindFinishingMoveComp(player);
    if (executor == nullptr || !executor->IsReady() || !IsReady())
        return false;
    executor->partner = renID;
    partner = player;
    executor->state = kExecutorWaiting;
    state = kDazed;
    // Replaces the authored daze time: a pairing lasts this long unless the executor starts the
    // move or something breaks it.
    dazeTimer = kPairingDaze;
    return true;
}

// Drives the victim's side only. An idle victim looks for a player, a dazed one waits for the
// executor, and an executing one starts the move and then runs its stages. An executor without
// data of its own leaves at once and is moved along by its victim.
void FinishingMoveComp::Think(float dt)
{
    if (!hasFinisherData)
        return;
    if (IsReady()) {
        // No pairing starts while the physics component reports the owner as unsupported.
        if (physics == nullptr || !physics->IsSupported(nullptr, nullptr, nullptr, nullptr))
            return;
        const float fraction = game->health.GetFraction();
        // NaN needs its own test, because every comparison with it is false and it would pass as
        // low health. A trigger of 0.2 lets a fraction of 0.2 through but not 0.25.
        if (std::isnan(fraction) || fraction > triggerLifeFraction || game->GetHealth() <= 0.0f)
            return;
        if (!gpPlayerManager)
            return;
        for (const PlayerComp* player : gpPlayerManager->Comps()) {
            const Vec4* position = RenGetPosition(player->Owner());
            if (position && TestTriggerZone(*position)) {
                PairWith(player->Owner());   // the first player in the zone, whether or not it is ready
                return;
            }
        }
        return;
    }
    if (state == kDazed) {
        if (gFinishingServices.dropAIPath)
            gFinishingServices.dropAIPath(renID);
        // Raised anew in each frame of the daze, so a reset of the signals meanwhile does not end
        // it.
        RaiseIn(events, kIn_FinishingMoveDaze, true);
        dazeTimer -= dt;
        // While time remains, the pairing also ends when the partner is no longer a player, leaves
        // the zone, or either side dies, or when the victim is grabbed. At 30 frames a second, the
        // 5 units of the timer last about 150 frames if the frame time is in seconds.
        if (!(dazeTimer < 0.0f)) {
            const Vec4* position = RenGetPosition(partner);
            if (!HasPlayerComp(partner) || position == nullptr || !TestTriggerZone(*position) || IsBusy()) {
                ClearPairing();
                return;
            }
            const GameQuorvaneComp* partnerGame = GetGameQuorvaneComp(partner);
            if ((game && game->GetHealth() <= 0.0f) || (partnerGame && partnerGame->GetHealth() <= 0.0f))
                ClearPairing();
            return;
        }
        // An expired daze heals the victim past the trigger, or the next Think could pair it again
        // at once. The early exits above do not heal, so a player who steps back into the zone
        // gets another chance.
        RestoreHealthAboveTrigger();
        ClearPairing();
        return;
    }
    if (state == kVictimExecuting) {
        // StartExecution sets running only when it gets to its end, so it is called again each
        // frame until both move sets are ready.
        if (!running)
            StartExecution(dt);
        else
            RunStages(dt);
    }
}

// Runs on the executor. A waiting executor starts on the attack signal, or without it when the
// victim's data asks for an automatic start.
void FinishingMoveComp::CheckAutoStart()
{
    if (!executesFinisher || state != kExecutorWaiting)
        return;
    const FinishingMoveComp* victim = Partner();
    if (!LayerHasIn(events, kIn_EmberbrandAtkPressed) && !(victim && victim->autoStart))
        return;
    BeginExecution(partner);
    // The press is used up here, so the same signal cannot trigger anything further.
    RaiseIn(events, kIn_EmberbrandAtkPressed, false);
}

// The victim must be dazed and paired with this very executor. Only the states change here; the
// victim's next Think does the actual start.
bool FinishingMoveComp::BeginExecution(RenID victimRen)
{
    FinishingMoveComp* victim = FindFinishingMoveComp(victimRen);
    if (victim == nullptr || victim->state != kDazed || victim->partner != renID || IsBusy())
        return false;
    victim->state = kVictimExecuting;
    state = kExecutorExecuting;
    return true;
}

// Runs on the victim in two phases. Until both move sets report ready it only raises the ready
// signals, drops the shields and sends both to the waiting state. After that the rest runs once,
// from saving the placement to setting running.
void FinishingMoveComp::StartExecution(float)
{
    FinishingMoveComp* executor = Partner();
    if (executor == nullptr || finisher == nullptr)
        return;
    RaiseIn(events, kIn_ReadyFinishingMove, true);
    RaiseIn(executor->events, kIn_ReadyFinishingMove, true);
    const bool victimReady = LayerHasOut(events, kOut_FinishingMoveReady);
    const bool executorReady = LayerHasOut(executor->events, kOut_FinishingMoveReady);
    for (RenID ren : {renID, partner})
        if (CharacterComp* character = FindCharacterComp(ren))
            character->DisableShield();
    // One unready side sends both to the waiting state, so that they enter the move together.
    if (!victimReady || !executorReady) {
        static const uint32_t kWaitForSync = NameCrc("FinishingMoveWaitForSync");
        for (EventComp* e : {executor->events, events})
            if (MoveSetStateMachine* main = e ? e->Layer(0) : nullptr)
                main->JumpToMacroState(kWaitForSync);
        return;
    }
    if (gFinishingServices.endBehaviour) {
        gFinishingServices.endBehaviour(renID);
        gFinishingServices.endBehaviour(partner);
    }
    // Has to come before the executor is teleported below, or its saved start would be the place
    // in front of the victim.
    SavePlacement();

    if (game)
        game->health.flags |= kMeterLockDecrease;
    if (GameQuorvaneComp* executorGame = executor->game) {
        // Read before the lock is added, because afterwards it could no longer be told whether the
        // executor already had one. EndFinishingMove keeps a lock remembered here. One that came
        // together with the invulnerable flag is not remembered.
        const uint32_t flags = executorGame->health.flags;
        executor->executorHealthLock = (flags & kMeterLockDecrease) != 0 && (flags & kMeterInvulnerable) == 0;
        executorGame->health.flags |= kMeterLockDecrease;
    }
    if (gpVoiceManager)
        gpVoiceManager->PauseAll(true);
    if (!startScript.empty() && gFinishingServices.runScript)
        gFinishingServices.runScript(startScript.c_str());
    if ((background == 0 || !RenIsValid(background)) && !backgroundName.empty())
        if (const Ren* found = RenFind(backgroundName.c_str(), 0, true))
            background = found->renID;
    SpawnCameraRig();

    if (gFinishingServices.setPlayerInFinishingMove)
        gFinishingServices.setPlayerInFinishingMove(partner, true);
    // Whether the map was really pushed is noted on both sides, so ClearPairing does not take it
    // off the partner when the push failed.
    const bool pushed = gFinishingServices.pushMiniGameInput && gFinishingServices.pushMiniGameInput(partner);
    miniGameInputPushed = executor->miniGameInputPushed = pushed;
    if (gFinishingServices.releaseStrafeMode)
        gFinishingServices.releaseStrafeMode(partner);
    RaiseIn(events, kIn_ExecuteFinishingMove, true);
    RaiseIn(executor->events, kIn_ExecuteFinishingMove, true);

    // The stages outlive a single move, so the misses and the award of an earlier run are cleared
    // before the first stage is entered.
    for (StageData& stage : finisher->stages) {
        stage.missCount = 0;
        stage.awarded = false;
    }
    EnterStage(finisher->startStage);

    // The executor faces the victim from the offset in front of it.
    if (const Mat44* victimMatrix = WorldMatrixOf(renID)) {
        Mat44 m = *victimMatrix;
        // With an offset of 2, a victim at the origin facing +z puts the executor at z = 2. The
        // half turn below then makes it face -z, toward the victim.
        for (int a = 0; a < 3; ++a)
            m.m[3][a] += slaveOffset * m.m[2][a];
        TurnHalfAboutUp(m);
        SetMatrixAndTeleport(partner, m);
    }
    running = true;
    executor->prompt = kNoPrompt;
    executor->running = true;
    matchedIndex = 0;
    // Taken after the teleport, so the executor is held at its new place and not where it stood
    // before.
    const RenID pins[3] = {renID, partner, background};
    for (int i = 0; i < 3; ++i)
        if (const Mat44* m = WorldMatrixOf(pins[i]))
            pinned[i] = *m;
}

// The index must name an existing stage, as there is no check for -1. The checksums are copied so
// that the animation methods can read them without going through the finisher.
void FinishingMoveComp::EnterStage(int32_t index)
{
    currentStage = index;
    const StageData& stage = finisher->stages[size_t(index)];
    std::copy(stage.crcs, stage.crcs + kStageAnimationCount, stageCrcs);
    lastStage = stage.defaultNext == -1;
}

// Records what RestorePlacement needs later and quiets the participants: cloth is set to its
// finishing-move mode, the executor's movement is stopped, and collision is switched off for all
// three.
void FinishingMoveComp::SavePlacement()
{
    if (const Mat44* m = WorldMatrixOf(renID))
        startPlacement[0] = *m;
    if (const Mat44* m = WorldMatrixOf(partner))
        startPlacement[1] = *m;
    if (gFinishingServices.setClothPause)
        gFinishingServices.setClothPause(true);
    if (gFinishingServices.resetMovementVelocity)
        gFinishingServices.resetMovementVelocity(partner);
    const RenID rens[3] = {renID, partner, background};
    for (int i = 0; i < 3; ++i) {
        PhysicsComp* body = RenIsValid(rens[i]) ? PhysicsOf(rens[i]) : nullptr;
        if (body == nullptr)
            continue;
        if (CharacterComp* character = FindCharacterComp(rens[i]))
            character->motion.Reset();
        // Saved before it is cleared. RestorePlacement hands the same mask back, so the flags a
        // body did not have are not added to it.
        savedCollision[i] = body->GetCombinedCollisionFlags();
        body->ModifyCollisionFlags(false, savedCollision[i]);
    }
}

// Touches everything the move would load later: both scripts are preloaded and run, and the rig is
// spawned once and removed again.
void FinishingMoveComp::GatherForPackBuild()
{
    for (const std::string* script : {&startScript, &endScript}) {
        if (script->empty())
            continue;
        AssetCatalog::PreloadAsset(AssetCatalog::AssetNameCrc(script->c_str(), false), ASSET_TYPE_SCRIPT);
        if (gFinishingServices.runScript)
            gFinishingServices.runScript(script->c_str());
    }
    if (cameraRigKey == 0)
        return;
    AssetCatalog::PreloadAsset(cameraRigKey, ASSET_TYPE_ACTOR);
    SpawnCameraRig();
    if (cameraRig && RenIsValid(cameraRig) && gFinishingServices.destroyRen)
        gFinishingServices.destroyRen(cameraRig);
    // Forgotten after the destroy, so the destructor does not ask for the same actor again.
    cameraRig = 0;
}

void FinishingMoveComp::SpawnCameraRig()
{
    if (cameraRigKey == 0)
        return;
    // Without a spawn service the id is 0, and the camera steps are then skipped while the stages
    // still run.
    cameraRig = gFinishingServices.spawnActor ? gFinishingServices.spawnActor(cameraRigKey, "FinishingMoveCameraRig", Mat44::Identity()) : 0;
    if (const Mat44* victim = WorldMatrixOf(renID); victim && cameraRig)
        SetMatrixAndTeleport(cameraRig, *victim);
}

// One frame of the move, on the victim. The camera and the pinned places are refreshed first, so
// they also hold in frames that return early. Then comes a requested stage change, and only after
// that the timer and the button tests.
void FinishingMoveComp::RunStages(float dt)
{
    FinishingMoveComp* executor = Partner();
    if (executor == nullptr || finisher == nullptr)
        return;
    // The rig carries the camera in "camera[0]" and its field of view as the length of "camera[1]".
    Mat44 camera;
    float fovLength = 0.0f;
    if (cameraRig && RenIsValid(cameraRig) && gFinishingServices.rigCamera && gFinishingServices.rigCamera(cameraRig, dt, camera, fovLength)) {
        if (gFinishingServices.placeCamera)
            gFinishingServices.placeCamera(camera);
        // A rig without a usable field of view gives a length of 0, and the camera then keeps the
        // one it has.
        if (fovLength > kEpsilon && gFinishingServices.setCameraFov)
            gFinishingServices.setCameraFov(fovLength);
    }
    const RenID pins[3] = {renID, partner, background};
    // Puts the three back to where they stood at the start, whatever moved them since the last
    // frame.
    for (int i = 0; i < 3; ++i)
        if (RenIsValid(pins[i]))
            if (LocationComp* location = RenGetMatrix(pins[i]))
                location->SetMatrix(pinned[i]);

    if (currentStage < 0)
        return;
    StageData& stage = finisher->stages[size_t(currentStage)];
    // A last stage has no default next, so it never advances from here and stays until
    // EndFinishingMove is called.
    if (advanceRequested && stage.defaultNext != -1) {
        advanceRequested = false;
        windowOpen = false;
        int32_t next = currentStage;
        // Only a succeeded test takes the test's own next stage. With matches leading to stages 2
        // and 4 and a matched index of 1, the move goes to stage 4.
        if (executor->prompt == kSucceeded) {
            if (!stage.buttons.matches.empty())
                next = stage.buttons.matches[size_t(matchedIndex)].next;
            else if (!stage.buttons.mashes.empty())
                next = stage.buttons.mashes[0].next;
        } else {
            // Reached after a failure and also when no test was decided. The count belongs to the
            // stage being left, so it lowers the award if the move comes back to that stage.
            ++stage.missCount;
            next = stage.defaultNext;
        }
        EnterStage(next);
        // Back to no prompt, which is what lets the new stage start its own tests.
        executor->prompt = kNoPrompt;
        stageChanged = true;
        return;
    }
    stageTimer += dt;
    const ConditionalButtonMatch& buttons = stage.buttons;
    // The prompt is held at none until the window opens, so no test can begin early.
    if (stageTimer < buttons.windowOpen) {
        executor->prompt = kNoPrompt;
        return;
    }
    const bool hasTests = !buttons.matches.empty() || !buttons.mashes.empty();
    // StartStageTests never leaves the prompt at none, so this branch is taken once for each entry
    // into a stage.
    if (executor->prompt == kNoPrompt && hasTests) {
        StartStageTests(stage);
        return;
    }
    // The result is settled, or there is nothing to test. The stage now waits for the advance
    // event.
    if (executor->prompt == kFailed || executor->prompt == kSucceeded || executor->prompt == kNoPrompt)
        return;
    ReadStageTests(stage);
}

// Called only for a stage with at least one match or mash; without matches, the first mash is read
// unchecked.
void FinishingMoveComp::StartStageTests(const StageData& stage)
{
    FinishingMoveComp* executor = Partner();
    const ConditionalButtonMatch& buttons = stage.buttons;
    // The tests start when the window opens, so they get its length and not its closing time: a
    // window from 0.5 to 1.5 allows 1.0.
    const float timeOut = buttons.windowClose - buttons.windowOpen;
    if (buttons.matches.size() > 1)
        executor->prompt = kSeveralButtons;
    else
        executor->prompt = PromptGlyph(!buttons.matches.empty() ? buttons.matches[0].button : buttons.mashes[0].button);
    // A single button without a glyph still shows a prompt, so its tests start once.
    if (executor->prompt == kNoPrompt)
        executor->prompt = kSeveralButtons;
    if (!buttons.matches.empty()) {
        // The player has three test slots; further matches are not started.
        for (size_t i = 0; i < buttons.matches.size() && i < size_t(kTestSlots); ++i)
            if (gFinishingServices.startButtonMatch)
                gFinishingServices.startButtonMatch(partner, int(i), buttons.matches[i].button, timeOut, buttons.failOnMismatch);
        // The kind is written on both sides: 1 for button matches, 2 for a mash.
        miniGameKind = executor->miniGameKind = 1;
    } else {
        const ConditionalButtonMatch::Mash& mash = buttons.mashes[0];
        // The mash starts empty, loses nothing over time and does not fail at zero. It succeeds on
        // reaching full, so only the gain rate and the time limit vary between stages.
        if (gFinishingServices.startButtonMash)
            gFinishingServices.startButtonMash(partner, mash.button, timeOut, 0.0f, mash.gainRate, 0.0f, 1.0f, false, true);
        miniGameKind = executor->miniGameKind = 2;
    }
}

// Copies the outcome of the mini games into the executor's prompt: 2 is a success, 1 a failure,
// and anything else leaves the prompt alone for another look next frame.
void FinishingMoveComp::ReadStageTests(StageData& stage)
{
    FinishingMoveComp* executor = Partner();
    const ConditionalButtonMatch& buttons = stage.buttons;
    if (!buttons.matches.empty()) {
        // The same limit as when the tests were started. Of five matches only the first three have
        // a slot to read.
        const size_t slots = std::min(buttons.matches.size(), size_t(kTestSlots));
        for (size_t i = 0; i < slots; ++i) {
            const int result = gFinishingServices.buttonMatchState ? gFinishingServices.buttonMatchState(partner, int(i)) : 0;
            // Slots are read in order and the first decided one settles the stage, so a failure in
            // slot 0 counts before a success in slot 1.
            if (result == 2) {
                executor->prompt = kSucceeded;
                // Kept for RunStages, which takes the next stage from this match when the advance
                // event arrives.
                matchedIndex = int32_t(i);
                AwardStage(stage);
                return;
            }
            if (result == 1) {
                executor->prompt = kFailed;
                return;
            }
        }
        return;
    }
    const int result = gFinishingServices.buttonMashState ? gFinishingServices.buttonMashState(partner) : 0;
    if (result == 2) {
        executor->prompt = kSucceeded;
        matchedIndex = 0;
        AwardStage(stage);
    } else if (result == 1) {
        executor->prompt = kFailed;
    }
}

// Pays out once for each stage in a move, however often the stage is entered again.
void FinishingMoveComp::AwardStage(StageData& stage)
{
    if (stage.awarded || stage.points.empty())
        return;
    const int32_t misses = stage.missCount;
    stage.awarded = true;
    // The misses pick the entry, and the last entry serves for any further ones. With points of
    // 1000, 500 and 200, no miss pays 1000, one pays 500, and two or more pay 200.
    const int32_t points = stage.points[size_t(std::min<int32_t>(misses, int32_t(stage.points.size()) - 1))];
    // This runs on the victim, so the points go to the partner, who is the executor.
    if (GameQuorvaneComp* executorGame = GetGameQuorvaneComp(partner))
        executorGame->AwardVurorPoints(points, misses == 0 ? "HUD_FINISHINGMOVE_PERFECT" : "HUD_FINISHINGMOVE_SUCCESS");
}

// The first four are the chore and block of the master, then those of the slave.
void FinishingMoveComp::GetStageAnimations(uint32_t out[4]) const { std::copy(stageCrcs, stageCrcs + 4, out); }

void FinishingMoveComp::PlayBackgroundAnimation() const
{
    if (background && RenIsValid(background) && gFinishingServices.playChoreBlock)
        gFinishingServices.playChoreBlock(background, stageCrcs[kBackgroundChore], stageCrcs[kBackgroundBlock]);
}

void FinishingMoveComp::PlayCameraAnimation() const
{
    if (cameraRig && RenIsValid(cameraRig) && gFinishingServices.playChoreBlock)
        gFinishingServices.playChoreBlock(cameraRig, stageCrcs[kCameraChore], stageCrcs[kCameraBlock]);
}

// Only notes the request; RunStages acts on it in a later Think. Several events before that count
// as one, and events outside a running move are dropped.
void FinishingMoveComp::OnAdvanceEvent()
{
    if (running)
        advanceRequested = true;
}

void FinishingMoveComp::OnWindow(bool open)
{
    if (running)
        windowOpen = open;
}

// Called on the victim, while the partner is still known. ClearPairing has to stay last because it
// zeroes the partner, which the locks, the kill and the placement all need.
void FinishingMoveComp::EndFinishingMove()
{
    if (gFinishingServices.endCameraScriptControl)
        gFinishingServices.endCameraScriptControl();
    if (!endScript.empty() && gFinishingServices.runScript)
        gFinishingServices.runScript(endScript.c_str());
    if (game)
        game->health.flags &= ~kMeterLockDecrease;
    FinishingMoveComp* executor = Partner();
    if (executor && executor->game) {
        // An executor that had its own lock before the move keeps it; otherwise the lock added by
        // StartExecution is removed.
        if (executor->executorHealthLock)
            executor->game->health.flags |= kMeterLockDecrease;
        else
            executor->game->health.flags &= ~kMeterLockDecrease;
    }
    if (gpVoiceManager)
        gpVoiceManager->PauseAll(false);
    // The stage the move ended in decides. If it does not kill, the victim is healed past the
    // trigger so that it does not become finishable again at once.
    const bool kill = finisher && currentStage >= 0 && finisher->stages[size_t(currentStage)].killMaster;
    if (kill && game)
        static_cast<GameComp*>(game)->Kill(partner);
    else
        RestoreHealthAboveTrigger();
    RestorePlacement();
    RestoreHiddenObjects();
    ClearPairing();
}

// Gathers candidates by radius and then hides them, noting each one for RestoreHiddenObjects.
// Physics objects must also be dynamic and have their position inside the volume.
void FinishingMoveComp::HideObjectsInVolume(RenID volumeRen)
{
    VolumeComp* volume = gpVolumeManager && RenIsValid(volumeRen) ? gpVolumeManager->UpdateCompBroadphase(volumeRen) : nullptr;
    const Vec4* at = volume ? RenGetPosition(volumeRen) : nullptr;
    if (at == nullptr)
        return;
    const Vec4 centre = *at;
    // The search reaches the farthest corner of the volume's world bounds,
    // so the whole volume is covered wherever its owner stands in it.
    Vec4 low, high;
    VolumeComp::GetWorldBounds(volume, low, high);
    float radiusSq = 0.0f;
    for (const Vec4& corner : {low, high}) {
        const Vec4 d(corner.x - centre.x, corner.y - centre.y, corner.z - centre.z, 0.0f);
        radiusSq = std::max(radiusSq, Dot3(d, d));
    }
    const float radius = std::sqrt(radiusSq) + kEpsilon;
    constexpr uint32_t kShown = kRenFlagVisible | kRenFlagInWorld;

    if (gpPhysicsManager) {
        auto found = std::make_unique<CompsInRadius<PhysicsComp>>();
        const int n = gpPhysicsManager->GatherCompsInRadius(centre, radius, nullptr, *found, kCompsInRadiusMax, true);
        for (int i = 0; i < n; ++i) {
            const PhysicsComp* body = found->comps[i];
            const RenID ren = body->renID;
            const Ren* record = RenGetRecord(ren);
            const Vec4* position = RenGetPosition(ren);
            // Only objects that are visible and in the world are taken, so that restoring does not
            // reveal something that was hidden before the move.
            if (!record || !position || (record->flags & kShown) != kShown ||
                !(body->GetCombinedTypeFlags() & MorvekCollisionFlags::kDynamic) ||
                !VolumeComp::ContainsPoint(volume, *position, 0))
                continue;
            RenSetVisible(ren, false, true);
            hiddenObjects.push_back(ren);
        }
    }
    if (gpAIManager) {
        std::vector<RenID> ais(static_cast<size_t>(kCompsInRadiusMax));
        const int n = gpAIManager->GetAIsInRadius(centre, radius, nullptr, ais.data(), kCompsInRadiusMax);
        for (int i = 0; i < n; ++i) {
            const RenID ren = ais[size_t(i)];
            const Ren* record = RenGetRecord(ren);
            // The victim, the executor and the background actor take part in the move and stay
            // visible. The others found are taken by the search radius alone.
            if (!record || !(record->flags & kRenFlagVisible) || ren == background || ren == partner || ren == renID)
                continue;
            RenSetVisible(ren, false, true);
            if (gpVfxManager)
                gpVfxManager->KillEffectsOnRen(ren);
            hiddenAIs.push_back(ren);
        }
    }
}

void FinishingMoveComp::RestoreHiddenObjects()
{
    for (RenID ren : hiddenObjects)
        RenSetVisible(ren, true, true);
    for (RenID ren : hiddenAIs) {
        RenSetVisible(ren, true, true);
        // Counterpart of killing the effects when the character was hidden.
        if (gpVfxManager)
            gpVfxManager->ResetHooksOnRen(ren);
    }
    // Emptied after use, so a second call has nothing left to show.
    hiddenObjects.clear();
    hiddenAIs.clear();
}

void FinishingMoveComp::RestoreHealthAboveTrigger()
{
    if (game == nullptr)
        return;
    // One point past the trigger. With a maximum of 200, a trigger of 0.25 and 30 health, the heal
    // is 50 - 30 + 1 = 21, which ends at 51. Health already well above the trigger gives a
    // negative amount and no heal.
    const float amount = triggerLifeFraction * game->health.GetMax() - game->GetHealth() + 1.0f;
    if (amount > 0.0f) {
        GameDamage heal;
        heal.amount = amount;
        game->AddHealth(heal);
    }
}

namespace {

// An upright character ends on the ground where it stands; otherwise the result is left as it is.
void TryToGetGoodMatrix(const Mat44& m, Mat44& result)
{
    // The height part of the up axis: below 0.9 the character leans more than about 26 degrees and
    // its pose is not used.
    if (m.m[1][1] < 0.9f)
        return;
    // The ray runs from 1 unit above the feet to 0.5 below, so it also finds ground that the
    // character has sunk into slightly.
    const float from[4] = {m.m[3][0], m.m[3][1] + 1.0f, m.m[3][2], 1.0f};
    const float to[4] = {m.m[3][0], m.m[3][1] - 0.5f, m.m[3][2], 1.0f};
    MorvekPhysics::CastInput input;
    input.SetupInput(from, to, nullptr, MorvekCollisionFlags::kAllPhysical, MorvekCollisionFlags::kAllPhysical, false,
                     "TryToGetGoodMatrix");
    CollisionSystem::CollisionResult hit;
    hit.Reset();
    if (!CollisionSystem::GetWorld() || !CollisionSystem::RayCastClosest(input, hit))
        return;
    result = m;
    result.m[3][0] = hit.position.x;
    // Lifted a little off the hit, so the character does not start out inside the ground.
    result.m[3][1] = hit.position.y + 0.1f;
    result.m[3][2] = hit.position.z;
}

} // namespace

// The saved start is the fallback. A character that ends upright over ground stays where the move
// left it, and one that does not goes back to where it stood before.
void FinishingMoveComp::RestorePlacement()
{
    const RenID pair[2] = {renID, partner};
    for (int i = 0; i < 2; ++i) {
        if (const Mat44* m = WorldMatrixOf(pair[i]))
            TryToGetGoodMatrix(*m, startPlacement[i]);
        SetMatrixAndTeleport(pair[i], startPlacement[i]);
    }
    const RenID rens[3] = {renID, partner, background};
    for (int i = 0; i < 3; ++i) {
        PhysicsComp* body = RenIsValid(rens[i]) ? PhysicsOf(rens[i]) : nullptr;
        if (body == nullptr)
            continue;
        // Collision returns only after the teleport, so the bodies do not collide at the places
        // they are leaving.
        body->ModifyCollisionFlags(true, savedCollision[i]);
        // The background actor gets its collision back but was not teleported, so the rest is for
        // the pair only.
        if (i == 2)
            continue;
        if (body->HasCharacter())
            body->ApplyBodyCollisionAttributes();
        // Any speed picked up during the move is dropped, so the pair does not drift off from the
        // restored place.
        body->SetVelocity(Vec4(0, 0, 0, 0), 1.0f);
        body->SetAngularVelocityAll(Vec4(0, 0, 0, 0), 1.0f);
    }
    if (gFinishingServices.setClothPause)
        gFinishingServices.setClothPause(false);
}

void FinishingMoveComp::ClearPairing()
{
    // The daze and the move's held signals end with the pairing, on both
    // sides: a move set that waits for them to drop goes back to its own.
    for (EventComp* e : {events, Partner() ? Partner()->events : nullptr})
        for (int signal : {kIn_FinishingMoveDaze, kIn_ReadyFinishingMove, kIn_ExecuteFinishingMove})
            RaiseIn(e, signal, false);
    // The other side is reset only if it still points back here, so a partner that has since been
    // paired with someone else is left alone.
    if (FinishingMoveComp* other = Partner(); other && other->partner == renID) {
        other->state = kIdle;
        other->partner = 0;
        other->running = false;
        if (other->cameraRig && RenIsValid(other->cameraRig) && gFinishingServices.destroyRen)
            gFinishingServices.destroyRen(other->cameraRig);
        other->cameraRig = 0;
        if (HasPlayerComp(partner)) {
            if (gFinishingServices.setPlayerInFinishingMove)
                gFinishingServices.setPlayerInFinishingMove(partner, false);
            // Popped only if StartExecution managed to push the map, then cleared on both sides so
            // it is not popped twice from here.
            if (miniGameInputPushed) {
                if (gFinishingServices.popMiniGameInput)
                    gFinishingServices.popMiniGameInput(partner);
                miniGameInputPushed = other->miniGameInputPushed = false;
            }
        }
    }
    // The same clean-up when the call comes from the player's own component.
    if (HasPlayerComp(renID)) {
        if (gFinishingServices.popMiniGameInput)
            gFinishingServices.popMiniGameInput(renID);
        miniGameInputPushed = false;
    }
    // From here the component can pair again, and with running off, late advance and window events
    // are ignored.
    state = kIdle;
    partner = 0;
    running = false;
    lastStage = false;
}

// The manager.

FinishingMoveManager::FinishingMoveManager() = default;
FinishingMoveManager::~FinishingMoveManager() { DestroyAllComps(); }

void FinishingMoveManager::ThinkAll()
{
    const float dt = gEngineFrameTime;
    // A think may clear a partner's pairing but never removes a component.
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->Think(dt);
}

// The executors' pass: it may set a pair to executing, which the victim's Think then picks up.
void FinishingMoveManager::MoveAll()
{
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->CheckAutoStart();
}

// A second request for the same Ren keeps the existing component. The new one has no sibling
// pointers until InitFinishingMoveComp is called.
void FinishingMoveManager::CreateFinishingMoveComp(RenID ren)
{
    if (ren == kNoRen || mComps.find(ren))
        return;
    mComps.insert(new FinishingMoveComp(ren));
}

void FinishingMoveManager::InitFinishingMoveComp(RenID ren)
{
    if (FinishingMoveComp* comp = mComps.find(ren))
        comp->Init();
}

void FinishingMoveManager::DestroyFinishingMoveComp(RenID ren)
{
    if (FinishingMoveComp* comp = mComps.find(ren)) {
        // Taken out of the list first, while the component passed to it still exists.
        mComps.erase(comp);
        delete comp;
    }
}

// The destructors may destroy camera rigs through the services, so those must still be bound when
// this runs.
void FinishingMoveManager::DestroyAllComps()
{
    for (FinishingMoveComp* comp : mComps)
        delete comp;
    mComps.clear();
}

FinishingMoveComp* FinishingMoveManager::GetFinishingMoveComp(RenID ren) const
{
    return const_cast<SortedCompPtrList<FinishingMoveComp>&>(mComps).find(ren);
}

// Fills the callbacks with the game's own systems. Each one looks up its manager or player when it
// is called and not when it is bound, so this may run before those exist.
void BindFinishingMoveServices()
{
    FinishingMoveServices& s = gFinishingServices;
    // The mini-game input map goes on the player's own controller.
    s.pushMiniGameInput = [](RenID player) {
        const PlayerComp* comp = gpPlayerManager ? gpPlayerManager->GetPlayerComp(player) : nullptr;
        // False means nothing was pushed. StartExecution stores that answer for ClearPairing.
        if (!comp || comp->GetPlayerIndex() < 0 || !gpPlayerManager->spawnHooks.pushInputMap)
            return false;
        gpPlayerManager->spawnHooks.pushInputMap("playerMiniGame", comp->GetPlayerIndex());
        return true;
    };
    s.popMiniGameInput = [](RenID player) {
        const PlayerComp* comp = gpPlayerManager ? gpPlayerManager->GetPlayerComp(player) : nullptr;
        if (comp && comp->GetPlayerIndex() >= 0 && gpPlayerManager->spawnHooks.removeInputMap)
            gpPlayerManager->spawnHooks.removeInputMap("playerMiniGame", comp->GetPlayerIndex());
    };
    s.releaseStrafeMode = [](RenID player) {
        if (PlayerDravn* dravn = GetPlayerDravn(player)) {
            dravn->mStrafeActive = false;
            dravn->SetMobilityControlStrafe(0);
        }
    };
    s.resetMovementVelocity = [](RenID player) {
        if (PlayerDravn* dravn = GetPlayerDravn(player))
            dravn->mMoveVelocity = Vec4();
    };
    s.runScript = [](const char* name) {
        if (name && name[0])
            MorvekLua::RunFile(name);
    };
    s.spawnActor = [](uint32_t actorKey, const char* name, const Mat44& placement) -> RenID {
        VintraMath::TQPair at;
        // Only the position and rotation of the placement are passed on; the scale is fixed at 1.
        at.FromMatrix(placement);
        const Ren* ren = Engine().SpawnActor(name, nullptr, actorKey, at.t, at.q, Vec4(1, 1, 1, 0));
        return ren ? ren->renID : kNoRen;
    };
    s.destroyRen = [](RenID ren) { RenDestroy(ren); };
    s.setPlayerInFinishingMove = [](RenID player, bool on) {
        if (PlayerDravn* dravn = GetPlayerDravn(player))
            dravn->mInFinishingMove = on;
    };
    // The stage's tests are the executor's own mini games: three button
    // matches and the mash. The player's frame runs them.
    s.startButtonMatch = [](RenID player, int slot, int button, float timeOut, bool failOnMismatch) {
        PlayerDravn* dravn = GetPlayerDravn(player);
        if (dravn && slot >= 0 && slot < MiniGameSet::kButtonMatches)
            dravn->mMiniGames.mButtonMatch[slot].Init(button, timeOut, failOnMismatch);
    };
    s.buttonMatchState = [](RenID player, int slot) {
        const PlayerDravn* dravn = GetPlayerDravn(player);
        // A Ren that is no player, or a slot out of range, reads as failed, while the start
        // callback above simply ignores the same cases.
        if (!dravn || slot < 0 || slot >= MiniGameSet::kButtonMatches)
            return int(MiniGameBase::kFailed);
        return int(dravn->mMiniGames.mButtonMatch[slot].GetState());
    };
    s.startButtonMash = [](RenID player, int button, float timeOut, float startFraction, float gainRate, float lossRate,
                           float successFraction, bool failAtZero, bool succeedAtFull) {
        if (PlayerDravn* dravn = GetPlayerDravn(player))
            dravn->mMiniGames.mButtonMash.Init(button, timeOut, startFraction, gainRate, lossRate, successFraction, failAtZero,
                                               succeedAtFull);
    };
    s.buttonMashState = [](RenID player) {
        const PlayerDravn* dravn = GetPlayerDravn(player);
        return dravn ? int(dravn->mMiniGames.mButtonMash.GetState()) : int(MiniGameBase::kFailed);
    };
    // The rig's active block sampled the frame ahead: "camera[0]" composed up
    // to the rig's root bone gives the camera in the rig's frame, which faces
    // the other way from the rig's own world matrix.
    s.rigCamera = [](RenID rig, float ahead, Mat44& camera, float& fovLength) {
        const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(rig) : nullptr;
        ChoreManager* chores = animation ? animation->choreManager : nullptr;
        const Animation::BlockController* controller = chores ? chores->GetActiveBlockController() : nullptr;
        const Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
        const Mat44* world = WorldMatrixOf(rig);
        if (controller == nullptr || skeleton == nullptr || world == nullptr)
            return false;
        const auto chain = [&](const char* bone, VintraMath::TQPair& out) {
            const int index = skeleton->FindBoneIndex(NameCrc(bone));
            if (index < 0)
                return false;
            Animation::BlendBoneRelative(out, index, 0, controller->GetU(), controller->GetBlock(), controller->GetBlendSet(),
                                         *skeleton, ahead);
            return true;
        };
        VintraMath::TQPair eye;
        if (!chain("camera[0]", eye))
            return false;
        // Blending can leave the rotation slightly off unit length, which would put scale into the
        // matrix.
        VintraMath::QuatNormalize(&eye.q.x, &eye.q.x);
        Mat44 b;
        VintraMath::QuatToMat44(&b.m[0][0], &eye.q.x);
        b.m[3][0] = eye.t.x, b.m[3][1] = eye.t.y, b.m[3][2] = eye.t.z, b.m[3][3] = 1.0f;
        Mat44 r = *world;
        TurnHalfAboutUp(r);
        VintraMath::Mat44Mul(&camera.m[0][0], &b.m[0][0], &r.m[0][0]);
        // The second half turn cancels the first in the orientation, so an eye bone without
        // rotation looks the same way as the rig.
        TurnHalfAboutUp(camera);
        VintraMath::TQPair fov;
        // The bone's offset is used as a number: an offset of (0, 0, 60) means 60 degrees. A
        // missing bone gives 0, which RunStages takes as no change.
        fovLength = chain("camera[1]", fov) ? std::sqrt(fov.t.x * fov.t.x + fov.t.y * fov.t.y + fov.t.z * fov.t.z) : 0.0f;
        return true;
    };
    s.placeCamera = [](const Mat44& camera) {
        if (GameCamera* active = GetActiveGameCamera())
            active->SetFromMatrix(camera);
    };
    s.setCameraFov = [](float horizontalDegrees) {
        // The rig's value is a horizontal angle, so it is converted to the game's own measure
        // first.
        if (GameCamera* active = GetActiveGameCamera())
            active->SetFov(ConvertToGameFOV(horizontalDegrees));
    };
    s.endCameraScriptControl = [] {
        if (QVCameraController* controller = Engine().CameraController())
            controller->EndScriptControl(false);
    };
    s.setClothPause = [](bool paused) {
        if (gpClothManager)
            gpClothManager->mFinishingMoveMode = paused;
    };
    s.dropAIPath = [](RenID ai) {
        if (MobilityComp* mobility = FindMobilityComp(ai))
            mobility->ResetPath(true);
    };
    s.behaviourDrives = [](RenID ren) {
        const ChoreManager* chores = RenIsValid(ren) ? AnimationManager::GetChoreManager(ren) : nullptr;
        return chores && chores->IsBehaviorDriving();
    };
    s.endBehaviour = [](RenID ren) {
        if (AnimationComp* animation = gpAnimationManager && RenIsValid(ren) ? gpAnimationManager->GetAnimationComp(ren) : nullptr)
            animation->StopPhysicalCharacter(true, false);
    };
    s.playChoreBlock = [](RenID ren, uint32_t chore, uint32_t block) {
        if (ChoreManager* chores = RenIsValid(ren) ? AnimationManager::GetChoreManager(ren) : nullptr)
            chores->TransitionToChoreBlock(chore, block, nullptr, false);
    };
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::FinishingMoveServices::Slots()
{
    // A new callback needs a line here as well to be part of the list. The array is static, so the
    // returned span stays valid after the call.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, setPlayerInFinishingMove),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, pushMiniGameInput),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, popMiniGameInput),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, releaseStrafeMode),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, resetMovementVelocity),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, startButtonMatch),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, buttonMatchState),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, startButtonMash),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, buttonMashState),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, runScript),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, spawnActor),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, destroyRen),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, rigCamera),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, placeCamera),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, setCameraFov),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, endCameraScriptControl),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, setClothPause),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, dropAIPath),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, behaviourDrives),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, endBehaviour),
        JOV_SERVICE_SLOT(Morvek::FinishingMoveServices, playChoreBlock),
    };
    return kSlots;
}
