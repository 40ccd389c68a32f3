/*
 * Keeps the last few world positions of chosen bones and of their parents and turns them into
 * textured ribbons. A component is created in the owner-sorted list, LoadDef then resolves its
 * bone names to indices, and Restart switches it on. While it is active, Update adds one sample
 * per call and Submit builds quads from the samples held. A requested stop makes Submit shorten
 * the histories until none is left, then switch the component off. The list, the pose source and
 * the stop counter are shared by all components.
 */
#include "fx/boneblur/BoneBlurComp.h"

#include "fx/effects/FxDraw.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Trig.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Morvek {

using VintraMath::V4;

namespace {

constexpr uint32_t kBoneBlurAssetTag = 0x810351E0;   // NameCrc("boneblur_asset")
// Compared with squared lengths, so a vector shorter than about 0.000345 counts as having no
// direction.
constexpr float kBlurEpsilon = 1.1920929e-7f;

// The four texture-coordinate corners a quad interpolates between: the
// bone side from (0, 0) at the newest sample to (1, 0) at the oldest, the
// parent side from (0, 1) to (1, 1).
const V4 kBlurCorners[4] = {V4(0, 0, 0, 0), V4(0, 1, 0, 0), V4(1, 1, 0, 0), V4(1, 0, 0, 0)};

// Lets ListExists answer without calling GetList, which would create the list and load the
// material as a side effect.
bool gBlurListMade = false;

// The list's owner for the program's run: at exit every component left is
// destroyed, then the list; nothing when it was never made.
struct BlurListHolder {
    BoneBlurComp::List* list = nullptr;
    ~BlurListHolder()
    {
        if (list) {
            BoneBlurComp::DestroyAll(*list);
            delete list;
        }
    }
};

const Animation::Controller* ChoreControllerOf(RenID owner)
{
    ChoreManager* chores = AnimationManager::GetChoreManager(owner);
    return chores ? &chores->GetController() : nullptr;
}

// Normalised when longer than the epsilon, else as it is.
V4 BlurNormalised(const V4& v)
{
    // q is the squared length: for (3, 4, 0) it is 25, and RecipSqrt turns that into the factor
    // 0.2.
    const float q = VintraMath::V4Dot3(v, v);
    return q > kBlurEpsilon ? VintraMath::V4Mul(v, VintraMath::V4Splat(VintraMath::RecipSqrt(q))) : v;
}

V4 BlurCross(const V4& a, const V4& b)
{
    return V4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f);
}

// The translation row of (bone × world), row vectors.
V4 BlurWorldTranslation(const VintraMath::Mat44& bone, const VintraMath::Mat44& world)
{
    // Only row 3 of the product is worked out, since a ribbon needs positions and no rotation. A
    // bone at (1, 0, 0) under a world matrix that only moves by (10, 0, 0) gives (11, 0, 0, 1).
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = bone.m[3][0] * world.m[0][c] + bone.m[3][1] * world.m[1][c] + bone.m[3][2] * world.m[2][c] +
                 bone.m[3][3] * world.m[3][c];
    return V4(out[0], out[1], out[2], out[3]);
}

V4 BlurLerp(const V4& a, const V4& b, float t)
{
    return VintraMath::V4Add(a, VintraMath::V4Mul(VintraMath::V4Sub(b, a), VintraMath::V4Splat(t)));
}

uint32_t BlurColour(float alpha) { return fx::FxPackColour(VintraMath::Vec4(1.0f, 1.0f, 1.0f, alpha)); }

// A null entity counts as not suspended.
bool BlurOwnerSuspended(const Ren* entity) { return entity && (entity->flags & kRenFlagSuspended) != 0; }

void PutBlurVertex(const V4& position, const V4& normal, const V4& motion, uint32_t colour, const V4& uv,
                   const V4& streakPoint)
{
    BoneBlurComp::Vertex v;
    for (int k = 0; k < 3; ++k) {
        v.position[k] = position[k];
        v.normal[k] = normal[k];
        v.motion[k] = motion[k];
        v.streak[k] = streakPoint[k];
    }
    v.colour = colour;
    v.uv[0] = uv[0];
    v.uv[1] = uv[1];
    fx::GetFxDraw().vertexBytes(&v, BoneBlurComp::kVertexBytes, v.position);
}

} // namespace

BoneBlurComp::BoneHistory::BoneHistory() { Reset(); }

// maxLength is left alone, so the length set by LoadDef or SetMaxLength outlives a Restart.
void BoneBlurComp::BoneHistory::Reset()
{
    for (int i = 0; i < kMaxSamples; ++i)
        bone[i] = parent[i] = normal[i] = VintraMath::V4Zero();
    count = 0;
}

// The slot is looked up once and kept. The component starts inactive and without histories, so it
// draws nothing until both LoadDef and Restart have run.
BoneBlurComp::BoneBlurComp(RenID ownerRen) : owner(ownerRen), entity(RenGetRecord(ownerRen)) {}

BoneBlurComp::~BoneBlurComp() { active = false; }

BoneBlurComp::List& BoneBlurComp::GetList()
{
    static BlurListHolder holder;
    // Runs once. The material's return value is not kept, because each component draws with the
    // material its own definition names.
    if (!holder.list) {
        holder.list = new List;
        gBlurListMade = true;
        LoadAndWireMaterial(kMaterialName);
    }
    return *holder.list;
}

bool BoneBlurComp::ListExists() { return gBlurListMade; }

BoneBlurComp::PoseSource& BoneBlurComp::Poses()
{
    static PoseSource source = ChoreControllerOf;
    return source;
}

uint32_t& BoneBlurComp::StopCounter()
{
    static uint32_t counter = 0;
    return counter;
}

BoneBlurComp* BoneBlurComp::GetOrCreate(List& list, RenID ren)
{
    if (BoneBlurComp* comp = list.find(ren))
        return comp;
    // The list sorts by the owner read through the pointer, so the constructor must have set it
    // before the insert. From here on the list's destroy functions are what deletes the component.
    auto* comp = new BoneBlurComp(ren);
    list.insert(comp);
    return comp;
}

BoneBlurComp* BoneBlurComp::InitForRen(List& list, RenID ren)
{
    BoneBlurComp* comp = list.find(ren);
    if (comp)
        comp->LoadDef();
    return comp;
}

void BoneBlurComp::DestroyForRen(List& list, RenID ren)
{
    if (BoneBlurComp* comp = list.find(ren)) {
        // The list reads the owner through the pointer it holds, so the component leaves the list
        // while it is still alive.
        list.erase(comp);
        delete comp;
    }
}

void BoneBlurComp::DestroyAll(List& list)
{
    while (!list.empty()) {
        BoneBlurComp* last = list[list.size() - 1];
        list.eraseAt(list.size() - 1);
        delete last;
    }
    list.clear();
}

void BoneBlurComp::UpdateAll(List& list, float dt)
{
    // Written as a negated test so that a NaN step returns too. The size of dt is not used
    // further: trails are sampled per call, not per second, and a paused frame adds no sample.
    if (!(dt > 0.0f))
        return;
    for (BoneBlurComp* comp : list)
        comp->Update();
}

void BoneBlurComp::SubmitAll(List& list)
{
    for (BoneBlurComp* comp : list)
        comp->Submit();
}

void BoneBlurComp::UpdateAll(float dt)
{
    if (ListExists())
        UpdateAll(GetList(), dt);
}

void BoneBlurComp::SubmitAll()
{
    if (ListExists())
        SubmitAll(GetList());
}

void BoneBlurComp::DestroyAll()
{
    if (ListExists())
        DestroyAll(GetList());
}

void BoneBlurComp::LoadDef()
{
    // The owner's own definition counts only when the catalog knows it; any other key falls back
    // to the default definition.
    const uint32_t attributeKey = RenAttribGetAssetKey(owner, kBoneBlurAssetTag);
    const bool hasOwn = attributeKey && AssetCatalog::FindAsset(attributeKey, ASSET_TYPE_BONEBLUR, false);
    if (hasOwn)
        AssetCatalog::PreloadAsset(attributeKey, ASSET_TYPE_BONEBLUR);
    else
        AssetCatalog::PreloadAssetByName(kDefaultDefinition);

    // The preload above comes first, so the definition is requested even when there is no skeleton
    // yet. Returning here leaves the bones and histories of an earlier load as they were.
    const Animation::Controller* controller = Poses()(owner);
    const Animation::Skeleton* skeleton = controller ? controller->GetSkeleton() : nullptr;
    if (!skeleton)
        return;
    uint32_t key = 0;
    if (hasOwn)
        key = attributeKey;
    else if (AssetCatalog::FindAsset(NameCrc(kDefaultDefinition), ASSET_TYPE_BONEBLUR, false))
        key = NameCrc(kDefaultDefinition);
    if (!key)
        return;
    const BoneBlurDef* def = nullptr;
    // The definition is read only while this pin lives. Numbers are copied out and bone names
    // become indices, so no pointer into it is kept.
    AutoLockDefAsset pin(key, int(ASSET_TYPE_BONEBLUR), &def, kAutoLockNone);
    if (!def)
        return;

    material = def->materialName ? LoadMaterial(def->materialName) : nullptr;
    if (material) {
        WireMaterial(material);
        AssetCatalog::PreloadAsset(material->mNameCrc, ASSET_TYPE_MATERIAL);
    } else {
        material = GetColAlphaMaterial();
    }
    streak = def->amountOfBlurStreaking;

    // boneIndices and histories run in parallel: entry i of one belongs to entry i of the other.
    // Names the skeleton does not know are left out of both, so three names with one unknown give
    // two pairs.
    boneIndices.clear();
    histories.clear();
    boneIndices.reserve(def->bonenamesCount);
    histories.reserve(def->bonenamesCount);
    for (uint32_t i = 0; i < def->bonenamesCount; ++i) {
        const char* name = def->bonenames ? def->bonenames[i] : nullptr;
        const int index = name ? skeleton->FindBoneIndexByName(name) : -1;
        if (index >= 0 && index < skeleton->GetBoneCount()) {
            boneIndices.push_back(index);
            histories.emplace_back();
        }
    }
    SetAlpha(def->alpha);
    // A definition length of 50 becomes 30. Zero or less becomes 0, which makes Update hold the
    // count at 0, and nothing is drawn.
    for (BoneHistory& h : histories)
        h.maxLength = def->maxLength > 0 ? std::min(def->maxLength, int32_t(kMaxSamples)) : 0;
}

void BoneBlurComp::SetMaxLength(int32_t length)
{
    for (BoneHistory& h : histories)
        h.maxLength = std::clamp(length, int32_t(0), int32_t(kMaxSamples));
}

void BoneBlurComp::SetAlpha(float alpha) { colour = BlurColour(alpha); }

void BoneBlurComp::Restart()
{
    // The samples still held are kept here, so a trail that was fading grows back from where it
    // is.
    if (stopRequested) {
        stopRequested = false;
        return;
    }
    active = true;
    // Old samples must go, or the first quads would stretch from where the last trail ended.
    for (BoneHistory& h : histories)
        h.Reset();
}

void BoneBlurComp::Update()
{
    if (!active || BlurOwnerSuspended(entity))
        return;
    const Animation::Controller* controller = Poses()(owner);
    const Animation::Skeleton* skeleton = controller ? controller->GetSkeleton() : nullptr;
    if (!skeleton)
        return;
    const LocationComp* location = RenGetMatrix(owner);
    const VintraMath::Mat44 world = location ? location->matrix : VintraMath::Mat44();
    const int boneCount = skeleton->GetBoneCount();
    const int* parents = skeleton->GetParents();

    for (size_t i = 0; i < histories.size() && i < boneIndices.size(); ++i) {
        const int b = boneIndices[i];
        V4 p = VintraMath::V4Zero(), q = VintraMath::V4Zero();
        if (b >= 0 && b < boneCount) {
            VintraMath::Mat44 m;
            controller->GetBoneModelSpaceMatrix(b, m);
            p = BlurWorldTranslation(m, world);
            const int parent = parents ? parents[b] : -1;
            if (parent >= 0 && parent < boneCount) {
                controller->GetBoneModelSpaceMatrix(parent, m);
                q = BlurWorldTranslation(m, world);
            }
        }
        BoneHistory& h = histories[i];
        // Runs from the oldest slot down, so each sample is copied before it is overwritten. The
        // one in slot 29 drops out and slot 0 is free for the new one.
        for (int k = kMaxSamples - 1; k > 0; --k) {
            h.bone[k] = h.bone[k - 1];
            h.parent[k] = h.parent[k - 1];
            h.normal[k] = h.normal[k - 1];
        }
        h.bone[0] = p;
        h.parent[0] = q;
        // d1 points from the new bone position back to the previous one and d2 from the bone to
        // its parent. Their cross product is perpendicular to the ribbon at this sample.
        const V4 d1 = BlurNormalised(VintraMath::V4Sub(h.bone[1], p));
        const V4 d2 = BlurNormalised(VintraMath::V4Sub(q, p));
        const V4 c = BlurCross(d2, d1);
        // A bone that stands still, or moves along the line to its parent, has no usable cross
        // product. The vector from bone to parent takes its place, not normalised.
        h.normal[0] = VintraMath::V4Dot3(c, c) > kBlurEpsilon ? BlurNormalised(c) : VintraMath::V4Sub(q, p);
        // With a maxLength of 3 the count goes 1, 2, 3, 3. A maxLength lowered in between cuts the
        // count here, at the next sample.
        h.count = std::min(std::max(h.count + 1, 0), h.maxLength);
    }
}

void BoneBlurComp::Submit()
{
    if (!active || BlurOwnerSuspended(entity))
        return;
    if (stopRequested) {
        // Update keeps adding a sample while a trail stops, so taking one away only holds the
        // length; the second one on even counts shrinks it. A lone trail of 3 samples, starting on
        // an odd count, is left with 2, 1, 1 and then 0 after four frames.
        const uint32_t counter = ++StopCounter();
        bool anyLeft = false;
        for (BoneHistory& h : histories) {
            h.count = std::max(h.count - 1, 0);
            if (counter % 2 == 0)
                h.count = std::max(h.count - 1, 0);
            anyLeft = anyLeft || h.count > 0;
        }
        // The component stays in the list, switched off, and can be started again with Restart.
        if (!anyLeft) {
            active = false;
            stopRequested = false;
            return;
        }
    }
    fx::FxDraw& draw = fx::GetFxDraw();
    // The samples are already world positions, so no further transform may apply.
    draw.setMatrixIdentity();
    for (const BoneHistory& h : histories) {
        // Each quad spans two neighbouring samples: three samples make two quads, and one sample
        // or none makes nothing.
        const int s = h.count - 1;
        if (s <= 0)
            continue;
        fx::FxBatch batch;
        batch.name = "bone blur";
        batch.primitive = kPrimitiveQuads;
        batch.format = kVertexFormat;
        batch.vertices = uint32_t(4 * s);
        batch.primitives = uint32_t(s);
        batch.material = material;
        const uint32_t handle = draw.begin(batch);
        if (!handle)
            continue;
        const V4* A = h.bone;
        const V4* B = h.parent;
        const V4* N = h.normal;
        // The motion between the two newest samples is written to all vertices of its side, older
        // ones included.
        const V4 dA = VintraMath::V4Sub(A[0], A[1]);
        const V4 dB = VintraMath::V4Sub(B[0], B[1]);
        const V4 amount = VintraMath::V4Splat(streak);
        // The streak line starts between the two newest positions and ends at the newest. With a
        // streak of 0.9, A[1] at 0 and A[0] at 10, it runs from 9 at the newest end of the ribbon
        // to 10 at the oldest.
        const V4 PA = VintraMath::V4Add(A[1], VintraMath::V4Mul(dA, amount));
        const V4 PB = VintraMath::V4Add(B[1], VintraMath::V4Mul(dB, amount));
        for (int k = 0; k < s; ++k) {
            // With two quads the borders are 0, 0.5 and 1. Quad k ends with the same values as
            // quad k + 1 starts with, which leaves no seam.
            const float t0 = float(k) / float(s), t1 = float(k + 1) / float(s);
            const V4 uv0A = BlurLerp(kBlurCorners[0], kBlurCorners[3], t0);
            const V4 uv0B = BlurLerp(kBlurCorners[1], kBlurCorners[2], t0);
            const V4 uv1A = BlurLerp(kBlurCorners[0], kBlurCorners[3], t1);
            const V4 uv1B = BlurLerp(kBlurCorners[1], kBlurCorners[2], t1);
            const V4 s0A = BlurLerp(PA, A[0], t0), s0B = BlurLerp(PB, B[0], t0);
            const V4 s1A = BlurLerp(PA, A[0], t1), s1B = BlurLerp(PB, B[0], t1);
            // c0 (A[k]), c1 (B[k]), c2 (B[k+1]), c3 (A[k+1]) as the triangles c0 c1 c2 and c3 c0 c2.
            PutBlurVertex(A[k], N[k], dA, colour, uv0A, s0A);
            PutBlurVertex(B[k], N[k], dB, colour, uv0B, s0B);
            PutBlurVertex(B[k + 1], N[k + 1], dB, colour, uv1B, s1B);
            PutBlurVertex(A[k + 1], N[k + 1], dA, colour, uv1A, s1A);
            PutBlurVertex(A[k], N[k], dA, colour, uv0A, s0A);
            PutBlurVertex(B[k + 1], N[k + 1], dB, colour, uv1B, s1B);
        }
        draw.end(handle);
    }
}

BoneBlurComp* GetBoneBlurComp(RenID ren) { return BoneBlurComp::ListExists() ? BoneBlurComp::GetList().find(ren) : nullptr; }

// The asset argument is not used, since LoadDef reads the attribute from the owner itself.
void BoneBlurManager::CreateComp(uint32_t ren, int32_t) { BoneBlurComp::GetOrCreate(BoneBlurComp::GetList(), ren); }

void BoneBlurManager::InitComp(uint32_t ren)
{
    if (BoneBlurComp::ListExists())   // no list, no component
        BoneBlurComp::InitForRen(BoneBlurComp::GetList(), ren);
}

BoneBlurManager* gpBoneBlurManager = nullptr;

} // namespace Morvek
