/*
 * Draws the world map and the minimap by turning world positions into map coordinates every frame
 * and writing the results to UI elements. Attaching reads the mode and the clip limits; the first
 * Update then finds the widgets by name and applies the map's frame, so the marker lists stay
 * empty until it has run. Each Update picks the sector's map, chooses a centre and heading, shifts
 * the map texture and sends points through ToMap, the clip planes and Place. Place compares
 * against what each marker last wrote, so markers must be reset whenever their elements change.
 */
#include "game/ui/UIWorldMapQV.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorLocate.h"
#include "JovTech/System/UI/KivraManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/LocationComp.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/camera/GameCamera.h"
#include "game/components/ObjectiveManager.h"
#include "game/player/PlayerManager.h"
#include "game/ui/UIUpdaterCachedFloats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace Morvek {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr int kMaxObjectivesKept = 16;
constexpr int kMaxObjectivesFound = 256;
constexpr int kMaxCharactersFound = 8;
constexpr uint32_t kMapFullScreen = GetKivraAttributeId("bFullScreen");
constexpr uint32_t kMapTexturePath = GetKivraAttributeId("texturePath");
constexpr uint32_t kMapZoom = GetKivraAttributeId("zoomRadius");
constexpr uint32_t kMapCentreX = GetKivraAttributeId("mapCenterX");
constexpr uint32_t kMapCentreZ = GetKivraAttributeId("mapCenterZ");
constexpr uint32_t kMapRotation = GetKivraAttributeId("mapRotation");
constexpr uint32_t kMapActive = GetKivraAttributeId("active");
constexpr uint32_t kMapPosition = GetKivraAttributeId("position");
constexpr uint32_t kMapMarkerRotation = GetKivraAttributeId("rotation");
// The order is that of clip planes 0 to 3, which OnAttachContract fills by index.
constexpr uint32_t kMapClip[4] = {GetKivraAttributeId("clipBottom"), GetKivraAttributeId("clipTop"),
                                  GetKivraAttributeId("clipLeft"), GetKivraAttributeId("clipRight")};
// Origin, extent U and extent V, three floats each. ApplyFrame writes and Discover reads by
// position here, so the order must stay in step with both.
constexpr uint32_t kFrameIds[9] = {GetKivraAttributeId("originX"),  GetKivraAttributeId("originY"),
                                   GetKivraAttributeId("originZ"),  GetKivraAttributeId("extentUX"),
                                   GetKivraAttributeId("extentUY"), GetKivraAttributeId("extentUZ"),
                                   GetKivraAttributeId("extentVX"), GetKivraAttributeId("extentVY"),
                                   GetKivraAttributeId("extentVZ")};

// Accepts a null element or an unnamed kind and answers false, which lets the searches below run
// without checks of their own.
bool MapKindIs(const Kivra::CElement* element, const char* kind)
{
    return element && element->GetKind() && element->GetKind()->name && std::strcmp(element->GetKind()->name, kind) == 0;
}

// The id of the element kind's built-in attribute at a slot position; 0 when it has none there.
uint32_t MapBuiltInId(const Kivra::CElement* element, uint32_t position)
{
    const Kivra::STypeInfo2* kind = element ? element->GetKind() : nullptr;
    if (!kind || position >= kind->slotCount || !kind->slotNames[position])
        return 0;
    return GetKivraAttributeId(kind->slotNames[position]);
}

// The fallback of value + 1 differs from the value, so an attribute the element lacks compares as
// changed and gets written. An id of 0, which MapBuiltInId gives for a missing slot, writes
// nothing.
void MapFloatIfChanged(Kivra::CElement* element, uint32_t id, float value)
{
    if (element && id != 0 && UIGetElementFloat(element, id, value + 1.0f) != value)
        UIUpdaterSetFloat(element, id, value);
}

Kivra::CElement* MapFirstChildOfKind(Kivra::CElement* parent, const char* kind)
{
    for (Kivra::CElement* child = parent ? parent->GetFirstChild() : nullptr; child; child = child->GetNextSibling())
        if (MapKindIs(child, kind))
            return child;
    return nullptr;
}

// Depth first: a child's whole subtree is searched before its next sibling, and the parent itself
// is not tested.
Kivra::CElement* MapFirstDescendantOfKind(Kivra::CElement* parent, const char* kind)
{
    for (Kivra::CElement* child = parent ? parent->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        if (MapKindIs(child, kind))
            return child;
        if (Kivra::CElement* found = MapFirstDescendantOfKind(child, kind))
            return found;
    }
    return nullptr;
}

// Returns the first match in depth-first order, so of two elements sharing a name the one earlier
// in the tree wins.
Kivra::CElement* MapFindByName(Kivra::CElement* parent, const char* name)
{
    for (Kivra::CElement* child = parent ? parent->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        if (std::strcmp(UIGetElementName(child), name) == 0)
            return child;
        if (Kivra::CElement* found = MapFindByName(child, name))
            return found;
    }
    return nullptr;
}

// Takes up to eight children as markers and ignores the rest; a null widget leaves the list empty.
// Each element is switched off here, so nothing shows until Place gives it a position.
void MapTakeList(UIUpdaterWorldMap::MarkerList& list, Kivra::CElement* widget)
{
    list.count = 0;
    for (Kivra::CElement* child = widget ? widget->GetFirstChild() : nullptr; child && list.count < 8;
         child = child->GetNextSibling()) {
        UIUpdaterWorldMap::Marker& marker = list.markers[list.count++];
        marker = {};
        marker.element = child;
        marker.texture = MapFirstDescendantOfKind(child, "image");
        UIUpdaterSetBool(child, kMapActive, false);
    }
}

UIUpdaterWorldMap::Vec3 MapVec(const DefSchemaVector& v) { return {v.x, v.y, v.z}; }

// Radius queries keep what lies in the player's sector; anything goes when
// the player stands in none.
bool MapInSector(RenID ren, const Sector* sector)
{
    if (!sector)
        return true;
    const LocationComp* location = RenGetMatrix(ren);
    // A ren without a location is left out, since its sectors can't be checked.
    return location && location->sectors.Contains(sector);
}

} // namespace

// A plane keeps points where the normal's dot product plus w is at least 0, so these read as
// bottom -0.37, top 0.4 and sides at -0.93 and 0.93, in map units before mapScale.
void MapClipPlanes::SetFullScreen()
{
    planes[0] = {0, 1, 0, 0.37f};
    planes[1] = {0, -1, 0, 0.4f};
    planes[2] = {1, 0, 0, 0.93f};
    planes[3] = {-1, 0, 0, 0.93f};
    count = 4;
}

void MapClipPlanes::SetMinimap()
{
    planes[0] = {0, 1, 0, 0.8f};
    planes[1] = {0, -1, 0, 0.8f};
    planes[2] = {1, 0, 0, 0.9f};
    planes[3] = {-1, 0, 0, 0.9f};
    count = 4;
}

// Pulls a point outside a plane straight towards the map centre until it lies on that plane, which
// keeps its bearing. On the minimap (0.4, -1.6) breaks the bottom plane: e is -1.6, s is -0.8 /
// -1.6 = 0.5, and the result is (0.2, -0.8). With positive w each pull only shrinks the point, so
// planes handled earlier still hold. Returns true if the point was moved.
bool MapClipPlanes::ClipToInterior(float out[3], const float in[3]) const
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    bool clipped = false;
    for (int i = 0; i < count && i < 4; ++i) {
        const Plane& p = planes[i];
        const float e = p.x * out[0] + p.y * out[1] + p.z * out[2];
        // The test for e of 0 guards the division below: a point at the centre has no direction to
        // be scaled along.
        if (e + p.w < 0.0f && e != 0.0f) {
            const float s = -p.w / e;
            out[0] *= s;
            out[1] *= s;
            out[2] *= s;
            clipped = true;
        }
    }
    return clipped;
}

UIUpdaterWorldMap::UIUpdaterWorldMap()
{
    DefaultFrame();
    clip.SetMinimap();
}

// The extents and their projections are set together, as unit axes are their own projections;
// ApplyFrame has to recompute the projections once the extents change.
void UIUpdaterWorldMap::DefaultFrame()
{
    origin = {0, 0, 0};
    extentU = {1, 0, 0};
    extentV = {0, 0, 1};
    projectU = {1, 0, 0};
    projectV = {0, 0, 1};
    mapAngle = 0.0f;
    texturePath.clear();
}

void UIUpdaterWorldMap::ResetMarkers()
{
    player = {};
    camera = {};
    nearMarkers = {};
    edgeMarkers = {};
    characterMarkers = {};
}

int32_t UIUpdaterWorldMap::ObjectiveIcon(int32_t kind)
{
    switch (kind) {
    case 1: return 0;
    case 2: return 4;
    case 3: return 3;
    default: return 2;
    }
}

// Puts the heading direction up and scales so that a point zoom units away lands at length 1. With
// heading 0 and zoom 100, a point 50 units along +z gives (0, 0.5), and one 50 units along +x
// gives (-0.5, 0). Height is ignored, and zoom must not be 0.
void UIUpdaterWorldMap::ToMap(float out[2], const Vec3& p, const Vec3& centre, float heading, float zoom)
{
    // Turned about the vertical axis by -heading.
    const float dx = p.x - centre.x, dz = p.z - centre.z;
    const float c = std::cos(-heading), s = std::sin(-heading);
    const float qx = c * dx + s * dz;
    const float qz = -s * dx + c * dz;
    out[0] = -qx / zoom;
    out[1] = qz / zoom;
}

// Setting frames to 0 makes the next Update run Discover again, which refills the markers and
// widget pointers cleared here.
void UIUpdaterWorldMap::OnAttachContract(Kivra::CElement* element)
{
    ResetMarkers();
    frames = 0;
    mapData = mapTexture = component = nullptr;
    sectorMap = nullptr;
    if (!element)
        return;
    fullScreen = UIGetElementBool(element, kMapFullScreen, false);
    if (fullScreen) {
        clip.SetFullScreen();
        if (gpKivraManager) {
            const WorldMapParameters& frame = gpKivraManager->GetDefaultMapFrame();
            origin = MapVec(frame.mOrigin);
            extentU = MapVec(frame.mExtentU);
            extentV = MapVec(frame.mExtentV);
            texturePath = frame.mMapTexture ? frame.mMapTexture : "";
        }
        // A path on the element itself takes precedence over the manager's default, but an empty
        // one leaves the default in place.
        const char* path = UIGetElementString(element, kMapTexturePath);
        if (path[0] != '\0')
            texturePath = path;
    } else {
        clip.SetMinimap();
        DefaultFrame();
    }
    Kivra::CElement* parent = element->GetParent();
    bool overridden = false;
    for (uint32_t id : kMapClip)
        overridden = overridden || UIElementHasAttribute(parent, id);
    // One clip attribute on the parent replaces all four planes, with 1.0 for those not given. A
    // minimap with only clipTop at 0.5 gets 0.5 at the top and 1.0 on the other three sides, no
    // longer 0.8 and 0.9.
    if (overridden) {
        clip.planes[0] = {0, 1, 0, UIGetElementFloat(parent, kMapClip[0], 1.0f)};
        clip.planes[1] = {0, -1, 0, UIGetElementFloat(parent, kMapClip[1], 1.0f)};
        clip.planes[2] = {1, 0, 0, UIGetElementFloat(parent, kMapClip[2], 1.0f)};
        clip.planes[3] = {-1, 0, 0, UIGetElementFloat(parent, kMapClip[3], 1.0f)};
        clip.count = 4;
    }
}

// The pointers refer to elements of the tree this contract was attached to, so none may be kept
// past the detach. Clearing sectorMap lets the same sector's map be applied again after the next
// attach.
void UIUpdaterWorldMap::OnDetachContract(Kivra::CElement*)
{
    mapData = mapTexture = component = nullptr;
    sectorMap = nullptr;
    ResetMarkers();
    DefaultFrame();
}

// Derives the projections that turn a world offset into a fraction of the map image, then
// publishes the frame on the contract. A null contract gets the arithmetic only.
void UIUpdaterWorldMap::ApplyFrame(Kivra::CElement* contract)
{
    const float uu = extentU.x * extentU.x + extentU.z * extentU.z;
    if (uu > 0.0f) {
        // Dividing by the squared length makes the dot product a fraction of the extent: for an
        // extent U of (200, 0, 0) this is 0.005, and an offset of 50 gives 0.25. An extent U with
        // no horizontal length skips the block and keeps the former projections.
        projectU = {extentU.x / uu, 0.0f, extentU.z / uu};
        const float uv = extentU.x * extentV.x + extentU.z * extentV.z;
        // What is left of extent V once its part along U is removed, so that moving along U leaves
        // the V fraction unchanged even if the extents are not square to each other.
        const Vec3 perpendicular{extentV.x - extentU.x * uv / uu, 0.0f, extentV.z - extentU.z * uv / uu};
        const float pp = perpendicular.x * perpendicular.x + perpendicular.z * perpendicular.z;
        if (pp > 0.0f)
            projectV = {perpendicular.x / pp, 0.0f, perpendicular.z / pp};
        mapAngle = std::atan2(perpendicular.x, perpendicular.z);
    }
    if (!contract)
        return;
    const float values[9] = {origin.x, origin.y, origin.z, extentU.x, extentU.y, extentU.z, extentV.x, extentV.y, extentV.z};
    for (int i = 0; i < 9; ++i)
        UIUpdaterSetFloat(contract, kFrameIds[i], values[i]);
    UIUpdaterSetString(contract, kMapTexturePath, texturePath.c_str());
}

// The widgets under the map's component, and the frame it carries.
void UIUpdaterWorldMap::Discover(Kivra::CElement* contract)
{
    component = contract->GetParent();
    // Climbs to the nearest ancestor of kind "component". If there is none the direct parent stays
    // chosen, and the contract itself serves when it has no parent.
    for (Kivra::CElement* at = component; at; at = at->GetParent())
        if (MapKindIs(at, "component")) {
            component = at;
            break;
        }
    if (!component)
        component = contract;
    MapTakeList(nearMarkers, MapFindByName(component, "NearMarkers"));
    MapTakeList(edgeMarkers, MapFindByName(component, "EdgeMarkers"));
    MapTakeList(characterMarkers, MapFindByName(component, "CharacterMarkers"));
    for (auto [marker, name] : {std::pair{&camera, "CameraMarker"}, std::pair{&player, "PlayerMarker"}}) {
        *marker = {};
        marker->element = MapFindByName(component, name);
        marker->texture = MapFirstDescendantOfKind(marker->element, "image");
    }
    mapData = MapFindByName(component, "MiniMapData");
    // Only direct children count here, unlike the marker textures. The nested calls pass a null
    // along, so a missing MiniMapData or material just leaves mapTexture null.
    mapTexture = MapFirstChildOfKind(MapFirstChildOfKind(mapData, "material"), "image");
    // The presence of originX alone decides that the component carries a frame. It then replaces
    // the one set on attach, with unit axes standing in for absent extents.
    if (UIElementHasAttribute(component, kFrameIds[0])) {
        origin = {UIGetElementFloat(component, kFrameIds[0], 0), UIGetElementFloat(component, kFrameIds[1], 0),
                  UIGetElementFloat(component, kFrameIds[2], 0)};
        extentU = {UIGetElementFloat(component, kFrameIds[3], 1), UIGetElementFloat(component, kFrameIds[4], 0),
                   UIGetElementFloat(component, kFrameIds[5], 0)};
        extentV = {UIGetElementFloat(component, kFrameIds[6], 0), UIGetElementFloat(component, kFrameIds[7], 0),
                   UIGetElementFloat(component, kFrameIds[8], 1)};
    }
    ApplyFrame(contract);
}

// Writes to the element only what differs from the marker's stored state. A hidden marker returns
// before its position is compared, so it catches up when it is next shown. Rotation is in radians.
void UIUpdaterWorldMap::Place(Marker& marker, bool active, float x, float y, float rotation, int32_t icon)
{
    if (!marker.element)
        return;
    if (active != marker.active) {
        marker.active = active;
        UIUpdaterSetBool(marker.element, kMapActive, active);
    }
    if (!active)
        return;
    // The distance is measured from the last written position, not from the last frame's, so slow
    // movement adds up and is written once it passes 0.1.
    if (std::fabs(x - marker.x) > 0.1f || std::fabs(y - marker.y) > 0.1f) {
        marker.x = x;
        marker.y = y;
        Kivra::SVector3Value position{};
        // The old vector is taken over first so that the element's z survives; only x and y belong
        // to the map.
        if (const Kivra::SVector3Value* old = marker.element->GetVectorAttribute(kMapPosition, nullptr, true))
            position = *old;
        position.x = x;
        position.y = y;
        ++UIUpdaterWriteCount();
        marker.element->SetVectorAttribute(kMapPosition, position);
    }
    // The threshold is in radians, about 5.7 degrees, so a slowly turning marker moves in steps of
    // that size.
    if (std::fabs(rotation - marker.rotation) > 0.1f) {
        marker.rotation = rotation;
        Kivra::SVector3Value turn{};
        turn.z = rotation * kDegreesPerRadian;
        ++UIUpdaterWriteCount();
        marker.element->SetVectorAttribute(kMapMarkerRotation, turn);
    }
    // The icon is recorded only when there is a texture to show it, which keeps the stored value
    // equal to what was written.
    if (icon != marker.icon && marker.texture) {
        marker.icon = icon;
        UIUpdaterSetFloat(marker.texture, MapBuiltInId(marker.texture, 19), float(icon));
    }
}

// Half the width of the map widget scales both axes: at 120, a map coordinate of 0.5 lands 60
// units from the centre. The previous scale stays in use while no bounds are available.
void UIUpdaterWorldMap::MeasureMapScale()
{
    float centre[4], halfExtent[4];
    if (mapData && UIGetElementBounds(mapData, centre, halfExtent))
        mapScale = halfExtent[0];
}

// Switches the minimap to the sector's own map and returns true only when a new one was applied. A
// sector without a map texture leaves the last map showing.
bool UIUpdaterWorldMap::UseSectorMap(const Sector* sector, Kivra::CElement* contract)
{
    AssetCatalogItem* item = sector ? sector->mapTexture : nullptr;
    // The lock comes last in the condition, so it is taken only when a switch is due. If it fails,
    // sectorMap is unchanged and the next Update tries again.
    if (fullScreen || !item || item == sectorMap || !AssetCatalog::LockAssetInternal(item, false))
        return false;
    sectorMap = item;
    const WorldMapParameters& frame = sector->worldMapParameters;
    origin = MapVec(frame.mOrigin);
    extentU = MapVec(frame.mExtentU);
    extentV = MapVec(frame.mExtentV);
    texturePath = item->mName ? item->mName : "";
    ApplyFrame(contract);
    // The item's name has been copied into texturePath by now, so nothing here needs the lock any
    // longer.
    AssetCatalog::UnlockAsset(item);
    return true;
}

void UIUpdaterWorldMap::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    // Has to come before everything below, which relies on the widget pointers and the projections
    // it sets up.
    if (++frames == 1)
        Discover(element);
    MeasureMapScale();

    const RenID playerRen = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen;
    const LocationComp* location = playerRen != kNoRen ? RenGetMatrix(playerRen) : nullptr;
    if (!location)
        return;
    const VintraMath::Vec4& at = location->Position();
    const Vec3 playerPos{at.x, at.y, at.z};
    // Row 2 of the matrix is read as the facing axis, with the same x-over-z angle as the camera
    // heading, so the two can be compared with the map heading alike.
    const float playerYaw = std::atan2(location->matrix.m[2][0], location->matrix.m[2][2]);
    const Sector* sector = FindSectorAtMatrix(&location->matrix);
    // Comes before the rotation and texture offsets are worked out, so that a newly entered
    // sector's frame is used in the same Update.
    UseSectorMap(sector, element);

    GameCamera* gameCamera = Engine().ActiveCamera();
    // Without an active camera the eye stays on the player, and ChooseCentre is told that there is
    // none to follow.
    Vec3 eye = playerPos;
    float cameraHeading = 0.0f;
    if (gameCamera) {
        VintraMath::Vec4 e, f;
        gameCamera->GetEye(e);
        gameCamera->GetFwd(f);
        eye = {e.x, e.y, e.z};
        cameraHeading = std::atan2(f.x, f.z);
    }
    Vec3 centre;
    float heading = 0.0f;
    ChooseCentre(fullScreen, gameCamera != nullptr && followCamera, eye, cameraHeading, playerPos, centre, heading);
    // The first frame publishes the player's position as the centre; later frames read the
    // attributes back, so whatever changes them pans the map. An absent attribute falls back to
    // the player's position.
    if (fullScreen) {
        if (frames == 1) {
            centreX = centre.x;
            centreZ = centre.z;
            UIUpdaterSetFloat(element, kMapCentreX, centreX);
            UIUpdaterSetFloat(element, kMapCentreZ, centreZ);
        } else {
            centre.x = UIGetElementFloat(element, kMapCentreX, centre.x);
            centre.z = UIGetElementFloat(element, kMapCentreZ, centre.z);
        }
    }
    const float zoom = UIGetElementFloat(element, kMapZoom, 100.0f);

    // Subtracting mapAngle allows for an image whose V axis does not run along +z. With V along
    // +x, mapAngle is 90 degrees, and a heading of 180 degrees gives a rotation of 90.
    MapFloatIfChanged(element, kMapRotation, (heading - mapAngle) * kDegreesPerRadian);
    if (mapTexture) {
        // The map centre as fractions of the image: 0 at the frame's origin and 1 at the far end
        // of an extent. Both projections have a y of 0, so height has no effect.
        const float dx = centre.x - origin.x, dy = centre.y - origin.y, dz = centre.z - origin.z;
        MapFloatIfChanged(mapTexture, MapBuiltInId(mapTexture, 12), dx * projectU.x + dy * projectU.y + dz * projectU.z);
        MapFloatIfChanged(mapTexture, MapBuiltInId(mapTexture, 13), dx * projectV.x + dy * projectV.y + dz * projectV.z);
    }

    float pos[2];
    // The player and camera markers are hidden when off the map, not held at its edge as
    // objectives are.
    bool inside = OnMap(playerPos, centre, heading, zoom, pos, nullptr);
    Place(player, showPlayer && inside, pos[0], pos[1], playerYaw - heading, player.icon);
    inside = OnMap(eye, centre, heading, zoom, pos, nullptr);
    Place(camera, showCamera && inside, pos[0], pos[1], cameraHeading - heading, camera.icon);

    const VintraMath::Vec4 middle(centre.x, centre.y, centre.z, 1.0f);
    if (showObjectives && gpObjectiveManager) {
        std::vector<MapObjective> objectives;
        auto found = std::make_unique<CompsInRadius<ObjectiveComp>>();
        // Searches four times the map's radius, so that objectives beyond the visible area can
        // still be pointed to by edge markers.
        const int count = gpObjectiveManager->GetObjectivesInRadius(middle, 4.0f * zoom, *found, kMaxObjectivesFound);
        for (int i = 0; i < count; ++i) {
            const ObjectiveComp* objective = found->comps[i];
            const VintraMath::Vec4* where = RenGetPosition(objective->renID);
            if (where && MapInSector(objective->renID, sector))
                objectives.push_back({{where->x, where->y, where->z}, objective->markerKind, objective->flags, found->distSq[i].x});
        }
        PlaceObjectives(std::move(objectives), centre, heading, zoom);
    }

    std::vector<MapCharacter> characters;
    if (showCharacters && gpAIManager) {
        auto found = std::make_unique<CompsInRadius<AIComp>>();
        const int count = gpAIManager->GetAIsInRadius(middle, zoom, *found, kMaxCharactersFound);
        for (int i = 0; i < count; ++i) {
            const RenID ren = found->comps[i]->renID;
            const VintraMath::Vec4* where = RenGetPosition(ren);
            if (where && MapInSector(ren, sector))
                characters.push_back({{where->x, where->y, where->z}, found->distSq[i].x});
        }
    }
    // Called even with an empty list, because this is what switches off the markers left from the
    // previous frame.
    PlaceCharacters(std::move(characters), centre, heading, zoom);
}

// Returns true if the point needed no clipping. The scaled position is filled in either case and
// lies on the border for a clipped point; unclipped may be null.
bool UIUpdaterWorldMap::OnMap(const Vec3& point, const Vec3& centre, float heading, float zoom, float scaled[2],
                              float unclipped[2]) const
{
    float flat[2];
    ToMap(flat, point, centre, heading, zoom);
    const float in[3] = {flat[0], flat[1], 0.0f};
    float out[3];
    const bool clipped = clip.ClipToInterior(out, in);
    scaled[0] = out[0] * mapScale;
    scaled[1] = out[1] * mapScale;
    if (unclipped) {
        unclipped[0] = flat[0];
        unclipped[1] = flat[1];
    }
    return !clipped;
}

// Gives the nearest objectives the markers, in order of distance. The stable sort keeps the
// query's order for equal distances.
void UIUpdaterWorldMap::PlaceObjectives(std::vector<MapObjective> objectives, const Vec3& centre, float heading, float zoom)
{
    std::stable_sort(objectives.begin(), objectives.end(),
                     [](const MapObjective& a, const MapObjective& b) { return a.distanceSq < b.distanceSq; });
    // The cut comes before the flags are tested, so objectives skipped below count towards the
    // sixteen.
    if (objectives.size() > size_t(kMaxObjectivesKept))
        objectives.resize(kMaxObjectivesKept);
    int nearUsed = 0, edgeUsed = 0;
    for (const MapObjective& objective : objectives) {
        if (!(objective.flags & ObjectiveComp::kTrackable) || (objective.flags & ObjectiveComp::kHiddenFromMap))
            continue;
        float pos[2], unclipped[2];
        const int32_t icon = ObjectiveIcon(objective.kind);
        // An objective on the map uses only the near list; once that is full it is dropped and
        // does not take an edge marker.
        if (OnMap(objective.position, centre, heading, zoom, pos, unclipped)) {
            if (nearUsed < nearMarkers.count)
                Place(nearMarkers.markers[nearUsed++], true, pos[0], pos[1], 0.0f, icon);
        } else if (edgeUsed < edgeMarkers.count) {
            // The angle runs counterclockwise from straight up, so an arrow points outwards to its
            // objective: an offset of (1, 1) gives -45 degrees, up and to the right.
            Place(edgeMarkers.markers[edgeUsed++], true, pos[0], pos[1], std::atan2(-unclipped[0], unclipped[1]), icon);
        }
    }
    // Markers are handed out afresh each time, so those beyond the used count may still show an
    // earlier objective and must be switched off.
    for (int i = nearUsed; i < nearMarkers.count; ++i)
        Place(nearMarkers.markers[i], false, 0, 0, 0, nearMarkers.markers[i].icon);
    for (int i = edgeUsed; i < edgeMarkers.count; ++i)
        Place(edgeMarkers.markers[i], false, 0, 0, 0, edgeMarkers.markers[i].icon);
}

// Works like the objectives but without an edge list: a character outside the clip planes is
// skipped and uses up no marker.
void UIUpdaterWorldMap::PlaceCharacters(std::vector<MapCharacter> characters, const Vec3& centre, float heading,
                                        float zoom)
{
    std::stable_sort(characters.begin(), characters.end(),
                     [](const MapCharacter& a, const MapCharacter& b) { return a.distanceSq < b.distanceSq; });
    int used = 0;
    for (const MapCharacter& character : characters) {
        float pos[2];
        if (!showCharacters || used >= characterMarkers.count || !OnMap(character.position, centre, heading, zoom, pos, nullptr))
            continue;
        Marker& marker = characterMarkers.markers[used++];
        Place(marker, true, pos[0], pos[1], 0.0f, marker.icon);
    }
    for (int i = used; i < characterMarkers.count; ++i)
        Place(characterMarkers.markers[i], false, 0, 0, 0, characterMarkers.markers[i].icon);
}

// The minimap follows the camera and turns with it. The full-screen map, or a minimap without a
// camera to follow, centres on the player and keeps a fixed orientation.
void UIUpdaterWorldMap::ChooseCentre(bool fullScreen, bool hasCamera, const Vec3& eye, float cameraHeading,
                                     const Vec3& player, Vec3& centre, float& heading)
{
    if (!fullScreen && hasCamera) {
        centre = eye;
        heading = cameraHeading;
    } else {
        centre = player;
        // Through ToMap a heading of pi puts +x to the right and +z downwards: at zoom 100, an
        // offset of 50 along +x gives (0.5, 0).
        heading = kPi;
    }
}

} // namespace Morvek
