// The progression record's ranks on a real player: power ranks with their
// tuning rows, rank-up abilities and power tiers; the packages that buy
// ranks; talents with their character and game-component parameters; the
// deflect-and-reflect tuning; and the combo locks in the can-do events.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "game/components/GameQuorvaneComp.h"
#include "game/player/AutoBlocker.h"
#include "game/powers/AbilityManager.h"

#include "engine/entity/RenAttribs.h"

namespace {

using namespace PlayerDravnTesting;

// One constant names the file given to the fixture, the attribute's asset value and the key
// expected in the executed list, so the three can't drift apart.
constexpr char kPushUp[] = "Plenk/Abilities/pushup.ability.xml";

// Stands in for the ability manager and plays nothing: each request is noted as owner and asset
// key, in call order, and reported as a success. Tests clear the list before the call they want to
// count.
class RankUpAbilities : public AbilityManager {
public:
    bool ExecuteAbility(RenID owner, const AbilityAssetKey& ability) override
    {
        executed.push_back({owner, ability.assetKey});
        return true;
    }
    std::vector<std::pair<RenID, uint32_t>> executed;
};

// A player bound to profile 0's record, with push and glaive-throw tuning
// rows, a push rank-up ability and talent values on its entity.
class PlayerRanksTest : public PlayerDravnTest {
protected:
    // Filled in the constructor because the base SetUp runs later and the list has to be complete
    // by then.
    PlayerRanksTest() { extraFiles = {{kPushUp, "<Ability/>"}}; }
    void SetUp() override
    {
        PlayerDravnTest::SetUp();
        previousAbilities = AbilityManager::Get();
        AbilityManager::Set(&abilities);
        player = MakePlayer();
        id = player->Owner();
        record = records.FindOrCreateByProfile(0);
        // The record is bound to the entity before the player initialises from it. The tuning
        // values below are added after both, so a test sees them through the ranks it sets or
        // applies itself.
        record->BindRen(id);
        player->InitFromPersistance(record);
        character = FindCharacterComp(id);
        game = GetGameQuorvaneComp(id);
        ASSERT_NE(character, nullptr);
        ASSERT_NE(game, nullptr);
        RenAttribSetValue(id, NameCrc("Vuror_Push_Rank_Up_Ability"), Def::DT_ASSET, Def::DefValue(Key(kPushUp)));
        // Each rank's three values differ, so a value landing in the wrong slot shows up. Rank 2
        // gives 20 for mana cost, 40 for damage and 60 for area.
        for (int rank = 1; rank <= 4; ++rank) {
            const std::string prefix = "Vuror_Push_Rank_" + std::to_string(rank);
            RenAttribSetFloat(id, NameCrc((prefix + "_Mana_Cost_Multiplier").c_str()), 10.0f * rank);
            RenAttribSetFloat(id, NameCrc((prefix + "_Damage_Multiplier").c_str()), 20.0f * rank);
            RenAttribSetFloat(id, NameCrc((prefix + "_AOE_Multiplier").c_str()), 30.0f * rank);
        }
        RenAttribSetFloat(id, NameCrc("Glaive_Throw_Rank_2_Speed_Multiplier"), 3.0f);
        RenAttribSetFloat(id, NameCrc("Glaive_Throw_Rank_2_Damage_Multiplier"), 4.0f);
    }
    void TearDown() override
    {
        // The installed manager is a member of this fixture, so the previous one must be back
        // before the fixture is destroyed, or the global pointer would dangle.
        AbilityManager::Set(previousAbilities);
        PlayerDravnTest::TearDown();
    }
    // Reads the active set, so the answer follows mUseProfileRanks rather than one fixed array.
    int Push() const { return record->GetActiveRanks()[kPowerPush]; }
    bool CanDo(int signal) { return TestSignal(Main(id).inSignals, signal); }

    RankUpAbilities abilities;
    AbilityManager* previousAbilities = nullptr;
    PlayerDravn* player = nullptr;
    RenID id = 0;
    PlayerDravnPersistance* record = nullptr;
    CharacterComp* character = nullptr;
    GameQuorvaneComp* game = nullptr;
};

TEST_F(PlayerRanksTest, PowerRanksAreClampedAndTakeTheirRowAbilityAndTier)
{
    // Out-of-range ranks are stored clamped, not refused: 9 becomes 6 and -2 becomes 0.
    record->SetVurorGripRank(9, true);
    record->SetVurorLightningRank(-2, true);
    EXPECT_EQ(record->GetActiveRanks()[kPowerGrip], 6);
    EXPECT_EQ(record->GetActiveRanks()[kPowerLightning], 0);

    abilities.executed.clear();
    // The second argument is the silent flag. With false, a changed rank also executes the ability
    // named by the entity's rank-up attribute.
    record->SetVurorPushRank(2, false);
    EXPECT_EQ(abilities.executed, (std::vector<std::pair<RenID, uint32_t>>{{id, Key(kPushUp)}}));
    EXPECT_EQ(character->powerMultipliers[kPushManaCost], 20.0f);
    EXPECT_EQ(character->powerMultipliers[kPushSecondManaCost], 20.0f) << "the mana cost read twice";
    EXPECT_EQ(character->powerMultipliers[kPushDamage], 40.0f);
    EXPECT_EQ(character->powerMultipliers[kPushArea], 60.0f);
    // The tier signals are consecutive and start at rank 1, so rank 2 is offset 1. Offset 2
    // belongs to rank 3 and stays closed.
    EXPECT_TRUE(CanDo(kIn_CanDoVurorPushRank1 + 1));
    EXPECT_FALSE(CanDo(kIn_CanDoVurorPushRank1 + 2));

    // The same rank again: no ability, no parameter.
    character->powerMultipliers[kPushDamage] = 7.0f;
    // The 7 written above is a marker: had the row been applied again, it would be back at 40.
    record->SetVurorPushRank(2, false);
    EXPECT_EQ(abilities.executed.size(), 1u);
    EXPECT_EQ(character->powerMultipliers[kPushDamage], 7.0f);

    record->SetGlaiveThrowRank(2, true);
    EXPECT_EQ(character->powerMultipliers[kGlaiveThrowSpeed], 3.0f);
    // The throw speed is kept in two places on the character, and a rank change has to update
    // both.
    EXPECT_EQ(character->weaponThrowSpeedScale, 3.0f);
    // Rank 0 means something different for each power: glaive throw falls back to neutral
    // multipliers of 1, while push below drops to 0.
    record->SetGlaiveThrowRank(0, true);
    EXPECT_EQ(character->powerMultipliers[kGlaiveThrowSpeed], 1.0f);
    EXPECT_EQ(character->powerMultipliers[kGlaiveThrowDamage], 1.0f);
    EXPECT_EQ(character->weaponThrowSpeedScale, 1.0f);
    record->SetVurorPushRank(0, true);
    EXPECT_EQ(character->powerMultipliers[kPushArea], 0.0f) << "rank 0 of push is all zeros";
    EXPECT_EQ(abilities.executed.size(), 1u) << "silent";
}

TEST_F(PlayerRanksTest, PowerPackagesRaiseOnlyFromBelowAndRelockSilently)
{
    // Package hashes, each standing for one push rank: unlocking kPush2 leads to rank 2, and
    // relocking kPush1 leads to rank 0.
    constexpr uint32_t kPush1 = 0xB206426D, kPush2 = 0x2B0F13D7;
    struct Row {
        int before;
        bool relock;
        uint32_t hash;
        int after;
        size_t abilities;
        // The answer doesn't tell whether a rank was raised: unlocking returns false even in the
        // row that goes from 1 to 2. Relocking returns true for a known package and false for an
        // unknown hash.
        bool answer;
    };
    const Row rows[] = {
        {3, false, kPush2, 3, 0, false},   // already past it
        {1, false, kPush2, 2, 1, false},   // raised, with the rank-up ability
        {2, false, kPush2, 2, 0, false},   // at it: the same rank plays nothing
        {1, true, kPush1, 0, 0, true},     // relocked: one below, silently
        {2, true, 0x12345678, 2, 0, false},
    };
    for (const Row& row : rows) {
        record->SetVurorPushRank(row.before, true);
        // Cleared after the starting rank is set, so only the package call itself is counted.
        abilities.executed.clear();
        const bool answer = row.relock ? record->RelockPowerPackage(row.hash) : record->UnlockPowerPackage(row.hash);
        EXPECT_EQ(answer, row.answer) << row.before << " " << row.hash;
        EXPECT_EQ(Push(), row.after) << row.before << " " << row.hash;
        EXPECT_EQ(abilities.executed.size(), row.abilities) << row.before << " " << row.hash;
    }
    // Same convention as the power packages: false although the talent in slot 17 is now at 3.
    // Relocking takes it one lower, to 2, and a power package's hash is not accepted as a
    // talent's.
    EXPECT_FALSE(record->UnlockTalentPackage(0x581551AB));
    EXPECT_EQ(record->GetActiveRanks()[17], 3);
    EXPECT_TRUE(record->RelockTalentPackage(0x581551AB));
    EXPECT_EQ(record->GetActiveRanks()[17], 2);
    EXPECT_FALSE(record->RelockTalentPackage(kPush1));
}

TEST_F(PlayerRanksTest, TalentsSetTheirParametersAndRefillOnlyOnAChange)
{
    record->SetTalentMaxHealthRank(9);
    EXPECT_EQ(record->GetActiveRanks()[9], 5);

    // The talent value is a bonus on the base: 100 with 0.5 at rank 2 gives a maximum of 150.
    game->baseMaxHealth = 100.0f;
    RenAttribSetFloat(id, NameCrc("Talent_MaxHealth_Rank_2"), 0.5f);
    // A reduction of 1.5 would take the cost multiplier below zero; the table below expects it to
    // stop at 0.
    RenAttribSetFloat(id, NameCrc("Talent_ReducedVurorEnergyCost_Rank_1"), 1.5f);
    // A negative bonus must not weaken the glaive: the expected multiplier stays at 1.
    RenAttribSetFloat(id, NameCrc("Talent_GlaiveDamage_Rank_1"), -3.0f);
    RenAttribSetFloat(id, NameCrc("Talent_ChanceDeflectAndReflect_Rank_1"), 0.25f);
    RenAttribSetFloat(id, NameCrc("Talent_ResurrectChance_Rank_4"), 0.75f);
    record->SetTalentMaxHealthRank(2);
    EXPECT_EQ(game->health.GetMax(), 150.0f);
    EXPECT_EQ(game->GetHealth(), 150.0f) << "a changed rank refills";
    // A health below the maximum makes a refill visible; setting rank 2 again must leave it at 20.
    game->SetHealth(20.0f);
    record->SetTalentMaxHealthRank(2);
    EXPECT_EQ(game->GetHealth(), 20.0f) << "the same rank does not";

    struct Row {
        void (*set)(PlayerDravnPersistance&, uint32_t);
        uint32_t rank;
        // Takes both objects because the deflect talent ends up in the player's auto-blocker,
        // where 0.25 is expected as a block factor of 0.75, while the others are read from the
        // character.
        float (*read)(const CharacterComp&, const PlayerDravn&);
        float expected;
    };
    const Row rows[] = {
        {[](PlayerDravnPersistance& r, uint32_t rank) { r.SetTalentReducedVurorEnergyCostRank(rank); }, 1,
         [](const CharacterComp& c, const PlayerDravn&) { return c.talentMultipliers[kTalentReducedEnergyCost]; }, 0.0f},
        {[](PlayerDravnPersistance& r, uint32_t rank) { r.SetTalentGlaiveDamageRank(rank); }, 1,
         [](const CharacterComp& c, const PlayerDravn&) { return c.talentMultipliers[kTalentGlaiveDamage]; }, 1.0f},
        {[](PlayerDravnPersistance& r, uint32_t rank) { r.SetTalentChanceDeflectAndReflectRank(rank); }, 1,
         [](const CharacterComp&, const PlayerDravn& p) { return p.mAutoBlocker.blockFactor; }, 0.75f},
        {[](PlayerDravnPersistance& r, uint32_t rank) { r.SetTalentResurrectChanceRank(rank); }, 4,
         [](const CharacterComp& c, const PlayerDravn&) { return c.resurrectChance; }, 0.75f},
        // No data: the rank's start-up value is the bonus it adds to the rate.
        {[](PlayerDravnPersistance& r, uint32_t rank) { r.SetTalentIncreaseVurorRegenRank(rank); }, 3,
         [](const CharacterComp& c, const PlayerDravn&) { return c.talentMultipliers[kTalentEnergyRegen]; }, 1.3f},
        {[](PlayerDravnPersistance& r, uint32_t rank) { r.SetTalentIncreaseVurorRegenRank(rank); }, 0,
         [](const CharacterComp& c, const PlayerDravn&) { return c.talentMultipliers[kTalentEnergyRegen]; }, 1.0f},
        {[](PlayerDravnPersistance& r, uint32_t rank) { r.SetTalentIncreaseHealthDropRank(rank); }, 2,
         [](const CharacterComp& c, const PlayerDravn&) { return c.talentMultipliers[kTalentHealthDrop]; }, 1.2f},
    };
    // The rows share one record and run in order. The regeneration talent goes to rank 3 and then
    // to 0, which shows that its bonus is taken away again.
    for (const Row& row : rows) {
        row.set(*record, row.rank);
        EXPECT_EQ(row.read(*character, *player), row.expected) << row.rank;
    }

    // A stale entity: the talent is stored and the binding forgotten.
    const RenID gone = MakeCharacter("gone");
    // Bound first and destroyed afterwards, so the record holds an id whose entity no longer
    // exists when the talent is set.
    record->BindRen(gone);
    RenDestroy(gone);
    record->SetTalentReducedDamageRank(3);
    EXPECT_EQ(record->GetActiveRanks()[14], 3);
    EXPECT_EQ(record->GetBoundRen(), kNoRen);
}

TEST_F(PlayerRanksTest, DeflectTuningReadsTheActiveSetsRankAndTheSlotThreeGem)
{
    // The two thresholds are far apart, so the result tells which rank was read: 0.5 for the
    // profile set's rank 3, 9 for the other set's rank 1.
    RenAttribSetFloat(id, NameCrc("DeflectAndReflect_Rank_3_Threshold"), 0.5f);
    RenAttribSetFloat(id, NameCrc("DeflectAndReflect_Rank_1_Threshold"), 9.0f);
    RenAttribSetFloat(id, 0x2A3293A2, 0.25f);
    EXPECT_EQ(record->GetDeflectThreshold(), 1.0f) << "rank 0";
    record->Data().mRanks[17] = 1;
    record->Data().mProfileRanks[17] = 3;
    record->Data().mUseProfileRanks = 1;
    EXPECT_EQ(record->GetDeflectThreshold(), 0.5f);
    // With power gem 3 equipped, the 0.25 stored under the bare hash is added to the threshold:
    // 0.5 becomes 0.75.
    record->Data().mEquippedPowerGem = 3;
    EXPECT_EQ(record->GetDeflectThreshold(), 0.75f);
    EXPECT_EQ(record->GetDeflectBarSize(), 1.0f) << "no data: the plain value";
    record->Data().mUseProfileRanks = 0;
    // Back on the record's own set, rank 1 applies and the gem still counts: 9 + 0.25 = 9.25.
    EXPECT_EQ(record->GetDeflectThreshold(), 9.25f);

    // Installs the callbacks through which the auto-blocker reaches the record; the same tuning is
    // then read by entity id.
    BindProgressionServices();
    float multipliers[5] = {};
    ASSERT_TRUE(GetAutoBlockerServices().deflectionMultipliers);
    EXPECT_TRUE(GetAutoBlockerServices().deflectionMultipliers(id, multipliers));
    EXPECT_EQ(multipliers[0], 9.25f) << "the blocker's threshold";
    EXPECT_EQ(multipliers[3], 1.0f) << "its cap is the bar size";
    // An entity with no record bound to it gets false.
    EXPECT_FALSE(GetAutoBlockerServices().deflectionMultipliers(MakeCharacter("stranger"), multipliers));
    // The service tables are global, so they are reset here to keep the bindings out of later
    // tests.
    ResetAutoBlockerServices();
    ResetQuorvaneServices();
}

TEST_F(PlayerRanksTest, ComboLocksWriteTheCanDoValuesAndLeaveTheirModes)
{
    // The lower-case spelling finds the same lock as Glaive_Variant, slot 61. A name that matches
    // no combo is refused.
    EXPECT_TRUE(record->SetComboLock(NameCrc("glaive_variant"), 1));
    EXPECT_EQ(record->Data().mComboLocks[61], 1);
    EXPECT_FALSE(record->SetComboLock(NameCrc("Glaive_Sideways"), 1));
    // A copy of the whole block, because a zero hash must be refused without touching any lock.
    const std::vector<uint8_t> before(record->Data().mComboLocks, record->Data().mComboLocks + kNumComboLocks);
    EXPECT_FALSE(record->SetComboLock(0, 1));
    EXPECT_EQ(std::vector<uint8_t>(record->Data().mComboLocks, record->Data().mComboLocks + kNumComboLocks), before);

    MoveSetStateMachine& main = Main(id);
    // Taken before the locks are applied: ApplyComboLocks may change the signals' values but not
    // the mask that holds their end-of-frame mode.
    const std::vector<uint32_t> endOfFrame(main.EndOfFrameMask(), main.EndOfFrameMask() + kMoveSetInSignalWords);
    record->Data().mComboLocks[4] = 1;   // Running_Glaive
    // A lock of 1 closes the combo's can-do signal and a lock of 0 opens it, so the untouched
    // combos read true here.
    record->ApplyComboLocks();
    EXPECT_FALSE(CanDo(kIn_CanDo_Glaive_Variant));
    EXPECT_FALSE(CanDo(kIn_CanDo_Running_Glaive));
    EXPECT_TRUE(CanDo(kIn_CanDo_Jump_Dash_Aimed));
    EXPECT_TRUE(CanDo(kIn_CanDo_Glaive_Glaive_Glaive_Push_Glaive_Glaive_Lightning));
    EXPECT_FALSE(CanDo(kIn_CanDo_Glaive_Push_Push)) << "no combo of the block";
    EXPECT_EQ(std::vector<uint32_t>(main.EndOfFrameMask(), main.EndOfFrameMask() + kMoveSetInSignalWords), endOfFrame);
    EXPECT_TRUE(record->UnlockComboPackage(NameCrc("Glaive_Variant")));
    record->ApplyComboLocks();
    EXPECT_TRUE(CanDo(kIn_CanDo_Glaive_Variant));

    // With the profile set active the profile's block counts.
    record->Data().mUseProfileRanks = 1;
    // Glaive_Variant was just unlocked in the record's own block, so finding it closed below shows
    // that only the profile's block was used.
    std::fill(std::begin(record->Data().mProfileComboLocks), std::end(record->Data().mProfileComboLocks), uint8_t(1));
    record->ApplyComboLocks();
    EXPECT_FALSE(CanDo(kIn_CanDo_Glaive_Variant));
    EXPECT_FALSE(CanDo(kIn_CanDo_Jump));
}

// A reset of the player's events (an AI's counter resets its striker's)
// clears the table's signals, the can-do ones among them: the record's
// locks come back with the reset, open and closed as they were.
TEST_F(PlayerRanksTest, AResetOfThePlayersEventsKeepsWhatItsComboLocksSay)
{
    record->Data().mComboLocks[5] = 1;   // Glaive
    record->ApplyComboLocks();
    // Must be open beforehand, otherwise the check after the reset would prove nothing.
    ASSERT_TRUE(CanDo(kIn_CanDo_Dash));
    EventComp* events = gpEventManager->GetEventComp(id);
    ASSERT_NE(events, nullptr);
    // ApplyComboLocks is deliberately not called afterwards: the reset itself has to bring the
    // locks back. Signals left cleared would fail on Dash, and signals all opened would fail on
    // Glaive.
    events->ResetEvents();
    EXPECT_TRUE(CanDo(kIn_CanDo_Dash));
    EXPECT_TRUE(CanDo(kIn_CanDo_Glaive_Glaive));
    EXPECT_FALSE(CanDo(kIn_CanDo_Glaive));
}

TEST_F(PlayerRanksTest, ApplyingRanksKeepsTheProfileSetsTalents)
{
    record->Data().mUseProfileRanks = 1;
    // Slot 14 holds 4 in the profile set and 1 in the record's own. Applying must read the first
    // and overwrite neither.
    record->Data().mProfileRanks[14] = 4;
    record->Data().mProfileRanks[kPowerPush] = 3;
    record->Data().mRanks[14] = 1;
    // Only rank 4 has data, so a multiplier of 0.6 can come only from the profile set's rank.
    RenAttribSetFloat(id, NameCrc("Talent_ReducedDamage_Rank_4"), 0.6f);
    record->ApplyRanksToPlayer();
    EXPECT_EQ(record->Data().mProfileRanks[14], 4);
    EXPECT_EQ(record->Data().mRanks[14], 1);
    EXPECT_EQ(character->talentMultipliers[kTalentReducedDamage], 0.6f);
    EXPECT_TRUE(CanDo(kIn_CanDoVurorPushRank1 + 2)) << "the power tiers follow the profile set";
}

} // namespace
