// Marker dispatch, regions and marker sets on worlds written by the world
// writer: placement, creators, overrides, nested markers, volume, light and
// portal markers, and relationships.
#include "engine/world/MarkerDispatch.h"
#include "engine/world/MarkerTransform.h"
#include "engine/world/WorldMarkers.h"
#include "engine/world/WorldRegions.h"
#include "engine/world/WorldSectors.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/RenFind.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "fx/effects/VfxManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

namespace WW = WorldWriter;
using WorldWriter::Marker;
using WorldWriter::Placement;
using WorldWriter::Vec3;
using Morvek::Ren;
using VintraMath::Vec4;

constexpr float kPi = 3.14159265f;

class MarkerDispatchTest : public WorldTest::WorldFixture {
protected:
    // A world of one region "r" at the position whose marker sets are given.
    void Load(const std::vector<std::pair<Placement, WW::MarkerSet>>& sets, Vec3 regionPosition = {})
    {
        // A set is described twice: its placement goes into the region, and its markers go into a
        // separate file stored under the placement's asset path. The two must carry the same path,
        // or the region would name a set that has no file.
        WW::Region region;
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& [placement, set] : sets) {
            region.markerSets.push_back(placement);
            files.emplace_back(placement.asset, WW::MarkerSetXml(set));
        }
        files.emplace_back("Plenk/Levels/room/r.region.xml", WW::RegionXml(region));
        OpenRoom(files);
        // Value-initialised so that the fields not set here are zero. The name "r" becomes the
        // first part of each entity path the tests look up, such as "r/main/outer".
        RegionSpec regionSpec{};
        regionSpec.mPosition = {regionPosition.x, regionPosition.y, regionPosition.z, 0};
        // The field is a plain char pointer, hence the cast. It points at a literal, which must
        // not be written through.
        regionSpec.mRegionName = const_cast<char*>("r");
        regionSpec.mkeyRegion = Key("Plenk/Levels/room/r.region.xml");
        Morvek::LoadRegion(regionSpec);
    }
    // Builds the set's file path from its name: Set("main") gives
    // "Plenk/Levels/room/main.markerset.xml". The name is also the second part of the entity
    // paths, so sets loaded together need different names.
    static Placement Set(const char* name, Vec3 position = {}, Vec3 orientation = {})
    {
        return Placement{name, std::string("Plenk/Levels/room/") + name + ".markerset.xml", position, orientation};
    }
    static Marker Xform(const char* name, Vec3 position = {})
    {
        Marker m;
        m.type = "DT_XFORM", m.name = name, m.markerType = "Transform", m.position = position;
        return m;
    }
};

// The fatal checks in this helper leave only the helper, not the test that called it. A caller
// that goes on to use the entity itself needs its own null check.
void ExpectAt(const Ren* ren, float x, float y, float z)
{
    ASSERT_NE(ren, nullptr);
    const Vec4* p = Morvek::RenRecordGetPosition(ren);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->x, x, 1e-4f);
    EXPECT_NEAR(p->y, y, 1e-4f);
    EXPECT_NEAR(p->z, z, 1e-4f);
}

// A flip on y is the same as a flip on x followed by a half turn about z. Composition therefore
// puts the sign on x, giving scale (-1, 1, 1), and leaves the rest to a rotation, which must still
// be a unit quaternion. The child sits on the x axis, so a flip on y leaves its position at x = 1.
TEST(MarkerTransform, AMirroredParentGivesANegativeXScaleAndAProperRotation)
{
    Morvek::MarkerTransform child, parent;
    child.position = Vec4(1, 0, 0);
    parent.scale = Vec4(1, -1, 1);
    const Morvek::MarkerTransform world = Morvek::ComposeMarkerTransform(child, parent);
    EXPECT_NEAR(world.scale.x, -1.0f, 1e-5f);
    EXPECT_NEAR(world.scale.y, 1.0f, 1e-5f);
    EXPECT_NEAR(world.position.x, 1.0f, 1e-5f);
    const float length = std::sqrt(world.rotation.x * world.rotation.x + world.rotation.y * world.rotation.y +
                                   world.rotation.z * world.rotation.z + world.rotation.w * world.rotation.w);
    EXPECT_NEAR(length, 1.0f, 1e-4f);
}

// Worked from the products of the two inputs: 0.01 x 100 = 1 is raised to 2, and 10 x 3 = 30
// passes unchanged. The products 1000 and 400 are held down to 247 and 124, so the ceiling is
// lower for a base count of 2 than for one of 100.
TEST(MarkerTransform, TrailPointCountsAreBoundedByTheBaseCount)
{
    struct Case {
        float lengthOverride;
        int base, points;
    } const cases[] = {{0.01f, 100, 2}, {10.0f, 100, 247}, {200.0f, 2, 124}, {10.0f, 3, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(Morvek::MotionTrailPointCount(c.lengthOverride, c.base), c.points) << c.lengthOverride << " x " << c.base;
}

// The region stands at (10, 0, 0) and its set is turned by pi about y. The marker at the set's
// origin ends up at (-10, 0, 0), so the region's offset goes through the set's rotation instead of
// being added afterwards. The tolerance in ExpectAt absorbs the rounding of kPi.
TEST_F(MarkerDispatchTest, ARegionOffsetIsTurnedByItsMarkerSetsRotation)
{
    WW::MarkerSet set;
    set.markers.push_back(Xform("origin"));
    Load({{Set("turned", {}, {0, kPi, 0}), set}}, {10, 0, 0});
    ExpectAt(Find("r/turned/origin"), -10, 0, 0);
}

// The outer marker gets the set's offset, 100 + 10 = 110. The nested one is placed from the outer
// marker's local position, 10 + 1 = 11, not from its world position, which would give 111. Code
// that moves a set must not assume that nested markers carry the set's offset.
TEST_F(MarkerDispatchTest, NestedMarkersArePlacedFromTheMarkersStoredLocalTransform)
{
    WW::MarkerSet set;
    Marker outer = Xform("outer", {10, 0, 0});
    outer.nested.push_back(Xform("inner", {1, 0, 0}));
    set.markers.push_back(outer);
    Load({{Set("main", {100, 0, 0}), set}});
    ExpectAt(Find("r/main/outer"), 110, 0, 0);
    ExpectAt(Find("r/main/outer/inner"), 11, 0, 0);
}

TEST_F(MarkerDispatchTest, PathsPastTheBufferAreCutNotOverrun)
{
    WW::MarkerSet set;
    Marker outer = Xform("outer");
    outer.nested.push_back(Xform("inner"));
    set.markers.push_back(outer);
    OpenRoom({{"Plenk/Levels/room/main.markerset.xml", WW::MarkerSetXml(set)}});
    const std::string region(3000, 'r');
    // Called directly, without the fixture's Load, because Load fixes the region name to "r" and
    // this test needs one that is longer than the path buffer.
    Morvek::LoadMarkerSet(Key("Plenk/Levels/room/main.markerset.xml"), Vec4(0, 0, 0), VintraMath::Quat(), region.c_str(),
                          "main");
    // One character of the buffer is kept for the terminator, so kMarkerPathSize - 1 characters of
    // the region survive. The set's name "main" falls off the end completely, which is why the
    // outer marker is found directly under the cut region name.
    const std::string cut = region.substr(0, Morvek::kMarkerPathSize - 1);
    EXPECT_NE(Find((cut + "/outer").c_str()), nullptr);
    // The nested list's path is cut too; its marker is made under it.
    EXPECT_NE(Morvek::RenFindByNameAndPath(NameCrc("inner"), 0), nullptr);
}

TEST_F(MarkerDispatchTest, ConstraintsAreMadeAfterTheActorsTheyNameInAnyOrder)
{
    std::vector<std::string> calls;
    // Makes a real entity, because the hinge callback below looks up both actors by path. Both
    // callbacks capture the local list by reference, so they are valid only while this test runs.
    Morvek::GetMarkerCreators().actor = [&](const Morvek::MarkerCall& c) {
        calls.push_back(std::string("actor ") + c.name);
        return Morvek::RenCreateInPath(c.name, c.path);
    };
    Morvek::GetMarkerCreators().hingeConstraint = [&](const Morvek::MarkerCall& c) {
        // The lookups run inside the callback, so the suffix shows what existed at the moment the
        // hinge was made, not at the end of the load.
        calls.push_back(std::string("hinge ") + c.name + (Find("r/main/a") && Find("r/main/b") ? " after both" : ""));
    };
    WW::MarkerSet set;
    Marker hinge;
    hinge.type = "DT_HINGE_CONSTRAINT", hinge.name = "h";
    Marker a, b;
    a.type = b.type = "DT_ACTOR_MARKER", a.name = "a", b.name = "b";
    // The hinge is listed first on purpose. Creating markers in plain list order would call it
    // before either actor existed, and the recorded order below would differ.
    set.markers = {hinge, a, b};
    Load({{Set("main"), set}});
    EXPECT_EQ(calls, (std::vector<std::string>{"actor a", "actor b", "hinge h after both"}));
}

TEST_F(MarkerDispatchTest, AnOverrideReachesItsSiblingOnlyInItsOwnMarkerSet)
{
    std::map<std::string, uint64_t> groups;
    // Records the lighting mask that each actor's attribute map holds when the creator is called,
    // keyed by path so the two lamps stay apart. A fallback of 0 is passed so that it adds no bits
    // of its own. Returning null means no entity comes out of this creator.
    Morvek::GetMarkerCreators().actor = [&](const Morvek::MarkerCall& c) {
        groups[c.path] = Morvek::GetLightingGroupMask(&c.set->map, 0);
        return nullptr;
    };
    Marker lamp;
    lamp.type = "DT_ACTOR_MARKER", lamp.name = "lamp";
    lamp.attribs = {{"ATTRIB_GROUP_LIGHTING_GROUPS_RUNTIME", "Group_0", "1"}};
    Marker override;
    override.type = "DT_OVERRIDE", override.name = "o";
    override.fields = {{"mMarkerNameStr", "lamp"}};
    override.attribs = {{"ATTRIB_GROUP_LIGHTING_GROUPS_RUNTIME", "Group_3", "1"}};
    WW::MarkerSet withOverride, without;
    // The override comes after the lamp it names, yet it has to take effect before the lamp's
    // creator is called.
    withOverride.markers = {lamp, override};
    without.markers = {lamp};
    Load({{Set("a"), withOverride}, {Set("b"), without}});
    // Group_0 is bit 0 and Group_3 is bit 3. The override adds to the lamp's own group, 1 + 8 = 9,
    // and does not replace it. The lamp of the same name in set "b" keeps 1.
    EXPECT_EQ(groups["r/a"], 0x9u);
    EXPECT_EQ(groups["r/b"], 0x1u);
    // Stored overrides do not outlast the load. If they stayed, they could reach a marker of the
    // same name in a set loaded later.
    EXPECT_TRUE(Morvek::GetOverrideStore().empty());
}

TEST_F(MarkerDispatchTest, VolumeMarkersTakeScaledExtentsAndTheirFlagsGroupMask)
{
    // Neither volume has an extent field, so the sizes checked below come from the marker's scale.
    // The plane is given a z scale of 4 to show that a plane drops it and uses 1.
    Marker plane;
    plane.type = "DT_VOLUME", plane.name = "plane", plane.scale = {2, 3, 4};
    plane.fields = {{"mType", "Plane"}};
    Marker guarded;
    guarded.type = "DT_VOLUME", guarded.name = "guarded", guarded.scale = {2, 3, 1};
    guarded.fields = {{"mType", "Box"}, {"mVolumeFlags", "NPC=1,Prop=1"}};
    WW::MarkerSet set;
    set.markers = {plane, guarded};
    Load({{Set("main"), set}});
    const Morvek::VolumeComp* p = Morvek::gpVolumeManager->Find(Find("r/main/plane")->renID);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->shapeType, Morvek::kVolumeShapePlane);
    EXPECT_EQ(p->extents.x, 2.0f);
    EXPECT_EQ(p->extents.y, 3.0f);
    EXPECT_EQ(p->extents.z, 1.0f);
    // A volume with no flags gets the single group bit 0x1000. Naming NPC and Prop on the other
    // volume gives 0x6000, which does not contain that bit, so flags replace the default group and
    // do not add to it.
    EXPECT_EQ(p->groupMask, 0x1000);
    const Morvek::VolumeComp* g = Morvek::gpVolumeManager->Find(Find("r/main/guarded")->renID);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->extents.x, 2.0f);
    EXPECT_EQ(g->extents.y, 3.0f);
    EXPECT_EQ(g->extents.z, 1.0f);
    EXPECT_EQ(g->groupMask, 0x6000);
    EXPECT_STREQ(Morvek::GetEntityKindTable()[Find("r/main/guarded")->renID], "Invalid");
}

struct SectorVolumeCall {
    std::string name;
    Vec4 half;
    uint32_t flags;
};
// At file scope because the callback that fills it captures nothing. The test clears it first, so
// entries from an earlier run in the same process cannot upset the indices.
std::vector<SectorVolumeCall> gSectorVolumes;

TEST_F(MarkerDispatchTest, SectorVolumesRegisterHalfExtentsAndTheirFlags)
{
    gSectorVolumes.clear();
    // The returned number is the index of the entry just added, starting at 0. The last check of
    // this test expects the entity's index map to hold exactly this number for the box.
    Morvek::WorldSectors::GetObserver().sectorVolume = [](const char* name, const char*, const Vec4&, const Vec4& half,
                                                          const VintraMath::Quat&, uint32_t flags) {
        gSectorVolumes.push_back({name, half, flags});
        return int(gSectorVolumes.size()) - 1;
    };
    Marker box;
    box.type = "DT_VOLUME", box.name = "box", box.scale = {2, 2, 2};
    box.fields = {{"mType", "Box"}, {"mExtent", "3 4 5"}};
    box.attribs = {{"ATTRIB_GROUP_SECTOR_VOLUME", "sectorVol_active", "0"}};
    Marker sphere;
    sphere.type = "DT_VOLUME", sphere.name = "sphere";
    sphere.fields = {{"mType", "Sphere"}};
    sphere.attribs = {{"ATTRIB_GROUP_SECTOR_VOLUME", "sectorVol_active", "1"}};
    WW::MarkerSet set;
    set.markers = {box, sphere};
    Load({{Set("main"), set}});
    ASSERT_EQ(gSectorVolumes.size(), 2u);
    EXPECT_EQ(gSectorVolumes[0].name, "box");
    EXPECT_EQ(gSectorVolumes[0].flags, 0u);
    // An extent of 3 4 5 on a marker of scale 2 reaches the callback as 3 in x and 5 in z.
    // Carrying the scale straight into these values would give 6 and 10.
    EXPECT_FLOAT_EQ(gSectorVolumes[0].half.x, 3.0f);
    EXPECT_FLOAT_EQ(gSectorVolumes[0].half.z, 5.0f);
    // An active sphere arrives with bits 0 and 2 set, while the inactive box arrives with no
    // flags. An inactive volume is still registered.
    EXPECT_EQ(gSectorVolumes[1].flags, 5u);
    const Ren* ren = Find("r/main/box");
    ASSERT_NE(ren, nullptr);
    EXPECT_STREQ(Morvek::GetEntityKindTable()[ren->renID], "Sector Volume");
    EXPECT_EQ(Morvek::GetSectorVolumeIndexMap()[ren->renID], 0);
}

// Filled by a callback without captures, like the list above. The test resets it before loading,
// so values from an earlier run cannot pass for a fresh call.
Morvek::WorldSectors::PortalPair gPortal;

TEST_F(MarkerDispatchTest, APortalMarkerStandsAtTheMiddleOfItsLowerEdge)
{
    gPortal = {};
    Morvek::WorldSectors::GetObserver().portalPair = [](const Morvek::WorldSectors::PortalPair& pair) { gPortal = pair; };
    Marker portal;
    portal.type = "DT_PORTAL", portal.name = "door";
    portal.fields = {{"mPortalScale", "4 3 1"}, {"mSector1", "hall"}, {"mSector2", "room"}};
    WW::MarkerSet set;
    set.markers = {portal};
    Load({{Set("main"), set}});
    // The order is reversed on the way through: mSector2 is the side the portal leads from, and
    // mSector1 the side it leads to.
    EXPECT_STREQ(gPortal.fromSector, "room");
    EXPECT_STREQ(gPortal.toSector, "hall");
    // The scale of 4 by 3 gives half sizes 2 and 1.5. The marker stands at the origin, so the
    // centre lies 1.5 above it. The last two rows are offsets from the centre to the lower
    // corners: (0, 1.5, 0) + (-2, -1.5, 0) = (-2, 0, 0), which is level with the marker.
    const float expected[4][3] = {{0, 1.5f, 0}, {0, 0, 1}, {-2, -1.5f, 0}, {2, -1.5f, 0}};
    const Vec4* got[4] = {&gPortal.centre, &gPortal.normal, &gPortal.d0, &gPortal.d1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i]->x, expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(got[i]->y, expected[i][1], 1e-5f) << i;
        EXPECT_NEAR(got[i]->z, expected[i][2], 1e-5f) << i;
    }
}

TEST_F(MarkerDispatchTest, ATopLevelLightClearsTheDefaultLightRequestAndCarriesItsGroups)
{
    Marker light;
    light.type = "DT_LIGHT", light.name = "lamp", light.position = {1, 2, 3};
    light.attribs = {{"ATTRIB_GROUP_LIGHTING_GROUPS_RUNTIME", "Group_3", "1"}};
    Marker baked = light;
    baked.name = "baked";
    // The third value is set for fields whose text is itself markup, as it is here with the nested
    // option element.
    baked.fields = {{"mLightOptions", "<mBakeOnly>1</mBakeOnly>", true}};
    WW::MarkerSet set;
    set.markers = {baked};
    Load({{Set("main"), set}});
    // A light that is only for baking makes no entity and must leave the request for default
    // lights standing; otherwise a room holding nothing but baked lights would end up without
    // either kind.
    EXPECT_TRUE(gpMorvekEngine->createDefaultLights);
    EXPECT_EQ(Find("r/main/baked"), nullptr);

    // The second Load opens a new set of files, so the catalog opened by the first is shut down
    // before it.
    AssetCatalog::Shutdown();
    set.markers = {light};
    Load({{Set("lit"), set}});
    EXPECT_FALSE(gpMorvekEngine->createDefaultLights);
    const Ren* lamp = Find("r/lit/lamp");
    ASSERT_NE(lamp, nullptr);
    ExpectAt(lamp, 1, 2, 3);
    const Morvek::LightComp* comp = Morvek::gpLightManager->FindComp(lamp->renID);
    ASSERT_NE(comp, nullptr);
    ASSERT_NE(comp->light, nullptr);
    // Group_3 becomes 1 << 3 = 8 in the first mask word, and the second word stays empty.
    EXPECT_EQ(comp->light->mask[0], 8u);
    EXPECT_EQ(comp->light->mask[1], 0u);
}

TEST_F(MarkerDispatchTest, AParentRelationshipAttachesTheChildWhereItStands)
{
    WW::MarkerSet set;
    set.markers = {Xform("parent", {1, 0, 0}), Xform("child", {5, 0, 0})};
    set.relationships = {{"parent", "is morvek parent of", "child"}, {"nobody", "is morvek parent of", "child"}};
    Load({{Set("main"), set}});
    // Loading only queues relationships, including the one whose parent does not exist. Nothing is
    // attached until they are resolved, so both entries are still waiting here.
    ASSERT_EQ(Morvek::GetPendingRelationships().size(), 2u);
    Morvek::ResolvePendingRelationships(false);
    const Ren* parent = Find("r/main/parent");
    const Ren* child = Find("r/main/child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Morvek::gpAttachmentManager->GetParent(child->renID), parent->renID);
    EXPECT_EQ(Morvek::gpAttachmentManager->GetAttachPoint(child->renID), NameCrc("root"));
    // Attaching keeps the child's world position. If its position were reread as an offset from
    // the parent at x = 1, it would stand at 6.
    ExpectAt(child, 5, 0, 0);
    // The entry naming "nobody" is dropped as well; it is not kept for a later attempt.
    EXPECT_TRUE(Morvek::GetPendingRelationships().empty());
}

TEST_F(MarkerDispatchTest, EffectAndTransformMarkersTakeTheirSettingsAndLeafNames)
{
    float now = 100.0f;
    // The manager keeps a pointer to this local clock, so the pointer is set back to null at the
    // end of the test, before the variable goes out of scope.
    Morvek::gpVfxManager->gameTime = &now;
    Marker effect;
    effect.type = "DT_VFX", effect.name = "sparks";
    effect.fields = {{"mDelay", "2"}, {"mDelayVariance", "0.5"}, {"mAlphaSortBias", "3"}};
    Marker pathNamed = Xform("a/b/leaf", {4, 0, 0});
    WW::MarkerSet set;
    set.markers = {effect, pathNamed};
    Load({{Set("main"), set}});
    const Ren* ren = Find("r/main/sparks");
    ASSERT_NE(ren, nullptr);
    const Morvek::VfxComp* comp = Morvek::gpVfxManager->FindComp(ren->renID);
    ASSERT_NE(comp, nullptr);
    // The clock reads 100, the delay is 2 and the variance 0.5, so the timer falls due between
    // 101.5 and 102.5. The variance is random, which is why a range is tested and not one value.
    EXPECT_GE(comp->hooks[0].delayTimer.due, 101.5f);
    EXPECT_LT(comp->hooks[0].delayTimer.due, 102.5f);
    EXPECT_EQ(comp->hooks[0].alphaSortBias, 3.0f);
    EXPECT_TRUE(comp->mainOn);
    EXPECT_EQ(comp->lightingGroupMask, 1u);  // no lighting groups: group 0 only
    // A marker name containing slashes is reduced to its last part, so "a/b/leaf" is found
    // directly under the set.
    ExpectAt(Find("r/main/leaf"), 4, 0, 0);
    Morvek::gpVfxManager->gameTime = nullptr;
}

TEST(LightingGroups, AMapWithoutTheGroupGivesTheDefault)
{
    // A plain test without a fixture, so it registers the schemas itself before it initialises an
    // attribute map.
    WorldTest::RegisterSchemas();
    EXPECT_EQ(Morvek::GetLightingGroupMask(nullptr, 1), 1u);
    Def::AttribMap map;
    Def::DefInitAttribMap(map);
    // A missing map and an initialised map that lacks the group are treated alike: both return the
    // fallback passed as the second argument.
    EXPECT_EQ(Morvek::GetLightingGroupMask(&map, 1), 1u);
}

} // namespace
