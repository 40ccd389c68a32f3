// The behaviour kit as the game starts it: one context over the physics
// world, the host's services, the filter its bodies' pairs go through and
// its steps.
#include "game/behaviours/BehaviorKit.h"

#include "game/behaviours/BehaviorSklMgr.h"

#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/VurizizeCollision.h"
#include "sdk/vurizize/tests/KitTestSupport.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A started kit over a world of its own, ended with the test.
class BehaviorKitTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mWorld.InitDefault());
        BehaviorData::Initialize(&mWorld);  // no asset list here: the registry stays empty
        ASSERT_NE(BehaviorKit::GetContext(), nullptr);
    }
    void TearDown() override
    {
        // Must be given the world the kit was started with, since a shutdown for another world is
        // ignored. It runs while mWorld, a member of the fixture, is still alive.
        BehaviorData::Shutdown(&mWorld);
        EXPECT_EQ(BehaviorKit::GetContext(), nullptr);
    }

    MorvekPhysicsWorld_Havok mWorld;
};

TEST_F(BehaviorKitTest, ASecondInitialiseKeepsTheOneContext)
{
    ART::Context* first = BehaviorKit::GetContext();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(BehaviorKit::GetPlugin(), nullptr);  // registered before the context was initialised
    MorvekPhysicsWorld_Havok other;
    ASSERT_TRUE(other.InitDefault());
    // With a context already running this neither makes a second one nor moves the kit to the
    // other world, as the filter's world shows at the end.
    BehaviorData::Initialize(&other);
    EXPECT_EQ(BehaviorKit::GetContext(), first);
    BehaviorData::Shutdown(&other);  // not the kit's world: nothing ends
    EXPECT_EQ(BehaviorKit::GetContext(), first);
    EXPECT_EQ(BehaviorKit::GetCollisionFilter()->GetWorld(), &mWorld);
}

// Each callback of the table waits while another thread holds the allocation lock.
TEST_F(BehaviorKitTest, EveryMemoryCallbackTakesTheAllocationLock)
{
    const ART::MemoryCallbacks& table = BehaviorKit::GetMemoryTable();
    using Call = void (*)(const ART::MemoryCallbacks&);
    // Each entry frees what it allocates, so the table is left with nothing outstanding. The
    // lambdas capture nothing, which lets them sit in an array of plain function pointers and take
    // the table as an argument.
    const Call calls[] = {
        [](const ART::MemoryCallbacks& t) { t.free(t.allocate(32, "a", __FILE__, __LINE__, t.user), t.user); },
        [](const ART::MemoryCallbacks& t) {
            auto* block = static_cast<unsigned char*>(t.allocateZeroed(48, "z", __FILE__, __LINE__, t.user));
            for (int i = 0; i < 48; ++i)
                EXPECT_EQ(block[i], 0);
            t.free(block, t.user);
        },
        [](const ART::MemoryCallbacks& t) {
            // Reallocating from null acts as a first allocation; the second call then grows the
            // block from 16 to 4000 bytes, and the pointer it returns is the one to free.
            void* block = t.reallocate(nullptr, 16, "r", __FILE__, __LINE__, t.user);
            block = t.reallocate(block, 4000, "r", __FILE__, __LINE__, t.user);
            t.freeBuffer(block, t.user);
        },
        [](const ART::MemoryCallbacks& t) {
            void* block = t.reallocateAligned(nullptr, 64, "ra", __FILE__, __LINE__, t.user);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            t.freeBuffer(block, t.user);
        },
    };
    for (size_t c = 0; c < std::size(calls); ++c) {
        SCOPED_TRACE(c);
        std::atomic<bool> holding{false}, release{false}, done{false};
        std::thread holder([&] {
            jov::AutoMutex hold(BehaviorKit::GetAllocationLock());
            holding = true;
            while (!release)
                std::this_thread::yield();
        });
        // The caller may start only once the lock is really held; otherwise it could get through
        // first and finish, and the check below would fail for no reason.
        while (!holding)
            std::this_thread::yield();
        std::thread caller([&] {
            calls[c](table);
            done = true;
        });
        // Gives a callback that skips the lock time to finish and be noticed. A slow machine
        // cannot make the check fail wrongly, because a callback that does wait stays blocked
        // until the release, however long that takes.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(done.load());  // still waiting for the lock
        // Has to come before the joins: the holder spins until it sees this, and the caller waits
        // for the holder's lock.
        release = true;
        holder.join();
        caller.join();
        EXPECT_TRUE(done.load());
    }
}

TEST(BehaviorKitRandom, DrawsStepTheEnginesSeedAndStayInRange)
{
    // The seed belongs to the whole engine, so it is put back at the end for whatever draws next.
    const uint32_t saved = VintraMath::GetRandomSeed();
    ARTRandom random;
    VintraMath::SetRandomSeed(12345u);
    for (int i = 0; i < 200; ++i) {
        // Both ends of the integer range can be drawn, so equal bounds leave one answer. From -2
        // to 4 there are seven, while the float draw below reaches 0 but not 1.
        EXPECT_EQ(random.RandomLtoU(3, 3), 3);
        EXPECT_EQ(random.Random1toU(1), 1);
        const int d = random.RandomLtoU(-2, 4);
        EXPECT_GE(d, -2);
        EXPECT_LE(d, 4);
        const float r = random.Random0to1();
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
    // One draw, one step of seed × 1664525 + 1013904223.
    VintraMath::SetRandomSeed(777u);
    random.Random0to1();
    EXPECT_EQ(VintraMath::GetRandomSeed(), 777u * 1664525u + 1013904223u);
    random.RandomLtoU(0, 9);
    random.Random1toU(6);
    // Three steps from 777: one by Random0to1 above and one by each of the two integer draws. The
    // arithmetic is unsigned and wraps at 32 bits, which is the behaviour expected of the engine's
    // seed too.
    EXPECT_EQ(VintraMath::GetRandomSeed(), ((777u * 1664525u + 1013904223u) * 1664525u + 1013904223u) * 1664525u + 1013904223u);
    VintraMath::SetRandomSeed(saved);
}

TEST(BehaviorKitDebugDraw, ColoursAreUnpackedOnlyWhileEnabled)
{
    ARTDebugDrawOutput out;
    const hkVector4 a(0, 0, 0), b(1, 0, 0);
    out.drawLineNM(a, b, 0x80FF4020u);
    out.drawTextNM(a, "off", 0x80FF4020u);
    EXPECT_EQ(out.converted, 0);  // created disabled: returns at once
    out.enabled = true;
    out.drawLineNM(a, b, 0x80FF4020u);
    EXPECT_EQ(out.converted, 1);
    // The top byte is alpha, followed by red, green and blue, each divided by 255. For 0x80FF4020
    // red is 255/255 = 1, green 64/255 = 0.251, blue 32/255 = 0.125 and alpha 128/255 = 0.502.
    EXPECT_NEAR(out.lastColour[0], 1.0f, 0.001f);
    EXPECT_NEAR(out.lastColour[1], 0.251f, 0.001f);
    EXPECT_NEAR(out.lastColour[2], 0.125f, 0.001f);
    EXPECT_NEAR(out.lastColour[3], 0.502f, 0.001f);
    out.drawTextNM(a, "on", 0xFF000000u);
    EXPECT_EQ(out.converted, 2);
    EXPECT_EQ(out.lastColour[0], 0.0f);
    EXPECT_EQ(out.lastColour[3], 1.0f);
}

TEST_F(BehaviorKitTest, DebuggingSwitchesTheKitsDrawOutput)
{
    ARTDebugDrawOutput* out = BehaviorKit::GetDebugDraw();
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->enabled);
    // The switch and the level are set through BehaviorData but read back from the kit, so this
    // also checks that both calls are passed on.
    BehaviorData::SetDebugEnabled(true);
    BehaviorData::SetDebugLevel(2);
    EXPECT_TRUE(out->enabled);
    EXPECT_EQ(BehaviorKit::GetDebugLevel(), 2);
    BehaviorData::SetDebugEnabled(false);
    EXPECT_FALSE(out->enabled);
}

TEST_F(BehaviorKitTest, StepsOfZeroDoNothingAndAStepMarksTheManagersWithTransforms)
{
    // Neither manager is handed to the step; being constructed is enough for it to find them. They
    // differ only in transformsSet, which decides whose output is marked ready.
    BehaviorSklMgr withTransforms, without;
    withTransforms.transformsSet = true;
    BehaviorData::PreStep(0.0f);
    BehaviorData::Step(0.0f);
    EXPECT_FALSE(withTransforms.outputReady);
    EXPECT_FALSE(without.outputReady);
    BehaviorData::SetFrameTime(0.05f);
    EXPECT_FLOAT_EQ(BehaviorKit::GetPlugin()->getFrameTime(), 0.05f);

    BehaviorData::PreStep(1.0f / 60.0f);
    EXPECT_FALSE(withTransforms.outputReady);  // the pre-step outputs nothing
    BehaviorData::Step(1.0f / 60.0f);
    EXPECT_TRUE(withTransforms.outputReady);
    EXPECT_FALSE(without.outputReady);

    // Cleared by hand, so that a zero step which did any work would show by setting it again.
    withTransforms.outputReady = false;
    BehaviorData::Step(0.0f);
    EXPECT_FALSE(withTransforms.outputReady);  // stays as it was
}

// The world's filter list holds the kit's filter: one body's own pairs are the
// kit's to decide, everything else passes it.
TEST_F(BehaviorKitTest, TheWorldAsksTheKitAboutTwoPartsOfOneBody)
{
    ART::Context& kit = *BehaviorKit::GetContext();
    const std::string rig = kittest::columnRig();
    ASSERT_TRUE(kit.loadAsset(rig.data(), rig.size()));
    ASSERT_TRUE(kit.finishLoading());
    ART::Agent* first = kit.createAgent(kittest::kColumnRig);
    // Both agents come from one rig, so their parts have the same names. The pair of two middles
    // below therefore shows that the filter tells bodies apart and does not go by the part alone.
    ART::Agent* second = kit.createAgent(kittest::kColumnRig);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(kit.insertAgent(first));
    ASSERT_TRUE(kit.insertAgent(second));
    const int id = kit.agentIdentifier(first), otherId = kit.agentIdentifier(second);
    const hkpRigidBody* base = kit.getPartBody(id, "base");
    const hkpRigidBody* middle = kit.getPartBody(id, "middle");
    const hkpRigidBody* top = kit.getPartBody(id, "top");
    const hkpRigidBody* otherMiddle = kit.getPartBody(otherId, "middle");
    ASSERT_TRUE(base && middle && top && otherMiddle);
    hkpRigidBody* ground = addGroundPlane(mWorld.GetHavokWorld());

    // The world's filter and the kit's own are asked the same questions, which shows that the
    // world really passes them on to the kit.
    const hkpCollisionFilter* world = mWorld.GetHavokWorld()->getCollisionFilter();
    const hkpCollisionFilter* own = BehaviorKit::GetCollisionFilter()->GetHavokCollisionFilter();
    ASSERT_NE(world, nullptr);
    struct Case {
        const char* what;
        const hkpRigidBody* a;
        const hkpRigidBody* b;
        bool enabled;
    } const cases[] = {
        {"a part and its parent", middle, base, false},
        {"its parent and the part", base, middle, false},
        {"two parts not joined", base, top, true},
        {"parts of two bodies", middle, otherMiddle, true},
        {"a part and static geometry", middle, ground, true},
        {"static geometry and a part", ground, middle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(own->isCollisionEnabled(*c.a->getCollidable(), *c.b->getCollidable()), c.enabled);
        EXPECT_EQ(world->isCollisionEnabled(*c.a->getCollidable(), *c.b->getCollidable()), c.enabled);
    }
    // The kit's filter passing a pair does not overrule the engine's filter
    // beside it in the world's list: a crate whose collision word leaves out
    // the behaviour bodies' type is passed by the kit and still refused by
    // the world, either way round.
    MorvekPhysicsCollisionFilter_Havok engine;
    ASSERT_TRUE(engine.Initialize());
    ASSERT_TRUE(mWorld.AddCollisionFilter(&engine));
    MorvekPhysicsEntity_Havok crate;
    hkpRigidBodyCinfo info;
    hkpShape* box = new hkpBoxShape(hkVector4(0.2f, 0.2f, 0.2f), 0.0f);
    info.m_shape = box;
    info.m_motionType = hkpMotion::MOTION_DYNAMIC;
    info.m_mass = 1.0f;
    // The crate is never added to the world; its collidable is handed to the filters directly, so
    // no step is needed to get an answer.
    crate.SetRigidBody(new hkpRigidBody(info));  // takes the reference
    box->removeReference();
    crate.SetTypeFlags(MorvekCollisionFlags::kDynamic);
    // Every type but the behaviour bodies' is left in the word. Setting it back to kAll further
    // down changes nothing else, so the pair's change from refused to passed is due to that one
    // bit.
    ASSERT_TRUE(crate.SetCollisionFlags(MorvekCollisionFlags::kAll & ~MorvekCollisionFlags::kVurizize, false));
    const hkpCollidable& crateSide = *crate.GetRigidBody()->getCollidable();
    EXPECT_TRUE(own->isCollisionEnabled(*middle->getCollidable(), crateSide));
    EXPECT_FALSE(world->isCollisionEnabled(*middle->getCollidable(), crateSide));
    EXPECT_FALSE(world->isCollisionEnabled(crateSide, *middle->getCollidable()));
    ASSERT_TRUE(crate.SetCollisionFlags(MorvekCollisionFlags::kAll, false));
    EXPECT_TRUE(world->isCollisionEnabled(*middle->getCollidable(), crateSide));  // the same pair, let through
    // The list lets a pair through only if each filter in it does, so the crate's full word has no
    // bearing on what the kit refuses.
    EXPECT_FALSE(world->isCollisionEnabled(*middle->getCollidable(), *base->getCollidable()));  // the kit's rule still holds
    // The engine filter is a local while the world belongs to the fixture and outlives it, so it
    // must leave the list before this test returns.
    ASSERT_TRUE(mWorld.RemoveCollisionFilter(&engine));

    // Containers and rays are never the kit's business, not even for a part and its parent.
    struct NoChildren : hkpShapeContainer {
        int getNumChildShapes() const override { return 0; }
    } container;
    const hkpCollisionInput input{};
    const hkTransform at = hkTransform::getIdentity();
    // The same two parts that were refused above as collidables are now wrapped as bodies and must
    // pass. The bodies keep a pointer to the transform, which is why it is a named local that
    // outlasts them.
    const hkpCdBody cdMiddle(middle->getCollidable(), nullptr, &at), cdBase(base->getCollidable(), nullptr, &at);
    EXPECT_TRUE(own->isCollisionEnabled(input, cdMiddle, cdBase, container, 0));
    EXPECT_TRUE(own->isCollisionEnabled(input, cdMiddle, cdBase, container, container, 0, 0));
    EXPECT_TRUE(own->isCollisionEnabled(hkpShapeRayCastInput(), container, 0));
    EXPECT_TRUE(own->isCollisionEnabled(hkpWorldRayCastInput(), *middle->getCollidable()));
}

} // namespace
