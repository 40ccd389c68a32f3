// Checkpoints and respawn: the level always has a restart point, the
// checkpoint remembers the sectors the player walks through, and after a
// death the screen fades to black and the player comes back: in place for a
// pending resurrection, else at the checkpoint or by reloading the level.
#include "game/player/PlayerDravn.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "game/components/CampaignState.h"
#include "game/components/CharacterComp.h"
#include "game/components/CheckpointManager.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MpEncounterMgr.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SpawnerManager.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "physics/PhysicsComp.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorLocate.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"

#include <cmath>
#include <vector>

namespace Morvek {

using VintraMath::Vec4;

namespace {

PlayerRespawnHooks gRespawnHooks;

constexpr int kRestoreLoadCountdown = 3;

// Whether the level state the campaign stands at restarts from its
// checkpoints (its save-level switch).
bool CurrentLevelStateSavesLevel()
{
    const CampaignState* campaign = GameManager::GetCampaignState();
    return PlayerDravnPersistance::IsLevelStateSaveLevel(NameCrc(campaign->GetCurrentEntryName()),
                                                         campaign->GetCurrentIndex());
}

void ReloadLevel() { Engine().RequestLevelTransition(0, 0); }

// A matrix facing along the direction (flattened by the caller when it
// must be; +z for none), at the position with w 1.
VintraMath::Mat44 RespawnMatrix(const Vec4& forward, const Vec4& position)
{
    const bool none = forward.x * forward.x + forward.y * forward.y + forward.z * forward.z < 1.1920929e-7f;
    const Vec4 direction = none ? Vec4(0.0f, 0.0f, 1.0f, 0.0f) : Vec4(forward.x, forward.y, forward.z, 0.0f);
    VintraMath::Mat44 m;
    VintraMath::Mat44FromDirection(&m, &direction);
    m.m[3][0] = position.x, m.m[3][1] = position.y, m.m[3][2] = position.z, m.m[3][3] = 1.0f;
    return m;
}

} // namespace

PlayerRespawnHooks& GetPlayerRespawnHooks() { return gRespawnHooks; }

std::span<const jov::ServiceSlot> PlayerRespawnHooks::Slots()
{
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(PlayerRespawnHooks, switchMusic),
        JOV_SERVICE_SLOT(PlayerRespawnHooks, restartVisualScripts),
    };
    return kSlots;
}

void PlayerDravn::UpdateCheckpointsAndRespawn()
{
    // A level without a checkpoint whose state restarts from checkpoints
    // gets one: the player's start, else a point that follows the player's sectors.
    const bool multiplayer = IsMultiplayer();
    if (gpCheckpointManager && gpCheckpointManager->GetLastCheckpoint() == kNoRen && !multiplayer &&
        CurrentLevelStateSavesLevel()) {
        RenID checkpoint = kNoRen;
        if (const SpawnerComp* start = gpPlayerManager ? gpPlayerManager->FindPlayerStart() : nullptr)
            checkpoint = start->renID;
        if (!RenIsValid(checkpoint))
            if (Ren* made = RenCreate("default_player_checkpoint", 0)) {
                checkpoint = made->renID;
                if (LocationComp* location = gpLocationManager ? gpLocationManager->GetOrCreateLocationComp(checkpoint) : nullptr)
                    location->InheritSectors(mOwner);
            }
        gpCheckpointManager->SetLastCheckpoint(checkpoint);
    }

    const float now = gEngineGameTime;
    ScreenEffectMgr* const screen = Engine().ScreenEffects();
    const bool fading = screen && screen->IsFading();
    if (mRespawnTimer.IsDone(now) && !fading) {
        mRespawnTimer.pauseTime = now;
        // A multiplayer encounter brings its players back itself.
        if (multiplayer && gpMpEncounterMgr)
            return;
        const bool resurrect = mCharacter && mCharacter->resurrectMode == 1;
        Respawn(multiplayer, resurrect);
        if (mCharacter)
            mCharacter->resurrectMode = 0;
        return;
    }
    // Until the fade's own length remains, the fade is started again each
    // frame over what remains: the last one ends about when the timer does.
    const float remaining = mRespawnTimer.endTime - now;
    if (mRespawnTimer.pauseTime < 0.0f && remaining > mDeathFadeOutTime && screen)
        screen->FadeOut(remaining, Vec4(0.0f, 0.0f, 0.0f, 1.0f), nullptr);
}

void PlayerDravn::UpdateCheckpointSector()
{
    if (!mWorldMatrix || !gpCheckpointManager)
        return;
    CheckpointComp* const checkpoint = gpCheckpointManager->FindComp(gpCheckpointManager->GetLastCheckpoint());
    if (!checkpoint)
        return;
    const Vec4 position(mWorldMatrix->m[3][0], mWorldMatrix->m[3][1], mWorldMatrix->m[3][2], 1.0f);
    if (const Sector* sector = FindSectorAtPoint(position, 0.0f))
        checkpoint->AddSector(sector);   // once each
}

void PlayerDravn::Respawn(bool multiplayer, bool resurrect)
{
    if (mGameComp)
        mGameComp->Revive();
    if (mCharacter)
        mCharacter->DisableShield();
    if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(mOwner) : nullptr)
        animation->StopPhysicalCharacter(true, false);
    if (mEvents) {
        SetIn(kIn_Dead, false);
        SetIn(kIn_Revive, true);
        SetIn(kIn_OutOfControl, false);
        SetIn(kIn_DynamicSimulation, false);
    }
    if (mPhysics)
        mPhysics->BeginKeyframedRecovery(0.0f);
    if (GetQuorvaneServices().enemyTypeTuning)
        GetQuorvaneServices().enemyTypeTuning(mOwner, false);

    if (resurrect) {
        // Where and facing as the resurrection was granted.
        Vec4 aim = RenGetPositionOrOrigin(mOwner);
        if (const Ren* record = RenGetRecord(mOwner))
            RenGetAimPosition(record, aim, nullptr, nullptr);
        const uint32_t effect = RenAttribGetAssetKey(mOwner, NameCrc("Talent_Resurrection_VFX"));
        if (effect && GetQuorvaneServices().triggerEffect)
            GetQuorvaneServices().triggerEffect(effect, aim);
        if (mCharacter) {
            RenRecordSetMatrix(RenGetRecord(mOwner), RespawnMatrix(mCharacter->resurrectDirection, mCharacter->resurrectPosition));
            if (LocationComp* location = RenGetMatrix(mOwner))
                location->NotifyTeleported(1);
        }
        SetIn(kIn_Resurrect, true);
    } else {
        if (!multiplayer) {
            const RenID checkpoint = gpCheckpointManager ? gpCheckpointManager->GetLastCheckpoint() : kNoRen;
            if (RenIsValid(checkpoint)) {
                const int32_t action = RenAttribGetInt(checkpoint, CheckpointActionTag());
                if (const CheckpointComp* comp = gpCheckpointManager->FindComp(checkpoint); comp && gRespawnHooks.switchMusic)
                    gRespawnHooks.switchMusic(uint32_t(comp->musicState));
                if (action == 1 || (action == 0 && Engine().CheckpointRestartInPlace()))
                    RestoreAtCheckpoint(checkpoint);
                else if (action == 0)
                    ReloadLevel();
            } else if (!CurrentLevelStateSavesLevel()) {
                ReloadLevel();
            }
        }
        SetStrafeMode(false);
        TriggerVurorGhost(multiplayer);
        RequestCameraReset();
    }

    ResetSpawnState();
    if (MoveSetStateMachine* main = mCharacter ? mCharacter->MainLayer() : nullptr)
        main->JumpToMacroState(NameCrc("Move"));
    if (mEvents)
        mEvents->ResetEvents();
    if (mProgression)
        mProgression->ApplyRanksToPlayer();
}

void PlayerDravn::TriggerVurorGhost(bool multiplayer)
{
    if (!multiplayer)
        return;
    AbilityAssetKey ability;
    AbilityRef::Set(ability, RenAttribGetAssetKey(mOwner, NameCrc("MP_Enc_VurorGhost_Ability")));
    if (AbilityManager* abilities = AbilityManager::Get())
        abilities->ExecuteAbility(mOwner, ability);
}

void PlayerDravn::RestoreAtCheckpoint(RenID checkpoint)
{
    // The sectors walked through since the checkpoint go back to how they were.
    if (CheckpointComp* comp = gpCheckpointManager ? gpCheckpointManager->FindComp(checkpoint) : nullptr) {
        const std::vector<const Sector*> sectors = comp->Sectors();
        for (const Sector* sector : sectors) {
            const std::vector<RenID> members = sector->members;   // a reset may move Rens between sectors
            CampaignState::NotifyGameReset(members, checkpoint);
        }
        comp->ClearSectors();
    }
    if (gRespawnHooks.restartVisualScripts)
        gRespawnHooks.restartVisualScripts(checkpoint);
    if (const LocationComp* at = RenGetMatrix(checkpoint)) {
        const Vec4 forward(at->matrix.m[2][0], 0.0f, at->matrix.m[2][2], 0.0f);
        RenRecordSetMatrix(RenGetRecord(mOwner), RespawnMatrix(forward, at->Position()));
        if (LocationComp* location = RenGetMatrix(mOwner)) {
            location->NotifyTeleported(1);
            location->InheritSectors(checkpoint);
        }
    }
    Engine().SetLoadCountdown(kRestoreLoadCountdown);
}

} // namespace Morvek
