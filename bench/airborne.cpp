// One frame of 50 flung characters' airborne reactions over the behaviour
// glue's recording stand-in, in a room of 100 boxes: each character's trunk,
// upper spine and hands are moving boxes of a real physics world, so the
// reaction's probe rays (the height above the ground, the time to the next
// impact, the hands' ledge search every quarter second) are cast for real
// against the floor and the boxes around. The parts fly along falling paths
// and start over once down; a reaction that ends (landed, struck, hanging
// on) is entered again at once, so the crowd stays in the air.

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

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kCharacters = 50;
constexpr int kBoxes = 100;

// A box of half-extent h: fixed (the floor and the room's boxes) or keyframed
// with a velocity (a flung character's part).
MorvekPhysicsEntity_Havok* BenchBox(MorvekPhysicsWorld_Havok& world, hkVector4 const& at, hkVector4 const& half, bool fixed,
                                    hkVector4 const& velocity, Morvek::RenID owner)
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
    world.AddEntity(entity);
    return entity;
}

struct Flung {
    Flung()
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
        const hkVector4 still(0, 0, 0);
        bodies.emplace_back(BenchBox(*world, hkVector4(0, -0.5f, 0), hkVector4(40, 0.5f, 40), true, still, 0));
        // The room's boxes: a grid of crates, half a metre to two metres high.
        for (int i = 0; i < kBoxes; ++i) {
            const float x = float(i % 10) * 3.0f - 15.0f, z = float(i / 10) * 3.0f - 15.0f, h = 0.25f + 0.75f * float(i % 3) * 0.5f;
            bodies.emplace_back(BenchBox(*world, hkVector4(x + 1.5f, h, z + 1.5f), hkVector4(0.5f, h, 0.5f), true, still, 0));
        }
        for (int i = 0; i < kCharacters; ++i) {
            const float x = float(i % 10) * 3.0f - 15.0f, z = float(i / 10) * 6.0f - 15.0f, y = 1.0f + float(i % 4) * 0.6f;
            // flung across the room, some rising, some falling
            const hkVector4 velocity(4.0f + float(i % 3), float(i % 5) - 2.5f, float(i % 7) * 0.5f - 1.5f);
            const Morvek::RenID ren = Morvek::RenCreate("flung", 0)->renID;
            Morvek::gpLocationManager->GetOrCreateLocationComp(ren);
            Morvek::gpAnimationManager->CreateAnimationComp(ren, 0);
            Morvek::AnimationComp* anim = Morvek::gpAnimationManager->GetAnimationComp(ren);
            anim->choreManager = Morvek::ChoreManager::Create(ren, "");
            characters.push_back(std::make_unique<BehaviorSklMgr>());
            BehaviorGlueFake::Init(*characters.back(), NameCrc("MaleAverage"));
            anim->behaviorCharacter = characters.back().get();
            struct Part {
                const char* bone;
                float dx, dy;
            };
            for (const Part& p : {Part{"Spine[0]", 0, 0}, Part{"spine[3]", 0, 0.4f}, Part{"lHand[0]", 0.3f, 0.2f},
                                  Part{"rHand[0]", -0.3f, 0.2f}}) {
                bodies.emplace_back(
                    BenchBox(*world, hkVector4(x + p.dx, y + p.dy, z), hkVector4(0.08f, 0.08f, 0.08f), false, velocity, ren));
                characters.back()->AddPart(NameCrc(p.bone), bodies.back().get());
                flying.push_back({bodies.back()->GetRigidBody(), hkVector4(x + p.dx, y + p.dy, z), velocity});
            }
            anim->StartBehavior(NameCrc("Flail"), nullptr, true, false);  // driven from the start
            Morvek::gpEventManager->CreateEventComp(ren);
            moveSets.push_back(std::make_unique<Morvek::MoveSetComp>(ren));
            Morvek::gpEventManager->GetEventComp(ren)->Bind(moveSets.back().get());
            comps.push_back(anim);
            Morvek::ReactionDefData def;
            def.reaction = NameCrc("Airborne");
            micro.push_back(std::make_unique<Morvek::MicroStateReaction>(ren, def));
            micro.back()->OnEnterState();
        }
    }
    ~Flung()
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
        Morvek::SetReactionFunction(Morvek::FindReactionType(NameCrc("Airborne")), nullptr);
    }
    // The parts move along their paths (falling under gravity) and start
    // over once a trunk is down or across the room, so each reaction flies,
    // braces and strikes in turn; the world itself is not stepped.
    void Move()
    {
        for (size_t i = 0; i < flying.size(); i += 4) {
            const bool over = flying[i].body->getPosition()(1) < 0.3f || flying[i].body->getPosition()(0) > 20.0f;
            for (size_t k = i; k < i + 4; ++k) {
                Path& p = flying[k];
                if (over) {
                    p.body->setPosition(p.start);
                    p.body->setLinearVelocity(p.launch);
                    continue;
                }
                hkVector4 v = p.body->getLinearVelocity();
                v(1) -= 9.8f * gEngineFrameTime;
                hkVector4 at = p.body->getPosition();
                at.setAddMul4(at, v, gEngineFrameTime);
                p.body->setPosition(at);
                p.body->setLinearVelocity(v);
            }
        }
    }
    void Frame()
    {
        ++gEngineFrameCount;
        Move();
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
    struct Path {
        hkpRigidBody* body;
        hkVector4 start, launch;
    };
    std::vector<Path> flying;  // four parts a character, trunk first
    std::vector<std::unique_ptr<BehaviorSklMgr>> characters;
    std::vector<std::unique_ptr<Morvek::MoveSetComp>> moveSets;
    std::vector<Morvek::AnimationComp*> comps;
    std::vector<std::unique_ptr<Morvek::MicroStateReaction>> micro;
};

void BM_AirborneReactions50(benchmark::State& state)
{
    gEngineFrameTime = 1.0f / 30.0f;
    Flung crowd;
    for (int i = 0; i < 10; ++i)
        crowd.Frame();  // past the first starts
    const size_t before = BehaviorGlueFake::Get().starts.size();
    for (auto _ : state)
        crowd.Frame();
    state.SetItemsProcessed(state.iterations() * kCharacters);
    // the behaviours the reactions start a frame: they fly, brace and land in turn
    state.counters["starts/frame"] =
        double(BehaviorGlueFake::Get().starts.size() - before) / double(std::max<int64_t>(state.iterations(), 1));
    gEngineFrameTime = 0.0f;
}
BENCHMARK(BM_AirborneReactions50)->Unit(benchmark::kMicrosecond);

} // namespace
