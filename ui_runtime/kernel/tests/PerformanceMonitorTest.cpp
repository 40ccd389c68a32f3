#include "ui_runtime/kernel/PerformanceMonitor.h"
#include "ui_runtime/kernel/MemoryPool.h"
#include "ui_runtime/kernel/tests/KernelFixture.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace Kivra;

class UiPerformanceMonitor : public KivraTest::KernelTest {
public:
    static int32_t Counter(const CElement* element, int slot)
    {
        int32_t value = -1;
        element->ReadInt32Attribute(AttributeId(slot), value, true);
        return value;
    }
    static std::string Label(const CElement* element, int slot)
    {
        const AK_STRING* text = element->GetStringAttribute(CPerformanceMonitor::CounterNameId(slot), nullptr, true);
        return text ? text->c_str() : "";
    }
    CPerformanceMonitor& monitor = kernel.GetPerformanceMonitor();
};

TEST_F(UiPerformanceMonitor, CountersAreLabelledAndStartAtZero)
{
    const CElement* heap = monitor.GetHeapElement();
    const CElement* pool = monitor.GetPoolElement();
    const CElement* frame = monitor.GetFrameElement();
    ASSERT_TRUE(heap && pool && frame);
    EXPECT_EQ(Label(heap, 4), "Heap:     Current Usage");
    EXPECT_EQ(Label(heap, 0), "Heap:     Deallocs this frame");
    EXPECT_EQ(Label(pool, 7), "PoolMgr: Max Bytes Alloced per frame");
    EXPECT_EQ(Label(frame, 0), "Frame Count");
    for (int slot : {0, 2, 6, 12})
        EXPECT_EQ(Counter(heap, slot), 0) << slot;
    EXPECT_EQ(monitor.GetElements().size(), 3u);
    EXPECT_EQ(frame->GetPresentationId(), -1);
}

// Every push brings the figures up to date: what was taken since the last
// push, the totals, and the largest figure of one update.
TEST_F(UiPerformanceMonitor, EachPushPublishesTheHeapFiguresSinceTheLastOne)
{
    CPresentation* p = kernel.CreatePresentation("p");
    kernel.PushPresentation(p);
    const CElement* heap = monitor.GetHeapElement();
    const int32_t totalBefore = Counter(heap, 2);
    const int32_t mostBefore = Counter(heap, 9);   // the kernel's and the presentation's own blocks
    float averageBefore = 0;
    ASSERT_TRUE(heap->ReadFloatAttribute(10, averageBefore, true));

    void* a = TrackedHeapAlloc(3000, "monitor", __FILE__, "test", __LINE__);
    void* b = TrackedHeapAlloc(1000, "monitor", __FILE__, "test", __LINE__);
    kernel.PushPresentation(p);
    EXPECT_EQ(Counter(heap, 6), 2);                   // allocations this frame
    EXPECT_EQ(Counter(heap, 5), 4000);                // bytes this frame
    EXPECT_EQ(Counter(heap, 2), totalBefore + 2);     // total allocations
    EXPECT_EQ(Counter(heap, 9), std::max(mostBefore, 2));   // most allocations in one update
    float average = 0;
    ASSERT_TRUE(heap->ReadFloatAttribute(10, average, true));
    EXPECT_NEAR(average, averageBefore + (2 - averageBefore) * 0.1f, 1e-5f);

    TrackedHeapFree(a, 3000);
    kernel.PushPresentation(p);
    EXPECT_EQ(Counter(heap, 6), 0);
    EXPECT_EQ(Counter(heap, 0), 1);                   // frees this frame
    EXPECT_EQ(Counter(heap, 1), 3000);
    EXPECT_EQ(Counter(heap, 9), std::max(mostBefore, 2));   // the largest stays
    EXPECT_EQ(Counter(monitor.GetFrameElement(), 0), 3);
    TrackedHeapFree(b, 1000);
}

// The byte totals run past 2^31 in a long session of presentation reads
// (800,000 bytes reserved and given back each): the published figures of
// 32 bits show the largest value, and the next update counts right again.
TEST_F(UiPerformanceMonitor, FiguresPastTwoGigabytesShowAsTheLargestValue)
{
    CPresentation* p = kernel.CreatePresentation("p");
    kernel.PushPresentation(p);
    const CElement* heap = monitor.GetHeapElement();
    const int32_t totalBefore = Counter(heap, 2);
    for (int i = 0; i < 2685; ++i) {
        HeapStatistics().RecordAlloc(800000);
        HeapStatistics().RecordFree(800000);
    }
    kernel.PushPresentation(p);
    EXPECT_EQ(Counter(heap, 6), 2685);        // allocations this frame
    EXPECT_EQ(Counter(heap, 5), INT32_MAX);   // bytes this frame: 2,148,000,000
    EXPECT_EQ(Counter(heap, 1), INT32_MAX);   // bytes freed this frame
    EXPECT_EQ(Counter(heap, 2), totalBefore + 2685);

    void* a = TrackedHeapAlloc(3000, "monitor", __FILE__, "test", __LINE__);
    kernel.PushPresentation(p);
    EXPECT_EQ(Counter(heap, 6), 1);
    EXPECT_EQ(Counter(heap, 5), 3000);
    TrackedHeapFree(a, 3000);
}

} // namespace
