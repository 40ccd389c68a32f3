// A character for the reactions that play chores: an entity of a real
// physics world with an animation component over a chore set of the test's
// blocks, a behaviour character of the glue's stand-in whose parts are
// keyframed boxes of that world, an event component with its move set, and
// a character component.
#pragma once

#include "animation/core/tests/PlaybackTestSupport.h"
#include "game/behaviours/tests/BehaviorGlueFake.h"
#include "animation/gamelayer/tests/PhysicalWorldSupport.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/RenAttribs.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/reactions/ReactionChores.h"
#include "game/reactions/ReactionTable.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ReactionChoreTests {

using PhysicalWorldSupport::Vec4;
using PhysicalWorldSupport::World;

class ReactionChoreFixture : public PlaybackTest::PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        RegisterSchemaGameAnim();
        RegisterSchemaActor();
        Morvek::RegisterCharacterAttribSchema();
        Morvek::RegisterGameAnimationDefCallbacks();
        Morvek::GetChoreManagerServices() = {};
        // Copied out before the next line empties the services, because TearDown() puts this copy
        // back.
        mSavedServices = Morvek::GetAnimationCompServices();
        Morvek::GetAnimationCompServices() = {};
        // A failed ASSERT returns from SetUp() here, so the managers and the glue below are not
        // set up without a world.
        ASSERT_TRUE(mWorld.Init());
        mManager = std::make_unique<Morvek::AnimationManager>();
        mManager->physicsWorld = mWorld.world;
        Morvek::gpAnimationManager = mManager.get();
        Morvek::gpEventManager = new Morvek::EventManager;
        Morvek::gpCharacterManager = new Morvek::CharacterManager;
        BehaviorGlueFake::Bind();
        // Keyed by the same name that Character() passes to Init(), so this count of free bodies
        // applies to the characters made there.
        BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 8;
        gEngineFrameTime = 0.1f;
    }
    void TearDown() override
    {
        // The move sets go while the event manager still exists, since its components were bound
        // to them by raw pointer.
        for (auto& moveSet : mMoveSets)
            moveSet.reset();
        delete Morvek::gpCharacterManager;
        Morvek::gpCharacterManager = nullptr;
        delete Morvek::gpEventManager;
        Morvek::gpEventManager = nullptr;
        // This has to come before DestroyAll(), which ends the components that mComps points to.
        // Clearing the pointer keeps them from reaching a character that mCharacters owns.
        for (Morvek::AnimationComp* comp : mComps)
            comp->behaviorCharacter = nullptr;  // the test's own
        mManager->DestroyAll();
        Morvek::gpAnimationManager = nullptr;
        mManager.reset();
        // A part may already have left the world during a test, so only those still in one are
        // removed. It happens before the wrappers are freed and the world shuts down.
        for (auto& part : mParts)
            if (part->GetWorld())
                part->GetWorld()->RemoveEntity(part.get());
        mParts.clear();
        mWorld.Shutdown();
        BehaviorGlueFake::Unbind();
        Morvek::GetAnimationCompServices() = mSavedServices;
        gEngineFrameTime = 0.0f;
        PlaybackFixture::TearDown();
    }
    // Overrides the base fixture's factory so that the chores hold game-layer blocks instead of
    // plain playback blocks.
    PlaybackTest::Block* NewBlock() override { return new Morvek::GameAnimBlock("DT_RANIM_GAME_BLOCK"); }

    // A chore of the set with blocks of the lengths given (seconds; a
    // negative length: a one-second loop). Before the first character.
    void AddChore(const char* chore, std::vector<std::pair<const char*, float>> const& blocks)
    {
        PlaybackTest::Chore* saved = mChore;
        // mChore is the base fixture's current chore. It points to the new one while the blocks
        // are made, and is put back at the end so that later base helpers carry on with the chore
        // they had.
        mChore = new PlaybackTest::Chore();
        mChore->SetName(chore);
        mSet->AddChore(mChore);
        for (auto const& [name, length] : blocks) {
            const std::string clip = std::string(chore) + "_" + name;
            // For example, chore "Hit" with {"A", -1.0f} writes a one-second clip "Hit_A" and
            // passes -1 as the last argument below, while {"A", 0.5f} writes half a second and
            // passes 1. The size of a negative length is ignored.
            const float seconds = length < 0.0f ? 1.0f : length;
            WriteClip(clip.c_str(), seconds, 1.0f);
            MakeBlock(name, {clip.c_str()}, {seconds}, length < 0.0f ? -1 : 1);
        }
        mChore = saved;
    }
    // A character at the point with a chore manager, a behaviour
    // character, an event component bound to a move set and a character component.
    Morvek::AnimationComp* Character(const char* name, Vec4 const& at)
    {
        const Morvek::RenID ren = mWorld.Entity(name, at);
        // Set before the component is created, so that the set's name is already on the entity
        // when creation looks for it.
        Morvek::RenAttribSetString(ren, NameCrc("animation_resource"), PlaybackTest::kSetName);
        mManager->CreateAnimationComp(ren, 0);
        Morvek::AnimationComp* comp = mManager->GetAnimationComp(ren);
        EXPECT_NE(comp->choreManager, nullptr);
        comp->choreManager->SetSkeleton(mChain.skeleton.get(), nullptr);
        // Held through unique_ptr so that the address given to the component stays valid when the
        // vector grows. The move sets below are held that way for the same reason.
        mCharacters.push_back(std::make_unique<BehaviorSklMgr>());
        BehaviorGlueFake::Init(*mCharacters.back(), NameCrc("MaleAverage"));
        comp->behaviorCharacter = mCharacters.back().get();
        mComps.push_back(comp);
        Morvek::gpEventManager->CreateEventComp(ren);
        mMoveSets.push_back(std::make_unique<Morvek::MoveSetComp>(ren));
        // The component must exist before it can be bound, hence the create call two lines up.
        Morvek::gpEventManager->GetEventComp(ren)->Bind(mMoveSets.back().get());
        Morvek::gpCharacterManager->CreateCharacterComp(ren);
        return comp;
    }
    MorvekPhysicsEntity_Havok* AddPart(Morvek::AnimationComp* comp, const char* bone, Vec4 const& at,
                                       hkVector4 const& axis = hkVector4(1, 0, 0), float angle = 0.0f)
    {
        MorvekPhysicsEntity_Havok* body = CharacterRoom::TurnedBox(*mWorld.world, at.x, at.y, at.z, 0.05f, 0.05f, 0.05f,
                                                                   axis, angle, hkpMotion::MOTION_KEYFRAMED);
        body->owner = comp->owner;
        // The fixture owns the body from here on. The character gets only the raw pointer, under
        // the bone's name CRC.
        mParts.emplace_back(body);
        BehaviorSklMgr::Of(comp->behaviorCharacter)->AddPart(NameCrc(bone), body);
        return body;
    }
    // A behaviour takes the body, so that it counts as driven.
    static void Drive(Morvek::AnimationComp* comp)
    {
        // A failing ASSERT leaves only this helper, not the test that called it, so a test may run
        // on with an undriven body.
        ASSERT_TRUE(comp->StartBehavior(NameCrc("Flail"), nullptr, true, false));
        ASSERT_TRUE(comp->IsBehaviorActiveAndDriving());
    }
    static void Animate(Morvek::AnimationComp* comp, float dt)
    {
        // The time step goes to the chore manager alone; gEngineFrameTime keeps whatever value
        // SetUp() or the test gave it.
        comp->choreManager->StartUpdate(dt);
        comp->choreManager->Step(nullptr);
    }
    static Morvek::EventComp* Events(Morvek::RenID ren) { return Morvek::gpEventManager->GetEventComp(ren); }
    // Returns a reference into the live component, so a test can write the lock state as well as
    // read it.
    static Morvek::VurorLockState& Lock(Morvek::RenID ren)
    {
        return Morvek::gpCharacterManager->GetCharacterComp(ren)->vurorLock;
    }
    bool OutBit(Morvek::RenID ren, int id) const
    {
        for (auto const& moveSet : mMoveSets)
            if (moveSet->owner == ren)
                return (moveSet->Layer(Morvek::MoveSetComp::kMainLayer).outSignals[id / 32] >> (id % 32)) & 1u;
        return false;
    }

    World mWorld;
    std::unique_ptr<Morvek::AnimationManager> mManager;
    Morvek::AnimationCompServices mSavedServices;
    std::vector<std::unique_ptr<MorvekPhysicsEntity_Havok>> mParts;
    std::vector<std::unique_ptr<BehaviorSklMgr>> mCharacters;
    // Not owned: the components belong to mManager and are gone after DestroyAll().
    std::vector<Morvek::AnimationComp*> mComps;
    std::vector<std::unique_ptr<Morvek::MoveSetComp>> mMoveSets;
};

} // namespace ReactionChoreTests
