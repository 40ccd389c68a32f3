// Power and talent ranks of the progression record and what they do to the
// bound player: each power rank selects a row of tuning multipliers stored
// as attributes on the player's actor and plays the power's rank-up
// ability; each talent rank selects one attribute value that sets a
// character or game-component parameter. Also the packages that buy ranks,
// the combo locks with their can-do events, and the rank profiles.
#include "game/player/PlayerDravnPersistance.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/schemas/RankProfileSchema.h"
#include "game/schemas/UnlockTableSchema.h"

#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace Morvek {

namespace {

using ApplyRow = void (*)(CharacterComp&, const float*);

// One power: its rank bound, its rank-up ability attribute and its tuning
// row (attribute prefix, suffixes in the order the character takes them,
// the value of every entry at rank 0).
struct PowerTuning {
    // Inclusive bound that SetPowerRank clamps to, so a power with 4 here has five states, 0 to 4.
    int max;
    const char* rankUpAbility;
    // Null, with count 0 and no apply, for a power without a tuning row (storm and grip). Such a
    // power still stores its rank and plays its rank-up ability.
    const char* prefix;
    const char* suffixes[8];
    // How many entries of suffixes are in use. It must match the names listed and can't pass 8,
    // the size of both suffixes and the value buffer in SetPowerRank.
    int count;
    // Taken for the whole row at rank 0 in place of attribute reads. Glaive throw uses 1, a
    // neutral factor; the other rows use 0.
    float rankZero;
    ApplyRow apply;
};

// Indexed directly by the power's rank index, so the rows must keep the order of the kPower
// constants, and of the starting ranks and package groups in LoadRankProfile. The setters get a
// bare float pointer with no length: the order and number of suffixes are the whole contract with
// CharacterComp.
const PowerTuning kPowers[kNumPowerRanks] = {
    {4, "Vuror_Lightning_Rank_Up_Ability", "Vuror_Lightning_Rank_",
     {"_Mana_Cost_Multiplier", "_Stun_Duration_Multiplier", "_Damage_Multiplier", "_Max_Distance_Multiplier",
      "_Max_Target_Multiplier", "_Max_Horizontal_Angle_Multiplier", "_Max_Vertical_Angle_Multiplier",
      "_Duration_Min_Multiplier"},
     8, 0.0f, [](CharacterComp& c, const float* v) { c.SetVurorLightningMultipliers(v); }},
    {4, "Vuror_Push_Rank_Up_Ability", "Vuror_Push_Rank_",
     {"_Mana_Cost_Multiplier", "_Mana_Cost_Multiplier", "_Damage_Multiplier", "_AOE_Multiplier"},
     4, 0.0f, [](CharacterComp& c, const float* v) { c.SetVurorPushMultipliers(v); }},
    {5, "Vuror_Storm_Rank_Up_Ability", nullptr, {}, 0, 0.0f, nullptr},
    {5, "Vuror_Corrupt_Rank_Up_Ability", "Vuror_Corruption_Rank_",
     {"_Infection_Area_Multiplier", "_Duration_Multiplier", "_Damage_Multiplier"},
     3, 0.0f, [](CharacterComp& c, const float* v) { c.SetVurorCorruptionMultipliers(v); }},
    {3, "Maelstrom_Rank_Up_Ability", "Maelstrom_Rank_", {"_AOE_Multiplier", "_Duration_Multiplier", "_Damage_Multiplier"},
     3, 0.0f, [](CharacterComp& c, const float* v) { c.SetMaelstromMultipliers(v); }},
    {3, "Lightning_Shield_Rank_Up_Ability", "Lightning_Shield_Rank_", {"_Damage_Reduction_Multiplier"},
     1, 0.0f, [](CharacterComp& c, const float* v) { c.SetLightningShieldMultiplier(v[0]); }},
    {3, "Vuror_Repulse_Rank_Up_Ability", "Vuror_Repulse_Rank_",
     {"_AOE_Multiplier", "_Damage_Multiplier", "_Vuror_Min_Multiplier", "_Vuror_Max_Multiplier"},
     4, 0.0f, [](CharacterComp& c, const float* v) { c.SetVurorRepulseMultipliers(v); }},
    {5, "Glaive_Throw_Rank_Up_Ability", "Glaive_Throw_Rank_", {"_Speed_Multiplier", "_Damage_Multiplier"},
     2, 1.0f, [](CharacterComp& c, const float* v) { c.SetGlaiveThrowMultipliers(v); }},
    {6, "Vuror_Grip_Rank_Up_Ability", nullptr, {}, 0, 0.0f, nullptr},
};

// Talent names of rank indices 9..20, as their attributes spell them.
const char* const kTalentNames[kNumRanks - kFirstTalentRank] = {
    "MaxHealth",     "MaxVurorEnergy", "IncreaseVurorRegen",      "IncreaseHealthDrop", "AOEDamageOnPlayerDeath",
    "ReducedDamage", "ReducedVurorEnergyCost", "GlaiveDamage",   "ChanceDeflectAndReflect", "ReducedChargeTime",
    "ResurrectChance", "IncreaseCritical",
};
// Rank indices into the same byte array as the powers. Less kFirstTalentRank they also index
// kTalentNames: 17 gives position 8, "ChanceDeflectAndReflect". Index 20 has no constant because
// ApplyTalent does nothing special for it.
constexpr int kRankMaxHealth = 9, kRankMaxVurorEnergy = 10, kRankVurorRegen = 11, kRankHealthDrop = 12,
              kRankDeathAbility = 13, kRankReducedDamage = 14, kRankEnergyCost = 15, kRankGlaive = 16,
              kRankDeflect = 17, kRankChargeTime = 18, kRankResurrect = 19;

// The power-tier refresh of the player controller for one power; storm has none.
void RefreshPowerTier(PlayerDravn& player, int power)
{
    // Storm reaches the default and is ignored, which lets ApplyRanksToPlayer loop over all the
    // power indices without a special case.
    switch (power) {
    case kPowerLightning: player.RefreshLightningRankSignals(); break;
    case kPowerPush: player.RefreshPushRankSignals(); break;
    case kPowerCorruption: player.RefreshCorruptionRankSignals(); break;
    case kPowerMaelstrom: player.RefreshMaelstromRankSignals(); break;
    case kPowerLightningShield: player.RefreshLightningShieldRankSignals(); break;
    case kPowerRepulse: player.RefreshRepulseRankSignals(); break;
    case kPowerGlaiveThrow: player.RefreshGlaiveThrowRankSignals(); break;
    case kPowerGrip: player.RefreshGripRankSignals(); break;
    default: break;
    }
}

// Turns a reduction into the factor that remains: 0.3 gives 0.7. The clamp keeps the result within
// 0..1, so a value of 1 or more gives 0 and a negative one gives 1, never a negative factor or an
// increase.
float TalentFraction(float x) { return 1.0f - std::clamp(x, 0.0f, 1.0f); }

// The packages that buy ranks 1, 2 and 3 of a power or talent (their hashes).
struct RankPackages {
    // Index into the rank array, for powers and talents alike.
    int index;
    // Position r holds the package of rank r + 1; FindRankPackage derives the rank from the
    // position alone.
    uint32_t hash[3];
};

// Storm, corruption and maelstrom have no entry, so a hash can't buy them here. The table ends at
// rank 3 even where kPowers allows more; higher ranks have to come through SetPowerRank.
const RankPackages kPowerPackages[] = {
    {kPowerLightning, {0x8E743433, 0x177D6589, 0x607A551F}},
    {kPowerPush, {0xB206426D, 0x2B0F13D7, 0x5C082341}},
    {kPowerLightningShield, {0xE5DAA5CD, 0x7CD3F477, 0x0BD4C4E1}},
    {kPowerRepulse, {0x8C33833D, 0x153AD287, 0x623DE211}},
    {kPowerGlaiveThrow, {0xD25F8129, 0x4B56D093, 0x3C51E005}},
    {kPowerGrip, {0xAA5F4A7F, 0x33561BC5, 0x44512B53}},
};

const RankPackages kTalentPackages[] = {
    {9, {0xA8C6934E, 0x31CFC2F4, 0x46C8F262}},  {10, {0x2632B1EC, 0xBF3BE056, 0xC83CD0C0}},
    {11, {0xB97CB1BB, 0x2075E001, 0x5772D097}}, {12, {0xC366B039, 0x5A6FE183, 0x2D68D115}},
    {13, {0xDEF9DF3C, 0x47F08E86, 0x30F7BE10}}, {14, {0x0FE30469, 0x96EA55D3, 0xE1ED6545}},
    {15, {0x33BE4086, 0xAAB7113C, 0xDDB021AA}}, {16, {0x989AC01F, 0x019391A5, 0x7694A133}},
    {17, {0xB61B3087, 0x2F12613D, 0x581551AB}}, {18, {0x816BE91C, 0x1862B8A6, 0x6F658830}},
    {19, {0x3200DFA4, 0xAB098E1E, 0xDC0EBE88}}, {20, {0x5AC7C523, 0xC3CE9499, 0xB4C9A40F}},
};

template <size_t N>
bool FindRankPackage(const RankPackages (&table)[N], uint32_t hash, int& index, int& rank)
{
    // Linear search over at most 36 hashes, the first match winning. For the hash at position 1 of
    // the grip entry it yields kPowerGrip and rank 2.
    for (const RankPackages& entry : table)
        for (int r = 0; r < 3; ++r)
            if (entry.hash[r] == hash) {
                index = entry.index;
                rank = r + 1;
                return true;
            }
    // Without a match index and rank keep the caller's values, so they mean something only when
    // the result is true.
    return false;
}

// The combos of the lock block from byte 4 on, with their can-do events.
struct Combo {
    const char* name;
    int canDo;
};

// The lock bytes before this one belong to no entry of kCombos: ComboByte never returns them and
// ApplyComboLocks never reads them.
constexpr int kFirstComboByte = 4;
// The position in this table is the combo's place in the lock block, and LoadRankProfile copies
// that block byte for byte out of the profile. Inserting or moving a row would therefore shift the
// locks of the combos after it onto other names.
const Combo kCombos[] = {
    {"Running_Glaive", kIn_CanDo_Running_Glaive},
    {"Glaive", kIn_CanDo_Glaive},
    {"Glaive_Glaive", kIn_CanDo_Glaive_Glaive},
    {"Glaive_Glaive_Glaive", kIn_CanDo_Glaive_Glaive_Glaive},
    {"Glaive_Glaive_Glaive_Glaive", kIn_CanDo_Glaive_Glaive_Glaive_Glaive},
    {"Glaive_Push", kIn_CanDo_Glaive_Push},
    {"Glaive_Glaive_Push", kIn_CanDo_Glaive_Glaive_Push},
    {"Glaive_Glaive_Glaive_Push", kIn_CanDo_Glaive_Glaive_Glaive_Push},
    {"Glaive_Glaive_Glaive_Push_Hold", kIn_CanDo_Glaive_Glaive_Glaive_Push_Hold},
    {"Glaive_Glaive_Glaive_Push_Glaive", kIn_CanDo_Glaive_Glaive_Glaive_Push_Glaive},
    {"Glaive_Glaive_Glaive_Push_Lightning", kIn_CanDo_Glaive_Glaive_Glaive_Push_Lightning},
    {"Glaive_Glaive_Glaive_Push_Glaive_Glaive", kIn_CanDo_Glaive_Glaive_Glaive_Push_Glaive_Glaive},
    {"Glaive_Glaive_Glaive_Push_Glaive_Push", kIn_CanDo_Glaive_Glaive_Glaive_Push_Glaive_Push},
    {"Glaive_Glaive_Glaive_Push_Glaive_Lightning", kIn_CanDo_Glaive_Glaive_Glaive_Push_Glaive_Lightning},
    {"Glaive_Glaive_Glaive_Push_Glaive_Glaive_Glaive", kIn_CanDo_Glaive_Glaive_Glaive_Push_Glaive_Glaive_Glaive},
    {"Glaive_Glaive_Glaive_Push_Glaive_Glaive_Push", kIn_CanDo_Glaive_Glaive_Glaive_Push_Glaive_Glaive_Push},
    {"Glaive_Glaive_Glaive_Push_Glaive_Glaive_Lightning", kIn_CanDo_Glaive_Glaive_Glaive_Push_Glaive_Glaive_Lightning},
    {"Glaive_Lightning", kIn_CanDo_Glaive_Lightning},
    {"Glaive_Lightning_Lightning", kIn_CanDo_Glaive_Lightning_Lightning},
    {"Glaive_Glaive_Lightning", kIn_CanDo_Glaive_Glaive_Lightning},
    {"Glaive_Glaive_Lightning_Lightning", kIn_CanDo_Glaive_Glaive_Lightning_Lightning},
    {"Glaive_Glaive_Glaive_Lightning", kIn_CanDo_Glaive_Glaive_Glaive_Lightning},
    {"Push", kIn_CanDo_Push},
    {"Push_Glaive", kIn_CanDo_Push_Glaive},
    {"Push_Lightning", kIn_CanDo_Push_Lightning},
    {"Lightning", kIn_CanDo_Lightning},
    {"Lightning_Glaive", kIn_CanDo_Lightning_Glaive},
    {"Lightning_Push", kIn_CanDo_Lightning_Push},
    {"Lightning_Grip", kIn_CanDo_Lightning_Grip},
    {"Grip", kIn_CanDo_Grip},
    {"Grip_Grip", kIn_CanDo_Grip_Grip},
    {"Grip_Glaive", kIn_CanDo_Grip_Glaive},
    {"Grip_Push", kIn_CanDo_Grip_Push},
    {"Grip_Lightning", kIn_CanDo_Grip_Lightning},
    {"Grip_Jump", kIn_CanDo_Grip_Jump},
    {"Block", kIn_CanDo_Block},
    {"Block_Glaive", kIn_CanDo_Block_Glaive},
    {"Block_Lightning", kIn_CanDo_Block_Lightning},
    {"Block_Push", kIn_CanDo_Block_Push},
    {"Block_Jump", kIn_CanDo_Block_Jump},
    {"Jump", kIn_CanDo_Jump},
    {"Jump_Jump", kIn_CanDo_Jump_Jump},
    {"Jump_Glaive", kIn_CanDo_Jump_Glaive},
    {"Jump_Glaive_Launcher", kIn_CanDo_Jump_Glaive_Launcher},
    {"Jump_Glaive_Glaive", kIn_CanDo_Jump_Glaive_Glaive},
    {"Jump_Push", kIn_CanDo_Jump_Push},
    {"Jump_Lightning", kIn_CanDo_Jump_Lightning},
    {"Jump_Dash", kIn_CanDo_Jump_Dash},
    {"Dash", kIn_CanDo_Dash},
    {"Dash_Glaive", kIn_CanDo_Dash_Glaive},
    {"Dash_Lightning", kIn_CanDo_Dash_Lightning},
    {"Dash_Push", kIn_CanDo_Dash_Push},
    {"GrappleAX", kIn_CanDo_GrappleAX},
    {"GrappleBY", kIn_CanDo_GrappleBY},
    {"Launcher_GrappleAX", kIn_CanDo_Launcher_GrappleAX},
    {"Launcher_GrappleBY", kIn_CanDo_Launcher_GrappleBY},
    {"AltChoke", kIn_CanDo_AltChoke},
    {"Glaive_Variant", kIn_CanDo_Glaive_Variant},
    {"Jump_Dash_Aimed", kIn_CanDo_Jump_Dash_Aimed},
};
// Ties the table to the size of the lock block: after the last combo exactly one byte remains.
// Adding or dropping a combo without changing kNumComboLocks fails to compile.
static_assert(kFirstComboByte + std::size(kCombos) == kNumComboLocks - 1);

// The lock byte of a combo by its name CRC; -1 for none.
int ComboByte(uint32_t comboCrc)
{
    // Hashed once, on the first call, and kept for later ones. The array runs parallel to kCombos,
    // so an index found in it is also the combo's index there: "Running_Glaive" at 0 gives byte 4,
    // "Glaive" at 1 gives byte 5.
    static const auto kCrcs = [] {
        std::array<uint32_t, std::size(kCombos)> crcs{};
        for (size_t i = 0; i < crcs.size(); ++i)
            crcs[i] = NameCrc(kCombos[i].name);
        return crcs;
    }();
    for (size_t i = 0; i < kCrcs.size(); ++i)
        if (kCrcs[i] == comboCrc)
            return kFirstComboByte + int(i);
    return -1;
}

} // namespace

void RaiseProgressionPendingFlags(uint32_t categoryBits)
{
    // The hook is optional; with none installed the unlock goes on and no flag is raised.
    if (GetProgressionUIHooks().pendingFlags)
        GetProgressionUIHooks().pendingFlags(categoryBits);
}

// The stored id can outlast its Ren, so both the empty id and one that no longer resolves count as
// unbound.
bool PlayerDravnPersistance::BoundRenValid() const { return mBoundRen != kNoRen && RenIsValid(mBoundRen); }

int PlayerDravnPersistance::GetPowerRankMax(int power)
{
    // An index outside the power range gives 0, not a read past the table.
    return power >= 0 && power < kNumPowerRanks ? kPowers[power].max : 0;
}

void PlayerDravnPersistance::SetPowerRank(int power, int rank, bool silent)
{
    if (power < 0 || power >= kNumPowerRanks)
        return;
    // Safe to index only after the range check above, since talents share the rank array but have
    // no row in kPowers.
    const PowerTuning& tuning = kPowers[power];
    rank = std::clamp(rank, 0, tuning.max);
    uint8_t& stored = GetActiveRanks()[power];
    // Read before the store, because stored is a reference into the rank array and would already
    // show the new rank.
    const int old = stored;
    stored = uint8_t(rank);
    // The rank is stored by now, so a record without a player still keeps it; only the effects are
    // skipped. An unchanged rank also ends here, which keeps the rank-up ability from playing
    // again.
    if (rank == old || !BoundRenValid())
        return;
    const RenID ren = mBoundRen;
    if (!silent) {
        AbilityAssetKey ability;
        AbilityRef::Set(ability, RenAttribGetAssetKey(ren, NameCrc(tuning.rankUpAbility)));
        // The manager runs the ability when there is one; otherwise it is executed directly with
        // data that lives only for this call.
        if (AbilityManager* abilities = AbilityManager::Get()) {
            abilities->ExecuteAbility(ren, ability);
        } else {
            AbilityData data;
            ExecuteAbility(ren, ability, &data);
        }
    }
    if (CharacterComp* character = FindCharacterComp(ren); character && tuning.apply) {
        // Zeroed, so places past the row's count hold 0. For glaive throw at rank 2 the loop reads
        // Glaive_Throw_Rank_2_Speed_Multiplier and Glaive_Throw_Rank_2_Damage_Multiplier; at rank
        // 0 it reads no attribute and both are 1.
        float values[8] = {};
        for (int i = 0; i < tuning.count; ++i)
            values[i] = rank == 0 ? tuning.rankZero
                                  : RenAttribGetFloat(ren, NameCrc((tuning.prefix + std::to_string(rank) + tuning.suffixes[i]).c_str()));
        tuning.apply(*character, values);
    }
    // Comes after the multipliers are written, so the player's refresh runs with the new row in
    // place. ApplyRanksToPlayer then goes through SetTalentRank, not back through SetPowerRank, so
    // there is no recursion.
    if (PlayerDravn* player = GetPlayerDravn(ren)) {
        RefreshPowerTier(*player, power);
        ApplyRanksToPlayer();
    }
}

void PlayerDravnPersistance::SetTalentRank(int index, uint32_t rank)
{
    if (index < kFirstTalentRank || index >= kNumRanks)
        return;
    // Only the upper end needs a bound, the rank being unsigned.
    rank = std::min(rank, kMaxTalentRank);
    uint8_t& stored = GetActiveRanks()[index];
    const uint32_t old = stored;
    stored = uint8_t(rank);
    if (mBoundRen == kNoRen)
        return;
    // A player that is gone is unbound here, so later calls leave at the kNoRen test. The rank has
    // been stored either way.
    if (!RenIsValid(mBoundRen)) {
        mBoundRen = kNoRen;
        return;
    }
    // Runs even when the rank is unchanged, unlike SetPowerRank: ApplyRanksToPlayer relies on this
    // to write the talents again. The old rank goes along so that ApplyTalent can tell a purchase
    // from such a repeat.
    ApplyTalent(index, old, rank);
}

void PlayerDravnPersistance::ApplyTalent(int index, uint32_t oldRank, uint32_t rank)
{
    const RenID ren = mBoundRen;
    // Index 9 at rank 2 gives "Talent_MaxHealth_Rank_2". Rank 0 is looked up the same way, as its
    // own attribute.
    const std::string attribute =
        std::string("Talent_") + kTalentNames[index - kFirstTalentRank] + "_Rank_" + std::to_string(rank);
    const float x = RenAttribGetFloat(ren, NameCrc(attribute.c_str()));
    CharacterComp* const character = FindCharacterComp(ren);
    // Health and deflect are settled before the character check below, because they live on the
    // game component and the player controller and must work without a CharacterComp.
    if (index == kRankMaxHealth) {
        if (GameQuorvaneComp* game = GetGameQuorvaneComp(ren)) {
            // Computed from the base maximum, not the current one, so repeated calls don't add up:
            // base 100 with 0.2 gives 120 each time.
            game->SetMaxHealth(game->baseMaxHealth + x * game->baseMaxHealth);
            // Refills only when the rank really changed. ApplyRanksToPlayer passes the same rank
            // twice, and without this test every power rank-up would also heal the player fully.
            if (rank != oldRank)
                game->RefillHealth();
        }
        return;
    }
    if (index == kRankDeflect) {
        if (PlayerDravn* player = GetPlayerDravn(ren))
            player->SetAutoBlockDeflectFactor(TalentFraction(x));
        return;
    }
    if (!character)
        return;
    switch (index) {
    case kRankMaxVurorEnergy: {
        const float base = character->GetMaxEnergy();
        character->energy.SetMax(base + x * base);
        // As with health, applying the same rank again gives no free refill.
        if (rank != oldRank)
            character->energy.Refill();
        break;
    }
    // The two "increase" talents store the bonus a rank adds (0 at rank 0,
    // 0.1 a rank after it), and the character multiplies by what it reads:
    // taken as the multiplier itself, rank 0 would stop regeneration and
    // every higher rank would cut it to a tenth or less.
    case kRankVurorRegen: character->SetTalentMultiplier(kTalentEnergyRegen, 1.0f + x); break;
    case kRankHealthDrop: character->SetTalentMultiplier(kTalentHealthDrop, 1.0f + x); break;
    case kRankDeathAbility: {
        // For this talent the attribute's string counts, not the number read above: it names the
        // ability to pick from the group asset.
        const char* name = RenAttribGetString(ren, NameCrc(attribute.c_str()));
        AbilityAssetKey ability;
        if (name && *name)
            AbilityRef::SetInGroup(ability, RenAttribGetAssetKey(ren, NameCrc("AOEDamageWhenDead_Ability")), name);
        // The key stays empty when the attribute has no name, so a rank without one removes the
        // ability that an earlier rank had set.
        if (ability.IsEmpty())
            character->ClearDeathAbility();
        else
            character->SetDeathAbility(ability);
        break;
    }
    case kRankReducedDamage: character->SetTalentMultiplier(kTalentReducedDamage, x); break;
    case kRankEnergyCost: character->SetTalentMultiplier(kTalentReducedEnergyCost, TalentFraction(x)); break;
    // The attribute holds the bonus: 0.25 becomes 1.25. A negative one counts as 0, so the talent
    // can't lower the damage.
    case kRankGlaive: character->SetTalentMultiplier(kTalentGlaiveDamage, std::max(x, 0.0f) + 1.0f); break;
    case kRankChargeTime: character->SetTalentMultiplier(kTalentReducedChargeTime, TalentFraction(x)); break;
    case kRankResurrect: character->SetResurrectChance(x); break;
    default: break;   // the critical talent is only stored
    }
}

float PlayerDravnPersistance::DeflectValue(int parameter) const
{
    // The parameter indexes this table and kGemAttributes alike, unchecked, so it must be 0 to 4
    // and both tables must keep the same order.
    static const char* const kSuffixes[] = {"_Bar_Size", "_Threshold", "_HitContribution", "_CooldownPerSec", "_Reflection_Pct"};
    // The power gem of slot 3 adds attributes whose names only the game's data knows.
    static constexpr uint32_t kGemAttributes[] = {0x170FF064, 0x2A3293A2, 0x08B03EF7, 0x4293929B, 0x7BBD4CF6};
    const int rank = GetActiveRanks()[kRankDeflect];
    // Without the talent each parameter is 1. Otherwise rank 2 and parameter 1 read
    // "DeflectAndReflect_Rank_2_Threshold", a different attribute from the Talent_ one that
    // ApplyTalent uses for the same rank.
    float value = rank == 0 ? 1.0f
                            : RenAttribGetFloat(mBoundRen, NameCrc(("DeflectAndReflect_Rank_" + std::to_string(rank) +
                                                                    kSuffixes[parameter]).c_str()));
    // The gem's share is added, not multiplied, and counts at rank 0 too: 1 with a gem value of
    // 0.5 gives 1.5.
    if (mData.mEquippedPowerGem == 3)
        value += RenAttribGetFloat(mBoundRen, kGemAttributes[parameter]);
    return value;
}

float PlayerDravnPersistance::GetDeflectBarSize() const { return DeflectValue(0); }
float PlayerDravnPersistance::GetDeflectThreshold() const { return DeflectValue(1); }
float PlayerDravnPersistance::GetDeflectHitContribution() const { return DeflectValue(2); }
float PlayerDravnPersistance::GetDeflectCooldownPerSec() const { return DeflectValue(3); }
float PlayerDravnPersistance::GetDeflectReflectionPct() const { return DeflectValue(4); }

bool PlayerDravnPersistance::UnlockPowerPackage(uint32_t hash)
{
    RaiseProgressionPendingFlags(kUnlockCategoryPower);
    int power = 0, rank = 0;
    // A package below the current rank is ignored, so buying rank 1 again can't pull a power at
    // rank 3 down. An equal rank passes but changes nothing in SetPowerRank. Ranks may be skipped:
    // the package of rank 3 takes a power from 0 straight to 3.
    if (FindRankPackage(kPowerPackages, hash, power, rank) && GetActiveRanks()[power] <= rank)
        SetPowerRank(power, rank, false);
    return false;
}

bool PlayerDravnPersistance::RelockPowerPackage(uint32_t hash)
{
    int power = 0, rank = 0;
    if (!FindRankPackage(kPowerPackages, hash, power, rank))
        return false;
    // Goes back to the rank below the package's, silently, so no rank-up ability plays on the way
    // down. The package of rank 1 leads to rank 0 and thus to the row's rankZero values.
    SetPowerRank(power, rank - 1, true);
    return true;
}

bool PlayerDravnPersistance::UnlockTalentPackage(uint32_t hash)
{
    RaiseProgressionPendingFlags(kUnlockCategoryTalent);
    int talent = 0, rank = 0;
    if (FindRankPackage(kTalentPackages, hash, talent, rank))
        SetTalentRank(talent, uint32_t(rank));
    return false;
}

bool PlayerDravnPersistance::RelockTalentPackage(uint32_t hash)
{
    int talent = 0, rank = 0;
    if (!FindRankPackage(kTalentPackages, hash, talent, rank))
        return false;
    // Never below 0, since FindRankPackage gives ranks from 1; the unsigned conversion can't wrap.
    SetTalentRank(talent, uint32_t(rank - 1));
    return true;
}

bool PlayerDravnPersistance::SetComboLock(uint32_t comboCrc, uint8_t value)
{
    const int byte = ComboByte(comboCrc);
    if (byte < 0)
        return false;
    // Changes the stored byte only. The move set sees it when ApplyComboLocks next runs.
    mData.mComboLocks[byte] = value;
    return true;
}

bool PlayerDravnPersistance::UnlockComboPackage(uint32_t comboCrc)
{
    RaiseProgressionPendingFlags(kUnlockCategoryCombo);
    // A lock byte of 0 means the combo is open. The result is false for a CRC that names no combo.
    return SetComboLock(comboCrc, 0);
}

void PlayerDravnPersistance::ApplyComboLocks()
{
    // Each link may be missing: a bound player, the event manager, the player's event component,
    // its main layer. Without any one of them the locks simply stay stored.
    EventComp* events = BoundRenValid() && gpEventManager ? gpEventManager->GetEventComp(mBoundRen) : nullptr;
    MoveSetStateMachine* main = events ? events->Layer(MoveSetComp::kMainLayer) : nullptr;
    if (!main)
        return;
    // Only the value bits: how long each event lasts is the move set's business.
    const uint8_t* locks = GetActiveComboLocks();
    // The lock is inverted into permission: byte 0 raises the can-do event, any other value clears
    // it. Every combo is written on each call, so a combo locked again also loses its event.
    for (size_t i = 0; i < std::size(kCombos); ++i)
        WriteSignal(main->inSignals, kCombos[i].canDo, locks[kFirstComboByte + i] == 0);
}

void PlayerDravnPersistance::ApplyRanksToPlayer()
{
    // Every step here copes with a missing player, so the method may be called unbound. Nothing in
    // it changes a rank, which makes it fit for repeating, as Respawn does after resetting the
    // player's events.
    ApplyComboLocks();
    if (PlayerDravn* player = BoundRenValid() ? GetPlayerDravn(mBoundRen) : nullptr)
        for (int power = 0; power < kNumPowerRanks; ++power)
            RefreshPowerTier(*player, power);
    // Feeds each stored rank back to SetTalentRank: old and new are equal, so the values are
    // written again without the refills.
    for (int talent = kFirstTalentRank; talent < kNumRanks; ++talent)
        SetTalentRank(talent, GetActiveRanks()[talent]);
    PointDataTracker();
}

void PlayerDravnPersistance::LoadRankProfile(uint32_t rankingKey)
{
    // No profile asked for, so the present ranks stay. A key that finds no asset is different: the
    // ranks are cleared below before the method gives up.
    if (rankingKey == 0)
        return;
    const RankingDef* profile = nullptr;
    // Declared at method level so that the asset stays held for as long as profile is read, down
    // to the unlocked packages at the end.
    const AutoLockDefAsset lock(rankingKey, ASSET_TYPE_RANKPROFILE, &profile, kAutoLockNone);
    // The prologue's guest hero keeps ranks of his own beside the player's.
    static const uint32_t kGuestProfile = NameCrc("Player Morg Ulveth");
    // Decided before any rank is written, since the flag chooses below between setting ranks
    // directly and going through packages, and which lock block is filled.
    if (profile && profile->strRankProfileName && NameCrc(profile->strRankProfileName) == kGuestProfile)
        mData.mUseProfileRanks = 1;
    // Clearing first makes every starting rank above 0 count as a change for SetPowerRank, and
    // keeps a higher old rank from making UnlockPowerPackage ignore the profile's packages.
    std::memset(GetActiveRanks(), 0, kNumRanks);
    if (!profile)
        return;

    // In the order of the power indices, like kPowers and kGroups; the loop below uses one index
    // for all three.
    const int32_t starting[kNumPowerRanks] = {
        profile->mVurorLightningStartingRank, profile->mVurorPushStartingRank,        profile->mVurorStormStartingRank,
        profile->mVurorCorruptionStartingRank, profile->mMaelstromStartingRank,       profile->mLightningShieldStartingRank,
        profile->mVurorRepulseStartingRank,    profile->mVurorGlaiveThrowStartingRank, profile->mVurorGripStartingRank};
    static const char* const kGroups[kNumPowerRanks] = {"VUROR_LIGHTNING", "VUROR_PUSH", "VUROR_STORM", nullptr, nullptr,
                                                        "VUROR_LIGHTNINGSHIELD", "VUROR_REPULSE", "VUROR_GLAIVETHROW",
                                                        "VUROR_GRIP"};
    for (int power = 0; power < kNumPowerRanks; ++power) {
        if (!kGroups[power])
            continue;   // corruption and maelstrom are never given by a profile
        if (mData.mUseProfileRanks) {
            // The guest gets the rank in one step and no package is unlocked for him.
            SetPowerRank(power, starting[power], false);
            continue;
        }
        // Ranks past the table's highest have no package; stopping there
        // keeps a damaged profile's huge rank from walking the table forever.
        const uint32_t group = NameCrc(kGroups[power]);
        const int32_t highest = GetUnlockPackageMaxRank(group);
        // A campaign whose unlock table has no package of the power (or that
        // has no table) gives the starting rank as it stands: walking the
        // packages would leave every power at rank 0.
        if (highest < 0) {
            SetPowerRank(power, starting[power], true);
            continue;
        }
        // With a starting rank of 3 and a highest package of 2, packages 1 and 2 are unlocked. A
        // starting rank of 0 or less unlocks none.
        const int32_t last = std::min(starting[power], highest);
        for (int32_t k = 1; k <= last; ++k)
            UnlockPackageRank(group, k);
    }

    const int32_t talents[kNumRanks - kFirstTalentRank] = {
        profile->mTalentMaxHealthRank,          profile->mTalentMaxVurorEnergyRank,
        profile->mTalentIncreaseVurorRegenRank, profile->mTalentIncreaseHealthDropRank,
        profile->mTalentAOEDamageOnPlayerDeathRank, profile->mTalentReducedDamageRank,
        profile->mTalentReducedVurorEnergyCostRank, profile->mTalentGlaiveDamageRank,
        profile->mTalentChanceDeflectAndReflectRank, profile->mTalentReducedChargeTimeRank,
        profile->mTalentResurrectChanceRank,    profile->mTalentIncreaseCriticalRank};
    // Follows the powers because a changed power applies all talents again, and until this loop
    // those are still 0. Each rank is clamped in SetTalentRank.
    for (int i = 0; i < kNumRanks - kFirstTalentRank; ++i)
        SetTalentRank(kFirstTalentRank + i, uint32_t(talents[i]));

    if (mData.mUseProfileRanks) {
        std::memcpy(mData.mProfileComboLocks, profile->mLocks.mLock, kNumComboLocks);
    } else {
        // The copy must precede the packages: it replaces the whole block, so a combo opened by a
        // package before it would be locked again.
        std::memcpy(mData.mComboLocks, profile->mLocks.mLock, kNumComboLocks);
        // Entries with a null or empty name are skipped, and a missing list ends the loop at once
        // whatever the count says.
        for (uint32_t i = 0; profile->tUnlockedPackages && i < profile->mUnlockedPackageCount; ++i)
            if (const char* name = profile->tUnlockedPackages[i].strPackageName; name && *name)
                UnlockPackage(NameCrc(name));
    }
    // Any locks applied while the powers were being set came from before the copy, so the events
    // have to be written again from the new block.
    ApplyComboLocks();
    if (mBoundRen != kNoRen)
        ApplyRanksToPlayer();
}

void PlayerDravnPersistance::LoadActorRankProfile()
{
    if (!BoundRenValid())
        return;
    // An actor without the attribute gives key 0 and keeps the ranks it has.
    if (const uint32_t key = RenAttribGetAssetKey(mBoundRen, NameCrc("Vuror_Rank_Profile")); key != 0)
        LoadRankProfile(key);
}

} // namespace Morvek
