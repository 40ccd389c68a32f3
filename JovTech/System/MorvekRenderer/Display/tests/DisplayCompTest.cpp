// Display components: their lifecycle in the manager, the model instance
// with its levels of detail and shared bone order, tessellation options,
// body-part choice, fade distances and the fog transition.
#include "JovTech/System/MorvekRenderer/tests/DisplayTestSupport.h"

#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "engine/entity/RenAttribs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace DisplayTest {
namespace {

// These tests build small models, actors and entities by hand, register them by file name and
// drive the display manager and its components through their public calls. They then compare the
// instance header, the render items and the lock counts with worked values. Registered assets are
// kept in the items vector in the order they were added, which is why some tests address them by
// index. DisplayAttribTest adds a registered group of attribute tags for the tests that read
// options from attributes. Tests that lend local data or made-up pointers to a model or item take
// them out again before they end.
class DisplayCompTest : public DisplayFixture {};

std::vector<DisplayComp*> ListOf(const DisplayManager& manager)
{
    std::vector<DisplayComp*> list;
    for (DisplayComp* c = manager.GetHead(); c; c = c->next) {
        // Checks that the next component points back to this one. For the last component both
        // sides are c, so the check passes trivially.
        EXPECT_EQ(c->next ? c->next->previous : c, c->next ? c : c);
        list.push_back(c);
    }
    return list;
}

TEST_F(DisplayCompTest, CreateGivesOneComponentPerEntityNewestFirst)
{
    Actor& actor = AddActor("crate.actor", "Props/Crate.gto");
    (void)actor;
    Ren* a = MakeEntity("a");
    Ren* b = MakeEntity("b");
    // Cleared first, so that the check below shows CreateComp setting the flag itself.
    a->flags &= ~kRenFlagVisible;
    DisplayComp* ca = manager->CreateComp(a->renID, NameCrc("crate.actor"));
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(a->display, ca);
    EXPECT_NE(a->flags2 & kRenHasDisplay, 0u);
    EXPECT_NE(a->flags & kRenFlagVisible, 0u);
    EXPECT_EQ(a->actorItem, items.back());
    EXPECT_EQ(ca->alpha, 1.0f);
    EXPECT_EQ(ca->firstUpdate, 1);
    EXPECT_EQ(ca->pendingPlacement, 0);
    EXPECT_EQ(manager->CreateComp(a->renID, 0), ca);   // the existing one, nothing allocated

    // An unknown actor name still gives a component; only the actor item stays null.
    DisplayComp* cb = manager->CreateComp(b->renID, NameCrc("missing.actor"));
    EXPECT_EQ(b->actorItem, nullptr);
    EXPECT_EQ(ListOf(*manager), (std::vector<DisplayComp*>{cb, ca}));

    const RenID stale = a->renID;
    // Destroying the entity also removes its component from the list. The old handle must then
    // give null from both CreateComp and InitComp, without adding anything.
    RenDestroy(stale);
    EXPECT_EQ(manager->CreateComp(stale, 0), nullptr);
    EXPECT_EQ(manager->InitComp(stale), nullptr);
    EXPECT_EQ(ListOf(*manager), (std::vector<DisplayComp*>{cb}));
}

TEST_F(DisplayCompTest, DestroyingFromFrontMiddleAndEndKeepsTheOthersLinked)
{
    std::vector<Ren*> rens;
    for (int i = 0; i < 5; ++i) {
        rens.push_back(MakeEntity("e"));
        manager->CreateComp(rens.back()->renID, 0);
    }
    // List: 4 3 2 1 0.
    manager->DestroyComp(rens[2]->renID);   // middle
    manager->DestroyComp(rens[4]->renID);   // front
    manager->DestroyComp(rens[0]->renID);   // end
    // With 2, 4 and 0 gone from the list, 3 and 1 are left in their old order.
    EXPECT_EQ(ListOf(*manager), (std::vector<DisplayComp*>{rens[3]->display, rens[1]->display}));
    // Component 3 became the head when 4 was removed, so its back link has to be cleared.
    EXPECT_EQ(manager->GetHead()->previous, nullptr);
    EXPECT_EQ(rens[2]->display, nullptr);
    manager->DestroyComp(rens[2]->renID);   // nothing left to destroy
    // Destroying all entities has to empty the component list as well.
    RenDestroyAll(false);
    EXPECT_EQ(manager->GetHead(), nullptr);
}

// Levels are found by adding _LOD1, _LOD2 and so on to the base file name. The second half checks
// the upper limit on levels and that the lock on a level's asset is released with the instance.
TEST_F(DisplayCompTest, LevelsOfDetailAreFoundByFileName)
{
    TestModel a({"Body"}), a1({"Body"}), a2({"Body"});
    AddModel("Props/A.gto", a);
    AddModel("Props/A_LOD1.gto", a1);
    AddModel("Props/A_LOD2.gto", a2);
    DisplayComp* comp = MakeDisplay("none", "Props/A.gto");
    ModelInstance* instance = comp->modelInstance;
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->header->lodCount, 3);
    EXPECT_EQ(instance->header, &GetModelInstanceHeaders()[0]);   // multi-LOD headers from the front
    EXPECT_EQ(instance->lodModels[2], &a2.model);
    EXPECT_EQ(instance->nameCrc, NameCrc("Props/A.gto"));
    EXPECT_EQ(comp->modelAsset, items[0]);

    comp->BuildRenderItems();
    // One mesh in each of three levels gives three items.
    EXPECT_EQ(instance->header->itemCount, 3u);

    TestModel b({"M"}), b1({"M"}), b2({"M"}), b3({"M"}), b4({"M"}), b5({"M"});
    TestModel* levels[] = {&b, &b1, &b2, &b3, &b4, &b5};
    AddModel("B.gto", b);
    for (int l = 1; l <= 5; ++l)
        AddModel(("B_LOD" + std::to_string(l) + ".gto").c_str(), *levels[l]);
    DisplayComp* five = MakeDisplay("none", "B.gto");
    // Six files exist, but the count stops at five: the base model and _LOD1 to _LOD4.
    EXPECT_EQ(five->modelInstance->header->lodCount, 5);
    // B_LOD5 was added last. Its lock count of 0 shows that a level past the limit is not held.
    AssetCatalogItem* lod5 = items.back();
    EXPECT_EQ(lod5->mLockCount.load(), 0);
    // Items 0 to 2 are the A models and item 3 is B, which makes item 4 B_LOD1.
    EXPECT_EQ(items[4]->mLockCount.load(), 1);   // B_LOD1 is held while the instance lives
    manager->DestroyComp(five->GetOwner());
    EXPECT_EQ(items[4]->mLockCount.load(), 0);
}

// The component exists without a model instance, so each call here has to return early. The header
// counts at the end show that none of them created a header.
TEST_F(DisplayCompTest, AMissingModelLeavesNoInstanceAndEveryOperationDoesNothing)
{
    DisplayComp* comp = MakeDisplay("none", "Nowhere.gto");
    EXPECT_EQ(comp->modelInstance, nullptr);
    comp->BuildRenderItems();
    comp->SetMeshFadeDistances(0, nullptr, -1.0f, -1.0f, "");
    comp->ApplyPendingPlacement();
    comp->SetRenderItemsFlag(false);
    comp->UpdateMobileSectors();
    manager->SubmitAll();
    EXPECT_EQ(SingleLodHeaderCount() + MultiLodHeaderCount(), 0u);
}

// Bone CRCs of a level's skeleton, as names.
std::vector<uint32_t> Crcs(const TestModel& m)
{
    // The model must have a skeleton, as the pointer is used without a check.
    const Skeleton* s = m.model.skeleton;
    return std::vector<uint32_t>(s->boneCrcs, s->boneCrcs + s->boneCount);
}

std::vector<uint32_t> NameCrcs(const std::vector<std::string>& names)
{
    std::vector<uint32_t> out;
    for (const std::string& n : names)
        out.push_back(NameCrc(n.c_str()));
    return out;
}

// Level 1 names the same bones as the start of level 0, so bone numbers already agree between the
// levels and no reordering is needed. The model is still marked as checked.
TEST_F(DisplayCompTest, PrefixSkeletonsStayAsLoadedAndTheModelIsMarked)
{
    TestModel a({"Body"}), a1({"Body"});
    a.SetSkeleton({"root", "spine", "head"}, {-1, 0, 1});
    a1.SetSkeleton({"root", "spine"}, {-1, 0});
    AddModel("P.gto", a);
    AddModel("P_LOD1.gto", a1);
    MakeDisplay("none", "P.gto");
    EXPECT_EQ(Crcs(a), NameCrcs({"root", "spine", "head"}));
    EXPECT_EQ(Crcs(a1), NameCrcs({"root", "spine"}));
    EXPECT_EQ(a.model.lodChecked, 1);
}

TEST_F(DisplayCompTest, ADifferingBoneReordersEveryLevelAndPalettesKeepTheirBones)
{
    // Level 0: root, hand, spine, head. Level 1 keeps root, spine, head; level 2 root and spine.
    TestModel a({"Body"}), a1({"Body"}), a2({"Body"});
    a.SetSkeleton({"root", "hand", "spine", "head"}, {-1, 2, 0, 2});
    a1.SetSkeleton({"root", "spine", "head"}, {-1, 0, 1});
    a2.SetSkeleton({"root", "spine"}, {-1, 0});
    a.SetPalette(0, {1, 3, 2});        // hand, head, spine
    a1.SetPalette(0, {2, 1});          // head, spine
    a2.SetPalette(0, {1, 0});          // spine, root
    // Read while hand is still bone 1. After the reorder the same pose has to be found at index 3.
    const float handPose = a.model.skeleton->basePose[1].m[3][0];
    // A locator as raw bytes, with its bone number at byte 40. It must be renumbered together with
    // the skeleton.
    uint8_t locators[48] = {};
    int32_t bone = 1;
    std::memcpy(locators + 40, &bone, 4);
    a.model.locators = locators;
    a.model.locatorCount = 1;
    AddModel("Q.gto", a);
    AddModel("Q_LOD1.gto", a1);
    AddModel("Q_LOD2.gto", a2);
    MakeDisplay("none", "Q.gto");

    // Bones of the smallest level first, then by their level-0 order.
    EXPECT_EQ(Crcs(a), NameCrcs({"root", "spine", "head", "hand"}));
    EXPECT_EQ(Crcs(a1), NameCrcs({"root", "spine", "head"}));
    EXPECT_EQ(Crcs(a2), NameCrcs({"root", "spine"}));
    const Skeleton* s = a.model.skeleton;
    // Parents are renumbered too: spine moved from 2 to 1, so head and hand, which both hang from
    // it, now have parent 1.
    EXPECT_EQ(std::vector<int>(s->boneParents, s->boneParents + 4), (std::vector<int>{-1, 0, 1, 1}));
    EXPECT_EQ(s->basePose[3].m[3][0], handPose);
    // Each palette entry still names the bone it named before.
    auto named = [](const TestModel& m) {
        std::vector<uint32_t> out;
        for (uint8_t b : m.palettes[0])
            out.push_back(m.model.skeleton->boneCrcs[b]);
        return out;
    };
    EXPECT_EQ(named(a), NameCrcs({"hand", "head", "spine"}));
    EXPECT_EQ(named(a1), NameCrcs({"head", "spine"}));
    EXPECT_EQ(named(a2), NameCrcs({"spine", "root"}));
    std::memcpy(&bone, locators + 40, 4);
    // The locator was on hand, which moved from bone 1 to bone 3.
    EXPECT_EQ(bone, 3);
    // The locator bytes are a local array, so the model must not keep the pointer past the end of
    // the test.
    a.model.locators = nullptr;
    a.model.locatorCount = 0;
}

// Level 1 has tail, which level 0 does not know, so no shared order exists. Both skeletons and the
// palette stay as loaded, the instance is still created, and the model is still marked as checked.
TEST_F(DisplayCompTest, ALevelWithABoneLevelZeroLacksIsLeftAsLoaded)
{
    TestModel a({"Body"}), a1({"Body"});
    a.SetSkeleton({"root", "spine"}, {-1, 0});
    a1.SetSkeleton({"root", "tail"}, {-1, 0});
    a1.SetPalette(0, {1});
    AddModel("R.gto", a);
    AddModel("R_LOD1.gto", a1);
    DisplayComp* comp = MakeDisplay("none", "R.gto");
    ASSERT_NE(comp->modelInstance, nullptr);
    EXPECT_EQ(Crcs(a), NameCrcs({"root", "spine"}));
    EXPECT_EQ(Crcs(a1), NameCrcs({"root", "tail"}));
    EXPECT_EQ(a1.palettes[0][0], 1);
    EXPECT_EQ(a.model.lodChecked, 1);
}

class DisplayAttribTest : public DisplayCompTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before the tags are registered.
        DisplayCompTest::SetUp();
        auto tag = [](const char* name, Def::DefTypeHandle type) {
            return Def::AttribTagSpec{NameCrc(name), name, type, 0, Def::kDefNoAssetType, 0x1, nullptr, nullptr, nullptr, nullptr};
        };
        tags[0] = tag("tess_type", Def::DT_INT);
        tags[1] = tag("tess_max_cuts", Def::DT_INT);
        tags[2] = tag("tess_far_distance", Def::DT_FLOAT);
        tags[3] = tag("tess_near_distance", Def::DT_FLOAT);
        tags[4] = tag("tess_jagged_scale", Def::DT_FLOAT);
        tags[5] = tag("per_mesh_lod_data", Def::DT_INT);
        tags[6] = Def::AttribTagSpec{};
        group = Def::AttribTagGroup{NameCrc("DisplayTest"), "DisplayTest", "DisplayTest", 0, {NameCrc("CLASS_DISPLAY_TEST"), 0, 0, 0},
                                    tags, 0, nullptr, nullptr, nullptr};
        Def::RegisterAttribTagGroup(&group);
    }
    // Registration receives the address of group, and group points at tags, so both are members
    // rather than locals of SetUp.
    Def::AttribTagSpec tags[7];
    Def::AttribTagGroup group{};
};

// The type and far distance are set on the actor, the other three options on the entity, so one
// run covers both sources.
TEST_F(DisplayAttribTest, TessellationOptionsAreReadAndCorrected)
{
    TestModel model({"Body"});
    AddModel("T.gto", model);
    Actor& actor = AddActor("tess.actor", "T.gto");
    Def::AttribMapSetInt(actor.mAttribs, NameCrc("tess_type"), 2);
    Def::AttribMapSetFloat(actor.mAttribs, NameCrc("tess_far_distance"), 40.0f);
    struct Case {
        int cuts;
        float nearDistance, jagged;
        float expectedCuts, expectedNear, expectedJagged;
    };
    // The stored cut count is one more than the attribute and is held between 0 and 15: 4 gives 5,
    // 16 gives 17 and then 15, and -4 gives 0. An attribute of 0 stays 0 instead of becoming 1.
    const Case cases[] = {
        {4, 10.0f, 0.5f, 5.0f, 10.0f, 0.5f},
        {16, 50.0f, -2.0f, 15.0f, 40.0f, 0.0f},   // 17 clamped; near above far lowered; jagged at least 0
        {-4, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {0, 5.0f, 1.0f, 0.0f, 5.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Ren* ren = MakeEntity("t");
        manager->CreateComp(ren->renID, NameCrc("tess.actor"));
        // The component is created first and given its model key and attributes by hand, because
        // InitComp reads them when it builds the instance.
        ren->display->modelKey = NameCrc("T.gto");
        RenAttribSetInt(ren->renID, NameCrc("tess_max_cuts"), c.cuts);
        RenAttribSetFloat(ren->renID, NameCrc("tess_near_distance"), c.nearDistance);
        RenAttribSetFloat(ren->renID, NameCrc("tess_jagged_scale"), c.jagged);
        manager->InitComp(ren->renID);
        const uint32_t* o = ren->display->modelInstance->displayOptions;
        // The options are stored as 32-bit words, so the float values are read back by copying
        // their bits. The order is type, far, near, cuts, jagged scale.
        auto f = [](uint32_t bits) {
            float v;
            std::memcpy(&v, &bits, 4);
            return v;
        };
        EXPECT_EQ(o[0], 2u) << c.cuts;
        EXPECT_EQ(f(o[1]), 40.0f) << c.cuts;
        EXPECT_EQ(f(o[2]), c.expectedNear) << c.cuts;
        EXPECT_EQ(f(o[3]), c.expectedCuts) << c.cuts;
        EXPECT_EQ(f(o[4]), c.expectedJagged) << c.cuts;
    }
    // A type other than 1 or 2 leaves the options alone.
    Def::AttribMapSetInt(actor.mAttribs, NameCrc("tess_type"), 3);
    DisplayComp* none = MakeDisplay("tess.actor", "T.gto");
    // With type 3 the first option stays 0, although the actor still carries a far distance.
    EXPECT_EQ(none->modelInstance->displayOptions[0], 0u);
}

// The set of three heads keeps one of them and the set with a single part keeps that part. Of the
// five meshes, torso, one head and hat remain.
TEST_F(DisplayCompTest, BodyPartSetsHideAllButTheChosenPart)
{
    TestModel model({"Torso", "HeadA", "HeadB", "HeadC", "Hat"});
    AddModel("Man.gto", model);
    Actor& actor = AddActor("man.actor", "Man.gto");
    char heads[3][8] = {"HeadA", "HeadB", "HeadC"};
    char* headNames[3] = {heads[0], heads[1], heads[2]};
    char hat[] = "Hat";
    char* hatNames[1] = {hat};
    BodyPartAlternativeSet sets[2] = {};
    sets[0].mBodyPartsCount = 3;
    sets[0].mBodyParts = headNames;
    sets[1].mBodyPartsCount = 1;   // one part: nothing to choose
    sets[1].mBodyParts = hatNames;
    actor.mBodyPartAlternatives = sets;
    actor.mBodyPartAlternativesCount = 2;

    // A fixed seed makes the choice of head repeatable. Which head is chosen is left open, so only
    // the first and last items are checked by name.
    VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
    DisplayComp* comp = MakeDisplay("man.actor", "Man.gto");
    comp->BuildRenderItems();
    ModelInstanceHeader* header = comp->modelInstance->header;
    ASSERT_EQ(header->itemCount, 3u);   // torso, one head, the hat
    std::vector<uint32_t> built;
    for (uint32_t i = 0; i < header->itemCount; ++i)
        built.push_back(header->itemHeaders[i]->mesh->submeshNameCrc);
    EXPECT_EQ(built[0], NameCrc("Torso"));
    EXPECT_EQ(built[2], NameCrc("Hat"));
    // The sets and their names are local arrays, so the actor is detached from them before the
    // test returns.
    actor.mBodyPartAlternatives = nullptr;
    actor.mBodyPartAlternativesCount = 0;
}

// Arm has its own per-mesh data and Leg has none, so one call shows both the assigned and the
// general values.
TEST_F(DisplayAttribTest, FadeDistancesComeFromTheDefinitionAndPerMeshAssignments)
{
    TestModel model({"Body#Arm", "Body#Leg"});
    AddModel("F.gto", model);
    DisplayComp* comp = MakeDisplay("none", "F.gto");
    comp->BuildRenderItems();
    PerMeshData data{};
    data.mLodDistance = 33.0f;
    data.mLodRange = 4.0f;
    PerMeshDataAssignment assignment{};
    // The assignment has to match the mesh Body#Arm, although its name has a leading path and an
    // underscore in place of the hash sign.
    char meshName[] = "Meshes/Body_Arm";
    assignment.mMeshName = meshName;
    Def::DefInitAttribMap(assignment.mAttribs);
    Def::AttribMapSetShallow(assignment.mAttribs, NameCrc("per_mesh_lod_data"), Def::DT_INT,
                             reinterpret_cast<Def::DefValue>(&data));
    // A negative distance stands for no fade distance and is stored as 1000000. The range of 12
    // applies to meshes without an assignment.
    comp->SetMeshFadeDistances(1, &assignment, -1.0f, 12.0f, "");
    ModelInstanceHeader* header = comp->modelInstance->header;
    EXPECT_EQ(header->itemHeaders[0]->fadeDistance, 33.0f);
    EXPECT_EQ(header->itemHeaders[0]->fadeRange, 4.0f);
    EXPECT_EQ(header->itemHeaders[1]->fadeDistance, 1000000.0f);
    EXPECT_EQ(header->itemHeaders[1]->fadeRange, 12.0f);
    EXPECT_EQ(header->boundsHalfExtent.z, 4.0f);   // the model's bounds
    // The map holds the address of the local data, so the entry is taken out before the map is
    // cleared.
    Def::AttribMapRemove(assignment.mAttribs, NameCrc("per_mesh_lod_data"));
    Def::DefAttribMapClear(assignment.mAttribs);
}

TEST_F(DisplayCompTest, LowDetailRulesFollowTheModelKey)
{
    // The stub answers 1.0 for every setting it is asked for.
    ResetDisplayLowDetail([](const char*, double, bool) { return 1.0; });
    TestModel model({"M"});
    struct Case {
        uint32_t key;
        const char* renName;
        float distance;
        bool hidden;
    };
    // Each case starts from a distance of 50. One key changes it to 175 and hides the item unless
    // the entity name is that of actor3, another changes it to 150 without hiding, and an unknown
    // key leaves both alone.
    const Case cases[] = {
        {0x24C24552, "", 50.0f, true},
        {0x1E671F86, "level/barrel.actor3", 175.0f, false},
        {0x1E671F86, "level/barrel.actor4", 175.0f, true},
        {0x1E671F86, "barrel", 175.0f, true},
        {0xBD202353, "", 150.0f, false},
        {0x12345678, "", 50.0f, false},
    };
    for (const Case& c : cases) {
        // The item is registered under the key itself, since the rules compare the key and the
        // file name plays no part in these cases.
        AssetCatalogItem* item = AssetCatalog::AddItem(c.key, ASSET_TYPE_GTO_MODEL, 0, "low.gto", nullptr, nullptr);
        item->mData = &model.model;
        items.push_back(item);
        Ren* ren = MakeEntity("low");
        DisplayComp* comp = manager->CreateComp(ren->renID, 0);
        comp->modelKey = c.key;
        manager->InitComp(ren->renID);
        comp->BuildRenderItems();
        comp->SetMeshFadeDistances(0, nullptr, 50.0f, 1.0f, c.renName);
        const RenderItemHeader* h = comp->modelInstance->header->itemHeaders[0];
        EXPECT_EQ(h->fadeDistance, c.distance) << c.renName;
        // Hiding shows up as bit 0x10 of the item's lighting byte.
        EXPECT_EQ((h->lighting & 0x10) != 0, c.hidden) << c.renName;
        manager->DestroyComp(ren->renID);
    }
    ResetDisplayLowDetail();
}

// Two locators are called grip, at x 1 and x 2; the search has to return the first.
TEST_F(DisplayCompTest, AttachPointsAreFoundByNameFirstMatchFirst)
{
    TestModel model({"M"});
    DisplayLocator locators[3] = {};
    locators[0].nameCrc = NameCrc("hand");
    locators[0].bone = 1;
    locators[1].nameCrc = NameCrc("grip");
    locators[1].position[0] = 1.0f;
    // The quaternion (0, 0, 0, 1) means no rotation, so the matrix has 1 on its diagonal and the
    // position in its last row.
    locators[1].rotation[3] = 1.0f;
    locators[2].nameCrc = NameCrc("grip");
    locators[2].position[0] = 2.0f;
    model.model.locators = reinterpret_cast<uint8_t*>(locators);
    model.model.locatorCount = 3;
    AddModel("L.gto", model);
    DisplayComp* comp = MakeDisplay("none", "L.gto");
    DisplayLocator found{};
    ASSERT_TRUE(comp->FindAttachPoint(found, NameCrc("grip")));
    EXPECT_EQ(found.position[0], 1.0f);
    EXPECT_FALSE(comp->FindAttachPoint(found, NameCrc("foot")));
    // The search may lock the asset while it reads, but has to give that lock back on both the
    // found and the not found path.
    EXPECT_EQ(items[0]->mLockCount.load(), 1);   // only the instance's own lock remains
    VintraMath::Mat44 m;
    ASSERT_TRUE(DisplayComp::GetAttachPointMatrix(m, &found));
    EXPECT_EQ(m.m[3][0], 1.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_FALSE(DisplayComp::GetAttachPointMatrix(m, nullptr));
    model.model.locators = nullptr;
    model.model.locatorCount = 0;
}

TEST_F(DisplayCompTest, FogTransitionsGlideAndLowerAtOnce)
{
    RenderGlobals& g = GetRenderGlobals();
    // The fog values are global, so they are saved here and put back at the end for later tests.
    const RenderGlobals saved = g;
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    g.fogNear = 10.0f;
    g.fogFar = 50.0f;
    // A duration of 0.1 counts as immediate: the targets are in place right after the call and no
    // transition is left running.
    manager->StartFogTransition(grey, 20.0f, 60.0f, 0.5f, 0.1f);   // at once
    EXPECT_EQ(g.fogNear, 20.0f);
    EXPECT_EQ(g.fogColour[1], 0.5f);
    EXPECT_FALSE(manager->IsFogTransitionActive());

    g.fogNear = 10.0f;   // only near moves: colour, far and density are at their targets
    // Near goes from 10 to 30 in 2 seconds, which is 10 per second or 5 per step of 0.5.
    manager->StartFogTransition(grey, 30.0f, 60.0f, 0.5f, 2.0f);
    std::vector<float> nears;
    // The limit of ten steps ends the loop even if the transition does not finish by itself.
    for (int i = 0; i < 10 && manager->IsFogTransitionActive(); ++i) {
        manager->StepFogTransition(0.5f);
        nears.push_back(g.fogNear);
    }
    EXPECT_EQ(nears, (std::vector<float>{15.0f, 20.0f, 25.0f, 30.0f}));   // the last step lands on the target
    EXPECT_FALSE(manager->IsFogTransitionActive());

    const float red[3] = {1.0f, 0.0f, 0.0f};
    // Far drops from 60 to 20 and must be at 20 after one step, while red is still on its way from
    // 0.5 to 1, so the transition stays active.
    manager->StartFogTransition(red, 30.0f, 20.0f, 0.5f, 2.0f);   // far lowered
    manager->StepFogTransition(0.5f);
    EXPECT_EQ(g.fogFar, 20.0f);
    EXPECT_GT(g.fogColour[0], 0.5f);
    EXPECT_LT(g.fogColour[0], 1.0f);
    EXPECT_TRUE(manager->IsFogTransitionActive());
    g = saved;
}

} // namespace
} // namespace DisplayTest

namespace DisplayTest {
namespace {

TEST_F(DisplayCompTest, SetupFromActorAppliesScaleLodAndFadeDistances)
{
    TestModel a({"Body"}), a1({"Body"});
    AddModel("S.gto", a);
    AddModel("S_LOD1.gto", a1);
    Actor& actor = AddActor("s.actor", "S.gto");
    // Level distances are stored squared: 3 becomes 9 in the header.
    actor.mLodDistance1 = 3.0f;
    // A negative fade distance becomes 1000000 on the items, while the range of 5 is kept.
    actor.mFadeOutDistance = -1.0f;
    actor.mFadeOutRange = 5.0f;
    actor.mLightingOptions.receiveDynLighting = 1;
    actor.mLightingOptions.visible = 1;
    actor.mBlockOutOnly = 1;
    struct Case {
        VintraMath::Vec4 scale;
        bool scaled;
    };
    // A scale that differs from 1 by 0.0005 is treated as unscaled, and one that differs by 0.01
    // sets the flag.
    const Case cases[] = {{VintraMath::Vec4(1.0005f, 1, 1, 0), false}, {VintraMath::Vec4(1.01f, 1, 1, 0), true}};
    for (const Case& c : cases) {
        DisplayComp* comp = MakeDisplay("s.actor", "S.gto");
        comp->SetupFromActor(actor, nullptr, c.scale, nullptr, "");
        const ModelInstanceHeader* h = comp->modelInstance->header;
        EXPECT_EQ((h->flags & kScaled) != 0, c.scaled);
        // The mask keeps the low seven bits. The scaled and block-out flags lie above them and are
        // checked separately.
        EXPECT_EQ(h->flags & 0x7F, kReceiveDynLighting | kVisible);
        EXPECT_NE(h->flags & kBlockOutOnly, 0);
        EXPECT_EQ(h->lodDistances[0], 9.0f);
        for (int i = 1; i < 4; ++i)   // two levels: distances 2 to 4 never switch
            EXPECT_EQ(h->lodDistances[i], std::numeric_limits<float>::max());
        // One mesh in each of two levels.
        EXPECT_EQ(h->itemCount, 2u);
        EXPECT_EQ(h->itemHeaders[1]->fadeDistance, 1000000.0f);
        EXPECT_EQ(h->itemHeaders[1]->fadeRange, 5.0f);
        // The placement is left pending here and applied later by the submit.
        EXPECT_EQ(comp->pendingPlacement, 2);
    }
}

// Level 0 has Body and Arm as items 0 and 1, and level 1 has Body as item 2.
TEST_F(DisplayCompTest, RenderItemFlagAndDestructionCallbacksReachTheirItems)
{
    TestModel a({"Body", "Arm"}), a1({"Body"});
    AddModel("D.gto", a);
    AddModel("D_LOD1.gto", a1);
    DisplayComp* comp = MakeDisplay("none", "D.gto");
    comp->BuildRenderItems();
    ModelInstanceHeader* h = comp->modelInstance->header;
    comp->SetRenderItemsFlag(false);
    for (uint32_t i = 0; i < h->itemCount; ++i)
        EXPECT_NE(h->itemHeaders[i]->itemFlags & 0x400, 0u);
    comp->SetRenderItemsFlag(true);
    EXPECT_EQ(h->itemHeaders[2]->itemFlags & 0x400, 0u);

    // Static, so that the hook below can count without capturing anything.
    static int installed = 0;
    installed = 0;
    // Adds 1 for a plain callback and 10 for an animated one, so a total of 2 means two plain
    // installs and no animated one.
    GetDisplayHooks().installDmmCallback = [](RenderItem*, bool animated) { installed += animated ? 10 : 1; return true; };
    // The object id becomes the end of the texture name in lower-case hexadecimal: 0xABC asks for
    // DMM_tet_texture_abc.
    GetDisplayHooks().dmmObjectId = [](const void*) { return 0xABCu; };
    GetDisplayHooks().tetTextureOf = [](void*, const char* name) -> void* {
        return std::string(name) == "DMM_tet_texture_abc" ? reinterpret_cast<void*>(0x10) : nullptr;
    };
    int dmm = 0;
    comp->SetDmmTetTexture(&dmm);
    EXPECT_EQ(installed, 2);   // level 0 only
    EXPECT_EQ(h->itemHeaders[0]->renderItem->tetTexture, reinterpret_cast<AssetCatalogItem*>(0x10));
    EXPECT_EQ(h->itemHeaders[2]->renderItem->tetTexture, nullptr);
    comp->SetDmmAnimationDrawCallbacks(nullptr);   // nothing without a texture
    EXPECT_EQ(installed, 2);
    // No asset lies behind the address 0x10, so it is removed before the items are torn down.
    h->itemHeaders[0]->renderItem->tetTexture = nullptr;
    h->itemHeaders[1]->renderItem->tetTexture = nullptr;
}

TEST_F(DisplayCompTest, MobileInstancesTakeTheZoneOfTheVolumeTheyAreDeepestIn)
{
    TestModel a({"Body"});
    AddModel("Z.gto", a);
    Ren* ren = nullptr;
    DisplayComp* comp = MakeDisplay("none", "Z.gto", &ren, 5.0f);
    comp->BuildRenderItems();
    SectorSystem& system = GetSectorSystem();
    Sector* reference = AppendSector();
    reference->index = 0;
    // The entity is put in sector 0, which is also the reference sector, so the volumes returned
    // by the hook apply to it.
    system.referenceSector = reference;
    ren->location->sectors.sectors = SectorMask::Bit(0);
    comp->modelInstance->header->boundsCentre = VintraMath::Vec4(0, 0, 0, 1);
    comp->modelInstance->header->SetTransform(&ren->location->matrix);
    // Static for the hook, which returns their address without capturing anything.
    static DisplayLightingVolume volumes[2];
    // The weight is 1 inside a volume and drops by 0.1 for each unit outside it. The entity at x 5
    // is 4 units from the face at x 1, so the weight is 1 - 0.4 = 0.6.
    volumes[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, {1, 1, 1}, 0.1f, 7};    // 4 units away: 0.6
    volumes[1] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {5, 0, 0}, {1, 1, 1}, 0.1f, 9};    // inside: 1.0
    // Cleared first, to show that the update sets it again and so asks for a new transform at the
    // next submit.
    comp->firstUpdate = 0;
    comp->UpdateMobileSectors();
    EXPECT_EQ(comp->modelInstance->sectorTag, -1);   // no volumes known
    EXPECT_EQ(comp->firstUpdate, 1);
    GetDisplayHooks().sectorLightingVolumes = [](uint32_t, const DisplayLightingVolume** out) {
        *out = volumes;
        return 2;
    };
    comp->UpdateMobileSectors();
    EXPECT_EQ(comp->modelInstance->sectorTag, 9);
    // The face is now at x 99, 94 units away, which gives 1 - 9.4 = -8.4. The first volume wins
    // with 0.6, and its zone 7 is taken.
    volumes[1].origin[0] = 100.0f;   // far away: weight below 0
    comp->UpdateMobileSectors();
    EXPECT_EQ(comp->modelInstance->sectorTag, 7);
}

TEST_F(DisplayCompTest, MorphTexturesOfAModelAreBoundToEveryItemOfItsLevel)
{
    TestModel a({"Face", "Eyes"});
    a.SetSkeleton({"root"}, {-1});
    // Made-up addresses that are only compared, not followed. They are cleared from the model at
    // the end of the test.
    AssetCatalogItem* positions = reinterpret_cast<AssetCatalogItem*>(0x100);
    AssetCatalogItem* masks = reinterpret_cast<AssetCatalogItem*>(0x200);
    a.model.morphTextureItems[0] = positions;
    a.model.morphTextureItems[1] = masks;
    AddModel("Face.gto", a);
    static int calls = 0;
    calls = 0;
    GetDisplayHooks().addPerInstance = [](ModelInstance*, uint32_t, const void*, const char* name, int kind, uint32_t) -> void* {
        // Counts only texture requests under one of the two morph names; other per-instance
        // requests add 0.
        calls += (kind == kPerInstanceTexture && (std::string(name) == "MorphPosData" || std::string(name) == "MorphMaskData"));
        return nullptr;
    };
    DisplayComp* comp = MakeDisplay("none", "Face.gto");
    comp->BuildRenderItems();
    comp->SetupMorphData();
    // Two items with two textures each make four requests.
    EXPECT_EQ(calls, 4);
    // The second item is checked, to show that the binding does not stop at the first mesh of the
    // level.
    RenderItem* item = comp->modelInstance->header->itemHeaders[1]->renderItem;
    EXPECT_EQ(item->morphTextures[0], positions);
    EXPECT_EQ(item->morphTextures[1], masks);
    a.model.morphTextureItems[0] = a.model.morphTextureItems[1] = nullptr;
}

} // namespace
} // namespace DisplayTest
