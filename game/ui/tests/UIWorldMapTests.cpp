// The world map: clipping to the map's border, the map's centre and
// heading, and the objective markers on a presentation of its widgets.
#include "game/ui/tests/GameUITestFixture.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "game/components/ObjectiveManager.h"
#include "game/ui/UIWorldMapQV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace GameUITest;
using Morvek::UIUpdaterWorldMap;

// Clipping scales the point toward the centre, so its direction is kept and only its distance
// shrinks. In the first row x = 2.0 must come down to 0.9, a factor of 0.45, and y follows from
// 0.5 to 0.225. A point already inside must come back unchanged with the result false, which is
// how a caller tells an edge marker from an ordinary one.
TEST(MapClipPlanes, APointOutsideIsPulledTowardTheCentreOntoTheBorder)
{
    Morvek::MapClipPlanes clip;
    clip.SetMinimap();
    const struct {
        float x, y;
        float cx, cy;
        bool clipped;
    } rows[] = {
        {2.0f, 0.5f, 0.9f, 0.225f, true},    // by the plane (-1, 0, 0, 0.9), then inside the others
        {0.5f, -0.5f, 0.5f, -0.5f, false},
        {0.0f, 1.6f, 0.0f, 0.8f, true},
        {-1.8f, -1.6f, -0.9f, -0.8f, true},   // both planes in turn
        {0.0f, 0.0f, 0.0f, 0.0f, false},
    };
    for (const auto& row : rows) {
        const float in[3] = {row.x, row.y, 0.0f};
        float out[3];
        EXPECT_EQ(clip.ClipToInterior(out, in), row.clipped) << row.x << "," << row.y;
        EXPECT_NEAR(out[0], row.cx, 1e-5f) << row.x << "," << row.y;
        EXPECT_NEAR(out[1], row.cy, 1e-5f) << row.x << "," << row.y;
    }
}

// The camera's eye and heading count in one case out of three: the minimap with a camera. The
// full-screen map uses the player and heading pi even when a camera exists. Only x and z of the
// centre are compared, the two axes the map is drawn in.
TEST(WorldMap, WithoutACameraTheMinimapCentresOnThePlayerWithHeadingPi)
{
    const UIUpdaterWorldMap::Vec3 eye{5, 0, 5}, player{1, 2, 3};
    const struct {
        bool fullScreen, camera;
        UIUpdaterWorldMap::Vec3 centre;
        float heading;
    } rows[] = {{false, true, eye, 0.5f}, {false, false, player, 3.1415927f}, {true, true, player, 3.1415927f}};
    for (const auto& row : rows) {
        UIUpdaterWorldMap::Vec3 centre;
        float heading = 0.0f;
        UIUpdaterWorldMap::ChooseCentre(row.fullScreen, row.camera, eye, 0.5f, player, centre, heading);
        EXPECT_EQ(centre.x, row.centre.x);
        EXPECT_EQ(centre.z, row.centre.z);
        EXPECT_EQ(heading, row.heading);
    }
    // Heading pi: a point north of the centre lies below it on the map.
    float at[2];
    // The point is 50 units from the player along z; divided by 100 that is 0.5, and heading pi
    // turns it to -0.5. The heights 0 and 2 differ, yet leave no trace in the result.
    UIUpdaterWorldMap::ToMap(at, {1, 0, 53}, player, 3.1415927f, 100.0f);
    EXPECT_NEAR(at[0], 0.0f, 1e-5f);
    EXPECT_NEAR(at[1], -0.5f, 1e-5f);
}

TEST(WorldMap, ObjectiveKindsChooseTheirIcons)
{
    // Each pair is an objective kind and the icon expected for it. Kinds 0 and 7 lie outside 1 to
    // 3 and both get icon 2, so an unknown kind still has an icon.
    const int32_t kinds[][2] = {{1, 0}, {2, 4}, {3, 3}, {0, 2}, {7, 2}};
    for (const auto& row : kinds)
        EXPECT_EQ(UIUpdaterWorldMap::ObjectiveIcon(row[0]), row[1]) << row[0];
}

// The map's component: the contract and two marker widgets of eight.
BgfWrite::Document MapPresentation(bool clipOverride)
{
    using BgfWrite::Attribute;
    namespace Kind = Kivra::Attr::Kind;
    BgfWrite::Document d;
    d.elements.push_back({1, Kind::Scene, {Attribute::Text(Id("name"), "root")}});
    std::vector<Attribute> component = {Attribute::Text(Id("name"), "map")};
    // The attribute is written for the override test alone; in the other tests the component
    // carries no clip values.
    if (clipOverride)
        component.push_back(Attribute::Float(Id("clipLeft"), 0.5f));
    d.elements.push_back({2, Kind::Component, component});
    // The name and the contract class carry the same text that LoadMap registers the updater under
    // and that the sector test looks the element up by. Change all of them together.
    d.elements.push_back({3, Kind::Contract,
                          {Attribute::Text(Id("name"), "WorldMapContract"),
                           Attribute::Text(Id("_AKContractClass"), "WorldMapContract")}});
    BgfWrite::Node mapNode{2, {{3, {}}}};
    // Each list uses 17 ids: one for itself and two for each of its 8 markers. The three lists
    // therefore start at 10, 27 and 44 and end at 60, below the map image's ids from 100. More
    // lists or markers must stay under 100, or two elements would share an id.
    uint64_t id = 10;
    for (const char* list : {"NearMarkers", "EdgeMarkers", "CharacterMarkers"}) {
        const uint64_t listId = id++;
        d.elements.push_back({listId, Kind::Layer, {Attribute::Text(Id("name"), list)}});
        BgfWrite::Node listNode{listId, {}};
        for (int i = 0; i < 8; ++i) {
            // A marker and its icon's image.
            d.elements.push_back({id, Kind::Layer, {Attribute::Text(Id("name"), std::string(list) + std::to_string(i))}});
            d.elements.push_back({id + 1, Kind::Image, {Attribute::Text(Id("name"), "icon")}});
            // The icon's image is a child of its marker, so the updater can reach the image from
            // the marker's element.
            listNode.children.push_back({id, {{id + 1, {}}}});
            id += 2;
        }
        // The child list is stored by value, so the markers have to be in listNode before this
        // line.
        mapNode.children.push_back(listNode);
    }
    // The map image: a material holding the scrolled image, and the map's
    // face, 300 wide and 200 high.
    d.elements.push_back({100, Kind::Layer, {Attribute::Text(Id("name"), "MiniMapData")}});
    d.elements.push_back({101, Kind::Material, {Attribute::Text(Id("name"), "mapMaterial")}});
    d.elements.push_back({102, Kind::Image, {Attribute::Text(Id("name"), "mapImage")}});
    // The layer MiniMapData has no size of its own. Its box comes from this child, which is what
    // the map scale test measures.
    d.elements.push_back({103, Kind::Text,
                          {Attribute::Text(Id("name"), "mapFace"), Attribute::Float(Id("boxwidth"), 300.0f),
                           Attribute::Float(Id("boxheight"), 200.0f)}});
    mapNode.children.push_back({100, {{101, {{102, {}}}}, {103, {}}}});
    // mapNode is copied into the root here; a child added to it afterwards would not reach the
    // document.
    d.root = {1, {mapNode}};
    return d;
}

// Fixture for the tests that need real marker elements. Each test calls LoadMap first, since map
// is null until then, and afterwards drives the updater directly through that pointer, with no
// player or level behind it.
class WorldMapMarkers : public GameUIFixture {
protected:
    // The updater is registered and the hooks are set before the presentation loads, so that its
    // contract can find them. One think and one draw then let the updater discover its markers and
    // map image, which the tests read straight after. It returns void because ASSERT_TRUE leaves
    // the function with a plain return.
    void LoadMap(bool clipOverride = false)
    {
        map = new UIUpdaterWorldMap;
        hooks.RegisterUpdater("WorldMapContract", map);
        ui->SetHooks(&hooks);
        // The number gives each load its own file name.
        const std::string path = "ui/map" + std::to_string(loads++);
        File(path + ".xni", BgfWrite::Write(MapPresentation(clipOverride)));
        ASSERT_TRUE(ui->LoadPresentation(path.c_str()));
        ui->ThinkAll();   // discovery on the first update, with no player
        ui->DrawOverlays();
    }
    // Counts the markers whose "active" attribute is true. An element without the attribute counts
    // as inactive, because the default passed is false.
    int Active(const UIUpdaterWorldMap::MarkerList& list) const
    {
        int active = 0;
        for (int i = 0; i < list.count; ++i)
            active += Morvek::UIGetElementBool(list.markers[i].element, Id("active"), false);
        return active;
    }

    Morvek::UIHooks hooks;
    UIUpdaterWorldMap* map = nullptr;
};

TEST_F(WorldMapMarkers, SeventeenObjectivesShowSixteenAndAtMostEightInsideTheMap)
{
    LoadMap();
    // The counts are asserted before any marker is indexed, so a failed discovery ends the test
    // here and not in a read past the list.
    ASSERT_EQ(map->nearMarkers.count, 8);
    ASSERT_EQ(map->edgeMarkers.count, 8);
    EXPECT_EQ(Active(map->nearMarkers), 0) << "found inactive";

    // 12 inside the map, 5 far outside, all shown, the farthest first.
    std::vector<UIUpdaterWorldMap::MapObjective> objectives;
    // Distances run from 5 to 16 for the first twelve and from 312 to 316 for the rest. With a
    // range of 100 the first group lies at 0.05 to 0.16 of the map, the second at more than 3. The
    // one dropped from 17 is the farthest, at 316.
    for (int i = 0; i < 17; ++i) {
        const float distance = i < 12 ? 5.0f + i : 300.0f + i;
        objectives.push_back({{distance, 0, 0}, 2, Morvek::ObjectiveComp::kTrackable, distance * distance});
    }
    // Farthest first is the worst order for the updater: without sorting by distance it would drop
    // a near objective and give the first marker to a far one.
    std::reverse(objectives.begin(), objectives.end());
    map->PlaceObjectives(objectives, {0, 0, 0}, 0.0f, 100.0f);
    EXPECT_EQ(Active(map->nearMarkers), 8) << "beyond 8 inside, no marker";
    EXPECT_EQ(Active(map->edgeMarkers), 4) << "16 kept: 12 inside, 4 outside";
    const UIUpdaterWorldMap::Marker& nearest = map->nearMarkers.markers[0];
    EXPECT_EQ(nearest.icon, 4) << "kind 2";
    ASSERT_NE(nearest.texture, nullptr);
    const Kivra::STypeInfo2* image = nearest.texture->GetKind();
    // Slot 19 is read next, so the image's type must have at least 20 slots. The attribute is
    // looked up by the slot's own name, and the default -1 tells a missing value from icon 0.
    ASSERT_GT(image->slotCount, 19u);
    EXPECT_EQ(Morvek::UIGetElementFloat(nearest.texture, Id(image->slotNames[19]), -1.0f), 4.0f) << "on the icon's image";
    // Distance 5 in a range of 100 is 0.05, and half of the 300 wide box is 150, which makes -7.5.
    // At heading 0 a point on the positive x side lands on the map's negative side.
    EXPECT_NEAR(map->nearMarkers.markers[0].x, -0.05f * 150.0f, 1e-3f) << "the nearest first, scaled by the map image's half width";

    // Hidden ones are not shown: the markers they had go off.
    for (auto& objective : objectives)
        objective.flags |= Morvek::ObjectiveComp::kHiddenFromMap;
    // The same markers are reused from the call before, so this also checks that a call switches
    // off the markers it does not fill: 8 and 4 go to 0.
    map->PlaceObjectives(objectives, {0, 0, 0}, 0.0f, 100.0f);
    EXPECT_EQ(Active(map->nearMarkers), 0);
    EXPECT_EQ(Active(map->edgeMarkers), 0);
}

TEST_F(WorldMapMarkers, TheParentsClipValuesReplaceThePlanes)
{
    // The file sets clipLeft alone, yet the right plane gets 1 and not the 0.9 of the minimap's
    // plane. One value present is enough to replace the others with their defaults.
    LoadMap(true);
    EXPECT_EQ(map->clip.planes[2].w, 0.5f) << "clipLeft";
    EXPECT_EQ(map->clip.planes[3].w, 1.0f) << "clipRight defaults to 1";
    EXPECT_EQ(map->clip.planes[0].y, 1.0f);
}

TEST_F(WorldMapMarkers, TheMapScaleIsHalfTheWidthOfTheMapImagesBox)
{
    LoadMap();
    ASSERT_NE(map->mapData, nullptr);
    EXPECT_NE(map->mapTexture, nullptr) << "the image under the map's material";
    EXPECT_FLOAT_EQ(map->mapScale, 150.0f) << "not the 128 it starts with";

    // The 7s are sentinels: the call may write three members of each array and must leave the
    // fourth.
    float centre[4] = {0, 0, 0, 7}, half[4] = {0, 0, 0, 7};
    ASSERT_TRUE(Morvek::UIGetElementBounds(map->mapData, centre, half));
    // The box is 300 by 200, so its centre is at x = 150 and its half height is 100.
    EXPECT_FLOAT_EQ(centre[0], 150.0f);
    EXPECT_FLOAT_EQ(half[1], 100.0f);
    EXPECT_EQ(centre[3], 7.0f) << "the fourth members stay";
    EXPECT_EQ(half[3], 7.0f);
    EXPECT_FALSE(Morvek::UIGetElementBounds(map->mapTexture, centre, half)) << "an image alone has no box";
}

TEST_F(WorldMapMarkers, TheMinimapTakesTheMapOfTheSectorThePlayerEnters)
{
    LoadMap();
    Kivra::CElement* contract = ui->FindContractElement("WorldMapContract");
    ASSERT_NE(contract, nullptr);
    // Builds a sector whose map spans 50 units along x and 50 along negative z from the given
    // origin. The asset's mName is set by hand, as it is the path the updater compares and
    // publishes.
    const auto sectorWithMap = [&](const char* name, float originX) {
        auto sector = std::make_unique<Morvek::Sector>();
        sector->mapTexture = File(name, {1, 2, 3, 4}, 0, ASSET_TYPE_TEXTURE);
        sector->mapTexture->mName = name;
        sector->worldMapParameters.mOrigin = {originX, 0, 20, 0};
        sector->worldMapParameters.mExtentU = {50, 0, 0, 0};
        sector->worldMapParameters.mExtentV = {0, 0, -50, 0};
        return sector;
    };
    const auto cellar = sectorWithMap("maps/cellar", 10.0f);
    // The first call must accept the map and publish its path and origin on the contract element,
    // where the presentation can read them.
    ASSERT_TRUE(map->UseSectorMap(cellar.get(), contract));
    EXPECT_EQ(map->texturePath, "maps/cellar");
    EXPECT_EQ(Morvek::UIGetElementString(contract, Id("texturePath")), std::string("maps/cellar"));
    EXPECT_EQ(Morvek::UIGetElementFloat(contract, Id("originX"), 0), 10.0f);
    // An offset of 50 along x times 1/50 gives 1, so the projection turns world units into
    // fractions of the map's width.
    EXPECT_FLOAT_EQ(map->projectU.x, 1.0f / 50.0f);
    EXPECT_FLOAT_EQ(map->mapAngle, 3.1415927f) << "V points south";
    EXPECT_EQ(cellar->mapTexture->mLockCount.load(), 0) << "unlocked again";
    EXPECT_FALSE(map->UseSectorMap(cellar.get(), contract)) << "the map in use";

    const auto hall = sectorWithMap("maps/hall", 40.0f);
    EXPECT_TRUE(map->UseSectorMap(hall.get(), contract));
    EXPECT_EQ(map->origin.x, 40.0f);
    // A sector without a map and a null sector are both refused, and the hall's path must survive
    // both calls.
    Morvek::Sector plain;
    EXPECT_FALSE(map->UseSectorMap(&plain, contract)) << "a sector without a map keeps the one in use";
    EXPECT_FALSE(map->UseSectorMap(nullptr, contract));
    EXPECT_EQ(map->texturePath, "maps/hall");

    const auto unloaded = sectorWithMap("maps/attic", 70.0f);
    void* bytes = unloaded->mapTexture->mData;
    // With no bytes the texture cannot be locked. The pointer is kept and put back after the
    // check, so that the asset is whole again.
    unloaded->mapTexture->mData = nullptr;
    EXPECT_FALSE(map->UseSectorMap(unloaded.get(), contract)) << "a map that cannot be locked";
    unloaded->mapTexture->mData = bytes;
    // The cellar differs from the hall now in use and would be accepted on the minimap, so the
    // refusal comes from fullScreen alone.
    map->fullScreen = true;
    EXPECT_FALSE(map->UseSectorMap(cellar.get(), contract)) << "the full-screen map keeps the level's";
}

TEST_F(WorldMapMarkers, CharacterMarkersShowTheNearestInsideTheMapOnlyWhenSwitchedOn)
{
    LoadMap();
    ASSERT_EQ(map->characterMarkers.count, 8);
    std::vector<UIUpdaterWorldMap::MapCharacter> characters;
    // Six characters at 10 to 15 fall inside the range of 100; the two at 500 fall outside and,
    // unlike objectives, get no marker at the edge.
    for (int i = 0; i < 8; ++i) {
        const float distance = i < 6 ? 10.0f + i : 500.0f;   // two far outside the map
        characters.push_back({{distance, 0, 0}, distance * distance});
    }
    std::reverse(characters.begin(), characters.end());
    EXPECT_FALSE(map->showCharacters) << "off in this system";
    map->PlaceCharacters(characters, {0, 0, 0}, 0.0f, 100.0f);
    EXPECT_EQ(Active(map->characterMarkers), 0);

    map->showCharacters = true;
    map->PlaceCharacters(characters, {0, 0, 0}, 0.0f, 100.0f);
    EXPECT_EQ(Active(map->characterMarkers), 6) << "the two outside the map get none";
    // Distance 10 in a range of 100 is 0.1, times 150 makes -15.
    EXPECT_NEAR(map->characterMarkers.markers[0].x, -0.1f * 150.0f, 1e-3f) << "the nearest first";
    // After the reverse the two at 500 stand first, so these are the ones kept. That relies on
    // PlaceCharacters leaving the caller's order alone. The six markers of the last call must go
    // off.
    characters.resize(2);
    map->PlaceCharacters(characters, {0, 0, 0}, 0.0f, 100.0f);
    EXPECT_EQ(Active(map->characterMarkers), 0) << "the two kept are the far ones";
}

} // namespace
