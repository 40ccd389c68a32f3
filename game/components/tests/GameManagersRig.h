// The managers a game component needs in a test, with a physics world:
// game, character, player, animation and physics managers, the message
// manager, the game's component class and a clean set of service slots.
// Start after the fixture's own set-up, stop before its tear-down.
#pragma once

#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"

#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace GameTest {

struct GameManagersRig {
    void Start()
    {
        Morvek::RegisterCharacterAttribSchema();
        havok = std::make_unique<MorvekPhysicsManager_Havok>();
        stack.resize(1 << 20);
        ASSERT_TRUE(havok->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        MorvekResetEngineTime();
        Morvek::ResetQuorvaneServices();
        Morvek::ResetGameCompHooks();
        Morvek::InstallGameQuorvaneComp();
        Morvek::gpGameMessageMgr = new Morvek::GameMessageMgr;
        Morvek::gpGameManager = new Morvek::GameManager;
        Morvek::gpCharacterManager = new Morvek::CharacterManager;
        Morvek::gpPlayerManager = new Morvek::PlayerManager;
        Morvek::gpAnimationManager = new Morvek::AnimationManager;
        Morvek::gpPhysicsManager = new Morvek::PhysicsManager;
    }
    void Stop()
    {
        delete Morvek::gpGameManager;   // body-damage listeners leave the physics components first
        Morvek::gpGameManager = nullptr;
        delete Morvek::gpPhysicsManager;
        Morvek::gpPhysicsManager = nullptr;
        delete Morvek::gpAnimationManager;
        Morvek::gpAnimationManager = nullptr;
        delete Morvek::gpCharacterManager;
        Morvek::gpCharacterManager = nullptr;
        delete Morvek::gpPlayerManager;
        Morvek::gpPlayerManager = nullptr;
        delete Morvek::gpGameMessageMgr;
        Morvek::gpGameMessageMgr = nullptr;
        Morvek::SetGameCompFactory(nullptr, 0);
        Morvek::ResetGameCompHooks();
        Morvek::ResetQuorvaneServices();
        havok.reset();   // destroys the world and every body left in it
        world = nullptr;
    }

    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> havok;
    MorvekPhysicsWorld_Havok* world = nullptr;
};

} // namespace GameTest
