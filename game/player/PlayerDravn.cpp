#include "game/player/PlayerDravn.h"

#include "simulation/destruction/DMMShield.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"

#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/EngineAllocation.h"
#include "engine/base/EngineTime.h"
#include "engine/base/EngineAccess.h"
#include "game/camera/CameraParameters.h"
#include "game/camera/QVCameraController.h"
#include "engine/entity/RenFind.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/CheckpointManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/MpEncounterMgr.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/ActionDirectLocomotion.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/ActionResource.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerActivityLogger.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/VurorGripManager.h"
#include "engine/base/GameComp.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "physics/CollisionListeners.h"
#include "physics/PhysicsComp.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr const char* kCameraFile = "Plenk\\runtime\\camera\\qv.camera.xml";
constexpr const char* kOldCameraFile = "Plenk\\runtime\\camera\\qv_old.camera.xml";
constexpr const char* kMultiplayerCameraPreload = "qv_multiplayer.camera.xml";
constexpr uint32_t kWeaponCollisionExclude = 5119;
constexpr uint32_t kWeaponLineOfSightType = 0x8000;   // bit 15 of the body type flags

float DravnAttrib(RenID ren, const char* name) { return RenAttribGetFloat(ren, NameCrc(name)); }

void PreloadCameraFile(const char* name)
{
    AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc(name, false), ASSET_TYPE_CAMERA, true);
}

} // namespace

// Which camera-parameters file the player's camera takes: the engine's
// old-camera value, copied from its start-up options, picks the older file.
float gEngineOldCameraValue = 0.0f;

void* PlayerDravn::operator new(size_t size) { return EngineAllocate(size, "Morvek::PlayerDravn"); }
void PlayerDravn::operator delete(void* block) { EngineFree(block); }

PlayerDravn::PlayerDravn(RenID owner) : PlayerComp(owner, kPlayerKindDravn)
{
    mAutoBlocker.owner = owner;
    const float now = gEngineGameTime;
    for (GameTimer* timer : {&mAirborneTimer, &mDashTimer, &mDashCooldownTimer, &mDashAutoFaceTimer,
                             &mLightningChargeTimer, &mOutOfControlTimer, &mPushCooldownTimer, &mPoisonGasTimer,
                             &mFallWatchTimer, &mMiniGameTriggerTimer, &mRespawnTimer})
        timer->Start(0.0f, now);
    mRespawnTimer.pauseTime = 0.01f;   // stopped until a death
    Reset();

    PreloadCameraFile(kOldCameraFile);
    PreloadCameraFile(kCameraFile);
    PreloadCameraFile(kMultiplayerCameraPreload);
    // Chosen once: a later change of the old-camera value changes nothing.
    mCameraParamsCrc = AssetCatalog::AssetNameCrc(gEngineOldCameraValue != 0.0f ? kOldCameraFile : kCameraFile, false);

    const DefCameraParameters* def = nullptr;
    AutoLockDefAsset lock(mCameraParamsCrc, ASSET_TYPE_CAMERA, &def, kAutoLockNone);
    if (def) {
        if (GameCamera* camera = GetActiveGameCamera()) {
            camera->SetMinimumPlayerTransparency(def);
            mDeathTimeBeforeFadeOut = def->fDeathTimeBeforeFadeOut;
            mDeathFadeOutTime = def->fDeathFadeOutTime;
        }
        mMaxOrbitSpeedDef = def->fRightStickMaxOrbitSpeed;
        mMaxPitchSpeed = def->fRightStickMaxPitchSpeed;
    }
    float pitchLimit = 0.0f;
    GetCameraSpeedLimits(mMaxOrbitSpeed, pitchLimit);
    if (const uint32_t ability = RenAttribGetAsset(owner, NameCrc("Vuror_Rank_Up_Ability")))
        AssetCatalog::FindAsset(ability, ASSET_TYPE_ABILITY, true);
    RegisterPlayerMovementInput(owner, this);
}

PlayerDravn::~PlayerDravn()
{
    // A component torn down without its shut-down step still takes its
    // shield's bodies out of the physics world.
    ReleaseDMMShield();
    SetCameraFly();
    if (PlayerActivityLogger* log = PlayerActivityLogger::Instance())
        log->Flush();
    if (FindPlayerMovementInput(mOwner) == this)
        RegisterPlayerMovementInput(mOwner, nullptr);
}

void PlayerDravn::Init()
{
    mProgression = nullptr;
    mAnimation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(mOwner) : nullptr;
    mEvents = EventsOf(mOwner);
    mPhysics = PhysicsOf(mOwner);
    const LocationComp* location = RenGetMatrix(mOwner);
    mWorldMatrix = location ? &location->matrix : nullptr;
    mGameComp = GetGameQuorvaneComp(mOwner);

    PlayerComp::Init();
    mAutoBlocker.Init(mOwner);
    mTargeting.Bind(mOwner, this);

    // One listener at a time: an earlier one (a second Init) goes.
    if (mContactListener) {
        if (mPhysics)
            mPhysics->RemoveCollisionListener(mContactListener);
        delete mContactListener;
        mContactListener = nullptr;
    }
    // The physics component owns the listener once it holds it; without one
    // there is nobody to hear contacts, and nothing is made.
    if (mPhysics) {
        mContactListener = new PlayerDravnListener(this);
        if (!mPhysics->AddCollisionListener(mContactListener)) {
            delete mContactListener;
            mContactListener = nullptr;
        }
    }

    CreateDMMShield();
    mMiniGames.SetOwner(mOwner, mPlayerIndex);
    mVurorGrip = gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(mOwner) : nullptr;

    // The weapon in the right hand.
    const uint32_t hilt = RenAttribGetAsset(mOwner, NameCrc("Orsek_Emberbrand_Hilt_Actor"));
    if (hilt != 0 && gpMeleeWeaponManager && mWeaponRen == 0)
        mWeaponRen = gpMeleeWeaponManager->SpawnMeleeWeapon(hilt, RenGetNameCrc(mOwner), true);
    if (RenIsValid(mWeaponRen) && gpAttachmentManager && gpAttachmentManager->FindComp(mOwner)) {
        PhysicsComp* weaponPhysics = PhysicsOf(mWeaponRen);
        if (weaponPhysics)
            weaponPhysics->ModifyCollisionFlags(true, kWeaponCollisionExclude);
        // The point of the right hand is made on the hand's weapon bone when
        // the player has none yet, as the weapon's return to the hand makes
        // it: held by no point, the weapon could never be let go of (the
        // glaive throw's release detaches it) and would stand where it was
        // spawned.
        static const uint32_t rightHand = NameCrc("rHand");
        if (AttachmentComp* attachments = gpAttachmentManager->FindComp(mOwner))
            attachments->AttachRenToNamedPoint(rightHand, mWeaponRen);
        // A held weapon does not block the line of sight.
        if (weaponPhysics)
            weaponPhysics->SetBodyTypeFlags(weaponPhysics->GetCombinedTypeFlags() & ~kWeaponLineOfSightType);
        mMeleeWeapon = gpMeleeWeaponManager->GetMeleeWeaponComp(mWeaponRen);
        if (mMeleeWeapon)
            mMeleeWeapon->SetOwnerRen(mOwner);
    }

    mCharacter = FindCharacterComp(mOwner);
    if (mCharacter)
        mCharacter->AllocateSelectionTags(3);

    ResetSpawnState();
    mLocomotion = nullptr;
    mMobilityControl = nullptr;

    StickSpeedCurve& curve = SpeedCurve();
    curve.mIdleMag = DravnAttrib(mOwner, "Orsek_StickControl_Fast_IdleMag");
    curve.mWalkMag = DravnAttrib(mOwner, "Orsek_StickControl_Fast_WalkMag");
    curve.mJogMag = DravnAttrib(mOwner, "Orsek_StickControl_Fast_JogMag");
    curve.mRunMag = DravnAttrib(mOwner, "Orsek_StickControl_Fast_RunMag");

    if (const GameCamera* camera = GetActiveGameCamera()) {
        VintraMath::Mat44 lookAt;
        camera->GetLookAtMatrix(lookAt);
        VintraMath::TQPair rotation;
        rotation.FromMatrix(lookAt);
        mPreservedCameraRotation = rotation.q;
    }
    constexpr float kDegToRad = 3.14159265f / 180.0f;
    mMeleeFaceMaxAngle = DravnAttrib(mOwner, "Orsek_StayFaceToMeleeTarget_Max_Angle") * kDegToRad;
    mGripStepTurnLimit = DravnAttrib(mOwner, "Orsek_GripStepTurn_AngleLimit") * kDegToRad;
    BuildMassScaleCurves();
    mStuckTime = 0.0f;
    mStuckTimeLimit = DravnAttrib(mOwner, "Orsek_GetOutOfJail_TimeOut");
    mMiniGameStick[0] = mMiniGameStick[1] = 0.0f;
    mGravityScale = DravnAttrib(mOwner, "Orsek_GravityScale");
    mDisabledPowerIcons = 0;
}

void PlayerDravn::ResetSpawnState()
{
    mMoveVelocity = mMoveVelocity2 = mPlatformVelocity = mPreviousMove = Vec4();
    mAimToPoint = VintraMath::Vec4();
    for (float& v : mStoredAimPos)
        v = 0.0f;
    mStoredAimPosValid = false;
    mDesiredSpeed = 0.0f;
    mClosestTaunter.clear();
    mNearTaunters.clear();
    mFarTaunters.clear();
    mPreferredShooters.clear();
    const Vec4* position = RenGetPosition(mOwner);
    mReferenceHeight = position ? position->y : 0.0f;
    mDashDirection = Vec4();
    mChargeValues[0] = mChargeValues[1] = 0.0f;
    mMiniGameTriggerFlags[0] = mMiniGameTriggerFlags[1] = false;
    mMiniGameTriggerFlags[2] = true;
    mMiniGameTriggerTimer.Start(0.0f, gEngineGameTime);
    mPushCooldownTimer.Start(0.0f, gEngineGameTime);
    mGrappleChore = mGripStepChore = mHeadTrackChore = Animation::PlaybackHandle();
    mHeadTrackPrimed = false;
    mMoveWindowOpen = mOutOfControl = mAirRecoveryArmed = mBlockingSeen = mLightningCharging = false;
    mDashPushDistance = mDashPushDuration = mRunningGlaiveTime = 0.0f;
    mRootDriveEnabled = mJumpStarted = false;
    mCameraFocusRen = mOwner;
    std::fill(std::begin(mStateFlags), std::end(mStateFlags), false);
    std::fill(std::begin(mControlLatches), std::end(mControlLatches), false);
}

bool PlayerDravn::IsMultiplayer()
{
    return gpPlayerManager && (gpPlayerManager->mMultiplayerFlag || gpPlayerManager->Comps().size() > 1);
}

void PlayerDravn::SetPlayerIndex(int32_t index)
{
    const PlayerManager::SpawnHooks* hooks = gpPlayerManager ? &gpPlayerManager->spawnHooks : nullptr;
    // The mode map that goes is the one that came: the player count may
    // have changed since.
    if (mPlayerIndex >= 0 && hooks && hooks->removeInputMap) {
        hooks->removeInputMap("orsek", mPlayerIndex);
        if (mModeInputMap)
            hooks->removeInputMap(mModeInputMap, mPlayerIndex);
    }
    mModeInputMap = nullptr;
    PlayerComp::SetPlayerIndex(index);
    mMiniGames.SetOwner(mOwner, index);
    if (index < 0)
        return;
    if (hooks && hooks->pushInputMap)
        hooks->pushInputMap("orsek", index);
    RequestCameraReset();
    if (GameCamera* camera = GetActiveGameCamera())
        camera->SetPlayerIndex(index);
    mModeInputMap = IsMultiplayer() ? "multiplayer" : "singleplayer";
    if (hooks && hooks->pushInputMap)
        hooks->pushInputMap(mModeInputMap, index);
    // The record follows the controller: its profile is the one playing on it.
    if (mProgression)
        mProgression->SetProfileKey(index);
}

namespace {

// Whether a player other than `self` holds the record.
bool HeldByAnotherPlayer(const PlayerDravn* self, const PlayerDravnPersistance* record)
{
    for (int i = 0; gpPlayerManager && i < 4; ++i)
        if (const PlayerDravn* other = GetPlayerDravn(gpPlayerManager->GetPlayerRen(i)); other && other != self &&
                                                                                         other->Persistance() == record)
            return true;
    return false;
}

} // namespace

void PlayerDravn::InitFromPersistance(int32_t controller)
{
    SetPlayerIndex(controller);
    PlayerDravnPersistanceManager* records = gpPlayerDravnPersistanceManager;
    // The profile's own record first, when no other player holds it: a new
    // game or a loaded slot gave the profile a fresh record and released the
    // one the last player held, which must not come back with the old game
    // in it (a released record keeps its bound flag, so the flag alone does
    // not tell whether a player still holds it).
    mProgression = controller >= 0 && records ? records->FindByProfile(0) : nullptr;
    if (mProgression && mProgression->IsBound() && HeldByAnotherPlayer(this, mProgression))
        mProgression = nullptr;
    if (!mProgression && records)
        mProgression = records->FindByProfileUnbound(controller < 0 ? -1 : 0);
    if (!mProgression) {
        // A record for this entity, owned from now on by the controller's profile.
        mProgressionFound = false;
        mProgression = records ? records->FindOrAssignByRen(mOwner) : nullptr;
        if (mProgression)
            mProgression->SetProfileKey(controller);
    } else {
        mProgression->BindRen(mOwner);
        // The weapon wears the record's colour gem (an index naming no gem leaves it as it is).
        if (mMeleeWeapon)
            mMeleeWeapon->EquipColorGem(mProgression->GetEquippedColorGem());
        mProgressionFound = true;
    }
    // The profile's look sensitivity, a step of 0 to 19.
    if (gpProfilePersistanceMgr)
        SetCameraSensitivity(gpProfilePersistanceMgr->GetLookSensitivityScale());
    if (mProgression)
        mProgression->ApplyRanksToPlayer();
    ApplyProfileOptions();

    if (mProgression && mProgression->HasCheckpoint())
        PlaceAtCheckpoint();
    // A record made for this player, or one whose powers are to start over,
    // takes the actor's rank profile; a found record gives its ranks again.
    if (mProgression) {
        if (!mProgressionFound || mVurorProgressionReset)
            mProgression->LoadActorRankProfile();
        else
            mProgression->ApplyRanksToPlayer();
    }

    if (mCharacter)
        mCharacter->RefillEnergyAndDropShield();
    if (mGameComp)
        mGameComp->RefillHealth();
    if (mProgression)
        mProgression->EquipPowerGem(mProgression->GetEquippedPowerGem());

    const bool built = BuildPlayerActions(mOwner);
    mMobilityControl = built ? GetActionMobilityControl(mOwner) : nullptr;
    mLocomotion = built ? GetPlayerLocomotion(mOwner) : nullptr;
}

void PlayerDravn::InitFromPersistance(PlayerDravnPersistance* record) { mProgression = record; }

// The grip and lock toggles stay in the profile's options, where the
// control code reads them; the input layer takes the vibration switch and
// the camera stick's inversion for this player's controller.
void PlayerDravn::ApplyProfileOptions()
{
    const ProfilePersistanceMgr* profiles = gpProfilePersistanceMgr;
    if (!profiles)
        return;
    const ProfileOptions& options = profiles->GetOptions();
    const PlayerInputHooks& input = GetPlayerInputHooks();
    if (input.setVibrationOff)
        input.setVibrationOff(!options.mVibration);
    if (mPlayerIndex >= 0) {
        constexpr int kCameraStick = 1;
        if (input.setXAxisInverted)
            input.setXAxisInverted(options.mXAxisInverted, mPlayerIndex, kCameraStick);
        if (input.setYAxisInverted)
            input.setYAxisInverted(options.mYAxisInverted, mPlayerIndex, kCameraStick);
    }
    SetCameraSensitivity(profiles->GetLookSensitivityScale());
}

void PlayerDravn::PlaceAtCheckpoint()
{
    Ren* checkpoint = RenFindByNameAndPath(mProgression->GetCheckpointRenName(), mProgression->GetCheckpointRenPath());
    if (!checkpoint || !PlaceAtMarker(checkpoint->renID)) {
        std::fprintf(stderr, "player: the record's checkpoint %08X is not in the world; the player stays at its start\n",
                     mProgression->GetCheckpointRenName());
        return;
    }
    if (gpCheckpointManager)
        gpCheckpointManager->SetLastCheckpoint(checkpoint->renID);
}

void PlayerDravn::Shutdown()
{
    if (mProgression)
        mProgression->ClearBound();
    SetPlayerIndex(-1);
    if (RenIsValid(mWeaponRen))
        RenDestroy(mWeaponRen);
    mWeaponRen = 0;
    mMeleeWeapon = nullptr;
    mContactListener = nullptr;   // the physics component keeps it, or the next Init deletes it
    ReleaseDMMShield();
    PlayerComp::Shutdown();
}

// Measured from the physics bounds: their height, and the wider of their
// two horizontal extents.
void PlayerDravn::CreateDMMShield()
{
    ReleaseDMMShield();
    VintraMath::Vec4 lo, hi;
    if (!mPhysics || !mPhysics->GetAabb(lo, hi))
        return;
    const float height = hi.y - lo.y;
    const float width = std::max(hi.x - lo.x, hi.z - lo.z);
    mDMMShield = new DMMShield;
    mDMMShield->Configure(height, width, height * 0.5f, 2.0f * height, 0.3f, 0.5f, 1.0f, mOwner);
}

void PlayerDravn::ReleaseDMMShield()
{
    delete mDMMShield;
    mDMMShield = nullptr;
}

bool PlayerDravn::SignalOut(int signal) const { return mCharacter ? mCharacter->HasOut(signal) : false; }
bool PlayerDravn::SignalIn(int signal) const { return mCharacter ? mCharacter->HasIn(signal) : false; }

void PlayerDravn::MoveCharacter()
{
    if (mDMMShield)
        mDMMShield->Move();
    if (gEngineFrameTime == 0.0f)
        return;
    if (SignalOut(kOut_Gravity) && !SignalIn(kIn_OutOfControl) && !IsSupported()) {
        float gravity[3] = {0.0f, -9.8f, 0.0f};   // the physics world's default when there is none
        if (MorvekPhysicsWorld_Havok* world = Engine().PhysicsWorld())
            world->GetGravity(gravity);
        mMoveVelocity.y += gravity[1] * mGravityScale;
        if (SignalIn(kIn_DoingEdgeGrab)) {
            mMoveVelocity = Vec4();
        } else {
            const float limit = DravnAttrib(mOwner, "Orsek_DownwardVelocity_Max");
            mMoveVelocity.y = std::clamp(mMoveVelocity.y, -limit, limit);
        }
    }
    if (mCharacter) {
        mCharacter->motion.SetThirdTranslation(mMoveVelocity, false);
        if (SignalOut(kOut_CircleStrafe)) {
            Vec4 stick;
            GetLeftStickDir2D(stick);
            const float side = GetStickAngleFromFacing(mFaceDir2D.x, mFaceDir2D.z);
            Vec4 velocity = mFaceDir2D;
            GetCircleStrafeVelocity(velocity, mHorizontalSpeed, GetDistanceToTarget(), side);
            mCharacter->motion.SetThirdTranslation(velocity, false);
        }
    }
}

int PlayerDravn::GetCurrentActionType() const
{
    const ActionMobilityControl* control = mMobilityControl ? mMobilityControl : GetActionMobilityControl(mOwner);
    return control ? control->GetMobilityType() : 0;
}

void PlayerDravn::SetMobilityControlStrafe(int mode)
{
    if (ActionMobilityControl* control = mMobilityControl ? mMobilityControl : GetActionMobilityControl(mOwner))
        control->SetMobilityType(mode == 1 ? 1 : 0);
}

bool PlayerDravn::IsBlocking() const
{
    if (SignalIn(kIn_Supported) && SignalOut(kOut_Blocking) && (SignalIn(kIn_BlockPressed) || SignalIn(kIn_BlockHolding)))
        return true;
    if (SignalIn(kIn_VurorGripped))
        return SignalIn(kIn_BlockHolding);
    return false;
}

bool PlayerDravn::IsSteeringFullGrip() const
{
    if (!mStateFlags[kGripSteeringActive] || !mVurorGrip)
        return false;
    const VurorGripParams* slot = mVurorGrip->Slot(mVurorGrip->currentSlot);
    return slot && !slot->quickGrip;
}

bool PlayerDravn::IsDoingGripThrow() const { return SignalOut(kOut_DoingGripThrow); }
bool PlayerDravn::IsDoingGripPush() const { return SignalOut(kOut_DoingGripPush); }
bool PlayerDravn::IsSupportedOnFlat() const
{
    return SignalIn(kIn_Supported) && !SignalIn(kIn_WithinAutomaticStepDownHeight);
}

void PlayerDravn::SetSpeedLimit(float limit) { mSpeedLimit = std::clamp(limit, 0.0f, 1.0f); }

void PlayerDravn::SetCameraSensitivity(float value)
{
    mCameraSensitivityPad = std::clamp(value, 0.0f, 1.0f);
    if (GetPlayerInputHooks().setLookSensitivity)
        GetPlayerInputHooks().setLookSensitivity(mCameraSensitivityPad);
}

uint32_t PlayerDravn::GetBlockSelectionTag() const
{
    static const uint32_t kCombat = NameCrc("Combat"), kNav = NameCrc("Nav");
    return mCinematicStyleTime > 0.0f ? kCombat : kNav;
}

bool PlayerDravn::CanStartAbilities() const
{
    if (const QVCameraController* controller = Engine().CameraController();
        controller && controller->GetEventCameraState().IsActive())
        return false;
    return !IsExecutingFinishingMove();
}

bool PlayerDravn::IsExecutingFinishingMove() const
{
    const FinishingMoveComp* finisher = FindFinishingMoveComp(mOwner);
    return finisher && finisher->running;
}

int PlayerDravn::TriggerEncounter(int slot)
{
    // The encounter manager pays the card's cost from the player's points
    // and starts it; single player has no encounters.
    if (!IsMultiplayer() || !gpMpEncounterMgr)
        return 0;
    return gpMpEncounterMgr->TryPlayCard(mPlayerIndex, slot) ? 1 : 0;
}

float PlayerDravn::GetDistanceToTarget() const
{
    const Vec4* a = RenGetPosition(mOwner);
    const Vec4* b = RenGetPosition(mTargeting.mRangedTarget);
    return a && b ? std::sqrt(VintraMath::Vec3DistSqr(*a, *b)) : 0.0f;
}

void PlayerDravn::AddAbilityTarget(RenID ren) { mAbilityTargets.push_back(ren); }

bool PlayerDravn::IsAbilityTarget(RenID ren) const
{
    return std::find(mAbilityTargets.begin(), mAbilityTargets.end(), ren) != mAbilityTargets.end();
}

void PlayerDravn::RecordAbilityUse(const AbilityAssetKey& ability, RenID target)
{
    mLastAbility = ability;
    mLastAbilityTarget = target;
    mTargeting.mAbilityTarget = target;
}

void PlayerDravn::SetCurrentAbility(const AbilityAssetKey& ability)
{
    mCurrentAbility = ability;
    if (ability.IsEmpty())
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (const AbilityAssetKey named = def ? AbilityDefGetLinkedAbilityA(def) : AbilityAssetKey(); !named.IsEmpty())
        mCurrentAbility = named;
}

bool PlayerDravn::IsAllowedAttacker(RenID ren) const
{
    constexpr uint32_t kListedAttackerAttrib = 0x788B6749;
    if (!RenAttribGetBoolean(ren, kListedAttackerAttrib))
        return true;
    for (const RenID listed : mAllowedAttackers)
        if (listed == ren)
            return true;
    return false;
}

bool PlayerDravn::TransformForAutoBlockReach(Vec4& point) const
{
    (void)point;
    return true;
}

void PlayerDravn::OnPlayerKilled(RenID killer)
{
    mRespawnTimer.Start(mDeathTimeBeforeFadeOut + mDeathFadeOutTime, gEngineGameTime);
    if (TryResurrect(killer))
        mRespawnTimer.Start(DravnAttrib(mOwner, "Talent_Resurrection_Delay_Time"), gEngineGameTime);
}

bool PlayerDravn::TryResurrect(RenID killer)
{
    const Ren* record = RenGetRecord(killer);
    if (record && (record->flags2 & kRenHasVolume)) {
        if (mCharacter)
            mCharacter->resurrectMode = 2;
        return false;
    }
    const float r = DrawSharedRandomOneToTwo();
    if (!mCharacter)
        return false;
    const float chance = mCharacter->GetResurrectChance(DravnAttrib(mOwner, "Orsek_Stat_ResurrectChance"));
    if (r - 1.0f < chance && mCharacter->resurrectMode != 2) {
        mCharacter->resurrectMode = 1;
        if (mWorldMatrix)
            mCharacter->SetResurrectPoint(*mWorldMatrix);
        return true;
    }
    return false;
}

void PlayerDravn::StoreFacing()
{
    if (!mWorldMatrix)
        return;
    mFaceDir = Vec4(mWorldMatrix->m[2][0], mWorldMatrix->m[2][1], mWorldMatrix->m[2][2]);
    mFaceDir2D = Vec4(mFaceDir.x, 0.0f, mFaceDir.z);
}

void PlayerDravn::SetStoredAimPos(const Vec4& position)
{
    const Vec4 origin = RenGetPositionOrOrigin(mOwner);
    mStoredAimPos[0] = position.x - origin.x;
    mStoredAimPos[1] = position.y - origin.y;
    mStoredAimPos[2] = position.z - origin.z;
    mStoredAimPosValid = true;
}

void PlayerDravn::GetStoredAimPos(float out[4]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = mStoredAimPos[i];
}

void PlayerDravnListener::ContactCallback(const MorvekPhysics::CollisionData& data,
                                          MorvekPhysics::CollisionResult& result, unsigned)
{
    PlayerDravn* dravn = mOwner;
    if (!dravn)
        return;
    dravn->mContactSeen = true;
    dravn->mContactPoint = Vec4(data.position[0], data.position[1], data.position[2]);
    dravn->mContactNormal = Vec4(data.normal[0], data.normal[1], data.normal[2]);
    dravn->mContactVelocity = Vec4(data.characterVector1[0], data.characterVector1[1], data.characterVector1[2]);
    const Ren* other = data.otherEntity ? RenFromPhysicsEntity(data.otherEntity) : nullptr;
    dravn->mContactRens[0] = dravn->mOwner;
    dravn->mContactRens[1] = other ? other->renID : 0;
    dravn->mContactWithEntity = data.otherEntity != nullptr;
    if (other && data.otherEntity)
        dravn->HearStrike(other->renID, data);
    // Only a contact of the character proxy is answered.
    if (data.ownCharacter)
        dravn->HandleContact(data, result);
}

PlayerDravn* GetPlayerDravn(PlayerComp* comp)
{
    return comp && comp->mPlayerKind == kPlayerKindDravn ? static_cast<PlayerDravn*>(comp) : nullptr;
}

PlayerDravn* GetPlayerDravn(RenID ren)
{
    return gpPlayerManager ? GetPlayerDravn(gpPlayerManager->GetPlayerComp(ren)) : nullptr;
}

void BindPlayerWeaponServices()
{
    QuorvaneServices& services = GetQuorvaneServices();
    services.playerHeldWeapon = [](RenID player) {
        const PlayerDravn* dravn = GetPlayerDravn(player);
        return dravn ? dravn->mWeaponRen : RenID(0);
    };
    services.playerHeldMeleeWeapon = services.playerHeldWeapon;
}

void BindPlayerServices()
{
    // The kills and named combos the point collector hears of go to the activity log.
    GetPlayerActivityLogHooks().logKill = [](RenID, RenID victim) { PlayerDravn::LogKill(victim); };
    GetPlayerActivityLogHooks().logAbility = [](RenID, const char* name, RenID target) {
        PlayerDravn::LogAbility(name, target);
    };
    // A checkpoint's respawn asks for the music it remembers, by name.
    GetPlayerRespawnHooks().switchMusic = [](uint32_t transition) {
        if (gpMusicManager)
            gpMusicManager->TransitionTo(transition, -1);
    };
    // The animation nodes and behaviours tell the player apart by its component.
    GetGameAnimServices().isPlayer = [](RenID ren) {
        return gpPlayerManager != nullptr && gpPlayerManager->GetPlayerComp(ren) != nullptr;
    };
    // A chore block without parameters of its own: the player's controller
    // fills them. Any other owner's AI hears that the block starts.
    GetAnimationCompServices().fillBlockParams = [](RenID owner, uint32_t chore, uint32_t block,
                                                    Animation::Params& params) {
        if (const PlayerDravn* dravn = GetPlayerDravn(owner))
            dravn->OnChoreBlockStart(chore, block, params);
        else if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr)
            ai->OnChoreBlockStart(chore, block);
    };
    QuorvaneServices& services = GetQuorvaneServices();
    services.playerIsBlocking = [](RenID player) {
        const PlayerDravn* dravn = GetPlayerDravn(player);
        return dravn != nullptr && dravn->IsBlocking();
    };
    services.playerTimedBlockThreshold = [](RenID player) {
        const PlayerDravn* dravn = GetPlayerDravn(player);
        return dravn ? dravn->TimedBlockThreshold() : std::numeric_limits<float>::max();
    };
    services.playerHitReaction = [](RenID player, const GameDamage& damage) {
        if (PlayerDravn* dravn = GetPlayerDravn(player))
            dravn->OnDamaged(damage);
    };
    services.playerDeath = [](RenID player, RenID killer) {
        if (PlayerDravn* dravn = GetPlayerDravn(player))
            dravn->OnPlayerKilled(killer);
    };
    services.playerAimTarget = [](RenID player) {
        const PlayerDravn* dravn = GetPlayerDravn(player);
        return dravn ? dravn->GetAimTargetRen() : RenID(0);
    };
    services.playerSetExplicitTarget = [](RenID player, RenID target) {
        if (PlayerDravn* dravn = GetPlayerDravn(player))
            dravn->SetExplicitTarget(target);
    };
    // What the player's blows earn: vazid points through its collector.
    services.playerReward = [](RenID player, PlayerReward what, RenID victim, float amount, int kind, RenID object) {
        PlayerDravn* dravn = GetPlayerDravn(player);
        if (dravn == nullptr)
            return;
        PlayerDravnVurorPointCollector& points = dravn->mVurorPointCollector;
        switch (what) {
        case PlayerReward::kObjectHit: points.AwardTrapOrExplosive(victim); break;
        case PlayerReward::kFall: points.AwardFallToDeath(victim); break;
        case PlayerReward::kCollisionDamage:
            // The victim collects collision damage for a window and pays the player out at its end.
            if (CharacterComp* character = FindCharacterComp(victim))
                character->AccumulateCollisionDamage(amount, kind,
                                                     RenAttribGetFloat(player, NameCrc("Orsek_VurorPoint_Collision_Window")),
                                                     object, player);
            break;
        case PlayerReward::kDamageSource: points.AwardPowerVariety(kind, victim); break;
        case PlayerReward::kDamageDealt: break;
        case PlayerReward::kKill: points.AwardKill(victim); break;
        case PlayerReward::kPoints: points.AwardVurorPoints(amount); break;
        case PlayerReward::kCollisionReport: points.AwardCollision(object, amount, kind, victim); break;
        }
    };
    // A named award of the game component's. A negative amount is a
    // penalty, never a bonus: it gives nothing.
    services.playerAwardPoints = [](RenID player, int amount, const char* reason) {
        if (PlayerDravn* dravn = GetPlayerDravn(player); dravn && amount > 0)
            dravn->mVurorPointCollector.AddRecentBonus(reason ? reason : "", float(amount), 0);
    };
    GetGameCompHooks().creditKill = [](RenID attacker, int kind) {
        if (PlayerDravn* dravn = GetPlayerDravn(attacker))
            dravn->mVurorPointCollector.CountPowerKill(kind);
    };
    services.playerThrowSpeedScale = [](RenID player, RenID gripped, float mass) {
        const PlayerDravn* dravn = GetPlayerDravn(player);
        return dravn ? dravn->GetGripThrowMassScale(gripped, mass) : 1.0f;
    };
    // The melee targeting's switches wait for the player's melee targeting;
    // the move window and the head's look-at are the player's own.
    services.playerSwitch = [](RenID player, PlayerSwitch what, bool on) {
        PlayerDravn* dravn = GetPlayerDravn(player);
        if (dravn == nullptr)
            return;
        switch (what) {
        case PlayerSwitch::kMoveWindowOpen: dravn->SetMoveWindowOpen(on); break;
        case PlayerSwitch::kStopHeadLookAt: dravn->StopHeadTracking(); break;
        case PlayerSwitch::kMeleeTargetUpdating:
        case PlayerSwitch::kStickDrivenMeleeTargeting:
        case PlayerSwitch::kOpenForMeleeCounter: break;
        }
    };
}

} // namespace Morvek
