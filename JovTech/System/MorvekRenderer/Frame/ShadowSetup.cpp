/*
 * Picks the lights that get a shadow-map slot in each player's view and builds the matrices used
 * to draw casters into the map and to look them up afterwards. Update calls UpdateView per player,
 * which captures the camera, selects lights and lays out the atlas; each step reads what the one
 * before left in members, so the order matters. Slots hold cone lights first, nearest first, then
 * the cascades of one directional light. Matrices and slot lights are kept per view and slot,
 * while the slot counts, atlas shares and camera position describe the view updated last.
 * RefitFarCascade runs later, while the map is being drawn.
 */
#include "JovTech/System/MorvekRenderer/Frame/ShadowSetup.h"

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/Camera.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"
#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/MorvekRenderer/Visibility/LightSubmit.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Morvek {

using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// RenderShadowMaps takes this as its slope-scaled depth bias in multi-pass frames; other frames
// use a fixed -2.
float gShadowBias = -2.0f;
// Start of the first cascade in multi-pass frames, raised to at least 0.01 in SelectLights; other
// frames start at 0.1.
float gShadowNear = 0.1f;

// The light's parameters are its cone scale, shadow strength and shadow distance, in that order.
constexpr int kConeScaleParameter = 0, kStrengthParameter = 1, kDistanceParameter = 2;

// Treats p as a point whatever its w holds, and does not divide the result by w. A caller that
// passes a perspective matrix has to divide itself, as the split depths in SelectLights do.
Vec4 Transform(const Vec4& p, const Mat44& m)
{
    Vec4 out;
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    VintraMath::Mat44MulVec4_UA(out, m, in);
    return out;
}

float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec4 Cross3(const Vec4& a, const Vec4& b)
{
    return Vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

// False, leaving out alone, for a zero or non-finite vector.
bool Normalised3(const Vec4& v, Vec4* out)
{
    const float length = std::sqrt(Dot3(v, v));
    // Written as a negated comparison so that a NaN length fails too; the finite check then
    // catches infinity.
    if (!(length > 1e-6f) || !std::isfinite(length))
        return false;
    *out = Vec4(v.x / length, v.y / length, v.z / length, 0.0f);
    return true;
}

// Eight corners of a symmetric frustum down −z: the near four, then the far
// four, each (+x, +y), (−x, +y), (+x, −y), (−x, −y).
void FrustumCorners(Vec4* out, float aspect, float tangent, float nearZ, float farZ)
{
    const float distances[2] = {nearZ, farZ};
    for (int d = 0; d < 2; ++d) {
        // The tangent is that of half the vertical angle, and aspect is width over height: tangent
        // 0.5, aspect 2 and distance 10 give h = 5 and w = 10 at z = -10.
        const float h = tangent * distances[d], w = h * aspect, z = -distances[d];
        out[d * 4 + 0] = Vec4(w, h, z, 1.0f);
        out[d * 4 + 1] = Vec4(-w, h, z, 1.0f);
        out[d * 4 + 2] = Vec4(w, -h, z, 1.0f);
        out[d * 4 + 3] = Vec4(-w, -h, z, 1.0f);
    }
}

// Uses the same corner order as FrustumCorners. BuildCascadeProjection reads the extents back from
// corners 0, 3 and 4, so a change of order here must be made there too.
void BoxCorners(Vec4* out, float x0, float x1, float y0, float y1, float z0, float z1)
{
    const float zs[2] = {z0, z1};
    for (int i = 0; i < 2; ++i) {
        out[i * 4 + 0] = Vec4(x1, y1, zs[i], 1.0f);
        out[i * 4 + 1] = Vec4(x0, y1, zs[i], 1.0f);
        out[i * 4 + 2] = Vec4(x1, y0, zs[i], 1.0f);
        out[i * 4 + 3] = Vec4(x0, y0, zs[i], 1.0f);
    }
}

// The start values limit what can be measured: coordinates within ±10000 give exact bounds, and an
// empty point set leaves each minimum above its maximum.
struct Bounds {
    float minimum[3] = {10000.0f, 10000.0f, 10000.0f};
    float maximum[3] = {-10000.0f, -10000.0f, -10000.0f};
};

// Takes the transformed x, y and z without a divide by w, so the matrix should be a view matrix or
// another affine one, not a perspective projection.
Bounds ProjectedBounds(const Vec4* points, int count, const Mat44& m)
{
    Bounds b;
    for (int i = 0; i < count; ++i) {
        const Vec4 p = Transform(points[i], m);
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            b.minimum[k] = std::min(b.minimum[k], c[k]);
            b.maximum[k] = std::max(b.maximum[k], c[k]);
        }
    }
    return b;
}

// False when every point lies outside one plane of the view-projection's frustum.
bool PointsIntersectFrustum(const Vec4* points, int count, const Mat44& viewProjection)
{
    Vec4 planes[kFrustumPlaneCount];
    ExtractFrustumPlanes(viewProjection, planes);
    // One plane with all points behind it proves that the shapes are apart. The reverse does not
    // hold: a shape that passes near a frustum corner can be accepted without touching it, which
    // costs a slot but loses no shadow.
    for (const Vec4& plane : planes) {
        bool anyInside = false;
        for (int i = 0; i < count && !anyInside; ++i)
            anyInside = plane.x * points[i].x + plane.y * points[i].y + plane.z * points[i].z + plane.w >= 0.0f;
        if (!anyInside)
            return false;
    }
    return true;
}

// The centre is the mean of the eight corners and the radius the largest distance from it. That
// radius depends on the slice's shape and not on where the camera looks, which is what lets the
// stable fit keep its size.
float SliceRadius(const Vec4* corners, Vec4* centre)
{
    Vec4 sum(0, 0, 0, 0);
    for (int i = 0; i < 8; ++i)
        sum.x += corners[i].x, sum.y += corners[i].y, sum.z += corners[i].z;
    *centre = Vec4(sum.x * 0.125f, sum.y * 0.125f, sum.z * 0.125f, 1.0f);
    float radius = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const Vec4 d(corners[i].x - centre->x, corners[i].y - centre->y, corners[i].z - centre->z, 0.0f);
        radius = std::max(radius, std::sqrt(Dot3(d, d)));
    }
    // Rounding down to hundredths hides float noise that would otherwise change the texel size
    // from frame to frame: 12.347 becomes 12.34. A radius below 0.01 becomes 0, which SliceUsable
    // rejects.
    return std::floor(radius / 0.01f) * 0.01f;
}

// A slice the stable fit can cover: a positive, finite radius.
bool SliceUsable(const Vec4* corners)
{
    Vec4 centre;
    const float r = SliceRadius(corners, &centre);
    return r > 0.0f && std::isfinite(r);
}

// Every sector the walk reaches gets the current stamp; the first 50 are listed.
class GatherVisibleSectors : public Sector::Visitor {
public:
    void operator()(Sector& sector) override
    {
        if (count < int(kMaxSectors))
            sectors[count++] = &sector;
        sector.visibleStamp = GetSectorSystem().visitStamp;
    }

    int count = 0;
    Sector* sectors[kMaxSectors] = {};
};

// The first comparison is false for NaN, so NaN gives 0.
float Clamp01(float x) { return x > 0.0f ? std::min(x, 1.0f) : 0.0f; }

} // namespace

float LightShadowConeScale(const Light& light) { return light.data.params[kConeScaleParameter]; }
float LightShadowStrength(const Light& light) { return light.data.params[kStrengthParameter]; }
float LightShadowDistance(const Light& light) { return light.data.params[kDistanceParameter]; }
// The w of the direction carries the full cone angle in degrees; the vector helpers here read only
// x, y and z, so it does not disturb them.
float LightConeAngle(const Light& light) { return light.header.direction.w; }
// Returns a reference into the light, so the selection and overflow steps write the mask in place.
Vec4& LightShadowChannelMask(Light& light) { return light.render.shadowChannelMask; }

bool IsShadowCandidate(const Light& light)
{
    constexpr uint32_t bits = kLightEnabled | kLightCastsShadows | kLightInVisibleSector;
    // Comparing with the whole mask demands all three flags; a non-zero test would accept a light
    // that has just one of them.
    return (light.flags & bits) == bits;
}

float GetShadowBias() { return gShadowBias; }
void SetShadowBias(float bias) { gShadowBias = bias; }
float GetShadowNear() { return gShadowNear; }
void SetShadowNear(float nearDistance) { gShadowNear = nearDistance; }

void ShadowSetup::SetDefaults()
{
    mainLightDirection = Vec4(0, 1, 0, 0);
    cascadeIndexOffset = true;
    // Equal to splitLimit below, so the first Update finds no change and leaves the pull and push
    // distances set here.
    appliedCascadeCount = 3;
    for (int c = 0; c < kShadowSlots; ++c) {
        pullDistances[c] = 100.0f;
        pushDistances[c] = 25.0f;
    }
    boxMargin = 0.0f;
    matricesReady = true;
    lowDetail = true;
    splitLimit = 3;
    zNear = 4.5f, zFar = 70.0f, split0 = 10.0f, split1 = 30.0f;
    // Update and RefitFarCascade do nothing until this is set to true.
    targetsReady = false;
    // UpdateView overwrites element 1 with the map size and element 3 with shadowAlpha before it
    // publishes them; elements 0 and 2 go out as set here.
    parameters[0] = 0.0f, parameters[1] = 0.1f, parameters[2] = 0.75f, parameters[3] = 1.0f;
    shadowAlpha = 1.0f;
    mapSize = 512;
    blurDeviation = 1.0f;
}

// Keeps the pointer without copying the array, so the caller must keep the lights alive for as
// long as Update may run. Passing null returns Update to the renderer's own frame lights.
void ShadowSetup::SetFrameLights(Light* const* lights, int count)
{
    frameLights = lights;
    frameLightCount = lights ? std::max(count, 0) : 0;
    ownFrameLights = lights != nullptr;
}

void ShadowSetup::Update()
{
    if (!enabled || !targetsReady)
        return;
    // Only a change of the limit resets the distances, so values set for single cascades survive
    // until then. One cascade gets 10 and 10, any other limit 100 and 25.
    if (splitLimit != appliedCascadeCount) {
        const float pull = splitLimit == 1 ? 10.0f : 100.0f, push = splitLimit == 1 ? 10.0f : 25.0f;
        for (int c = 0; c < kShadowSlots; ++c)
            pullDistances[c] = pull, pushDistances[c] = push;
        appliedCascadeCount = splitLimit;
    }
    RendererCore* const renderer = GetRendererCore();
    if (!renderer)
        return;
    FrameContext& frame = renderer->GetFrameContext();
    // UpdateView stores whichever list it is given in frameLights, so ownFrameLights, not the
    // pointer, tells whether the list came from SetFrameLights.
    Light* const* const lights = ownFrameLights ? frameLights : GetFrameLights();
    const int count = ownFrameLights ? frameLightCount : int(std::min<uint32_t>(GetFrameLightCount(), kMaxFrameLights));
    for (int view = 0; view < frame.playerCount && view < kShadowViews; ++view) {
        if (View* const scene = frame.viewSlots[kSceneViewSlot + view])
            UpdateView(view, GetRenderGlobals(), scene->camera, lights, count, scene->currentSector);
    }
}

void ShadowSetup::UpdateView(int view, RenderGlobals& sceneRecord, const Camera& viewCamera, Light* const* lights,
                             int count, Sector* currentSector)
{
    if (view < 0 || view >= kShadowViews)
        return;
    // The pointer outlives this call: RefitFarCascade later writes the refitted matrices through
    // it, so the record must still exist when the shadow map is drawn.
    scene = &sceneRecord;
    camera = &viewCamera;
    frameLights = lights;
    frameLightCount = lights ? std::max(count, 0) : 0;
    // Published before light selection, so the scene record has current parameters even when no
    // light gets a slot.
    parameters[1] = float(mapSize);
    parameters[3] = shadowAlpha;
    for (int i = 0; i < 4; ++i)
        (&scene->shadow.parameters.x)[i] = parameters[i];

    CaptureCamera(view);

    if (currentSector) {
        // Raising the stamp first makes the marks of earlier walks stale without clearing them;
        // the walk then writes the new value into the sectors it reaches.
        ++GetSectorSystem().visitStamp;
        GatherVisibleSectors visitor;
        currentSector->WalkVisible(viewCamera.view, viewCamera.cameraToWorld, viewCamera.projection, nullptr, nullptr,
                                   visitor, true);
    }

    // The list is bounded: lights past its room are never shadow casters.
    Light* candidates[kMaxShadowCandidates];
    int candidateCount = 0;
    for (int i = 0; i < frameLightCount; ++i) {
        Light* const light = frameLights[i];
        if (!light)
            continue;
        // Cleared for every light in the list, candidate or not, so a light that loses its slot
        // does not keep its old channel. SelectLights sets the masks of the chosen lights
        // afterwards.
        LightShadowChannelMask(*light) = Vec4(0, 0, 0, 0);
        if (IsShadowCandidate(*light) && candidateCount < kMaxShadowCandidates)
            candidates[candidateCount++] = light;
    }

    if (!SelectLights(view, candidates, candidateCount))
        return;
    LayoutAtlas(view);

    // A strength above 1 spills over to the other lights. With strength 1.4 in slot 0, that
    // light's channel 0 is 1 and the overflow 0.4, so every listed light, with or without a slot,
    // gets 0.4 added to channel 0, capped at 1.
    if (channelOverflow[0] != 0.0f || channelOverflow[1] != 0.0f || channelOverflow[2] != 0.0f ||
        channelOverflow[3] != 0.0f) {
        for (int i = 0; i < frameLightCount; ++i) {
            if (!frameLights[i])
                continue;
            float* const mask = LightShadowChannelMask(*frameLights[i]);
            for (int k = 0; k < 4; ++k)
                mask[k] = std::min(mask[k] + channelOverflow[k], 1.0f);
        }
    }
}

void ShadowSetup::CaptureCamera(int view)
{
    const Mat44& toWorld = camera->cameraToWorld;
    // Row 3 of the camera matrix is its position and row 2 its backward axis, hence the minus
    // signs for the view direction. An unusable axis leaves the previous direction in place.
    eye = Vec4(toWorld.m[3][0], toWorld.m[3][1], toWorld.m[3][2], 1.0f);
    Normalised3(Vec4(-toWorld.m[2][0], -toWorld.m[2][1], -toWorld.m[2][2], 0.0f), &viewDirection);
    cameraToWorld[view] = toWorld;
    cameraViewProjection[view] = camera->viewProjection;
    if (scene)
        VintraMath::Mat44Invert(scene->shadow.inverseViewProjection[view], camera->viewProjection);
    cameraPosition = eye;
}

void ShadowSetup::BuildSpotFrustum(const Light& light, Vec4* lightCorners, Vec4* worldCorners, Mat44* view,
                                   Mat44* toWorld) const
{
    // The scaled cone is a full angle in degrees, so half of it goes into the tangent: a 60 degree
    // cone at scale 1 gives tan 30°, about 0.577, or a half width of 11.5 at range 20.
    const float tangent = std::tan(LightConeAngle(light) * LightShadowConeScale(light) * 0.5f * kDegreesToRadians);
    // A tenth of the range plus a small offset, at most 5: range 20 gives 2.001 and range 80 gives
    // 5. BuildSpotProjection repeats this formula, and the two must stay equal for corners and
    // projection to describe the same volume.
    const float nearZ = std::min(light.range / 10.0f + 0.001f, 5.0f);
    FrustumCorners(lightCorners, 1.0f, tangent, nearZ, light.range);
    const Vec4& position = light.header.position;
    const Vec4& direction = light.header.direction;
    const float target[3] = {position.x + direction.x, position.y + direction.y, position.z + direction.z};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    BuildLookAt(view, position, target, up);
    VintraMath::Mat44InvertOrtho(*toWorld, *view);
    for (int i = 0; i < 8; ++i)
        worldCorners[i] = Transform(lightCorners[i], *toWorld);
}

bool ShadowSetup::SelectLights(int view, Light* const* candidates, int count)
{
    Mat44 worldToCamera;
    VintraMath::Mat44InvertOrtho(worldToCamera, cameraToWorld[view]);
    spotSlotCount = cascadeCount = totalSlotCount = shadowedLightCount = 0;
    // Only this view's entries are cleared; other views keep theirs. A null entry means that no
    // light is recorded for the slot.
    for (int s = 0; s < kShadowSlots; ++s)
        slotLights[Index(view, s)] = nullptr;

    // Kept sorted by distance from the camera; empty entries hold FLT_MAX, so any real distance
    // goes in ahead of them.
    struct Entry {
        float distance = FLT_MAX;
        Light* light = nullptr;
    } table[kShadowSlots];
    Light* main = nullptr;
    float mainBrightness = 0.0f;
    Vec4 direction;

    for (int i = 0; i < count; ++i) {
        Light* const light = candidates[i];
        // A light without a usable direction has no shadow frustum: no slot.
        if (!Normalised3(light->header.direction, &direction))
            continue;
        if (light->type == kLightDirectional) {
            const Vec4& c = light->data.colourOut;
            const float brightness = std::sqrt(Dot3(c, c)) * LightShadowStrength(*light);
            // The first directional light is taken even at brightness 0, and on a tie the earlier
            // one stays.
            if (!main || brightness > mainBrightness)
                main = light, mainBrightness = brightness;
            continue;
        }
        Vec4 lightCorners[8];
        Mat44 lightView, toWorld;
        BuildSpotFrustum(*light, lightCorners, scratch, &lightView, &toWorld);
        const Bounds bounds = ProjectedBounds(scratch, 8, worldToCamera);
        // The camera looks down -z, so the largest z is the nearest point. A frustum spanning z
        // from -40 to -12 has nearest = 12, and a light with shadow distance 10 is dropped. A
        // frustum reaching behind the camera gives a negative value.
        const float nearest = -bounds.maximum[2];
        if (!(LightShadowDistance(*light) > nearest) || !PointsIntersectFrustum(scratch, 8, cameraViewProjection[view]))
            continue;
        const Vec4& p = light->header.position;
        const Vec4 d(p.x - cameraPosition.x, p.y - cameraPosition.y, p.z - cameraPosition.z, 0.0f);
        const float distance = std::sqrt(Dot3(d, d));
        // Insertion into the sorted table: with 5, 9 and 12 present, a light at 7 moves 9 and 12
        // back and 12 falls out. The shift runs from the end so that no entry is overwritten
        // before it is copied.
        for (int e = 0; e < kShadowSlots; ++e) {
            if (table[e].distance > distance) {
                for (int m = kShadowSlots - 1; m > e; --m)
                    table[m] = table[m - 1];
                table[e] = Entry{distance, light};
                break;
            }
        }
    }

    for (const Entry& entry : table)
        if (entry.light)
            slotLights[Index(view, spotSlotCount++)] = entry.light;

    // A directional light is guaranteed room for one cascade: when cone lights fill all the slots,
    // the farthest gives up its own. With splitLimit 3, one cone light leaves two cascades and
    // three cone lights end as two plus one cascade.
    if (main) {
        if (spotSlotCount == kShadowSlots)
            slotLights[Index(view, --spotSlotCount)] = nullptr;
        cascadeCount = std::max(0, std::min(splitLimit, kShadowSlots - spotSlotCount));
    }

    // Built again for the chosen lights only, since the test above used temporaries; this time the
    // corners and matrices land in the slot's own arrays.
    for (int s = 0; s < spotSlotCount; ++s) {
        const int i = Index(view, s);
        BuildSpotFrustum(*slotLights[i], boxCorners[i], scratch, &lightView[i], &lightToWorld[i]);
    }

    if (cascadeCount >= 1) {
        GfxState* const gfx = GetGfxState();
        const float nearDistance = gfx && gfx->multiPass ? std::max(GetShadowNear(), 0.01f) : 0.1f;
        ComputeSplits(nearDistance, LightShadowDistance(*main), view);
        const Mat44& projectionMatrix = camera->projection;
        float depths[3] = {};
        for (int j = 0; j < 3; ++j) {
            // Turns the far end of each slice into projected depth, the form the mask material's
            // split constants take. The near end, split 0, is not published.
            const Vec4 p = Transform(Vec4(0, 0, -splits[view][j + 1], 1.0f), projectionMatrix);
            depths[j] = p.z / p.w;
            if (scene)
                scene->shadow.splitDepths[view][j] = depths[j];
        }
        for (int c = 0; c < kShadowSlots; ++c) {
            Vec4 local[8];
            FrustumCorners(local, camera->aspectRatio, camera->tanHalfFov, splits[view][c], splits[view][c + 1]);
            for (int k = 0; k < 8; ++k)
                sliceCorners[view][c][k] = Transform(local[k], cameraToWorld[view]);
        }
        // A slice without extent (splits that meet) cannot be fitted: it and the cascades after it get no slot.
        for (int c = 0; c < cascadeCount; ++c) {
            if (!SliceUsable(sliceCorners[view][c])) {
                cascadeCount = c;
                break;
            }
        }
        // Kept in a member because RefitFarCascade needs the same direction after selection is
        // over.
        Normalised3(main->header.direction, &mainLightDirection);
        if (cascadeCount >= 1) {
            // Only the first cascade slot records the light. The mask loop below relies on this:
            // it visits the cone lights and then this one entry, giving all cascades a single
            // channel.
            slotLights[Index(view, spotSlotCount)] = main;
            for (int s = spotSlotCount; s < kShadowSlots; ++s) {
                const int cascade = s - spotSlotCount;
                if (!SliceUsable(sliceCorners[view][cascade]))
                    continue;
                // The first two cascades keep a fixed size and snap to texels; the third starts as
                // a tight box around its slice, which RefitFarCascade can replace when the map is
                // drawn.
                if (cascade < 2)
                    FitCascadeStable(view, cascade, s, mainLightDirection);
                else
                    FitCascadeBox(view, cascade, s, mainLightDirection);
            }
            // Projected depth covered by the last cascade in use. Dividing 4 by it gives a factor
            // under which a quarter of that span scales to 1.
            const float span = cascadeCount == 1   ? depths[0]
                               : cascadeCount == 2 ? depths[1] - depths[0]
                                                   : depths[2] - depths[1];
            if (scene)
                scene->shadow.cascadeFade[view] = 4.0f / span;
        }
    }

    // Cascades share one light, so one cone light with two cascades counts as two shadowed lights
    // but three slots.
    shadowedLightCount = spotSlotCount + (cascadeCount != 0 ? 1 : 0);
    totalSlotCount = spotSlotCount + cascadeCount;

    for (float& overflow : channelOverflow)
        overflow = 0.0f;
    for (int k = 0; k < shadowedLightCount; ++k) {
        Light* const light = slotLights[Index(view, k)];
        const float x = LightShadowStrength(*light);
        Vec4& mask = LightShadowChannelMask(*light);
        mask = Vec4(0, 0, 0, 0);
        (&mask.x)[k] = Clamp01(x);
        // The part of the strength that the mask could not hold, up to 1; UpdateView spreads it
        // over the listed lights.
        channelOverflow[k] = Clamp01(x - 1.0f);
    }
    return totalSlotCount != 0;
}

// The inner splits are set for a shadow distance of 70 and scale with the actual one; only the
// first is capped. With matricesReady and a near distance of 0.1, a far distance of 35 gives about
// 3.84 and 12.56, while 140 gives 7.5 and 50.06.
void ShadowSetup::ComputeSplits(float nearDistance, float farDistance, int view)
{
    const float a = matricesReady ? 7.5f : 10.0f, b = matricesReady ? 25.0f : 30.0f;
    float* const s = splits[view];
    s[0] = nearDistance;
    s[1] = std::min(a, nearDistance + (farDistance - nearDistance) * a / 70.0f);
    s[2] = nearDistance + (farDistance - nearDistance) * b / 70.0f;
    s[3] = farDistance;
}

void ShadowSetup::LayoutAtlas(int view)
{
    float shares[kShadowSlots] = {};
    for (int j = 0; j < totalSlotCount && j < kShadowSlots; ++j) {
        if (j < spotSlotCount) {
            const Light& light = *slotLights[Index(view, j)];
            const Vec4& p = light.header.position;
            const float d[4] = {p.x - cameraPosition.x, p.y - cameraPosition.y, p.z - cameraPosition.z,
                                p.w - cameraPosition.w};
            const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
            // Nearness falls from 1 at the camera to 0 at 50 units, and the cone adds its share of
            // 360 degrees: distance 10 with a 90 degree cone gives 0.8 + 0.25 = 1.05. A cascade
            // counts as 1.
            shares[j] = std::max(1.0f - distance / 50.0f, 0.0f) +
                        0.5f * LightConeAngle(light) * LightShadowConeScale(light) / 180.0f;
        } else {
            shares[j] = 1.0f;
        }
    }
    const int used = std::min(totalSlotCount, kShadowSlots);
    float sum = 0.0f;
    for (int j = 0; j < used; ++j) {
        // Cutting to eighths keeps the layout from shifting with each small camera move: 1.05
        // becomes 1 and 0.45 becomes 0.375. The loop below then scales the shares to a sum of 1.
        shares[j] = float(int(shares[j] * 8.0f)) * 0.125f;
        sum += shares[j];
    }
    for (int j = 0; j < used; ++j)
        shares[j] = sum > 0.0f ? shares[j] / sum : 1.0f / float(used);   // all quantised to 0: equal shares

    GfxState* const gfx = GetGfxState();
    const bool multiPass = gfx && gfx->multiPass;
    if (multiPass)
        shares[0] = shares[1] = shares[2] = 1.0f / 3.0f;
    float jitter[2] = {0.0f, 0.0f};
    if (multiPass && gfx->passCount > 1) {
        GetMultiPassOffset(gMultiPassCamera, &jitter[0], &jitter[1]);
        // The offset is at most half a pixel either way; dividing by the map size turns it into
        // texture coordinates, so 0.5 at size 512 becomes about 0.00098.
        jitter[0] /= float(mapSize), jitter[1] /= float(mapSize);
    }

    const float size = float(mapSize);
    float start = 0.0f;
    for (int j = 0; j < kShadowSlots; ++j) {
        atlasShares[j] = shares[j];
        // Measured between the two rounded edges, so this part ends exactly where the next one
        // starts.
        const float width = (start + shares[j]) - start;
        Mat44& t = textureScaleBias[Index(view, j)];
        t = Mat44();
        // Maps clip x from -1..1 into the slot's part of the map. Dividing by 2.01 instead of 2
        // leaves a border of about 0.25% on each side, so a lookup at the edge stays off the
        // neighbouring slot.
        t.m[0][0] = width / 2.01f;
        t.m[1][1] = -0.5f;
        // The first term equals half the width, so the part is centred: start 1/3 and width 1/3
        // give 0.5. The next adds half a texel of a map three sizes wide, to meet Direct3D 9 texel
        // centres.
        t.m[3][0] = width / 2.01f * 1.005f + start + 0.5f / (3.0f * size) + jitter[0];
        t.m[3][1] = 0.5f + 0.5f / size + jitter[1];
        if (scene) {
            // The inverse of the placement above: the part's own edges map to -0.0025 and 1.0025,
            // so the border falls outside 0..1.
            const float f = 1.005f / width;
            scene->shadow.atlasMapping[j] = Vec4(f, 1.0f, -start * f - 0.0025f, 0.0f);
        }
        start += shares[j];
    }

    // Projections come last because FinishSlotProjection multiplies in the textureScaleBias
    // written by the loop above.
    for (int s = 0; s < spotSlotCount; ++s)
        BuildSpotProjection(view, s);
    for (int s = spotSlotCount; s < totalSlotCount && s < kShadowSlots; ++s)
        BuildCascadeProjection(view, s);
}

void ShadowSetup::BuildSpotProjection(int view, int slot)
{
    const int i = Index(view, slot);
    const Light& light = *slotLights[i];
    const float nearZ = std::min(light.range / 10.0f + 0.001f, 5.0f);
    BuildPerspectiveReversed(&projection[i], LightConeAngle(light) * LightShadowConeScale(light), 1.0f, nearZ,
                             light.range);
    FinishSlotProjection(view, slot);
}

void ShadowSetup::FinishSlotProjection(int view, int slot)
{
    const int i = Index(view, slot);
    Mat44 m;
    VintraMath::Mat44Mul(m, lightView[i], projection[i]);
    // Columns 2 and 3 of the light's view-projection: their dot products with a world point (x, y,
    // z, 1) give its clip depth and clip w. RenderShadowMaps hands both to the slot's view.
    shadowDepthRow[i] = Vec4(m.m[0][2], m.m[1][2], m.m[2][2], m.m[3][2]);
    shadowWRow[i] = Vec4(m.m[0][3], m.m[1][3], m.m[2][3], m.m[3][3]);
    if (!scene)
        return;
    VintraMath::Mat44Mul(scene->shadow.worldToShadowMap[i], m, textureScaleBias[i]);
    scene->shadow.depthRows[i] = shadowDepthRow[i];
    scene->shadow.wRows[i] = shadowWRow[i];
}

void ShadowSetup::FitCascadeStable(int view, int cascade, int slot, const Vec4& d)
{
    const int i = Index(view, slot);
    const Vec4* const corners = sliceCorners[view][cascade];
    Vec4 centre;
    const float r = SliceRadius(corners, &centre);

    // Reads lightView as the last fit of this slot left it, so it must come before the matrix is
    // rewritten below. The span only sets the step for rounding depth, not the final depth range.
    const Bounds previous = ProjectedBounds(corners, 8, lightView[i]);
    const float span =
        std::fabs((previous.minimum[2] - pullDistances[cascade]) - (previous.maximum[2] + pushDistances[cascade]));

    // A light straight along the up axis takes the side axis (1, 0, 0), as a look-at does.
    Vec4 side, second;
    if (!Normalised3(Cross3(Vec4(0, 1, 0, 0), d), &side))
        side = Vec4(1, 0, 0, 0);
    Normalised3(Cross3(d, side), &second);
    // World size of one texel when the sphere's diameter spans mapSize texels: radius 10 at size
    // 512 gives about 0.039.
    const float texel = 2.0f * r / float(mapSize);
    const float depthStep = span * 5.9604645e-8f;
    // Rounds down to a whole step, so a camera move smaller than a texel leaves the light matrix
    // unchanged and shadow edges do not crawl. With a step of 0 the value passes through, avoiding
    // a division by zero.
    auto snap = [](float value, float step) { return step > 0.0f ? std::floor(value / step) * step : value; };
    const float x = snap(Dot3(centre, side), texel);
    const float y = snap(Dot3(centre, second), texel);
    const float z = snap(Dot3(centre, d), depthStep);

    Mat44& v = lightView[i];
    v = Mat44();
    v.m[0][0] = side.x, v.m[0][1] = second.x, v.m[0][2] = d.x, v.m[0][3] = 0.0f;
    v.m[1][0] = side.y, v.m[1][1] = second.y, v.m[1][2] = d.y, v.m[1][3] = 0.0f;
    v.m[2][0] = side.z, v.m[2][1] = second.z, v.m[2][2] = d.z, v.m[2][3] = 0.0f;
    // The translation uses the snapped centre, which puts the slice's true centre within one texel
    // of the origin in x and y.
    v.m[3][0] = -x, v.m[3][1] = -y, v.m[3][2] = -z, v.m[3][3] = 1.0f;
    VintraMath::Mat44InvertOrtho(lightToWorld[i], v);

    const Bounds fitted = ProjectedBounds(corners, 8, v);
    // Width and height come from the sphere, so they stay constant as the camera turns; only the
    // depth range follows the slice. Pull and push widen it to take in casters outside the slice:
    // z from -5 to 15 with 100 and 25 becomes -105 to 40.
    const float extent = r + boxMargin;
    BoxCorners(boxCorners[i], -extent, extent, -extent, extent, fitted.minimum[2] - pullDistances[cascade],
               fitted.maximum[2] + pushDistances[cascade]);
}

void ShadowSetup::FitCascadeBox(int view, int cascade, int slot, const Vec4& d)
{
    const int i = Index(view, slot);
    // Aiming at -d makes d the +z axis of light space, as in FitCascadeStable, so pull and push
    // act on the same ends in both fits.
    const float origin[3] = {0.0f, 0.0f, 0.0f}, target[3] = {-d.x, -d.y, -d.z}, up[3] = {0.0f, 1.0f, 0.0f};
    BuildLookAt(&lightView[i], origin, target, up);
    VintraMath::Mat44InvertOrtho(lightToWorld[i], lightView[i]);
    const Bounds b = ProjectedBounds(sliceCorners[view][cascade], 8, lightView[i]);
    const float m = boxMargin;
    // The box hugs the slice in all three axes without snapping, so its size changes as the camera
    // turns.
    BoxCorners(boxCorners[i], b.minimum[0] - m, b.maximum[0] + m, b.minimum[1] - m, b.maximum[1] + m,
               b.minimum[2] - pullDistances[cascade], b.maximum[2] + pushDistances[cascade]);
}

void ShadowSetup::BuildCascadeProjection(int view, int slot)
{
    const int i = Index(view, slot);
    const Vec4* const box = boxCorners[i];
    // Corner 0 holds the upper x and y with the first depth, corner 3 the lower x and y, and
    // corner 4 the second depth, as BoxCorners wrote them.
    const float x1 = box[0].x, y1 = box[0].y, z0 = box[0].z;
    const float x0 = box[3].x, y0 = box[3].y, z1 = box[4].z;
    BuildOrthoProjectionReversed(&projection[i], x1, x0, y0, y1, -z0, -z1);
    FinishSlotProjection(view, slot);
}

void ShadowSetup::RefitFarCascade(int view, int slot)
{
    if (!enabled || !targetsReady || !matricesReady || cascadeCount < 1 || view < 0 || view >= kShadowViews)
        return;
    // Together these conditions leave one case, slot 2 with no cone light in a slot, where slot 2
    // is the third cascade.
    if (slot < spotSlotCount || slot > 2 || slot - spotSlotCount != 2)
        return;
    if (!SliceUsable(sliceCorners[view][2]))
        return;
    // Replaces the view matrix and box of the tight fit, so the projection has to be rebuilt after
    // it. That also refreshes the slot's matrices in the scene record, using the atlas placement
    // LayoutAtlas already made.
    FitCascadeStable(view, 2, slot, mainLightDirection);
    BuildCascadeProjection(view, slot);
}

} // namespace Morvek
