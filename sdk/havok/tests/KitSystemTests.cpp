// The kit's process services: system allocation hooks, thread memory with
// its stack area on several threads, message switches and sections, timer
// streams, and the visual debugger's bookkeeping.
#include "hkDebugDisplay.h"
#include "hkError.h"
#include "hkpWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets the base system up for one test and takes it down again.
class KitSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test creates both objects and so holds a reference to each. The thread memory is
        // built over the pool, which therefore has to come first, and the two references are
        // dropped only after init has taken its own.
        m_memory = new hkPoolMemory;
        auto* main = new hkThreadMemory(m_memory);
        ASSERT_EQ(HK_SUCCESS, hkBaseSystem::init(m_memory, main, nullptr));
        main->removeReference();
        m_memory->removeReference();  // the base system keeps its own
    }
    void TearDown() override
    {
        // Quit runs first, so the system is down before the hooks are cleared. Clearing them here
        // keeps a hook installed by one test from reaching the next.
        hkBaseSystem::quit();
        hkSystemMemory::setAllocator(nullptr, nullptr);
    }

    // Not owned after SetUp: the base system's reference keeps it usable in the test body, up to
    // the quit in TearDown.
    hkPoolMemory* m_memory = nullptr;
};

TEST_F(KitSystem, InitialisingTwiceIsRefusedAndQuitReleasesTheThreadMemory)
{
    EXPECT_TRUE(hkBaseSystem::isInitialized());
    // Lives on the stack, so the refused init must not hold on to it. The first pool has to stay
    // installed as the instance.
    hkPoolMemory other;
    EXPECT_EQ(HK_FAILURE, hkBaseSystem::init(&other, nullptr, nullptr));
    EXPECT_EQ(m_memory, hkMemory::getInstance());
    ASSERT_NE(nullptr, hkThreadMemory::getInstance());
    EXPECT_EQ(m_memory, hkThreadMemory::getInstance()->getMainMemory());
}

TEST_F(KitSystem, StackAreaHandsOutAlignedBlocksLastInFirstOut)
{
    hkThreadMemory* tm = hkThreadMemory::getInstance();
    alignas(16) static unsigned char area[1024];
    // The array is 16-aligned, so area + 4 is sure to be misaligned. The first aligned address
    // inside is area + 16, and the 1000 bytes end at area + 1004, within the 1024.
    tm->setStackArea(area + 4, 1000);  // an unaligned area still gives aligned blocks
    void* a = tm->stackAlloc(100);
    void* b = tm->stackAlloc(30);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 16);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % 16);
    // Since both addresses are multiples of 16, a gap of at least 100 bytes really means at least
    // 112.
    EXPECT_GE(static_cast<unsigned char*>(b), static_cast<unsigned char*>(a) + 100);
    const int used = tm->getStackUsed();
    // Blocks go back in reverse order, each with the size it was requested with.
    tm->stackFree(b, 30);
    EXPECT_LT(tm->getStackUsed(), used);
    void* c = tm->stackAlloc(30);
    EXPECT_EQ(b, c);  // the freed top is handed out again
    tm->stackFree(c, 30);
    tm->stackFree(a, 100);
    // Zero also shows that bytes skipped to align the start of the area don't count as used.
    EXPECT_EQ(0, tm->getStackUsed());

    // Too big for the area: comes from the main memory and goes back there.
    const long live = m_memory->getLiveBytes();
    void* big = tm->stackAlloc(4000);
    ASSERT_NE(nullptr, big);
    // Writes the whole block, so a block shorter than requested could show up under a memory
    // checker.
    std::memset(big, 1, 4000);
    EXPECT_GT(m_memory->getLiveBytes(), live);
    tm->stackFree(big, 4000);
    EXPECT_EQ(live, m_memory->getLiveBytes());
    tm->setStackArea(nullptr, 0);
}

TEST_F(KitSystem, FourWorkerThreadsEachUseTheirOwnThreadMemory)
{
    // Each worker sets itself up as an engine worker would: its own thread
    // memory over the shared pool, its own stack area, nested stack blocks
    // and pool chunks, then takes itself down.
    constexpr int kWorkers = 4;
    std::vector<std::thread> workers;
    // Sized before any thread starts and never resized, so each worker can write its own element
    // without a lock. The main thread reads them only after the joins.
    std::vector<int> failures(kWorkers, 0);
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([this, w, &failures] {
            auto* tm = new hkThreadMemory(hkMemory::getInstance());
            // Must come before the worker's reference is dropped: from then on the thread's
            // registration keeps tm alive.
            hkBaseSystem::initThread(tm);
            tm->removeReference();
            if (hkThreadMemory::getInstance() != tm)
                ++failures[w];
            const int areaSize = 16000;
            void* area = tm->allocateChunk(areaSize, hkMemory::MEMORY_CLASS_STACK);
            tm->setStackArea(area, areaSize);
            // A round needs 256 + 512 = 768 bytes of stack, far below the 16000 of the area, and
            // frees them all, so usage doesn't grow over the 500 rounds.
            for (int round = 0; round < 500; ++round) {
                auto* outer = static_cast<unsigned char*>(tm->stackAlloc(256));
                auto* inner = static_cast<unsigned char*>(tm->stackAlloc(512));
                void* chunk = tm->allocateChunk(64, hkMemory::MEMORY_CLASS_DEFAULT);
                std::memset(outer, w, 256);
                // Outer blocks hold 0 to 3 and inner blocks 10 to 13, so an inner block
                // overlapping any worker's outer block changes a byte that the loop below checks.
                std::memset(inner, w + 10, 512);
                std::memset(chunk, w, 64);
                for (int i = 0; i < 256; ++i)
                    failures[w] += outer[i] != w;
                tm->deallocateChunk(chunk, 64, hkMemory::MEMORY_CLASS_DEFAULT);
                tm->stackFree(inner, 512);
                tm->stackFree(outer, 256);
            }
            if (tm->getStackUsed() != 0)
                ++failures[w];
            // The area is itself a pool chunk, so it is detached before it is given back, and
            // given back while tm still exists. After clearThreadResources tm is only a stale
            // pointer and isn't used.
            tm->setStackArea(nullptr, 0);
            tm->deallocateChunk(area, areaSize, hkMemory::MEMORY_CLASS_STACK);
            hkBaseSystem::clearThreadResources();
            if (hkThreadMemory::getInstance() != nullptr)
                ++failures[w];
        });
    for (std::thread& t : workers)
        t.join();
    for (int w = 0; w < kWorkers; ++w)
        EXPECT_EQ(0, failures[w]) << "worker " << w;
    // Holds only once all workers are joined, and covers their stack areas as well as their
    // chunks.
    EXPECT_EQ(0, m_memory->getLiveBytes());
}

int g_hookAllocations = 0;
int g_hookReleases = 0;
void* countingAllocate(int size, int alignment)
{
    ++g_hookAllocations;
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // with alignment 16, 48 stays 48 and 50 becomes 64.
    return std::aligned_alloc(static_cast<size_t>(alignment), static_cast<size_t>((size + alignment - 1) / alignment * alignment));
}
void countingRelease(void* p)
{
    ++g_hookReleases;
    std::free(p);
}

TEST_F(KitSystem, SystemAllocationHooksServeThePool)
{
    // The counters are globals, so they start from zero here whatever ran before.
    g_hookAllocations = g_hookReleases = 0;
    hkSystemMemory::setAllocator(countingAllocate, countingRelease);
    void* p = m_memory->allocateChunk(48, hkMemory::MEMORY_CLASS_DEFAULT);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    m_memory->deallocateChunk(p, 48, hkMemory::MEMORY_CLASS_DEFAULT);
    // One chunk means exactly one call to each hook: the pool passes the freed chunk on at once
    // instead of keeping it for reuse.
    EXPECT_EQ(1, g_hookAllocations);
    EXPECT_EQ(1, g_hookReleases);
}

struct Reported {
    std::vector<std::string> lines;
};
// The context must point to a Reported. The text is copied, so it need not outlive the call.
void collect(const char* text, void* context)
{
    static_cast<Reported*>(context)->lines.emplace_back(text);
}

TEST(KitErrors, DisabledIdsAreSilentAndAssertsAskToStop)
{
    Reported reported;
    auto* handler = new hkDefaultError(collect, &reported);
    hkError::replaceInstance(handler);
    // Asserts and errors answer 1, the other kinds 0. The value 7 matches none of the kinds above
    // and prints an empty name, which leaves two spaces before the colon.
    struct Case {
        hkError::Message kind;
        int id;
        int answer;
        const char* text;
    } cases[] = {
        {hkError::MESSAGE_REPORT, 0x10, 0, "file.cpp(7): [0x10] Report : 'hello'"},
        {hkError::MESSAGE_WARNING, 0x11, 0, "file.cpp(7): [0x11] Warning : 'hello'"},
        {hkError::MESSAGE_ASSERT, 0x12, 1, "file.cpp(7): [0x12] Assert : 'hello'"},
        {hkError::MESSAGE_ERROR, 0x13, 1, "file.cpp(7): [0x13] Error : 'hello'"},
        {static_cast<hkError::Message>(7), 0x14, 0, "file.cpp(7): [0x14]  : 'hello'"},
    };
    for (const Case& c : cases) {
        reported.lines.clear();
        EXPECT_EQ(c.answer, hkError::raise(c.kind, c.id, "hello", "file.cpp", 7));
        ASSERT_EQ(1u, reported.lines.size());
        EXPECT_EQ(c.text, reported.lines[0]);
    }
    reported.lines.clear();
    hkError::getInstance().setEnabled(0x12, false);
    EXPECT_FALSE(hkError::getInstance().isEnabled(0x12));
    EXPECT_EQ(0, hkError::raise(hkError::MESSAGE_ASSERT, 0x12, "quiet", "f", 1));
    EXPECT_TRUE(reported.lines.empty());

    // Inside a section, an id of -1 stands for the section's id.
    hkError::getInstance().sectionBegin(0x12, "section");
    // The -1 resolves to 0x12, which is still disabled, so the assert answers 0 instead of 1 and
    // prints nothing.
    EXPECT_EQ(0, hkError::raise(hkError::MESSAGE_ASSERT, -1, "quiet too", "f", 1));
    hkError::getInstance().sectionEnd();
    EXPECT_TRUE(reported.lines.empty());
    hkError::getInstance().enableAll();
    EXPECT_TRUE(hkError::getInstance().isEnabled(0x12));
    // The handler holds a pointer to the local Reported, so it is uninstalled before that goes out
    // of scope.
    hkError::replaceInstance(nullptr);
}

TEST(KitErrors, StackTracerCapturesAndPrintsFrames)
{
    hkStackTracer tracer;
    hkUlong frames[20];
    const int n = tracer.getStackTrace(frames, 20);
    // The dump skips the first two frames, so more than two are needed for n - 2 to be positive.
    // With n = 12, ten lines are expected, one per frame.
    ASSERT_GT(n, 2);
    Reported printed;
    tracer.dumpStackTrace(frames + 2, n - 2, collect, &printed);
    EXPECT_EQ(static_cast<size_t>(n - 2), printed.lines.size());
}

TEST(KitTimers, TimerStreamResizesAndResetsPerThread)
{
    hkMonitorStream& stream = hkMonitorStream::getInstance();
    stream.resize(0x80000);
    EXPECT_TRUE(stream.isBufferAllocated());
    EXPECT_EQ(0x80000, stream.getCapacityEnd() - stream.getStart());
    stream.reset();
    EXPECT_EQ(stream.getStart(), stream.getEnd());
    const char* mine = stream.getStart();
    // The pointer is captured by value and the instance is looked up inside the new thread, which
    // must get a stream of its own. The join finishes before the buffer is resized away below.
    std::thread([mine] { EXPECT_NE(mine, hkMonitorStream::getInstance().getStart()); }).join();
    stream.resize(0);
}

TEST(KitVisualDebugger, ProcessFactoryTagsNamesAndTheDebuggerKeepsItsState)
{
    struct Viewer : hkProcess {
        // Looks the tag up by name at each call, as it is known only once the type is registered.
        int getProcessTag() override { return hkProcessFactory::getInstance().getProcessId("TestViewer"); }
    };
    const int tag = hkProcessFactory::getInstance().registerProcess(
        "TestViewer", [](const hkArray<hkProcessContext*>&) -> hkProcess* { return new Viewer; });
    // Registering a known name again returns its first tag instead of a new one.
    EXPECT_EQ(tag, hkProcessFactory::getInstance().registerProcess("TestViewer", nullptr));
    EXPECT_EQ(-1, hkProcessFactory::getInstance().getProcessId("NoSuchViewer"));
    // The function registered first would return a Viewer whatever the contexts, so null shows
    // that it isn't run here.
    EXPECT_EQ(nullptr, hkProcessFactory::getInstance().createProcess(tag, hkArray<hkProcessContext*>()));

    auto* context = new hkpPhysicsContext;
    hkpWorld* world = new hkpWorld(hkpWorldCinfo());
    context->addWorld(world);
    // Adding the same world twice counts once and takes one reference: the test's own plus the
    // context's makes 2.
    context->addWorld(world);
    EXPECT_EQ(1, context->getNumWorlds());
    EXPECT_EQ(2, world->getReferenceCount());
    hkArray<hkProcessContext*> contexts;
    contexts.pushBack(context);
    auto* debugger = new hkVisualDebugger(contexts);
    debugger->serve(25001);
    // The frame is counted although the test connects no client.
    debugger->step(0);
    EXPECT_TRUE(debugger->isServing());
    EXPECT_EQ(1, debugger->getFrameCount());
    debugger->shutdown();
    // The debugger goes before the context and world it was built over. Removing the world then
    // drops its count from 2 to 1, and the last reference is the test's.
    debugger->removeReference();
    context->removeWorld(world);
    EXPECT_EQ(1, world->getReferenceCount());
    world->removeReference();
    context->removeReference();
}

TEST(KitVisualDebugger, CameraUpdatesReachEveryDisplayHandler)
{
    // Records only camera updates; the other overrides just report success.
    struct Handler : hkDebugDisplayHandler {
        hkResult addGeometry(const hkArray<hkDisplayGeometry*>&, const hkTransform&, hkUlong, int, hkUlong) override { return HK_SUCCESS; }
        hkResult setGeometryColor(int, hkUlong, int) override { return HK_SUCCESS; }
        hkResult removeGeometry(hkUlong, int, hkUlong) override { return HK_SUCCESS; }
        hkResult updateCamera(const hkVector4&, const hkVector4&, const hkVector4&, hkReal, hkReal, hkReal fov, const char* name) override
        {
            names.emplace_back(name);
            lastFov = fov;
            return HK_SUCCESS;
        }
        hkResult displayLine(const hkVector4&, const hkVector4&, int, int) override { return HK_SUCCESS; }
        std::vector<std::string> names;
        hkReal lastFov = 0;
    } a, b;
    hkDebugDisplay::getInstance().addDebugDisplayHandler(&a);
    hkDebugDisplay::getInstance().addDebugDisplayHandler(&b);
    // The handler a is added twice but must get the update once, so its list is compared with
    // exactly one name.
    hkDebugDisplay::getInstance().addDebugDisplayHandler(&a);
    hkDebugDisplay::getInstance().updateCamera(hkVector4(0, 0, 0), hkVector4(0, 0, 1), hkVector4(0, 1, 0), 0.1f, 100, 1.2f, "Game Camera");
    // Both handlers are locals, so they are unregistered before they go out of scope.
    hkDebugDisplay::getInstance().removeDebugDisplayHandler(&a);
    hkDebugDisplay::getInstance().removeDebugDisplayHandler(&b);
    EXPECT_EQ(std::vector<std::string>{"Game Camera"}, a.names);
    EXPECT_EQ(1u, b.names.size());
    EXPECT_EQ(1.2f, a.lastFov);
}

} // namespace
