/*
 * Rewrites render vertices in place, replacing each position and frame vector with weights of one
 * tetrahedron. EmbedMeshesInTetMesh first checks the tetrahedra, then for each mesh finds the
 * vertex fields with Locate and finishes its checks before the first write. A vertex's tetrahedron
 * comes from its slot when the model says the file supplies slots, otherwise from FindTetrahedron.
 * The pass must run once over given vertices, since a second one would read weights as positions.
 * Without caller data, the result is copied from the CPU copies to the device buffers.
 */
#include "JovTech/System/MorvekRenderer/Model/ModelTetBinding.h"

#include "JovTech/Core/LibJOV/JovSemaphore.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/math/Barycentric.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

bool (*gLoadingMovie)() = nullptr;

// The usage pair is what FindVertexElement searches for; the default stream and byte offset count
// only when it finds nothing.
struct Role {
    uint16_t usageBits;
    uint8_t usageIndex;
    int defaultStream;
    int defaultOffset;
};

// Where each value of the vertex is found when the mesh names no element for it.
constexpr Role kPosition{kUsagePosition, 0, 0, 0};
constexpr Role kSlot{kUsagePosition, 2, -1, 32};  // -1: the position's stream
constexpr Role kNormal{kUsageNormal, 0, 1, 12};
constexpr Role kTangent{kUsageTangent, 0, 1, 24};
constexpr Role kBinormal{kUsageBinormal, 0, 1, 36};

// Null data means the stream is absent. The byte count describes the buffer's CPU copy, so it says
// nothing about a block the caller passed in.
struct Stream {
    uint8_t* data = nullptr;
    uint32_t stride = 0;
    uint64_t bytes = 0;
};

struct Place {
    int stream = -1;  // -1: not in the vertex
    int offset = 0;
};

// The role's place, or none when it would not lie inside every vertex of its stream.
Place Locate(const ModelMesh* mesh, const Role& role, int positionStream, const Stream* streams, size_t size)
{
    Place p;
    if (const VertexElement* e = FindVertexElement(mesh, role.usageBits, role.usageIndex)) {
        p.stream = e->stream;
        p.offset = e->offset;
    } else {
        p.stream = role.defaultStream < 0 ? positionStream : role.defaultStream;
        p.offset = role.defaultOffset;
    }
    // A declared element that does not fit gives no place at all; the default is not tried
    // instead. A 12-byte binormal at offset 36, for example, needs a stride of at least 48.
    if (p.stream < 0 || p.stream > 1 || streams[p.stream].data == nullptr ||
        size_t(p.offset) + size > size_t(streams[p.stream].stride))
        p.stream = -1;
    return p;
}

// Tetrahedron t owns indices 4t to 4t+3, so t = 2, c = 1 reads index 9. Nothing is checked here:
// the indices must have passed the test in EmbedMeshesInTetMesh.
VintraMath::V4 Corner(const ModelDMMData* d, uint32_t t, int c)
{
    const float* v = d->tetVertices + size_t(d->tetIndices[4 * t + uint32_t(c)]) * 3;
    return VintraMath::V4(v[0], v[1], v[2], 0.0f);
}

// Zero counts as inside, so a point on a shared face goes to the first tetrahedron tested. A NaN
// weight fails its comparison and is rejected.
bool Inside(const VintraMath::V4& w) { return w[0] >= 0 && w[1] >= 0 && w[2] >= 0 && w[3] >= 0; }

uint32_t FindTetrahedron(const ModelDMMData* d, uint32_t n, const VintraMath::V4& p)
{
    for (uint32_t t = 0; t < n; ++t) {
        VintraMath::V4 w;
        VintraMath::TetraBarycentric(&w, p, Corner(d, t, 0), Corner(d, t, 1), Corner(d, t, 2), Corner(d, t, 3));
        if (Inside(w))
            return t;
    }
    // Outside every tetrahedron: the large one nearest by its centroid.
    uint32_t best = 0;
    // Starting below zero lets even a flat tetrahedron with score 0 be chosen. A NaN score never
    // wins, so index 0 remains if no score compares greater.
    float bestScore = -1.0f;
    for (uint32_t t = 0; t < n; ++t) {
        const VintraMath::V4 a = Corner(d, t, 0), b = Corner(d, t, 1), c = Corner(d, t, 2), e = Corner(d, t, 3);
        // The triple product is six times the volume: corners at the origin and at the three unit
        // axis points give 1, hence 1/6.
        const float volume = std::fabs(VintraMath::V4Dot3(VintraMath::V4Sub(e, a),
            VintraMath::V4Cross3(VintraMath::V4Sub(e, b), VintraMath::V4Sub(e, c)))) * (1.0f / 6.0f);
        const VintraMath::V4 m = VintraMath::V4Mul(
            VintraMath::V4Add(VintraMath::V4Add(a, b), VintraMath::V4Add(c, e)), VintraMath::V4Splat(0.25f));
        const VintraMath::V4 delta = VintraMath::V4Sub(p, m);
        // Size is traded against distance: volume 2 at distance 4 scores 0.5 and beats volume 0.1
        // at distance 1.
        const float score = volume / std::sqrt(VintraMath::V4Dot3(delta, delta));
        if (score > bestScore) {
            bestScore = score;
            best = t;
        }
    }
    return best;
}

VintraMath::V4 ReadVec3(const uint8_t* p)
{
    float v[3];
    std::memcpy(v, p, sizeof v);
    return VintraMath::V4(v[0], v[1], v[2], 0.0f);
}

// Three weights fill the twelve bytes of the old vector; the fourth is left out because
// barycentric weights add up to 1. For a point outside the tetrahedron some weights are negative.
void WriteWeights(uint8_t* p, const ModelDMMData* d, uint32_t t, const VintraMath::V4& point)
{
    VintraMath::V4 w;
    VintraMath::TetraBarycentric(&w, point, Corner(d, t, 0), Corner(d, t, 1), Corner(d, t, 2), Corner(d, t, 3));
    const float out[3] = {w[0], w[1], w[2]};
    std::memcpy(p, out, sizeof out);
}

// The rewritten CPU copy goes to the device buffer, when there is one.
void UploadVertexData(VertexBuffer* vb)
{
    void* bytes = nullptr;
    if (vb->buffer != nullptr && vb->cpuData != nullptr && vb->Lock(0, 0, &bytes, 0)) {
        std::memcpy(bytes, vb->cpuData, size_t(vb->vertexCount) * vb->stride);
        vb->Unlock();
    }
}

}  // namespace

// For t = 10 and n = 20 the column is 17, there are 3 rows, and row 1 gives 1.5 / 3, so the result
// is 17.5. With t below n the fraction stays under 1 and cannot spill into the column; n must not
// be 0.
float PackedTetCoordinate(uint32_t t, uint32_t n)
{
    const float column = std::floor((float(t % 8) * 4.0f + 0.5f) * 0.03125f * 64.0f);
    const uint32_t rows = (n + 7) / 8;
    return column + (float(t / 8) + 0.5f) / float(rows);
}

void SetLoadingMovieSwitch(bool (*isPlaying)()) { gLoadingMovie = isPlaying; }

// Failures of the model's own data return before any mesh is touched. A mesh that fails later only
// turns the result false and the loop goes on, while a mesh without stream 0 or vertices is passed
// over and does not affect the result.
bool EmbedMeshesInTetMesh(Model* model, int meshIndex, void* stream0, void* stream1)
{
    if (model == nullptr || model->dmmData == nullptr)
        return false;
    const ModelDMMData* d = model->dmmData;
    const uint32_t n = d->tetIndexCount / 4;
    if (n < 1 || d->tetIndices == nullptr || d->tetVertices == nullptr)
        return false;
    for (uint32_t i = 0; i < n * 4; ++i)
        if (d->tetIndices[i] >= d->tetVertexCount) {
            std::fprintf(stderr, "model \"%s\": tetrahedron %u names vertex %u of %u; the meshes are not bound\n",
                         model->name != nullptr ? model->name : "", i / 4, d->tetIndices[i], d->tetVertexCount);
            return false;
        }
    if (meshIndex < -1 || meshIndex >= model->meshCount || model->meshes == nullptr)
        return false;
    const int first = meshIndex < 0 ? 0 : meshIndex;
    const int last = meshIndex < 0 ? model->meshCount - 1 : meshIndex;
    bool allBound = true;
    for (int mi = first; mi <= last; ++mi) {
        ModelMesh* mesh = &model->meshes[mi];
        uint32_t bytes0 = 0, bytes1 = 0;
        VertexBuffer* vb0 = MeshStreamBuffer(model, mesh, 0, &bytes0);
        if (vb0 == nullptr || vb0->vertexCount == 0)
            continue;
        bool seen = false;  // an earlier mesh rewrote the same vertices
        // Lower-numbered meshes are compared even when this call handles a single mesh, so a
        // shared stream 0 is only ever rewritten through the first mesh that uses it.
        for (int earlier = 0; earlier < mi && !seen; ++earlier) {
            uint32_t unused = 0;
            seen = MeshStreamBuffer(model, &model->meshes[earlier], 0, &unused) == vb0;
        }
        if (seen)
            continue;
        VertexBuffer* vb1 = mesh->vertexBufferCount == 2 ? MeshStreamBuffer(model, mesh, 1, &bytes1) : nullptr;
        const int count = int(std::min<uint32_t>(vb0->vertexCount, INT32_MAX));
        Stream streams[2];
        streams[0] = {static_cast<uint8_t*>(stream0 != nullptr ? stream0 : vb0->cpuData), vb0->stride, bytes0};
        if (vb1 != nullptr)
            streams[1] = {static_cast<uint8_t*>(stream1 != nullptr ? stream1 : vb1->cpuData), vb1->stride, bytes1};
        // Without caller data every vertex must lie inside its stream's bytes.
        bool fits = streams[0].stride > 0;
        for (int s = 0; s < 2 && fits; ++s)
            if (streams[s].data != nullptr && stream0 == nullptr)
                fits = streams[s].stride > 0 && uint64_t(count) * uint64_t(streams[s].stride) <= streams[s].bytes &&
                       (s == 0 || vb1->vertexCount >= uint32_t(count));
        // The position must be located first, because the slot's default stream is the position's.
        // Position and slot are required; a missing normal, tangent or binormal is simply not
        // written.
        const Place pos = Locate(mesh, kPosition, 0, streams, 12);
        const Place slot = Locate(mesh, kSlot, pos.stream, streams, 4);
        const Place frame[3] = {Locate(mesh, kNormal, 0, streams, 12), Locate(mesh, kTangent, 0, streams, 12),
                                Locate(mesh, kBinormal, 0, streams, 12)};
        if (!fits || pos.stream < 0 || slot.stream < 0) {
            std::fprintf(stderr, "model \"%s\" mesh %d: its vertices do not hold a position and a tetrahedron slot; "
                         "the mesh is not bound\n", model->name != nullptr ? model->name : "", mi);
            allBound = false;
            continue;
        }
        const auto at = [&](const Place& p, int v) {
            return streams[p.stream].data + size_t(v) * size_t(streams[p.stream].stride) + size_t(p.offset);
        };
        // Slots given by the file must name one of the tetrahedra.
        if (d->hasVisibleIndices) {
            bool slotsOk = true;
            for (int v = 0; v < count && slotsOk; ++v) {
                float value;
                // The whole mesh is tested before its first write, so a refused mesh keeps its
                // vertices. NaN fails the test as well, and a fraction is dropped later: 5.7
                // selects tetrahedron 5.
                std::memcpy(&value, at(slot, v), 4);
                slotsOk = value >= 0.0f && value < float(n);
            }
            if (!slotsOk) {
                std::fprintf(stderr, "model \"%s\" mesh %d: a tetrahedron slot lies outside the %u tetrahedra; "
                             "the mesh is not bound\n", model->name != nullptr ? model->name : "", mi, n);
                allBound = false;
                continue;
            }
        }
        // The refusals above all leave the loop body before this point, which keeps the two
        // LockCatalog calls paired. The second one precedes the sleep.
        AssetCatalog::LockCatalog(true);
        for (int v = 0; v < count; ++v) {
            const VintraMath::V4 p = ReadVec3(at(pos, v));
            uint32_t t = 0;
            if (d->hasVisibleIndices) {
                float value;
                std::memcpy(&value, at(slot, v), 4);
                t = uint32_t(value);
            } else {
                t = FindTetrahedron(d, n, p);
            }
            // A frame vector is stored as the weights of its tip, the position plus the vector, in
            // the position's tetrahedron. Position (1,0,0) with normal (0,0,1) stores the weights
            // of (1,0,1); subtracting the position's weights leaves the direction alone.
            for (const Place& f : frame)
                if (f.stream >= 0)
                    WriteWeights(at(f, v), d, t, VintraMath::V4Add(p, ReadVec3(at(f, v))));
            WriteWeights(at(pos, v), d, t, p);
            // Written last, since the same four bytes may have supplied t: a file slot of 10 among
            // 20 tetrahedra becomes 17.5.
            const float packed = PackedTetCoordinate(t, n);
            std::memcpy(at(slot, v), &packed, 4);
        }
        // Data the caller locked is its own to hand back; ours goes to the device buffers.
        if (stream0 == nullptr) {
            UploadVertexData(vb0);
            if (vb1 != nullptr)
                UploadVertexData(vb1);
        }
        AssetCatalog::LockCatalog(false);
        if (gLoadingMovie != nullptr && gLoadingMovie())
            JovSleep(100);
    }
    return allBound;
}

}  // namespace Morvek
