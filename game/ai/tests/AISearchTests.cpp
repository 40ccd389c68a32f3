// The AI's searches in the abilities' test world: loose objects it may float
// or throw (its held object first, what it let go itself and what anybody
// dropped lately passed over), the best object to throw in its view, and the
// jump spots' reach and cones.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

class AISearchTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        BindAIServices();
        aiManager->ClearSharedTables();
        ren = Make("searcher", Vec4(0, 0, 0, 1), kCharacter | kAI | kSocial);
        aiManager->InitAIComp(ren);
        Face(ren, Vec4(0, 0, 1, 0));
        ai = AI(ren);
        social->GetSocialComp(ren)->socialFlags = eSocialFlagsEnemy;
    }
    void TearDown() override
    {
        aiManager->ClearSharedTables();
        AbilityWorld::TearDown();
    }
    // A loose object: located, with a physics component and the loose-object attribute.
    RenID Loose(const char* name, const Vec4& at, int weight = 3)
    {
        const RenID id = Make(name, at, kSocial);
        gpPhysicsManager->GetOrCreatePhysicsComp(id);
        RenAttribSetBoolean(id, kAILooseObjectAttrib, true);
        RenAttribSetInt(id, NameCrc("weight_description"), weight);
        SocialComp* comp = social->GetSocialComp(id);
        comp->socialFlags = eSocialFlagsObject;
        comp->targetPriorityWeight = 1.0f;
        return id;
    }
    // The found objects, sorted (they come in the physics manager's gathering order).
    std::vector<RenID> Found(float minRange, float maxRange)
    {
        const PhysicsComp* out[8] = {};
        float distSq[8] = {};
        const int n = ai->FindLooseObjects(minRange, maxRange, out, distSq, 8);
        std::vector<RenID> rens;
        for (int i = 0; i < n; ++i)
            rens.push_back(out[i]->renID);
        std::sort(rens.begin(), rens.end());
        return rens;
    }
    RenID ren = 0;
    AIComp* ai = nullptr;
};

TEST_F(AISearchTest, LooseObjectsPassOverWhatWasLetGoLatelyOrIsCarriedAndTheHeldOneComesAlone)
{
    const RenID a = Loose("a", Vec4(2, 0, 0, 1));
    const RenID b = Loose("b", Vec4(0, 0, 3, 1));
    const RenID c = Loose("c", Vec4(-4, 0, 0, 1));
    const RenID far = Loose("far", Vec4(40, 0, 0, 1));
    const RenID plain = Make("plain", Vec4(1, 0, 1, 1), kSocial);   // no loose-object attribute
    gpPhysicsManager->GetOrCreatePhysicsComp(plain);
    EXPECT_EQ(Found(0.0f, 10.0f), (std::vector<RenID>{a, b, c}));
    EXPECT_EQ(Found(2.5f, 10.0f), (std::vector<RenID>{b, c})) << "nearer than the least range";

    // Let go by itself 1.9 s ago: passed over; 2 s ago: found again.
    ai->lastReleased = b;
    ai->lastReleaseTime = gEngineGameTime - 1.9f;
    EXPECT_EQ(Found(0.0f, 10.0f), (std::vector<RenID>{a, c}));
    ai->lastReleaseTime = gEngineGameTime - 2.0f;
    EXPECT_EQ(Found(0.0f, 10.0f), (std::vector<RenID>{a, b, c}));

    // What its own character carries (a grapple's victim on its bone) is not
    // loose, and is found again once it is let go.
    CharacterOf(ren)->carriedRen = b;
    EXPECT_FALSE(ai->IsUsableLooseObject(PhysicsOf(b), 10.0f));
    EXPECT_EQ(Found(0.0f, 10.0f), (std::vector<RenID>{a, c}));
    CharacterOf(ren)->carriedRen = 0;
    EXPECT_TRUE(ai->IsUsableLooseObject(PhysicsOf(b), 10.0f));

    // Dropped by anybody under 10 s ago: not usable; another AI's hold: passed over.
    EXPECT_TRUE(AIComp::MarkDropped(a));
    EXPECT_FALSE(ai->IsUsableLooseObject(PhysicsOf(a), 10.0f));
    EXPECT_TRUE(AIComp::AddZeroGHolder(12345, c));
    EXPECT_EQ(Found(0.0f, 10.0f), (std::vector<RenID>{b}));
    Advance(10.0f);
    EXPECT_TRUE(ai->IsUsableLooseObject(PhysicsOf(a), 10.0f));
    EXPECT_FALSE(ai->IsUsableLooseObject(PhysicsOf(far), 10.0f)) << "beyond 1.5 × the range";
    EXPECT_TRUE(ai->IsUsableLooseObject(PhysicsOf(far), 30.0f));

    // Holding one, it gets that one alone, at any distance.
    ai->heldObject = far;
    EXPECT_EQ(Found(0.0f, 1.0f), (std::vector<RenID>{far}));
    ai->heldObject = 0;
}

TEST_F(AISearchTest, TheObjectToThrowIsNeverItsTargetNorACharacter)
{
    const RenID crate = Loose("crate", Vec4(0, 0, 8, 1));
    const RenID target = Loose("target", Vec4(0, 0, 4, 1));
    const RenID walker = Loose("walker", Vec4(0.5f, 0, 3, 1));
    PhysicsOf(walker)->CreateCharacter(RenGetMatrix(walker)->matrix);
    const RenID heavy = Loose("anvil", Vec4(-0.5f, 0, 3, 1), 5);     // massive: out of 3..4
    const RenID behind = Loose("behind", Vec4(0, 0, -3, 1));          // outside the view
    (void)heavy, (void)behind;
    ai->target = target;
    ASSERT_TRUE(PhysicsOf(walker)->HasCharacter());
    EXPECT_EQ(ai->FindObjectToThrow(3, 4, 1.0f, 26.0f, 1.5707964f, 1.5707964f), crate);
    // Through the handler the scripts call.
    ASSERT_NE(GetAIScriptHandler(), nullptr);
    EXPECT_EQ(GetAIScriptHandler()->FindObjectToThrow(ren), crate);
    ai->target = crate;
    EXPECT_EQ(ai->FindObjectToThrow(3, 4, 1.0f, 26.0f, 1.5707964f, 1.5707964f), target);
}

TEST_F(AISearchTest, AJumpCloserNeedsItsTargetWithin45AndJumpsAwayTurnLessFartherOut)
{
    const RenID foe = Make("foe", Vec4(0, 0, 46, 1));
    ai->target = foe;
    Vec4 spot;
    EXPECT_FALSE(ai->FindJumpCloserPosition(5.0f, spot)) << "46 away";
    struct Case {
        float distance;
        float turn;
    };
    for (const Case c : {Case{0.0f, 3.14159265f}, Case{0.5f, 3.14159265f}, Case{5.25f, 3.14159265f - 0.5f * 2.3561945f},
                         Case{10.0f, 0.7853982f}, Case{30.0f, 0.7853982f}})
        EXPECT_NEAR(JumpAwayLargestTurn(c.distance), c.turn, 1e-5f) << c.distance;
}


TEST_F(AISearchTest, AnAbilityWithoutAMoveSetSignalIsPossibleAndOneWithASignalNeedsAnExit)
{
    Ability* plain = Def("plain");
    plain->mStartEvent.strMoveSetSignal = 0;
    EXPECT_TRUE(AIConfirmAbilityPossible(ren, AbilityKey("plain")));
    EXPECT_FALSE(AIConfirmAbilityPossible(ren, AbilityAssetKey())) << "no ability";
    plain->mStartEvent.strMoveSetSignal = kIn_ScriptAnimation;   // no state of "main" leaves on it
    EXPECT_FALSE(AIConfirmAbilityPossible(ren, AbilityKey("plain")));
    ASSERT_NE(GetAIScriptHandler(), nullptr);
    EXPECT_FALSE(GetAIScriptHandler()->IsAbilityPossible(ren, AbilityKey("plain")));
    plain->mStartEvent.strMoveSetSignal = 0;
    EXPECT_TRUE(GetAIScriptHandler()->IsAbilityPossible(ren, AbilityKey("plain")));
}

} // namespace
