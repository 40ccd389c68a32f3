/*
 * Checks how light probes are loaded from memory and from disk, how their coefficients are blended
 * at a point, how a directional light is added, and how capture objects are listed. The probe
 * tests describe sets with IblProbeWriter, turn them into file bytes, load those into the
 * fixture's IBL object and then read the sets back or evaluate a point. Evaluation finds the
 * triangles that contain the point in x-z and weighs them by height difference. A load that fails
 * leaves no sets behind, and evaluating then changes nothing.
 */
#include "JovTech/System/MorvekRenderer/Scene/IBL.h"

#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "tests/support/IblProbeWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Morvek;
using IblProbeWriter::ProbeSet;
using VintraMath::Vec4;

namespace {

const float kRed[3] = {1, 0, 0};
const float kGreen[3] = {0, 1, 0};
const float kBlue[3] = {0, 0, 1};

class IBLProbes : public ::testing::Test {
protected:
    bool Load(const std::vector<ProbeSet>& sets, const char* magic = "IBL1")
    {
        bytes = IblProbeWriter::Write(sets, magic);
        return ibl->LoadProbesFromData(bytes.data(), bytes.size(), "test.ibl");
    }
    // A start value unlike the expected results shows whether evaluation replaced a coefficient,
    // blended it or left it alone.
    IBLCoefficients Filled(float value)
    {
        IBLCoefficients c;
        for (Vec4& v : c.c)
            v = Vec4(value, value, value, value);
        return c;
    }

    std::unique_ptr<IBL> ibl = std::make_unique<IBL>();
    std::vector<uint8_t> bytes;
};

} // namespace

TEST_F(IBLProbes, AWrongMagicLoadsNothing)
{
    EXPECT_FALSE(Load({IblProbeWriter::Sheet(0, 0, 0, 0, 10, 1, kRed)}, "IBL2"));
    EXPECT_FALSE(ibl->ProbesLoaded());
    EXPECT_EQ(ibl->ProbeSetCount(), 0u);
    EXPECT_NE(ibl->LastError().find("IBL1"), std::string::npos);
    EXPECT_FALSE(ibl->LoadProbesFromData(bytes.data(), 3, "short.ibl"));
}

TEST_F(IBLProbes, SetsKeepTheirIndicesAndBounds)
{
    // Sheet 3 starts at x = -5, z = 1, is 10 wide and has 2 x 2 cells: 3 x 3 = 9 probes and 8
    // triangles x 3 = 24 indices. The set count is the highest index plus one, so the unused
    // indices 1 and 2 exist as empty sets.
    ASSERT_TRUE(Load({IblProbeWriter::Sheet(3, 2, -5, 1, 10, 2, kRed), IblProbeWriter::Sheet(0, 0, 0, 0, 4, 1, kGreen)}));
    EXPECT_TRUE(ibl->ProbesLoaded());
    EXPECT_EQ(ibl->ProbeSetCount(), 4u);
    for (uint32_t s : {1u, 2u}) {
        EXPECT_EQ(ibl->ProbeSet(s).probeCount, 0u) << s;
        EXPECT_EQ(ibl->ProbeSet(s).indexCount, 0u) << s;
    }
    const IBLProbeSet& set = ibl->ProbeSet(3);
    EXPECT_EQ(set.probeCount, 9u);
    EXPECT_EQ(set.indexCount, 24u);
    EXPECT_EQ(set.boundsMin.x, -5.0f);
    EXPECT_EQ(set.boundsMax.z, 11.0f);
    EXPECT_EQ(set.boundsMin.y, 2.0f);
    EXPECT_EQ(set.boundsMin.w, 1e7f);
    EXPECT_EQ(set.boundsMax.w, -1e7f);
    EXPECT_EQ(set.coefficients[4].c[0].x, 1.0f);
    EXPECT_EQ(set.coefficients[4].c[0].w, 0.0f);
    // The factor is one over the doubled signed area in x-z: cells 5 wide.
    EXPECT_FLOAT_EQ(std::fabs(set.triangleFactors[0]), 1.0f / 25.0f);
    // The sheet's 8 triangles fit in one block of 16, so this block spans the whole sheet in x.
    EXPECT_EQ(set.blockBounds[0].x, -5.0f);
    EXPECT_EQ(set.blockBounds[1].x, 5.0f);

    ibl->ReleaseProbes();
    EXPECT_FALSE(ibl->ProbesLoaded());
    EXPECT_EQ(ibl->ProbeSetCount(), 0u);
}

TEST_F(IBLProbes, SheetsAboveAndBelowWeighByTheirHeight)
{
    ASSERT_TRUE(Load({IblProbeWriter::Sheet(0, 0, -10, -10, 20, 1, kRed), IblProbeWriter::Sheet(1, 10, -10, -10, 20, 1, kGreen)}));
    IBLCoefficients c = Filled(5.0f);
    ibl->EvaluateProbes(Vec4(1, 1, 2, 1), c, 0.0f);
    // The weight is 1 / (height difference + 0.1). The point is 1 above the red sheet and 9 below
    // the green one, so red gets about 0.892 after dividing by the sum. The start value 5 leaves
    // no trace at blend 0.
    const float below = 1.0f / 1.1f, above = 1.0f / 9.1f;
    EXPECT_NEAR(c.c[0].x, below / (below + above), 1e-6f);
    EXPECT_NEAR(c.c[0].y, above / (below + above), 1e-6f);
    EXPECT_EQ(c.c[0].z, 0.0f);
    EXPECT_EQ(c.c[4].x, 0.0f);
}

TEST_F(IBLProbes, APointOnASharedEdgeCountsForBothTriangles)
{
    // One cell of the red sheet is two triangles sharing its diagonal; the blue
    // sheet at the same height is one triangle covering the point too.
    ProbeSet blue;
    blue.setIndex = 1;
    const float corners[3][2] = {{-50, -50}, {50, -50}, {0, 50}};
    for (const auto& xz : corners) {
        IblProbeWriter::Probe p;
        p.position[0] = xz[0];
        p.position[2] = xz[1];
        p.coefficients[0][2] = 1.0f;
        blue.probes.push_back(p);
    }
    blue.indices = {0, 1, 2};
    ASSERT_TRUE(Load({IblProbeWriter::Sheet(0, 0, 0, 0, 10, 1, kRed), blue}));
    IBLCoefficients c = Filled(0.0f);
    ibl->EvaluateProbes(Vec4(4, 0, 4, 1), c, 0.0f);  // on the red cell's diagonal
    // Three triangles contain the point at equal height, two red and one blue, so the shares are
    // 2/3 and 1/3. The height difference is 0, where the added 0.1 keeps the weight finite.
    EXPECT_NEAR(c.c[0].x, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(c.c[0].z, 1.0f / 3.0f, 1e-6f);
}

TEST_F(IBLProbes, BlendMovesTowardsTheEstimateAndOutsidePointsKeepTheirCoefficients)
{
    ASSERT_TRUE(Load({IblProbeWriter::Sheet(0, 0, 0, 0, 10, 4, kBlue)}));
    for (float blend : {0.0f, 0.9f}) {
        IBLCoefficients c = Filled(0.5f);
        ibl->EvaluateProbes(Vec4(20, 0, 5, 1), c, blend);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(c.c[i].x, 0.5f) << "outside, blend " << blend;
        ibl->EvaluateProbes(Vec4(5, 3, 5, 1), c, blend);
        // Blend is the share of the old value that is kept: at 0.9, z becomes 0.9 x 0.5 + 0.1 x 1
        // = 0.55 and x becomes 0.9 x 0.5 = 0.45.
        EXPECT_NEAR(c.c[0].z, blend == 0.0f ? 1.0f : 0.55f, 1e-6f) << blend;
        EXPECT_NEAR(c.c[0].x, blend == 0.0f ? 0.0f : 0.45f, 1e-6f) << blend;
    }
    // Points in a later block of 16 triangles are found past the skipped blocks.
    ASSERT_TRUE(Load({IblProbeWriter::Sheet(0, 0, 0, 0, 100, 10, kGreen)}));
    IBLCoefficients c = Filled(0.0f);
    ibl->EvaluateProbes(Vec4(95, 0, 95, 1), c, 0.0f);
    EXPECT_NEAR(c.c[0].y, 1.0f, 1e-6f);
}

TEST_F(IBLProbes, DirectionalLightFollowsTheBasisTable)
{
    IBLCoefficients c;
    c.Clear();
    IBL::AddDirectionalLight(c, Vec4(0.6f, 0.8f, 0.0f, 0.0f), Vec4(1.0f, 2.0f, 0.5f, 1.0f));
    // The slots begin with the constant term, y, z, x and xy, and the last is x² - y², here 0.36 -
    // 0.64. Slot 7 is 0.946176 z² - 0.315392, so with z = 0 only its constant part remains.
    const float expected[9] = {0.282095f, 0.488603f * 0.8f, 0.0f, 0.488603f * 0.6f, 1.092548f * 0.48f, 0.0f, 0.0f,
                               -0.315392f, 0.546274f * (0.36f - 0.64f)};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(c.c[i].x, expected[i], 1e-6f) << i;
        EXPECT_NEAR(c.c[i].y, 2.0f * expected[i], 2e-6f) << i;
        EXPECT_NEAR(c.c[i].w, expected[i], 1e-6f) << i;  // all four lanes
    }
    // Lights add up. Slot 2 was 0 until now because the first light had no z, while slot 7 keeps
    // the first light's -0.315392 and gains the second's share.
    IBL::AddDirectionalLight(c, Vec4(0.0f, 0.0f, 1.0f, 0.0f), Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_NEAR(c.c[2].x, 0.488603f, 1e-6f);
    EXPECT_NEAR(c.c[7].x, -0.315392f + 0.946176f - 0.315392f, 1e-6f);

    IBLCoefficients copy;
    copy.CopyFrom(c);
    EXPECT_EQ(copy.c[7].x, c.c[7].x);
    EXPECT_NEAR(ibl->DefaultCoefficients().c[0].z, 1.856046f, 1e-6f);
    EXPECT_NEAR(ibl->DefaultCoefficients().c[8].x, -0.491473f, 1e-6f);
}

TEST_F(IBLProbes, DamagedFilesAreRefusedWhole)
{
    struct Fault {
        const char* what;
        std::vector<ProbeSet> sets;
        size_t cut;  // bytes removed from the end
    };
    ProbeSet good = IblProbeWriter::Sheet(0, 0, 0, 0, 10, 2, kRed);
    ProbeSet second = IblProbeWriter::Sheet(1, 5, 0, 0, 10, 2, kGreen);
    ProbeSet highIndex = IblProbeWriter::Sheet(512, 0, 0, 0, 10, 1, kRed);
    ProbeSet badProbe = IblProbeWriter::Sheet(1, 0, 0, 0, 10, 1, kRed);
    // One cell has four probes, 0 to 3, so 4 is the first index out of range.
    badProbe.indices[4] = 4;
    ProbeSet hugeCount = IblProbeWriter::Sheet(1, 0, 0, 0, 10, 1, kRed);
    hugeCount.probeCountOverride = 0xFFFFFFFF;
    ProbeSet hugeIndexCount = IblProbeWriter::Sheet(1, 0, 0, 0, 10, 1, kRed);
    hugeIndexCount.indexCountOverride = 0xFFFFFFFF;
    ProbeSet partialTriangle = IblProbeWriter::Sheet(1, 0, 0, 0, 10, 1, kRed);
    partialTriangle.indices.pop_back();
    const Fault faults[] = {
        {"set index 512", {good, highIndex}, 0},
        {"repeated set index", {good, good}, 0},
        {"probe index past the count", {good, badProbe}, 0},
        {"probe count past the data", {good, hugeCount}, 0},
        {"index count past the data", {good, hugeIndexCount}, 0},
        {"index count not a multiple of 3", {good, partialTriangle}, 0},
        {"record cut short", {good, second}, 1},
        {"probes cut short", {good}, 100},
        {"set header cut short", {good}, size_t(-1)},
    };
    for (const Fault& f : faults) {
        bytes = IblProbeWriter::Write(f.sets);
        size_t size = bytes.size() - (f.cut == size_t(-1) ? 0 : f.cut);
        // size_t(-1) is a marker, not a length: this case adds a partial set header after a good
        // set instead of cutting bytes off.
        if (f.cut == size_t(-1)) {
            bytes.insert(bytes.end(), {0, 0, 0, 7, 0, 0});  // a set index and half a count
            size = bytes.size();
        }
        // Several cases begin with a good set, so refusing the file also means dropping the sets
        // read before the fault.
        EXPECT_FALSE(ibl->LoadProbesFromData(bytes.data(), size, "damaged.ibl")) << f.what;
        EXPECT_FALSE(ibl->ProbesLoaded()) << f.what;
        EXPECT_EQ(ibl->ProbeSetCount(), 0u) << f.what;
        EXPECT_FALSE(ibl->LastError().empty()) << f.what;
        IBLCoefficients c;
        c.Clear();
        ibl->EvaluateProbes(Vec4(5, 0, 5, 1), c, 0.0f);
        EXPECT_EQ(c.c[0].x, 0.0f) << f.what;
    }
}

TEST_F(IBLProbes, FilesAreReadFromDiskAndEveryItemTakesTheNewProbes)
{
    InitRenderItemPool();
    RenderItem* item = AllocRenderItem(1);
    ASSERT_NE(item, nullptr);
    item->iblPosition = Vec4(1, 2, 3, 4);

    // The process id keeps test runs in parallel from using the same file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("ibl_probe_test_" + std::to_string(getpid()) + ".ibl");
    bytes = IblProbeWriter::Write({IblProbeWriter::Sheet(2, 0, 0, 0, 10, 1, kRed)});
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ibl->LoadProbes(path.c_str());
    EXPECT_TRUE(ibl->ProbesLoaded());
    EXPECT_EQ(ibl->ProbeSetCount(), 3u);
    EXPECT_EQ(ibl->ProbePath(), path.string());
    // LoadProbes reaches into the item pool and overwrites the stored position, so what the item
    // held before the load is gone.
    EXPECT_EQ(item->iblPosition.x, -1e7f);
    EXPECT_EQ(item->iblPosition.w, -1e7f);

    item->iblPosition = Vec4(1, 2, 3, 4);
    std::filesystem::remove(path);
    ibl->LoadProbes(path.c_str());
    EXPECT_FALSE(ibl->ProbesLoaded());
    EXPECT_EQ(item->iblPosition.y, -1e7f);  // reset whatever the outcome
    FreeRenderItem(item);
    InitRenderItemPool();
}

TEST_F(IBLProbes, CaptureListRefusesThe257thObjectAndEmptiesWithTheProbes)
{
    Model* model = reinterpret_cast<Model*>(&bytes);  // only its address is kept
    ModelInstanceHeader header;
    header.world.m[3][1] = 7.0f;
    // The return value is the entry's index, so it runs from 0 to 255 and then becomes -1.
    for (int i = 0; i < IBL::kMaxCaptureObjects; ++i)
        ASSERT_EQ(ibl->AddCaptureObject(model, &header, nullptr, nullptr), i);
    EXPECT_EQ(ibl->AddCaptureObject(model, &header, nullptr, nullptr), -1);
    EXPECT_EQ(ibl->CaptureCount(), 256);
    EXPECT_EQ(ibl->CaptureEntry(255).world.m[3][1], 7.0f);
    EXPECT_EQ(ibl->CaptureEntry(0).model, model);

    // Releasing the probes empties the capture list even though none were loaded here. After that,
    // a null model or a null header is refused, while the last two arguments may be null, as the
    // calls above show.
    ibl->ReleaseProbes();
    EXPECT_EQ(ibl->CaptureCount(), 0);
    EXPECT_EQ(ibl->AddCaptureObject(nullptr, &header, nullptr, nullptr), -1);
    EXPECT_EQ(ibl->AddCaptureObject(model, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ibl->CaptureCount(), 0);
}
