// Reward pickups: collection at the radius, one collector per frame,
// packages unlocked into the progression and the level's count, pickups
// already collected, multiplayer respawns and the count restored at load.

#include "game/components/QuorvaneServices.h"
#include "game/components/RewardManager.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/EngineTime.h"
#include "game/components/CampaignState.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/WorldUpdate.h"
#include "engine/world/ActorSpawn.h"
#include "engine/base/MessageComp.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "engine/base/LevelName.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Places players and pickups in a world and runs the reward manager's frames against a recorded
// progression. A pickup's attributes must be written before InitRewardComp, which reads them and
// may take the pickup out of the world at once. ThinkAll then finds a collector, and the outcome
// shows in three places: whether the Ren is still in the world, the messages received, and the
// Progress object that the services write to. The level name set by the fixture picks both the
// statistics entry and the built-in package list. Loading is tested apart from collecting, through
// InitPostWorldLoad.
const char kRewardSchema[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_REWARD" name="Reward" class1="ATTRIB_CLASS_ACTOR">
    <String name="reward_unlock_package" flags="REN"/>
    <String name="reward_type" flags="REN"/>
    <Float name="reward_pickup_radius" value="1" flags="REN"/>
    <Bool name="reward_collect_again" value="0" flags="REN"/>
    <Bool name="reward_refill_health" value="0" flags="REN"/>
    <Bool name="reward_refill_shield" value="0" flags="REN"/>
    <String name="reward_message" flags="REN"/>
    <Bool name="reward_respawns" value="0" flags="REN"/>
    <Float name="reward_respawn_delay" value="0" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";

// Profile 0's progression and the HUD, as the rewards see them.
struct Progress {
    // Keyed by the name's checksum. Reading with square brackets adds a zero entry, so an empty
    // map and a map of zeros both mean that nothing was unlocked.
    std::map<uint32_t, int> activations;
    std::map<std::pair<int, uint32_t>, int> stats;
    std::vector<std::string> hud;
    std::vector<uint32_t> awards;
    int counter0 = 0;
};
// The services reach the current test's progression through this pointer. It is set before they
// are installed and cleared after they are reset.
Progress* gProgress = nullptr;
std::vector<std::pair<RenID, RenID>> gPickupMessages;   // (receiver, sender)

// Both players and pickups register this, so the list shows who was told and in what order.
bool HearPickup(const GameMessage& message, RenID sender, RenID receiver)
{
    if (message.nameCrc == MsgNotifyOnPickupReward::Type())
        gPickupMessages.emplace_back(receiver, sender);
    return true;
}

class RewardTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        WorldTest::ReadSchemaTextOnce(kRewardSchema, "reward schema");
        RegisterCampaignSchema();
        ResetQuorvaneServices();
        MorvekResetEngineTime();
        gProgress = &progress;
        gPickupMessages.clear();
        QuorvaneServices& s = GetQuorvaneServices();
        s.unlockActivationCount = [](uint32_t p) { return gProgress->activations[p]; };
        // True only for the first unlock of a package. Later calls still raise the count but
        // return false, so the caller can tell a new package from a repeated one.
        s.unlockPackage = [](uint32_t p) { return ++gProgress->activations[p] == 1; };
        s.levelStat = [](int kind, uint32_t level) { return gProgress->stats[{kind, level}]; };
        // A collected package counts twice: for its level and for the total over all levels, which
        // is kept under level 0.
        s.addLevelStat = [](int kind, int amount, uint32_t level) {
            gProgress->stats[{kind, level}] += amount;
            if (kind == kLevelStatPackagesCollected)
                gProgress->stats[{kLevelStatAllPackagesCollected, 0}] += amount;
        };
        // Event and count go into one flat list, so each award takes two entries in a row.
        s.checkAwards = [](uint32_t event, int count, int32_t) {
            gProgress->awards.push_back(event);
            gProgress->awards.push_back(uint32_t(count));
        };
        s.secondaryObjectiveMessage = [](const char* text) { gProgress->hud.push_back(text); };
        // The prefix tells reward messages from objective messages, since both share the list and
        // its order.
        s.rewardMessage = [](const char* text) { gProgress->hud.push_back(std::string("reward:") + text); };
        s.addProgressCounter = [](int counter, int amount) {
            if (counter == 0)
                gProgress->counter0 += amount;
        };
        gpPlayerManager = &players;
        gpRewardManager = &rewards;
        gpGameMessageMgr = &messages;
        MorvekSetCurrentLevelName("Nimbara_Act2");
    }
    void TearDown() override
    {
        // Components go while the globals still point at their managers. The managers themselves
        // are members and are destroyed later.
        rewards.DestroyAllComps();
        players.DestroyAllComps();
        messages.DestroyAllMessageComps();
        gpGameMessageMgr = nullptr;
        gpRewardManager = nullptr;
        gpPlayerManager = nullptr;
        // The campaign state is reached through a static function and outlives the fixture, so a
        // campaign loaded by one test must not stay for the next.
        GameManager::GetCampaignState()->LoadCampaign(0);
        MorvekSetCurrentLevelName("");
        ResetQuorvaneServices();
        gProgress = nullptr;
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }
    RenID Player(int index, const Vec4& at)
    {
        const RenID ren = MakeAt(("player" + std::to_string(index)).c_str(), at);
        players.GetOrCreateComp(ren, index);
        messages.GetOrCreateMessageComp(ren)->RegisterHandler(MsgNotifyOnPickupReward::Type(), HearPickup);
        return ren;
    }
    // A null package leaves that attribute unset. The component is created but not initialised, so
    // a test can still add attributes such as a respawn delay before calling InitRewardComp.
    RenID Pickup(const char* name, const Vec4& at, const char* package, float radius = 2.0f)
    {
        const RenID ren = MakeAt(name, at);
        const RewardAttribTags& t = GetRewardAttribTags();
        if (package)
            RenAttribSetString(ren, t.unlockPackage, package);
        RenAttribSetString(ren, t.rewardType, "Cube");
        RenAttribSetFloat(ren, t.radius, radius);
        rewards.CreateRewardComp(ren);
        messages.GetOrCreateMessageComp(ren)->RegisterHandler(MsgNotifyOnPickupReward::Type(), HearPickup);
        return ren;
    }
    void Frame(float dt = 1.0f / 30.0f)
    {
        // ThinkAll takes no argument and reads the global frame time, so it is set first. Respawn
        // delays count down by it.
        gEngineFrameTime = dt;
        rewards.ThinkAll();
    }
    void Campaign(int nimbaraTotal)
    {
        // Lists a single level with the given total, the number that the collected count is
        // compared with to decide whether the level is complete.
        OpenRoom({{"Plenk/campaign.plenkcampaign.xml",
                   "<?xml version=\"1.0\"?>\n<PlenkCampaign><mCampaignStateMachines><CampaignStateMachine>"
                   "<mCampaignName>Main</mCampaignName><mCampaignLevelStates><CampaignLevelState><mType>"
                   "LevelStateType_Level</mType><mName>Nimbara_Act2</mName></CampaignLevelState>"
                   "</mCampaignLevelStates></CampaignStateMachine></mCampaignStateMachines><mSingleplayerLevels>"
                   "<SingleplayerLevel><mName>Nimbara_Act2</mName><mTotalLumicubes>" +
                       std::to_string(nimbaraTotal) + "</mTotalLumicubes></SingleplayerLevel></mSingleplayerLevels>"
                                                      "</PlenkCampaign>\n"}});
        ASSERT_TRUE(GameManager::GetCampaignState()->LoadCampaign(Key("Plenk/campaign.plenkcampaign.xml")));
    }

    Progress progress;
    PlayerManager players;
    RewardManager rewards;
    GameMessageMgr messages;
};

TEST_F(RewardTest, APlayerExactlyAtTheRadiusCollectsAndOnlyTheFirstOfTwoInRangeDoes)
{
    // The distance is 2 and the radius is 2. Squares are compared, 4 against 4, and equality
    // counts as inside.
    const RenID near = Player(0, Vec4(0, 0, 2, 1));     // exactly at the radius
    const RenID second = Player(1, Vec4(0, 0, -1, 1));  // inside too
    players.mPlayerCount = 1;                            // one local game with two player components
    const RenID cube = Pickup("cube", Vec4(0, 0, 0, 1), "COMBO_SPHERE_NIMBARA_ACT2");
    RewardComp* comp = rewards.InitRewardComp(cube);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->pickupRadiusSq, 4.0f);
    EXPECT_TRUE(RenIsInWorld(cube));
    Frame();
    EXPECT_FALSE(RenIsInWorld(cube));
    EXPECT_TRUE(comp->collected);
    EXPECT_EQ(progress.activations[NameCrc("COMBO_SPHERE_NIMBARA_ACT2")], 1);
    EXPECT_EQ((progress.stats[{kLevelStatPackagesCollected, NameCrc("Nimbara_Act2")}]), 1);
    // The lower RenID collects, so being closer gives no advantage: one player is 1 away and the
    // other 2.
    const RenID first = std::min(near, second);
    // The pickup is told first and the collector second, both with the pickup as sender. The other
    // player in range hears nothing.
    EXPECT_EQ(gPickupMessages, (std::vector<std::pair<RenID, RenID>>{{cube, cube}, {first, cube}}));
    // A level the campaign does not list has a total of 0: it counts as complete.
    EXPECT_EQ(progress.hud, (std::vector<std::string>{"HUD_LUMICUBE_VURORPOWER_V2", "MENU_INGAME_WRAP_LUMICUBES2",
                                                      "HUD_BONUSOBJ_COMPLETED"}));
    EXPECT_EQ(progress.counter0, 1);
    EXPECT_EQ(progress.awards, (std::vector<uint32_t>{0xc5de48e8u, 1u}));
    Frame();
    EXPECT_FALSE(comp->collected);   // its effects were killed
    EXPECT_FALSE(RenIsInWorld(cube));   // single player: it stays out
}

TEST_F(RewardTest, APickupJustOutsideTheRadiusStays)
{
    // 2.01 squared is 4.0401, just over the squared radius of 4.
    Player(0, Vec4(0, 0, 2.01f, 1));
    const RenID cube = Pickup("cube", Vec4(0, 0, 0, 1), nullptr);
    rewards.InitRewardComp(cube);
    Frame();
    EXPECT_TRUE(RenIsInWorld(cube));
    EXPECT_TRUE(gPickupMessages.empty());
}

TEST_F(RewardTest, AnUnlockedPackageKeepsItsPickupOutUnlessItMayBeCollectedAgain)
{
    // Any count above zero means unlocked. Both pickups share the package, so only the
    // collectAgain attribute separates their results.
    progress.activations[NameCrc("POWER_GEM_ENERGY")] = 3;
    const RenID gem = Pickup("gem", Vec4(0, 0, 0, 1), "POWER_GEM_ENERGY");
    const RenID again = Pickup("again", Vec4(5, 0, 0, 1), "POWER_GEM_ENERGY");
    RenAttribSetBoolean(again, GetRewardAttribTags().collectAgain, true);
    rewards.InitRewardComp(gem);
    rewards.InitRewardComp(again);
    EXPECT_FALSE(RenIsInWorld(gem));
    EXPECT_TRUE(rewards.GetRewardComp(gem)->collected);
    EXPECT_TRUE(RenIsInWorld(again));

    // In a multiplayer game nothing is taken out at initialisation.
    const RenID mp = Pickup("mp", Vec4(9, 0, 0, 1), "POWER_GEM_ENERGY");
    // Must be set before InitRewardComp, which decides there whether an unlocked pickup leaves the
    // world.
    players.mMultiplayerFlag = true;
    rewards.InitRewardComp(mp);
    EXPECT_TRUE(RenIsInWorld(mp));
}

TEST_F(RewardTest, InMultiplayerARespawningPickupReturnsAfterItsDelay)
{
    players.mMultiplayerFlag = true;
    Player(0, Vec4(0, 0, 0, 1));
    const RenID cube = Pickup("cube", Vec4(0, 0, 0, 1), "COLOR_GEM_BLACK");
    RenAttribSetBoolean(cube, GetRewardAttribTags().respawns, true);
    // The delay is 1 and each frame lasts 0.5. The frame that collects doesn't count towards it,
    // so the second frame brings 0.5 and the third reaches 1.
    RenAttribSetFloat(cube, GetRewardAttribTags().respawnDelay, 1.0f);
    rewards.InitRewardComp(cube);
    Frame(0.5f);
    EXPECT_FALSE(RenIsInWorld(cube));
    EXPECT_TRUE(progress.activations.empty() || progress.activations[NameCrc("COLOR_GEM_BLACK")] == 0);   // no unlocks
    Frame(0.5f);
    EXPECT_FALSE(RenIsInWorld(cube));
    Frame(0.5f);
    // The player still stands on the spot, yet the pickup is in the world at the end of this
    // frame: returning and being collected again don't happen in the same one.
    EXPECT_TRUE(RenIsInWorld(cube));
}

TEST_F(RewardTest, ALevelWhosePackagesWereAllCollectedRestoresItsCountAndCompletesAtLoad)
{
    Campaign(5);
    // These are the level's five built-in packages. The unlocks are already stored while the
    // level's own count is still 0, and loading has to bring the two together.
    for (const char* p : {"VUROR_POINTS_NIMBARA_ACT2_A", "COMBO_SPHERE_NIMBARA_ACT2", "COLOR_GEM_FLAMING_ORANGE",
                          "POWER_GEM_ENERGY", "COLOR_GEM_FLAMING_YELLOW"})
        progress.activations[NameCrc(p)] = 1;
    rewards.InitPostWorldLoad();
    EXPECT_EQ((progress.stats[{kLevelStatPackagesCollected, NameCrc("Nimbara_Act2")}]), 5);
    EXPECT_EQ(progress.hud.size(), 3u);
    // Completing at load gives the same three lines and counter step as collecting the last
    // package in play.
    EXPECT_EQ(progress.counter0, 1);
    // A second load finds the count in place and changes nothing.
    rewards.InitPostWorldLoad();
    // The stored count already equals the unlocked packages, so nothing is added. Otherwise each
    // load would raise it by 5 and complete the level again.
    EXPECT_EQ((progress.stats[{kLevelStatPackagesCollected, NameCrc("Nimbara_Act2")}]), 5);
    EXPECT_EQ(progress.counter0, 1);
}

TEST_F(RewardTest, ALevelWithPackagesLeftIsNotComplete)
{
    Campaign(5);
    progress.activations[NameCrc("POWER_GEM_ENERGY")] = 1;
    rewards.InitPostWorldLoad();
    // The count is restored from the one unlocked package, but 1 of 5 brings no message and no
    // counter step.
    EXPECT_EQ((progress.stats[{kLevelStatPackagesCollected, NameCrc("Nimbara_Act2")}]), 1);
    EXPECT_TRUE(progress.hud.empty());
    EXPECT_EQ(progress.counter0, 0);
}

TEST_F(RewardTest, TheBuiltInPackageListsHoldFiveOrFifteen)
{
    const std::pair<const char*, size_t> levels[] = {
        {"VelkFactory_Act1", 15}, {"DrevannePrime_Act1", 15}, {"Virenth_Act1", 15}, {"DelmarchLab_Act2", 5},
        {"Nimbara_Act2", 5},      {"Tarnwald_Act2", 15},      {"Virenth_Act2", 15}, {"DrevannePrime_Act2", 15},
        {"Ulmorra", 15}};
    for (const auto& [level, count] : levels) {
        const std::vector<uint32_t>* list = RewardPackagesOfLevel(NameCrc(level));
        ASSERT_NE(list, nullptr) << level;
        EXPECT_EQ(list->size(), count) << level;
    }
    // An unknown level gives null and not an empty list, so callers must test the pointer before
    // using it.
    EXPECT_EQ(RewardPackagesOfLevel(NameCrc("Elsewhere")), nullptr);
    // Spot checks on order as well as content. The J package at index 9 fits a list that starts
    // with A.
    EXPECT_EQ(RewardPackagesOfLevel(NameCrc("Ulmorra"))->at(3), NameCrc("VUROR_POINTS_ULMORRA_A"));
    EXPECT_EQ(RewardPackagesOfLevel(NameCrc("VelkFactory_Act1"))->at(9), NameCrc("VUROR_POINTS_VELKFACTORY_ACT1_J"));
}

TEST_F(RewardTest, AnActorWithTheRewardGroupIsCollectedInTheWorldUpdate)
{
    // Here the attributes come from the actor's asset, so spawning alone has to create the
    // component and initialise it.
    OpenRoom({{"Plenk/Actors/gem.actor.xml",
               "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>Prop</mActorType><mAttribs><ATTRIB_GROUP_REWARD>"
               "<reward_unlock_package>POWER_GEM_ENERGY</reward_unlock_package><reward_pickup_radius>1.5"
               "</reward_pickup_radius><reward_message>A gem</reward_message></ATTRIB_GROUP_REWARD></mAttribs>"
               "</Actor>\n"}});
    // The player is 1 away from the gem. Squared, that is 1 against 1.5 * 1.5 = 2.25, so the gem
    // is in range on the first update.
    Player(0, Vec4(1, 0, 2, 1));
    Ren* gem = SpawnActor("gem", "room", Key("Plenk/Actors/gem.actor.xml"), Vec4(1, 0, 3, 1), VintraMath::Quat(),
                          Vec4(1, 1, 1, 0));
    ASSERT_NE(gem, nullptr);
    const RewardComp* comp = rewards.GetRewardComp(gem->renID);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->pickupRadiusSq, 2.25f);
    EXPECT_EQ(comp->unlockPackage, NameCrc("POWER_GEM_ENERGY"));
    gEngineFrameTime = 0.1f;
    // The rewards are reached through their global manager within the world update, without a
    // direct call to ThinkAll. The global frame time is set as well because the rewards read it
    // themselves.
    MorvekWorldUpdate(gpMorvekEngine, 0.1f);
    EXPECT_FALSE(RenIsInWorld(gem->renID));
    EXPECT_EQ(progress.activations[NameCrc("POWER_GEM_ENERGY")], 1);
    // The actor's own message comes before anything else the collection writes to the list.
    EXPECT_EQ(progress.hud.front(), "reward:A gem");
}

} // namespace
