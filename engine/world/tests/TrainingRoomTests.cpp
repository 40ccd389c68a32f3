// The demo's training room populated on a device: the scene clear colour
// its world gives the frame is the colour a clear of the back buffer
// leaves, read back off-screen; its obelisk actor shows the demo model; its
// Nav Points make one graph that leads from the hall into the annex; its
// slab's edge-list marker lays climbable edges along the slab's top; the
// walker's antenna gets its jiggle bones bound to the figure's skeleton.
#include "engine/world/ActorSpawn.h"
#include "engine/world/EngineAssetTypes.h"
#include "engine/world/MarkerCreators.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/PopulateWorld.h"
#include "engine/world/tests/DemoWorldScope.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenFind.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/EngineStartup.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"
#include "engine/base/LevelName.h"
#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefUserData.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "simulation/destruction/EdgeSystemManager.h"
#include "simulation/jiggle/MeshJiggleManager.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

class TrainingRoomTest : public renderer_test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(demo_world::Begin(mOldDir));
        Morvek::MorvekRenderer::Create();
    }
    void TearDown() override
    {
        delete Morvek::gpNavManager;
        Morvek::gpNavManager = nullptr;
        Morvek::ResetMarkerCreators();
        Morvek::RenDestroyAll(false);
        delete Morvek::gpDisplayManager;
        Morvek::gpDisplayManager = nullptr;
        Morvek::ResetSectors();
        delete Morvek::gpMorvekRenderer;
        Morvek::gpMorvekRenderer = nullptr;
        demo_world::End(mOldDir);
        DeviceTest::TearDown();
    }
    std::filesystem::path mOldDir;
};

// The training room populated with the animation and jiggle managers
// bound as the engine binds them: a figure's model instance gives its
// skeleton to the chore manager.
void TrainingRoomPopulateWithJiggle(Morvek::AnimationManager& animation, Morvek::MeshJiggleManager& jiggle)
{
    Morvek::InitRenderItemPool();  // the figures' model instances give their skeletons to the animation
    Morvek::gpDisplayManager = new Morvek::DisplayManager;
    Morvek::gpAnimationManager = &animation;
    Morvek::gpMeshJiggleManager = &jiggle;
    Morvek::GetDisplayHooks().hasSkeletonBinding = [](Morvek::RenID ren) {
        return Morvek::AnimationManager::GetChoreManager(ren) != nullptr;
    };
    Morvek::GetDisplayHooks().bindModelInstance = [](Morvek::RenID ren, Morvek::ModelInstance* instance) {
        if (Morvek::ChoreManager* chores = Morvek::AnimationManager::GetChoreManager(ren))
            chores->BindModelSkeleton(instance);
    };
    Morvek::InstallMarkerCreators();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
    MorvekSetCurrentLevelName("trainingroom_kestrines");
    Morvek::PopulateWorld(NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"));
}

// The room with its animated figures and their jiggle bones.
class TrainingRoomJiggleTest : public TrainingRoomTest {
protected:
#if defined(__SANITIZE_ADDRESS__)
    // The figures' chore-set definitions stay loaded: this fixture shuts the
    // catalog down without the level unload that frees them in the program.
    __lsan::ScopedDisabler keepChoreData;
#endif
    void TearDown() override
    {
        // The managers go before the catalog shuts down.
        mAnimation.reset();
        mJiggle.reset();
        TrainingRoomTest::TearDown();
    }
    std::unique_ptr<Morvek::AnimationManager> mAnimation = std::make_unique<Morvek::AnimationManager>();
    std::unique_ptr<Morvek::MeshJiggleManager> mJiggle = std::make_unique<Morvek::MeshJiggleManager>();
    Morvek::AnimationManager& animation = *mAnimation;
    Morvek::MeshJiggleManager& jiggle = *mJiggle;
    const Morvek::DisplayHooks savedHooks = Morvek::GetDisplayHooks();
};

TEST_F(TrainingRoomTest, TheTrainingRoomsClearColourReachesTheBackBufferAndItsObeliskShowsTheDemoModel)
{
    Morvek::gpDisplayManager = new Morvek::DisplayManager;
    Morvek::InstallMarkerCreators();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
    MorvekSetCurrentLevelName("trainingroom_kestrines");
    Morvek::PopulateWorld(NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"));
    const float* clear = Morvek::gpMorvekRenderer->GetFrameContext().clearColour;
    ASSERT_EQ(Morvek::GetSectorSystem().sectors.size(), 3u);

    device->BeginRenderPass(nullptr, 0, 0, nullptr, Morvek::kClearTarget | Morvek::kClearDepth, clear, 0.0f, 0.0f, 0, 0, -1);
    device->EndRenderPass();
    const renderer_test::Pixel pixel = ReadPixel(32, 32);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(pixel[size_t(c)], std::lround(clear[c] * 255.0f), 1) << c;
    EXPECT_NEAR(pixel[2], 26, 1);  // the world's blue, 0.1

    const Morvek::Ren* obelisk = Morvek::RenFind("room/main/obelisk", 0, true);
    ASSERT_NE(obelisk, nullptr);
    const Morvek::DisplayComp* display = Morvek::gpDisplayManager->FindComp(obelisk->renID);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->modelKey, AssetCatalog::AssetNameCrc("Shared/Models/obelisk.gto", false));
    EXPECT_NE(display->GetModelInstance(), nullptr);
    EXPECT_NEAR(Morvek::RenRecordGetPosition(obelisk)->z, -4.5f, 1e-5f);
}

TEST_F(TrainingRoomTest, TheNavPointsMakeOneIslandWithAPathFromTheHallIntoTheAnnex)
{
    Morvek::gpDisplayManager = new Morvek::DisplayManager;
    Morvek::gpNavManager = new Morvek::NavManager;
    Morvek::gpNavManager->Start();
    Morvek::gpNavManager->SetSkipLinkBuild(false);
    Morvek::InstallMarkerCreators();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
    MorvekSetCurrentLevelName("trainingroom_kestrines");
    Morvek::PopulateWorld(NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"));
    Morvek::NavManager& nav = *Morvek::gpNavManager;
    nav.InitPostWorldLoad();

    const uint32_t count = nav.GetStaticNavCompCount();
    ASSERT_GE(count, 3u);
    for (uint32_t i = 0; i < count; ++i) {
        const Morvek::NavComp& node = nav.GetNodes()[i];
        EXPECT_EQ(node.island, 0) << i;
        EXPECT_FALSE(node.links.empty()) << i;
        EXPECT_GT(node.position.x * node.position.x + node.position.z * node.position.z, 0.01f) << i;
    }
    const Morvek::NavComp* doorway = nav.FindNavCompByName("doorway_nav", 0);
    ASSERT_NE(doorway, nullptr);

    // From the spawn point in the hall to the far end of the annex.
    Morvek::PathFinder finder;
    Morvek::PathResult result;
    finder.FindPath(result, Morvek::PathRequest(Morvek::kNoRen, Morvek::kPathToPosition, VintraMath::Vec4(0, 0, -8),
                                                VintraMath::Vec4(0, 0, 9), -1, -1, 0.48f, 1.8f, 500.0f, 0.0f,
                                                Morvek::kDisabled_Mask | Morvek::kFly | Morvek::kJump));
    ASSERT_TRUE(result.found);
    ASSERT_GE(result.points.size(), 3u);
    EXPECT_LT(result.points.back().position.z, -5.0f);   // starts in the hall
    EXPECT_GT(result.points.front().position.z, 5.0f);   // ends in the annex
    bool throughDoorway = false;
    for (const Morvek::PathPoint& p : result.points)
        throughDoorway = throughDoorway || p.node == doorway;
    EXPECT_TRUE(throughDoorway);
}

// The slab's edge-list marker lays two climbable, hangable edges along the
// slab's top (y = 0.2): its near side at z = -5.7 from x = 0.2 to 1.8, then
// its right side at x = 1.8 back to z = -7.3. FindEdges finds them near the
// slab under those flags, the nearer first, and nothing along the far side.
TEST_F(TrainingRoomTest, TheSlabsEdgeListMarkerLaysClimbableEdgesAlongItsTop)
{
    static bool linked = false;
    if (!linked) {
        const char schema[] = R"(<DefUserDataSchema name="EdgeFlags">
  <Data name="BasicEdge" type="DT_BOOL" value="0"/>
  <Data name="Climbable" type="DT_BOOL" value="0"/>
  <Data name="Hangable" type="DT_BOOL" value="0"/>
</DefUserDataSchema>)";
        Def::DynamicDefUserData::Link(Def::ParseUserDataSchemas("EdgeFlags.schema.xml", schema));
        linked = true;
    }
    // The manager clears the global pointer to it as it goes.
    Morvek::EdgeSystemManager edges;
    Morvek::gpEdgeSystemManager = &edges;
    Morvek::gpDisplayManager = new Morvek::DisplayManager;
    Morvek::InstallMarkerCreators();
    ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "trainingroom_kestrines"));
    MorvekSetCurrentLevelName("trainingroom_kestrines");
    Morvek::PopulateWorld(NameCrc("Plenk/Levels/trainingroom_kestrines/trainingroom_kestrines.world.xml"));
    const Morvek::Ren* slab = Morvek::RenFind("room/main/slab_edges", 0, true);
    ASSERT_NE(slab, nullptr);
    const Morvek::EdgeSystemComp* slabEdges = edges.GetEdgeSystemComp(slab->renID);
    ASSERT_NE(slabEdges, nullptr);
    ASSERT_EQ(slabEdges->GetEdgeCount(), 2);
    // Without a destruction system the ledge on the pillar is a plain edge
    // list of the pillar's, one edge a segment.
    const Morvek::Ren* pillar = Morvek::RenFind("room/main/pillar", 0, true);
    ASSERT_NE(pillar, nullptr);
    const Morvek::EdgeSystemComp* ledge = edges.GetEdgeSystemComp(pillar->renID);
    ASSERT_NE(ledge, nullptr);
    EXPECT_EQ(ledge->GetEdgeCount(), 8);
    EXPECT_EQ(edges.EdgeCount(), 10u);

    constexpr uint32_t kClimbHang = 0xC;
    int ids[8] = {};
    // A hand just above the near side's middle: that side only.
    ASSERT_EQ(edges.FindEdges(ids, 8, VintraMath::Vec4(1.0f, 0.35f, -5.6f, 1.0f), 0.3f, kClimbHang, nullptr), 1u);
    const Morvek::Edge* near = edges.GetEdge(ids[0]);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->GetFlags(), kClimbHang);
    const VintraMath::Vec4 a = near->GetStartPoint(), b = near->GetEndPoint();
    EXPECT_NEAR(std::min(a.x, b.x), 0.2f, 1e-4f);
    EXPECT_NEAR(std::max(a.x, b.x), 1.8f, 1e-4f);
    for (const VintraMath::Vec4& p : {a, b}) {
        EXPECT_NEAR(p.y, 0.2f, 1e-4f);
        EXPECT_NEAR(p.z, -5.7f, 1e-4f);
    }
    const int nearId = ids[0];

    // By the right side, a little toward the near corner: both, nearer first.
    ASSERT_EQ(edges.FindEdges(ids, 8, VintraMath::Vec4(1.9f, 0.2f, -6.0f, 1.0f), 0.5f, kClimbHang, nullptr), 2u);
    EXPECT_NE(ids[0], nearId);
    EXPECT_EQ(ids[1], nearId);
    // The far side has none, and a flag the marker does not set finds none.
    EXPECT_EQ(edges.FindEdges(ids, 8, VintraMath::Vec4(1.0f, 0.2f, -7.3f, 1.0f), 0.3f, 0, nullptr), 0u);
    EXPECT_EQ(edges.FindEdges(ids, 8, VintraMath::Vec4(1.0f, 0.2f, -5.7f, 1.0f), 0.3f, 0x1, nullptr), 0u);
}

// The walker links the figure's jiggle definition: after the level load its
// component holds the definition, has read the antenna's two bones and bound
// them to the figure's skeleton (the upper one the child of the lower), and
// is left enabled. The player stands on the same figure and links none.
TEST_F(TrainingRoomJiggleTest, TheWalkersAntennaIsBoundToItsFiguresSkeletonAndThePlayerHasNoJiggleBones)
{
    ASSERT_NO_FATAL_FAILURE(TrainingRoomPopulateWithJiggle(animation, jiggle));

    const Morvek::Ren* walker = Morvek::RenFind("room/main/walker", 0, true);
    ASSERT_NE(walker, nullptr);
    const Morvek::MeshJiggleComp* comp = jiggle.FindComp(walker->renID);
    ASSERT_NE(comp, nullptr) << "the walker links a jiggle definition";
    EXPECT_NE(comp->mDefData, nullptr);
    EXPECT_NE(comp->mDefItem, nullptr) << "the component holds the definition's lock";
    EXPECT_EQ(comp->mLoaded, 1);
    EXPECT_EQ(comp->mSim.mDisabled, 0) << "bound to the walker's skeleton";
    ASSERT_EQ(comp->mSim.mBoneCount, 2u);
    const Morvek::AnimationComp* anim = animation.GetAnimationComp(walker->renID);
    ASSERT_TRUE(anim && anim->choreManager);
    const Morvek::Animation::Skeleton* skeleton = anim->choreManager->GetController().GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    const int lower = skeleton->FindBoneIndex(NameCrc("antenna[0]"), true);
    const int upper = skeleton->FindBoneIndex(NameCrc("antenna[1]"), true);
    ASSERT_GE(lower, 0);
    ASSERT_GE(upper, 0);
    const Morvek::MeshJiggleBone* bones = comp->mSim.mBoneRecords;
    EXPECT_EQ(bones[0].mSkeletonIndex, lower);
    EXPECT_EQ(bones[0].mSkeletonParentIndex, skeleton->FindBoneIndex(NameCrc("neck[2]"), true));
    EXPECT_EQ(bones[0].mJiggleParentIndex, -1) << "the head is animated, not simulated";
    EXPECT_EQ(bones[1].mSkeletonIndex, upper);
    EXPECT_EQ(bones[1].mSkeletonParentIndex, lower);
    EXPECT_EQ(bones[1].mJiggleParentIndex, 0);

    Morvek::Ren* player = Morvek::SpawnActor("player", "room", AssetCatalog::AssetNameCrc("Plenk/Actors/player.actor.xml", false),
                                             VintraMath::Vec4(1.2f, 0, -2.5f), VintraMath::Quat(), VintraMath::Vec4(1, 1, 1));
    ASSERT_NE(player, nullptr);
    EXPECT_NE(animation.GetAnimationComp(player->renID), nullptr) << "the player is animated on the same figure";
    EXPECT_EQ(jiggle.FindComp(player->renID), nullptr);
    EXPECT_EQ(jiggle.Comps().size(), 1u);

    Morvek::RenDestroyAll(false);
    jiggle.DestroyAllComps();
    Morvek::gpMeshJiggleManager = nullptr;
    Morvek::gpAnimationManager = nullptr;
    Morvek::GetDisplayHooks() = savedHooks;
}

int gTrainingRoomJiggleRuns = 0;
void (*gTrainingRoomBoundRun)(Morvek::RenID) = nullptr;

// The react pass runs the walker's jiggle bones through the engine's
// bindings: one update a frame, six in the frame after a prime, and none
// for the player, who has no jiggle component. With the jiggle bones
// switched off the antenna keeps the animated pose; on, it sags under
// gravity and its springs.
TEST_F(TrainingRoomJiggleTest, TheReactPassMovesTheWalkersAntennaOncePerFrameAndSixTimesAfterAPrime)
{
    ASSERT_NO_FATAL_FAILURE(TrainingRoomPopulateWithJiggle(animation, jiggle));
    Morvek::AnimationCompServices& services = Morvek::GetAnimationCompServices();
    const Morvek::AnimationCompServices savedServices = services;
    Morvek::BindMeshJiggleServices(services);
    gTrainingRoomBoundRun = services.runJiggle;
    services.runJiggle = [](Morvek::RenID ren) {
        ++gTrainingRoomJiggleRuns;
        gTrainingRoomBoundRun(ren);
    };

    const Morvek::Ren* walker = Morvek::RenFind("room/main/walker", 0, true);
    ASSERT_NE(walker, nullptr);
    Morvek::AnimationComp* anim = animation.GetAnimationComp(walker->renID);
    ASSERT_TRUE(anim && anim->choreManager);
    const Morvek::Animation::Controller& pose = anim->choreManager->GetController();
    const int upper = pose.GetSkeleton()->FindBoneIndex(NameCrc("antenna[1]"), true);
    ASSERT_GE(upper, 0);
    Morvek::Ren* player = Morvek::SpawnActor("player", "room", AssetCatalog::AssetNameCrc("Plenk/Actors/player.actor.xml", false),
                                             VintraMath::Vec4(1.2f, 0, -2.5f), VintraMath::Quat(), VintraMath::Vec4(1, 1, 1));
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(services.hasJiggle(player->renID));
    EXPECT_TRUE(services.hasJiggle(walker->renID));

    // One frame: the animation's pose before the react pass, the jiggle's after it.
    auto frame = [&](VintraMath::Vec4* animated) {
        animation.ThinkAll(1.0f / 30.0f);
        animation.MoveAll(1.0f / 30.0f);
        *animated = pose.GetModel()[upper].t;
        animation.ReactAll(1.0f / 30.0f);
        return pose.GetModel()[upper].t;
    };
    VintraMath::Vec4 animated;
    jiggle.mEnabled = 0;
    for (int i = 0; i < 3; ++i) {
        const VintraMath::Vec4 shown = frame(&animated);
        EXPECT_EQ(std::memcmp(&shown, &animated, sizeof shown), 0) << "switched off, the animation alone shows";
    }
    jiggle.mEnabled = 1;
    gTrainingRoomJiggleRuns = 0;
    float sag = 0.0f;
    for (int i = 0; i < 20; ++i) {
        const VintraMath::Vec4 shown = frame(&animated);
        sag = std::max(sag, std::fabs(shown.y - animated.y) + std::fabs(shown.x - animated.x) + std::fabs(shown.z - animated.z));
    }
    EXPECT_EQ(gTrainingRoomJiggleRuns, 20) << "one jiggle update a frame, none for the player";
    EXPECT_GT(sag, 1e-4f) << "the antenna moves off its animated pose";

    gTrainingRoomJiggleRuns = 0;
    anim->RequestJigglePrime();
    VintraMath::Vec4 unused;
    frame(&unused);
    EXPECT_EQ(gTrainingRoomJiggleRuns, 6);
    EXPECT_EQ(anim->jigglePrime, 0);
    frame(&unused);
    EXPECT_EQ(gTrainingRoomJiggleRuns, 7);
    const Morvek::MeshJiggleComp* comp = jiggle.FindComp(walker->renID);
    ASSERT_NE(comp, nullptr);
    EXPECT_FALSE(comp->mSim.HasNonFiniteState());

    services = savedServices;
    Morvek::RenDestroyAll(false);
    jiggle.DestroyAllComps();
    Morvek::gpMeshJiggleManager = nullptr;
    Morvek::gpAnimationManager = nullptr;
    Morvek::GetDisplayHooks() = savedHooks;
}

} // namespace
