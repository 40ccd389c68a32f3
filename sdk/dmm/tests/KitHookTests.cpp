// The kit object from its factory, and the memory and worker hooks every
// allocation and every piece of parallel work of the kit goes through.
#include "KitMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dmmtest;
using Pixelux::Vector;

// Hooks that keep the kit's live blocks, so a test can see what is left
// over, what was freed that the hooks never gave, and refuse on request.
struct CountingHeap {
    std::mutex lock;
    std::set<void*> live;
    int mallocs = 0;
    int reallocs = 0;
    int strayFrees = 0;
    int misaligned = 0;
    bool refuseTest = false;
    int failAfter = -1;  // malloc gives null once this many blocks were given
};
CountingHeap* g_heap = nullptr;

void* CountingMalloc(size_t size, size_t alignment, const char* tag)
{
    std::lock_guard<std::mutex> guard(g_heap->lock);
    EXPECT_NE(nullptr, tag);
    if (g_heap->failAfter >= 0 && g_heap->mallocs >= g_heap->failAfter)
        return nullptr;
    ++g_heap->mallocs;
    void* block = std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 127) / 128 * 128 + 128);
    if (reinterpret_cast<uintptr_t>(block) % (alignment ? alignment : 1) != 0)
        ++g_heap->misaligned;
    g_heap->live.insert(block);
    return block;
}

bool CountingMallocTest(size_t, size_t, const char*) { return !g_heap->refuseTest; }

void* CountingRealloc(void* block, size_t newSize)
{
    std::lock_guard<std::mutex> guard(g_heap->lock);
    ++g_heap->reallocs;
    if (!g_heap->live.count(block)) {
        ++g_heap->strayFrees;
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown) {
        g_heap->live.erase(block);
        g_heap->live.insert(grown);
    }
    return grown;
}

void CountingFree(void* block)
{
    std::lock_guard<std::mutex> guard(g_heap->lock);
    if (!g_heap->live.erase(block)) {
        ++g_heap->strayFrees;
        return;
    }
    std::free(block);
}

class KitHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_heap = &m_heap;
        Kit()->SetMalloc(CountingMalloc);
        Kit()->SetMallocTest(CountingMallocTest);
        Kit()->SetRealloc(CountingRealloc);
        Kit()->SetFree(CountingFree);
    }
    void TearDown() override
    {
        Kit()->SetMalloc(nullptr);
        Kit()->SetMallocTest(nullptr);
        Kit()->SetRealloc(nullptr);
        Kit()->SetFree(nullptr);
        g_heap = nullptr;
    }
    size_t Live()
    {
        std::lock_guard<std::mutex> guard(m_heap.lock);
        return m_heap.live.size();
    }

    CountingHeap m_heap;
};

TEST(KitFactory, GivesItsOneKitForItsVersionOnly)
{
    Pixelux::DMM* kit = Pixelux::GetDMM(0x33000, true, 0);
    ASSERT_NE(nullptr, kit);
    EXPECT_EQ(kit, Pixelux::GetDMM(0x33000, false, 0));
    EXPECT_FALSE(kit->GetFactoryFlag());
    for (uint32_t version : {0x32000u, 0x34000u, 0x33001u, 0u})
        EXPECT_EQ(nullptr, Pixelux::GetDMM(version, false, 0)) << std::hex << version;
    kit->SetSceneOption(1);
    kit->ApplyMode(2, 0);
    EXPECT_EQ(1, kit->GetSceneOption());
    EXPECT_EQ(2, kit->GetMode());
}

// Builds what a world of the game holds: a scene with reserved room, three
// objects, ten named materials, links and a few deleted tets; false as soon
// as the kit reports a refusal.
bool BuildWorld(Pixelux::Scene*& scene)
{
    scene = Kit()->CreateScene();
    if (!scene)
        return false;
    if (!scene->ReserveCapacity(1000, 2000, 20, 2))
        return false;
    Pixelux::Object* objects[3] = {Build(scene, Cube()), Build(scene, Column(), 40), Build(scene, TwoCubes())};
    for (Pixelux::Object* o : objects)
        if (!o)
            return false;
    for (int i = 0; i < 10; ++i) {
        Pixelux::Material* m = scene->CreateMaterial();
        if (!m || !m->SetName(("material" + std::to_string(i)).c_str()))
            return false;
    }
    if (!scene->CreateTetLink(objects[0]->BeginTets(), objects[1]->BeginTets() + 3, 4905.0f, 2452.5f, 0))
        return false;
    objects[1]->DeleteTet(objects[1]->BeginTets() + 1);
    return objects[2]->GetNumIslands() == 2;
}

TEST_F(KitHooks, AWorldTornDownLeavesNoBlockAndEveryBlockCameFromTheHooks)
{
    Pixelux::Scene* scene = nullptr;
    ASSERT_TRUE(BuildWorld(scene));
    EXPECT_GT(Live(), 0u);
    EXPECT_EQ(11u, scene->GetNumMaterials());
    Kit()->DestroyScene(scene);
    EXPECT_EQ(0u, Live());
    EXPECT_EQ(0, m_heap.strayFrees);
    EXPECT_EQ(0, m_heap.misaligned);
    EXPECT_GT(m_heap.reallocs, 0);  // the object list outgrew its reserve
}

TEST_F(KitHooks, EachAllocationFailingInTurnIsReportedAndLeaksNothing)
{
    // Count the blocks one world takes, then fail each of them in turn.
    Pixelux::Scene* scene = nullptr;
    ASSERT_TRUE(BuildWorld(scene));
    Kit()->DestroyScene(scene);
    const int blocks = m_heap.mallocs;
    ASSERT_GT(blocks, 5);
    for (int fail = 0; fail < blocks; ++fail) {
        m_heap.mallocs = 0;
        m_heap.failAfter = fail;
        scene = nullptr;
        EXPECT_FALSE(BuildWorld(scene)) << "malloc " << fail << " failed unnoticed";
        m_heap.failAfter = -1;
        Kit()->DestroyScene(scene);
        EXPECT_EQ(0u, Live()) << "after failing malloc " << fail;
    }
    EXPECT_EQ(0, m_heap.strayFrees);
}

TEST_F(KitHooks, ARefusingMallocTestMakesCreationFailWithNothingAllocated)
{
    Pixelux::Scene* scene = Kit()->CreateScene();
    ASSERT_NE(nullptr, scene);
    Pixelux::Material* material = scene->CreateMaterial();
    ASSERT_TRUE(material->SetName("stone"));
    const size_t live = Live();
    const int mallocs = m_heap.mallocs;

    m_heap.refuseTest = true;
    EXPECT_EQ(nullptr, scene->CreateObject(8, 5));
    EXPECT_EQ(nullptr, scene->CreateMaterial());
    EXPECT_FALSE(material->SetName("brick"));
    EXPECT_FALSE(scene->ReserveCapacity(10, 10, 1, 1));
    EXPECT_EQ(nullptr, Kit()->CreateScene());
    EXPECT_EQ(live, Live());
    EXPECT_EQ(mallocs, m_heap.mallocs);  // malloc was never asked
    EXPECT_STREQ("stone", material->GetName());
    EXPECT_EQ(0u, scene->GetNumObjects());
    EXPECT_EQ(2u, scene->GetNumMaterials());

    m_heap.refuseTest = false;
    EXPECT_NE(nullptr, scene->CreateObject(8, 5));
    Kit()->DestroyScene(scene);
    EXPECT_EQ(0u, Live());
}

TEST_F(KitHooks, GrowingListsThroughReallocKeepTheirEntries)
{
    Pixelux::Scene* scene = Kit()->CreateScene();
    ASSERT_NE(nullptr, scene);
    std::vector<Pixelux::Object*> objects;
    std::vector<Pixelux::Material*> materials;
    int tokens[20];
    for (int i = 0; i < 20; ++i) {
        objects.push_back(scene->CreateObject(4, 1));
        ASSERT_NE(nullptr, objects.back());
        objects.back()->SetUserData(tokens + i);
        materials.push_back(scene->CreateMaterial());
        ASSERT_NE(nullptr, materials.back());
        materials.back()->Set(Pixelux::kToughness, float(i));
    }
    const int reallocs = m_heap.reallocs;
    ASSERT_TRUE(scene->ReserveCapacity(100, 100, 20, 500));
    EXPECT_GT(m_heap.reallocs, reallocs);
    ASSERT_EQ(20u, scene->GetNumObjects());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(objects[i], scene->BeginObjects()[i]);
        EXPECT_EQ(tokens + i, scene->BeginObjects()[i]->GetUserData());
        EXPECT_EQ(materials[i], scene->BeginMaterials()[i + 1]);
        EXPECT_EQ(float(i), scene->BeginMaterials()[i + 1]->Get(Pixelux::kToughness));
    }
    Kit()->DestroyScene(scene);
    EXPECT_EQ(0u, Live());
}

// Worker hooks that run every job on a thread of its own and join them in
// the group's wait, recording the order of events.
struct ThreadedWorkers {
    std::mutex lock;
    std::vector<std::thread> running;
    std::vector<std::string> events;
    uint32_t nextGroup = 7;
    std::atomic<int> jobsDone{0};
};
ThreadedWorkers* g_workers = nullptr;

uint32_t ThreadedCall(Pixelux::JobFunction job, void* user, uintptr_t data)
{
    std::lock_guard<std::mutex> guard(g_workers->lock);
    g_workers->events.push_back("call");
    g_workers->running.emplace_back([job, user, data] {
        job(user, data);
        ++g_workers->jobsDone;
    });
    return uint32_t(g_workers->running.size());
}

uint32_t ThreadedNewGroup()
{
    g_workers->events.push_back("group " + std::to_string(g_workers->nextGroup));
    return g_workers->nextGroup;
}

void ThreadedWait(uint32_t group)
{
    for (std::thread& t : g_workers->running)
        t.join();
    g_workers->running.clear();
    g_workers->events.push_back("wait " + std::to_string(group));
}

TEST(KitWorkers, KitWorkReturnsOnlyAfterItsGroupWasWaitedFor)
{
    ThreadedWorkers workers;
    g_workers = &workers;
    Pixelux::DMM* kit = Kit();
    kit->SetMultiProcCall(ThreadedCall);
    kit->SetMultiProcNewGroup(ThreadedNewGroup);
    kit->SetMultiProcWaitUntilGroupFinished(ThreadedWait);

    Pixelux::Scene* scene = kit->CreateScene();
    Pixelux::Object* column = Build(scene, Column());
    ASSERT_NE(nullptr, column);
    column->EnableChangedTets(1);
    for (uint32_t i = 0; i < column->GetNumTets(); ++i)
        column->BeginTets()[i].SetChangedTetOffset(64 * i);
    std::vector<float> buffer(16 * column->GetNumTets(), -1.0f);
    EXPECT_EQ(20u, column->WriteMovingTets(buffer.data(), buffer.size() * sizeof(float)));

    ASSERT_GE(workers.events.size(), 3u);
    EXPECT_EQ("group 7", workers.events.front());
    EXPECT_EQ("wait 7", workers.events.back());
    const int calls = int(std::count(workers.events.begin(), workers.events.end(), "call"));
    EXPECT_GE(calls, 2);  // 20 tets are split into more than one job
    EXPECT_EQ(calls, workers.jobsDone.load());
    EXPECT_EQ(column->BeginTets()[19].GetNode(3)->GetPos().z, buffer[16 * 19 + 11]);

    // The kit's own hooks run the same work at once on the calling thread.
    kit->SetMultiProcCall(nullptr);
    kit->SetMultiProcNewGroup(nullptr);
    kit->SetMultiProcWaitUntilGroupFinished(nullptr);
    workers.events.clear();
    std::vector<float> inline_(buffer.size(), -1.0f);
    EXPECT_EQ(20u, column->WriteMovingTets(inline_.data(), inline_.size() * sizeof(float)));
    EXPECT_TRUE(workers.events.empty());
    EXPECT_EQ(buffer, inline_);
    kit->DestroyScene(scene);
    g_workers = nullptr;
}

}  // namespace
