// Bone-blur trails: samples kept per bone behind a hand-posed controller,
// the quads drawn between the bone and parent curves, the start, stop and
// fade-out of a trail, and the definitions it reads.
#include "fx/boneblur/BoneBlurComp.h"
#include "fx/effects/FxDraw.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::V4;

struct BlurBatch {
    fx::FxBatch batch;
    std::vector<BoneBlurComp::Vertex> vertices;
};

std::vector<BlurBatch>& Batches()
{
    static std::vector<BlurBatch> batches;
    return batches;
}

const Animation::Controller*& PosedController()
{
    static const Animation::Controller* controller = nullptr;
    return controller;
}

void ExpectAt(const float* v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v[0], x, 1e-5f) << what;
    EXPECT_NEAR(v[1], y, 1e-5f) << what;
    EXPECT_NEAR(v[2], z, 1e-5f) << what;
}

// A three-bone chain (root, arm under it, tip under the arm) posed by hand.
class BoneBlurTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        StartCatalog();
        RenInitTable(false);
        gpLocationManager = new LocationManager;
        Batches().clear();
        fx::FxDraw recorder;
        recorder.begin = [](const fx::FxBatch& b) -> uint32_t {
            Batches().push_back(BlurBatch{b, {}});
            return 1;
        };
        recorder.vertexBytes = [](const void* bytes, uint32_t size, const float*) {
            ASSERT_EQ(size, BoneBlurComp::kVertexBytes);
            BoneBlurComp::Vertex v;
            std::memcpy(&v, bytes, sizeof v);
            Batches().back().vertices.push_back(v);
        };
        recorder.end = [](uint32_t) {};
        recorder.setMatrixIdentity = [] {};
        fx::GetFxDraw() = recorder;

        for (int i = 0; i < 3; ++i)
            crcs[i] = NameCrc(kBoneNames[i]);
        skeleton = std::make_unique<Animation::Skeleton>(parents, crcs, bind, 3, nullptr, nullptr, nullptr, nullptr, 0,
                                                         nullptr);
        ASSERT_TRUE(controller.Init(skeleton.get(), nullptr));
        PosedController() = &controller;
        BoneBlurComp::Poses() = [](RenID) { return PosedController(); };
        Pose(V4(0, 0, 0, 1), V4(0, 1, 0, 1), V4(0, 2, 0, 1));

        Def::RegisterAttribTagGroup(&tagGroup);
        owner = RenCreate("column", 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(owner);
    }
    void TearDown() override
    {
        BoneBlurComp::DestroyAll();
        BoneBlurComp::Poses() = nullptr;
        BoneBlurComp::StopCounter() = 0;
        PosedController() = nullptr;
        fx::GetFxDraw() = fx::RendererFxDraw();
        for (const uint32_t key : definitions) {
            if (AssetCatalogItem* item = AssetCatalog::FindAsset(key, ASSET_TYPE_BONEBLUR, false))
                item->mData = nullptr;
            AssetCatalog::RemoveItem(key, ASSET_TYPE_BONEBLUR);
        }
        controller.Release();
        skeleton.reset();
        RenDestroyAll(false);
        Def::ClearAttribTagRegistries();
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
        AssetCatalog::Shutdown();
        CatalogTest::TearDown();
    }

    // Model-space positions of the three bones.
    void Pose(const V4& root, const V4& arm, const V4& tip)
    {
        const V4 at[3] = {root, arm, tip};
        for (int i = 0; i < 3; ++i) {
            VintraMath::Mat44 m;
            m.m[3][0] = at[i][0];
            m.m[3][1] = at[i][1];
            m.m[3][2] = at[i][2];
            controller.SetBoneFromMatrix(i, m);
        }
    }

    // A definition under the name, as the catalog hands definitions out.
    void AddDefinition(const char* name, std::vector<const char*> bones, int32_t maxLength, float alpha = 1.0f,
                       float streak = 0.5f)
    {
        auto& d = stored.emplace_back(std::make_unique<Stored>());
        d->names.assign(bones.begin(), bones.end());
        d->def.bonenamesCount = uint32_t(bones.size());
        d->def.bonenames = const_cast<char**>(d->names.data());
        d->def.amountOfBlurStreaking = streak;
        d->def.maxLength = maxLength;
        d->def.materialName = const_cast<char*>("NoSuchBlurMaterial");
        d->def.alpha = alpha;
        d->block[0] = &d->def;
        const uint32_t key = NameCrc(name);
        ASSERT_NE(AssetCatalog::GetOrAddItem(key, ASSET_TYPE_BONEBLUR, 0, d->block, sizeof d->block), nullptr);
        definitions.push_back(key);
    }
    // The owner's component after the actor loader's two calls.
    BoneBlurComp* Blur(const char* definition = "column.boneblur.xml")
    {
        if (definition)
            RenAttribSetInt(owner, NameCrc("boneblur_asset"), int32_t(NameCrc(definition)));
        BoneBlurManager manager;
        manager.CreateComp(owner, 0);
        manager.InitComp(owner);
        return GetBoneBlurComp(owner);
    }
    // One frame: the react pass, then the submission; the quads drawn.
    size_t Frame(BoneBlurComp* blur, float dt = 1.0f / 30.0f)
    {
        Batches().clear();
        BoneBlurComp::UpdateAll(dt);
        BoneBlurComp::SubmitAll();
        (void)blur;
        size_t quads = 0;
        for (const BlurBatch& b : Batches())
            quads += b.batch.primitives;
        return quads;
    }

    static constexpr const char* kBoneNames[3] = {"root", "arm", "tip"};
    struct Stored {
        BoneBlurDef def{};
        std::vector<const char*> names;
        void* block[2] = {};
    };
    // The actor attribute naming the definition.
    Def::AttribTagSpec tagSpecs[2] = {
        {NameCrc("boneblur_asset"), "boneblur_asset", Def::DT_INT, 0, Def::kDefNoAssetType, 0x1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    Def::AttribTagGroup tagGroup{NameCrc("BlurTestGroup"), "BlurTestGroup", "Bone blur test", 0, {0, 0, 0, 0}, tagSpecs, 0,
                                 nullptr, nullptr, nullptr};
    int parents[3] = {-1, 0, 1};
    uint32_t crcs[3] = {};
    VintraMath::TQPair bind[3];
    std::unique_ptr<Animation::Skeleton> skeleton;
    Animation::Controller controller;
    RenID owner = 0;
    std::vector<std::unique_ptr<Stored>> stored;
    std::vector<uint32_t> definitions;
};

TEST_F(BoneBlurTest, TheSecondSampleDrawsOneQuadBetweenTheBoneAndItsParent)
{
    AddDefinition("column.boneblur.xml", {"tip", "nobone", "arm"}, 10, 0.5f, 0.5f);
    BoneBlurComp* blur = Blur();
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->boneIndices, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(blur->colour, 0x80FFFFFFu);
    blur->Restart();

    EXPECT_EQ(Frame(blur), 0u);   // one sample: nothing to draw yet
    Pose(V4(0, 0, 0, 1), V4(1, 1, 0, 1), V4(2, 2, 0, 1));
    EXPECT_EQ(Frame(blur), 2u);   // one quad for each of the two bones
    ASSERT_EQ(Batches().size(), 2u);
    const BlurBatch& tip = Batches()[0];
    EXPECT_STREQ(tip.batch.name, "bone blur");
    EXPECT_EQ(tip.batch.format, 0xC0Fu);
    EXPECT_EQ(tip.batch.primitive, 8u);
    EXPECT_EQ(tip.batch.vertices, 4u);
    EXPECT_EQ(tip.batch.primitives, 1u);
    ASSERT_EQ(tip.vertices.size(), 6u);

    // Corners c0 (tip now), c1 (arm now), c2 (arm before), c3 (tip before),
    // written c0 c1 c2 c3 c0 c2.
    const BoneBlurComp::Vertex* v = tip.vertices.data();
    ExpectAt(v[0].position, 2, 2, 0, "c0");
    ExpectAt(v[1].position, 1, 1, 0, "c1");
    ExpectAt(v[2].position, 0, 1, 0, "c2");
    ExpectAt(v[3].position, 0, 2, 0, "c3");
    EXPECT_EQ(std::memcmp(&v[4], &v[0], sizeof v[0]), 0);
    EXPECT_EQ(std::memcmp(&v[5], &v[2], sizeof v[0]), 0);
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(v[c].uv[0], uv[c][0]) << c;
        EXPECT_EQ(v[c].uv[1], uv[c][1]) << c;
        EXPECT_EQ(v[c].colour, 0x80FFFFFFu);
    }
    ExpectAt(v[0].motion, 2, 0, 0, "the tip's motion");
    ExpectAt(v[3].motion, 2, 0, 0, "the tip's motion at the old end");
    ExpectAt(v[1].motion, 1, 0, 0, "the arm's motion");
    // Streak points: from halfway along the newest motion (streak 0.5) at
    // the newest sample to the newest position at the oldest.
    ExpectAt(v[0].streak, 1, 2, 0, "streak at t 0");
    ExpectAt(v[3].streak, 2, 2, 0, "streak at t 1");
    ExpectAt(v[1].streak, 0.5f, 1, 0, "parent streak at t 0");
    // The newest normal: (towards the parent) × (where the bone came from).
    const float s = 1.0f / std::sqrt(2.0f);
    const V4 d2(-s, -s, 0, 0), d1(-1, 0, 0, 0);
    ExpectAt(v[0].normal, d2[1] * d1[2] - d2[2] * d1[1], d2[2] * d1[0] - d2[0] * d1[2], -1, "normal");
}

TEST_F(BoneBlurTest, TheDefinitionsLengthBoundsTheSamplesKept)
{
    const struct {
        int32_t maxLength;
        int32_t kept;
    } cases[] = {{45, 30}, {0, 0}, {-4, 0}, {5, 5}, {30, 30}};
    for (const auto& c : cases) {
        BoneBlurComp::DestroyAll();
        const std::string name = "length" + std::to_string(c.maxLength) + ".boneblur.xml";
        AddDefinition(name.c_str(), {"tip"}, c.maxLength);
        BoneBlurComp* blur = Blur(name.c_str());
        ASSERT_NE(blur, nullptr);
        blur->Restart();
        size_t quads = 0;
        for (int frame = 0; frame < 40; ++frame) {
            Pose(V4(0, 0, 0, 1), V4(float(frame), 1, 0, 1), V4(float(frame), 2, 0, 1));
            quads = Frame(blur);
        }
        EXPECT_EQ(blur->histories[0].count, c.kept) << c.maxLength;
        EXPECT_EQ(quads, size_t(c.kept > 1 ? c.kept - 1 : 0)) << c.maxLength;
        if (c.kept == 30) {
            ASSERT_EQ(Batches().size(), 1u);
            const auto& written = Batches()[0].vertices;
            ExpectAt(written[written.size() - 3].position, 10, 2, 0, "the oldest kept sample");
        }
    }
}

TEST_F(BoneBlurTest, StoppingFadesTheTrailAndRestartingCancelsTheFade)
{
    AddDefinition("column.boneblur.xml", {"tip"}, 10);
    BoneBlurComp* blur = Blur();
    ASSERT_NE(blur, nullptr);

    // A stop asked for while inactive is only remembered: the next Restart
    // cancels it, the one after starts the trail.
    blur->RequestStop();
    EXPECT_TRUE(blur->stopRequested);
    EXPECT_FALSE(blur->active);
    blur->Restart();
    EXPECT_FALSE(blur->active);
    EXPECT_FALSE(blur->stopRequested);
    EXPECT_EQ(Frame(blur), 0u);
    blur->Restart();
    EXPECT_TRUE(blur->active);

    for (int frame = 0; frame < 10; ++frame)
        Frame(blur);
    EXPECT_EQ(blur->histories[0].count, 10);

    // Stop, then restart before the trail drained: it goes on unbroken.
    blur->RequestStop();
    Frame(blur);
    Frame(blur);
    const int32_t left = blur->histories[0].count;
    EXPECT_LT(left, 10);
    blur->Restart();
    EXPECT_TRUE(blur->active);
    EXPECT_FALSE(blur->stopRequested);
    EXPECT_EQ(blur->histories[0].count, left);

    // A stopping trail loses one sample every second frame, then goes out.
    blur->RequestStop();
    std::vector<int32_t> counts;
    while (blur->active && counts.size() < 100) {
        Frame(blur);
        counts.push_back(blur->histories[0].count);
    }
    EXPECT_FALSE(blur->active);
    EXPECT_FALSE(blur->stopRequested);
    ASSERT_GE(counts.size(), 4u);
    EXPECT_EQ(counts[0] - counts[2], 1);
    EXPECT_EQ(Frame(blur), 0u);

    // A stopped trail whose histories are already empty goes out at its next submit.
    blur->Restart();
    blur->RequestStop();
    BoneBlurComp::SubmitAll();
    EXPECT_FALSE(blur->active);
}

TEST_F(BoneBlurTest, ASuspendedOwnerFreezesItsTrailAndARestartReadsZeroedSamples)
{
    AddDefinition("column.boneblur.xml", {"tip", "root"}, 10);
    BoneBlurComp* blur = Blur();
    ASSERT_NE(blur, nullptr);
    blur->Restart();
    Pose(V4(5, 0, 0, 1), V4(0, 1, 0, 1), V4(0, 2, 0, 1));
    Frame(blur);
    Pose(V4(5, 0, 0, 1), V4(0, 1, 0, 1), V4(3, 2, 0, 1));
    Frame(blur);
    ASSERT_EQ(blur->histories[0].count, 2);

    RenSetSuspended(owner, true);
    Pose(V4(5, 0, 0, 1), V4(0, 1, 0, 1), V4(9, 2, 0, 1));
    EXPECT_EQ(Frame(blur), 0u);
    EXPECT_EQ(Frame(blur), 0u);
    EXPECT_EQ(blur->histories[0].count, 2);
    RenSetSuspended(owner, false);
    Frame(blur);
    EXPECT_EQ(blur->histories[0].count, 3);
    ExpectAt(&Batches()[0].vertices[0].motion[0], 6, 0, 0, "one step from the last sample before the freeze");

    // The root has no parent: its strip runs towards the world origin.
    ASSERT_EQ(Batches().size(), 2u);
    ExpectAt(Batches()[1].vertices[1].position, 0, 0, 0, "the root's parent side");

    // After a restart the first motion is read from zeroed samples, as on a
    // trail that never ran.
    blur->Restart();
    Frame(blur);
    const V4 restarted = blur->histories[0].normal[0];
    BoneBlurComp fresh(owner);
    fresh.boneIndices = {2};
    fresh.histories.emplace_back();
    fresh.histories[0].maxLength = 10;
    fresh.Restart();
    fresh.Update();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(restarted[k], fresh.histories[0].normal[0][k]) << k;
    EXPECT_EQ(blur->histories[0].bone[1][0], 0.0f);
}

TEST_F(BoneBlurTest, WithoutADefinitionTheDefaultIsReadAndWithoutEitherNothingIsDrawn)
{
    // Nothing for the Ren, no "player.boneblur.xml": no bones.
    BoneBlurComp* bare = Blur(nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->boneIndices.empty());
    bare->Restart();
    EXPECT_EQ(Frame(bare), 0u);
    EXPECT_EQ(Frame(bare), 0u);
    BoneBlurComp::DestroyForRen(BoneBlurComp::GetList(), owner);
    EXPECT_EQ(GetBoneBlurComp(owner), nullptr);

    // An attribute naming a missing asset falls back to the default.
    AddDefinition("player.boneblur.xml", {"arm"}, 4);
    BoneBlurComp* fallback = Blur("missing.boneblur.xml");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->boneIndices, (std::vector<int32_t>{1}));
    EXPECT_EQ(fallback->histories[0].maxLength, 4);

    // No controller: the definition is not read.
    BoneBlurComp::DestroyAll();
    PosedController() = nullptr;
    BoneBlurComp* unposed = Blur("player.boneblur.xml");
    ASSERT_NE(unposed, nullptr);
    EXPECT_TRUE(unposed->boneIndices.empty());
    unposed->Restart();
    EXPECT_EQ(Frame(unposed), 0u);
}

TEST_F(BoneBlurTest, TheListIsSortedByOwnerAndDestroyedWhole)
{
    AddDefinition("column.boneblur.xml", {"tip"}, 10);
    BoneBlurComp* first = Blur();
    const RenID second = RenCreate("other", 0)->renID;
    BoneBlurComp::List& list = BoneBlurComp::GetList();
    BoneBlurComp* other = BoneBlurComp::GetOrCreate(list, second);
    EXPECT_EQ(BoneBlurComp::GetOrCreate(list, owner), first);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(GetBoneBlurComp(second), other);
    first->Restart();
    Frame(first, 0.0f);   // no time passes: no sample
    EXPECT_EQ(first->histories[0].count, 0);
    BoneBlurComp::DestroyAll(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(GetBoneBlurComp(owner), nullptr);
}

} // namespace
