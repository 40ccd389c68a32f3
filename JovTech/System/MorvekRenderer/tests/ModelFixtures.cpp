/*
 * Builds small models by hand, turns them into file bytes and prints loaded models as text, so
 * that tests can compare results as strings. The model builders fill GtoModel structures, Bytes
 * serialises them, and Find reaches a single property inside a GtoWrite file through a pointer
 * that can be written to. Describe works on the other side, on the renderer's own Morvek::Model.
 * Counts, strides and offsets are typed in by hand, so they have to be kept in step with the data
 * appended beside them.
 */
#include "JovTech/System/MorvekRenderer/tests/ModelFixtures.h"

#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"

#include <cstdio>
#include <sstream>

using namespace GtoModel;

namespace ModelFixtures {

namespace {

// Sixteen floats with the translation in elements 12 to 14, the last row.
std::vector<float> Identity(float tx = 0, float ty = 0, float tz = 0)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
}

// One triangle in the z = 0 plane with its normal along -z. Texture coordinates are the corner
// plus 0.5, so -0.5 maps to 0 and 0.5 to 1.
Mesh TriangleMesh(uint32_t material)
{
    Mesh mesh;
    mesh.materialCrc = material;
    mesh.numPrimitives = 1;
    mesh.vertexCount = 3;
    mesh.vertexFormat = 0x123;
    // The second number is the byte offset: 3 floats, 3 floats and 2 floats start at 0, 12 and 24
    // and end at the stride, 32.
    mesh.elements = {{0, 0, 2, 1, 0}, {0, 12, 2, 8, 0}, {0, 24, 1, 32, 0}};
    Stream s;
    s.stride = 32;
    s.vertexCount = 3;
    const float corners[3][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}};
    for (const auto& c : corners)
        AppendFloats(s.data, {c[0], c[1], 0.0f, 0, 0, -1, c[0] + 0.5f, c[1] + 0.5f});
    mesh.streams.push_back(s);
    mesh.indices = {0, 1, 2};
    mesh.numVertexIndices = 3;
    return mesh;
}

}  // namespace

GtoModel::Model OneMesh()
{
    Model model;
    model.name = "triangle";
    model.crc = 0xABCDEF01;
    model.meshes.push_back(TriangleMesh(0x1234));
    return model;
}

// Two bones, the second a child of the first and offset by 2 in y. The pose, parent, crc and name
// lists run in the same bone order, with 16 pose floats per bone and -1 marking the root.
GtoModel::Model SkinnedTwoBones()
{
    Model model;
    model.name = "skinned";
    Skeleton s;
    s.basePose = Identity();
    const std::vector<float> up = Identity(0, 2, 0);
    s.basePose.insert(s.basePose.end(), up.begin(), up.end());
    s.parents = {-1, 0};
    s.crcs = {111, 222};
    s.names = {"root", "tip"};
    model.skeleton = s;
    Mesh mesh;
    mesh.materialCrc = 0x77;
    mesh.numPrimitives = 2;
    mesh.vertexCount = 4;
    mesh.numBones = 2;
    // position, blend weights (4 bytes), blend indices (4 bytes), normal
    mesh.elements = {{0, 0, 2, 1, 0}, {0, 12, 8, 2, 0}, {0, 16, 5, 4, 0}, {0, 20, 2, 8, 0}};
    Stream st;
    // 12 bytes of position, 4 of weights, 4 of indices and 12 of normal.
    st.stride = 32;
    st.vertexCount = 4;
    const float ys[4] = {0, 0, 2, 3};
    const float xs[4] = {-1, 1, -1, 2};
    for (int v = 0; v < 4; ++v) {
        AppendFloats(st.data, {xs[v], ys[v], 0});
        AppendBytes(st.data, {255, 0, 0, 0});
        // Vertices 0 and 1 follow bone 0, vertices 2 and 3 bone 1, each with its full weight of
        // 255 in the first slot. The other slots have zero weight and hold 0xFF, which is no valid
        // bone here.
        AppendBytes(st.data, {uint8_t(v < 2 ? 0 : 1), 0xFF, 0xFF, 0xFF});
        AppendFloats(st.data, {0, 0, -1});
    }
    mesh.streams.push_back(st);
    mesh.indices = {0, 1, 2, 2, 1, 3};
    // Counts the distinct vertices used, 4, not the 6 entries of the index list.
    mesh.numVertexIndices = 4;
    model.meshes.push_back(mesh);
    return model;
}

// The fifth element reads from stream 1, so the vertex data is split over two buffers with strides
// of 44 (11 floats) and 16 (4 floats). The last float in stream 1 is the vertex number, which
// makes its vertices distinguishable.
GtoModel::Model TwoStreams()
{
    Model model;
    model.name = "twostreams";
    Mesh mesh;
    mesh.materialCrc = 0x99;
    mesh.numPrimitives = 1;
    mesh.vertexCount = 3;
    mesh.elements = {{0, 0, 2, 1, 0}, {0, 12, 2, 8, 0}, {0, 24, 1, 32, 0}, {0, 32, 2, 64, 0}, {1, 0, 3, 2, 0}};
    Stream s0;
    s0.stride = 44;
    s0.vertexCount = 3;
    for (int v = 0; v < 3; ++v)
        AppendFloats(s0.data, {float(v), 1, 2, 0, 0, -1, 0.25f * float(v), 0.5f, 1, 0, 0});
    Stream s1;
    s1.stride = 16;
    s1.vertexCount = 3;
    s1.componentName = "Stream1";
    for (int v = 0; v < 3; ++v)
        AppendFloats(s1.data, {1, 0, 0, float(v)});
    mesh.streams = {s0, s1};
    mesh.indices = {0, 1, 2};
    mesh.numVertexIndices = 3;
    model.meshes.push_back(mesh);
    return model;
}

// Only mesh 0 carries vertex bytes. The later meshes empty their stream but keep its stride and
// vertex count, and their reversed indices tell them apart from the first.
GtoModel::Model SharedStreams()
{
    Model model;
    model.name = "shared";
    for (int i = 0; i < 3; ++i) {
        Mesh mesh = TriangleMesh(0x500 + uint32_t(i));
        if (i > 0) {
            mesh.streams[0].data.clear();
            mesh.streams[0].sharedWith = 0;
            mesh.indices = {2, 1, 0};
        }
        model.meshes.push_back(mesh);
    }
    return model;
}

// Five vertices and two tetrahedra that share the face 1, 2, 3, with one id for each tetrahedron.
GtoModel::Model Tetrahedral()
{
    Model model = OneMesh();
    model.name = "breakable";
    Tetrahedra t;
    t.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    t.indices = {0, 1, 2, 3, 1, 2, 3, 4};
    t.ids = {7, 8};
    model.tetrahedra = t;
    return model;
}

std::vector<uint8_t> Bytes(const GtoModel::Model& model, const GtoWrite::Options& options)
{
    return GtoWrite::Write(ModelFile(model), options);
}

// Counts matches from zero in file order, so n = 1 returns the second. The decrement comes last in
// the condition and therefore runs only on a full match. Returns null when there are too few; the
// pointer refers into the given file and must not outlive it.
GtoWrite::Property* Find(GtoWrite::File& file, const std::string& protocol, const std::string& component,
                         const std::string& property, int n)
{
    for (GtoWrite::Object& o : file.objects)
        for (GtoWrite::Component& c : o.components)
            for (GtoWrite::Property& p : c.properties)
                if (o.protocol == protocol && c.name == component && p.name == property && n-- == 0)
                    return &p;
    return nullptr;
}

// Arrays are printed as raw bytes, so floats compare bit for bit: 0.0 and -0.0 give different
// text. Null arrays are skipped while their counts are still printed.
std::string Describe(const Morvek::Model* model)
{
    if (model == nullptr)
        return "null";
    std::ostringstream out;
    const auto hex = [&](const uint8_t* p, size_t n) {
        // Room for two hex digits and the terminator.
        char b[4];
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%02x", p[i]);
            out << b;
        }
        out << "\n";
    };
    out << "model " << (model->name ? model->name : "-") << " crc " << model->crc << " vertices " << model->vertexCount
        << " meshes " << model->meshCount << " breakable " << model->breakable << " bounds " << model->boundsCenter.x
        << "," << model->boundsCenter.y << "," << model->boundsCenter.z << "/" << model->boundsExtents.x << ","
        << model->boundsExtents.y << "," << model->boundsExtents.z << " load " << model->loadMode << "\n";
    if (const Morvek::Skeleton* s = model->skeleton) {
        out << "skeleton " << s->boneCount << "\n";
        // 64 bytes is one 4x4 float matrix per bone.
        if (s->basePose)
            hex(reinterpret_cast<const uint8_t*>(s->basePose), size_t(s->boneCount) * 64);
        if (s->boneParents)
            hex(reinterpret_cast<const uint8_t*>(s->boneParents), size_t(s->boneCount) * 4);
        if (s->boneCrcs)
            hex(reinterpret_cast<const uint8_t*>(s->boneCrcs), size_t(s->boneCount) * 4);
    }
    for (int i = 0; model->meshes && i < model->meshCount; ++i) {
        const Morvek::ModelMesh& m = model->meshes[i];
        out << "mesh " << m.index << " material " << m.materialCrc << " verts " << m.vertexCount << " prims "
            << m.primitiveCount << " type " << m.primitiveType << " format " << m.vertexFormat << " bones "
            << m.boneCount << " lightmap " << m.lightmapTexCoordIndex << " flags " << m.flags << " elements "
            << m.vertexElementCount << " buffers " << m.vertexBufferCount << "\n";
        for (int e = 0; m.vertexElements && e < m.vertexElementCount; ++e) {
            const Morvek::VertexElement* v = m.vertexElements[e];
            out << " element " << v->stream << " " << v->offset << " " << int(v->type) << " " << int(v->method) << " "
                << v->usageBits << " " << int(v->usageIndex) << " " << int(v->size) << "\n";
        }
        for (int s = 0; m.vertexBuffers && s < m.vertexBufferCount; ++s) {
            out << " stream " << s << " shared " << (m.sharedStreams ? m.sharedStreams[s] : -1);
            if (const Morvek::VertexBuffer* vb = m.vertexBuffers[s]) {
                out << " count " << vb->vertexCount << " stride " << vb->stride << " flags " << vb->flags << " ";
                // hex ends the line itself, so only the branch without a buffer adds a newline.
                hex(vb->cpuData, m.streamDataBytes[s]);
            } else {
                out << "\n";
            }
        }
        if (const Morvek::IndexBuffer* ib = m.indexBuffer) {
            out << " indices " << ib->NumIndices << " " << ib->MinVertexIndex << " " << ib->NumVertexIndices << " "
                << ib->StartIndex << " ";
            if (ib->cpuIndices)
                hex(reinterpret_cast<const uint8_t*>(ib->cpuIndices), size_t(ib->NumIndices) * 2);
            else
                out << "\n";
        }
    }
    if (const Morvek::ModelDMMData* d = model->dmmData) {
        out << "tets " << d->tetVertexCount << " " << d->tetIndexCount << " " << d->tetIdCount << " "
            << int(d->hasVisibleIndices) << "\n";
        if (d->tetVertices)
            hex(reinterpret_cast<const uint8_t*>(d->tetVertices), d->tetVertexCount * 12);
        if (d->tetIndices)
            hex(reinterpret_cast<const uint8_t*>(d->tetIndices), d->tetIndexCount * 4);
    }
    if (const Morvek::ModelDMMAnim* a = model->dmmAnim)
        out << "anim " << a->frameCount << " " << a->tetsPerFrame << " " << a->firstFrame << " " << a->lastFrame << "\n";
    return out.str();
}

// Hands the model to DeleteModel instead of using plain delete, so a smart pointer with this
// deleter releases it the renderer's way.
void ModelDeleter::operator()(Morvek::Model* model) const { Morvek::DeleteModel(model); }

}  // namespace ModelFixtures
