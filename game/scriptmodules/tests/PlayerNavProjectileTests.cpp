// Scripts calling "player", "nav" and "projectile": the player's
// invincibility and simulated inputs by player number, the closest usable
// nav node, nav nodes and ambush covers switched inside a volume, random points of the graph
// around a target, and projectile launches checked against the world box.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/CoverPointComp.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerComp.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/ProjectileManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "physics/CollisionSystem.h"

#include <cstdio>
#include <deque>

using namespace GameScriptTest;
using namespace Morvek;

namespace {

// The state number the jump test reads on and clears from a player's EventComp. It has to stay the
// number that player.Jump raises, because the checks go to the component directly and not through
// a script name.
constexpr int kEventJump = 17;

// Adds a running script host to the base fixture. It has no TearDown of its own, so the base
// fixture does all the cleaning up.
class PlayerModuleTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        StartHost();
    }
    // Makes a character into a player by giving it a player component under the index. That index
    // is the number scripts later pass as the player number, and the name is the global by which
    // they reach the Ren.
    RenID MakePlayer(const char* name, int index)
    {
        const RenID id = MakeCharacter(name);
        gpPlayerManager->GetOrCreateComp(id, index);
        return id;
    }
};

TEST_F(PlayerModuleTest, InvincibilityIsTheDecreaseLockWithoutTheInvulnerableBit)
{
    const RenID player = MakePlayer("hero", 0);
    // A reference and not a copy: what the test writes here is what the script reads, and what the
    // script changes shows up in the checks further down.
    uint32_t& flags = gpGameManager->FindGameComp(player)->health.flags;
    // The answer is true just when bit 0x2 is set and bit 0x20 is not. 0x22 has both and gives
    // false, 0x2 alone gives true, and 0x20 or nothing gives false.
    const struct {
        uint32_t flags;
        const char* invincible;
    } cases[] = {{0x22, "false"}, {0x2, "true"}, {0x20, "false"}, {0x0, "false"}};
    for (const auto& c : cases) {
        flags = c.flags;
        EXPECT_EQ(Eval("player.IsInvincible()"), c.invincible) << c.flags;
        EXPECT_EQ(Eval("player.IsInvincible(0)"), c.invincible) << c.flags;
    }
    // Setting and clearing may touch bit 0x2 alone. From 0x20, true gives 0x22, and nil, which
    // counts as false, brings it back to 0x20 with the other bit intact.
    flags = 0x20;
    ASSERT_TRUE(Run("player.SetInvincible(0, true)"));
    EXPECT_EQ(flags, 0x22u);
    ASSERT_TRUE(Run("player.SetInvincible(0, nil)"));
    EXPECT_EQ(flags, 0x20u);
    EXPECT_EQ(Eval("player.IsInvincible(3)"), "false");   // no such player
}

TEST_F(PlayerModuleTest, InputsGoToThePlayerOfTheNumberAndAnythingElseMeansPlayerZero)
{
    const RenID first = MakePlayer("first", 0);
    const RenID second = MakePlayer("second", 1);
    EventComp& events0 = *gpEventManager->GetEventComp(first);
    EventComp& events1 = *gpEventManager->GetEventComp(second);

    ASSERT_TRUE(Run("player.Jump(1)"));
    EXPECT_TRUE(events1.TestState(kEventJump));
    EXPECT_FALSE(events0.TestState(kEventJump));

    // The first jump left this state raised. Without clearing it, the check that player 1 stays
    // untouched by the next call would fail for the wrong reason.
    events1.SetState(kEventJump, false);
    ASSERT_TRUE(Run("player.Jump('x')"));
    EXPECT_TRUE(events0.TestState(kEventJump));
    EXPECT_FALSE(events1.TestState(kEventJump));

    // The charge is dropped when the push is let go.
    ASSERT_TRUE(Run("player.VurorPushCharge(); player.VurorPushRelease()"));
    // Both calls were made without a player number, so they too land on player 0. After the pair,
    // state 34 must be down and state 35 up.
    EXPECT_FALSE(events0.TestState(34));
    EXPECT_TRUE(events0.TestState(35));
    ASSERT_TRUE(Run("player.Jump(2)"));   // nobody on controller 2: nothing happens
}

TEST_F(PlayerModuleTest, PlayerQueriesWithoutAPlayerGiveTheirNeutralResults)
{
    // A character without a player component, so every query below finds no player. Yes-or-no
    // questions then answer false, and those for a value answer nil.
    MakeCharacter("npc");
    EXPECT_EQ(Eval("player.IsPlayer(npc)"), "false");
    EXPECT_EQ(Eval("player.GetSyncedWithID(0)"), "nil");
    EXPECT_EQ(Eval("player.GetLevel()"), "nil");
    EXPECT_EQ(Eval("player.GetVurorPoints()"), "nil");
    EXPECT_EQ(Eval("player.GetTutorialStatus(0, 4)"), "nil");
    EXPECT_EQ(Eval("player.IsLevelUnlocked(3)"), "false");
    EXPECT_EQ(Eval("player.IsGrippingObject(0, npc)"), "false");
    // The two tutorial names share one value, so scripts cannot tell them apart by it. Giving
    // either a number of its own would fail here.
    EXPECT_EQ(Eval("player.Tutorial.TutorialVurorPush == player.Tutorial.TutorialGlaiveAttack"), "true");
    EXPECT_EQ(Eval("player.advancedIcons.kLightningShield"), "4");
}

TEST_F(PlayerModuleTest, PowerIconsAndTheMiniGameStickAreKeptOnThePlayer)
{
    const RenID hero = MakePlayer("hero", 0);
    PlayerDravn& dravn = *GetPlayerDravn(hero);
    ASSERT_TRUE(Run("player.DisableAdvancedPowerIcon(hero, 5, true)"));
    // The argument is a mask of icons and not an index. 5 is binary 101 and disables two icons at
    // once; enabling mask 1 then clears the lowest bit and leaves 100, which is 4.
    EXPECT_EQ(dravn.mDisabledPowerIcons, 5);
    ASSERT_TRUE(Run("player.DisableAdvancedPowerIcon(hero, 1, false)"));
    EXPECT_EQ(dravn.mDisabledPowerIcons, 4);
    ASSERT_TRUE(Run("player.ResetAdvancedPowerIcons(hero)"));
    EXPECT_EQ(dravn.mDisabledPowerIcons, 0);
    ASSERT_TRUE(Run("player.SetMiniGameStickPosition(hero, 0.25, -1)"));
    EXPECT_FLOAT_EQ(dravn.mMiniGameStick[0], 0.25f);
    EXPECT_FLOAT_EQ(dravn.mMiniGameStick[1], -1.0f);
    // This function takes the player number, while the icon and stick functions above take the
    // player's Ren.
    ASSERT_TRUE(Run("player.SetVurorLocksAvailable(0, false)"));
    EXPECT_FALSE(dravn.mVurorLocksAvailable);
    EXPECT_EQ(Eval("player.IsPlayer(hero)"), "true");
}

// A graph of nodes made as a loaded world makes them.
class NavModuleTest : public Fixture {
protected:
    // The fixture owns the manager and publishes it through gpNavManager before the host starts.
    // Link building is switched off, so these tests cover searches and flags of single nodes and
    // not paths between them.
    void SetUp() override
    {
        Fixture::SetUp();
        nav = new NavManager;
        nav->Start();
        nav->SetSkipLinkBuild(false);
        gpNavManager = nav;
        StartHost();
    }
    // The global is cleared before the manager is deleted, so nothing run by the base teardown can
    // reach a freed graph through it.
    void TearDown() override
    {
        gpNavManager = nullptr;
        delete nav;
        Fixture::TearDown();
    }
    // The node array may move while nodes are added: pointers are taken once the graph is built.
    void Add(const char* name, float x, float z, int32_t flags = 0)
    {
        NavPointDef& marker = markers.emplace_back();
        marker = NavPointDef{};
        marker.mfRadius = 1.0f;
        marker.mfHeight = 2.0f;
        // No Ren is bound to the node; it is known by the hash of its name. A failed ASSERT leaves
        // this function only, and the calling test carries on, so look at the first failure
        // reported.
        ASSERT_NE(nav->AddNavComp(kNoRen, NameCrc(name), 0, VintraMath::Vec4(x, 0, z, 1), &marker, flags), nullptr);
    }
    // A box volume of the size centred on a new entity at the position.
    RenID MakeVolume(const char* name, const VintraMath::Vec4& at, const VintraMath::Vec4& size)
    {
        // The position comes from the entity and the size from the extents. The transform is
        // updated last, once the shape and the size are both in place.
        const RenID id = MakePlain(name, at);
        VolumeComp* volume = gpVolumeManager->GetOrCreateComp(id);
        volume->SetShapeType(kVolumeShapeBox);
        volume->SetExtents(size);
        volume->UpdateTransform();
        return id;
    }

    // The x of the point the call gives; -1 for anything but a vector.
    float ClosestX(const std::string& call)
    {
        // The result goes through the Lua global p, so it can be read from the stack as a vector
        // and not as text. A script that fails gives -1 just like a result that is no vector.
        if (!Run("p = " + call))
            return -1.0f;
        lua_getglobal(L(), "p");
        // The x starts at -1 and is overwritten only by a real vector. Expected points should
        // therefore keep away from x = -1, which would look the same as no result. The pop below
        // keeps the Lua stack balanced.
        float v[4] = {-1.0f, 0, 0, 0};
        if (MorvekLua::IsLuaVector(L(), -1))
            MorvekLua::LuaVectorConvert(v, L(), -1);
        lua_pop(L(), 1);
        return v[0];
    }

    NavManager* nav = nullptr;
    // Each node is added with the address of its marker. A deque leaves existing elements where
    // they are when it grows at the end, which a vector would not.
    std::deque<NavPointDef> markers;
};

TEST_F(NavModuleTest, FindClosestNavSkipsDisabledNodesUnlessGivenAMask)
{
    // The disabled node is the nearer one. With a radius of 1 its rim is at 1 - 1 = 0, that of the
    // usable node at 4 - 1 = 3, so the x returned tells which node was chosen.
    Add("disabled", 1, 0, kDisabled_By_Script);
    Add("usable", 4, 0);
    nav->InitPostWorldLoad();
    MakePlain("here", VintraMath::Vec4(0, 0, 0, 1));

    EXPECT_EQ(ClosestX("nav.FindClosestNav(here, 10, 0)"), 3.0f);            // the rim of the usable node
    EXPECT_EQ(ClosestX("nav.FindClosestNav(Vector(0, 0, 0), 10, 0)"), 3.0f); // a vector works as well
    EXPECT_EQ(ClosestX("nav.FindClosestNav(here, 10, 0, 0)"), 0.0f);         // a mask of 0 takes every node
    // The usable rim is 3 away and out of the range of 1.5. The disabled node would be in range,
    // so nil also shows that the default mask still skips it.
    EXPECT_EQ(Eval("nav.FindClosestNav(here, 1.5, 0)"), "nil");
    EXPECT_EQ(Eval("nav.disallowFlags.kDisabled_Mask"), "993");
}

TEST_F(NavModuleTest, NodesInsideAVolumeAreSwitchedAndZeroIsNotABoolean)
{
    Add("inside", 0, 0, kDisabled_By_Script);
    // The box reaches 1 from its centre in x, while the sphere round it has a radius of sqrt(1 + 4
    // + 1), about 2.45. At 1.6 the node passes a sphere test and fails the box test. Its own
    // radius of 1 would overlap the box, so it is the node's centre that counts.
    Add("outside", 1.6f, 0, kDisabled_By_Script);
    nav->InitPostWorldLoad();
    // The indices follow the order of the Add calls above.
    const NavComp* inside = &nav->GetNodes()[0];
    const NavComp* outside = &nav->GetNodes()[1];
    MakeVolume("room", VintraMath::Vec4(0, 0, 0, 1), VintraMath::Vec4(2, 4, 2, 0));

    ASSERT_TRUE(Run("nav.EnablePathNodesInVolume(room, 0)"));   // 0 is no boolean: it enables
    EXPECT_EQ(inside->flags & kDisabled_By_Script, 0);
    EXPECT_NE(outside->flags & kDisabled_By_Script, 0);          // in the sphere round the box, not in the box
    ASSERT_TRUE(Run("nav.EnablePathNodesInVolume(room, false)"));
    EXPECT_NE(inside->flags & kDisabled_By_Script, 0);
    // Leaving the argument out enables as well, so false is the one value here that disables.
    ASSERT_TRUE(Run("nav.EnablePathNodesInVolume(room)"));
    EXPECT_EQ(inside->flags & kDisabled_By_Script, 0);
    // Only the script's success counts here: a nil volume must not raise a Lua error.
    ASSERT_TRUE(Run("nav.EnablePathNodesInVolume(nil); nav.EnableAmbushNodesInVolume(room)"));
}

TEST_F(NavModuleTest, AmbushCoversInsideAVolumeAreSwitchedAndOthersKept)
{
    CoverPointManager covers;
    gpCoverPointManager = &covers;
    // The flags are assigned and not added to, so a cover has just the given type and the enabled
    // bit. Starting enabled is what makes the later switching off visible.
    const auto cover = [&](const char* name, float x, uint32_t coverFlags) {
        CoverPointComp* comp = covers.GetOrCreateCoverPointComp(MakePlain(name, VintraMath::Vec4(x, 0, 0, 1)), false);
        comp->flags = coverFlags | kCoverEnabled;
        return comp;
    };
    const CoverPointComp* ambush = cover("ambush", 0.5f, COVER_POINT_AMBUSH);
    const CoverPointComp* plain = cover("plain", -0.5f, COVER_POINT_STANDING);
    const CoverPointComp* outside = cover("outside", 1.6f, COVER_POINT_AMBUSH);   // in the sphere round the box only
    MakeVolume("room", VintraMath::Vec4(0, 0, 0, 1), VintraMath::Vec4(2, 4, 2, 0));
    // Of the two covers inside the box only the ambush one may change: the plain one has the wrong
    // type, and the other ambush cover stands at 1.6, past the box's edge at 1.
    ASSERT_TRUE(Run("nav.EnableAmbushNodesInVolume(room, false)"));
    EXPECT_EQ(ambush->flags & kCoverEnabled, 0u);
    EXPECT_NE(plain->flags & kCoverEnabled, 0u);
    EXPECT_NE(outside->flags & kCoverEnabled, 0u);
    ASSERT_TRUE(Run("nav.EnableAmbushNodesInVolume(room)"));
    EXPECT_NE(ambush->flags & kCoverEnabled, 0u);
    // The manager is a local of this test, so its components and the global pointing to it have to
    // go before it leaves scope.
    covers.DestroyAllComps();
    gpCoverPointManager = nullptr;
}

TEST_F(NavModuleTest, ARandomPointNeedsAGraphNearTheTarget)
{
    Add("far", 50, 50);
    nav->InitPostWorldLoad();
    MakeCharacter("target");
    // select('#') counts the values returned. A count of 0 means the function returned nothing at
    // all; a returned nil would have counted as 1.
    EXPECT_EQ(Eval("select('#', nav.FindRandomPointNearTarget(target, 3))"), "0");
    EXPECT_EQ(Eval("select('#', nav.FindRandomPointNearTarget(nil, 3))"), "0");
}

// Launches recorded instead of flown.
class RecordingProjectiles : public ProjectileManager {
public:
    // Keeps the kind, the height of the start and the speed, and answers with the Ren the test has
    // chosen. The size of the list thus tells how many script calls got as far as the manager.
    RenID Launch(int kind, const VintraMath::Vec4& start, const VintraMath::Vec4&, float speed, float, RenID, RenID,
                 const AbilityAssetKey&, RenID) override
    {
        launches.push_back({kind, start.y, speed});
        return returned;
    }
    bool Deactivate(RenID ren) override { return ren == returned; }
    struct Entry {
        int kind;
        float y, speed;
    };
    std::vector<Entry> launches;
    // The Ren each launch answers with, and the only one Deactivate accepts. The test sets it
    // before its first launch.
    RenID returned = 0;
};

// The host starts with one ability file holding the single entry Spike, which gives launches one
// name that resolves and leaves any other unresolved.
class ProjectileModuleTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        StartHostWithFiles({{"Plenk/Abilities/spikes.abilityGroup.xml",
                             "<?xml version=\"1.0\"?>\n<AbilityGroup><mAbilities><Ability ver=\"1\"><strName>Spike"
                             "</strName></Ability></mAbilities></AbilityGroup>\n"}});
    }
};

TEST_F(ProjectileModuleTest, ALaunchBelowAQuarterOfTheWorldsHalfSizeGivesNothing)
{
    RecordingProjectiles projectiles;
    gpProjectileManager = &projectiles;
    // The height limit depends on the size of the world, so the rig's world is made current for
    // this test and taken away again at the end.
    CollisionSystem::SetWorld(rig.world);
    const float a = rig.world->GetWorldSize();
    projectiles.returned = MakePlain("bolt");
    MakeCharacter("owner");
    // The two placeholders are the start height and the ability entry, the only things that vary
    // between the calls. The height goes in as text.
    const std::string launch = "projectile.Launch(12, Vector(0, %s, 0), Vector(0, 0, 1), 5, 2, owner, nil, "
                               "'Plenk/Abilities/spikes.abilityGroup.xml', '%s')";
    const auto call = [&](float y, const char* entry) {
        // snprintf cuts text that is too long, which would leave a broken script and not an
        // overrun. A longer path or entry name needs a larger buffer.
        char text[256];
        std::snprintf(text, sizeof(text), launch.c_str(), std::to_string(y).c_str(), entry);
        return Eval(std::string("select('#', ") + text + ")");
    };
    EXPECT_EQ(call(0.0f, "Spike"), "1");
    ASSERT_EQ(projectiles.launches.size(), 1u);
    EXPECT_EQ(projectiles.launches[0].kind, 12);
    EXPECT_EQ(call(0.0f, "Missing"), "0");            // no such entry: an empty reference
    // With a world size of 400 the two calls around the limit start at -101 and -99. The first is
    // refused and the second launches, which places the limit within one unit of -100.
    EXPECT_EQ(call(-a / 4 - 1.0f, "Spike"), "0");     // below the world
    EXPECT_EQ(call(-a / 4 + 1.0f, "Spike"), "1");
    // Of the four calls two reached the manager. The missing entry and the low start were both
    // stopped before Launch.
    EXPECT_EQ(projectiles.launches.size(), 2u);
    EXPECT_EQ(Eval("projectile.Deactivate(bolt)"), "true");
    EXPECT_EQ(Eval("projectile.Deactivate(owner)"), "false");
    EXPECT_EQ(Eval("projectile.Type.QuorrlSpike"), "12");
    // A table of three numbers stands for a vector (scripts make none of their own).
    EXPECT_EQ(Eval("select('#', projectile.Launch(projectile.Type.Pulse, {0, 3, 0}, {0, 0, 1}, 5, 2, owner, nil, "
                   "'Plenk/Abilities/spikes.abilityGroup.xml', 'Spike'))"),
              "1");
    ASSERT_EQ(projectiles.launches.size(), 3u);
    EXPECT_EQ(projectiles.launches[2].kind, 0);
    // The height of 3 arriving here proves that the numbers in the table were read, and not
    // replaced by a default vector.
    EXPECT_EQ(projectiles.launches[2].y, 3.0f);
    CollisionSystem::SetWorld(nullptr);
    gpProjectileManager = nullptr;
}

} // namespace
