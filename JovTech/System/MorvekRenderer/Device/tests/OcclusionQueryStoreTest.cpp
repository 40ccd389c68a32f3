// The occlusion query store: how many slots it makes, how slots are kept,
// given up and refused, and, on the real device, a hidden draw turning into
// result 1 on its second answered frame while a visible one stays 0.
#include "JovTech/System/MorvekRenderer/Device/OcclusionQueryStore.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include <OpenGL/gl.h>

#include <cstring>
#include <map>
#include <string>

using namespace Morvek;
using renderer_test::DeviceTest;

namespace {

// Drives an OcclusionQueryStore through frames: the first fixture checks its bookkeeping through
// recorded device calls, the second adds real draws. SetUp empties gConfig and installs ReadConfig
// as the source of the store's static configuration, and Configure changes the setting and resets
// that configuration again. A test then calls Init, and per frame BeginFrame followed by
// UpdateSlot, BeginQuery and EndQuery for each record. Answers come back in a later BeginFrame, so
// results lag the draws they describe.
std::map<std::string, double> gConfig;

// A key missing from gConfig yields the caller's fallback, so an empty map shows the store's own
// defaults.
double ReadConfig(const char* key, double fallback, bool)
{
    auto found = gConfig.find(key);
    return found == gConfig.end() ? fallback : found->second;
}

class OcclusionStoreTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        gConfig.clear();
        OcclusionQueryStore::ResetConfiguration(ReadConfig);
    }
    void TearDown() override
    {
        // The store gives up its queries before the base class tears the device down. The
        // configuration is static, so it is reset too rather than left to the next test.
        store.Release();
        OcclusionQueryStore::ResetConfiguration();
        DeviceTest::TearDown();
    }

    void Configure(double occlusionCulling)
    {
        // The map is written before the reset, so whatever the store reads through ReadConfig from
        // then on is the new value.
        gConfig["OcclusionCulling"] = occlusionCulling;
        OcclusionQueryStore::ResetConfiguration(ReadConfig);
    }

    // One frame of a caller: refresh its slot, then bracket a draw.
    void Use(OcclusionSlotRecord& record)
    {
        // UpdateSlot stamps the frame and drops a slot that was given up, but hands out none; a
        // record without a slot gets one when its query begins.
        store.UpdateSlot(record);
        store.BeginQuery(record);
        store.EndQuery(record);
    }

    OcclusionQueryStore store;
};

// Settings of 0 and 1 both mean the default 100 slots, 5000 is cut to 1000, and 2.9 loses its
// fraction and gives 2.
TEST_F(OcclusionStoreTest, SlotsPerSetFollowTheConfiguration)
{
    struct Case {
        double configured;
        int slots;
    };
    for (const Case& c : {Case{0, 100}, Case{1, 100}, Case{5000, 1000}, Case{250, 250}, Case{2.9, 2}}) {
        Configure(c.configured);
        ASSERT_TRUE(store.Init()) << c.configured;
        EXPECT_EQ(store.SlotsPerSet(), c.slots) << c.configured;
        // There are two sets of queries, so 250 slots per set need 500 CreateQuery calls.
        EXPECT_EQ(recorded->CountOf("CreateQuery"), size_t(2 * c.slots)) << c.configured;
        EXPECT_TRUE(store.Init()); // the records exist: nothing more is made
        EXPECT_EQ(recorded->CountOf("CreateQuery"), size_t(2 * c.slots));
        // Release brings the slot count back to 0, which lets the next case's Init create afresh.
        // The recorded calls are cleared as well, or the next count would include this case's.
        store.Release();
        EXPECT_EQ(store.SlotsPerSet(), 0);
        recorded->ClearCalls();
    }
}

TEST_F(OcclusionStoreTest, WithoutTheSettingThereAre100SlotsAndTheSwitchIsOff)
{
    ASSERT_TRUE(store.Init());
    EXPECT_EQ(store.SlotsPerSet(), 100);
    EXPECT_FALSE(OcclusionQueryStore::OcclusionSwitchOn());
    // The switch follows the new configuration without another Init, although the slots already
    // made stay as they are.
    Configure(3);
    EXPECT_TRUE(OcclusionQueryStore::OcclusionSwitchOn());
}

TEST_F(OcclusionStoreTest, AQueryTheDeviceRefusesEndsTheCreation)
{
    Configure(10);
    recorded->ForceResult("CreateQuery", D3DERR_INVALIDCALL);
    EXPECT_FALSE(store.Init());
    EXPECT_EQ(store.SlotsPerSet(), 0);
    OcclusionSlotRecord record;
    // A store whose Init failed must still accept the whole calling sequence: the record gets
    // result 0, no query is issued, and BeginFrame copes with having no slots.
    Use(record);
    EXPECT_EQ(store.Result(record), 0);
    EXPECT_EQ(recorded->CountOf("Issue"), 0u);
    store.BeginFrame();
}

TEST_F(OcclusionStoreTest, ASlotUsedEveryFrameIsKeptAndGivenUpAfterASkippedFrame)
{
    Configure(4);
    ASSERT_TRUE(store.Init());
    OcclusionSlotRecord record;
    store.BeginFrame();
    Use(record);
    const uint16_t slot = record.slot;
    ASSERT_LT(slot, 4);
    for (int frame = 0; frame < 10; ++frame) {
        store.BeginFrame();
        Use(record);
        EXPECT_EQ(record.slot, slot) << frame;
    }
    // Eleven uses, one before the loop and ten in it, leave the counter at its cap of 7. It sits
    // two bits up in the state byte, so 7 reads as 28.
    EXPECT_EQ(store.SlotState(slot) & OcclusionQueryStore::kUseCountMask, 7 << 2); // saturated

    store.BeginFrame(); // a frame without the caller: its last query is still read back
    EXPECT_NE(store.SlotState(slot) & OcclusionQueryStore::kInUse, 0);
    // The slot survives the first BeginFrame after its last use and is freed by the second, so a
    // single skipped frame is enough to lose it.
    store.BeginFrame();
    EXPECT_EQ(store.SlotState(slot), 0) << "given up and free again";
    store.BeginFrame();
    // The record still holds the old slot number here. UpdateSlot has to notice that the slot is
    // no longer the caller's and replace the number with kNoSlot.
    store.UpdateSlot(record);
    EXPECT_EQ(record.slot, OcclusionQueryStore::kNoSlot);
    EXPECT_EQ(record.lastUseFrame, store.FrameCounter());
    EXPECT_EQ(store.Result(record), 0);
}

TEST_F(OcclusionStoreTest, AFullStoreLeavesTheCallerWithoutASlotAndIssuesNothing)
{
    Configure(2);
    ASSERT_TRUE(store.Init());
    OcclusionSlotRecord a, b, c;
    store.BeginFrame();
    Use(a);
    Use(b);
    ASSERT_LT(a.slot, 2);
    ASSERT_LT(b.slot, 2);
    EXPECT_NE(a.slot, b.slot);
    EXPECT_TRUE(store.IssueRecord(a.slot).issued && store.IssueRecord(b.slot).issued);
    // Both slots are taken, so this begin is refused and writes 2, the slots-per-set value, into
    // the record. A usable slot number is therefore one below SlotsPerSet().
    Use(c);
    EXPECT_EQ(c.slot, 2) << "the slots-per-set value: none";
    EXPECT_EQ(store.Result(c), 0);
    // A second begin on a slot within one frame is refused too.
    const uint8_t state = store.SlotState(a.slot);
    store.BeginQuery(a);
    EXPECT_EQ(a.slot, 2);
    // The refused begin overwrote a.slot, so the slot a had is worked out as the one of 0 and 1
    // that b does not hold.
    EXPECT_EQ(store.SlotState(b.slot == 0 ? 1 : 0), state) << "use counter unchanged";
    // The next frame the callers keep their slots and the third still has none.
    store.BeginFrame();
    // A copy carrying the same slot number and last-use frame is accepted as the owner: the store
    // goes by the record's values, not its address.
    OcclusionSlotRecord kept{b.slot, b.lastUseFrame};
    Use(kept);
    EXPECT_EQ(kept.slot, b.slot);
    // The first caller has not drawn in this frame, yet its slot is still held, because giving it
    // up takes one more BeginFrame.
    Use(c);
    EXPECT_EQ(c.slot, 2);
}

// A caller whose queries count no pixels, frame by frame, with the renderer's
// occlusion switch off (the result stays) and on (UpdateSlot clears it).
TEST_F(OcclusionStoreTest, NoPixelsBecomeHiddenOnTheSecondAnsweredFrame)
{
    struct Case {
        bool switchOn;
        uint8_t expected[4];
    };
    for (const Case& c : {Case{false, {0, 0, 1, 1}}, Case{true, {0, 0, 0, 0}}}) {
        Configure(c.switchOn ? 8 : 0);
        ASSERT_TRUE(store.Init());
        OcclusionSlotRecord record;
        store.BeginFrame();
        // Nothing is drawn between begin and end, so each query counts no pixels. With the switch
        // off, frame 0 has no answer, frame 1 has one and still reads 0, and frame 2 has the
        // second and reads 1.
        for (int frame = 0; frame < 4; ++frame) {
            store.UpdateSlot(record);
            EXPECT_EQ(store.Result(record), c.expected[frame]) << "frame " << frame << " switch " << c.switchOn;
            store.BeginQuery(record);
            store.EndQuery(record);
            // Frame 0 is left out because no query has been read back by then.
            if (frame > 0) {
                EXPECT_NE(store.SlotState(record.slot) & OcclusionQueryStore::kAnswered, 0);
            }
            store.BeginFrame();
        }
        store.Release();
    }
}

// The member order and the 16-byte size must match the position-and-colour format, since the array
// is copied into the vertex buffer as raw bytes.
struct ColouredVertex {
    float x, y, z;
    uint32_t colour;
};

class OcclusionDrawTest : public OcclusionStoreTest {
protected:
    void SetUp() override
    {
        OcclusionStoreTest::SetUp();
        format.CreateFromFlags(kFormatPosition3 | kFormatColour, &stride);
        // A full-screen occluder near the eye, a triangle behind it and one in front.
        const ColouredVertex vertices[12] = {
            {-1, -1, 0.2f, 0xFF00FF00}, {-1, 1, 0.2f, 0xFF00FF00}, {1, -1, 0.2f, 0xFF00FF00},
            {1, -1, 0.2f, 0xFF00FF00},  {-1, 1, 0.2f, 0xFF00FF00}, {1, 1, 0.2f, 0xFF00FF00},
            {-1, -1, 0.5f, 0xFFFF0000}, {-1, 1, 0.5f, 0xFFFF0000}, {1, -1, 0.5f, 0xFFFF0000},
            {-1, -1, 0.1f, 0xFF0000FF}, {-1, 1, 0.1f, 0xFF0000FF}, {1, -1, 0.1f, 0xFF0000FF},
        };
        // The stride was filled in by CreateFromFlags above, so the format has to be made before
        // the buffer.
        buffer = VertexBuffer::Create(12, stride, 0, false);
        ASSERT_NE(buffer, nullptr);
        void* data = nullptr;
        ASSERT_TRUE(buffer->Lock(0, 0, &data, 0));
        std::memcpy(data, vertices, sizeof vertices);
        buffer->Unlock();
    }
    void TearDown() override
    {
        VertexBuffer::Delete(buffer);
        format.Destroy();
        OcclusionStoreTest::TearDown();
    }

    void Draw(uint32_t first, uint32_t triangles)
    {
        // Vertex colour unlit, both faces, depth tested and written.
        device->SetDefaultRenderState(D3DRS_LIGHTING, FALSE);
        device->SetDefaultRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetDefaultRenderState(D3DRS_ZENABLE, TRUE);
        device->SetDefaultRenderState(D3DRS_ZWRITEENABLE, TRUE);
        // Depth is cleared to 1.0, so the occluder at 0.2 passes; after it a triangle at 0.5 fails
        // and one at 0.1 passes.
        device->SetDefaultRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        const ImmediatePrimitive primitive{D3DPT_TRIANGLELIST, first, triangles, stride, buffer, &format};
        EXPECT_EQ(device->DrawImmediate(primitive), D3D_OK);
    }

    VertexFormat format;
    uint32_t stride = 0;
    VertexBuffer* buffer = nullptr;
};

TEST_F(OcclusionDrawTest, AHiddenTriangleBecomesHiddenAndAVisibleOneStaysVisible)
{
    ASSERT_TRUE(store.Init());
    // With the switch on, UpdateSlot would clear the result and the hidden triangle would never
    // read 1.
    ASSERT_FALSE(OcclusionQueryStore::OcclusionSwitchOn());
    OcclusionSlotRecord hidden, visible;
    const uint8_t hiddenResults[4] = {0, 0, 1, 1};
    store.BeginFrame();
    for (int frame = 0; frame < 4; ++frame) {
        store.UpdateSlot(hidden);
        store.UpdateSlot(visible);
        EXPECT_EQ(store.Result(hidden), hiddenResults[frame]) << frame;
        EXPECT_EQ(store.Result(visible), 0) << frame;
        ASSERT_TRUE(device->BeginScene());
        device->Clear(kClearTarget | kClearDepth, 0, 0, 0, 1, 1.0f, 0);
        // The occluder goes first so that its depth is in place before either query starts, and it
        // is drawn outside both so its pixels are not counted.
        Draw(0, 2);
        store.BeginQuery(hidden);
        Draw(6, 1);
        store.EndQuery(hidden);
        store.BeginQuery(visible);
        Draw(9, 1);
        store.EndQuery(visible);
        // Waits for the GPU to finish, so the counts are ready when BeginFrame reads them back and
        // the expected frame numbers hold.
        glFinish();
        EXPECT_EQ(ReadPixel(3, 60), (renderer_test::Pixel{0, 0, 255, 255})) << frame; // the visible triangle
        EXPECT_EQ(ReadPixel(60, 3), (renderer_test::Pixel{0, 255, 0, 255})) << frame; // the occluder
        device->EndScene();
        store.BeginFrame();
    }
    EXPECT_NE(hidden.slot, visible.slot);
    // The visible triangle's counts arrived and were above 4 every frame.
    EXPECT_EQ(store.SlotState(visible.slot) & OcclusionQueryStore::kAnswered, 0);
    // The bit marks a low count, not merely an arrived one: it is set for the hidden slot and
    // clear for the visible one.
    EXPECT_NE(store.SlotState(hidden.slot) & OcclusionQueryStore::kAnswered, 0);
}

} // namespace
