// The destruction manager: the kit's start-up on a world's first
// destructible object and its shut-down with the world, the kit's memory
// hooks (plain and activation heap), the materials file, and the
// destructible components built from a display model's tetrahedral mesh.
#include "simulation/destruction/tests/DMMTestSupport.h"

#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMServices.h"

#include "animation/gamelayer/AttachmentManager.h"

#include "DMMKit.h"
#include "DMMScene.h"

#include "JovTech/Core/LibJOV/JOVHeap.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "engine/entity/RenAttribs.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace {

using DMMTest::DMMFixture;
using Morvek::DMMComp;
using Morvek::DMMManager;

// The suite adds nothing to the fixture; the alias just gives these tests their own name. The
// manager under test comes from the fixture, through Manager() for the usual one or Use() for one
// built with other arguments.
class DMMManagerTest : public DMMFixture {};

// Follows the two stages of a component over two worlds. SetUpCompHeader makes just the record,
// and PostWorldLoad starts the scene and builds the kit object. An unload must return mScene to
// null but leave mKit alone, so the pointer saved before the unload has to compare equal in the
// second world.
TEST_F(DMMManagerTest, AWorldStartsTheKitAtItsFirstComponentAndUnloadKeepsTheKitObject)
{
    DMMManager& m = Manager();
    m.PostWorldLoad();   // a world without destructibles never starts the kit
    EXPECT_EQ(m.mScene, nullptr);
    EXPECT_EQ(m.mKit, nullptr);
    m.DestroyAllComps();   // its unload

    const Morvek::RenID crate = Breakable("crate", 0.0f);
    ASSERT_TRUE(m.SetUpCompHeader(crate, nullptr));
    EXPECT_EQ(m.mScene, nullptr) << "only the record exists before the world is populated";
    m.PostWorldLoad();
    ASSERT_NE(m.mScene, nullptr);
    // Asking the kit again with the same arguments yields the pointer the manager holds, so a test
    // can reach the kit object without going through the manager.
    ASSERT_EQ(m.mKit, Pixelux::GetDMM(Pixelux::kDMMVersion, false, 0));
    // The hooks are compared by function address. Once the load is over the plain set must be in
    // place; the activation malloc left installed here would fail the first check.
    EXPECT_EQ(m.mKit->GetMalloc(), &Morvek::DMMKitMalloc);
    EXPECT_EQ(m.mKit->GetMallocTest(), &Morvek::DMMKitMallocTest);
    EXPECT_EQ(m.mKit->GetFree(), &Morvek::DMMKitFree);
    EXPECT_EQ(m.mKit->GetRealloc(), &Morvek::DMMKitRealloc);
    EXPECT_EQ(m.mKit->GetMultiProcCall(), &Morvek::DMMKitMultiProcCall);
    EXPECT_EQ(m.mKit->GetMultiProcNewGroup(), &Morvek::DMMKitMultiProcNewGroup);
    EXPECT_EQ(m.mKit->GetMultiProcWaitUntilGroupFinished(), &Morvek::DMMKitMultiProcWaitUntilGroupFinished);
    EXPECT_EQ(m.mKit->GetSceneOption(), 1);
    const Pixelux::Vector g = m.mScene->GetGravity();
    EXPECT_EQ(g.x, 0.0f);
    EXPECT_FLOAT_EQ(g.y, -9.8f);
    EXPECT_EQ(g.z, 0.0f);
    EXPECT_EQ(m.mScene->GetWorldMin().x, -3500.0f);
    EXPECT_EQ(m.mScene->GetWorldMin().y, -500.0f);
    EXPECT_EQ(m.mScene->GetWorldMax().z, 3500.0f);
    EXPECT_EQ(m.mScene->GetWorkCapacity(), 1000u);
    EXPECT_EQ(m.mScene->GetContactCapacity(), 2000u);
    EXPECT_EQ(m.mScene->GetIslandLimit(), 20u);
    EXPECT_EQ(m.mScene->GetObjectCapacity(), 50u);
    EXPECT_TRUE(m.mWorldReady);
    EXPECT_EQ(Morvek::DMMSetAsideBuffer(), nullptr) << "freed at the end of population";

    DMMComp* comp = Morvek::GetDMMComp(crate);
    ASSERT_NE(comp, nullptr);
    ASSERT_NE(comp->mObject, nullptr);
    // The user data leads back from a kit object to its component, so code that starts from the
    // kit side can find the owner.
    EXPECT_EQ(comp->mObject->GetUserData(), comp);
    EXPECT_TRUE(comp->mObject->GetObjectState() & Pixelux::kObjectDeactivated) << "loaded with the world";

    Pixelux::DMM* kit = m.mKit;
    m.DestroyAllComps();   // world unload
    EXPECT_EQ(Morvek::GetDMMComp(crate), nullptr);
    EXPECT_TRUE(m.mBreakableComps.empty());
    EXPECT_EQ(m.mScene, nullptr);
    EXPECT_EQ(m.mKit, kit);
    EXPECT_FALSE(m.mWorldReady);

    const Morvek::RenID second = Breakable("second", 5.0f);
    ASSERT_TRUE(m.SetUpCompHeader(second, nullptr));
    m.PostWorldLoad();
    EXPECT_NE(m.mScene, nullptr) << "a second world starts a new scene";
    EXPECT_EQ(m.mKit, kit);
}

TEST_F(DMMManagerTest, TheActivationHeapTakesOnlyLargeTaggedRequestsAndFreeFindsTheHeapByAddress)
{
    // Made before Manager() so that it also sees what the manager allocates while it is being
    // created.
    DMMTest::CountingAllocator counting;
    DMMManager& m = Manager();
    JOVHeap* heap = Morvek::DMMActivationHeap();
    ASSERT_NE(heap, nullptr);
    struct Case {
        size_t size;
        const char* tag;
        bool activationHeap;
    } const cases[] = {
        {1025, "tets", true},
        {1024, "tets", false},
        {4096, "tets", false},   // a power of two
        {3000, nullptr, false},  // untagged
    };
    // Each row isolates a rule. 1025 is one above the size limit, tagged and no power of two, so
    // it goes to the activation heap. 1024 sits on the limit and stays out. 4096 is well above it
    // but a power of two, and 3000 passes on size but has no tag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* block = Morvek::DMMKitActivationMalloc(c.size, 16, c.tag);
        ASSERT_NE(block, nullptr);
        // A block belongs to exactly one heap, so the two answers must be opposite. Checking both
        // catches a block that neither or both would claim.
        EXPECT_EQ(heap->Contains(block), c.activationHeap);
        EXPECT_EQ(counting.OnHeap(block, Morvek::kDMMKitHeap), !c.activationHeap);
        // Free receives nothing but the address, so the same call has to serve both kinds of
        // block.
        Morvek::DMMKitFree(block);
        EXPECT_FALSE(counting.OnHeap(block, Morvek::kDMMKitHeap));
    }

    // Free and realloc tell the two kinds of block apart by address, after
    // the hooks went back to the plain pair too.
    m.StartUp();
    // This has to follow StartUp: the hooks are installed on mKit, which a fresh manager does not
    // have until the kit is started.
    m.UseActivationHeap();
    EXPECT_EQ(m.mKit->GetMalloc(), &Morvek::DMMKitActivationMalloc);
    void* woken = Morvek::DMMKitActivationMalloc(5000, 16, "wake");
    m.UsePlainHeap();
    EXPECT_EQ(m.mKit->GetMalloc(), &Morvek::DMMKitMalloc);
    // The plain hooks are back when the block grows from 5000 to 9000 bytes, yet the result must
    // still lie in the activation heap. A realloc that followed the installed hook instead of the
    // address would move it to the other heap.
    void* grown = Morvek::DMMKitRealloc(woken, 9000);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(heap->Contains(grown));
    Morvek::DMMKitFree(grown);
    EXPECT_FALSE(heap->Free(grown)) << "already back in the activation heap";
    Morvek::DMMKitFree(nullptr);   // nothing

    // The malloc-test answers strictly below the largest free block.
    const size_t largest = heap->LargestFreeBlock();
    // The two requests stand on either side of the limit. With the 16 passed along, largest - 17
    // comes to one byte under the largest free block and passes, while largest - 16 comes to
    // exactly that block and is refused. Nothing may be allocated after largest is read, or the
    // boundary could move.
    EXPECT_TRUE(Morvek::DMMKitActivationMallocTest(largest - 17, 16, "wake"));
    EXPECT_FALSE(Morvek::DMMKitActivationMallocTest(largest - 16, 16, "wake"));
    m.DestroyAllComps();
}

TEST_F(DMMManagerTest, ThePhaseNamesReachTheAllocatorAndTheSetAsideIsHeldUntilPopulationEnds)
{
    // Must stand before Manager(): the first two names are expected as soon as that call returns,
    // before any component exists.
    DMMTest::CountingAllocator counting;
    DMMManager& m = Manager();
    EXPECT_TRUE(counting.Named("DMM:ActivationHeap"));
    EXPECT_TRUE(counting.Named("DMM:InternalScratchpad"));
    const Morvek::RenID crate = Breakable("crate", 0.0f);
    ASSERT_TRUE(m.SetUpCompHeader(crate, nullptr));
    // Making the component ready by hand starts the kit and builds the object ahead of
    // PostWorldLoad. That leaves a moment in which the set-aside buffer can be seen, since
    // PostWorldLoad gives it back.
    m.EnsureCompReady(Morvek::GetDMMComp(crate), true);
    EXPECT_TRUE(counting.Named("DMM:Startup")) << "the scene and its work arrays";
    EXPECT_TRUE(counting.Named("DMM:SetAsideBuffer"));
    EXPECT_TRUE(counting.Named("DMM:ConstructBreakable")) << "the kit object";
    void* setAside = Morvek::DMMSetAsideBuffer();
    ASSERT_NE(setAside, nullptr);
    EXPECT_TRUE(counting.OnHeap(setAside, Morvek::kDMMKitHeap));
    m.PostWorldLoad();
    EXPECT_EQ(Morvek::DMMSetAsideBuffer(), nullptr);
    // The old pointer serves purely as an address to look up in the counter; the block is gone by
    // now and must not be read.
    EXPECT_FALSE(counting.OnHeap(setAside, Morvek::kDMMKitHeap));
    m.DestroyAllComps();
}

TEST_F(DMMManagerTest, WithoutActivationHeapModeTheKitKeepsItsOwnMallocTestAndNothingIsSetAside)
{
    // The kit object outlives a world, so a hook installed by an earlier test could still be
    // there. Clearing it first means that finding DMMKitMallocTest below could come only from this
    // manager's own start-up.
    Pixelux::GetDMM(Pixelux::kDMMVersion, false, 0)->SetMallocTest(nullptr);   // the kit's own
    // The second argument is the kit mode. Mode 0 with destruction left on still starts the kit,
    // but without an activation heap.
    Use(std::make_unique<DMMManager>(true, 0u, false));
    EXPECT_EQ(Morvek::DMMActivationHeap(), nullptr);
    mManager->StartUp();
    EXPECT_EQ(Morvek::DMMSetAsideBuffer(), nullptr);
    EXPECT_NE(mManager->mKit->GetMallocTest(), &Morvek::DMMKitMallocTest);
    mManager->DestroyAllComps();
    // mKit is still valid after the unload, so the hook can be put back to the kit's own for
    // whichever test runs next.
    mManager->mKit->SetMallocTest(nullptr);
}

TEST_F(DMMManagerTest, ComponentsAndTheKitAllocationsGoBackAcrossWorlds)
{
    DMMTest::CountingAllocator counting;
    DMMManager& m = Manager();
    // The baseline is read after Manager(), so the blocks the manager holds for its whole life are
    // part of it and do not count as left over at the end.
    const size_t start = counting.LiveOnHeap(Morvek::kDMMKitHeap);
    // Three rounds, so that a block kept back by one world would add up and show in the final
    // count.
    for (int world = 0; world < 3; ++world) {
        std::vector<Morvek::RenID> rens;
        // The cubes are one unit wide and stand three apart, so no two of their boxes meet.
        for (int i = 0; i < 50; ++i)
            rens.push_back(Breakable(("crate" + std::to_string(world) + "_" + std::to_string(i)).c_str(), float(i) * 3.0f));
        for (const Morvek::RenID ren : rens)
            ASSERT_TRUE(m.SetUpCompHeader(ren, nullptr));
        m.PostWorldLoad();
        ASSERT_EQ(m.mBreakableComps.size(), 50u);
        // The components are kept sorted by entity id. The comparison is strict, so it rules out
        // duplicates as well as a wrong order.
        for (size_t i = 1; i < m.mBreakableComps.size(); ++i)
            EXPECT_LT(m.mBreakableComps[i - 1]->mRenID, m.mBreakableComps[i]->mRenID);
        // Destroying one component must take away both its entry in the list and its object in the
        // scene, which is why the two counts drop from 50 to 49 together.
        m.DestroyComp(rens[7]);   // an entity destroyed with its world still there
        EXPECT_EQ(m.mBreakableComps.size(), 49u);
        EXPECT_EQ(m.mScene->GetNumObjects(), 49u);
        m.DestroyAllComps();
        // The entities go after their components. The loop also covers rens[7], whose component is
        // already gone.
        for (const Morvek::RenID ren : rens)
            Morvek::RenDestroy(ren);
    }
    EXPECT_EQ(counting.LiveOnHeap(Morvek::kDMMKitHeap), start);
}

// The building of a breakable's kit object from the cube.
TEST_F(DMMManagerTest, ABreakableIsBuiltFromTheMeshWithItsGroupsAndTheReversedTetTurned)
{
    DMMManager& m = Manager();
    const Morvek::RenID a = Breakable("a", 0.0f);
    const Morvek::RenID b = Breakable("b", 10.0f);
    const Morvek::RenID s = Breakable("static", 20.0f);
    // The group attribute set to 1 turns this entity into a static one. It is then filed in
    // mStaticComps instead of mBreakableComps and keeps 1 as its group number.
    Morvek::RenAttribSetInt(s, DMMTest::kAttrGroup, 1);
    for (const Morvek::RenID ren : {a, b, s})
        ASSERT_TRUE(m.SetUpCompHeader(ren, nullptr));
    m.PostWorldLoad();

    DMMComp* ca = Morvek::GetDMMComp(a);
    DMMComp* cb = Morvek::GetDMMComp(b);
    DMMComp* cs = Morvek::GetDMMComp(s);
    // Stops the test here if any component or object is absent, since everything after this line
    // reads through these pointers.
    ASSERT_TRUE(ca && cb && cs && ca->mObject && cb->mObject && cs->mObject);
    EXPECT_EQ(ca->mObject->GetNumTets(), 5u) << "the reversed tet is accepted";
    EXPECT_EQ(ca->mObject->GetNumNodes(), 8u);
    // The last of the five tets is listed in the mesh with its nodes the wrong way round. The
    // builder swaps the first two, so 1, 2 in the mesh becomes 2, 1 in the object, and the tet is
    // kept instead of dropped.
    const Pixelux::Tet& reversed = ca->mObject->BeginTets()[4];
    EXPECT_EQ(reversed.GetNode(0)->GetIndex(), 2u) << "its first two nodes swapped";
    EXPECT_EQ(reversed.GetNode(1)->GetIndex(), 1u);
    EXPECT_EQ(ca->mObject->BeginNodes()[1].GetPos().x, 1.0f);
    // Node 1 lies at x = 1 in the mesh and the entity stands at x = 10, so the node ends up at 11.
    // The kit's nodes are in world space.
    EXPECT_EQ(cb->mObject->BeginNodes()[1].GetPos().x, 11.0f) << "placed by the entity's matrix";
    // Breakables that name no group get consecutive numbers in the order they are built, starting
    // at 100001, so two separate breakables do not share one.
    EXPECT_EQ(ca->mObject->GetGroupNumber(), 100001);
    EXPECT_EQ(cb->mObject->GetGroupNumber(), 100002);

    EXPECT_EQ(m.mStaticComps.find(s), cs);
    EXPECT_EQ(m.mBreakableComps.find(s), nullptr);
    EXPECT_TRUE(cs->HasFlags(Morvek::kDMMReactsToGrip));
    EXPECT_TRUE(cs->HasFlags(Morvek::kDMMStaticProxy));
    EXPECT_EQ(cs->mObject->GetGroupNumber(), 1);
    // The static object is held by all of its nodes; a single node left free fails the test.
    for (Pixelux::Node* n = cs->mObject->BeginNodes(); n != cs->mObject->EndNodes(); ++n)
        EXPECT_TRUE(n->GetNodeState() & Pixelux::kNodeAnchored);
    EXPECT_EQ(ca->mTetCount, 5u);
    EXPECT_EQ(ca->mNodeCount, 8u);
    // The rest positions are a flat array of three floats per node, so index 3 is the x of node 1.
    EXPECT_EQ(ca->mRestPositions[3], 1.0f) << "rest positions in the entity's frame";
    m.DestroyAllComps();
}

TEST_F(DMMManagerTest, WhichEntitiesGetAComponent)
{
    DMMManager& m = Manager();
    EXPECT_FALSE(m.SetUpCompHeader(Breakable("nameless", 0.0f, nullptr), nullptr)) << "a mesh without a material";
    EXPECT_FALSE(m.SetUpCompHeader(Morvek::kNoRen, nullptr));
    const Morvek::RenID bodiless = Breakable("bodiless", 0.0f);
    Morvek::PhysicsComp physics(bodiless, Morvek::RenGetRecord(bodiless));
    // The record just borrows this component, which lives on the test's stack. It is unlinked
    // right after the check so that the record is not left pointing at it when the test ends.
    Morvek::RenGetRecord(bodiless)->physics = &physics;
    EXPECT_FALSE(m.SetUpCompHeader(bodiless, nullptr)) << "a physics component without bodies";
    Morvek::RenGetRecord(bodiless)->physics = nullptr;

    const Morvek::RenID crate = Breakable("crate", 0.0f);
    // Only x is doubled, so node 1 moves from x = 1 to x = 2. The scale is handed over with the
    // record but the object is built in PostWorldLoad, so it has to last from one call to the
    // other.
    const float scale[3] = {2.0f, 1.0f, 1.0f};
    ASSERT_TRUE(m.SetUpCompHeader(crate, scale));
    // A second set-up reports success but changes nothing: the count stays at one, and the null
    // scale does not replace the first, as the node's x of 2 shows after the load.
    EXPECT_TRUE(m.SetUpCompHeader(crate, nullptr)) << "it has one already";
    EXPECT_EQ(m.mBreakableComps.size(), 1u);
    EXPECT_TRUE(Morvek::RenGetRecord(crate)->flags2 & Morvek::kRenHasDestructible);
    m.PostWorldLoad();
    EXPECT_EQ(Morvek::GetDMMComp(crate)->mObject->BeginNodes()[1].GetPos().x, 2.0f) << "scaled";

    // Made later, it is made ready at once.
    const Morvek::RenID late = Breakable("late", 30.0f);
    // The world is already populated, so no later PostWorldLoad is needed: SetUpCompHeader itself
    // builds the object, and it is not left deactivated.
    ASSERT_TRUE(m.SetUpCompHeader(late, nullptr));
    EXPECT_NE(Morvek::GetDMMComp(late)->mObject, nullptr);
    EXPECT_FALSE(Morvek::GetDMMComp(late)->mObject->GetObjectState() & Pixelux::kObjectDeactivated);
    m.DestroyAllComps();

    // The first argument switches destruction off, and that overrides the kit mode of 2 passed
    // with it. Such a manager refuses an entity that would otherwise qualify.
    DMMManager disabled(false, 2u, false);
    EXPECT_EQ(disabled.mKitMode, 0u) << "forced off with destruction";
    EXPECT_FALSE(disabled.SetUpCompHeader(Breakable("off", 0.0f), nullptr));
}

// Object proxies by size: a dynamic body whose box's half diagonal lies
// strictly between 0.25 and 26, asked for by the actor's attributes (not the
// entity's own, which ask whatever the size).
TEST_F(DMMManagerTest, OnlyABodyOfHalfDiagonalStrictlyBetweenTheBoundsBecomesAnObjectProxy)
{
    constexpr uint32_t kAttrObjectProxy = 0xB81D0F4C;
    // The tag list ends with an entry of zeros. The tags and the group are static because the
    // registry is given their address and nothing here takes them out again.
    static Def::AttribTagSpec tags[] = {
        {kAttrObjectProxy, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("dmm proxy test"), "dmm proxy test", "DMM", 0,
                                        {NameCrc("ATTRIB_CLASS_ACTOR"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
    // The physics manager works in this buffer, so it is declared first and outlives the manager.
    std::vector<char> stack(1 << 20);
    auto physicsManager = std::make_unique<MorvekPhysicsManager_Havok>();
    ASSERT_TRUE(physicsManager->Init(stack.data(), stack.size(), false, nullptr, nullptr));
    auto* world = new MorvekPhysicsWorld_Havok;
    ASSERT_TRUE(world->InitDefault());
    DMMManager& m = Manager();
    struct Case {
        // The other two half extents are zero, so the half diagonal equals this number. 0.25 and
        // 26 are the bounds themselves and must be refused; 0.3 and 25.9 lie just inside and must
        // be accepted.
        float halfX;
        bool proxy;
    } const cases[] = {{0.25f, false}, {0.3f, true}, {25.9f, true}, {26.0f, false}};
    std::vector<std::unique_ptr<Morvek::PhysicsComp>> comps;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.halfX);
        // Without a material the entity cannot qualify as a breakable, so a component can come
        // from the proxy rule alone.
        const Morvek::RenID ren = Breakable("prop", 0.0f, nullptr);
        // The tag was registered under the actor class, so the value ends up among the actor's
        // attributes. The check that follows makes sure of it: an own attribute would ask for a
        // proxy whatever the size, and the bounds would go untested.
        Morvek::RenAttribSetBoolean(ren, kAttrObjectProxy, true);
        ASSERT_FALSE(Morvek::RenAttribGetOwnBoolean(ren, kAttrObjectProxy)) << "the actor's, not the entity's own";
        auto physics = std::make_unique<Morvek::PhysicsComp>(ren, Morvek::RenGetRecord(ren));
        MorvekPhysics::BoxShapeDesc desc;
        desc.halfExtents = {c.halfX, 0.0f, 0.0f};
        MorvekPhysicsEntity_Base* body = world->CreateBoxBody(false, desc, VintraMath::Vec4(0, 0, 0, 0));
        ASSERT_NE(body, nullptr);
        physics->bodies.push_back({body, 0, -1, 1});
        body->SetCollisionTypeCountData(physics->typeCounts);
        Morvek::RenGetRecord(ren)->physics = physics.get();
        ASSERT_TRUE(physics->IsCharacterOrAllDynamic());
        EXPECT_EQ(m.SetUpCompHeader(ren, nullptr), c.proxy);
        EXPECT_EQ(m.mProxyComps.find(ren) != nullptr, c.proxy);
        // The entity's record keeps a bare pointer to the physics component, so each one is held
        // here until the manager has let go of its components.
        comps.push_back(std::move(physics));
    }
    // Taken down from the user to the used: destructible components first, then the physics
    // components they were made from, then the physics manager.
    m.DestroyAllComps();
    comps.clear();
    physicsManager.reset();
}

TEST_F(DMMManagerTest, AnEmptyMaterialBuildsWithTheDefaultAndAComponentWithoutObjectTearsDownCleanly)
{
    DMMManager& m = Manager();
    m.StartUp();
    const Morvek::RenID plain = Breakable("plain", 0.0f, nullptr);
    // Calling CreateComp directly skips the material check of SetUpCompHeader, which would refuse
    // this entity. That is how a component with an empty material name reaches the builder.
    DMMComp* comp = m.CreateComp(plain, false, false, false);
    ASSERT_TRUE(m.EnsureCompReady(comp, true));
    ASSERT_NE(comp->mObject, nullptr);
    // The first entry of the scene's material list is the default one, and an empty name falls
    // back to it.
    EXPECT_EQ(comp->mObject->BeginTets()->GetMaterial(), *m.mScene->BeginMaterials()) << "the scene's default";

    const Morvek::RenID proxy = Breakable("proxy", 5.0f, nullptr);
    // The first flag chooses the object proxy kind, and with it the list the component is filed
    // in.
    DMMComp* bare = m.CreateComp(proxy, true, false, false);
    EXPECT_EQ(m.mProxyComps.find(proxy), bare);
    // A failed set-up destroys the component, so bare must not be used after this call. The checks
    // that follow look it up by entity id instead.
    EXPECT_FALSE(m.EnsureCompReady(bare, true)) << "no proxy construction: the set-up fails";
    EXPECT_EQ(Morvek::GetDMMComp(proxy), nullptr) << "and takes the component away";
    EXPECT_TRUE(m.mProxyComps.empty());

    const Morvek::RenID never = Breakable("never", 9.0f);
    m.CreateComp(never, false, false, false);
    m.DestroyComp(never);   // no kit object: nothing else to give back
    EXPECT_EQ(Morvek::GetDMMComp(never), nullptr);
    m.DestroyComp(never);   // stale: nothing
    m.DestroyAllComps();
}

TEST_F(DMMManagerTest, AMeshSharedByThreeComponentsKeepsItsObjectUntilTheThird)
{
    DMMManager& m = Manager();
    m.StartUp();
    Morvek::RenID rens[3];
    DMMComp* comps[3];
    for (int i = 0; i < 3; ++i) {
        rens[i] = Breakable(("shared" + std::to_string(i)).c_str(), 0.0f);
        comps[i] = m.CreateComp(rens[i], false, false, false);
        // Building the object directly, with the same arguments each time, makes all three
        // components draw on the model's one set of mesh data. The first call makes the object and
        // the later ones find it there, so dmmObjects stays at one entry while dmmComps grows to
        // three.
        m.ConstructBreakable(comps[i], "stone", "", 0, 1);
    }
    ASSERT_EQ(mModel.dmmData->dmmObjects.size(), 1u);
    EXPECT_EQ(comps[0]->mObject, comps[2]->mObject) << "the object is handed on";
    EXPECT_TRUE(comps[0]->HasFlags(Morvek::kDMMHandedOver));
    EXPECT_EQ(mModel.dmmData->dmmComps.size(), 3u);
    // The components go in the order they were made, so the one that first built the object is the
    // first to leave. The object must outlast it and goes with the last user.
    m.DestroyComp(rens[0]);
    m.DestroyComp(rens[1]);
    EXPECT_EQ(m.mScene->GetNumObjects(), 1u);
    m.DestroyComp(rens[2]);
    EXPECT_EQ(m.mScene->GetNumObjects(), 0u);
    EXPECT_TRUE(mModel.dmmData->dmmObjects.empty());
    m.DestroyAllComps();
}

TEST_F(DMMManagerTest, BreakablesOfOneLinkGroupWhoseBoxesOverlapAreLinked)
{
    DMMManager& m = Manager();
    // Along x the boxes are a 0 to 1, b 0.5 to 1.5, c 1 to 2 and d 0.25 to 1.25. So a and b
    // overlap, as do b and c, while a and c share just the face at x = 1, which does not count. d
    // overlaps all three but has no link group.
    const Morvek::RenID a = Breakable("a", 0.0f);
    const Morvek::RenID b = Breakable("b", 0.5f);   // overlaps a
    const Morvek::RenID c = Breakable("c", 1.0f);   // only touches a
    const Morvek::RenID d = Breakable("d", 0.25f);  // overlaps, no group
    for (const Morvek::RenID ren : {a, b, c})
        Morvek::RenAttribSetInt(ren, DMMTest::kAttrLinkGroup, 4);
    for (const Morvek::RenID ren : {a, b, c, d})
        ASSERT_TRUE(m.SetUpCompHeader(ren, nullptr));
    m.PostWorldLoad();
    DMMComp* ca = Morvek::GetDMMComp(a);
    DMMComp* cb = Morvek::GetDMMComp(b);
    // Links run both ways: a lists b, and b lists a as well as c.
    EXPECT_EQ(ca->mLinkedComps, std::vector<DMMComp*>{cb});
    EXPECT_EQ(cb->mLinkedComps.size(), 2u) << "a and c";
    EXPECT_TRUE(Morvek::GetDMMComp(d)->mLinkedComps.empty());
    m.DestroyAllComps();
}

// The materials file.
class DMMMaterialsTest : public DMMFixture {
protected:
    // Works on a scene taken straight from the kit, without a manager, so nothing but the test
    // itself loads a materials file into the map.
    void SetUp() override
    {
        DMMFixture::SetUp();
        mKit = Pixelux::GetDMM(Pixelux::kDMMVersion, false, 0);
        mScene = mKit->CreateScene();
        mMap.Init(mScene);
    }
    void TearDown() override
    {
        // The map must be cleared while the scene still exists, because its materials live in that
        // scene.
        mMap.Clear();
        mKit->DestroyScene(mScene);
        DMMFixture::TearDown();
    }
    Pixelux::DMM* mKit = nullptr;
    Pixelux::Scene* mScene = nullptr;
    Morvek::DMMMaterialMap mMap;
};

TEST_F(DMMMaterialsTest, AFileCreatesItsMaterialsWithTheirParametersAndTheDefaultIsReconfigured)
{
    // Longer than a material name may be, to show where the name is cut.
    const std::string longName(100, 'q');
    AddXml("mats.xml",
              "<DMM_MATERIALS>\n"
              " <stone youngs=\"50\" toughness=\"0\" groupSplitRatio=\"2.9\" fractureAreaDistance=\"3\" "
              "impactEffect=\"dust\" soundMat=\"rock\" unknown=\"1\"/>\n"
              " <plain/>\n"
              " <default density=\"7\" youngs=\"9\"/>\n"
              " <STONE youngs=\"1\"/>\n"
              " <" + longName + "/>\n"
              "</DMM_MATERIALS>\n");
    // Of the five elements, stone, plain and the long name each make a material. default changes
    // the one the scene already has, and STONE is the same name as stone, since names are compared
    // without case. That gives four in all.
    ASSERT_TRUE(mMap.Load("mats.xml"));
    EXPECT_EQ(mScene->GetNumMaterials(), 4u) << "default reconfigured, not made";
    Pixelux::Material* stone = mMap.Find("stone");
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->Get(Pixelux::kYoungsModulus), 50.0f) << "the first of a name wins";
    // A toughness written as 0 is stored as the largest float, whereas leaving the attribute out
    // gives a plain 0, as the next material shows. The two must not be treated alike.
    EXPECT_EQ(stone->Get(Pixelux::kToughness), 3.4028235e38f);
    // The ratio is a whole number and the fraction is dropped, not rounded: 2.9 becomes 2.
    EXPECT_EQ(stone->Get(Pixelux::kGroupSplitRatio), 2);
    auto* info = static_cast<Morvek::DMMMaterialInfo*>(stone->GetUserData());
    // The distance is stored squared, 3 * 3 = 9, so any code that reads it has to compare it with
    // a squared distance.
    EXPECT_EQ(info->mFractureAreaDistanceSq, 9.0f);
    EXPECT_EQ(info->mImpactEffect, NameCrc("dust"));
    EXPECT_EQ(info->mSoundMaterial, NameCrc("rock"));

    Pixelux::Material* plain = mMap.Find("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Get(Pixelux::kToughness), 0.0f) << "absent toughness";
    EXPECT_EQ(plain->Get(Pixelux::kYoungsModulus), 1.0f);
    EXPECT_EQ(plain->Get(Pixelux::kDragCoefficient), 0.6f);
    EXPECT_EQ(plain->Get(Pixelux::kMaxIterations), 15);
    EXPECT_EQ(plain->Get(Pixelux::kError), 0.001f);
    // With no soundMat given, the material's own name serves as its sound material.
    EXPECT_EQ(static_cast<Morvek::DMMMaterialInfo*>(plain->GetUserData())->mSoundMaterial, NameCrc("plain"));

    Pixelux::Material* def = mMap.Find("default");
    EXPECT_EQ(def, *mScene->BeginMaterials());
    EXPECT_EQ(def->Get(Pixelux::kDensity), 7.0f);
    EXPECT_EQ(def->Get(Pixelux::kYoungsModulus), 9.0f);

    // The lookup is made with all 100 characters and must still find the material, although the
    // stored name holds just the first kDMMMaterialNameMax of them.
    Pixelux::Material* cut = mMap.Find(longName.c_str());
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(cut->GetName()), longName.substr(0, Morvek::kDMMMaterialNameMax));

    // An unknown name leaves the current default in place instead of clearing it.
    mMap.SetDefault("nothing");
    EXPECT_EQ(mScene->GetDefaultMaterial(), def);
    mMap.SetDefault("stone");
    EXPECT_EQ(mScene->GetDefaultMaterial(), stone);

    mMap.Clear();
    for (const char* name : {"stone", "plain", "default"})
        EXPECT_EQ(mMap.Find(name), nullptr);
    // Clearing empties the scene as well as the map, the default material included. TearDown then
    // clears once more, on an empty map.
    EXPECT_EQ(mScene->GetNumMaterials(), 0u);
}

TEST_F(DMMMaterialsTest, AParseErrorKeepsTheMaterialsBeforeItAndASlashVariantIsTheSameName)
{
    // wood and glass are complete and the opening tag of metal has been read when the parser meets
    // the malformed part. All that was read up to there is created, so a false from Load does not
    // mean that nothing was loaded.
    AddXml("broken.xml", "<DMM_MATERIALS><wood/><glass/><metal>\n<oops</DMM_MATERIALS>");
    EXPECT_FALSE(mMap.Load("broken.xml"));
    EXPECT_NE(mMap.Find("wood"), nullptr);
    EXPECT_NE(mMap.Find("metal"), nullptr);
    EXPECT_FALSE(mMap.Load("missing.xml"));
    EXPECT_FALSE(mMap.Load(nullptr));
    EXPECT_EQ(mMap.FindByCrc(NameCrc("a/b")), nullptr);
    // The name hash ignores case and treats both slashes alike, so two spellings of one path reach
    // the same material.
    EXPECT_EQ(NameCrc("A\\B"), NameCrc("a/b"));
}

TEST_F(DMMManagerTest, TheDownloadableMaterialsFileWinsWholeAndTheBaseFileIsReadOnlyWhenItFails)
{
    // Just the base file exists for the first start, so reading the downloadable one fails and the
    // base file is used.
    AddXml(Morvek::kDMMMaterialsFile, "<DMM_MATERIALS><base/></DMM_MATERIALS>");
    DMMManager& m = Manager();
    m.StartUp();
    EXPECT_NE(m.mMaterialMap->Find("base"), nullptr);
    // The materials go with the world, so the second StartUp has to read the files afresh, now
    // with both present.
    m.DestroyAllComps();

    AddXml(Morvek::kDMMMaterialsDlcFile, "<DMM_MATERIALS><extra/></DMM_MATERIALS>");
    m.StartUp();
    EXPECT_NE(m.mMaterialMap->Find("extra"), nullptr);
    EXPECT_EQ(m.mMaterialMap->Find("base"), nullptr) << "the base file is not read";
    m.DestroyAllComps();
}

} // namespace

namespace {

// The recording lambda captures nothing, so the list it writes to has to be reachable from outside
// the test. A static inside this function serves for that.
std::vector<uint32_t>& PreparedEffects()
{
    static std::vector<uint32_t> prepared;
    return prepared;
}

// A material found by name has its impact, fracture and area effects
// prepared, in that order and only those it names, so they are loaded before
// their first start; an unknown name prepares none.
TEST_F(DMMManagerTest, FindingAMaterialPreparesTheEffectsItNamesAndAnUnknownNameNone)
{
    AddXml(Morvek::kDMMMaterialsFile, "<DMM_MATERIALS><stone impactEffect=\"dust\" fractureEffect=\"chips\" "
                                      "fractureAreaEffect=\"rubble\"/><plain fractureEffect=\"chips\"/></DMM_MATERIALS>");
    Morvek::DMMServices& services = Morvek::GetDMMServices();
    // The services are shared by the whole program, so the previous hook is kept here and put back
    // before the test ends.
    const auto saved = services.prepareEffect;
    services.prepareEffect = [](uint32_t effect) { PreparedEffects().push_back(effect); };
    PreparedEffects().clear();
    DMMManager& m = Manager();
    m.StartUp();
    struct Case {
        const char* name;
        bool found;
        std::vector<uint32_t> prepared;
    } const cases[] = {
        {"stone", true, {NameCrc("dust"), NameCrc("chips"), NameCrc("rubble")}},
        {"plain", true, {NameCrc("chips")}},
        {"glass", false, {}},
    };
    for (const Case& c : cases) {
        // Emptied before each lookup, so that the list holds what this one call prepared.
        // Comparing whole vectors then checks the order and also that an effect a material does
        // not name is not passed on.
        PreparedEffects().clear();
        EXPECT_EQ(m.FindMaterial(c.name) != nullptr, c.found) << c.name;
        EXPECT_EQ(PreparedEffects(), c.prepared) << c.name;
    }
    services.prepareEffect = saved;
    m.DestroyAllComps();
}

} // namespace

namespace {

// Once a breakable's kit object exists its attach points are placed again
// (those waiting to bind to its tets find them then): a point holding no
// live entity goes, a persistent one stays, and the refresh is counted.
// A destruction volume needs an attribute of the destruction-volume class on
// the entity or its actor, is neither a carving nor an anchoring volume, and
// only the entity's own switch can turn it off (its actor's cannot).
TEST_F(DMMManagerTest, ADestructionVolumeHasTheClassIsNeitherCarveNorAnchorAndOnlyItsOwnSwitchDecides)
{
    constexpr uint32_t kClassTag = 0x5E7A9C02, kCarve = 0x8F61D296, kAnchor = 0xDBDE210E, kSwitch = 0x252471BF;
    static Def::AttribTagSpec classTags[] = {
        {kClassTag, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup classGroup = {NameCrc("dmm destruction volume test"), "dmm destruction volume test",
                                             "DMM", 0, {0xB52EC385, 0, 0, 0}, classTags, 0, nullptr, nullptr, nullptr};
    static Def::AttribTagSpec switches[] = {
        {kCarve, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kAnchor, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kSwitch, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup switchGroup = {NameCrc("dmm volume switch test"), "dmm volume switch test", "DMM", 0,
                                              {NameCrc("ATTRIB_CLASS_ACTOR"), 0, 0, 0}, switches, 0, nullptr, nullptr,
                                              nullptr};
    // The tags stay registered after the test, so a repeated run in the same process would find
    // them there; each group is registered only if its tag is not yet known.
    if (!Def::FindAttribTagSpec(kClassTag))
        Def::RegisterAttribTagGroup(&classGroup);
    if (!Def::FindAttribTagSpec(kSwitch))
        Def::RegisterAttribTagGroup(&switchGroup);
    const struct {
        const char* what;
        bool hasClass;
        // Three states are needed because unset and off differ. A volume with its own switch unset
        // is accepted, while one with the switch set to 0 is refused.
        int carve, anchor, own;   // -1: not set
        bool accepted;
    } cases[] = {
        {"no attribute of the class", false, -1, -1, -1, false},
        {"the class alone", true, -1, -1, -1, true},
        {"a carving volume", true, 1, -1, -1, false},
        {"an anchoring volume", true, -1, 1, -1, false},
        {"carve and anchor off", true, 0, 0, -1, true},
        {"its own switch off", true, -1, -1, 0, false},
        {"its own switch on", true, -1, -1, 1, true},
        {"the switch without the class", false, -1, -1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Morvek::RenID ren = Morvek::RenCreate("volume", 0)->renID;
        if (c.hasClass)
            Morvek::RenAttribSetBoolean(ren, kClassTag, true);
        if (c.carve >= 0)
            Morvek::RenAttribSetBoolean(ren, kCarve, c.carve != 0);
        if (c.anchor >= 0)
            Morvek::RenAttribSetBoolean(ren, kAnchor, c.anchor != 0);
        if (c.own >= 0)
            Morvek::RenAttribSetBoolean(ren, kSwitch, c.own != 0);
        EXPECT_EQ(DMMManager::IsDMMVolumeRen(ren), c.accepted);
        Morvek::RenDestroy(ren);
    }

    // The class on the actor counts; the actor's switch off does not decide.
    Actor actor{};
    // This actor carries the class and has the switch off. The entity made from it must be
    // accepted until its own switch is turned off as well.
    Def::DefInitAttribMap(actor.mAttribs);
    Def::AttribMapSetBool(actor.mAttribs, kClassTag, true);
    Def::AttribMapSetBool(actor.mAttribs, kSwitch, false);
    // The catalog item does not hold the actor itself but a small block with the actor's address
    // in it, so the entity reaches the attributes through one more pointer.
    void** data = static_cast<void**>(jov_alloc(16, sizeof(void*), 14, "actor", __FILE__, __LINE__));
    *data = &actor;
    AssetCatalogItem* item = AssetCatalog::GetOrAddItem(NameCrc("volume.actor.xml"), ASSET_TYPE_ACTOR, 0, data, sizeof(void*));
    ASSERT_NE(item, nullptr);
    Morvek::Ren* placed = Morvek::RenCreate("placed volume", 0);
    placed->actorItem = item;
    EXPECT_TRUE(DMMManager::IsDMMVolumeRen(placed->renID));
    Morvek::RenAttribSetBoolean(placed->renID, kSwitch, false);
    EXPECT_FALSE(DMMManager::IsDMMVolumeRen(placed->renID)) << "its own switch does";
    Morvek::RenDestroy(placed->renID);
    // The catalog keeps the item after the test, so its data pointer is cleared before the block
    // it points to is freed. The entity that refers to the item is already gone by then.
    item->mData = nullptr;
    jov_free(data);
    Def::DefAttribMapClear(actor.mAttribs);
}

TEST_F(DMMManagerTest, ABreakableMadeReadyRefreshesItsAttachPoints)
{
    Morvek::AttachmentManager attachments;
    Morvek::AttachmentManager* const saved = Morvek::gpAttachmentManager;
    // The global is pointed at a manager on this test's stack, so it must be restored before the
    // test returns. Components made in between find their attach points through it.
    Morvek::gpAttachmentManager = &attachments;
    DMMManager& m = Manager();
    m.StartUp();
    const Morvek::RenID block = Breakable("block", 0.0f);
    Morvek::AttachmentComp* points = attachments.GetOrCreateComp(block);
    ASSERT_NE(points, nullptr);
    // Neither point holds an entity; they differ in the last argument alone, which makes a point
    // persistent. The refresh drops the first and keeps the second.
    points->CreateAttachPoint(NameCrc("empty"), 0, nullptr, false);
    points->CreateAttachPoint(NameCrc("kept"), 0, nullptr, true);
    DMMComp* comp = m.CreateComp(block, false, false, false);
    ASSERT_TRUE(m.EnsureCompReady(comp, true));
    // Making the component ready must refresh the points exactly once.
    EXPECT_EQ(points->updateCount, 1u);
    EXPECT_EQ(points->FindAttachPoint(NameCrc("empty")), nullptr);
    EXPECT_NE(points->FindAttachPoint(NameCrc("kept")), nullptr);
    m.DestroyAllComps();
    attachments.DestroyAllComps();
    Morvek::gpAttachmentManager = saved;
}

// Made during the load an object waits deactivated for its streaming or a
// script; made once the world is up (an actor spawned later) it is live at
// once: activated, among the active breakables and awake in the kit.
TEST_F(DMMManagerTest, ABreakableMadeAfterTheLoadIsEnabledAtOnceAndOneOfTheLoadWaits)
{
    DMMManager& m = Manager();
    const Morvek::RenID loaded = Breakable("loaded", 0.0f);
    ASSERT_TRUE(m.SetUpCompHeader(loaded, nullptr));
    m.PostWorldLoad();
    // Same set-up call as for the first entity; what differs is that it comes after PostWorldLoad.
    const Morvek::RenID later = Breakable("later", 5.0f);
    ASSERT_TRUE(m.SetUpCompHeader(later, nullptr));

    struct Case {
        Morvek::RenID ren;
        bool live;
    } const cases[] = {{loaded, false}, {later, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.live ? "made after the load" : "made by the load");
        DMMComp* comp = Morvek::GetDMMComp(c.ren);
        ASSERT_TRUE(comp && comp->mObject);
        // Being live is recorded in three places, the component's flag, the manager's list of
        // active breakables and the kit object's state, and they must agree in both cases.
        EXPECT_EQ(comp->HasFlags(Morvek::kDMMActivated), c.live);
        EXPECT_EQ(m.mActiveBreakables.find(c.ren) != nullptr, c.live);
        EXPECT_EQ((comp->mObject->GetObjectState() & Pixelux::kObjectDeactivated) == 0, c.live);
    }
    m.DestroyAllComps();
}

// The entity's wake switch: an object set up with it is awake in the kit
// from its set-up on, and stays awake when it is activated and when its
// anchors are laid again; one without it is put to sleep when activated.
TEST_F(DMMManagerTest, AnObjectAskedToWakeAtItsSetUpIsAwakeAndStaysSoWhenActivated)
{
    DMMManager& m = Manager();
    const Morvek::RenID woken = Breakable("woken", 0.0f);
    const Morvek::RenID plain = Breakable("plain", 5.0f);
    // The switch has to be set before SetUpCompHeader, as it is taken up during the set-up.
    Morvek::RenAttribSetBoolean(woken, DMMTest::kAttrWakeAtSetUp, true);
    ASSERT_TRUE(m.SetUpCompHeader(woken, nullptr));
    ASSERT_TRUE(m.SetUpCompHeader(plain, nullptr));
    m.PostWorldLoad();
    struct Case {
        Morvek::RenID ren;
        bool awake;
    } const cases[] = {{woken, true}, {plain, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.awake ? "asked to wake" : "not asked");
        DMMComp* comp = Morvek::GetDMMComp(c.ren);
        ASSERT_TRUE(comp && comp->mObject);
        EXPECT_EQ(comp->HasFlags(Morvek::kDMMWokenAtSetUp), c.awake);
        if (c.awake) {
            // Checked before EnableObject, so it shows that the set-up itself woke the object and
            // not the activation.
            EXPECT_EQ(comp->mObject->GetObjectState() & Pixelux::kObjectAsleep, 0u) << "after its set-up";
        }
        comp->EnableObject();
        EXPECT_EQ((comp->mObject->GetObjectState() & Pixelux::kObjectAsleep) == 0, c.awake) << "activated";
        // This lays the anchors again, which must not change whether the object sleeps: the
        // expected state is the same as after the activation.
        comp->SetDisabled(true);
        EXPECT_EQ((comp->mObject->GetObjectState() & Pixelux::kObjectAsleep) == 0, c.awake) << "anchored again";
    }
    m.DestroyAllComps();
}

// The render material its entity names: a breakable keeps it, loaded and
// queued for wiring, for its pieces to draw with from the first fracture on;
// a name the catalog does not know, or none, leaves it without one.
TEST_F(DMMManagerTest, ABreakableKeepsTheRenderMaterialItsEntityNamesQueuedForWiring)
{
    const char* const broken = "Shared/Materials/BrokenStone.material";
    // The test owns the material and the catalog item merely points at it, so the item has to let
    // go of it before the test ends.
    auto material = std::make_unique<Morvek::Material>();
    AssetCatalogItem* item =
        AssetCatalog::GetOrAddItem(NameCrc(broken), Morvek::kMaterialAssetType, 0, material.get(), sizeof(Morvek::Material));
    ASSERT_NE(item, nullptr);
    Morvek::MaterialRegistry& registry = Morvek::MaterialRegistry::Instance();
    material->registry = &registry;   // as its registry's load leaves it
    // Starts the queue empty, so that the count at the end covers this test's entities alone.
    registry.ClearWiringQueue();
    DMMManager& m = Manager();
    struct Case {
        const char* what;
        const char* name;
        bool kept;
    } const cases[] = {{"known", broken, true}, {"unknown", "Shared/Materials/Missing.material", false}, {"none", nullptr, false}};
    std::vector<Morvek::RenID> rens;
    for (const Case& c : cases) {
        // The size is read before the new id is added, so the three entities stand at x = 0, 5 and
        // 10.
        rens.push_back(Breakable(c.what, 5.0f * float(rens.size())));
        if (c.name)
            Morvek::RenAttribSetString(rens.back(), DMMTest::kAttrRenderMaterial, c.name);
        ASSERT_TRUE(m.SetUpCompHeader(rens.back(), nullptr));
    }
    m.PostWorldLoad();
    for (size_t i = 0; i < rens.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const DMMComp* comp = Morvek::GetDMMComp(rens[i]);
        ASSERT_TRUE(comp && comp->mObject);
        EXPECT_EQ(comp->mRenderMaterial, cases[i].kept ? item : nullptr);
        EXPECT_EQ(comp->mRenderMaterialWired, cases[i].kept ? item : nullptr);
    }
    // Three breakables were built but one names a material the catalog knows, so exactly one entry
    // is queued.
    EXPECT_EQ(registry.QueuedCount(), 1u);
    m.DestroyAllComps();
    // The queue and the catalog item outlive the test while the material does not, so both must
    // drop it here.
    registry.ClearWiringQueue();
    item->mData = nullptr;
}

} // namespace
