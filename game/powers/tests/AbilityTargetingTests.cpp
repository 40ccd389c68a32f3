// The helpers every ability shares: rank tags, the social filter, what an
// ability needs, the area shape and the victims it gathers, the damage and
// its falloff, the hit's delivery with its side effects, and the vazid
// reaction; with definitions the loader must survive.
#include "game/powers/tests/GameTestWorld.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/components/CharacterComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityTargeting.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/tests/CharacterRoom.h"
#include "game/schemas/AttribTagBuilders.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using GameTestWorld::AbilityWorld;

// Fixture with one user at the origin and one ability named "area", reached both by pointer and by
// key. A test writes attributes through the pointer, then calls a helper that looks the ability up
// by key. Ren placed along +z count as straight ahead of the user, which the cone and room tests
// rely on.
class AbilityHelperTest : public AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        user = Make("user", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kSocial);
        area = Def("area");
    }
    // Moves a Ren by copying its matrix, overwriting the translation row and writing the whole
    // matrix back, so the rotation, and with it the facing, stays as it was.
    void Place(RenID ren, float x, float y, float z)
    {
        VintraMath::Mat44 m = RenGetMatrix(ren)->matrix;
        m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
        RenGetMatrix(ren)->SetMatrix(m, false);
    }
    // Returns how many victims were written to out. The user and the ability are fixed, so a test
    // varies only the target (0 for none), the attributes of area and the capacity, which may be
    // smaller than the number of victims in reach.
    int Gather(RenID target, AbilityEffectTarget* out, int capacity)
    {
        return AbilityGetEffectTargets(user, target, out, capacity, AbilityKey("area"));
    }

    RenID user = 0;
    // The same definition that AbilityKey("area") resolves to, so a change made here is seen by
    // the very next helper call.
    Ability* area = nullptr;
};

// The helper appends the rank to the prefix and reads the integer attribute of that name, so
// prefix "ability_vfx_Rank_" with rank 3 reads "ability_vfx_Rank_3". Each way of having no usable
// name or no ability gives 0.
TEST_F(AbilityHelperTest, RankTagsReadThePrefixAndRankAttributeAndNothingWithoutAPrefix)
{
    // Definition files name the per-rank attributes; an attribute map keeps registered tags only.
    static Def::AttribTagSpec specs[] = {
        AttribTags::Named("rank_test_attribs", Def::DT_BOOL), AttribTags::Named("ability_vfx_Rank_2", Def::DT_INT),
        AttribTags::Named("ability_vfx_Rank_3", Def::DT_INT), AttribTags::Named("ability_vfx_Rank_1", Def::DT_INT),
        AttribTags::Named("ability_vfx_Rank_10", Def::DT_INT), AttribTags::EndOfGroup()};
    // Static like the specs it refers to, because registration is given its address and the group
    // has to outlive this test body.
    static Def::AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_RANK_TEST", "Rank Test", "rank_test_attribs",
                                                                 {"ATTRIB_CLASS_ABILITY"}, specs);
    // Must come before the first value is set: an unregistered tag would not be kept by the map,
    // and the reads below would give 0.
    Def::RegisterAttribTagGroup(&group);
    Def::AttribMapSetInt(area->mAbilityAttribs, NameCrc("ability_vfx_Rank_3"), 77);
    Def::AttribMapSetInt(area->mAbilityAttribs, NameCrc("ability_vfx_Rank_2"), 55);
    EXPECT_EQ(AbilityGetRankTag(area, "ability_vfx_Rank_", 3), 77);
    EXPECT_EQ(AbilityGetRankTag(area, "ability_vfx_Rank_", 2), 55);
    // Rank 1 gets its own value so that a name built from only the first digit of 10 would read 11
    // here and fail the check for 1010.
    Def::AttribMapSetInt(area->mAbilityAttribs, NameCrc("ability_vfx_Rank_1"), 11);
    Def::AttribMapSetInt(area->mAbilityAttribs, NameCrc("ability_vfx_Rank_10"), 1010);
    EXPECT_EQ(AbilityGetRankTag(area, "ability_vfx_Rank_", 10), 1010) << "both digits of the rank";
    // An empty prefix, a null prefix and a null ability are all legal arguments and read as 0, so
    // callers need no check of their own.
    EXPECT_EQ(AbilityGetRankTag(area, "", 3), 0);
    EXPECT_EQ(AbilityGetRankTag(area, nullptr, 3), 0);
    EXPECT_EQ(AbilityGetRankTag(nullptr, "ability_vfx_Rank_", 3), 0);
    // With 300 characters of prefix the rank no longer fits in the name, and no attribute is
    // called by 127 letters r, so the answer is 0 and the name buffer is not overrun.
    const std::string longPrefix(300, 'r');   // cut at the name's 127 characters
    EXPECT_EQ(AbilityGetRankTag(area, longPrefix.c_str(), 3), 0);
}

// The neutral flag does not mean "relation equals neutral": it accepts allies, neutrals and
// enemies alike. What it refuses is a target that has no standing at all.
TEST_F(AbilityHelperTest, ANeutralFilterTakesEveryTargetOfKnownStanding)
{
    const RenID known = Make("known", VintraMath::Vec4(2, 0, 0, 1), kCharacter | kSocial);
    // Made without kSocial, so there is no social component from which a relation could be read.
    const RenID unknown = Make("unknown", VintraMath::Vec4(3, 0, 0, 1), kCharacter);
    social->SetFaction(user, NameCrc("blue"), "blue");
    social->SetFaction(known, NameCrc("red"), "red");
    for (const int state : {kRelationAllies, kRelationNeutral, kRelationEnemies}) {
        social->SetFactionState(NameCrc("blue"), NameCrc("red"), state);
        EXPECT_TRUE(AbilityPassesSocialFilter(user, known, eSocialFlagsNeutral)) << state;
    }
    // The same target fails under a filter and passes under filter 0, since an empty filter asks
    // nothing about standing.
    EXPECT_FALSE(AbilityPassesSocialFilter(user, unknown, eSocialFlagsNeutral));
    EXPECT_TRUE(AbilityPassesSocialFilter(user, unknown, 0));
}

// One table drives every target function through AbilityHasNeededRenID. The cases share one world
// and run in order, and what a case arranges stays in place for those after it, so reordering them
// or inserting one can change later results.
TEST_F(AbilityHelperTest, WhatAnAbilityNeedsByItsTargetFunction)
{
    const RenID ai = Make("ai", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kAI | kSocial);
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 10, 1), kCharacter | kSocial);
    // Stands about 1.41 from the AI and 45 degrees off its facing, which is inside the search's
    // distance and angle limits. Only its weight then decides whether it is found.
    const RenID thing = Make("thing", VintraMath::Vec4(1, 0, 1, 1), kSocial);
    social->GetSocialComp(thing)->targetPriorityWeight = 1.0f;
    social->SetFaction(thing, NameCrc("props"), "props");   // no ally of the AI's
    // The throw's search: medium to heavy objects from 1 to 26 away, 90 degrees either way of its facing.
    SetInt(area, 0xB46E40C1, 3);
    // Together with the 3 above this bounds weight_description: the thing is passed over while it
    // has no weight or a weight of 2, and is found at 3.
    SetInt(area, 0xB562DA75, 4);
    SetFloat(area, 0x310AD400, 1.0f);
    SetFloat(area, 0xD76A7BE1, 26.0f);
    SetFloat(area, 0xC5EE6D44, 90.0f);
    SetFloat(area, 0x2C59B3FA, 90.0f);
    // A barrel whose blast reaches the target, and the AI clear of it.
    const RenID barrel = MakeAt("barrel", VintraMath::Vec4(0, 0, 11, 1));
    // The barrel is 1 from the target, inside this radius of 3, and 11 from the AI, well outside
    // it.
    Morvek::RenAttribSetFloat(barrel, NameCrc("prop_AOE_radius"), 3.0f);
    GameComp* barrelHealth = gpGameManager->GetOrCreateGameComp(barrel);
    barrelHealth->SetMaxHealth(100.0f);
    barrelHealth->SetHealth(100.0f);
    const AbilityAssetKey key = AbilityKey("area");
    // One call and its expected outcome: who asks, on is the target handed in, result is the
    // return value and out the Ren written back. An expected out of 0 means the helper must clear
    // it when its search finds nothing.
    struct Case {
        const char* name;
        int func;
        RenID who;
        RenID on;
        bool result;
        RenID out;
        // Run just before the call; empty when the case needs no more than what the earlier ones
        // left behind.
        std::function<void()> arrange;
    };
    // The arrange functions capture the test's locals by reference, so the table is a plain local
    // and is used up before those go out of scope.
    const std::vector<Case> cases = {
        {"none", ABILITYTARGETFUNC_NONE, ai, target, true, target, {}},
        {"reinforce", ABILITYTARGETFUNC_CAN_REINFORCE, ai, target, true, target, {}},
        {"a value past the table", 13, ai, target, true, target, {}},
        {"throwables for a user without AI", ABILITYTARGETFUNC_NEED_THROWABLE_OBJECTS, user, target, true, target, {}},
        {"throwables none of a weight found", ABILITYTARGETFUNC_NEED_THROWABLE_OBJECTS, ai, target, false, 0, {}},
        {"throwables too light", ABILITYTARGETFUNC_NEED_THROWABLE_OBJECTS, ai, target, false, 0,
         [&] { Morvek::RenAttribSetInt(thing, NameCrc("weight_description"), 2); }},
        {"throwables found", ABILITYTARGETFUNC_NEED_THROWABLE_OBJECTS, ai, target, true, thing,
         [&] { Morvek::RenAttribSetInt(thing, NameCrc("weight_description"), 3); }},
        {"area object not visible", ABILITYTARGETFUNC_NEED_AOE_OBJECTS, ai, target, false, 0, {}},
        {"area object visible", ABILITYTARGETFUNC_NEED_AOE_OBJECTS, ai, target, true, barrel, [&] {
             // Found, then its sight cast sent a second on and read: nothing is in the way.
             AIPerception& perception = AI(ai)->perception;
             // The update looks for an object near the AI's target, so the AI needs one while its
             // perception is driven by hand.
             AI(ai)->target = target;
             perception.UpdateAOEObject(*AI(ai), gEngineGameTime);
             Advance(1.0f);
             perception.UpdateAOEObject(*AI(ai), gEngineGameTime);
             // The sight cast is a deferred query. It is answered only here, so this has to stand
             // between the update that sends it and the one that reads it.
             CollisionSystem::ProcessDeferredQueries();
             perception.UpdateAOEObject(*AI(ai), gEngineGameTime);
             // Put back so that the following cases again start with an AI that has no target of
             // its own.
             AI(ai)->target = 0;
         }},
        {"room for a move without a floor", ABILITYTARGETFUNC_HAS_ROOM_FOR_MOVE, ai, target, false, target, {}},
        {"supported target on the lower bound", ABILITYTARGETFUNC_NEED_SUPPORTED_TARGET, ai, target, false, target,
         [&] { CharacterOf(target)->stateTimer.position.y = 1.0f; }},
        {"supported target between the bounds", ABILITYTARGETFUNC_NEED_SUPPORTED_TARGET, ai, target, true, target,
         [&] { CharacterOf(target)->stateTimer.position.y = 2.0f; }},
        {"supported target on the upper bound", ABILITYTARGETFUNC_NEED_SUPPORTED_TARGET, ai, target, false, target,
         [&] { CharacterOf(target)->stateTimer.position.y = 3.0f; }},
        {"supported target unsupported too long", ABILITYTARGETFUNC_NEED_SUPPORTED_TARGET, ai, target, false, target, [&] {
             // A height between the bounds, which passes in the earlier case, so the failure here
             // can only come from the time.
             CharacterOf(target)->stateTimer.position.y = 2.0f;
             // 4 seconds unsupported against a limit of 3.
             CharacterOf(target)->stateTimer.elapsed = 4.0f;
             SetFloat(area, 0xAAB248EF, 3.0f);
         }},
        {"supported target without a time limit", ABILITYTARGETFUNC_NEED_SUPPORTED_TARGET, ai, target, true, target, [&] {
             CharacterOf(target)->stateTimer.position.y = 2.0f;
             // Far beyond any limit used here, yet accepted, because a limit of 0 switches the
             // time check off.
             CharacterOf(target)->stateTimer.elapsed = 400.0f;
             SetFloat(area, 0xAAB248EF, 0.0f);
         }},
        {"supported target without a character", ABILITYTARGETFUNC_NEED_SUPPORTED_TARGET, ai, thing, false, thing, {}},
        {"no friendlies: target inside the radius", ABILITYTARGETFUNC_NO_FRIENDLIES_NEAR_TARGET, ai, target, false, target,
         [&] { SetFloat(area, 0x4E18000B, 12.0f); }},
        {"no friendlies: none around an enemy target", ABILITYTARGETFUNC_NO_FRIENDLIES_NEAR_TARGET, ai, target, true,
         target, [&] {
             // The AI and the user stand 10 from the target. The previous radius of 12 took the AI
             // in and failed; a radius of 4 leaves both out.
             SetFloat(area, 0x4E18000B, 4.0f);
             // Gives the AI and the target opposed factions, so the target itself is not counted
             // as a friendly at its own position.
             social->SetFaction(ai, NameCrc("blue"), "blue");
             social->SetFaction(target, NameCrc("red"), "red");
             social->SetFactionState(NameCrc("blue"), NameCrc("red"), kRelationEnemies);
         }},
        {"target on the graph without a graph", ABILITYTARGETFUNC_NEED_TARGET_ON_NAV_GRAPH, ai, target, false, target, {}},
        {"resistance shield timer free", ABILITYTARGETFUNC_NEED_RESISTANCE_SHIELD_TIMER, ai, target, true, target, {}},
        {"stunned target not stunned", ABILITYTARGETFUNC_NEED_STUNNED_TARGET, ai, target, false, target, {}},
        {"stunned target stunned", ABILITYTARGETFUNC_NEED_STUNNED_TARGET, ai, target, true, target,
         [&] { SetOut(target, kOut_Immobilised, true); }},
        {"supported now", ABILITYTARGETFUNC_TARGET_CURRENTLY_SUPPORTED, ai, target, true, target,
         [&] { SetIn(target, kIn_Supported, true); }},
        {"supported now, no event component", ABILITYTARGETFUNC_TARGET_CURRENTLY_SUPPORTED, ai, RenID(1234567), false, RenID(1234567), {}},
    };
    // Lower and upper bound of the supported height, 1 and 3. Both are exclusive: of the heights
    // 1, 2 and 3 in the table only 2 passes.
    SetFloat(area, 0x0A84BEE0, 1.0f);
    SetFloat(area, 0x2D3FD9D1, 3.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function is read from the definition at each call, so one key serves all cases.
        area->mInitiateCheck.funcTarget = c.func;
        if (c.arrange)
            c.arrange();
        // A value that no case expects, so a helper that forgets to write its answer is caught
        // even where the answer is 0.
        RenID out = 99;
        EXPECT_EQ(AbilityHasNeededRenID(c.who, c.on, key, &out), c.result);
        EXPECT_EQ(out, c.out);
        // Holds for the failed searches too: the AI's stored object is then 0, not one left from
        // an earlier search. The user's case is left out because it has no AI to store anything
        // in.
        if (c.func == ABILITYTARGETFUNC_NEED_THROWABLE_OBJECTS && c.who == ai) {
            EXPECT_EQ(AI(ai)->abilityAnswers.objectToThrow, c.out) << "the AI keeps what its search found";
        }
    }
    RenID out = 99;
    // A key that names no ability has no needs, so the call succeeds and hands the target back.
    EXPECT_TRUE(AbilityHasNeededRenID(ai, target, AbilityAssetKey(), &out)) << "the empty key";
    EXPECT_EQ(out, target);
}

// Two functions ask opposite questions about allies: one wants none around the target, the other
// wants at least one around the user. Moving a single friend changes the answer.
TEST_F(AbilityHelperTest, FriendliesAroundTheTargetOrTheUserAreSocialAllies)
{
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 10, 1), kCharacter | kSocial);
    const RenID friendOf = Make("friend", VintraMath::Vec4(0, 0, 12, 1), kCharacter | kSocial);
    social->SetFaction(user, NameCrc("blue"), "blue");
    social->SetFaction(friendOf, NameCrc("blue"), "blue");
    social->SetFaction(target, NameCrc("red"), "red");
    // The relation of a faction to itself is set explicitly, as the test depends on blue counting
    // blue as an ally.
    social->SetFactionState(NameCrc("blue"), NameCrc("blue"), kRelationAllies);
    social->SetFactionState(NameCrc("blue"), NameCrc("red"), kRelationEnemies);
    // Checks the setup before the helpers are asked. If the two were not allies, the failures
    // below would say nothing about the distance tests.
    ASSERT_EQ(social->GetRelation(user, friendOf), kRelationAllies);
    // Radius around the target. The friend is 2 away from it, at z 12 against z 10, so it is
    // inside.
    SetFloat(area, 0x4E18000B, 4.0f);
    // Radius around the user. The friend at z 12 is outside it, and inside once moved to z 3.
    SetFloat(area, 0xEE79AE1C, 5.0f);
    area->mInitiateCheck.funcTarget = ABILITYTARGETFUNC_NO_FRIENDLIES_NEAR_TARGET;
    EXPECT_FALSE(AbilityHasNeededRenID(user, target, AbilityKey("area"), nullptr)) << "an ally stands by the target";
    area->mInitiateCheck.funcTarget = ABILITYTARGETFUNC_NEED_FRIENDLIES_NEAR_BY;
    EXPECT_FALSE(AbilityHasNeededRenID(user, target, AbilityKey("area"), nullptr)) << "none near the user";
    Place(friendOf, 0, 0, 3);
    EXPECT_TRUE(AbilityHasNeededRenID(user, target, AbilityKey("area"), nullptr));
}

// Runs each area mode over the same five Ren. The side pair lies about 2.24 from the user, so
// within the radius of 5, but about 63 degrees off its facing, so outside the cone.
TEST_F(AbilityHelperTest, AreaModesGatherTheirVictims)
{
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 3, 1));
    Make("left", VintraMath::Vec4(-2, 0, 1, 1));
    Make("right", VintraMath::Vec4(2, 0, 1, 1));
    Make("outside", VintraMath::Vec4(0, 0, 20, 1));
    SetFloat(area, kAbilityAreaRadiusAttrib, 5.0f);
    // In radians, about 29 degrees to either side of the facing.
    SetFloat(area, kAbilityAreaHalfAngleAttrib, 0.5f);
    struct Case {
        const char* name;
        int mode;
        bool withTarget;
        // For mode 1 this is 4: the user, the target and the side pair. The Ren at z 20 is beyond
        // the radius in every mode.
        int count;
        // 0 means the first entry is not compared, either because nothing is gathered or because
        // the order is not part of the check.
        RenID first;
        float firstDistance;
    } const cases[] = {
        {"0 with a target: the target at distance 0", 0, true, 1, target, 0.0f},
        {"0 without a target: the nearest, the user itself", 0, false, 1, user, 0.0f},
        {"1: everyone in the radius", 1, false, 4, 0, 0.0f},
        {"2: the cone ahead, not the user", 2, false, 1, target, 3.0f},
        {"3 for a user that is no player", 3, true, 0, 0, 0.0f},
        {"4 for a user that is no player gathers nothing", 4, true, 0, 0, 0.0f},
        {"5: the user alone", 5, true, 1, user, 0.0f},
        {"9: nothing", 9, false, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetInt(area, kAbilityAreaModeAttrib, c.mode);
        AbilityEffectTarget out[kAbilityEffectTargetsMax];
        // A mode sees the target only where the case asks for it; mode 0 answers differently with
        // and without one.
        const int count = Gather(c.withTarget ? target : 0, out, kAbilityEffectTargetsMax);
        EXPECT_EQ(count, c.count);
        if (count > 0 && c.first != 0) {
            EXPECT_EQ(out[0].ren, c.first);
            EXPECT_FLOAT_EQ(out[0].distance, c.firstDistance);
        }
    }
}

// Modes 3 and 4 work only for a player, since they read the Ren that player is engaged with. Mode
// 3 gives that Ren alone; mode 4 uses it as the axis of a cone and gathers those around the
// target.
TEST_F(AbilityHelperTest, ThePlayersEngagedRenDecidesModesThreeAndFour)
{
    const RenID player = Make("player", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kPlayer);
    const RenID engaged = Make("engaged", VintraMath::Vec4(0, 0, 4, 1));
    // About 11 degrees off the line from the player to the engaged Ren, so inside the half-angle
    // of 0.5 radians, and the square root of 2 away from the engaged Ren.
    const RenID side = Make("side", VintraMath::Vec4(1, 0, 5, 1));
    Make("behind", VintraMath::Vec4(0, 0, -4, 1));
    GetPlayerDravn(player)->SetEngagedRen(engaged);
    SetFloat(area, kAbilityAreaRadiusAttrib, 10.0f);
    SetFloat(area, kAbilityAreaHalfAngleAttrib, 0.5f);
    AbilityEffectTarget out[kAbilityEffectTargetsMax];
    SetInt(area, kAbilityAreaModeAttrib, 3);
    ASSERT_EQ(AbilityGetEffectTargets(player, engaged, out, kAbilityEffectTargetsMax, AbilityKey("area")), 1);
    EXPECT_EQ(out[0].ren, engaged);
    EXPECT_FLOAT_EQ(out[0].distance, 4.0f);
    // A target other than the engaged Ren is refused, not swapped for it, although side is within
    // the radius.
    EXPECT_EQ(AbilityGetEffectTargets(player, side, out, kAbilityEffectTargetsMax, AbilityKey("area")), 0);
    // Without a target mode 3 falls back on the engaged Ren, so the result is the same as when it
    // is named.
    ASSERT_EQ(AbilityGetEffectTargets(player, 0, out, kAbilityEffectTargetsMax, AbilityKey("area")), 1);
    EXPECT_EQ(out[0].ren, engaged);
    // Mode 4: around the target, in the cone from the player toward its engaged Ren, never the target.
    SetInt(area, kAbilityAreaModeAttrib, 4);
    ASSERT_EQ(AbilityGetEffectTargets(player, engaged, out, kAbilityEffectTargetsMax, AbilityKey("area")), 1);
    // The Ren behind is 8 from the target and so within the radius of 10, but it is on the far
    // side of the player and fails the cone.
    EXPECT_EQ(out[0].ren, side);
    // In mode 4 the distance is measured from the target, not from the player, which would give
    // about 5.1.
    EXPECT_NEAR(out[0].distance, std::sqrt(2.0f), 1e-5f);
    EXPECT_TRUE(AbilityInEffectShape(player, side, area));
    // Takes away the cone's axis. Nothing else about side has changed, so the shape must answer
    // false and not fall back on the player's facing.
    GetPlayerDravn(player)->SetEngagedRen(0);
    EXPECT_FALSE(AbilityInEffectShape(player, side, area)) << "without an engaged Ren";
}

// The caller owns the buffer and states its size; victims beyond the capacity are dropped and the
// return value counts only those written.
TEST_F(AbilityHelperTest, GatheringNeverWritesPastTheCallersCapacity)
{
    // Six in the crowd and the user make seven within the radius, well over the two slots offered
    // below.
    for (int i = 0; i < 6; ++i)
        Make(("crowd" + std::to_string(i)).c_str(), VintraMath::Vec4(float(i) * 0.5f, 0, 1, 1));
    SetFloat(area, kAbilityAreaRadiusAttrib, 10.0f);
    SetInt(area, kAbilityAreaModeAttrib, 1);
    auto out = std::make_unique<AbilityEffectTarget[]>(2);   // exactly two: a write past them is caught
    EXPECT_EQ(Gather(0, out.get(), 2), 2);
    EXPECT_EQ(Gather(0, out.get(), 0), 0);
    // A null buffer gathers nothing even when the capacity claims room for five.
    EXPECT_EQ(AbilityGetEffectTargets(user, 0, nullptr, 5, AbilityKey("area")), 0);
    SetFloat(area, kAbilityAreaRadiusAttrib, 0.0f);
    EXPECT_EQ(Gather(0, out.get(), 2), 0) << "no radius, no gathering";
}

// Fixes which side each limit falls on: a distance equal to the radius is inside, an angle equal
// to the half-angle is outside.
TEST_F(AbilityHelperTest, TheConeShapeHasItsExactRadiusInsideAndItsExactHalfAngleOutside)
{
    const RenID ahead = Make("ahead", VintraMath::Vec4(0, 0, 5, 1));
    // About 4.24 away at 45 degrees, which is 0.785 radians: inside a half-angle of 1.0 and
    // outside one of 0.5, while the distance passes both times.
    const RenID aside = Make("aside", VintraMath::Vec4(3, 0, 3, 1));
    SetFloat(area, kAbilityAreaRadiusAttrib, 5.0f);
    SetInt(area, kAbilityAreaModeAttrib, 2);
    SetFloat(area, kAbilityAreaHalfAngleAttrib, 1.0f);
    EXPECT_TRUE(AbilityInEffectShape(user, ahead, area)) << "at the exact radius";
    EXPECT_TRUE(AbilityInEffectShape(user, aside, area));
    EXPECT_FALSE(AbilityInEffectShape(user, user, area)) << "never the user";
    // Straight ahead is an angle of 0, and 0 is not less than 0, so a cone without width holds
    // nobody.
    SetFloat(area, kAbilityAreaHalfAngleAttrib, 0.0f);
    EXPECT_FALSE(AbilityInEffectShape(user, ahead, area)) << "straight ahead is on a zero half-angle";
    SetFloat(area, kAbilityAreaHalfAngleAttrib, 0.5f);
    EXPECT_FALSE(AbilityInEffectShape(user, aside, area)) << "45 degrees aside";
    // Still straight ahead with a half-angle of 0.5, so only the extra 0.01 of distance can fail
    // it.
    Place(ahead, 0, 0, 5.01f);
    EXPECT_FALSE(AbilityInEffectShape(user, ahead, area)) << "beyond the radius";
}

// Covers the two factors on the base damage of 100: one from the distance, and one from the
// victim's stat that belongs to the ability's power type.
TEST_F(AbilityHelperTest, DamageFallsOffBeyondTheNearDistanceAndScalesByThePowerType)
{
    const RenID victim = Make("victim", VintraMath::Vec4(0, 0, 3, 1));
    Ability* falloff = Def("falloff");
    SetFloat(falloff, kAbilityBaseDamageAttrib, 100.0f);
    SetFloat(falloff, kAbilityFalloffNearAttrib, 2.0f);
    SetFloat(falloff, kAbilityAreaRadiusAttrib, 10.0f);
    SetFloat(falloff, kAbilityFalloffFarFactorAttrib, 0.5f);
    const AbilityAssetKey key = AbilityKey("falloff");
    // Up to and including the near distance the damage is whole. Beyond it the factor starts at
    // 0.5 and rises in a straight line to 1 at the far distance: at 6 between 2 and 10 it is 0.5 +
    // 0.5 * 4 / 8 = 0.75, so 75. When far is not beyond near there is no span to interpolate over
    // and the factor stays 0.5.
    struct Case {
        const char* name;
        float nearDistance, farDistance, distance;
        float damage;
    } const cases[] = {
        {"at the near distance", 2.0f, 10.0f, 2.0f, 100.0f},
        {"just beyond it", 2.0f, 10.0f, 2.0001f, 50.0f},
        {"half way", 2.0f, 10.0f, 6.0f, 75.0f},
        {"at the far distance", 2.0f, 10.0f, 10.0f, 100.0f},
        {"far equal to near", 5.0f, 5.0f, 6.0f, 50.0f},
        {"far inside near", 5.0f, 3.0f, 6.0f, 50.0f},
        {"far inside near, before the near distance", 5.0f, 3.0f, 4.0f, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFloat(falloff, kAbilityFalloffNearAttrib, c.nearDistance);
        SetFloat(falloff, kAbilityAreaRadiusAttrib, c.farDistance);
        const float damage = ComputeAbilityDamage(user, victim, c.distance, key);
        // Far equal to near makes the span 0, and dividing by it must not leak an infinity or a
        // NaN into the damage.
        EXPECT_TRUE(std::isfinite(damage));
        EXPECT_NEAR(damage, c.damage, 0.01f);
    }
    // A push on a victim whose push stat is 50 deals half.
    SetFloat(falloff, kAbilityFalloffNearAttrib, 100.0f);
    // The near distance is now 100, so a hit from 1 away has no falloff and only the stat acts:
    // 100 * 50 / 100 = 50.
    CharacterOf(victim)->stats[3] = 50;
    SetInt(falloff, kAbilityPowerTypeAttrib, EVURORPOWERTYPE_PUSH);
    EXPECT_FLOAT_EQ(ComputeAbilityDamage(user, victim, 1.0f, key), 50.0f);
    // Each power type reads its own stat. Push stays at 50, so a result of 25 shows that lightning
    // does not read the push stat.
    CharacterOf(victim)->stats[5] = 25;
    SetInt(falloff, kAbilityPowerTypeAttrib, EVURORPOWERTYPE_LIGHTNING);
    EXPECT_FLOAT_EQ(ComputeAbilityDamage(user, victim, 1.0f, key), 25.0f) << "stat 5 of 25";
    // An attacker without a character component. The victim's push stat of 50 would halve the
    // damage if the scaling applied to it.
    const RenID bare = Make("bare", VintraMath::Vec4(1, 0, 0, 1), kPlain);
    SetInt(falloff, kAbilityPowerTypeAttrib, EVURORPOWERTYPE_PUSH);
    EXPECT_FLOAT_EQ(ComputeAbilityDamage(bare, victim, 1.0f, key), 100.0f) << "only a character's powers scale";
}

// The start function registered below captures nothing, so it reaches the running test's list
// through this pointer. It is valid only between SetUp and TearDown.
std::vector<AbilityData>* gShocks = nullptr;

// Adds an ability named "push" with every hit side effect switched on, each with a value of its
// own, so a test can tell which effect reached the engine or the camera. Hits go through
// SetupAbilityDamage with a record made by Record or InitFromAbility.
class AbilityDamageTest : public AbilityHelperTest {
protected:
    void SetUp() override
    {
        AbilityHelperTest::SetUp();
        gShocks = &shocks;
        hit = Def("push");
        SetFloat(hit, 0xA5BACE4F, 0.2f);    // hit pause
        SetInt(hit, 0xAE78AF29, 1);         // rumble
        SetFloat(hit, 0xD05CD516, 0.8f);
        SetFloat(hit, 0xB82D1BF5, 0.3f);
        SetInt(hit, 0x932975AC, 42);        // camera shake
        SetFloat(hit, 0x421A8BF6, 1.5f);    // slow motion
        SetFloat(hit, kAbilityReactionStrengthAttrib, 3.0f);
        // Deliberately wider than 16 bits, so the tests can see it being cut to 0x2345.
        SetInt(hit, kAbilityDamageWordAttrib, 0x12345);
        // The user is no player, so this one is here to receive the camera shake. It stands far
        // from the victims to stay out of the hits.
        Make("player", VintraMath::Vec4(30, 0, 30, 1), kCharacter | kPlayer);
        // Puts a recorder in place of the electric shock. The data is copied, since the pointer is
        // only good for the length of the call.
        RegisterAbilityStart(ABILITYFUNC_ELECTRIC_SHOCK, [](RenID, AbilityAssetKey, AbilityData* data) {
            gShocks->push_back(*data);
            return true;
        });
    }
    void TearDown() override
    {
        // Cleared before the fixture and its list are destroyed, so no pointer to a dead vector is
        // left behind.
        gShocks = nullptr;
        AbilityHelperTest::TearDown();
    }
    // A record without a hit location, which leaves it to SetupAbilityDamage to fill one in.
    GameDamage Record(float amount)
    {
        GameDamage damage;
        damage.attacker = user;
        damage.amount = amount;
        return damage;
    }
    // Places a victim 4 ahead of the user. Without a game component it has no health to lose; with
    // one it starts at 100 of 100.
    RenID Victim(const char* name, bool withGame)
    {
        if (!withGame)
            return MakeAt(name, VintraMath::Vec4(0, 0, 4, 1));
        const RenID victim = Make(name, VintraMath::Vec4(0, 0, 4, 1));
        GameComp* game = gpGameManager->FindGameComp(victim);
        game->health.maximum = 100.0f;
        game->SetHealth(100.0f);
        return victim;
    }
    Ability* hit = nullptr;
    std::vector<AbilityData> shocks;
};

// Health is the last thing touched: the pause, rumble, shake and slow motion are sent even when
// there is nothing to damage, and the return value is then 0.
TEST_F(AbilityDamageTest, AVictimWithoutAGameComponentTakesNothingAfterEverySideEffect)
{
    const RenID victim = Victim("ghost", false);
    GameDamage damage = Record(10.0f);
    EXPECT_EQ(SetupAbilityDamage(victim, AbilityKey("push"), &damage), 0.0f);
    ASSERT_EQ(engine.hitPauses.size(), 1u);
    EXPECT_EQ(engine.hitPauses[0].a, 1.0f);
    EXPECT_FLOAT_EQ(engine.hitPauses[0].b, 0.2f);
    ASSERT_EQ(engine.rumbles.size(), 1u);
    // The rumble goes to the attacker's Ren, while the camera shake goes to the player.
    EXPECT_EQ(engine.rumbles[0].ren, user);
    EXPECT_EQ(engine.rumbles[0].motor, 1);
    EXPECT_FLOAT_EQ(engine.rumbles[0].strength, 0.8f);
    ASSERT_EQ(camera.shakes.size(), 1u) << "one player";
    EXPECT_EQ(camera.shakes[0].shake, 42u);
    ASSERT_EQ(engine.slowMotions.size(), 1u);
    EXPECT_FLOAT_EQ(engine.slowMotions[0].b, 1.5f);
    EXPECT_EQ(damage.extraValue[3], 0x2345) << "the low 16 bits";
    // The hit location was filled at the victim along the attacker's direction.
    ASSERT_TRUE(damage.HasHitInfo());
    EXPECT_EQ(damage.GetHitRen(), victim);
    // The user is at z 0 and the victim at z 4, so the normalised direction is +z with length 1.
    EXPECT_FLOAT_EQ(damage.GetHitDirection().z, 1.0f);
}

TEST_F(AbilityDamageTest, ASetHitLocationIsKeptAndTheDamageDealtIsReturned)
{
    const RenID victim = Victim("soldier", true);
    GameDamage damage = Record(10.0f);
    // Ren 77 is not the victim and the position is not the victim's, so any refilling of the
    // location would show.
    damage.SetHitInfoFromDirection(VintraMath::Vec4(9, 9, 9, 1), VintraMath::Vec4(1, 0, 0, 0), 77);
    EXPECT_FLOAT_EQ(SetupAbilityDamage(victim, AbilityKey("push"), &damage), 10.0f);
    EXPECT_EQ(damage.GetHitRen(), 77u);
    EXPECT_FLOAT_EQ(damage.GetHitPosition().x, 9.0f);
    EXPECT_FLOAT_EQ(gpGameManager->FindGameComp(victim)->GetHealth(), 90.0f);
    // Without a definition only the location and the damage.
    GameDamage plainHit = Record(5.0f);
    EXPECT_FLOAT_EQ(SetupAbilityDamage(victim, AbilityAssetKey{NameCrc("nowhere"), -1}, &plainHit), 5.0f);
    // Still the one pause of the first hit: a key without a definition adds no side effects,
    // though the damage is dealt.
    EXPECT_EQ(engine.hitPauses.size(), 1u);
}

// InitFromAbility picks amount and type by the attacker's current attack class, and fills the rest
// from the ability whatever the class is.
TEST_F(AbilityDamageTest, ARecordBuiltFromAnAbilityTakesTheAttackersClassAndTheAttributes)
{
    BindAbilityServices();
    Ability* built = Def("other");
    SetFloat(built, 0x0DEBCA98, 12.0f);
    SetInt(built, 0xE9171736, 8);
    SetFloat(built, 0x3466F65D, 30.0f);   // class 2
    SetInt(built, 0x6F836598, 9);
    SetInt(built, kAbilityPowerTypeAttrib, 3);
    SetInt(built, kAbilityDamageWordAttrib, 0x12345);
    SetFloat(built, kAbilityDamageValueAttrib, 0.5f);
    SetBool(built, kAbilityNeedsBladeAttrib, true);
    SetBool(built, 0x7B0D7BB0, true);
    struct Case {
        int characterClass;
        float amount;
        uint16_t type;
    } const cases[] = {{0, 12.0f, 8}, {2, 30.0f, 9}, {3, 0.0f, 0}};
    // Class 0 gives 12 and type 8, class 2 gives 30 and type 9. Class 3 has no attributes in this
    // definition, so both are 0 and it does not fall back on class 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characterClass);
        CharacterOf(user)->SetAttackClass(c.characterClass);
        GameDamage damage;
        // Filled in first so the check below proves that building a record wipes an old hit
        // location.
        damage.SetHitInfoFromDirection(VintraMath::Vec4(1, 1, 1, 1), VintraMath::Vec4(0, 0, 1, 0), 5);
        damage.InitFromAbility(user, built);
        EXPECT_FALSE(damage.HasHitInfo());
        EXPECT_EQ(damage.attacker, user);
        EXPECT_FLOAT_EQ(damage.amount, c.amount);
        EXPECT_EQ(damage.DamageType(), c.type);
        EXPECT_EQ(damage.extraValue[2], 3);
        EXPECT_EQ(damage.extraValue[3], 0x2345);
        EXPECT_FLOAT_EQ(damage.extraFloat[2], 1.0f);
        EXPECT_FLOAT_EQ(damage.extraFloat[4], 0.5f);
        // The mask takes bits 16 to 22, so this also demands that bits 20 to 22 are clear: the
        // masked word must be exactly 0xF0000.
        EXPECT_EQ(damage.typeWord & 0x7F0000u, (1u << 16) | (1u << 17) | (1u << 18) | (1u << 19));
    }
}

// The class of an attack comes from the contact window its animation opens:
// a blow landed while a window of value 2 is open pauses for the class-2
// time and deals the class-2 amount; the window's end takes the attacker
// back to class 0, whose blow pauses and deals as an unclassed one. A window
// of value 0 leaves the class as it was.
TEST_F(AbilityDamageTest, AContactWindowsValueIsTheClassOfTheBlowsHitPauseAndDamage)
{
    BindAbilityServices();
    SetFloat(hit, 0x6EDA4FCF, 0.5f);    // the class-2 hit pause
    SetFloat(hit, 0x0DEBCA98, 12.0f);   // the amount, and the class-2 amount
    SetFloat(hit, 0x3466F65D, 30.0f);
    GameQuorvaneComp* attacker = GetGameQuorvaneComp(user);
    ASSERT_NE(attacker, nullptr);
    // The three blows take 30, 30 and 12 from its 100 health, so it is still alive for the last
    // one.
    const RenID victim = Victim("soldier", true);
    const uint32_t window = NameCrc("MeleeContactWindow");
    // The rows are steps of one sequence, not separate cases: the second expects class 2 because
    // the first set it, and the third closes what was opened.
    struct Case {
        const char* what;
        bool begin;
        float value;
        int attackClass;
        float pause, amount;
    } const cases[] = {{"opened with class 2", true, 2.0f, 2, 0.5f, 30.0f},
                       {"a second opened without a value", true, 0.0f, 2, 0.5f, 30.0f},
                       {"closed", false, 0.0f, 0, 0.2f, 12.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attacker->ApplyWindow(window, c.begin, c.value, 0);
        EXPECT_EQ(CharacterOf(user)->GetAttackClass(), c.attackClass);
        // Emptied each round so that exactly one pause, the one of this blow, is left to compare.
        engine.hitPauses.clear();
        GameDamage damage;
        // Has to follow ApplyWindow, because the amount is fixed from the class the attacker has
        // at this moment.
        damage.InitFromAbility(user, hit);
        EXPECT_FLOAT_EQ(damage.amount, c.amount);
        SetupAbilityDamage(victim, AbilityKey("push"), &damage);
        ASSERT_EQ(engine.hitPauses.size(), 1u);
        EXPECT_FLOAT_EQ(engine.hitPauses[0].b, c.pause);
    }
}

// Three hits with the same ability, of which only the last meets both conditions: the attacker is
// a player and its shield is activated.
TEST_F(AbilityDamageTest, TheLightningShieldShockFollowsOnlyAShieldedPlayersHit)
{
    SetBool(hit, kAbilityShieldShockAttrib, true);
    const RenID victim = Victim("soldier", true);
    for (const int stat : {27, 28, 29})
        CharacterOf(victim)->stats[stat] = 10;
    GameDamage damage = Record(10.0f);
    SetupAbilityDamage(victim, AbilityKey("push"), &damage);
    EXPECT_TRUE(shocks.empty()) << "the user is no player";

    const RenID player = Make("shielded", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kPlayer);
    GameDamage byPlayer = Record(10.0f);
    // Record names the fixture's user as attacker, so the player has to be put in its place.
    byPlayer.attacker = player;
    SetupAbilityDamage(victim, AbilityKey("push"), &byPlayer);
    EXPECT_TRUE(shocks.empty()) << "the shield is down";
    SetIn(player, kIn_LightningShieldActivated, true);
    // The earlier call filled in a location, and a set location is kept. Clearing it lets this hit
    // start like the one before, with only the shield changed.
    byPlayer.ClearHitInfo();
    SetupAbilityDamage(victim, AbilityKey("push"), &byPlayer);
    // Exactly one shock over all three hits, aimed at the victim and not at the attacker.
    ASSERT_EQ(shocks.size(), 1u);
    EXPECT_EQ(shocks[0].target, victim);
}

// ApplyVurorReaction takes different paths: a character with a physical body stores the reaction
// as pending, a rigid object is put under simulation. The last part goes through
// SetupAbilityDamage to check the strength it requires.
TEST_F(AbilityDamageTest, AVurorReactionRespectsImmunityShieldsAndThrowsRigidObjects)
{
    const VintraMath::Vec4 up(0, 1, 0, 0);
    // An immune AI takes nothing.
    const RenID immune = Make("immune", VintraMath::Vec4(0, 0, 6, 1), kCharacter | kAI);
    AI(immune)->abilityAnswers.vurorReactionImmune = true;
    gpAnimationManager->CreateAnimationComp(immune, 0);
    AnimationComp* anim = gpAnimationManager->GetAnimationComp(immune);
    ASSERT_NE(anim, nullptr);
    int physicalCharacter = 0;   // stands for the physical character: only its presence is asked
    anim->behaviorCharacter = reinterpret_cast<BehaviorCharacter*>(&physicalCharacter);
    ApplyVurorReaction(immune, &up, 4.0f, 1.0f, 2.0f, 0.01f, 9);
    EXPECT_EQ(CharacterOf(immune)->bodyVuror[0], 0.0f);
    // The same character without immunity stores the pending reaction; with its shield up, nothing.
    AI(immune)->abilityAnswers.vurorReactionImmune = false;
    ApplyVurorReaction(immune, &up, 4.0f, 1.0f, 2.0f, 0.01f, 9);
    // The strength of 4 lands in slot 0, and the fifth and sixth arguments, 2 and 0.01, in slots 1
    // and 2.
    EXPECT_EQ(CharacterOf(immune)->bodyVuror[0], 4.0f);
    EXPECT_EQ(CharacterOf(immune)->bodyVuror[1], 2.0f);
    EXPECT_EQ(CharacterOf(immune)->bodyVuror[2], 0.01f);
    EXPECT_EQ(CharacterOf(immune)->bodyVurorBone, 9u);
    EXPECT_EQ(CharacterOf(immune)->vurorApplyDirection.y, 1.0f);
    // The pointer leads to a local of this test, so it must be gone before the function returns
    // and the component is torn down.
    anim->behaviorCharacter = nullptr;

    // A rigid object in a state that may move goes dynamic and out of control.
    const RenID crate = Make("crate", VintraMath::Vec4(0, 0, 8, 1), kPlain);
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(crate);
    ASSERT_NE(physics, nullptr);
    physics->flags |= 0x2000;
    ApplyVurorReaction(crate, &up, 4.0f, 1.0f, 2.0f, 0.01f, 0);
    EXPECT_TRUE(InSignalOf(crate, kIn_OutOfControl));
    EXPECT_TRUE(InSignalOf(crate, kIn_DynamicSimulation));

    // The damage helper's reaction needs a strength above 1.1920929e-7.
    const RenID resting = Make("resting", VintraMath::Vec4(0, 0, 4, 1), kPlain);
    gpPhysicsManager->GetOrCreatePhysicsComp(resting)->flags |= 0x2000;
    SetFloat(hit, kAbilityReactionStrengthAttrib, 1.1920929e-7f);
    // An amount of 0, so the only thing under test is the reaction.
    GameDamage damage = Record(0.0f);
    SetupAbilityDamage(resting, AbilityKey("push"), &damage);
    EXPECT_FALSE(InSignalOf(resting, kIn_OutOfControl));
    // Just above the threshold, where the equal value before it did nothing: the comparison is
    // strict.
    SetFloat(hit, kAbilityReactionStrengthAttrib, 2.0e-7f);
    damage.ClearHitInfo();
    SetupAbilityDamage(resting, AbilityKey("push"), &damage);
    EXPECT_TRUE(InSignalOf(resting, kIn_OutOfControl));
}

// Under real physics: the room test's three rays, and the impulse a vazid reaction gives a rigid body.
class AbilityPhysicsTest : public AbilityHelperTest {
protected:
    void SetUp() override
    {
        AbilityHelperTest::SetUp();
        CharacterRoom::Floor(*rig.world);
        CollisionSystem::SetWorld(rig.world);
    }
    void TearDown() override
    {
        // Detached before the base fixture takes the world down, so the collision system does not
        // keep pointing at it.
        CollisionSystem::SetWorld(nullptr);
        AbilityHelperTest::TearDown();
    }
};

// The target is 0 throughout, as this need is about the user and the ground in front of it, not
// about a victim.
TEST_F(AbilityPhysicsTest, RoomForAMoveNeedsAFloorAheadAndAClearWayOverIt)
{
    Place(user, 0, 0.5f, 0);
    area->mInitiateCheck.funcTarget = ABILITYTARGETFUNC_HAS_ROOM_FOR_MOVE;
    SetFloat(area, 0x89626C75, 2.0f);   // clearance height
    SetFloat(area, 0xB2155AC3, 3.0f);   // distance ahead
    EXPECT_TRUE(AbilityHasNeededRenID(user, 0, AbilityKey("area"), nullptr));
    SetFloat(area, 0xB2155AC3, 30.0f);  // past the floor's edge
    EXPECT_FALSE(AbilityHasNeededRenID(user, 0, AbilityKey("area"), nullptr));
    // Back to the distance that passed, so the beam added next is the only possible cause of the
    // failure.
    SetFloat(area, 0xB2155AC3, 3.0f);
    CharacterRoom::Box(*rig.world, 0.0f, 1.5f, 0.75f, 1.0f, 0.2f, 0.2f);   // a beam across the way up
    EXPECT_FALSE(AbilityHasNeededRenID(user, 0, AbilityKey("area"), nullptr));
}

TEST_F(AbilityPhysicsTest, ARigidBodyTakesAnImpulseOfStrengthTimesValueA)
{
    const RenID crate = Make("crate", VintraMath::Vec4(5, 3, 5, 1), kPlain);
    PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(crate);
    CharacterRoom::DynamicBodyOf(*rig.world, *comp, crate, 5.0f, 3.0f, 5.0f, 0.5f, 2.0f);
    const VintraMath::Vec4 up(0, 1, 0, 0);
    // The impulse is 4 * 1.5 = 6 along up, and 6 divided by the mass of 2 gives a speed of 3.
    ApplyVurorReaction(crate, &up, 4.0f, 1.5f, 2.0f, 0.01f, 0);
    EXPECT_NEAR(comp->GetVelocity().y, 3.0f, 1e-3f) << "an impulse of 6 on a mass of 2";
    // Unlike the crates of the damage test, this one was not given the 0x2000 flag, so it takes
    // the impulse without the out-of-control signal.
    EXPECT_FALSE(InSignalOf(crate, kIn_OutOfControl)) << "a body at rest in no moving state keeps its control";
}

// Values outside their tables must be turned down with a plain false or 0, with no read past a
// table's end.
TEST_F(AbilityHelperTest, OddDefinitionsLoadAndRunClean)
{
    // A group index past the end, a function past the table, an area mode past the modes.
    AbilityData data;
    EXPECT_FALSE(ExecuteAbility(user, GroupKey(3), &data));
    EXPECT_FALSE(ExecuteAbility(user, GroupKey(1000000), &data));
    // Index 2 still resolves, so the refusal of 3 is due to the index and not to a missing group.
    EXPECT_TRUE(GroupEntry(2) != nullptr);
    area->mExecution.funcAbility = 200;
    EXPECT_FALSE(ExecuteAbility(user, AbilityKey("area"), &data));
    SetInt(area, kAbilityAreaModeAttrib, 9);
    // The radius of 50 takes in the user itself, so an empty result can only come from the unknown
    // mode.
    SetFloat(area, kAbilityAreaRadiusAttrib, 50.0f);
    AbilityEffectTarget out[kAbilityEffectTargetsMax];
    EXPECT_EQ(Gather(0, out, kAbilityEffectTargetsMax), 0);
    uint32_t mask = 0;
    // The check before execution still says yes to this definition; the function past the table is
    // turned down only when ExecuteAbility is called.
    EXPECT_TRUE(CanExecuteAbility(user, 0, AbilityKey("area"), &mask, true, nullptr, nullptr));
    const std::string prefix(300, 'x');
    // A prefix that is too long and a nine-digit rank together: the worst case for the name
    // buffer.
    EXPECT_EQ(AbilityGetRankTag(area, prefix.c_str(), 123456789), 0);
}

} // namespace
