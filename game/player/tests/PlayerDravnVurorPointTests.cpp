// The vazid-point collector: kills and multi-kills, merged bonus lines,
// power variety, collisions, the profile's ranks and the level's points.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "game/components/CampaignState.h"
#include "game/components/DataTracking.h"
#include "game/ai/AIManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/hooks/QuorvaneGame.h"
#include "game/player/PlayerDravnPersistance.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

namespace {

using namespace PlayerDravnTesting;

// The attributes the awards read, as the actor data declares them.
const char kPointSchema[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_TEST_VUROR_POINTS" name="Vazid points" class1="ATTRIB_CLASS_MARKER">
    <Int name="VurorPoint_Value" value="0" flags="REN"/>
    <String name="VurorPoint_Kill_localized_HUD" flags="REN"/>
    <Float name="Orsek_VurorPoint_Multikill_Window" value="0" flags="REN"/>
    <Float name="Orsek_VurorPoint_Power_Variety_Time" value="0" flags="REN"/>
    <Int name="Orsek_VurorPoint_Multikill" value="0" flags="REN"/>
    <String name="Orsek_VurorPoint_Multikill_localized_HUD" flags="REN"/>
    <Int name="Orsek_VurorPoint_Power_Variety_Count" value="0" flags="REN"/>
    <Int name="Orsek_VurorPoint_Power_Variety" value="0" flags="REN"/>
    <String name="Orsek_VurorPoint_Power_Variety_localized_HUD" flags="REN"/>
    <Int name="Orsek_VurorPoint_Collision_Geo" value="0" flags="REN"/>
    <String name="Orsek_VurorPoint_Collision_Geo_localized_HUD" flags="REN"/>
    <Float name="Orsek_VurorPoint_Collision_LowDamage" value="0" flags="REN"/>
    <Float name="Orsek_VurorPoint_Collision_HighDamage" value="0" flags="REN"/>
    <Float name="Orsek_VurorPoint_Collision_LowMultiplier" value="0" flags="REN"/>
    <Float name="Orsek_VurorPoint_Collision_MediumMultiplier" value="0" flags="REN"/>
    <Float name="Orsek_VurorPoint_Collision_HighMultiplier" value="0" flags="REN"/>
    <Int name="enemy_type_id" value="0" flags="REN"/>
    <String name="Enemy_Type_Name" flags="REN"/>
    <String name="Faction" flags="REN"/>
    <Int name="VurorPoint_Requirement_Type" value="0" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";

// Both lists sit at namespace scope because the checkAwards hook is a lambda without captures.
// They outlive a single test, so SetUp empties them.
std::vector<std::string> gAwards;
std::vector<std::string> gSpecialKills;

// Drives a real PlayerDravn's point collector with a zeroed statistics block and a record of its
// own, so a test can compare three results: the bonus lines, the record's points and the level's
// counts.
class VurorPointTest : public PlayerCampaignTest {
protected:
    VurorPointTest() : PlayerCampaignTest("<E><mType>LevelStateType_Level</mType><mName>arena</mName></E>")
    {
        // Two data-bank entries of soldiers and one of drones.
        std::string& campaign = extraFiles[0].second;
        // The entries' order matters: the data-bank test reads the record's flags by position,
        // soldiers at 0 and 2, drones at 1. The insert needs the closing tag to be in the text;
        // without it find gives npos and insert throws.
        campaign.insert(campaign.find("</PlenkCampaign>"),
                        "<mDatabank><E><mName>DB_SOLDIER</mName><mEnemy>Soldier</mEnemy></E>"
                        "<E><mName>DB_DRONE</mName><mEnemy>Drone</mEnemy></E>"
                        "<E><mName>DB_SOLDIER_2</mName><mEnemy>Soldier</mEnemy></E></mDatabank>");
    }
    // The base set-up and the schema come first, since the hero's attributes are written by name
    // afterwards. The collector then works from whatever the hero carries, so a test changes a
    // rule by setting an attribute on the owner.
    void SetUp() override
    {
        PlayerCampaignTest::SetUp();
        WorldTest::ReadSchemaTextOnce(kPointSchema, "vazid point schema");
        tracker.SetBlock(block.data());
        gpDataTracking = &tracker;
        gAwards.clear();
        // Each check leaves an entry in gAwards, tagged as a multi-kill or as something else. A
        // special kill goes into both lists, the second time under its requirement type's name
        // with the count passed to the hook.
        GetQuorvaneServices().checkAwards = [](uint32_t kind, int count, int32_t type) {
            gAwards.push_back((kind == NameCrc("Multikill") ? "multikill " : "other ") + std::to_string(count));
            if (kind == NameCrc("SpecialCaseKills"))
                gSpecialKills.push_back(std::string(RequirementTypeName(type)) + " " + std::to_string(count));
        };
        gSpecialKills.clear();
        const RenID hero = MakeCharacter("hero");
        // These values fix the numbers expected below: kills chain across pauses of up to about
        // two seconds, and a multi-kill bonus is worth 50 points.
        Set(hero, "Orsek_VurorPoint_Multikill_Window", 2.0f);
        Set(hero, "Orsek_VurorPoint_Power_Variety_Time", 10.0f);
        Set(hero, "Orsek_VurorPoint_Multikill", 50);
        Set(hero, "Orsek_VurorPoint_Multikill_localized_HUD", "MULTIKILL");
        dravn = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(hero));
        dravn->Init();
        // The record is bound to the hero before the player takes it over; from then on awarded
        // points show up in record.Data().
        record.BindRen(hero);
        dravn->InitFromPersistance(&record);
        tracker.SetBlock(block.data());
    }
    // The player lets go of the record while it still exists, then the components are destroyed.
    // The globals are cleared because the tracker they point to is a member of this fixture and
    // dies with it.
    void TearDown() override
    {
        dravn->InitFromPersistance(nullptr);
        gpPlayerManager->DestroyAll();
        gpDataTracking = nullptr;
        GetQuorvaneServices().checkAwards = nullptr;
        PlayerCampaignTest::TearDown();
    }
    // The argument's type picks the setter, so it has to match the attribute's declaration: 5 goes
    // to the int setter and 5.0f to the float one, while a plain 5.0 is ambiguous and does not
    // compile.
    static void Set(RenID ren, const char* name, int value) { RenAttribSetInt(ren, NameCrc(name), value); }
    static void Set(RenID ren, const char* name, float value) { RenAttribSetFloat(ren, NameCrc(name), value); }
    static void Set(RenID ren, const char* name, const char* value) { RenAttribSetString(ren, NameCrc(name), value); }
    // A Ren worth the points, with its kill's bonus name.
    RenID Victim(int points, const char* name = "SOLDIER")
    {
        // A bare Ren without a character or AI component; the value and the bonus name are all
        // that the simpler awards need.
        Ren* ren = RenCreate("victim", 0);
        Set(ren->renID, "VurorPoint_Value", points);
        Set(ren->renID, "VurorPoint_Kill_localized_HUD", name);
        return ren->renID;
    }
    PlayerDravnVurorPointCollector& Points() { return dravn->mVurorPointCollector; }
    std::string Lines() const
    {
        // Gives the lines in list order as "name xcount points; ". The points are cut to whole
        // numbers, so a line of 2.75 would read 2; exact sums are checked on the record instead.
        std::string text;
        for (const auto& b : dravn->mVurorPointCollector.mRecentBonuses)
            text += b.name + " x" + std::to_string(b.count) + " " + std::to_string(int(b.points)) + "; ";
        return text;
    }

    // The tracker is handed a raw pointer into this vector, so it must not be resized while a test
    // runs. Its zeros make the level counts start from nothing.
    std::vector<uint8_t> block = std::vector<uint8_t>(DataTracking::kBlockSize, 0);
    DataTracking tracker;
    PlayerDravnPersistance record;
    PlayerDravn* dravn = nullptr;
};

// The window runs from the previous kill, not from the first of the chain: the fifth kill comes
// 4.5 seconds after the first and still extends it. Only the 2.5 second pause, longer than the
// window of 2, starts both counters again at 1.
TEST_F(VurorPointTest, KillsInsideTheWindowGiveTheMultiKillBonusFromTheThirdOn)
{
    struct Kill {
        float after;            // seconds after the previous kill
        int points;
        int killCount, multiKills;
        const char* awards;     // the multi-kill checks so far
    } kills[] = {
        {0.0f, 10, 1, 1, ""},
        {1.0f, 0, 2, 1, ""},    // worth nothing: counted, but no bonus and no multi-kill
        {1.0f, 10, 3, 2, ""},
        {1.0f, 10, 4, 3, "multikill 3;"},
        {1.5f, 10, 5, 4, "multikill 3;multikill 4;"},
        {2.5f, 10, 1, 1, "multikill 3;multikill 4;"},   // after a pause longer than the window
    };
    for (const Kill& k : kills) {
        // The clock moves before Update, and Update runs before the kill, so the collector has
        // seen the whole pause when the next kill is judged.
        gEngineGameTime += k.after;
        Points().Update();
        Points().AwardKill(Victim(k.points));
        EXPECT_EQ(Points().mKillCount, k.killCount) << k.after;
        EXPECT_EQ(Points().mMultiKillCount, k.multiKills);
        std::string awards;
        // Other checks may be in the list too, so they are filtered out. The list is not emptied
        // between rows, which is why the awards column grows.
        for (const std::string& a : gAwards)
            if (a.rfind("multikill", 0) == 0)
                awards += a + ";";
        EXPECT_EQ(awards, k.awards);
    }
    // Five kills worth 10 make 50; the fourth and fifth kills, with multi-kill counts 3 and 4, add
    // 50 each, which makes the record's 150.
    EXPECT_EQ(Lines(), "SOLDIER x5 50; MULTIKILL x2 100; ") << "one line per name until the display takes it";
    EXPECT_EQ(record.Data().mVurorPoints, 150.0f);
}

TEST_F(VurorPointTest, TheDisplayTakesTheNewestLineAndShownLinesGo)
{
    Points().AddRecentBonus("COMBO_A", 5.0f, 0);
    Points().AddRecentBonus("COMBO_B", 7.0f, 0);
    Points().AddRecentBonus("COMBO_A", 5.0f, 0);
    EXPECT_EQ(Lines(), "COMBO_A x2 10; COMBO_B x1 7; ");
    // Starts at a value the game clock is not expected to have, so an output left unwritten would
    // be noticed.
    float time = -1.0f;
    // Newest means the last line in the list, not the last one changed: COMBO_A grew after COMBO_B
    // was added, but merging left it in its place, so COMBO_B is taken.
    const PlayerDravnVurorPointCollector::RecentBonus* newest = Points().TakeNewestBonus(time);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->name, "COMBO_B");
    EXPECT_EQ(time, gEngineGameTime);
    // Taking a line marks it as shown but leaves it in the list; this call drops it. COMBO_A was
    // never taken and keeps its count and points.
    Points().RemoveShownBonuses();
    EXPECT_EQ(Lines(), "COMBO_A x2 10; ");
    Points().AddRecentBonus("NOTHING", 0.0f, 0);
    EXPECT_EQ(Lines(), "COMBO_A x2 10; ") << "no line for no points";
}

TEST_F(VurorPointTest, PowerVarietyPaysWhenTheWantedNumberOfPowersIsListed)
{
    const RenID hero = dravn->Owner();
    Set(hero, "Orsek_VurorPoint_Power_Variety_Count", 3);
    Set(hero, "Orsek_VurorPoint_Power_Variety", 25);
    Set(hero, "Orsek_VurorPoint_Power_Variety_localized_HUD", "VARIETY");
    const RenID victim = Victim(10);
    // The repeated glaive must not count twice: after three uses two different powers are listed,
    // and lightning brings the third and the bonus.
    const int sequence[] = {kVurorPowerGlaive, kVurorPowerPush, kVurorPowerGlaive, kVurorPowerLightning};
    for (size_t i = 0; i < std::size(sequence); ++i) {
        // Steps of 1.5 seconds stay clear of the one-second limit on listing a power again, and
        // the 4.5 seconds from first to last use fit in the variety time of 10.
        gEngineGameTime += 1.5f;
        Points().AwardPowerVariety(sequence[i], victim);
        EXPECT_EQ(Lines().find("VARIETY") != std::string::npos, i == 3) << i;
    }
    EXPECT_TRUE(Points().mRecentPowers.powers.empty()) << "the list starts again";

    // Pruned meanwhile, a power used again within a second of its last change is not listed again.
    Points().AwardPowerVariety(kVurorPowerPush, victim);
    ASSERT_EQ(Points().mRecentPowers.powers.size(), 1u);
    gEngineGameTime += 0.5f;
    // The entry is half a second old, so a limit of 0.1 removes it. That leaves the time of the
    // last change as the sole reason for refusing the next use.
    Points().mRecentPowers.Prune(0.1f, gEngineGameTime);
    ASSERT_TRUE(Points().mRecentPowers.powers.empty());
    Points().AwardPowerVariety(kVurorPowerPush, victim);
    EXPECT_TRUE(Points().mRecentPowers.powers.empty());
    // Now 1.1 seconds after the listing but 0.6 after the refused use. The power is listed again,
    // so a refused use does not restart the delay.
    gEngineGameTime += 0.6f;
    Points().AwardPowerVariety(kVurorPowerPush, victim);
    EXPECT_EQ(Points().mRecentPowers.powers.size(), 1u);
}

TEST_F(VurorPointTest, ACollisionPaysByItsKindAndDamageBand)
{
    const RenID hero = dravn->Owner();
    Set(hero, "Orsek_VurorPoint_Collision_Geo", 10);
    Set(hero, "Orsek_VurorPoint_Collision_Geo_localized_HUD", "WALL");
    Set(hero, "Orsek_VurorPoint_Collision_LowDamage", 5.0f);
    Set(hero, "Orsek_VurorPoint_Collision_HighDamage", 20.0f);
    Set(hero, "Orsek_VurorPoint_Collision_LowMultiplier", 1.0f);
    Set(hero, "Orsek_VurorPoint_Collision_MediumMultiplier", 2.0f);
    Set(hero, "Orsek_VurorPoint_Collision_HighMultiplier", 3.0f);
    // With bounds 5 and 20 and a base of 10, damage 4 pays 10 x 1, 10 pays 10 x 2 and 25 pays 10 x
    // 3. Kinds 25 and 0 pay nothing, even with damage in the middle band. No case lies exactly on
    // a bound.
    struct Case {
        float amount;
        int kind;
        float points;
    } cases[] = {{4.0f, 21, 10.0f}, {10.0f, 21, 20.0f}, {25.0f, 21, 30.0f}, {10.0f, 25, 0.0f}, {10.0f, 0, 0.0f}};
    for (const Case& c : cases) {
        // Points add up in the record, so it is emptied before each case to show that case's pay
        // alone.
        record.Data().mVurorPoints = 0.0f;
        Points().mRecentBonuses.clear();
        Points().AwardCollision(Victim(10), c.amount, c.kind, kNoRen);
        EXPECT_EQ(record.Data().mVurorPoints, c.points) << c.amount << " of kind " << c.kind;
    }
    record.Data().mVurorPoints = 0.0f;
    // The same hit as the first case, which paid 10; the victim's own value is the only
    // difference.
    Points().AwardCollision(Victim(0), 4.0f, 21, kNoRen);
    EXPECT_EQ(record.Data().mVurorPoints, 0.0f) << "a victim worth nothing pays nothing";
}

TEST_F(VurorPointTest, WithTheProfilesRanksNothingIsRecorded)
{
    // The flag is read from the record at the time of the award, so setting it after SetUp is
    // enough.
    record.Data().mUseProfileRanks = 1;
    Points().AwardKill(Victim(10));
    EXPECT_EQ(Lines(), "");
    EXPECT_EQ(record.Data().mVurorPoints, 0.0f);
    EXPECT_EQ(Points().mKillCount, 1) << "the kill is still counted";
}

TEST_F(VurorPointTest, PointsGoInFullToTheRecordAndWholeToTheLevel)
{
    // The award also has to work with no awards hook installed.
    GetQuorvaneServices().checkAwards = nullptr;
    Points().AwardVurorPoints(2.75f);
    EXPECT_EQ(record.Data().mVurorPoints, 2.75f);
    EXPECT_EQ(record.Data().mVurorPointsTotal, 2.75f);
    // The level's count is whole and the fraction is dropped, not rounded: 2.75 gives 2.
    EXPECT_EQ(tracker.GetLevelStat(9, 0, NameCrc("arena")), 2u);
}

// A kill worth nothing still counts in the level's kills of its enemy kind;
// the kind's first kill in the level opens its data-bank entries.
TEST_F(VurorPointTest, AKillWorthNothingCountsInTheStatisticsAndOpensTheKindsDataBank)
{
    // The manager is a local, so the global pointer has to be cleared before the test returns. The
    // checks here are all EXPECT, which lets a failing test still reach that clean-up.
    AIManager ais;
    gpAIManager = &ais;
    const auto soldier = [&] {
        const RenID ren = MakeCharacter("soldier");
        ais.GetOrCreateAIComp(ren);
        // The id is the index of the level's kill count read below, while the name is what matches
        // the data-bank entries' mEnemy.
        Set(ren, "enemy_type_id", 7);
        Set(ren, "Enemy_Type_Name", "Soldier");
        return ren;
    };
    // Static so that the hook can reach it without a capture. It keeps its value if the test is
    // run again in the same process, hence the reset.
    static int sLogged = 0;
    sLogged = 0;
    GetPlayerActivityLogHooks().logKill = [](RenID, RenID) { ++sLogged; };
    Points().AwardKill(soldier());
    // Puts back empty hooks straight after the first kill, so the second one further down is not
    // logged.
    GetPlayerActivityLogHooks() = PlayerActivityLogHooks();
    EXPECT_EQ(sLogged, 1) << "the activity log hears of the kill";
    EXPECT_EQ(Lines(), "") << "worth nothing: no line";
    EXPECT_EQ(Points().mKillCount, 1);
    EXPECT_EQ(Points().mMultiKillCount, 0);
    EXPECT_EQ(tracker.GetLevelStat(1, 7, NameCrc("arena")), 1u);
    // Points into the record itself, so the flag cleared through record.Data() below is seen here
    // as well.
    const uint8_t* bank = record.Data().mDataBankFlags;
    EXPECT_NE(bank[0] & kDataBankUnlocked, 0) << "DB_SOLDIER";
    EXPECT_EQ(bank[1] & kDataBankUnlocked, 0) << "DB_DRONE stays locked";
    EXPECT_NE(bank[2] & kDataBankUnlocked, 0) << "DB_SOLDIER_2";
    // With the flag cleared by hand, a second opening would show. The next kill raises the count
    // from 1 to 2 and leaves the flag at 0.
    record.Data().mDataBankFlags[0] = 0;
    Points().AwardKill(soldier());
    EXPECT_EQ(tracker.GetLevelStat(1, 7, NameCrc("arena")), 2u);
    EXPECT_EQ(bank[0], 0) << "only the kind's first kill in the level opens the bank";
    ais.DestroyAll();
    gpAIManager = nullptr;
}

// Kills of the Dominion faction, and of Rens that name a requirement type,
// are counted campaign-wide by the type's name for the awards.
TEST_F(VurorPointTest, SpecialKillsAreCountedCampaignWideByTheirRequirementType)
{
    const RenID dominion = Victim(10);
    Set(dominion, "Faction", "Dominion");
    // Worth no points, yet its kill must still be counted for its type.
    const RenID automaton = Victim(0);
    Set(automaton, "VurorPoint_Requirement_Type", int(kRequirementAutomatons));
    Points().AwardKill(dominion);
    Points().AwardKill(automaton);
    Points().AwardKill(dominion);
    // Each type has its own running total, and the hook gets that total after the kill: the
    // Automatons kill in between does not disturb the Dominions' step from 1 to 2.
    EXPECT_EQ(gSpecialKills, (std::vector<std::string>{"Dominions 1", "Automatons 1", "Dominions 2"}));
    // A type without a name is still counted and reported, under the text that stands for an
    // unknown one.
    Points().TrackSpecialCaseKills(1, 99);
    EXPECT_EQ(gSpecialKills.back(), "(unknown symbol) 1");
    EXPECT_EQ(tracker.GetGenericDataVal(kGenericDataGlobal, NameCrc("Dominions"), 0), 2);
}

// The game's reward slots reach the collector: a kill, a named award and a
// penalty, which is no bonus.
TEST_F(VurorPointTest, TheGamesRewardSlotsReachThePlayersCollector)
{
    // Fills the global service slots, through which the calls below find the collector by the
    // owner's id alone.
    BindPlayerServices();
    const QuorvaneServices& services = GetQuorvaneServices();
    services.playerReward(dravn->Owner(), PlayerReward::kKill, Victim(10), 0.0f, 0, 0);
    services.playerAwardPoints(dravn->Owner(), 30, "SECRET");
    // The negative award adds no line and takes nothing away: the total stays at 10 for the kill
    // plus 30 for the secret.
    services.playerAwardPoints(dravn->Owner(), -4, "PENALTY");
    EXPECT_EQ(Lines(), "SOLDIER x1 10; SECRET x1 30; ");
    EXPECT_EQ(record.Data().mVurorPoints, 40.0f);
    // The slots are global and would otherwise stay bound for the tests that follow.
    ResetQuorvaneServices();
}

} // namespace
