// The vazid-lock duel: pairing two characters when one answers the other's
// open window, the spark and glow between their hands, the meeting point
// that slides toward the weaker side, the score of each side and the closing
// abilities of winner and loser.
#include "game/components/CharacterComp.h"

#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/MiniGames.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerMessages.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityRef.h"
#include "game/schemas/VurorLockSchema.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Morvek {

namespace {

constexpr uint32_t kMinLockDistanceAttrib = 0x2C7258AE;   // float, on the answering side
constexpr uint32_t kMaxLockDistanceAttrib = 0xBC014844;
constexpr uint32_t kLockSetAttrib = 0xCC8A260F;   // asset key, on the answered side
constexpr uint32_t kEndEffectAttrib = 0x37F1953C;          // asset key of the effect left at the other side
constexpr uint32_t kHealthRefusesDecrease = 0x2;
constexpr float kSparkDuration = 1000.0f;
constexpr float kSparkFade = 1000.0f;

VurorLockEffects gDefaultEffects;
VurorLockEffects* gEffects = nullptr;

VintraMath::Vec4 Point(float x, float y, float z) { return VintraMath::Vec4(x, y, z, 1.0f); }

VintraMath::Vec4 LeftHand(RenID ren)
{
    VintraMath::Vec4 out;
    if (GetBoneWorldPosition(out, ren, GetLeftHandBoneCrc(), nullptr))
        return out;
    return RenGetPositionOrOrigin(ren);   // a figure without the bone meets from its position
}

bool MainIn(RenID ren, int signal)
{
    const EventComp* events = EventsOf(ren);
    const MoveSetStateMachine* main = events ? events->Layer(0) : nullptr;
    return main && TestSignal(main->inSignals, signal);
}

bool MainOut(RenID ren, int signal)
{
    const EventComp* events = EventsOf(ren);
    const MoveSetStateMachine* main = events ? events->Layer(0) : nullptr;
    return main && TestSignal(main->outSignals, signal);
}

void SetMainIn(RenID ren, int signal, bool on)
{
    EventComp* events = EventsOf(ren);
    if (MoveSetStateMachine* main = events ? events->Layer(0) : nullptr)
        WriteSignal(main->inSignals, signal, on);
}

const VurorLockDef* FindEntry(uint32_t setKey, uint32_t kindCrc)
{
    if (setKey == 0 || kindCrc == 0 || !AssetCatalog::FindItem(setKey, ASSET_TYPE_VURORLOCK))
        return nullptr;
    const DefVurorLockSet* set = nullptr;
    AutoLockDefAsset lock(setKey, ASSET_TYPE_VURORLOCK, &set, kAutoLockNone);
    if (!set || !set->tVurorLocks)
        return nullptr;
    for (uint32_t i = 0; i < set->mVurorLockCount; ++i)
        if (set->tVurorLocks[i].strName && NameCrc(set->tVurorLocks[i].strName) == kindCrc)
            return &set->tVurorLocks[i];
    return nullptr;
}

VurorLockState* RecordOf(RenID ren)
{
    CharacterComp* character = FindCharacterComp(ren);
    return character ? &character->vurorLock : nullptr;
}

VintraMath::V4 NodePoint(const VintraMath::Vec4& p)
{
    const float values[4] = {p.x, p.y, p.z, 1.0f};
    return VintraMath::V4LoadUA(values);
}

float Distance(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

// Effects through the effect manager.

uint32_t VurorLockEffects::SpawnSpark(RenID owner, uint32_t effect, const VintraMath::Vec4& from, const VintraMath::Vec4& to)
{
    if (!gpVfxManager || effect == 0)
        return 0;
    VfxManager::LightningSlot* slot = gpVfxManager->AllocLightningSlot();
    if (!slot || !gpVfxManager->StartLightningSlot(slot, owner, effect, kSparkDuration, kSparkFade, "VurorLock"))
        return 0;
    const float far = std::numeric_limits<float>::max();
    gpVfxManager->AddFixedNode(slot, NodePoint(from), far);
    gpVfxManager->AddFixedNode(slot, NodePoint(to), far);
    return slot->serial;
}

void VurorLockEffects::MoveSpark(uint32_t spark, const VintraMath::Vec4& from, const VintraMath::Vec4& to)
{
    if (!gpVfxManager || spark == 0)
        return;
    for (VfxManager::LightningSlot& slot : gpVfxManager->LightningSlots())
        if (slot.active && slot.serial == spark && slot.nodeCount >= 2) {
            slot.nodes[0].position = NodePoint(from);
            slot.nodes[1].position = NodePoint(to);
        }
}

void VurorLockEffects::ReleaseSpark(uint32_t spark)
{
    if (!gpVfxManager || spark == 0)
        return;
    for (VfxManager::LightningSlot& slot : gpVfxManager->LightningSlots())
        if (slot.active && slot.serial == spark)
            gpVfxManager->ReleaseLightningSlot(slot);
}

RenID VurorLockEffects::SpawnEffectRen(uint32_t effect)
{
    return gpVfxManager && effect != 0 ? gpVfxManager->SpawnEffectRen(effect) : 0;
}

void VurorLockEffects::StartEffectRen(RenID ren)
{
    if (VfxComp* comp = FindVfxComp(ren))
        comp->StartHook(0);
}

bool VurorLockEffects::KillEffectRen(RenID ren)
{
    VfxComp* comp = FindVfxComp(ren);
    if (!comp || !comp->IsHookRunning(0))
        return false;
    comp->KillHook(0);
    return true;
}

void VurorLockEffects::TriggerAt(uint32_t effect, const VintraMath::Vec4& position)
{
    if (gpVfxManager && effect != 0)
        gpVfxManager->TriggerAtPosition(effect, position);
}

VurorLockEffects& GetVurorLockEffects() { return gEffects ? *gEffects : gDefaultEffects; }
void SetVurorLockEffects(VurorLockEffects* effects) { gEffects = effects; }

// The duel.

void VurorLockState::Init(RenID ownerRen)
{
    owner = ownerRen;
    nextAllowedTime = Now();
    miniGame = nullptr;
    spark = 0;
    meetingEffectRen = 0;
    lockPower = 0;
    started = false;
    Reset();
}

const VurorLockDef* VurorLockState::Entry() const { return FindEntry(setKey, kind); }

bool VurorLockState::TryStart(RenID target, uint32_t kindCrc)
{
    if (kindCrc == 0 || !EventsOf(owner) || !EventsOf(target))
        return false;
    VurorLockState* other = RecordOf(target);
    if (!other || target == owner)
        return false;
    if (const PlayerDravn* player = GetPlayerDravn(owner); player && !player->mVurorLocksAvailable)
        return false;
    const float distance = Distance(RenGetPositionOrOrigin(owner), RenGetPositionOrOrigin(target));
    if (!(distance > RenAttribGetFloat(owner, kMinLockDistanceAttrib) &&
          distance < RenAttribGetFloat(owner, kMaxLockDistanceAttrib)) ||
        opponent != 0)
        return false;
    const float now = Now();
    if (other->opponent != 0 || now < nextAllowedTime || now < other->nextAllowedTime)
        return false;
    if (!MainIn(owner, kIn_Supported) || !MainIn(target, kIn_Supported))
        return false;
    const uint32_t targetSet = RenAttribGetAssetKey(target, kLockSetAttrib);
    const VurorLockDef* entry = FindEntry(targetSet, kindCrc);
    if (!entry)
        return false;
    if (VintraMath::RandomFloat() > entry->fActivationProbability)
        return false;
    const uint32_t chore = entry->strChoreName ? NameCrc(entry->strChoreName) : 0;
    for (VurorLockState* side : {this, other}) {
        side->kind = kindCrc;
        side->setKey = targetSet;
        side->choreCrc = chore;
        side->aiScore = entry->fAIMaximumScore;
    }
    opponent = target;
    receiver = false;
    other->opponent = owner;
    other->receiver = true;
    SetMainIn(owner, kIn_VurorLock, true);
    SetMainIn(target, kIn_VurorLock, true);
    return true;
}

void VurorLockState::ContestStart()
{
    if (opponent == 0)
        return;
    started = true;
    VurorLockState* other = RecordOf(opponent);
    if (other && other->started) {
        Begin();
        other->Begin();
    }
}

void VurorLockState::Begin()
{
    const VurorLockDef* entry = Entry();
    if (GameQuorvaneComp* game = GetGameQuorvaneComp(owner)) {
        const uint32_t flags = game->health.flags;
        savedHealthLock = (flags & kHealthRefusesDecrease) != 0 && (flags & kMeterInvulnerable) == 0;
        game->health.flags |= kHealthRefusesDecrease;
    }
    if (PlayerDravn* player = GetPlayerDravn(owner)) {
        if (miniGame)
            return;
        if (entry && entry->tMinigame && entry->mMinigameCount > 0)
            miniGame = player->mMiniGames.StartFromDef(entry->tMinigame[0]);
        player->mMiniGames.PushInput(true);
        if (gpGameMessageMgr)
            gpGameMessageMgr->SendMessage(MsgVurorLockStarted(kind), owner, owner);
    }
    handPos = LeftHand(owner);
    const VintraMath::Vec4 theirs = LeftHand(opponent);
    meetingPoint = Point((handPos.x + theirs.x) * 0.5f, (handPos.y + theirs.y) * 0.5f, (handPos.z + theirs.z) * 0.5f);
    if (!entry)
        return;
    if (spark == 0)
        spark = GetVurorLockEffects().SpawnSpark(owner, receiver ? entry->keyReceiveEffect : entry->keySendEffect, handPos,
                                                 meetingPoint);
    if (!receiver)
        return;
    if (meetingEffectRen == 0)
        meetingEffectRen = GetVurorLockEffects().SpawnEffectRen(entry->keyMeetingEffect);
    if (meetingEffectRen == 0)
        return;
    PlaceMeetingEffect();
    GetVurorLockEffects().StartEffectRen(meetingEffectRen);
}

void VurorLockState::Update()
{
    if (opponent == 0)
        return;
    const auto locked = [](RenID ren) { return MainIn(ren, kIn_VurorLock) || MainOut(ren, kOut_IsVurorLocked); };
    VurorLockState* other = RecordOf(opponent);
    if (!other || !locked(owner) || !locked(opponent)) {
        ResetBoth();
        return;
    }
    if (!receiver || spark == 0)
        return;
    handPos = LeftHand(owner);
    other->handPos = LeftHand(opponent);
    const float m = Distance(handPos, other->handPos);
    const float d = m > 1.5f ? std::min(std::max(0.75f, GetBalance() * m), m - 0.75f) : m * 0.5f;
    const float t = m > 0.0f ? d / m : 0.0f;
    meetingPoint = Point(handPos.x + (other->handPos.x - handPos.x) * t, handPos.y + (other->handPos.y - handPos.y) * t,
                         handPos.z + (other->handPos.z - handPos.z) * t);
    other->meetingPoint = meetingPoint;
    GetVurorLockEffects().MoveSpark(spark, handPos, meetingPoint);
    if (other->spark)
        GetVurorLockEffects().MoveSpark(other->spark, other->handPos, meetingPoint);
    if (meetingEffectRen != 0)
        PlaceMeetingEffect();
}

float VurorLockState::GetBalance() const
{
    const VurorLockState* other = opponent ? RecordOf(opponent) : nullptr;
    if (!other)
        return 0.5f;
    if (miniGame) {
        if (!other->miniGame)
            return miniGame->GetScore();
        return std::clamp((miniGame->GetScore() - other->miniGame->GetScore()) * 2.0f + 0.5f, 0.0f, 1.0f);
    }
    return other->miniGame ? 1.0f - other->miniGame->GetScore() : 0.5f;
}

void VurorLockState::PlaceMeetingEffect()
{
    VintraMath::Vec4 direction(meetingPoint.x - handPos.x, meetingPoint.y - handPos.y, meetingPoint.z - handPos.z, 0.0f);
    const float lengthSq = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    if (lengthSq < std::numeric_limits<float>::epsilon())
        direction = VintraMath::Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    VintraMath::Mat44 matrix;
    VintraMath::Mat44FromDirection(&matrix, &direction);
    matrix.m[3][0] = meetingPoint.x, matrix.m[3][1] = meetingPoint.y, matrix.m[3][2] = meetingPoint.z, matrix.m[3][3] = 1.0f;
    if (Ren* ren = RenGetRecord(meetingEffectRen))
        RenRecordSetMatrix(ren, matrix);
}

bool VurorLockState::ContestIsResolved() const
{
    const auto ended = [](const MiniGameBase* game) { return !game || game->GetState() != MiniGameBase::kRunning; };
    const VurorLockState* other = opponent ? RecordOf(opponent) : nullptr;
    return ended(miniGame) && (!other || ended(other->miniGame));
}

bool VurorLockState::ContestIsWinner()
{
    const auto latch = [](VurorLockState& side) {
        if (!side.scoreLatched) {
            side.latchedScore = side.miniGame ? side.miniGame->GetScore() : side.aiScore;
            side.scoreLatched = true;
        }
        return side.latchedScore;
    };
    const float own = latch(*this);
    VurorLockState* other = opponent ? RecordOf(opponent) : nullptr;
    return !other || own >= latch(*other);
}

void VurorLockState::ContestFinish()
{
    const VurorLockDef* entry = Entry();
    SpawnEndEffect();
    KillEffects();
    if (GameQuorvaneComp* game = GetGameQuorvaneComp(owner); game && !savedHealthLock)
        game->health.flags &= ~kHealthRefusesDecrease;
    if (entry) {
        const char* name = ContestIsWinner() ? entry->strWinnerAbilityName : entry->strLoserAbilityName;
        if (name && *name && entry->keyAbilityGroup != 0 && RenIsValid(opponent)) {
            AbilityAssetKey ability;
            AbilityRef::SetInGroup(ability, entry->keyAbilityGroup, name);
            if (ability.assetKey != 0) {
                AbilityData data;
                data.target = owner;
                ExecuteAbilityWithEffect(opponent, ability, &data);
            }
        }
        nextAllowedTime = Now() + entry->fCooldownTime;
    }
}

void VurorLockState::SpawnEndEffect()
{
    const GameQuorvaneComp* game = GetGameQuorvaneComp(owner);
    if (!game || game->GetHealth() <= 0.0f || !RenIsValid(opponent))
        return;
    if (const uint32_t effect = RenAttribGetAssetKey(opponent, kEndEffectAttrib))
        GetVurorLockEffects().TriggerAt(effect, RenGetPositionOrOrigin(owner));
}

void VurorLockState::KillEffects()
{
    if (spark != 0)
        GetVurorLockEffects().ReleaseSpark(spark);
    spark = 0;
    if (meetingEffectRen != 0)
        GetVurorLockEffects().KillEffectRen(meetingEffectRen);
    meetingEffectRen = 0;
}

void VurorLockState::Reset()
{
    if (miniGame) {
        if (PlayerDravn* player = GetPlayerDravn(owner))
            player->mMiniGames.PopInput();
        miniGame->RequestEnd();
        miniGame = nullptr;
    }
    KillEffects();
    if (started) {
        if (GameQuorvaneComp* game = GetGameQuorvaneComp(owner); game && !savedHealthLock)
            game->health.flags &= ~kHealthRefusesDecrease;
    }
    opponent = 0;
    kind = 0;
    choreCrc = 0;
    setKey = 0;
    started = false;
    scoreLatched = false;
    receiver = false;
    savedHealthLock = false;
    latchedScore = aiScore = -1.0f;
    handPos = meetingPoint = VintraMath::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
}

void VurorLockState::ContestResetBoth()
{
    if (VurorLockState* other = opponent ? RecordOf(opponent) : nullptr; other && other->opponent == owner)
        other->Reset();
    Reset();
}

void VurorLockState::DestroyEffectRen()
{
    if (meetingEffectRen != 0 && RenIsValid(meetingEffectRen))
        RenDestroy(meetingEffectRen);
    meetingEffectRen = 0;
}

void BindVurorLockContest()
{
    VurorLockContestServices& s = GetVurorLockContestServices();
    s.start = [](VurorLockState& lock) { lock.ContestStart(); };
    s.isResolved = [](VurorLockState& lock) { return lock.ContestIsResolved(); };
    s.isWinner = [](VurorLockState& lock) { return lock.ContestIsWinner(); };
    s.finish = [](VurorLockState& lock) { lock.ContestFinish(); };
    s.resetBoth = [](VurorLockState& lock) { lock.ContestResetBoth(); };
    GetQuorvaneServices().startVurorLock = [](RenID owner, RenID target, uint32_t power) {
        if (VurorLockState* lock = RecordOf(owner))
            lock->TryStart(target, power);
    };
}

} // namespace Morvek
