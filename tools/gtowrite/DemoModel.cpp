#include "tools/gtowrite/DemoModel.h"
#include "tools/gtowrite/DemoFont.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace demo {

namespace {

struct V3 {
    float x, y, z;
};

V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

V3 Normal(V3 a, V3 b, V3 c)
{
    const V3 u = Sub(b, a), v = Sub(c, a);
    V3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return {n.x / length, n.y / length, n.z / length};
}

// An empty mesh of one stream: position, normal and texture coordinate,
// 32 bytes a vertex.
GtoModel::Mesh FlatShadedMesh(uint32_t materialCrc)
{
    GtoModel::Mesh mesh;
    mesh.materialCrc = materialCrc;
    mesh.elements = {{0, 0, 2, 1, 0}, {0, 12, 2, 8, 0}, {0, 24, 1, 32, 0}};
    GtoModel::Stream stream;
    stream.stride = 32;
    mesh.streams.push_back(stream);
    return mesh;
}

// Appends a vertex to the mesh's stream; its index.
uint16_t AddVertex(GtoModel::Mesh& mesh, V3 p, V3 n, float u, float v)
{
    GtoModel::Stream& stream = mesh.streams[0];
    GtoModel::AppendFloats(stream.data, {p.x, p.y, p.z, n.x, n.y, n.z, u, v});
    mesh.vertexCount = mesh.numVertexIndices = ++stream.vertexCount;
    return uint16_t(stream.vertexCount - 1);
}

// Appends the triangles, whose corners are vertex indices, and counts them.
void AddTriangles(GtoModel::Mesh& mesh, std::initializer_list<uint16_t> corners)
{
    mesh.indices.insert(mesh.indices.end(), corners);
    mesh.numPrimitives = int32_t(mesh.indices.size() / 3);
}

}  // namespace

GtoModel::Model Obelisk(uint32_t materialCrc)
{
    const float h = 0.25f;         // half width
    const float top = 1.5f, tip = 2.0f;
    const V3 base[4] = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    const V3 upper[4] = {{-h, top, -h}, {h, top, -h}, {h, top, h}, {-h, top, h}};
    const V3 apex{0, tip, 0};

    GtoModel::Mesh mesh = FlatShadedMesh(materialCrc);
    const auto vertex = [&](V3 p, V3 n, float u, float v) { return AddVertex(mesh, p, n, u, v); };
    // Faces wound counter-clockwise seen from outside in the right-handed world,
    // so (b - a) x (c - a) points out: the renderer culls clockwise faces.
    for (int s = 0; s < 4; ++s) {
        const int t = (s + 1) % 4;
        const V3 n = Normal(base[s], upper[s], upper[t]);
        const uint16_t a = vertex(base[s], n, 0, 1), b = vertex(upper[s], n, 0, 0), c = vertex(upper[t], n, 1, 0),
                       d = vertex(base[t], n, 1, 1);
        AddTriangles(mesh, {a, b, c, a, c, d});
    }
    for (int s = 0; s < 4; ++s) {
        const int t = (s + 1) % 4;
        const V3 n = Normal(upper[s], apex, upper[t]);
        const uint16_t a = vertex(upper[s], n, 0, 1), b = vertex(apex, n, 0.5f, 0), c = vertex(upper[t], n, 1, 1);
        AddTriangles(mesh, {a, b, c});
    }
    mesh.bboxCenter[1] = tip / 2;
    mesh.bboxExtents[0] = mesh.bboxExtents[2] = h;
    mesh.bboxExtents[1] = tip / 2;

    GtoModel::Model model;
    model.name = "obelisk";
    model.crc = 0x0B311500;
    model.bboxCenter[1] = tip / 2;
    model.bboxExtents[0] = model.bboxExtents[2] = h;
    model.bboxExtents[1] = tip / 2;
    model.meshes.push_back(mesh);
    return model;
}

namespace {

// The boxes' faces as one mesh: per face four vertices of its own (flat
// normals), wound counter-clockwise seen from outside like the obelisk's.
// With a step above 0 each face is a grid of cells at most that long: the
// vertex fog is a factor per vertex that the rasteriser interpolates, and
// over a floor or wall many metres long (a corner of it behind the camera)
// the interpolated factor would be far from the fog at each point.
GtoModel::Mesh BoxMesh(const std::vector<Box>& boxes, uint32_t materialCrc, float step = 0.0f)
{
    GtoModel::Mesh mesh = FlatShadedMesh(materialCrc);
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const Box& box : boxes) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], box.lo[k]);
            hi[k] = std::max(hi[k], box.hi[k]);
        }
        for (int axis = 0; axis < 3; ++axis) {
            for (int side = 0; side < 2; ++side) {
                // The face's two other axes in the order that makes b x c its outward normal.
                const int b = side ? (axis + 1) % 3 : (axis + 2) % 3;
                const int c = side ? (axis + 2) % 3 : (axis + 1) % 3;
                float n[3] = {0, 0, 0};
                n[axis] = side ? 1.0f : -1.0f;
                const auto cells = [step](float lo, float hi) {
                    return step > 0.0f ? std::max(1, int(std::ceil((hi - lo) / step - 1e-4f))) : 1;
                };
                const int nb = cells(box.lo[b], box.hi[b]), nc = cells(box.lo[c], box.hi[c]);
                const auto at = [](float lo, float hi, int i, int n) { return i == n ? hi : lo + (hi - lo) * float(i) / float(n); };
                for (int i = 0; i < nb; ++i)
                    for (int j = 0; j < nc; ++j) {
                        const float b0 = at(box.lo[b], box.hi[b], i, nb), b1 = at(box.lo[b], box.hi[b], i + 1, nb);
                        const float c0 = at(box.lo[c], box.hi[c], j, nc), c1 = at(box.lo[c], box.hi[c], j + 1, nc);
                        const float corners[4][2] = {{b0, c0}, {b1, c0}, {b1, c1}, {b0, c1}};
                        uint16_t first = 0;
                        for (int k = 0; k < 4; ++k) {
                            const auto& corner = corners[k];
                            float p[3];
                            p[axis] = side ? box.hi[axis] : box.lo[axis];
                            p[b] = corner[0];
                            p[c] = corner[1];
                            // Floors take x and z, walls their length and the height (down the texture).
                            const float u = axis == 0 ? p[2] : p[0];
                            const float v = axis == 1 ? p[2] : -p[1];
                            const uint16_t index =
                                AddVertex(mesh, {p[0], p[1], p[2]}, {n[0], n[1], n[2]}, u * 0.5f, v * 0.5f);
                            if (k == 0)
                                first = index;
                        }
                        AddTriangles(mesh, {first, uint16_t(first + 1), uint16_t(first + 2), first,
                                            uint16_t(first + 2), uint16_t(first + 3)});
                    }
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        mesh.bboxCenter[k] = (lo[k] + hi[k]) / 2;
        mesh.bboxExtents[k] = (hi[k] - lo[k]) / 2;
    }
    return mesh;
}

uint32_t Argb(int r, int g, int b)
{
    const auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// A small fixed noise per texel, so that the surfaces do not look flat.
int Grain(int x, int y, int amplitude)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return int(h % uint32_t(2 * amplitude + 1)) - amplitude;
}

}  // namespace

GtoModel::Model RoomModel(Room room, uint32_t floorMaterialCrc, uint32_t wallMaterialCrc)
{
    const float h = 3.5f, t = 0.2f;
    std::vector<Box> floor, walls;
    GtoModel::Model model;
    if (room == Room::Hall) {
        model.name = "hall";
        model.crc = 0x0B311501;
        // The floor and, in its back right corner, a flight of three steps
        // of 0.25 rising toward the right wall (each box on the one below
        // it, so no two faces lie in one plane).
        floor = {{{-6, -t, -10}, {6, 0, 0}},
                 {{4.4f, 0, -10}, {6, 0.25f, -8.8f}},
                 {{4.8f, 0.25f, -10}, {6, 0.5f, -8.8f}},
                 {{5.2f, 0.5f, -10}, {6, 0.75f, -8.8f}}};
        walls = {
            {{-6 - t, -t, -10 - t}, {-6, h, 0}},        // left
            {{6, -t, -10 - t}, {6 + t, h, 0}},          // right
            {{-6 - t, -t, -10 - t}, {6 + t, h, -10}},   // back
            {{-6, -t, -t / 2}, {-1, h, t / 2}},         // the wall between the rooms, left of the doorway
            {{1, -t, -t / 2}, {6, h, t / 2}},           // right of it
            {{-1, 3, -t / 2}, {1, h, t / 2}},           // above it
        };
    } else {
        model.name = "annex";
        model.crc = 0x0B311502;
        floor = {{{-4, -t, 0}, {4, 0, 12}}};
        walls = {
            {{-4 - t, -t, t / 2}, {-4, h, 12 + t}},     // left
            {{4, -t, t / 2}, {4 + t, h, 12 + t}},       // right
            {{-4 - t, -t, 12}, {4 + t, h, 12 + t}},     // back
        };
    }
    model.meshes.push_back(BoxMesh(floor, floorMaterialCrc, 1.0f));
    model.meshes.push_back(BoxMesh(walls, wallMaterialCrc, 1.0f));
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(model.meshes[0].bboxCenter[k] - model.meshes[0].bboxExtents[k],
                         model.meshes[1].bboxCenter[k] - model.meshes[1].bboxExtents[k]);
        hi[k] = std::max(model.meshes[0].bboxCenter[k] + model.meshes[0].bboxExtents[k],
                         model.meshes[1].bboxCenter[k] + model.meshes[1].bboxExtents[k]);
        model.bboxCenter[k] = (lo[k] + hi[k]) / 2;
        model.bboxExtents[k] = (hi[k] - lo[k]) / 2;
    }
    return model;
}

GtoModel::Model BoxModel(BoxKind kind, uint32_t materialCrc)
{
    GtoModel::Model model;
    Box box;
    if (kind == BoxKind::Crate) {
        model.name = "crate";
        model.crc = 0x0B311503;
        box = {{-0.25f, -0.25f, -0.25f}, {0.25f, 0.25f, 0.25f}};
    } else if (kind == BoxKind::Slab) {
        model.name = "slab";
        model.crc = 0x0B311504;
        box = {{-0.8f, 0, -0.8f}, {0.8f, 0.2f, 0.8f}};
    } else if (kind == BoxKind::Badge) {
        model.name = "hudbadge";
        model.crc = 0x0B311506;
        box = {{-32.0f, -32.0f, -1.0f}, {32.0f, 32.0f, 1.0f}};
    } else if (kind == BoxKind::Panel) {
        model.name = "hudpanel";   // the pause menu's panel: 480 by 240 UI units
        model.crc = 0x0B311508;
        box = {{-240.0f, -120.0f, -1.0f}, {240.0f, 120.0f, 1.0f}};
    } else if (kind == BoxKind::Glaive) {
        // The player's blade: a flat bar 0.9 long down its -y, which carries
        // on the line of the arm from the hand it is held in, its hilt end at
        // the origin; as thick as the hand and a fifth of a unit wide.
        model.name = "glaive";
        model.crc = 0x0B31150A;
        box = {{-0.04f, -0.85f, -0.1f}, {0.04f, 0.05f, 0.1f}};
    } else {
        model.name = "shard";   // a quarter of the crate: 0.2 on a side
        model.crc = 0x0B311505;
        box = {{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}};
    }
    model.meshes.push_back(BoxMesh({box}, materialCrc));
    if (kind == BoxKind::Slab)
        model.meshes[0].submeshNameCrc = NameCrc("slab");   // scripts tint it by this name
    for (int k = 0; k < 3; ++k) {
        model.bboxCenter[k] = model.meshes[0].bboxCenter[k];
        model.bboxExtents[k] = model.meshes[0].bboxExtents[k];
    }
    return model;
}

GtoModel::Model PillarModel(uint32_t materialCrc)
{
    const float h = kPillarHalfWidth;
    const Box box{{-h, 0, -h}, {h, kPillarHeight, h}};
    const GtoModel::Mesh flat = BoxMesh({box}, materialCrc);
    constexpr int kFlatStride = 32;
    GtoModel::Mesh mesh = flat;
    mesh.elements.push_back({0, 32, 0, 1, 2});   // the tetrahedron slot, written when the mesh is bound
    GtoModel::Stream& stream = mesh.streams[0];
    stream.stride = kFlatStride + 4;
    stream.data.clear();
    const std::vector<uint8_t>& from = flat.streams[0].data;
    for (int v = 0; v < flat.streams[0].vertexCount; ++v) {
        stream.data.insert(stream.data.end(), from.begin() + v * kFlatStride, from.begin() + (v + 1) * kFlatStride);
        GtoModel::AppendFloats(stream.data, {0.0f});
    }

    // The grid's corners, x fastest, then y, then z.
    const int n[3] = {kPillarCells[0], kPillarCells[1], kPillarCells[2]};
    GtoModel::Tetrahedra tets;
    for (int k = 0; k <= n[2]; ++k)
        for (int j = 0; j <= n[1]; ++j)
            for (int i = 0; i <= n[0]; ++i)
                tets.vertices.insert(tets.vertices.end(), {box.lo[0] + (box.hi[0] - box.lo[0]) * float(i) / float(n[0]),
                                                           box.lo[1] + (box.hi[1] - box.lo[1]) * float(j) / float(n[1]),
                                                           box.lo[2] + (box.hi[2] - box.lo[2]) * float(k) / float(n[2])});
    const auto corner = [&](int i, int j, int k) { return int32_t(i + (n[0] + 1) * (j + (n[1] + 1) * k)); };
    // Each of the six paths from the cell's low corner to its high one, one
    // axis a step, is a tetrahedron of the four corners it passes. The
    // destruction system takes a tetrahedron as written only when
    // ((p3 - p0) x (p2 - p0)) . (p1 - p0) > 0 and otherwise swaps its first
    // two corners, while the render mesh's weights follow the order written:
    // the paths of odd order are written with those two swapped already.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const auto point = [&](int32_t c) { return &tets.vertices[size_t(c) * 3]; };
    for (int k = 0; k < n[2]; ++k)
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i)
                for (const auto& order : orders) {
                    int at[3] = {i, j, k};
                    int32_t q[4] = {corner(at[0], at[1], at[2]), 0, 0, 0};
                    for (int step = 0; step < 3; ++step) {
                        ++at[order[step]];
                        q[step + 1] = corner(at[0], at[1], at[2]);
                    }
                    const float *p0 = point(q[0]), *p1 = point(q[1]), *p2 = point(q[2]), *p3 = point(q[3]);
                    const float a[3] = {p3[0] - p0[0], p3[1] - p0[1], p3[2] - p0[2]};
                    const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
                    const float c[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
                    const float orientation = (a[1] * b[2] - a[2] * b[1]) * c[0] + (a[2] * b[0] - a[0] * b[2]) * c[1] +
                                              (a[0] * b[1] - a[1] * b[0]) * c[2];
                    if (orientation < 0.0f)
                        std::swap(q[0], q[1]);
                    tets.indices.insert(tets.indices.end(), q, q + 4);
                }

    GtoModel::Model model;
    model.name = "pillar";
    model.crc = 0x0B311509;
    for (int k = 0; k < 3; ++k) {
        model.bboxCenter[k] = mesh.bboxCenter[k];
        model.bboxExtents[k] = mesh.bboxExtents[k];
    }
    model.meshes.push_back(mesh);
    model.tetrahedra = tets;
    model.breakable = 1;   // its tetrahedra may crack, with nodes to spare for the pieces
    return model;
}

namespace {

// A skinned model of boxes, each following one bone: the flat-shaded boxes
// with a blend weight (four normalised bytes) and a blend index (four bytes)
// added to every vertex, and the skeleton of the bones' places in their
// parents' frames (translations only).
GtoModel::Model SkinnedBoxes(const std::vector<SkinnedBox>& boxes, const std::vector<BonePlace>& bones, uint32_t materialCrc)
{
    std::vector<Box> plain;
    for (const SkinnedBox& b : boxes)
        plain.push_back(b.box);
    const GtoModel::Mesh flat = BoxMesh(plain, materialCrc);

    // BoxMesh makes 24 vertices a box, in the boxes' order.
    constexpr int kFlatStride = 32, kStride = 40, kVerticesPerBox = 24;
    GtoModel::Mesh mesh = flat;
    mesh.elements.push_back({0, 32, 8, 2, 0});   // blend weight, UBYTE4N
    mesh.elements.push_back({0, 36, 5, 4, 0});   // blend indices, UBYTE4
    GtoModel::Stream& stream = mesh.streams[0];
    stream.stride = kStride;
    stream.data.clear();
    // The mesh's palette holds the bones its boxes follow, in the order they
    // first come (the demo's skinned shaders take twelve); a vertex's blend
    // index is its bone's place in the palette.
    mesh.bonePalette.clear();
    std::vector<uint8_t> entryOf(bones.size(), 0);
    for (const SkinnedBox& b : boxes)
        if (std::find(mesh.bonePalette.begin(), mesh.bonePalette.end(), uint8_t(b.bone)) == mesh.bonePalette.end()) {
            entryOf[size_t(b.bone)] = uint8_t(mesh.bonePalette.size());
            mesh.bonePalette.push_back(uint8_t(b.bone));
        }
    mesh.numBones = int32_t(mesh.bonePalette.size());
    const std::vector<uint8_t>& from = flat.streams[0].data;
    for (int v = 0; v < flat.streams[0].vertexCount; ++v) {
        stream.data.insert(stream.data.end(), from.begin() + v * kFlatStride, from.begin() + (v + 1) * kFlatStride);
        GtoModel::AppendBytes(stream.data, {255, 0, 0, 0});
        GtoModel::AppendBytes(stream.data, {entryOf[size_t(boxes[size_t(v / kVerticesPerBox)].bone)], 0, 0, 0});
    }

    GtoModel::Skeleton skeleton;
    for (const BonePlace& bone : bones) {
        skeleton.basePose.insert(skeleton.basePose.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, bone.x, bone.y, bone.z, 1});
        skeleton.parents.push_back(bone.parent);
        skeleton.crcs.push_back(int32_t(NameCrc(bone.name)));
        skeleton.names.push_back(bone.name);
    }

    GtoModel::Model model;
    model.skeleton = skeleton;
    for (int k = 0; k < 3; ++k) {
        model.bboxCenter[k] = mesh.bboxCenter[k];
        model.bboxExtents[k] = mesh.bboxExtents[k];
    }
    model.meshes.push_back(mesh);
    return model;
}

}  // namespace

std::vector<BonePlace> ColumnSkeleton()
{
    std::vector<BonePlace> bones;
    for (int b = 0; b < 4; ++b)
        // The root at the origin, the others one block above their parent.
        bones.push_back({kColumnBones[b], b - 1, 0.0f, b == 0 ? 0.0f : kColumnBoneLength, 0.0f});
    return bones;
}

std::vector<SkinnedBox> ColumnBlocks()
{
    constexpr float h = 0.15f, length = kColumnBoneLength;
    std::vector<SkinnedBox> blocks;
    for (int b = 0; b < 3; ++b)
        blocks.push_back({{{-h, b * length, -h}, {h, (b + 1) * length, h}}, b});
    return blocks;
}

namespace {

// One stream: position, normal, texture coordinate, the cloth channel (the
// binding value, then the vertex flags), blend weight and blend index; a
// 16-bit triangle strip row by row outward, its rows joined by degenerate
// triangles, every face wound counter-clockwise seen from +z.
GtoModel::Mesh BannerMesh()
{
    constexpr int along = kBannerAlong, out = kBannerOut, stride = 48;
    constexpr float top = 1.5f, height = 0.6f, face = -0.15f, reach = 0.45f;
    GtoModel::Mesh mesh;
    mesh.materialCrc = NameCrc(kBannerMaterial);
    mesh.elements = {{0, 0, 2, 1, 0},       {0, 12, 2, 8, 0}, {0, 24, 1, 32, 0},
                     {0, 32, 1, 0x4000, 0}, {0, 40, 8, 2, 0}, {0, 44, 5, 4, 0}};
    mesh.primitiveType = 5;
    mesh.submeshNameCrc = NameCrc(kBannerSubMesh);
    mesh.clothRender = 1;
    mesh.bonePalette = {1};  // the middle bone, which the swing leaves still
    mesh.numBones = 1;
    GtoModel::Stream stream;
    stream.stride = stride;
    for (int r = 0; r < out; ++r)
        for (int c = 0; c < along; ++c) {
            const float x = face - reach * float(r) / float(out - 1);
            const float y = top - height * float(c) / float(along - 1);
            GtoModel::AppendFloats(stream.data, {x, y, 0.0f, 0.0f, 0.0f, 1.0f, float(r) / float(out - 1),
                                                 float(c) / float(along - 1), r == 0 ? 1.0f : 0.0f, 0.0f});
            GtoModel::AppendBytes(stream.data, {255, 0, 0, 0, 0, 0, 0, 0});
            ++stream.vertexCount;
        }
    mesh.streams.push_back(stream);
    mesh.vertexCount = mesh.numVertexIndices = stream.vertexCount;
    for (int r = 0; r + 1 < out; ++r) {
        if (r > 0)
            mesh.indices.push_back(uint16_t(r * along));
        for (int c = 0; c < along; ++c) {
            mesh.indices.push_back(uint16_t(r * along + c));
            mesh.indices.push_back(uint16_t((r + 1) * along + c));
        }
        if (r + 2 < out)
            mesh.indices.push_back(uint16_t((r + 1) * along + along - 1));
    }
    mesh.numPrimitives = int32_t(mesh.indices.size()) - 2;
    // The bounds hold the strip level and hanging.
    mesh.bboxCenter[0] = face - reach / 2;
    mesh.bboxCenter[1] = top - height / 2;
    mesh.bboxExtents[0] = reach / 2;
    mesh.bboxExtents[1] = mesh.bboxExtents[2] = reach;
    return mesh;
}

}  // namespace

GtoModel::Model SkinnedColumn(uint32_t materialCrc)
{
    constexpr float length = kColumnBoneLength;
    GtoModel::Model model = SkinnedBoxes(ColumnBlocks(), ColumnSkeleton(), materialCrc);
    model.name = "column";
    model.crc = 0x0B311505;
    model.meshes.push_back(BannerMesh());
    // The bounds leave room for the upper block's swing.
    model.bboxExtents[0] = model.bboxExtents[2] = 2 * length;
    return model;
}

std::vector<BonePlace> CharacterSkeleton()
{
    // Bone places in their parents' frames; the figure faces +z with its
    // left side toward +x. The lower spine's bone is the pelvis, a little
    // below the hips' and level with the hip joints (0.9 up), where the
    // trunk's part has its frame. A leg hangs from the hips: the upper leg at
    // the hip joint (0.91 up), the lower leg at the knee (0.48), the foot at
    // the ankle (0.07). The chest's bone rides the upper spine, beside the
    // shoulders and the neck.
    return {
        {kCharacterBones[0], -1, 0, 0, 0},            // root[0], on the ground
        {kCharacterBones[1], 0, 0, 0.95f, 0},         // hips[0]
        {kCharacterBones[2], 1, 0, -0.05f, 0},        // Spine[0], the pelvis
        {kCharacterBones[3], 2, 0, 0.45f, 0},         // Spine[2]
        {kCharacterBones[4], 3, 0, 0.05f, 0},         // Spine[3], the chest
        {kCharacterBones[5], 3, 0, 0.15f, 0},         // neck[0]
        {kCharacterBones[6], 5, 0, 0.08f, 0},         // neck[2]
        {kCharacterBones[7], 3, 0.22f, 0.1f, 0},      // lShoulder[0]
        {kCharacterBones[8], 7, 0.05f, -0.6f, 0},     // lHand[0]
        {kCharacterBones[9], 3, -0.27f, -0.5f, 0},    // rHand[0]
        {kCharacterBones[10], 1, 0.12f, -0.04f, 0},   // lUpperLeg[0], the hip joint
        {kCharacterBones[11], 10, 0, -0.43f, 0},      // lLowerLeg[0], the knee
        {kCharacterBones[12], 11, 0, -0.41f, 0},      // lFoot[0], the ankle
        {kCharacterBones[13], 1, -0.12f, -0.04f, 0},  // rUpperLeg[0]
        {kCharacterBones[14], 13, 0, -0.43f, 0},      // rLowerLeg[0]
        {kCharacterBones[15], 14, 0, -0.41f, 0},      // rFoot[0]
        {kCharacterBones[16], 6, 0, 0.2f, 0},         // antenna[0], at the top of the head
        {kCharacterBones[17], 16, 0, 0.1f, 0},        // antenna[1]
        {kCharacterBones[18], 8, 0, -0.05f, 0},       // lIndex[2], the left hand's fingertip
    };
}

std::vector<SkinnedBox> CharacterBoxes()
{
    return {
        {{{0.04f, 0, -0.09f}, {0.19f, 0.47f, 0.09f}}, 12},          // left shin, on the foot
        {{{-0.19f, 0, -0.09f}, {-0.04f, 0.47f, 0.09f}}, 15},        // right shin
        {{{0.03f, 0.49f, -0.1f}, {0.2f, 0.92f, 0.1f}}, 10},         // left thigh
        {{{-0.2f, 0.49f, -0.1f}, {-0.03f, 0.92f, 0.1f}}, 13},       // right thigh
        {{{-0.2f, 0.9f, -0.12f}, {0.2f, 1.2f, 0.12f}}, 2},          // the trunk's lower half
        {{{-0.2f, 1.2f, -0.12f}, {0.2f, 1.48f, 0.12f}}, 4},         // chest
        {{{-0.11f, 1.52f, -0.11f}, {0.11f, 1.78f, 0.11f}}, 6},      // head
        {{{0.21f, 0.82f, -0.06f}, {0.33f, 1.46f, 0.06f}}, 8},       // left arm
        {{{-0.33f, 0.82f, -0.06f}, {-0.21f, 1.46f, 0.06f}}, 9},     // right arm
        {{{-0.015f, 1.78f, -0.015f}, {0.015f, 1.88f, 0.015f}}, 16}, // antenna, lower segment
        {{{-0.01f, 1.88f, -0.01f}, {0.01f, 1.98f, 0.01f}}, 17},     // antenna, upper segment
    };
}

GtoModel::Model SkinnedCharacter(uint32_t materialCrc)
{
    GtoModel::Model model = SkinnedBoxes(CharacterBoxes(), CharacterSkeleton(), materialCrc);
    model.name = "character";
    model.crc = 0x0B311506;
    // The right hand's weapon point, where the figure holds its blade: on
    // the hand's bone, in its frame.
    const std::vector<std::string>& names = model.skeleton->names;
    const auto hand = std::find(names.begin(), names.end(), "rHand[0]");
    if (hand != names.end()) {
        GtoModel::Locator weapon;
        weapon.nameCrc = NameCrc("rWeapon[0]");
        weapon.bone = int32_t(hand - names.begin());
        model.locators.push_back(weapon);
    }
    return model;
}

std::vector<uint32_t> FloorTiles(int size)
{
    // Two by two tiles a texture, joints two texels wide at the tiles' edges.
    std::vector<uint32_t> texels;
    const int tile = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int tx = x % tile, ty = y % tile;
            const bool joint = tx < 1 || ty < 1 || tx >= tile - 1 || ty >= tile - 1;
            const int shade = ((x / tile + y / tile) % 2) ? 10 : -6;   // neighbouring tiles differ a little
            const int g = Grain(x, y, 6);
            texels.push_back(joint ? Argb(70 + g, 66 + g, 60 + g)
                                   : Argb(190 + shade + g, 182 + shade + g, 166 + shade + g));
        }
    return texels;
}

namespace {

// A square picture of `size` texels a side, each texel what `texel` gives
// for its centre's place from the middle (-1 to 1 across and down).
template <class Texel>
std::vector<uint32_t> AboutTheMiddle(int size, const Texel& texel)
{
    std::vector<uint32_t> texels;
    const float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            texels.push_back(texel((float(x) + 0.5f - half) / half, (float(y) + 0.5f - half) / half));
    return texels;
}

}  // namespace

std::vector<uint32_t> ParticleSprite(int size)
{
    return AboutTheMiddle(size, [](float dx, float dy) {
        const float d = std::sqrt(dx * dx + dy * dy);
        const float a = d >= 1.0f ? 0.0f : (d <= 0.5f ? 1.0f : 2.0f * (1.0f - d));
        return uint32_t(a * 255.0f + 0.5f) << 24 | 0x00FFFFFFu;
    });
}

namespace {

// Where a texel's centre lands on the 1280 x 720 screen a full-screen layer
// of width x height texels covers.
void TitlePlace(int x, int y, int width, int height, float* sx, float* sy)
{
    *sx = (float(x) + 0.5f) * 1280.0f / float(width);
    *sy = (float(y) + 0.5f) * 720.0f / float(height);
}

// A line of the demo font's glyphs on the 1280 x 720 screen, centred on x,
// its top at y, each grid point pixel x pixel * aspect of the screen.
struct TitleText {
    const char* text;
    float centreX, top, pixel, aspect;
    uint32_t colour;

    bool Covers(float sx, float sy) const
    {
        const float advance = float(kGlyphColumns + 1) * pixel;
        const float left = centreX - (advance * float(std::strlen(text)) - pixel) * 0.5f;
        const float dx = sx - left, dy = sy - top;
        if (dx < 0.0f || dy < 0.0f)
            return false;
        const size_t index = size_t(dx / advance);
        if (index >= std::strlen(text))
            return false;
        const int column = int((dx - float(index) * advance) / pixel), row = int(dy / (pixel * aspect));
        return GlyphPixel(text[index], column, row);
    }
};

// The two squares of the title screen, where the glows fall: 512 wide from
// y 242, cut off at the foot of the screen's 1280 x 720 layout so that a
// square's frame shows whole above the start hint.
constexpr float kTitleSquareLeft[2] = {77.0f, 685.0f};
constexpr float kTitleSquareTop = 242.0f, kTitleSquareSide = 512.0f, kTitleSquareHeight = 448.0f, kTitleRim = 12.0f;

}  // namespace

std::vector<uint32_t> TitleBottomLayer(int size)
{
    std::vector<uint32_t> texels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float sx = 0, sy = 0;
            TitlePlace(x, y, size, size, &sx, &sy);
            uint32_t texel = Argb(16, 20, 40);
            for (const float left : kTitleSquareLeft) {
                const float dx = sx - left, dy = sy - kTitleSquareTop;
                if (dx < 0.0f || dx >= kTitleSquareSide || dy < 0.0f || dy >= kTitleSquareHeight)
                    continue;
                const bool rim = dx < kTitleRim || dx >= kTitleSquareSide - kTitleRim || dy < kTitleRim ||
                                 dy >= kTitleSquareHeight - kTitleRim;
                texel = rim ? Argb(150, 160, 190) : Argb(64, 72, 100);
            }
            texels.push_back(texel);
        }
    return texels;
}

std::vector<uint32_t> TitleTopLayer(int width, int height)
{
    // The game's name in dark letters on the gold band; under the squares,
    // how to pick one and start.
    const TitleText name{"QUORVANE OVERTIDE", 640.0f, 95.0f, 7.0f, 1.0f, Argb(48, 28, 8)};
    const TitleText hint{"ARROWS PICK A SQUARE    RETURN OR A CLICK STARTS", 640.0f, 695.0f, 2.5f, 1.2f, Argb(190, 200, 225)};
    std::vector<uint32_t> texels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sx = 0, sy = 0;
            TitlePlace(x, y, width, height, &sx, &sy);
            const bool band = sy >= 80.0f && sy < 160.0f && sx >= 160.0f && sx < 1120.0f;
            uint32_t texel = band ? Argb(230, 180, 60) : 0x00000000u;
            if (band && name.Covers(sx, sy))
                texel = name.colour;
            else if (hint.Covers(sx, sy))
                texel = hint.colour;
            texels.push_back(texel);
        }
    return texels;
}

std::vector<uint32_t> TitleScanLines(int size)
{
    std::vector<uint32_t> texels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            texels.push_back(y % 2 ? 0x30000000u : 0x00000000u);
    return texels;
}

std::vector<uint32_t> TitleGlow(int size)
{
    // The glow's quad is the square's whole 512 x 512; below the square's
    // cut-off foot it is clear.
    std::vector<uint32_t> texels;
    const int rim = std::max(1, size / 32);
    const int foot = int(float(size) * kTitleSquareHeight / kTitleSquareSide);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool edge = x < rim || y < rim || x >= size - rim || (y >= foot - rim && y < foot);
            texels.push_back(y >= foot ? 0x00000000u : edge ? 0xFFFFFFFFu : 0xC0FFFFFFu);
        }
    return texels;
}

std::vector<uint32_t> TitleLoading(int width, int height, int variant)
{
    // A dark blue ground that lightens toward the foot; the level's card
    // (its picture: the hall seen from its doorway, the violet player before
    // the red figure, and its name under it in a light band); "LOADING"
    // above the bar's trough at the lower right.
    const TitleText name{"TRAINING ROOM", kTitleCardLeft + kTitleCardWidth * 0.5f, kTitleCardTop + kTitleCardHeight - 62.0f, 5.0f,
                         1.0f, Argb(24, 28, 44)};
    const TitleText loading{"LOADING", 1014.0f, 548.0f, 3.0f, 1.0f, Argb(200, 210, 235)};
    const float cardRight = kTitleCardLeft + kTitleCardWidth, cardFoot = kTitleCardTop + kTitleCardHeight;
    const float horizon = kTitleCardTop + 0.5f * (kTitleCardHeight - 80.0f), centre = kTitleCardLeft + kTitleCardWidth * 0.5f;
    // The right square's picture is a little warmer than the left's.
    const int warm = variant == 1 ? 18 : 0;
    std::vector<uint32_t> texels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sx = 0, sy = 0;
            TitlePlace(x, y, width, height, &sx, &sy);
            const int lift = int(24.0f * sy / 720.0f);
            uint32_t texel = Argb(12 + lift / 2, 16 + lift / 2, 34 + lift);
            const bool inCard = sx >= kTitleCardLeft && sx < cardRight && sy >= kTitleCardTop && sy < cardFoot;
            const bool cardRim = inCard && (sx < kTitleCardLeft + 6.0f || sx >= cardRight - 6.0f || sy < kTitleCardTop + 6.0f ||
                                            sy >= cardFoot - 6.0f);
            if (cardRim) {
                texel = Argb(150, 160, 190);
            } else if (inCard && sy >= cardFoot - 80.0f) {
                texel = name.Covers(sx, sy) ? name.colour : Argb(200, 186, 140);
            } else if (inCard) {
                const int g = Grain(x, y, 5);
                if (sy < horizon) {
                    // The back wall's bricks, rows 18 high, every other row offset.
                    const int row = int((sy - kTitleCardTop) / 18.0f);
                    const float bx = sx + (row % 2 ? 20.0f : 0.0f);
                    const bool joint = std::fmod(sy - kTitleCardTop, 18.0f) < 2.0f || std::fmod(bx, 40.0f) < 2.0f;
                    texel = joint ? Argb(70 + g, 64 + g, 60 + g) : Argb(140 + warm + g, 92 + g, 74 + g);
                } else {
                    // The floor's tiles running to the horizon.
                    const float depth = (sy - horizon) / (cardFoot - 80.0f - horizon);
                    const float across = (sx - centre) / std::max(depth, 0.05f);
                    const bool joint = std::fmod(std::fabs(across) + 1000.0f, 60.0f) < 4.0f || std::fmod(depth * 8.0f, 1.0f) < 0.06f;
                    texel = joint ? Argb(70 + g, 66 + g, 60 + g) : Argb(176 + warm / 2 + g, 170 + g, 156 + g);
                }
                // The red figure on the floor beyond the violet player.
                const auto figure = [&](float fx, float foot, float w, float h) {
                    return sx >= fx - w * 0.5f && sx < fx + w * 0.5f && sy >= foot - h && sy < foot;
                };
                if (figure(centre - 70.0f, horizon + 60.0f, 26.0f, 90.0f))
                    texel = Argb(200, 40, 36);
                if (figure(centre + 40.0f, cardFoot - 92.0f, 44.0f, 150.0f))
                    texel = Argb(120, 70, 200);
            } else if (loading.Covers(sx, sy)) {
                texel = loading.colour;
            } else if (sx >= 881.0f && sx < 1147.0f && sy >= 571.0f && sy < 591.0f) {
                texel = Argb(40, 48, 80);   // the bar's trough
            }
            texels.push_back(texel);
        }
    return texels;
}

std::vector<uint32_t> LoadingEmblem(int size)
{
    // A pale diamond inside a ring, clear between and around them.
    return AboutTheMiddle(size, [](float dx, float dy) {
        const float d = std::sqrt(dx * dx + dy * dy), diamond = std::fabs(dx) + std::fabs(dy);
        const bool on = (d >= 0.78f && d < 0.92f) || diamond < 0.5f;
        return on ? 0xFFF0E6FFu : 0x00F0E6FFu;
    });
}

std::vector<uint32_t> LoadingRingLight(int size)
{
    // Three arcs of a thin ring near the edge, each a sixth of a turn long
    // with soft ends, so that a turning copy shows its turn.
    return AboutTheMiddle(size, [](float dx, float dy) {
        const float d = std::sqrt(dx * dx + dy * dy);
        const float across = std::max(0.0f, 1.0f - std::fabs(d - 0.85f) / 0.06f);
        const float turn = std::atan2(dy, dx) / 6.2831853f + 0.5f;   // 0 to 1 round the ring
        const float third = std::fmod(turn * 3.0f, 1.0f);            // each arc's own third
        const float along = third < 0.5f ? std::min(1.0f, std::min(third, 0.5f - third) * 12.0f) : 0.0f;
        return uint32_t(std::lround(255.0f * across * along)) << 24 | 0x00D8ECFFu;
    });
}

std::vector<uint32_t> MenuArrow(int size)
{
    // A white arrowhead pointing right, clear round it.
    std::vector<uint32_t> texels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            const bool on = u > 0.2f && u < 0.8f && std::fabs(v - 0.5f) < 0.4f * (0.8f - u) / 0.6f;
            texels.push_back(on ? 0xFFFFFFFFu : 0x00FFFFFFu);
        }
    return texels;
}

std::vector<uint32_t> TargetBracket(int size)
{
    // Sixteen cells, four by four, of the corner bracket's animation: in
    // each cell the bracket is an L along its top and left edges (the frame's
    // corner at the cell's top left), bright at the corner and fading along
    // its arms; from cell to cell its glow breathes once.
    std::vector<uint32_t> texels(size_t(size) * size_t(size), 0);
    const int cell = size / 4;
    for (int n = 0; n < 16; ++n) {
        const float breath = 0.75f + 0.25f * std::cos(float(n) * 6.2831853f / 16.0f);
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const float u = (float(x) + 0.5f) / float(cell), v = (float(y) + 0.5f) / float(cell);
                const float thickness = 0.12f;
                float a = 0.0f;
                if (v < thickness && u < 0.9f)
                    a = 1.0f - u;   // the top arm
                if (u < thickness && v < 0.9f)
                    a = std::max(a, 1.0f - v);   // the left arm
                const float glow = std::max(0.0f, 1.0f - std::min(u, v) / (thickness * 2.5f)) * (1.0f - std::max(u, v)) * 0.35f;
                const float lit = std::min(1.0f, (a * 0.85f + 0.15f * (a > 0.0f) + glow) * breath);
                const uint8_t c = uint8_t(std::lround(255.0f * lit));
                texels[size_t((n / 4) * cell + y) * size_t(size) + size_t((n % 4) * cell + x)] =
                    lit > 0.0f ? uint32_t(c) << 24 | uint32_t(c) << 16 | uint32_t(c) << 8 | c : 0u;
            }
    }
    return texels;
}

std::vector<uint32_t> TargetBracketSmoke(int size)
{
    // A soft blue-grey haze behind a bracket, densest by the frame's corner
    // (the texture's top left) and gone toward the far corner.
    std::vector<uint32_t> texels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            const float d = std::sqrt((u - 0.25f) * (u - 0.25f) + (v - 0.25f) * (v - 0.25f)) / 0.75f;
            const float a = d >= 1.0f ? 0.0f : 0.35f * (1.0f - d) * (1.0f - d);
            texels.push_back(uint32_t(std::lround(a * 255.0f)) << 24 | (Argb(70, 90, 140) & 0x00FFFFFFu));
        }
    return texels;
}

std::vector<uint32_t> StatusBarFill(int width, int height)
{
    // The health bar's green, lighter along its top.
    std::vector<uint32_t> texels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float t = float(y) / float(std::max(1, height - 1));
            texels.push_back(Argb(uint8_t(60 + 40 * (1.0f - t)), uint8_t(150 + 80 * (1.0f - t)), uint8_t(50 + 30 * (1.0f - t))));
        }
    return texels;
}

std::vector<uint32_t> StatusBarOverlay(int width, int height)
{
    // The bar's frame: a dark rim, a light line inside it, clear within.
    std::vector<uint32_t> texels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
            texels.push_back(edge == 0 ? Argb(20, 20, 24) : edge == 1 ? 0xC0E0E8F0u : 0x00000000u);
        }
    return texels;
}

std::vector<uint32_t> WallBricks(int size)
{
    // Eight courses a texture, each brick a half of its width; every other course is offset by a quarter.
    std::vector<uint32_t> texels;
    const int course = size / 8, brick = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int row = y / course;
            const int bx = (x + (row % 2) * (brick / 2)) % brick;
            const bool mortar = y % course < 1 || bx < 1;
            const int g = Grain(x, y, 8);
            const int tone = int((uint32_t(row) * 2654435761u + uint32_t((x + (row % 2) * (brick / 2)) / brick) * 40503u) % 24u) - 12;
            texels.push_back(mortar ? Argb(200 + g, 196 + g, 186 + g)
                                    : Argb(168 + tone + g, 92 + tone / 2 + g, 70 + tone / 2 + g));
        }
    return texels;
}

}  // namespace demo
