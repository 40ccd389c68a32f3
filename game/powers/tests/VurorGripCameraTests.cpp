// The grip under the engine's own game camera: a throw away from the camera
// offers the player's payoff camera on a thrown character, a throw toward it
// lets the view go from the object.

#include "game/powers/tests/GripTestSupport.h"

#include "game/camera/GameCamera.h"
#include "game/player/PlayerManager.h"

#include "engine/root/EngineStartupOptions.h"
#include "engine/root/MorvekEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using GripTestSupport::GripTest;
using Morvek::RenID;
using Morvek::VurorGripParams;
using Morvek::VurorGripThrowRequest;

std::vector<std::pair<RenID, RenID>>* gPayoffs = nullptr;

class GripCameraTest : public GripTest {
protected:
    void SetUp() override
    {
        GripTest::SetUp();
        engine = gpMorvekEngine;   // the world fixture's
        ASSERT_NE(engine, nullptr);
        engine->cameras.Create(Morvek::EngineStartupOptions{});   // answers whether two players share the screen
        camera = engine->GetActiveCamera();
        ASSERT_NE(camera, nullptr);
        gPayoffs = &payoffs;
        Morvek::GetQuorvaneServices().tryStartPayoffCamera = [](RenID player, RenID target) {
            gPayoffs->emplace_back(player, target);
        };
        Morvek::gpPlayerManager = &players;
    }
    void TearDown() override
    {
        players.DestroyAll();
        Morvek::gpPlayerManager = nullptr;
        gPayoffs = nullptr;
        if (engine)
            engine->cameras.Destroy();
        GripTest::TearDown();
    }
    // The camera behind the scene, looking along +z (a new player takes the camera over).
    void LookAlongZ()
    {
        camera->SetEye(VintraMath::Vec4(0, 3, -10, 1));
        camera->SetTarget(VintraMath::Vec4(0, 3, 0, 1));
        ASSERT_GT(camera->GetFwd()[2], 0.99f);
    }
    // The character thrown along the direction, at the target when one is given.
    int Throw(RenID victim, const VintraMath::Vec4& direction, RenID target = 0)
    {
        const int slot = Grab(victim);
        grip->HoldSlot(slot);
        VurorGripThrowRequest request;
        request.useGivenDirection = true;
        request.direction = direction;
        request.target = target;
        request.maxFlightTime = 10.0f;
        grip->ThrowSlot(slot, request);
        return slot;
    }

    MorvekEngine* engine = nullptr;
    Morvek::GameCamera* camera = nullptr;
    Morvek::PlayerManager players;
    std::vector<std::pair<RenID, RenID>> payoffs;
};

TEST_F(GripCameraTest, AThrowAwayFromTheCameraOffersThePayoffAndOneTowardItDropsTheFocus)
{
    struct Case {
        const char* what;
        bool playerOwner;
        float z;          // the throw's way along the camera's view
        bool atTarget;
        bool payoff, focusKept;
    } const cases[] = {
        {"the player throws away", true, 1.0f, false, true, true},
        {"the player throws at a target away", true, 1.0f, true, true, true},
        {"the player throws toward the camera", true, -1.0f, false, false, false},
        {"the player throws at a target toward the camera", true, -1.0f, true, false, false},
        {"an AI throws away", false, 1.0f, false, false, true},
    };
    const RenID far = Make("far", VintraMath::Vec4(0, 0, 20, 1));
    const RenID near = Make("near", VintraMath::Vec4(0, 0, -20, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.playerOwner)
            players.GetOrCreateComp(owner, 0);
        else
            players.DestroyAll();
        LookAlongZ();
        payoffs.clear();
        const RenID victim = MakeCharacter(c.what, true);
        const int slot = Throw(victim, VintraMath::Vec4(0, 0, c.z), c.atTarget ? (c.z > 0 ? far : near) : 0);
        ASSERT_EQ(grip->focus, victim);
        Think(1);
        ASSERT_EQ(payoffs.size(), c.payoff ? 1u : 0u);
        if (c.payoff) {
            EXPECT_EQ(payoffs[0].first, owner);
            EXPECT_EQ(payoffs[0].second, victim);
        }
        EXPECT_EQ(grip->focus, c.focusKept ? victim : 0u);
        if (c.atTarget) {
            EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kThrownAtTarget);
            Think(1);   // flying on: the facing is checked again, the payoff not offered again
            EXPECT_EQ(payoffs.size(), c.payoff ? 1u : 0u);
        }
        grip->slots[slot].Invalidate();
    }
}

} // namespace
