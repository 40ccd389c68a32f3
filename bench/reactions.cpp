// One frame of 500 characters' reaction micro states over the behaviour
// glue's recording stand-in: a quarter each dying, knocked down, getting up
// and falling back with no body free. Each character has an animation
// component with a chore manager and two spine parts, keyframed boxes of a
// physics world over a floor, so the reactions' probe rays and body queries
// run for real. A reaction that finishes is entered again at once, so the
// crowd's mix stays the same from frame to frame.

#include "animation/gamelayer/tests/BehaviorGlueFake.h"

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

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kCharacters = 500;
const char* const kTypes[4] = {"Death", "Knockdown", "GetUp", "NoAgentsLeft"};

MorvekPhysicsEntity_Havok* BenchBox(MorvekPhysicsWorld_Havok& world, float x, float y, float z, float h, bool fixed,
                                    Morvek::RenID owner)
{
    hkpRigidBodyCinfo info;
    auto* shape = new hkpBoxShape(hkVector4(fixed ? 60.0f : h, h, fixed ? 60.0f : h), 0.0f);
    info.m_shape = shape;
    info.m_position = hkVector4(x, y, z);
    info.m_mass = 10.0f;
    info.m_motionType = fixed ? hkpMotion::MOTION_FIXED : hkpMotion::MOTION_KEYFRAMED;
    auto* entity = new MorvekPhysicsEntity_Havok(nullptr, new hkpRigidBody(info));
    shape->removeReference();
    entity->SetTypeFlags(fixed ? 0x1u : 0x4u);
    entity->owner = owner;
    world.AddEntity(entity);
    return entity;
}

struct Crowd {
    Crowd()
    {
        Morvek::ResetRenHooks();
        Morvek::RenInitTable(false);
        BehaviorGlueFake::Bind();
        BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = kCharacters;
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
        bodies.emplace_back(BenchBox(*world, 0, -0.5f, 0, 0.5f, true, 0));
        for (int i = 0; i < kCharacters; ++i) {
            const float x = float(i % 25) * 2.0f - 25.0f, z = float(i / 25) * 2.0f - 20.0f;
            const Morvek::RenID ren = Morvek::RenCreate("reacting", 0)->renID;
            Morvek::gpLocationManager->GetOrCreateLocationComp(ren);
            Morvek::gpAnimationManager->CreateAnimationComp(ren, 0);
            Morvek::AnimationComp* anim = Morvek::gpAnimationManager->GetAnimationComp(ren);
            anim->choreManager = Morvek::ChoreManager::Create(ren, "");
            characters.push_back(std::make_unique<BehaviorSklMgr>());
            BehaviorGlueFake::Init(*characters.back(), NameCrc("MaleAverage"));
            anim->behaviorCharacter = characters.back().get();
            for (const auto& [bone, y] : {std::pair{"Spine[0]", 0.9f}, std::pair{"Spine[3]", 1.3f}}) {
                bodies.emplace_back(BenchBox(*world, x, y, z, 0.05f, false, ren));
                characters.back()->AddPart(NameCrc(bone), bodies.back().get());
            }
            anim->StartBehavior(NameCrc("Flail"), nullptr, true, false);  // driven from the start
            Morvek::gpEventManager->CreateEventComp(ren);
            moveSets.push_back(std::make_unique<Morvek::MoveSetComp>(ren));
            Morvek::gpEventManager->GetEventComp(ren)->Bind(moveSets.back().get());
            comps.push_back(anim);
            Morvek::ReactionDefData def;
            def.reaction = NameCrc(kTypes[i % 4]);
            micro.push_back(std::make_unique<Morvek::MicroStateReaction>(ren, def));
            micro.back()->OnEnterState();
        }
    }
    ~Crowd()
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
        for (const char* type : kTypes)
            Morvek::SetReactionFunction(Morvek::FindReactionType(NameCrc(type)), nullptr);
    }
    void Frame()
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

    std::unique_ptr<MorvekPhysicsWorld_Havok> world;
    std::vector<std::unique_ptr<MorvekPhysicsEntity_Havok>> bodies;
    std::vector<std::unique_ptr<BehaviorSklMgr>> characters;
    std::vector<std::unique_ptr<Morvek::MoveSetComp>> moveSets;
    std::vector<Morvek::AnimationComp*> comps;
    std::vector<std::unique_ptr<Morvek::MicroStateReaction>> micro;
};

void BM_ReactionMicroStates500(benchmark::State& state)
{
    gEngineFrameTime = 1.0f / 30.0f;
    Crowd crowd;
    for (int i = 0; i < 10; ++i)
        crowd.Frame();  // past the first starts
    for (auto _ : state)
        crowd.Frame();
    state.SetItemsProcessed(state.iterations() * kCharacters);
    gEngineFrameTime = 0.0f;
}
BENCHMARK(BM_ReactionMicroStates500)->Unit(benchmark::kMicrosecond);

} // namespace

