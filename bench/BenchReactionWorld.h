#pragma once
// The world the reaction benchmarks run their characters in: a physics world
// with the collision system's hooks, the location, animation and event
// managers, every reaction function, and the behaviour glue's recording
// stand-in with a number of free bodies. A character has an animation
// component with a chore manager, a behaviour character whose parts are
// keyframed boxes, a move set and a reaction micro state; the world is never
// stepped, so the parts go where the benchmark puts them.
#include "game/behaviours/tests/BehaviorGlueFake.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenHooks.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MicroState.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/reactions/ReactionTable.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <memory>
#include <vector>

namespace bench_support {

class ReactionWorld {
public:
    explicit ReactionWorld(int freeBodies)
    {
        Morvek::ResetRenHooks();
        Morvek::RenInitTable(false);
        BehaviorGlueFake::Bind();
        BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = int32_t(freeBodies);
        world = std::make_unique<MorvekPhysicsWorld_Havok>();
        world->InitDefault();
        CollisionSystem::Hooks hooks;
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* e) { return e ? Morvek::RenGetRecord(e->owner) : nullptr; };
        hooks.renOfHandle = [](uint32_t ren) { return Morvek::RenGetRecord(ren); };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(world.get());
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpAnimationManager = new Morvek::AnimationManager;
        Morvek::gpEventManager = new Morvek::EventManager;
        Morvek::InstallReactionFunctions();
    }
    ~ReactionWorld()
    {
        micro.clear();
        for (Morvek::AnimationComp* anim : comps)
            anim->behaviorCharacter = nullptr;
        delete Morvek::gpEventManager;
        Morvek::gpEventManager = nullptr;
        moveSets.clear();
        delete Morvek::gpAnimationManager;
        Morvek::gpAnimationManager = nullptr;
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        characters.clear();
        for (auto& body : bodies)
            world->RemoveEntity(body.get());
        bodies.clear();
        CollisionSystem::SetWorld(nullptr);
        CollisionSystem::SetHooks(CollisionSystem::Hooks());
        world.reset();
        BehaviorGlueFake::Unbind();
        Morvek::RenDisposeTable();
        Morvek::ResetRenHooks();
        for (int i = 0; i < Morvek::kReactionTypeCount; ++i)
            Morvek::SetReactionFunction(i, nullptr);
    }
    ReactionWorld(const ReactionWorld&) = delete;
    ReactionWorld& operator=(const ReactionWorld&) = delete;

    // A box of half-extents half: fixed (a floor, a crate) or keyframed with
    // a velocity (a character's part), owned by owner.
    hkpRigidBody* AddBox(const hkVector4& at, const hkVector4& half, bool fixed, const hkVector4& velocity,
                         Morvek::RenID owner)
    {
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(half, 0.0f);
        info.m_shape = shape;
        info.m_position = at;
        info.m_mass = 10.0f;
        info.m_motionType = fixed ? hkpMotion::MOTION_FIXED : hkpMotion::MOTION_KEYFRAMED;
        info.m_linearVelocity = velocity;
        auto* entity = new MorvekPhysicsEntity_Havok(nullptr, new hkpRigidBody(info));
        shape->removeReference();
        entity->SetTypeFlags(fixed ? 0x1u : 0x4u);
        entity->owner = owner;
        world->AddEntity(entity);
        bodies.emplace_back(entity);
        return entity->GetRigidBody();
    }
    // A character with its animation component, chore manager and behaviour
    // character of the "MaleAverage" body; its parts come next.
    Morvek::RenID AddCharacter(const char* name)
    {
        const Morvek::RenID ren = Morvek::RenCreate(name, 0)->renID;
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren);
        Morvek::gpAnimationManager->CreateAnimationComp(ren, 0);
        Morvek::AnimationComp* anim = Morvek::gpAnimationManager->GetAnimationComp(ren);
        anim->choreManager = Morvek::ChoreManager::Create(ren, "");
        characters.push_back(std::make_unique<BehaviorSklMgr>());
        BehaviorGlueFake::Init(*characters.back(), NameCrc("MaleAverage"));
        anim->behaviorCharacter = characters.back().get();
        comps.push_back(anim);
        return ren;
    }
    // A keyframed part of the last character added, at its bone.
    hkpRigidBody* AddPart(Morvek::RenID ren, const char* bone, const hkVector4& at, const hkVector4& half,
                          const hkVector4& velocity)
    {
        hkpRigidBody* body = AddBox(at, half, false, velocity, ren);
        characters.back()->AddPart(NameCrc(bone), bodies.back().get());
        return body;
    }
    // The last character added, driven by a flail from the start, enters the
    // reaction of that name through its move set's micro state.
    void StartReaction(Morvek::RenID ren, const char* reaction)
    {
        comps.back()->StartBehavior(NameCrc("Flail"), nullptr, true, false);
        Morvek::gpEventManager->CreateEventComp(ren);
        moveSets.push_back(std::make_unique<Morvek::MoveSetComp>(ren));
        Morvek::gpEventManager->GetEventComp(ren)->Bind(moveSets.back().get());
        Morvek::ReactionDefData def;
        def.reaction = NameCrc(reaction);
        micro.push_back(std::make_unique<Morvek::MicroStateReaction>(ren, def));
        micro.back()->OnEnterState();
    }
    // A frame of every reaction; one that finishes is entered again at once,
    // so the mix stays the same from frame to frame.
    void UpdateReactions()
    {
        ++gEngineFrameCount;
        for (auto& m : micro) {
            m->OnUpdateState();
            if (m->finished) {
                m->OnExitState();
                m->OnEnterState();
            }
        }
    }

private:
    std::unique_ptr<MorvekPhysicsWorld_Havok> world;
    std::vector<std::unique_ptr<MorvekPhysicsEntity_Havok>> bodies;
    std::vector<std::unique_ptr<BehaviorSklMgr>> characters;
    std::vector<std::unique_ptr<Morvek::MoveSetComp>> moveSets;
    std::vector<Morvek::AnimationComp*> comps;
    std::vector<std::unique_ptr<Morvek::MicroStateReaction>> micro;
};

} // namespace bench_support
