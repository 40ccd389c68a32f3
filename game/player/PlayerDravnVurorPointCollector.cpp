/*
 * Each award path checks its own conditions, works out points and a display name from attributes,
 * and hands both to AddRecentBonus, which merges them into a pending list and passes the points on
 * to AwardVurorPoints for the progression record and the level statistics. AwardKill does more: it
 * drives the multi-kill counters and, inside a level, the kill statistics and accomplishment
 * checks. Update has to run regularly, since it ends kill streaks, forgets old powers and drops
 * bonuses the display has taken. Time is read from gEngineGameTime, and a bonus time of zero marks
 * a taken entry.
 */
#include "game/player/PlayerDravnVurorPointCollector.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/entity/AbilityData.h"
#include "engine/base/GameComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "game/ai/AIManager.h"
#include "game/components/CampaignState.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/DataTracking.h"
#include "game/components/SocialManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek {

namespace {

// The value of float epsilon, used as the smallest amount that counts as more than zero, both for
// points and for bonus times.
constexpr float kCollectorSmall = 1.1920929e-7f;
// Statistic ids handed to gpDataTracking. Points are stored under key 0, the kill statistics under
// an enemy type or a power, and the level CRC separates one level from another.
constexpr uint32_t kStatLevelPoints = 9, kStatLevelKills = 1, kStatCampaignPowerKills = 2, kStatLevelPowerKills = 3,
                   kStatPowerKills = 5;

int32_t CollectorInt(RenID ren, const char* name) { return RenAttribGetInt(ren, NameCrc(name)); }
float CollectorFloat(RenID ren, const char* name) { return RenAttribGetFloat(ren, NameCrc(name)); }

// Never returns null, so callers can test *name directly; a missing attribute and an empty one
// look the same to them.
const char* CollectorText(RenID ren, const char* name)
{
    const char* text = RenAttribGetString(ren, NameCrc(name));
    return text ? text : "";
}

bool WorthPoints(RenID ren) { return CollectorInt(ren, "VurorPoint_Value") > 0; }

// The level the campaign stands at, by the name CRC of its entry; 0 outside one.
uint32_t CurrentLevelCrc()
{
    const char* name = GameManager::GetCampaignState()->GetCurrentEntryName();
    return name && *name ? NameCrc(name) : 0;
}

// The service slot may be empty, in which case nothing is reported. The default of -1 differs from
// kRequirementNone, which is 0, and goes out for accomplishments not tied to a kind of kill.
void CheckKillAccomplishments(const char* achievement, int32_t count, int32_t requirementType = -1)
{
    if (GetQuorvaneServices().checkAwards)
        GetQuorvaneServices().checkAwards(NameCrc(achievement), count, requirementType);
}

// The HUD name of a power, as the player names it.
uint32_t PowerHudNameCrc(RenID owner, int32_t power)
{
    // Ordered as VurorPowerType without its zero entry, hence the power - 1 below:
    // kVurorPowerLightning is 4 and reads index 3. A new power needs its name at the matching
    // place and a higher upper limit in the range check.
    static const char* const kNames[] = {
        "VurorPower_Glaive_localized_HUD",    "VurorPower_GlaiveThrow_localized_HUD",    "VurorPower_Push_localized_HUD",
        "VurorPower_Lightning_localized_HUD", "VurorPower_Grip_localized_HUD",           "VurorPower_Repulse_localized_HUD",
        "VurorPower_Storm_localized_HUD",     "VurorPower_Corrupt_localized_HUD",        "VurorPower_Maelstrom_localized_HUD",
        "VurorPower_LightningShield_localized_HUD", "VurorPower_Grapple_localized_HUD", "VurorPower_Juggle_localized_HUD"};
    if (owner == kNoRen || power < 1 || power > 12)
        return 0;
    const char* name = CollectorText(owner, kNames[power - 1]);
    return *name ? NameCrc(name) : 0;
}

// The single set of hooks, handed out by reference, so a function stored through the getter is the
// one called here. Both slots start null and are tested before each call.
PlayerActivityLogHooks gActivityLog;

} // namespace

PlayerActivityLogHooks& GetPlayerActivityLogHooks() { return gActivityLog; }

std::span<const jov::ServiceSlot> PlayerActivityLogHooks::Slots()
{
    // Static because the returned span only points at the array. A hook added to the struct has to
    // be listed here as well to appear among the slots.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(PlayerActivityLogHooks, logKill),
        JOV_SERVICE_SLOT(PlayerActivityLogHooks, logAbility),
    };
    return kSlots;
}

const char* RequirementTypeName(int32_t type)
{
    // Indexed by RequirementType: the ten plain kinds first, then the powers from
    // kRequirementPowerBase on, so Lightning, power 4, sits at 10 + 4 = 14. TrackSpecialCaseKills
    // hashes these strings into its data keys, so changing a spelling starts a new counter and
    // leaves the old total behind.
    static const char* const kNames[kRequirementCount] = {
        "None",     "Automatons",   "Dominions", "Velkfighters", "Morricks",  "Gorvaths",         "Grahls",
        "Strakkel", "Kestrines",    "ExplodableObjects", "Vuror_None", "Glaive", "Glaive Throw", "Push",
        "Lightning", "Grip",        "Repulse",   "Storm",        "Corrupt",   "Maelstrom",        "Lightning Shield",
        "Grapple",  "Juggle"};
    return type >= 0 && type < kRequirementCount ? kNames[type] : "(unknown symbol)";
}

// Refreshes a listed power instead of adding it again, so the list holds distinct powers and its
// length can serve as the variety count. When the power is not listed nothing changes, and the
// caller decides whether to add it.
bool PlayerDravnVurorPointCollector::RecentPowerList::Bump(int32_t power, float now)
{
    for (RecentPowers& entry : powers)
        if (entry.power == power) {
            entry.time = lastTime = now;
            lastPower = power;
            return true;
        }
    return false;
}

// An entry exactly as old as the memory stays. lastPower and lastTime are left alone, because
// AwardPowerVariety still needs them after the entry itself has gone.
void PlayerDravnVurorPointCollector::RecentPowerList::Prune(float memory, float now)
{
    powers.erase(std::remove_if(powers.begin(), powers.end(), [&](const RecentPowers& e) { return now - e.time > memory; }),
                 powers.end());
}

// The window and the memory time are read once, here, and Reset leaves them as they are; a later
// change to these two attributes has no effect on an existing collector.
PlayerDravnVurorPointCollector::PlayerDravnVurorPointCollector(RenID owner) : mOwner(owner)
{
    Reset();
    mMultiKillWindow = CollectorFloat(owner, "Orsek_VurorPoint_Multikill_Window");
    mPowerMemoryTime = CollectorFloat(owner, "Orsek_VurorPoint_Power_Variety_Time");
}

void PlayerDravnVurorPointCollector::Reset()
{
    mKillCount = mMultiKillCount = 0;
    mLastKillTime = 0.0f;
    mRecentBonuses.clear();
    mRecentPowers = RecentPowerList();
    mEnabled = true;
}

// The window runs from the latest kill, not the first, so a streak lasts as long as no gap exceeds
// it. With a window of 2 and a last kill at 10, the counts survive at 12 and are cleared just
// after.
void PlayerDravnVurorPointCollector::Update()
{
    const float now = gEngineGameTime;
    if (mLastKillTime < now - mMultiKillWindow)
        mKillCount = mMultiKillCount = 0;
    mRecentPowers.Prune(mPowerMemoryTime, now);
    RemoveShownBonuses();
}

// The common end of the awards. The comparison is written negated so that NaN is refused along
// with zero and negative points. While the record uses profile ranks nothing happens at all: no
// line, no reward ability, no points.
void PlayerDravnVurorPointCollector::AddRecentBonus(const char* name, float points, RenID source)
{
    PlayerDravn* const player = GetPlayerDravn(mOwner);
    const PlayerDravnPersistance* record = player ? player->Persistance() : nullptr;
    if (!mEnabled || !(points >= kCollectorSmall) || (record && record->Data().mUseProfileRanks))
        return;
    const std::string text = name ? name : "";
    const float now = gEngineGameTime;
    const auto same = std::find_if(mRecentBonuses.begin(), mRecentBonuses.end(),
                                   [&](const RecentBonus& b) { return b.name == text; });
    // Merging keeps the entry's place in the list and renews its time. Two awards of 50 under one
    // name give one line with count 2 and 100 points. If the display has taken the line but it is
    // not yet removed, the new time keeps it alive with its old sum.
    if (same != mRecentBonuses.end()) {
        same->points += points;
        same->count += 1;
        same->time = now;
    } else {
        mRecentBonuses.push_back({text, 1, points, now});
    }
    // A source may reward the player with an ability aimed at it.
    if (mOwner != kNoRen && source != kNoRen && player) {
        // Runs for each award, merged or new, so a source that yields several bonuses triggers its
        // ability several times. The player executes it, with the source as target.
        if (const uint32_t reward = RenAttribGetAssetKey(source, NameCrc("VurorPoint_Reward_Ability"))) {
            AbilityAssetKey ability;
            AbilityRef::Set(ability, reward);
            AbilityData data;
            data.target = source;
            ExecuteAbilityWithEffect(mOwner, ability, &data);
        }
    }
    AwardVurorPoints(points);
}

// The record gets the points inside or outside a level; the statistic needs a current level and a
// tracker. The statistic drops the fraction, so 12.75 points add 12 to it. The accomplishment
// check receives the level's running total, not this award.
void PlayerDravnVurorPointCollector::AwardVurorPoints(float points)
{
    PlayerDravn* const player = GetPlayerDravn(mOwner);
    if (PlayerDravnPersistance* record = player ? player->Persistance() : nullptr)
        record->AddVurorPoints(points);
    const uint32_t level = CurrentLevelCrc();
    if (level == 0 || !gpDataTracking)
        return;
    gpDataTracking->AddLevelStat(kStatLevelPoints, int32_t(points), 0, 0, level);
    CheckKillAccomplishments("VurorPointsEarned", int32_t(gpDataTracking->GetLevelStat(kStatLevelPoints, 0, level)));
}

// A victim worth nothing adds no line but is still logged, still counts in mKillCount and still
// renews the streak's time.
void PlayerDravnVurorPointCollector::AwardKill(RenID victim)
{
    if (!mEnabled)
        return;
    const float points = float(CollectorInt(victim, "VurorPoint_Value"));
    AddRecentBonus(CollectorText(victim, "VurorPoint_Kill_localized_HUD"), points, victim);
    if (gActivityLog.logKill)
        gActivityLog.logKill(mOwner, victim);
    mLastKillTime = gEngineGameTime;
    ++mKillCount;
    if (points >= kCollectorSmall)
        ++mMultiKillCount;
    // The bonus starts with the third kill worth points and is paid again for each further kill in
    // the streak. With kills worth 100 and a bonus of 50, the first two give 100 each, the third
    // and fourth 150 each. A negative bonus attribute turns off both the line and the
    // accomplishment check; an empty name turns off only the line.
    if (mMultiKillCount > 2) {
        const int32_t bonus = CollectorInt(mOwner, "Orsek_VurorPoint_Multikill");
        if (bonus >= 0) {
            const char* name = CollectorText(mOwner, "Orsek_VurorPoint_Multikill_localized_HUD");
            if (*name)
                AddRecentBonus(name, float(bonus), victim);
            CheckKillAccomplishments("Multikill", mMultiKillCount);
        }
    }
    // Points and streaks work without a level, but the statistics below are kept per campaign
    // entry, so they stop here.
    const uint32_t level = CurrentLevelCrc();
    if (level == 0)
        return;
    TrackKill(victim, level);
    if (const char* faction = RenAttribGetString(victim, NameCrc("Faction")); faction && NameCrc(faction) == NameCrc("Dominion"))
        TrackSpecialCaseKills(1, kRequirementDominions);
    if (const int32_t type = CollectorInt(victim, "VurorPoint_Requirement_Type"))
        TrackSpecialCaseKills(1, type);
}

void PlayerDravnVurorPointCollector::TrackKill(RenID victim, uint32_t level)
{
    if (!gpDataTracking)
        return;
    // The enemy kind's kills in the level; its first opens its data-bank entries.
    if (gpAIManager && gpAIManager->GetAIComp(victim)) {
        // Type 0 means the victim has no enemy type to count. The count is raised before it is
        // read back, so the first kill of a type in this level reads exactly 1 and unlocks the
        // entries; later ones read 2 or more. Without a type name the kill is still counted, but
        // nothing is unlocked.
        if (const int32_t type = CollectorInt(victim, "enemy_type_id")) {
            const char* typeName = CollectorText(victim, "Enemy_Type_Name");
            const uint32_t nameCrc = *typeName ? NameCrc(typeName) : 0;
            gpDataTracking->AddLevelStat(kStatLevelKills, 1, uint32_t(type), nameCrc, level);
            PlayerDravn* player = GetPlayerDravn(mOwner);
            if (PlayerDravnPersistance* record = player ? player->Persistance() : nullptr)
                if (gpDataTracking->GetLevelStat(kStatLevelKills, uint32_t(type), level) == 1 && nameCrc != 0)
                    record->UnlockDataBankEntriesForEnemy(nameCrc);
        }
    }
    // The power of the blow that killed it.
    const SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(victim) : nullptr;
    // The power is taken from the victim's social component; a missing component or an attackKind
    // of 0 skips the statistic. Adding kRequirementPowerBase turns the power into its requirement
    // type, so Push, 3, is reported as 13.
    if (const int32_t power = social ? social->attackKind : 0) {
        gpDataTracking->AddLevelStat(kStatLevelPowerKills, 1, uint32_t(power), PowerHudNameCrc(mOwner, power), level);
        CheckKillAccomplishments("PowerKills", int32_t(gpDataTracking->GetLevelStat(kStatCampaignPowerKills, uint32_t(power), level)),
                                 power + kRequirementPowerBase);
    }
}

void PlayerDravnVurorPointCollector::TrackSpecialCaseKills(int32_t amount, int32_t requirementType)
{
    if (!gpDataTracking)
        return;
    const uint32_t key = NameCrc(RequirementTypeName(requirementType));
    // The key must exist before the amount is added to it. Accomplishments are checked only when
    // the addition succeeds, and they get the new total rather than the amount.
    gpDataTracking->AddGenericDataKey(true, key, 0);   // nothing when it is listed already
    if (gpDataTracking->AddDeltaValToGenericData(kGenericDataGlobal, key, amount, 0))
        CheckKillAccomplishments("SpecialCaseKills", gpDataTracking->GetGenericDataVal(kGenericDataGlobal, key, 0),
                                 requirementType);
}

// Points and logging are independent: a named combo without points is only logged, and an unnamed
// one with points gets a placeholder line but no log entry.
void PlayerDravnVurorPointCollector::AwardCombo(const AbilityAssetKey& ability, RenID target)
{
    if (!RenIsValid(target) || !RenIsInWorld(target) || !mEnabled || !WorthPoints(target))
        return;
    // A target without a game component is not treated as dead and passes.
    if (const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(target) : nullptr; game && !(game->GetHealth() > 0.0f))
        return;   // no combo on the dead
    const Ability* def = nullptr;
    // The lock lives to the end of the function, so the reads of def below happen while it is
    // held.
    AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return;
    const char* name = Def::AttribMapGetString(def->mAbilityAttribs, NameCrc("ComboName"));
    std::string combo = name ? name : "";
    const int32_t points = Def::AttribMapGetInt(def->mAbilityAttribs, NameCrc("ComboVurorPoints"));
    // A juggler's grapple is a flurry, except on the small.
    if (def->mExecution.funcAbility == ABILITYFUNC_JUGGLER_GRAPPLE)
        if (const CharacterComp* character = FindCharacterComp(target); character && character->selectionTag != NameCrc("Dwarf"))
            combo = "MENU_INGAME_COMBOS_FLURRY_TITLE";
    if (points > 0)
        AddRecentBonus(combo.empty() ? "No Name Combo" : combo.c_str(), float(points), target);
    if (!combo.empty() && gActivityLog.logAbility)
        gActivityLog.logAbility(mOwner, combo.c_str(), target);
}

// The fixed-rule awards: the player's points and bonus name for a victim worth points.
void PlayerDravnVurorPointCollector::AwardTrapOrExplosive(RenID victim)
{
    if (!mEnabled || !WorthPoints(victim))
        return;
    const int32_t points = CollectorInt(mOwner, "Orsek_VurorPoint_Trap_Or_Explosive");
    const char* name = CollectorText(mOwner, "Orsek_VurorPoint_Trap_Or_Explosive_localized_HUD");
    // Zero passes this test but is dropped by AddRecentBonus, so only a positive value with a name
    // gives a line.
    if (points >= 0 && *name)
        AddRecentBonus(name, float(points), victim);
}

void PlayerDravnVurorPointCollector::AwardFallToDeath(RenID victim)
{
    if (!mEnabled || !WorthPoints(victim))
        return;
    const int32_t points = CollectorInt(mOwner, "Orsek_VurorPoint_Fall_To_Death");
    const char* name = CollectorText(mOwner, "Orsek_VurorPoint_Fall_To_Death_localized_HUD");
    if (points >= 0 && *name)
        AddRecentBonus(name, float(points), victim);
}

// The amount comes from the caller and only the name from the player's attributes. The source must
// itself be worth points, or the reward is ignored.
void PlayerDravnVurorPointCollector::RewardVurorPoints(float points, RenID source)
{
    if (!mEnabled || !WorthPoints(source))
        return;
    const char* name = CollectorText(mOwner, "Orsek_VurorPoint_Scripted_Event_localized_HUD");
    if (points >= 0.0f && *name)
        AddRecentBonus(name, points, source);
}

void PlayerDravnVurorPointCollector::AwardCollision(RenID victim, float amount, int32_t kind, RenID source)
{
    if (!mEnabled || !WorthPoints(victim))
        return;
    const bool sourceValid = RenIsValid(source);
    const char* name = nullptr;
    int32_t base = -1;
    // For kind 0 the object that was hit or did the hitting, passed as source, supplies name and
    // value; an invalid source gives an empty name and so no award. Kinds 21 to 24 use the
    // player's attributes and ignore source.
    switch (kind) {
    case 0:
        name = sourceValid ? CollectorText(source, "VurorPoint_Collision_localized_HUD") : "";
        base = sourceValid ? CollectorInt(source, "VurorPoint_Collision_Value") : -1;
        break;
    case 21: name = CollectorText(mOwner, "Orsek_VurorPoint_Collision_Geo_localized_HUD"); base = CollectorInt(mOwner, "Orsek_VurorPoint_Collision_Geo"); break;
    case 22: name = CollectorText(mOwner, "Orsek_VurorPoint_Collision_Havok_localized_HUD"); base = CollectorInt(mOwner, "Orsek_VurorPoint_Collision_Havok"); break;
    case 23: name = CollectorText(mOwner, "Orsek_VurorPoint_Collision_Enemy_localized_HUD"); base = CollectorInt(mOwner, "Orsek_VurorPoint_Collision_Enemy"); break;
    case 24: name = CollectorText(mOwner, "Orsek_VurorPoint_Collision_DMM_localized_HUD"); base = CollectorInt(mOwner, "Orsek_VurorPoint_Collision_DMM"); break;
    default: return;
    }
    const float high = CollectorFloat(mOwner, "Orsek_VurorPoint_Collision_HighDamage");
    const float low = CollectorFloat(mOwner, "Orsek_VurorPoint_Collision_LowDamage");
    // With low at 10 and high at 50, an amount of 5 takes the low multiplier, 10 the medium and 50
    // the high. An amount of 0 fails the first test and takes the medium one.
    const float multiplier = amount > 0.0f && amount < low ? CollectorFloat(mOwner, "Orsek_VurorPoint_Collision_LowMultiplier")
                             : amount < high ? CollectorFloat(mOwner, "Orsek_VurorPoint_Collision_MediumMultiplier")
                                             : CollectorFloat(mOwner, "Orsek_VurorPoint_Collision_HighMultiplier");
    const float points = multiplier * float(base);
    if (points > 0.0f && *name)
        AddRecentBonus(name, points, victim);
}

// Pays once enough different powers are in memory together. With 3 wanted, using powers 1, 2, 1, 3
// pays on the last: the second 1 only renews its entry, and 3 brings the list to three.
void PlayerDravnVurorPointCollector::AwardPowerVariety(int32_t power, RenID victim)
{
    if (!mEnabled || !WorthPoints(victim))
        return;
    const int32_t wanted = CollectorInt(mOwner, "Orsek_VurorPoint_Power_Variety_Count");
    if (power <= 0)
        return;
    const float now = gEngineGameTime;
    // A power used again within a second of its last change is not listed
    // a second time, even when its entry has been pruned meanwhile.
    if (!mRecentPowers.Bump(power, now) && !(power == mRecentPowers.lastPower && now - mRecentPowers.lastTime < 1.0f)) {
        mRecentPowers.powers.push_back({power, now});
        mRecentPowers.lastPower = power;
        mRecentPowers.lastTime = now;
    }
    if (int16_t(mRecentPowers.powers.size()) < wanted)
        return;
    const int32_t points = CollectorInt(mOwner, "Orsek_VurorPoint_Power_Variety");
    const char* name = CollectorText(mOwner, "Orsek_VurorPoint_Power_Variety_localized_HUD");
    if (points >= 0 && *name)
        AddRecentBonus(name, float(points), victim);
    // Cleared even when no line was added, so the next set starts from nothing. lastPower and
    // lastTime remain, which keeps the power that completed this set from opening the next one
    // within a second.
    mRecentPowers.powers.clear();
}

// Keeps a statistic separate from the one TrackKill writes, and does not look at mEnabled. A power
// outside the name table is still counted, with 0 as its name.
void PlayerDravnVurorPointCollector::CountPowerKill(int32_t power)
{
    const uint32_t level = CurrentLevelCrc();
    if (power != 0 && level != 0 && gpDataTracking)
        gpDataTracking->AddLevelStat(kStatPowerKills, 1, uint32_t(power), PowerHudNameCrc(mOwner, power), level);
}

// Zeroing the time marks the line for removal at the next RemoveShownBonuses, so the original time
// goes out through the parameter. The pointer refers into mRecentBonuses: use it before another
// award or Update changes the list.
const PlayerDravnVurorPointCollector::RecentBonus* PlayerDravnVurorPointCollector::TakeNewestBonus(float& time)
{
    if (mRecentBonuses.empty())
        return nullptr;
    RecentBonus& newest = mRecentBonuses.back();
    time = newest.time;
    newest.time = 0.0f;
    return &newest;
}

// Removes the taken lines and keeps the rest in order, so the next older line becomes the newest
// and can be taken in turn.
void PlayerDravnVurorPointCollector::RemoveShownBonuses()
{
    mRecentBonuses.erase(std::remove_if(mRecentBonuses.begin(), mRecentBonuses.end(),
                                        [](const RecentBonus& b) { return b.time < kCollectorSmall; }),
                         mRecentBonuses.end());
}

} // namespace Morvek
