// Construction of a cloth piece's particle system from the named sub-mesh of
// its owner's model: the particles of the strip's used vertices, their
// classes and bones, the triangles with their neighbours, the springs, the
// initial pose and normals, and the renderer's data for the sub-mesh.
#include "simulation/cloth/ClothSkinPart.h"

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace Morvek {

namespace {

constexpr jov::AllocCategory kClothArrayCategory = 3;
// Both the largest sub-mesh palette accepted and the capacity assumed for the local palette built
// from it. A vertex names its bone in one byte, so it could not reach past 256 entries anyway.
constexpr uint32_t kClothMaxPaletteEntries = 256;
// Serves two tests: corners closer than this are welded, and a triangle with a rest edge shorter
// than this is excluded from the simulation.
constexpr float kClothShortEdge = 1e-4f;

// Vertex usage bits as the cloth reads them.
constexpr uint16_t kClothUsagePosition = 0x1, kClothUsageBlendWeights = 0x2, kClothUsageBlendIndices = 0x4,
                   kClothUsageNormal = 0x8, kClothUsageTexCoord = 0x20, kClothUsageChannel = 0x4000;

// The memory is zero-filled and no constructor runs, so T must be usable with all its bytes zero.
// A count of 0 gives null, which is fine for loops bounded by the same count.
template <class T>
T* ClothTaskArray(uint32_t count)
{
    if (count == 0)
        return nullptr;
    void* block = jov_alloc(128, sizeof(T) * count, kClothArrayCategory, "", "", 0);
    std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

using VintraMath::Vec4;

// Widens a half float by moving its exponent from bias 15 to bias 127: 0x1C000 is 112 << 10. For
// 1.0, 0x3C00 + 0x1C000 = 0x1FC00, and shifted left by 13 that is 0x3F800000. Zero skips the
// rebias, which would otherwise turn it into a small nonzero number, and keeps its sign.
float ClothHalf(uint16_t h)
{
    uint32_t bits = uint32_t(h & 0x8000) << 16;
    if ((h & 0x7FFF) != 0)
        bits |= (uint32_t(h & 0x7FFF) + 0x1C000) << 13;
    return std::bit_cast<float>(bits);
}

// Copies the bytes instead of casting the pointer, since an element's offset in the vertex need
// not suit T's alignment.
template <class T>
T ClothRead(const uint8_t* p, int i)
{
    T value;
    std::memcpy(&value, p + i * sizeof(T), sizeof(T));
    return value;
}

// The sizes must agree with what ClothDecode reads for the same type, because the bounds check in
// ClothVertexSource::At rests on them. An unknown type has size 0 and decodes to zeros.
uint32_t ClothElementBytes(uint32_t type)
{
    switch (type) {
    case 0: return 4;
    case 1: return 8;
    case 2: return 12;
    case 3: return 16;
    case 4: case 5: case 8: return 4;
    case 6: case 9: case 11: return 4;
    case 7: case 10: case 12: return 8;
    case 13: return 4;
    case 14: return 4;
    case 15: return 8;
    default: return 0;
    }
}

// Components that a type does not carry stay 0, w included; there is no default of 1.
Vec4 ClothDecode(uint32_t type, const uint8_t* p)
{
    Vec4 r(0.0f, 0.0f, 0.0f, 0.0f);
    float* o = &r.x;
    switch (type) {
    case 0: case 1: case 2: case 3:
        for (uint32_t i = 0; i <= type; ++i)
            o[i] = ClothRead<float>(p, int(i));
        break;
    case 4: case 8:
        for (int i = 0; i < 4; ++i)
            o[i] = float(p[i]) / 255.0f;
        break;
    case 5:
        for (int i = 0; i < 4; ++i)
            o[i] = float(p[i]);
        break;
    case 6: case 7:
        for (int i = 0; i < (type == 6 ? 2 : 4); ++i)
            o[i] = float(ClothRead<int16_t>(p, i));
        break;
    case 9: case 10:
        for (int i = 0; i < (type == 9 ? 2 : 4); ++i)
            o[i] = float(ClothRead<int16_t>(p, i)) / 32767.0f;
        break;
    case 11: case 12:
        for (int i = 0; i < (type == 11 ? 2 : 4); ++i)
            o[i] = float(ClothRead<uint16_t>(p, i)) / 65535.0f;
        break;
    // Three signed fields packed in 32 bits: x in the low 11, y in the next 11, z in the top 10.
    // Shifting a field up to bit 31 and back down copies its sign bit, so 0x3FF gives 1023 / 1023
    // = 1 and 0x7FF gives -1 / 1023.
    case 13: {
        const uint32_t w = ClothRead<uint32_t>(p, 0);
        const auto extend = [](uint32_t v, int bits) { return int32_t(v << (32 - bits)) >> (32 - bits); };
        r.x = float(extend(w & 0x7FF, 11)) / 1023.0f;
        r.y = float(extend((w >> 11) & 0x7FF, 11)) / 1023.0f;
        r.z = float(int32_t(w) >> 22) / 511.0f;
        break;
    }
    case 14: case 15:
        for (int i = 0; i < (type == 14 ? 2 : 4); ++i)
            o[i] = ClothHalf(ClothRead<uint16_t>(p, i));
        break;
    default:
        break;
    }
    return r;
}

// The seven entries from a list of elements: the last match of each usage with usage index 0.
void ClothReadLayout(ClothVertexLayout& layout, VertexElement* const* elements, uint32_t count)
{
    // Clearing first means a usage that the elements lack keeps its default entry rather than one
    // from an earlier read.
    layout = ClothVertexLayout{};
    for (uint32_t i = 0; i < count; ++i) {
        const VertexElement* e = elements ? elements[i] : nullptr;
        if (!e || e->usageIndex != 0)
            continue;
        const auto take = [&](int entry, uint32_t offset) {
            layout.mEntries[entry] = ClothVertexLayout::Element{offset, e->stream, e->type, true};
        };
        switch (e->usageBits) {
        case kClothUsagePosition: take(ClothVertexLayout::kPosition, e->offset); break;
        case kClothUsageNormal: take(ClothVertexLayout::kNormal, e->offset); break;
        case kClothUsageTexCoord: take(ClothVertexLayout::kTexCoord, e->offset); break;
        case kClothUsageBlendWeights: take(ClothVertexLayout::kBlendWeights, e->offset); break;
        case kClothUsageBlendIndices: take(ClothVertexLayout::kBlendIndices, e->offset); break;
        // One element feeds two entries: A at its start and B one float further on.
        case kClothUsageChannel:
            take(ClothVertexLayout::kChannelA, e->offset);
            take(ClothVertexLayout::kChannelB, e->offset + 4u);
            break;
        default: break;
        }
    }
}

// The locked streams of the sub-mesh and the reads of one vertex's elements.
struct ClothVertexSource {
    const uint8_t* base[2] = {};
    uint32_t stride[2] = {};
    uint32_t count[2] = {};

    // Null when the stream is not 0 or 1, was not locked, is too short for the vertex, or when the
    // bytes would run past the end of the vertex. The readers turn null into zeros, so a lacking
    // element never stops the construction.
    const uint8_t* At(const ClothVertexLayout::Element& e, uint32_t vertex, uint32_t bytes) const
    {
        if (e.mStream > 1 || !base[e.mStream] || vertex >= count[e.mStream] || e.mOffset + bytes > stride[e.mStream])
            return nullptr;
        return base[e.mStream] + size_t(vertex) * stride[e.mStream] + e.mOffset;
    }
    Vec4 Decode(const ClothVertexLayout::Element& e, uint32_t vertex) const
    {
        const uint8_t* p = At(e, vertex, ClothElementBytes(e.mType));
        return p ? ClothDecode(e.mType, p) : Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // The first value of an element: the cloth channel's B lies 4 bytes into
    // its element, so only that one float need be inside the vertex.
    float DecodeFirst(const ClothVertexLayout::Element& e, uint32_t vertex) const
    {
        // Types 0 to 3 are plain floats. Take a two-float element at offset 12 in a 20-byte
        // vertex: B starts at 16, and asking for the full 8 bytes would end at 24 and be refused,
        // while the 4 bytes needed end exactly at 20.
        if (e.mType <= 3) {
            const uint8_t* p = At(e, vertex, 4);
            return p ? ClothRead<float>(p, 0) : 0.0f;
        }
        return Decode(e, vertex).x;
    }
    // Gives raw bytes for weights and bone indices, without scaling. Element types other than the
    // three four-byte ones yield zeros.
    void Bytes(const ClothVertexLayout::Element& e, uint32_t vertex, uint8_t out[4]) const
    {
        std::memset(out, 0, 4);
        const uint8_t* p = (e.mType == 4 || e.mType == 5 || e.mType == 8) ? At(e, vertex, 4) : nullptr;
        if (p)
            std::memcpy(out, p, 4);
    }
};

// Entry j closes a triangle with the two entries before it, so j must be at least 2. A repeated
// index marks a degenerate triangle: in 4, 5, 5, 6, 7 just the last entry gives one, (5, 6, 7).
// The alternating winding of a strip is not corrected here; the orientation pass does that.
bool ClothStripTriangle(const uint16_t* indices, uint32_t j, uint32_t corners[3])
{
    corners[0] = indices[j - 2];
    corners[1] = indices[j - 1];
    corners[2] = indices[j];
    return corners[0] != corners[1] && corners[1] != corners[2] && corners[0] != corners[2];
}

} // namespace

// The definition is read first because the construction depends on tuning members such as the
// binding thresholds, the weld switch and the spring coefficients.
void ClothSkinPart::Setup(const Def::BlockHandle& definition)
{
    ReadDefinition(definition);
    ConstructFromSubMesh(definition);
}

// Failure is reported through the piece's mFailed, not by a return value. The checks that can fail
// all come before the first particle array is allocated, so the later passes rely on valid strip
// indices and have no failure path. Those passes build on each other: particles, triangles, pose,
// welding, orientation, neighbours, orphans, springs, normals.
void ClothSkinPart::ConstructFromSubMesh(const Def::BlockHandle& definition)
{
    ClothPiece& piece = *mPiece;
    const auto fail = [&piece] { piece.mFailed = true; };

    const Def::FieldHandle nameField = definition["mSubMeshName"];
    if (nameField.IsEmpty())
        return fail();
    // A field that is present but not a string, or that holds a null string, counts as an empty
    // name; only an empty field fails at once.
    const char* name = nameField.mKind == Def::DT_STRING && nameField.mData ? *static_cast<char* const*>(nameField.mData) : nullptr;
    if (!name)
        name = "";

    // Any null link from the owner to the model leaves model null. The search below then does not
    // run and the index stays -1, which is the failure case.
    Ren* ren = piece.mOwner ? RenGetRecord(piece.mOwner) : nullptr;
    ModelInstance* instance = ren && ren->display ? ren->display->modelInstance : nullptr;
    Model* model = instance ? instance->lodModels[0] : nullptr;
    const uint32_t wanted = NameCrc(name);
    mSubMeshIndex = -1;
    for (int i = 0; model && i < model->meshCount; ++i)
        if (model->meshes[i].submeshNameCrc == wanted) {
            mSubMeshIndex = i;
            break;
        }
    // Does not return yet, so that a failed piece still records the name and CRC of the sub-mesh
    // it was looking for.
    if (mSubMeshIndex < 0)
        fail();
    std::snprintf(mSubMeshName, sizeof mSubMeshName, "%.62s", name);
    mSubMeshNameCrc = NameCrc(mSubMeshName);
    if (piece.mFailed)
        return;

    ModelMesh& mesh = model->meshes[mSubMeshIndex];
    if (!mesh.vertexBuffers || mesh.vertexBufferCount < 1 || !mesh.vertexBuffers[0])
        return fail();
    VertexBuffer* streams[2] = {mesh.vertexBuffers[0], mesh.vertexBufferCount > 1 ? mesh.vertexBuffers[1] : nullptr};

    // The strip and the palette must fit what they index; checked before
    // anything is handed to the renderer, so that a refused sub-mesh leaves nothing behind.
    const uint32_t vertexCount = streams[0]->vertexCount;
    IndexBuffer* indexBuffer = mesh.indexBuffer;
    const uint32_t indexCount = indexBuffer ? indexBuffer->NumIndices : 0;
    const uint32_t paletteSize = mesh.bonePalette ? uint32_t(mesh.boneCount > 0 ? mesh.boneCount : 0) : 0;
    if (paletteSize > kClothMaxPaletteEntries) {
        std::fprintf(stderr, "cloth \"%s\": a bone palette of %u entries (more than %u) is not simulated\n", mSubMeshName,
                     paletteSize, kClothMaxPaletteEntries);
        return fail();
    }
    // The strip stays locked until the triangle pass has read it a second time, so each exit
    // before that has to call unlockIndices. With no indices nothing is locked, and the helper
    // does nothing.
    void* lockedIndices = nullptr;
    if (indexCount > 0 && !indexBuffer->Lock(0, 0, &lockedIndices, 0))
        return fail();
    const uint16_t* indices = static_cast<const uint16_t*>(lockedIndices);
    const auto unlockIndices = [&] {
        if (indexCount > 0)
            indexBuffer->Unlock();
    };
    // An index that passes here can address the vertex map below, which has exactly vertexCount
    // entries, without another check.
    for (uint32_t j = 0; j < indexCount; ++j)
        if (indices[j] >= vertexCount) {
            std::fprintf(stderr, "cloth \"%s\": strip index %u is past the sub-mesh's %u vertices\n", mSubMeshName,
                         unsigned(indices[j]), vertexCount);
            unlockIndices();
            return fail();
        }

    auto* renderData = new ClothRenderData;
    ClothRenderData::Init(renderData, mesh.uniqueSubmeshNameCrc, streams, mesh.vertexDeclaration);
    // Until the instance accepts the render data, this function owns it and must release and
    // delete it. After that it is not freed here.
    if (renderData->noRing || !ModelInstance::AddClothRenderData(instance, renderData)) {
        ClothRenderData::Release(renderData);
        delete renderData;
        unlockIndices();
        return fail();
    }
    const VertexFormat* packed = renderData->vertexFormat;
    ClothReadLayout(mDrawLayout, packed ? packed->elements : nullptr, packed ? packed->count : 0);
    // The entry just added is the last one, so its index is the count less one.
    mDrawCallbackIndex = int32_t(ModelInstance::ClothObjectCount(instance)) - 1;

    ApplyClothLevel();

    // Strip pass: the vertices of non-degenerate triangles become particles, in vertex order.
    struct MapEntry {
        uint8_t used;
        int32_t particle;
    };
    // Maps a sub-mesh vertex to its particle, with -1 for vertices that no real triangle uses. If
    // just vertices 2, 5 and 7 are used, they become particles 0, 1 and 2.
    std::vector<MapEntry> map(vertexCount, MapEntry{0, -1});
    uint32_t triangles = 0, corners[3];
    for (uint32_t j = 2; j < indexCount; ++j)
        if (ClothStripTriangle(indices, j, corners)) {
            for (uint32_t c : corners)
                map[c].used = 1;
            ++triangles;
        }
    uint32_t particles = 0;
    for (MapEntry& entry : map)
        if (entry.used)
            entry.particle = int32_t(particles++);
    mParticleCount = particles;
    mTriangleCount = triangles;
    mParticles = ClothTaskArray<ClothParticle>(particles);
    mParticleHot = ClothTaskArray<ClothParticleHotData>(particles);

    // Vertex pass.
    ClothVertexLayout source;
    ClothReadLayout(source, mesh.vertexElements, uint32_t(mesh.vertexElementCount > 0 ? mesh.vertexElementCount : 0));
    ClothVertexSource vertices;
    void* lockedStreams[2] = {};
    // A stream that cannot be locked keeps a null base, so its elements read as zeros.
    for (int s = 0; s < 2; ++s)
        if (streams[s] && streams[s]->Lock(0, streams[s]->vertexCount * streams[s]->stride, &lockedStreams[s], 0)) {
            vertices.base[s] = static_cast<const uint8_t*>(lockedStreams[s]);
            vertices.stride[s] = streams[s]->stride;
            vertices.count[s] = streams[s]->vertexCount;
        }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        if (!map[v].used)
            continue;
        const uint32_t n = uint32_t(map[v].particle);
        ClothParticle& p = mParticles[n];
        ClothParticleHotData& hot = mParticleHot[n];
        p.mHot = &hot;
        p.mVertexIndex = int32_t(v);
        const Vec4 position = vertices.Decode(source.mEntries[ClothVertexLayout::kPosition], v);
        p.mRestPosition = Vec4(position.x, position.y, position.z, 0.0f);
        Vec4 normal = vertices.Decode(source.mEntries[ClothVertexLayout::kNormal], v);
        normal.w = 0.0f;
        const float lengthSq = ClothDot3(normal, normal);
        const float length = lengthSq > 0.0f ? std::sqrt(lengthSq) : 0.0f;
        // A normal whose length is not within 0.5 of 1 is taken as unusable and replaced by
        // straight up. A lacking normal has length 0 and falls here, while one of length 1.2 is
        // kept and normalised. The replacement also keeps the reciprocal square root below away
        // from zero.
        if (std::fabs(length - 1.0f) > 0.5f)
            normal = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
        const float r = ClothRsqrt(ClothDot3(normal, normal));
        p.mNormal = Vec4(normal.x * r, normal.y * r, normal.z * r, normal.w * r);
        p.mRestNormal = Vec4(p.mNormal.x, p.mNormal.y, p.mNormal.z, 0.0f);
        const Vec4 uv = vertices.Decode(source.mEntries[ClothVertexLayout::kTexCoord], v);
        p.mTexCoord[0] = uv.x;
        p.mTexCoord[1] = uv.y;
        uint8_t weights[4], bones[4];
        vertices.Bytes(source.mEntries[ClothVertexLayout::kBlendWeights], v, weights);
        vertices.Bytes(source.mEntries[ClothVertexLayout::kBlendIndices], v, bones);
        for (int k = 0; k < 4; ++k) {
            // A bone byte past the palette gets weight 0 on entry 0, so it adds no influence. The
            // other weights are not rescaled to make up for it. A weight byte of 51 becomes 0.2.
            if (bones[k] >= paletteSize) {
                p.mBones[k] = 0;
                p.mBoneWeights[k] = 0.0f;
            } else {
                p.mBones[k] = mesh.bonePalette[bones[k]];
                p.mBoneWeights[k] = float(weights[k]) / 255.0f;
            }
        }
        hot.mFlags = 0;
        p.mBindingValue = vertices.DecodeFirst(source.mEntries[ClothVertexLayout::kChannelA], v);
        // The freeze threshold is tested first, so a particle is fixed or bound, never both from
        // here. With thresholds of 0.9 and 0.5, a value of 0.95 is fixed, 0.7 is bound and 0.3
        // gets neither flag.
        if (p.mBindingValue >= mBindingFreezeThreshold)
            hot.mFlags |= kClothParticleFixed;
        else if (p.mBindingValue >= mBindingSkinningThreshold)
            hot.mFlags |= kClothParticleBound;
        float channelB = vertices.DecodeFirst(source.mEntries[ClothVertexLayout::kChannelB], v);
        // Written as a negated test so that NaN becomes 0 too. With the upper clamp below, this
        // keeps the float inside the range where conversion to uint32_t is defined. The flags are
        // stored as a number: 257.0 is 0x101, which sets the flags for bits 0x1 and 0x100.
        if (!(channelB > 0.0f))
            channelB = 0.0f;
        const uint32_t bits = channelB >= 4294967296.0f ? 0xFFFFFFFFu : uint32_t(channelB);
        if (bits & 0x1)
            hot.mFlags |= kClothParticleSelfCollide;
        if (bits & 0x2)
            hot.mFlags |= kClothParticleVertexFlag1;
        if (bits & 0x100)
            hot.mFlags |= kClothParticleVertexFlag8;
    }
    for (int s = 0; s < 2; ++s)
        if (lockedStreams[s])
            streams[s]->Unlock();

    // Triangle pass.
    mTriangles = triangles ? new ClothTriangle[triangles]() : nullptr;
    mTriangleHot = triangles ? new ClothTriangleHotData[triangles]() : nullptr;
    // Has to skip the same strip entries as the counting pass, hence the shared test; otherwise t
    // would run past the arrays. The corners are kept in both the triangle and its hot data, and
    // later changes must update both.
    for (uint32_t j = 2, t = 0; j < indexCount; ++j) {
        if (!ClothStripTriangle(indices, j, corners))
            continue;
        ClothTriangle& tri = mTriangles[t];
        tri.mHot = &mTriangleHot[t];
        for (int k = 0; k < 3; ++k)
            tri.mCorner[k] = tri.mHot->mCorners[k] = map[corners[k]].particle;
        ++t;
    }
    map.clear();
    unlockIndices();

    // Local bone palette.
    const AnimationComp* animation = piece.mAnimation;
    ChoreManager* chores = animation ? animation->choreManager : nullptr;
    const Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
    const int skeletonBones = skeleton ? skeleton->GetBoneCount() : 0;
    // Collects the skeleton bones the particles name and rewrites mBones from skeleton indices to
    // positions in that list. Bones 12, 40, 12 give the palette {12, 40} and the locals 0, 1, 0. A
    // bone with weight 0 takes an entry as well. One beyond the skeleton, or found when the
    // palette is full, falls back to local 0. Without a skeleton the count stays 0.
    mBoneCount = 0;
    for (uint32_t n = 0; n < particles; ++n)
        for (int k = 0; k < 4; ++k) {
            const int32_t s = mParticles[n].mBones[k];
            uint32_t local = 0;
            while (local < mBoneCount && mBonePalette[local] != s)
                ++local;
            if (local == mBoneCount) {
                if (s < skeletonBones && mBoneCount < kClothMaxPaletteEntries)
                    mBonePalette[mBoneCount++] = s;
                else
                    local = 0;
            }
            mParticles[n].mBones[k] = int32_t(local);
        }
    mBoneMatrices = ClothTaskArray<VintraMath::Mat44>(mBoneCount);
    mBoneRotations = ClothTaskArray<Vec4>(mBoneCount);
    mBoneTranslations = ClothTaskArray<Vec4>(mBoneCount);
    mSkinParams = ClothTaskArray<ClothSkinPartParams>(1);

    // Pose: until the skinning stage poses the particles, they stand at their
    // rest positions in the owner's placement.
    const LocationComp* location = RenGetLocationComp(ren);
    const VintraMath::Mat44 world = location ? location->matrix : VintraMath::Mat44();
    for (uint32_t n = 0; n < particles; ++n) {
        ClothParticle& p = mParticles[n];
        // The point goes in with w = 1 so that the placement's translation applies, and w is
        // cleared afterwards because stored positions keep it at 0.
        Vec4 at = ClothTransformPoint(Vec4(p.mRestPosition.x, p.mRestPosition.y, p.mRestPosition.z, 1.0f), world);
        at.w = 0.0f;
        p.mSkinnedPosition = at;
        p.mSkinnedNormal = ClothTransformDirection(p.mRestNormal, world);
        p.mHot->mPos = at;
    }
    // One reset run of the skinning program puts every particle on its skin.
    PoseNow(1, 1.0f / 30.0f);
    for (uint32_t n = 0; n < particles; ++n)
        mParticles[n].mDrawPosition = mParticleHot[n].mPos;  // the initial normals read the draw positions
    // Each particle starts as its own matrix index, so the welding below and the bend springs can
    // use mMatrixIndex as a particle index.
    for (uint32_t n = 0; n < particles; ++n) {
        mParticleHot[n].mWeldTarget = 0;
        mParticleHot[n].mMatrixIndex = n;
    }

    // Weld coincident corners into the first particle found.
    if (mVurorWeldVerts)
        for (uint32_t t = 0; t < triangles; ++t)
            for (int k = 0; k < 3; ++k) {
                const int32_t a = mTriangleHot[t].mCorners[k];
                for (uint32_t u = 0; u < triangles; ++u) {
                    if (u == t)
                        continue;
                    for (int m = 0; m < 3; ++m) {
                        const int32_t b = mTriangleHot[u].mCorners[m];
                        if (b == a || ClothLength3(ClothSub(mParticleHot[a].mPos, mParticleHot[b].mPos)) >= kClothShortEdge)
                            continue;
                        mParticleHot[b].mWeldTarget = mParticleHot[a].mMatrixIndex;
                        mTriangleHot[u].mCorners[m] = int32_t(mParticleHot[a].mMatrixIndex);
                        mTriangles[u].mCorner[m] = mTriangles[t].mCorner[k];
                    }
                }
            }

    // Triangle preparation: reset, rest data, orientation, sizes and neighbours.
    for (uint32_t n = 0; n < particles; ++n) {
        ClothParticle& p = mParticles[n];
        ClothParticleHotData& hot = mParticleHot[n];
        hot.mFlags &= ~kClothParticleOrphan;
        p.mPrevPosition = Vec4(hot.mPos.x, hot.mPos.y, hot.mPos.z, p.mPrevPosition.w);
        hot.mVel = Vec4(0.0f, 0.0f, 0.0f, hot.mVel.w);
        p.mPrevVelocity = Vec4(0.0f, 0.0f, 0.0f, p.mPrevVelocity.w);
        p.mPrevSkinnedPosition = Vec4(p.mSkinnedPosition.x, p.mSkinnedPosition.y, p.mSkinnedPosition.z, p.mPrevSkinnedPosition.w);
        p.mSize = 0.0f;
        p.mFreezeMarker = 0;
        hot.mRestorationWeight = 1.0f;
    }
    mMaxEdgeReach = 0.0f;
    const auto rest = [this](int32_t particle) -> const Vec4& { return mParticles[particle].mRestPosition; };
    // Edge e runs from corner e to corner (e + 1) % 3, which leaves corner (e + 2) % 3 opposite.
    // Neighbours, marks and springs all follow this numbering. Lengths come from the rest
    // positions, not from the pose.
    const auto edgeLengths = [&](ClothTriangle& tri) {
        for (int e = 0; e < 3; ++e)
            tri.mEdgeLength[e] = ClothLength3(ClothSub(rest(tri.mCorner[(e + 1) % 3]), rest(tri.mCorner[e])));
    };
    for (uint32_t t = 0; t < triangles; ++t) {
        ClothTriangle& tri = mTriangles[t];
        edgeLengths(tri);
        // Exclusion keeps very short edges out of the stretch springs, which store 1 / length.
        // Triangles with two corners welded together drop out here as well, since the edge between
        // them has length 0.
        const bool excluded = tri.mEdgeLength[0] < kClothShortEdge || tri.mEdgeLength[1] < kClothShortEdge ||
                              tri.mEdgeLength[2] < kClothShortEdge;
        tri.mHot->mExcluded = excluded ? 1 : 0;
        if (excluded)
            continue;
        // Gives all triangles a winding that fits the vertex normals, by a vote of the three
        // corners. For corners (0,0,0), (1,0,0), (0,1,0), n is (0,0,-1); normals along +z disagree
        // with it and the order stays. Normals along -z would agree and swap the last two corners.
        // The face normals computed later use the opposite product and so point to the side of the
        // majority.
        const Vec4 n = ClothCross(ClothSub(rest(tri.mCorner[2]), rest(tri.mCorner[0])),
                                  ClothSub(rest(tri.mCorner[1]), rest(tri.mCorner[0])));
        int agreeing = 0;
        for (int k = 0; k < 3; ++k)
            agreeing += ClothDot3(mParticles[tri.mCorner[k]].mNormal, n) > 0.0f ? 1 : 0;
        if (agreeing >= 2) {
            std::swap(tri.mCorner[1], tri.mCorner[2]);
            std::swap(tri.mHot->mCorners[1], tri.mHot->mCorners[2]);
            // The swap changes which corners edges 0 and 2 join, so the lengths must be taken
            // again.
            edgeLengths(tri);
        }
    }
    const auto hasCorner = [](const ClothTriangle& tri, int32_t particle) {
        return tri.mCorner[0] == particle || tri.mCorner[1] == particle || tri.mCorner[2] == particle;
    };
    // A separate loop, because neighbours are stored by edge number and a later swap of corners
    // would make those numbers wrong.
    for (uint32_t t = 0; t < triangles; ++t) {
        ClothTriangle& tri = mTriangles[t];
        tri.mLongestEdge = std::fmax(tri.mEdgeLength[0], std::fmax(tri.mEdgeLength[1], tri.mEdgeLength[2]));
        const bool excluded = tri.mHot->mExcluded != 0;
        for (int k = 0; k < 3; ++k) {
            ClothParticle& p = mParticles[tri.mCorner[k]];
            if (tri.mLongestEdge > p.mSize) {
                p.mSize = tri.mLongestEdge + mParticleSizeMargin;
                // An excluded triangle can still enlarge its corners' size, but it does not count
                // towards the overall reach.
                if (p.mSize > mMaxEdgeReach && !excluded)
                    mMaxEdgeReach = p.mSize;
            }
        }
        for (int e = 0; e < 3; ++e) {
            // These defaults remain for a border edge and for the edges of an excluded triangle;
            // the bend walk recognises them by the null neighbour.
            tri.mNeighbour[e] = nullptr;
            tri.mNeighbourEdge[e] = -1;
            tri.mOpposite[e][0] = tri.mOpposite[e][1] = nullptr;
            tri.mBendLengthSq[e] = tri.mBendLength[e] = 0.0f;
            if (excluded)
                continue;
            const int32_t a = tri.mCorner[e], b = tri.mCorner[(e + 1) % 3];
            // Takes the first other triangle that has both ends of the edge, so an edge used by
            // three triangles still gets one neighbour per side.
            for (uint32_t u = 0; u < triangles; ++u) {
                ClothTriangle& other = mTriangles[u];
                if (u == t || other.mHot->mExcluded || !hasCorner(other, a) || !hasCorner(other, b))
                    continue;
                // Finds the edge's number in the other triangle, in either direction, and that
                // triangle's corner off the edge. For (0, 1, 2) and edge 1, the neighbour (2, 1,
                // 3) gives shared = 0 and far = 2, so the bend length is the rest distance between
                // particles 0 and 3.
                int shared = 0, far = 0;
                for (int f = 0; f < 3; ++f) {
                    const int32_t c = other.mCorner[f], d = other.mCorner[(f + 1) % 3];
                    if ((c == a && d == b) || (c == b && d == a))
                        shared = f;
                    if (other.mCorner[f] != a && other.mCorner[f] != b)
                        far = f;
                }
                ClothParticle& mine = mParticles[tri.mCorner[(e + 2) % 3]];
                ClothParticle& theirs = mParticles[other.mCorner[far]];
                tri.mNeighbour[e] = &other;
                tri.mNeighbourEdge[e] = shared;
                tri.mOpposite[e][0] = &mine;
                tri.mOpposite[e][1] = &theirs;
                const Vec4 between = ClothSub(theirs.mRestPosition, mine.mRestPosition);
                tri.mBendLengthSq[e] = ClothDot3(between, between);
                tri.mBendLength[e] = std::sqrt(tri.mBendLengthSq[e]);
                break;
            }
        }
    }

    // Orphans: corners of no non-excluded triangle.
    std::vector<uint8_t> cornered(particles, 0);
    for (uint32_t t = 0; t < triangles; ++t)
        if (!mTriangleHot[t].mExcluded)
            for (int k = 0; k < 3; ++k)
                cornered[size_t(mTriangleHot[t].mCorners[k])] = 1;
    for (uint32_t n = 0; n < particles; ++n)
        if (!cornered[n])
            mParticleHot[n].mFlags |= kClothParticleFixed | kClothParticleOrphan;

    ClothIntegrator& integration = piece.mIntegration;
    integration.mStiffnessDiag = ClothTaskArray<Vec4>(particles * 2);
    integration.mDampingDiag = ClothTaskArray<Vec4>(particles * 2);

    // Springs: one per shared edge; bend springs across each shared edge.
    const auto markShared = [](ClothTriangle& tri, int e, bool bend) {
        if (ClothTriangle* neighbour = tri.mNeighbour[e])
            (bend ? neighbour->mBendDone : neighbour->mEdgeDone)[tri.mNeighbourEdge[e]] = 1;
    };
    // Visits each shared edge once by marking it on the neighbour's side too. All marks are
    // cleared before the walk starts, because marking writes ahead into triangles not yet visited.
    // The order is the same on every call, so the counting walk and the filling walk agree. Two
    // triangles with a common edge give 5 stretch springs and 1 bend spring.
    const auto walk = [&](bool bend, auto&& visit) {
        for (uint32_t t = 0; t < triangles; ++t) {
            ClothTriangle& tri = mTriangles[t];
            std::memset(bend ? tri.mBendDone : tri.mEdgeDone, 0, 3);
        }
        for (uint32_t t = 0; t < triangles; ++t) {
            ClothTriangle& tri = mTriangles[t];
            if (tri.mHot->mExcluded)
                continue;
            uint8_t* marks = bend ? tri.mBendDone : tri.mEdgeDone;
            for (int e = 0; e < 3; ++e) {
                if (marks[e] || (bend && !tri.mNeighbour[e]))
                    continue;
                marks[e] = 1;
                markShared(tri, e, bend);
                visit(tri, e);
            }
        }
    };
    uint32_t stretch = 0, bendCount = 0;
    walk(false, [&](ClothTriangle&, int) { ++stretch; });
    mStretchSpringCount = stretch;
    mStretchSprings = ClothTaskArray<ClothSpring>(stretch);
    uint32_t unorphaned = 0;
    for (uint32_t n = 0; n < particles; ++n)
        unorphaned += (mParticleHot[n].mFlags & kClothParticleOrphan) ? 0 : 1;
    // Two coupling records per stretch spring, then room for five per non-orphan particle if
    // self-collision is used. With 5 springs and 4 such particles that is 10 + 20 = 30 records, 20
    // of them contact capacity.
    const uint32_t entries = 2 * stretch + (mUsesSelfCollision ? 5 * unorphaned : 0);
    integration.mCouplings = ClothTaskArray<ClothCouplingRecord>(entries);
    integration.mSpringCount = stretch;
    integration.mContactCapacity = entries - 2 * stretch;
    uint32_t d = 0;
    walk(false, [&](ClothTriangle& tri, int e) {
        ClothSpring& s = mStretchSprings[d++];
        // Excluded triangles are not walked, so the length is at least kClothShortEdge and its
        // reciprocal stays bounded.
        const float length = tri.mEdgeLength[e];
        s = ClothSpring{mExpansionSpringCoMin, mCompressionSpringCoMin, length, 1.0f / length, length * length,
                        uint32_t(tri.mHot->mCorners[e]), uint32_t(tri.mHot->mCorners[(e + 1) % 3]), 0};
    });
    walk(true, [&](ClothTriangle&, int) { ++bendCount; });
    mBendSpringCount = bendCount;
    mBendSprings = ClothTaskArray<ClothSpring>(bendCount);
    d = 0;
    walk(true, [&](ClothTriangle& tri, int e) {
        // Joins the two corners facing each other across the shared edge, at their rest distance.
        // Both coefficients start at 0 here, unlike those of the stretch springs.
        ClothSpring& s = mBendSprings[d++];
        const float length = tri.mBendLength[e];
        s = ClothSpring{0.0f, 0.0f, length, 1.0f / length, tri.mBendLengthSq[e],
                        tri.mOpposite[e][0]->mHot->mMatrixIndex, tri.mOpposite[e][1]->mHot->mMatrixIndex, 0};
    });

    // Initial normals from the draw positions.
    for (uint32_t n = 0; n < particles; ++n)
        mParticles[n].mNormal = Vec4(0.0f, 0.0f, 0.0f, mParticles[n].mNormal.w);
    // Adds unit face normals into the corners, so a large triangle weighs no more than a small
    // one. A face whose cross product has a squared length of 1e-8 or less counts as pointing up.
    // The sums were cleared just above, which discards the vertex normals that the orientation
    // vote needed.
    for (uint32_t t = 0; t < triangles; ++t) {
        ClothTriangleHotData& hot = mTriangleHot[t];
        if (hot.mExcluded)
            continue;
        const Vec4& d0 = mParticles[hot.mCorners[0]].mDrawPosition;
        const Vec4& d1 = mParticles[hot.mCorners[1]].mDrawPosition;
        const Vec4& d2 = mParticles[hot.mCorners[2]].mDrawPosition;
        Vec4 n = ClothCross(ClothSub(d0, d1), ClothSub(d0, d2));
        const float lengthSq = ClothDot3(n, n);
        if (lengthSq > 1e-8f) {
            const float r = ClothRsqrtEstimate(lengthSq);
            n = Vec4(n.x * r, n.y * r, n.z * r, n.w * r);
        } else {
            n = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
        }
        hot.mFaceNormal = n;
        for (int k = 0; k < 3; ++k) {
            Vec4& sum = mParticles[hot.mCorners[k]].mNormal;
            sum = Vec4(sum.x + n.x, sum.y + n.y, sum.z + n.z, sum.w + n.w);
        }
    }
    for (uint32_t n = 0; n < particles; ++n) {
        ClothParticle& p = mParticles[n];
        const uint32_t flags = mParticleHot[n].mFlags;
        // Tested before the fixed flag because orphans carry that flag too. No face has added to
        // their normal, so the sum is zero and could not be normalised.
        if (flags & kClothParticleOrphan) {
            p.mNormal = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
            continue;
        }
        // A fixed particle takes its skinned normal in place of the sum of its faces; both kinds
        // are then normalised, leaving w as it is.
        if (flags & kClothParticleFixed)
            p.mNormal = p.mSkinnedNormal;
        const float r = ClothRsqrtEstimate(ClothDot3(p.mNormal, p.mNormal));
        p.mNormal = Vec4(p.mNormal.x * r, p.mNormal.y * r, p.mNormal.z * r, p.mNormal.w);
    }

    // The hips frame.
    VintraMath::Mat44 hips;
    ReadHipsMatrix(hips);
    // The hips matrix is carried into the owner's placement, the same one the particles were first
    // posed with, and its inverse is stored beside it so that the two match.
    VintraMath::Mat44Mul(&mHipsMatrix.m[0][0], &hips.m[0][0], &world.m[0][0]);
    VintraMath::Mat44InvertOrtho(mHipsMatrixInv, mHipsMatrix);

    mOutDirections = ClothTaskArray<Vec4>(particles);
}

} // namespace Morvek
