// 200 AIs standing on a floor of the physics world, each aiming at a foe
// and touched by 20 moving props in a frame: the react step (support cast,
// balance, signals), the aim refresh and the contact scan (the listener's
// 20 records, then the recorded contact's processing). Target: at most
// 0.5 ms per frame for the three together.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIListener.h"
#include "game/ai/AIManager.h"
#include "game/components/SocialManager.h"
#include "game/schemas/GameSchemas.h"

#include "animation/gamelayer/AnimationManager.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/RenAttribs.h"
#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;

// One hand-built test world is filled once with a floor, props and a ring of AIs, then stepped
// frame by frame with the same objects. Contacts are not left to the simulation but passed
// straight to each AI's listener, so the load is the same every frame. Only the loop over the AIs
// is on the clock; setup and world stepping stay outside it.
constexpr int kAIs = 200;
constexpr int kTouching = 20;

// Uses a test fixture as a plain object, so Open and Close call SetUp and TearDown themselves and
// TestBody only needs to exist.
class PhysicalWorld : public GameTestWorld::AbilityWorld {
public:
    void TestBody() override {}
    void Open()
    {
        SetUp();
        RegisterAIAttribSchema();
        BindAIServices();
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(hkVector4(100.0f, 0.5f, 100.0f), 0.0f);
        info.m_shape = shape;
        // The box's half height is 0.5, so a centre at y = -0.5 puts the top face at y = 0. Its
        // half width of 100 covers the widest AI ring, at radius 26.
        info.m_position = hkVector4(0.0f, -0.5f, 0.0f);
        info.m_motionType = hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        // The body holds its own reference to the shape, so the one from new is given up here.
        shape->removeReference();
        floor = std::make_unique<MorvekPhysicsEntity_Havok>(nullptr, body);
        floor->SetTypeFlags(MorvekCollisionFlags::kStatic);
        rig.world->AddEntity(floor.get());
        foe = Make("foe", Vec4(0, 0, 0, 1), kCharacter | kSocial);
        // The props start in a row at z = 50, clear of the AIs, which are placed at most 26 from
        // the origin.
        for (int i = 0; i < kTouching; ++i) {
            const RenID prop = Make(("prop" + std::to_string(i)).c_str(), Vec4(float(i), 0, 50, 1), kSocial);
            PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(prop);
            MorvekPhysics::SphereShapeDesc sphere;
            sphere.radius = 0.25f;
            MorvekPhysicsEntity_Base* ball = rig.world->CreateSphereBody(false, sphere, Vec4(float(i), 1, 50, 1));
            // Frame finds a prop's social component through this owner.
            ball->owner = prop;
            comp->bodies.push_back({ball, 1u, -1, 1});
            ball->SetCollisionTypeCountData(comp->typeCounts);
            static_cast<MorvekPhysicsEntity_Havok*>(ball)->GetRigidBody()->setLinearVelocity(hkVector4(3, 0, 0));
            social->GetSocialComp(prop)->SetLastAttacker(foe, 1);
            props.push_back(ball);
        }
        for (int i = 0; i < kAIs; ++i) {
            // 200 steps of 0.0314159 radians make one full turn, while the radius cycles through
            // 10, 14, 18, 22 and 26; AI 7, for instance, stands at radius 18.
            const float angle = float(i) * 0.0314159f;
            const float radius = 10.0f + float(i % 5) * 4.0f;
            const RenID id = Make(("ai" + std::to_string(i)).c_str(),
                                  Vec4(radius * std::sin(angle), 0.5f, radius * std::cos(angle), 1), kCharacter | kAI);
            gpAnimationManager->CreateAnimationComp(id, 0);
            aiManager->InitAIComp(id);
            // A body-only physics component (no walking character): its support is a cast down.
            PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(id);
            AIComp* ai = AI(id);
            ai->collisionListener = new AIQV07Listener(ai);
            physics->AddCollisionListener(ai->collisionListener);
            ai->takesCollisionDamage = true;
            ai->abilityData.target = ai->abilityData.secondaryTarget = foe;
            ai->SetAimFromAbility(AbilityKey("plain"));
            ais.push_back(ai);
        }
    }
    void Close()
    {
        // The floor is taken out of the world before the entity is destroyed, and both happen
        // before the fixture is torn down.
        rig.world->RemoveEntity(floor.get());
        floor.reset();
        TearDown();
    }
    // One frame of the three steps for every AI; the seconds they took.
    double Frame(float dt)
    {
        Advance(dt);
        for (MorvekPhysicsEntity_Base* prop : props)   // thrown just now: each contact goes the whole way
            social->GetSocialComp(prop->owner)->SetLastAttacker(foe, 1);
        MorvekPhysics::CollisionResult result;
        const auto start = std::chrono::steady_clock::now();
        for (AIComp* ai : ais) {
            ai->React();
            ai->RefreshAim(true);
            for (int i = 0; i < kTouching; ++i) {
                MorvekPhysics::CollisionData contact;
                contact.otherEntity = props[size_t(i)];
                contact.otherMass = 5.0f;
                // Speeds run from 1.0 for the first prop to 2.9 for the last, so each contact is
                // faster than the one before.
                contact.speed = 1.0f + 0.1f * float(i);
                ai->collisionListener->ContactCallback(contact, result, 0);
            }
            ai->ProcessRecordedCollision();
            // Clears the flag so the next frame's contacts start with nothing recorded;
            // recordedCollision itself is not reset here and is read after the run.
            ai->collisionRecorded = false;
        }
        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(end - start).count();
    }
    std::unique_ptr<MorvekPhysicsEntity_Havok> floor;
    RenID foe = 0;
    std::vector<MorvekPhysicsEntity_Base*> props;
    std::vector<AIComp*> ais;
};

void BM_AIReactAimAndContacts200(benchmark::State& state)
{
    PhysicalWorld world;
    world.Open();
    const float dt = 1.0f / 30.0f;
    for (int i = 0; i < 10; ++i)
        world.Frame(dt);
    for (auto _ : state)
        state.SetIterationTime(world.Frame(dt));
    int supported = 0, hits = 0;
    for (AIComp* ai : world.ais) {
        supported += ai->supported ? 1 : 0;
        // Processes the last frame's record once more, off the clock. An AI with no other entity
        // recorded is skipped, and each AI adds at most one hit, so the count cannot pass 200.
        hits += ai->recordedCollision.otherRen != 0 && ai->ProcessRecordedCollision() ? 1 : 0;
    }
    state.counters["supported"] = double(supported);
    state.counters["hits"] = double(hits);   // contacts that count as a hit and reach the damage step
    world.Close();
}
// Manual time makes the library use the seconds given to SetIterationTime; without it the world
// step in Frame would be counted too.
BENCHMARK(BM_AIReactAimAndContacts200)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
