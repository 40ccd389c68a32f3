// What the game's start-up binds for the entity table: a collision result
// names the entity of the body it hit, else of the character it hit.
#include "game/hooks/OwnerBindings.h"

#include "engine/entity/Ren.h"
#include "engine/entity/RenHooks.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include <gtest/gtest.h>

namespace {

using Morvek::Ren;
using Morvek::RenID;

TEST(OwnerBindings, ACollisionResultNamesTheEntityOfTheBodyItHitElseOfTheCharacterItHit)
{
    Morvek::RenInitTable(false);
    const Morvek::RenSubsystemHooks saved = Morvek::GetRenHooks();
    GameHooks::BindOwnerServices();
    Morvek::PhysicsManager physics;
    Morvek::PhysicsManager* savedPhysics = Morvek::gpPhysicsManager;
    Morvek::gpPhysicsManager = &physics;
    Ren* crate = Morvek::RenCreate("crate", 0);
    Ren* walker = Morvek::RenCreate("walker", 0);
    MorvekPhysicsEntity_Base crateBody;
    crateBody.owner = crate->renID;
    auto* walkerBody = new MorvekPhysicsEntity_Base;   // its physics component owns it
    walkerBody->owner = walker->renID;
    physics.GetOrCreatePhysicsComp(walker->renID)->bodies.push_back({walkerBody, 1u, -1, 1});
    MorvekPhysicsPhantomObject walkerCharacter;
    walkerCharacter.owner = walker->renID;

    CollisionSystem::CollisionResult body, character, both, nothing;
    body.entity = &crateBody;
    character.character = &walkerCharacter;
    both.entity = &crateBody;
    both.character = &walkerCharacter;
    EXPECT_EQ(Morvek::RenRecordFromCollisionResult(&body), crate);
    EXPECT_EQ(Morvek::RenRecordFromCollisionResult(&character), walker) << "through the character's owner's body";
    EXPECT_EQ(Morvek::RenRecordFromCollisionResult(&both), crate) << "the body first";
    EXPECT_EQ(Morvek::RenRecordFromCollisionResult(&nothing), nullptr);
    Morvek::RenDestroy(crate->renID);
    EXPECT_EQ(Morvek::RenRecordFromCollisionResult(&body), nullptr) << "a body whose entity is gone names none";

    physics.DestroyAllComps();
    Morvek::RenDestroyAll(false);
    Morvek::gpPhysicsManager = savedPhysics;
    Morvek::GetRenHooks() = saved;
}

} // namespace
