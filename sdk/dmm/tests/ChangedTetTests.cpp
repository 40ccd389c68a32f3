// The changed-tet output: the positions of the tets of moving islands at the
// record offsets the application gave, written into its buffer or handed to
// its callback, and nothing else of the buffer touched.
#include "KitMeshes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace dmmtest;
using Pixelux::Object;
using Pixelux::Vector;

constexpr float kGuard = -12345.0f;

class ChangedTets : public ::testing::Test {
protected:
    void SetUp() override { m_scene = Kit()->CreateScene(); }
    void TearDown() override { Kit()->DestroyScene(m_scene); }

    // Builds the mesh, numbers its tets 64 bytes apart and bends it out of
    // its rest shape so positions differ from tet to tet.
    Object* Numbered(const Mesh& mesh)
    {
        Object* object = Build(m_scene, mesh);
        object->EnableChangedTets(1);
        for (uint32_t i = 0; i < object->GetNumTets(); ++i)
            object->BeginTets()[i].SetChangedTetOffset(64 * i);
        for (Pixelux::Node* n = object->BeginNodes(); n != object->EndNodes(); ++n)
            n->SetPos(Vector{n->GetPos().x + 0.1f * n->GetPos().y, n->GetPos().y, n->GetPos().z * 1.5f, 0.0f});
        return object;
    }
    static void ExpectRecord(const Pixelux::Tet& tet, const float* record)
    {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(tet.GetNode(c)->GetPos().x, record[c]);
            EXPECT_EQ(tet.GetNode(c)->GetPos().y, record[4 + c]);
            EXPECT_EQ(tet.GetNode(c)->GetPos().z, record[8 + c]);
        }
    }

    Pixelux::Scene* m_scene = nullptr;
};

TEST_F(ChangedTets, MovingTetsAreWrittenAtTheirOffsetsAndNothingElse)
{
    Object* pair = Numbered(TwoCubes());
    pair->BeginNodes()[9].SetNodeState(Pixelux::kNodeAnchored);  // holds the second cube still
    std::vector<float> buffer(16 * 10 + 16, kGuard);
    EXPECT_EQ(5u, pair->WriteMovingTets(buffer.data(), buffer.size() * sizeof(float)));
    for (uint32_t t = 0; t < 10; ++t) {
        const float* record = buffer.data() + 16 * t;
        if (t < 5)
            ExpectRecord(pair->BeginTets()[t], record);
        for (int k = t < 5 ? 12 : 0; k < 16; ++k)
            EXPECT_EQ(kGuard, record[k]) << "tet " << t << " float " << k;
    }
    for (int k = 160; k < 176; ++k)
        EXPECT_EQ(kGuard, buffer[k]);
}

TEST_F(ChangedTets, TheCallbackIsHandedWhatTheBufferGets)
{
    Object* column = Numbered(Column());
    std::vector<float> buffer(16 * 20, kGuard);
    ASSERT_EQ(20u, column->WriteMovingTets(buffer.data(), buffer.size() * sizeof(float)));

    struct Seen {
        std::vector<float> copy;
        std::vector<uint32_t> offsets;
    } seen{std::vector<float>(16 * 20, kGuard), {}};
    auto collect = [](uint32_t offset, const Vector* const corners[4], void* user) {
        Seen& s = *static_cast<Seen*>(user);
        s.offsets.push_back(offset);
        float* record = s.copy.data() + offset / sizeof(float);
        for (int c = 0; c < 4; ++c) {
            record[c] = corners[c]->x;
            record[4 + c] = corners[c]->y;
            record[8 + c] = corners[c]->z;
        }
    };
    EXPECT_EQ(20u, column->ForEachMovingTet(collect, &seen));
    EXPECT_EQ(buffer, seen.copy);
    ASSERT_EQ(20u, seen.offsets.size());
    EXPECT_EQ(64u * 19, seen.offsets.back());
}

TEST_F(ChangedTets, OutputOffUnnumberedAndOverlongRecordsAreSkipped)
{
    Object* cube = Numbered(Cube());
    std::vector<float> buffer(16 * 5, kGuard);
    const std::vector<float> untouched = buffer;
    auto never = [](uint32_t, const Vector* const*, void*) { ADD_FAILURE() << "called"; };

    cube->EnableChangedTets(0);
    EXPECT_EQ(0u, cube->WriteMovingTets(buffer.data(), buffer.size() * sizeof(float)));
    EXPECT_EQ(0u, cube->ForEachMovingTet(never, nullptr));
    EXPECT_EQ(untouched, buffer);

    cube->EnableChangedTets(1);
    cube->BeginTets()[1].SetChangedTetOffset(Pixelux::kNoChangedTetOffset);
    // Room for four records and the first 44 bytes of the fifth: the fifth's 48 do not fit.
    EXPECT_EQ(3u, cube->WriteMovingTets(buffer.data(), 64 * 4 + 44));
    EXPECT_EQ(kGuard, buffer[16 * 1]);
    EXPECT_EQ(kGuard, buffer[16 * 4]);
    ExpectRecord(cube->BeginTets()[3], buffer.data() + 16 * 3);

    cube->SetObjectState(Pixelux::kObjectDeactivated);
    EXPECT_EQ(0u, cube->ForEachMovingTet(never, nullptr));
}

}  // namespace
