// The world map ("WorldMapContract"): the heads-up display's minimap and the
// pause menu's full-screen map. The presentation gives a map widget with a
// textured image, marker widgets and a map frame (an origin and two extents
// placing the texture in the world); the updater scrolls and turns the map
// around the camera or the player and places the player, camera and
// objective markers, inside the map or pinned to its border. A sector can
// carry a map of its own, which the minimap takes when the player enters it.
#pragma once

#include "JovTech/System/UI/UIHooks.h"

#include <cstdint>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Kivra {
class CElement;
}

namespace Morvek {

class Sector;

// Up to four planes {n, w}: a point p is inside when n·p + w >= 0 for each.
struct MapClipPlanes {
    struct Plane {
        float x = 0, y = 0, z = 0, w = 0;
    };
    Plane planes[4];
    int count = 4;

    void SetFullScreen();
    void SetMinimap();
    // out = in pulled along the line to the map centre onto each plane it
    // lies outside of, in order; true when any plane clipped.
    bool ClipToInterior(float out[3], const float in[3]) const;
};

class UIUpdaterWorldMap : public UIUpdater {
public:
    struct Vec3 {
        float x = 0, y = 0, z = 0;
    };
    struct Marker {
        Kivra::CElement* element = nullptr;
        Kivra::CElement* texture = nullptr;   // where the icon type goes
        int32_t icon = -1;
        float x = -1e6f, y = -1e6f;
        float rotation = -1e6f;
        bool active = false;
    };
    struct MarkerList {
        Marker markers[8];
        int count = 0;
    };

    UIUpdaterWorldMap();
    void OnAttachContract(Kivra::CElement* element) override;
    void OnDetachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    // The frame's projection vectors and angle from its extents, written
    // to the contract element when there is one.
    void ApplyFrame(Kivra::CElement* contract);
    // A world point in map coordinates around a centre, turned by the map
    // heading, over the zoom radius.
    static void ToMap(float out[2], const Vec3& point, const Vec3& centre, float heading, float zoom);
    static int32_t ObjectiveIcon(int32_t kind);   // 1 → 0, 2 → 4, 3 → 3, else 2
    // The map's centre and heading: the camera's for a minimap with a
    // camera, else the player's with the heading pi.
    static void ChooseCentre(bool fullScreen, bool hasCamera, const Vec3& eye, float cameraHeading, const Vec3& player,
                             Vec3& centre, float& heading);

    // An objective near the centre, as the objective manager gives it.
    struct MapObjective {
        Vec3 position;
        int32_t kind = 0;
        uint32_t flags = 0;
        float distanceSq = 0.0f;
    };
    // The nearest 16 that are shown: inside the map on the near markers,
    // else pinned to its border on the edge markers; unused markers go off.
    void PlaceObjectives(std::vector<MapObjective> objectives, const Vec3& centre, float heading, float zoom);
    // A character near the centre, as the AI manager gives it.
    struct MapCharacter {
        Vec3 position;
        float distanceSq = 0.0f;
    };
    // The nearest on the character markers while they stay inside the map;
    // the markers left over (all of them while the switch is off) go off.
    void PlaceCharacters(std::vector<MapCharacter> characters, const Vec3& centre, float heading, float zoom);
    // The minimap takes the map a sector carries when it is not the one in
    // use and can be locked: its frame, and the map asset's name as the
    // texture path. True when the map changed.
    bool UseSectorMap(const Sector* sector, Kivra::CElement* contract);
    // Half the width of the map image's box, when it can be measured.
    void MeasureMapScale();

    // What this system builds in: the minimap follows the camera; the
    // objective, player and camera markers are shown, the character markers not.
    bool followCamera = true;
    bool showObjectives = true;
    bool showPlayer = true;
    bool showCamera = true;
    bool showCharacters = false;

    int frames = 0;
    Kivra::CElement* mapData = nullptr;
    Kivra::CElement* mapTexture = nullptr;
    Kivra::CElement* component = nullptr;
    Marker player;
    Marker camera;
    MarkerList nearMarkers;
    MarkerList edgeMarkers;
    MarkerList characterMarkers;
    Vec3 origin, extentU{1, 0, 0}, extentV{0, 0, 1};
    Vec3 projectU{1, 0, 0}, projectV{0, 0, 1};
    float mapAngle = 0.0f;
    std::string texturePath;
    AssetCatalogItem* sectorMap = nullptr;   // the sector's map in use; null for the presentation's own
    bool fullScreen = false;
    float mapScale = 128.0f;
    MapClipPlanes clip;
    float centreX = 0.0f, centreZ = 0.0f;   // the full-screen map's centre, which the presentation pans

private:
    void ResetMarkers();
    void DefaultFrame();
    void Discover(Kivra::CElement* contract);
    bool OnMap(const Vec3& point, const Vec3& centre, float heading, float zoom, float scaled[2], float unclipped[2]) const;
    void Place(Marker& marker, bool active, float x, float y, float rotation, int32_t icon);
};

} // namespace Morvek
