#include "tools/gtowrite/DemoModel.h"

#include <cmath>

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

}  // namespace

GtoModel::Model Obelisk(uint32_t materialCrc)
{
    const float h = 0.25f;         // half width
    const float top = 1.5f, tip = 2.0f;
    const V3 base[4] = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    const V3 upper[4] = {{-h, top, -h}, {h, top, -h}, {h, top, h}, {-h, top, h}};
    const V3 apex{0, tip, 0};

    GtoModel::Mesh mesh;
    mesh.materialCrc = materialCrc;
    mesh.elements = {{0, 0, 2, 1, 0}, {0, 12, 2, 8, 0}, {0, 24, 1, 32, 0}};
    GtoModel::Stream stream;
    stream.stride = 32;
    int vertices = 0;
    const auto vertex = [&](V3 p, V3 n, float u, float v) {
        GtoModel::AppendFloats(stream.data, {p.x, p.y, p.z, n.x, n.y, n.z, u, v});
        return uint16_t(vertices++);
    };
    // Faces wound counter-clockwise seen from outside in the right-handed world,
    // so (b - a) x (c - a) points out: the renderer culls clockwise faces.
    for (int s = 0; s < 4; ++s) {
        const int t = (s + 1) % 4;
        const V3 n = Normal(base[s], upper[s], upper[t]);
        const uint16_t a = vertex(base[s], n, 0, 1), b = vertex(upper[s], n, 0, 0), c = vertex(upper[t], n, 1, 0),
                       d = vertex(base[t], n, 1, 1);
        mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
    }
    for (int s = 0; s < 4; ++s) {
        const int t = (s + 1) % 4;
        const V3 n = Normal(upper[s], apex, upper[t]);
        const uint16_t a = vertex(upper[s], n, 0, 1), b = vertex(apex, n, 0.5f, 0), c = vertex(upper[t], n, 1, 1);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    stream.vertexCount = vertices;
    mesh.vertexCount = vertices;
    mesh.numVertexIndices = vertices;
    mesh.numPrimitives = int32_t(mesh.indices.size() / 3);
    mesh.streams.push_back(stream);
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

}  // namespace demo
