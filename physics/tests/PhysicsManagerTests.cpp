// The physics manager: its frame clock, listener lists, shut-down order,
// kit messages and each thread's kit state.
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "physics/MorvekPhysicsCharacter_Havok.h"

#include "hkDebugDisplay.h"
#include "hkMemory.h"
#include "hkpPhantom.h"

#include <cstring>
#include <string>
#include <thread>

namespace {

// Tests the manager in two settings: on a shared fixture that brings the kit up with one world,
// and with managers built inside the test where start-up or destruction is itself the subject. The
// Logged types each append a word to gDestroyed from their destructors, so deleting a manager
// leaves a readable record of the order in which it took things apart. That list is global and
// outlives a test, so the test that reads it clears it first. Init is refused while the kit is
// already up, so each manager must be gone before the next one is set up.
std::vector<std::string> gDestroyed;

// The word is logged before the base destructor runs, so it marks the moment destruction of the
// object begins. The base constructors are inherited because the shut-down test builds entities
// from a ready-made body.
struct LoggedEntity : MorvekPhysicsEntity_Havok {
    using MorvekPhysicsEntity_Havok::MorvekPhysicsEntity_Havok;
    ~LoggedEntity() override { gDestroyed.push_back("entity"); }
};
struct LoggedConstraint : MorvekPhysicsConstraint_Base {
    ~LoggedConstraint() override { gDestroyed.push_back("constraint"); }
};
struct LoggedWorld : MorvekPhysicsWorld_Havok {
    ~LoggedWorld() override { gDestroyed.push_back("world"); }
};
struct LoggedFilter : RenCollisionFilter {
    ~LoggedFilter() override { gDestroyed.push_back("filter"); }
};
struct LoggedListener : MorvekCollisionListener {
    ~LoggedListener() override { gDestroyed.push_back("listener"); }
};
struct LoggedVolume : MorvekPhysicsCollisionVolume_Havok {
    ~LoggedVolume() override { gDestroyed.push_back("volume"); }
};
struct LoggedCharacter : MorvekPhysicsCharacter_Havok {
    ~LoggedCharacter() override { gDestroyed.push_back("character"); }
};
struct LoggedCharacterListener : MorvekPhysicsCharacterCollisionListener_Havok {
    ~LoggedCharacterListener() override { gDestroyed.push_back("character listener"); }
    void OnCharacterCollision(const MorvekPhysics::CollisionData&, MorvekPhysics::CollisionResult&) override {}
};

TEST_F(PhysicsFixture, FrameTimeOfZeroChangesNothingAndTenSecondsResetTheClock)
{
    manager->SetFrameTime(0.0f);
    EXPECT_EQ(manager->GetAccumulatedTime(), 0.0f);
    // Nine steps of 1.1 add up to about 9.9, just short of the ten-second mark; the sum is rounded
    // float by float, hence the tolerance.
    for (int i = 1; i <= 9; ++i)
        manager->SetFrameTime(1.1f);
    EXPECT_NEAR(manager->GetAccumulatedTime(), 9.9f, 1e-4f);
    manager->SetFrameTime(0.0f);
    EXPECT_NEAR(manager->GetAccumulatedTime(), 9.9f, 1e-4f);
    manager->SetFrameTime(1.1f);  // the tenth step reaches the mark
    // The sum would be about 11.0, and the clock goes to exactly zero. It does not carry the 1.0
    // left over past the mark, so an exact comparison holds.
    EXPECT_EQ(manager->GetAccumulatedTime(), 0.0f);
    // The engine reserves 100 MiB for the heap the check reads, so no tidy runs.
    EXPECT_EQ(manager->GetGarbageCollections(), 0);
    EXPECT_TRUE(manager->CollectGarbage());  // asked directly, it runs
}

TEST_F(PhysicsFixture, ListenersAddedTwiceAreKeptOnceAndRemovedTrueThenFalse)
{
    // The listeners are locals while the fixture's manager lives on until TearDown, so each one
    // has to be removed again before the test body ends.
    MorvekPhysicsEntityListener entityListener;
    MorvekPhysicsConstraintListener constraintListener;
    MorvekPhysicsCollisionListenerListener collisionListener;
    const size_t entitiesBefore = manager->GetEntityListenerCount();  // the world's contact queue is one

    EXPECT_TRUE(manager->AddEntityListener(&entityListener));
    // A repeated add still answers true, so the result means the listener is in the list, not that
    // the list grew; the count shows that it did not.
    EXPECT_TRUE(manager->AddEntityListener(&entityListener));
    EXPECT_EQ(manager->GetEntityListenerCount(), entitiesBefore + 1);
    EXPECT_TRUE(manager->RemoveEntityListener(&entityListener));
    EXPECT_FALSE(manager->RemoveEntityListener(&entityListener));
    EXPECT_EQ(manager->GetEntityListenerCount(), entitiesBefore);

    EXPECT_TRUE(manager->AddConstraintListener(&constraintListener));
    EXPECT_TRUE(manager->AddConstraintListener(&constraintListener));
    // This list starts empty, so the count is compared with 1 outright, unlike the other two,
    // which already hold the world's contact queue.
    EXPECT_EQ(manager->GetConstraintListenerCount(), 1u);
    EXPECT_TRUE(manager->RemoveConstraintListener(&constraintListener));
    EXPECT_FALSE(manager->RemoveConstraintListener(&constraintListener));

    const size_t listenersBefore = manager->GetCollisionListenerListeners().size();  // the contact queue again
    EXPECT_TRUE(manager->AddCollisionListenerListener(&collisionListener));
    EXPECT_TRUE(manager->AddCollisionListenerListener(&collisionListener));
    EXPECT_EQ(manager->GetCollisionListenerListeners().size(), listenersBefore + 1);
    EXPECT_TRUE(manager->RemoveCollisionListenerListener(&collisionListener));
    EXPECT_FALSE(manager->RemoveCollisionListenerListener(&collisionListener));
}

TEST(PhysicsManagerShutdown, DestroysVolumesCharactersConstraintsEntitiesListenersFiltersThenWorlds)
{
    gDestroyed.clear();
    // Declared ahead of the manager and handed over by pointer, so the buffer stays valid through
    // the whole shut-down.
    std::vector<unsigned char> stack(1 << 16);
    auto* manager = new MorvekPhysicsManager_Havok;
    ASSERT_TRUE(manager->Init(stack.data(), stack.size(), false, nullptr, nullptr));
    auto* first = new LoggedWorld;
    auto* second = new LoggedWorld;
    ASSERT_TRUE(first->InitDefault());
    ASSERT_TRUE(second->InitDefault());
    auto* filter = new LoggedFilter;
    filter->Initialize();
    auto* listener = new LoggedListener;
    EXPECT_TRUE(first->AddCollisionFilter(filter));
    EXPECT_TRUE(second->AddCollisionListener(listener));
    // The pointer is dropped on purpose: constructing the constraint is enough for the manager to
    // count it and later destroy it.
    new LoggedConstraint;
    auto* volume = new LoggedVolume;
    volume->SetPhantom(new hkpAabbPhantom(hkAabb{hkVector4(-1, -1, -1), hkVector4(1, 1, 1)}));
    EXPECT_TRUE(second->AddCollisionVolume(volume));
    auto* character = new LoggedCharacter;
    character->CreateCapsule(nullptr, VintraMath::Vec4(), first);
    auto* characterListener = new LoggedCharacterListener;
    characterListener->Init();
    EXPECT_TRUE(character->AddCharacterListener(characterListener));
    // One fixed body goes into each world, so the word for an entity must appear twice. A fixed
    // body needs no mass properties filled in.
    for (MorvekPhysicsWorld_Havok* world : {first, second}) {
        hkpRigidBodyCinfo info;
        info.m_shape = new hkpSphereShape(0.5f);
        info.m_motionType = hkpMotion::MOTION_FIXED;
        auto* entity = new LoggedEntity(nullptr, new hkpRigidBody(info));
        // The new shape starts with one reference held by its creator, and the body has taken its
        // own by now. Releasing ours leaves the body as the holder; doing so before the body is
        // built would free the shape too early.
        info.m_shape->removeReference();
        EXPECT_TRUE(world->AddEntity(entity));
    }
    int32_t counts[MorvekPhysicsManager_Havok::kStatCount] = {};
    manager->GetObjectCounts(counts);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 1);
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(counts[4], 1);  // character contact listeners

    // Nothing above is deleted by hand, so every word in the list comes from this one call.
    delete manager;
    // The order follows the kind of object, not its creation: the filter was made before the
    // listener yet goes after it, and the worlds, made first, go last.
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"volume", "character", "character listener", "constraint", "entity",
                                                    "entity", "listener", "filter", "world", "world"}));
    // The registries are reached through static calls and can still be asked once the manager is
    // gone; being empty shows that the destroyed objects left no entries behind.
    EXPECT_TRUE(MorvekPhysicsCharacter_Havok::Registry().empty());
    EXPECT_TRUE(MorvekPhysicsRegistry::Get().entities.empty());
    EXPECT_TRUE(MorvekPhysicsRegistry::Get().worlds.empty());
    EXPECT_FALSE(hkBaseSystem::isInitialized());
    EXPECT_EQ(MorvekPhysicsManager_Havok::Get(), nullptr);
}

TEST(PhysicsManagerInit, RefusesASecondKitAndEmptyThreadMemory)
{
    std::vector<unsigned char> stack(4096);
    MorvekPhysicsManager_Havok manager;
    ASSERT_TRUE(manager.Init(stack.data(), stack.size(), false, nullptr, nullptr));
    EXPECT_EQ(manager.GetMemorySize(), 4096u);
    // A null pointer with a size and a real pointer with size zero are both refused, and the total
    // stays at 4096, so a refused call adds nothing.
    EXPECT_FALSE(manager.RegisterThreadMemory(nullptr, 100));
    EXPECT_FALSE(manager.RegisterThreadMemory(stack.data(), 0));
    EXPECT_EQ(manager.GetMemorySize(), 4096u);
    EXPECT_FALSE(manager.Init(stack.data(), stack.size(), false, nullptr, nullptr));
    EXPECT_TRUE(manager.ReservedQuery1());
    EXPECT_FALSE(manager.ReservedQuery2());
    EXPECT_FALSE(manager.ReservedQuery3());
}

// Kit messages: the kind names, what each kind answers, switched-off ids,
// and a text far longer than the buffer.
TEST(PhysicsKitMessages, KindsAnswerAndFormatWithinTheBuffer)
{
    struct Case {
        int kind;
        const char* name;
        int answer;
    };
    // Assert and Error answer 1, the milder kinds 0. The kinds 7 and -1 lie outside the named ones
    // and get an empty name and the answer 0.
    const Case cases[] = {{0, "Report", 0}, {1, "Warning", 0}, {2, "Assert", 1}, {3, "Error", 1}, {7, "", 0}, {-1, "", 0}};
    auto* reporter = new hkMorvekErrorReporter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_STREQ(hkMorvekErrorReporter::KindName(c.kind), c.name);
        EXPECT_EQ(reporter->message(hkError::Message(c.kind), 0x42, "text", "file.cpp", 12), c.answer);
        char text[hkMorvekErrorReporter::kMessageBytes];
        hkMorvekErrorReporter::Format(text, sizeof text, c.kind, 0x42, "text", "file.cpp", 12);
        // The id is printed in hex. With an empty name, as for kind 7, the two spaces around it
        // remain: file.cpp(12): [0x42]  : 'text'.
        EXPECT_EQ(std::string(text), std::string("file.cpp(12): [0x42] ") + c.name + " : 'text'");
    }
    reporter->setEnabled(0x42, false);
    // An error with this id answered 1 in the loop; switched off, the same message answers 0.
    EXPECT_EQ(reporter->message(hkError::MESSAGE_ERROR, 0x42, "text", "file.cpp", 12), 0);

    const std::string longText(5000, 'x');
    // Sixteen spare bytes filled with a marker follow the part Format is told about. The cut text
    // fills that part less one byte for the terminator, so the first spare byte must still hold
    // the marker.
    char text[hkMorvekErrorReporter::kMessageBytes + 16];
    std::memset(text, '#', sizeof text);
    hkMorvekErrorReporter::Format(text, hkMorvekErrorReporter::kMessageBytes, 3, 1, longText.c_str(), "f.cpp", 1);
    EXPECT_EQ(std::strlen(text), hkMorvekErrorReporter::kMessageBytes - 1);
    EXPECT_EQ(text[hkMorvekErrorReporter::kMessageBytes], '#');  // nothing written past the buffer
    // Id 7 was never switched off, so the assert still answers 1 even with the overlong text.
    EXPECT_EQ(reporter->message(hkError::MESSAGE_ASSERT, 7, longText.c_str(), "f.cpp", 1), 1);
    // The reporter is a reference-counted kit object, so its creator releases it instead of
    // deleting it.
    reporter->removeReference();
}

// Worker threads get their own kit memory with a stack area; the world made,
// stepped and destroyed on the main thread meanwhile.
TEST_F(PhysicsFixture, WorkerThreadsGetTheirOwnKitMemory)
{
    constexpr int kThreads = 2;
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The elements are ints because the packed bits of a bool vector would be shared
    // between threads.
    std::vector<int> stackSizes(kThreads, 0);
    std::vector<int> owned(kThreads, 0);
    // The index is captured by value since the loop goes on changing it; all else is captured by
    // reference, so the threads must be joined before these locals go away.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            void* slot = nullptr;
            MorvekPhysicsWorkerThreadStart(&slot);
            auto* state = static_cast<MorvekPhysicsExternalThread_Havok*>(slot);
            // A start that gave no state, or left another memory current on this thread, keeps
            // owned at 0 and fails the check after the join.
            if (state && hkThreadMemory::getInstance() == state->GetThreadMemory()) {
                owned[size_t(t)] = 1;
                stackSizes[size_t(t)] = hkThreadMemory::getInstance()->getStackSize();
                void* block = hkThreadMemory::getInstance()->stackAlloc(1000);
                // The stack area is given back with the same size that was taken.
                hkThreadMemory::getInstance()->stackFree(block, 1000);
            }
            MorvekPhysicsWorkerThreadEnd(&slot);
            if (hkThreadMemory::getInstance() != nullptr)
                owned[size_t(t)] = 0;  // quitting takes the thread's memory away
        });
    MorvekPhysicsEntity_Havok* box = Cube(hkpMotion::MOTION_DYNAMIC, 2.0f);
    EXPECT_TRUE(world->AddEntity(box));
    for (int i = 0; i < 10; ++i)
        world->Step(1.0f / 60.0f, true);
    // Joining comes before the results are read, which also makes the workers' writes visible
    // here.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(owned[size_t(t)], 1);
        EXPECT_EQ(stackSizes[size_t(t)], MorvekPhysicsManager_Havok::kExternalThreadStack);
    }
}

// No manager exists here, so Init has no kit to attach to and fails; Quit still answers true on a
// thread that was never set up.
TEST(PhysicsExternalThread, RefusesBeforeTheKitIsUp)
{
    MorvekPhysicsExternalThread_Havok thread;
    EXPECT_FALSE(thread.Init(16000));
    EXPECT_TRUE(thread.Quit());
}

} // namespace

namespace {

// Notes the camera updates the kit's display handlers receive.
struct CameraLog : hkDebugDisplayHandler {
    std::vector<std::string> names;
    float eyeX = 0.0f;
    hkResult addGeometry(const hkArray<hkDisplayGeometry*>&, const hkTransform&, hkUlong, int, hkUlong) override { return HK_SUCCESS; }
    hkResult setGeometryColor(int, hkUlong, int) override { return HK_SUCCESS; }
    hkResult removeGeometry(hkUlong, int, hkUlong) override { return HK_SUCCESS; }
    hkResult updateCamera(const hkVector4& from, const hkVector4&, const hkVector4&, hkReal, hkReal, hkReal,
                          const char* name) override
    {
        // Copied into a string, so the log does not depend on how long the kit keeps the name.
        names.emplace_back(name);
        eyeX = from(0);
        return HK_SUCCESS;
    }
    hkResult displayLine(const hkVector4&, const hkVector4&, int, int) override { return HK_SUCCESS; }
};

TEST(PhysicsVisualDebugger, ServesTheWorldsOfThePhysicsContextAndTellsDisplaysTheCamera)
{
    std::vector<unsigned char> stack(1 << 16);
    // The same steps run without and then with the visual debugger; the physics context and the
    // camera updates are expected either way.
    for (const bool wanted : {false, true}) {
        auto manager = std::make_unique<MorvekPhysicsManager_Havok>();
        ASSERT_TRUE(manager->Init(stack.data(), stack.size(), wanted, nullptr, nullptr));
        ASSERT_NE(manager->GetPhysicsContext(), nullptr);
        EXPECT_EQ(manager->GetVisualDebugger() != nullptr, wanted);
        auto* world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        EXPECT_GE(manager->GetPhysicsContext()->findWorld(world->GetHavokWorld()), 0);

        CameraLog log;
        // The handler is a local registered with a global display object, so it is removed before
        // it goes out of scope.
        hkDebugDisplay::getInstance().addDebugDisplayHandler(&log);
        const float eye[3] = {1, 2, 3}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        EXPECT_TRUE(manager->UpdateVisualDebugger(world, eye, target, up, 0.1f, 100.0f, 1.0f));
        EXPECT_TRUE(manager->UpdateVisualDebugger(world, nullptr, target, up, 0.1f, 100.0f, 1.0f));  // no camera
        hkDebugDisplay::getInstance().removeDebugDisplayHandler(&log);
        // Two updates were made but only one name was logged: the call with a null eye succeeds
        // without sending a camera.
        EXPECT_EQ(log.names, std::vector<std::string>{"Game Camera"});
        EXPECT_EQ(log.eyeX, 1.0f);
        if (wanted) {
            EXPECT_EQ(manager->GetVisualDebugger()->getPort(), MorvekPhysicsManager_Havok::kVisualDebuggerPort);
            // Both updates count as frames, the one without a camera included.
            EXPECT_EQ(manager->GetVisualDebugger()->getFrameCount(), 2);
        }
        // Fetched while the world still exists; afterwards the pointer serves only as the key to
        // look up, and a negative index means the context no longer lists it.
        hkpWorld* kitWorld = world->GetHavokWorld();
        delete world;
        EXPECT_LT(manager->GetPhysicsContext()->findWorld(kitWorld), 0);
        manager.reset();
    }
}

} // namespace
