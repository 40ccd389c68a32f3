/*
 * Every write goes through Put16 and Put32 or a raw insert onto the end of one byte vector, so the
 * order of calls is the order of the stream and nothing already written is patched later.
 * Single-token methods form the lower layer, and the template helpers chain them, gathering counts
 * and data into lists before writing. Each public writer returns the object itself, which lets
 * calls nest the way the objects do. Begin, Mesh, MeshMaterialList and Material leave a brace open
 * that the caller must match with Close, since no depth is tracked. Values are not checked against
 * each other either.
 */
#include "tests/support/XFileWriter.h"

#include <cstring>

namespace qo_test {

namespace {

// Token ids of the binary encoding beyond the ones the reader knows.
constexpr uint16_t kSemicolonToken = 20, kTemplateToken = 31, kDwordToken = 41;

} // namespace

XFileWriter::XFileWriter(bool header)
{
    if (header) {
        // The array holds 17 characters with its terminating null, and only the first 16 go into
        // the stream. Without the header the stream starts empty.
        const char text[] = "xof 0302bin 0032";
        mBytes.assign(text, text + 16);
    }
}

void XFileWriter::Put16(uint16_t v)
{
    // Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
    mBytes.push_back(uint8_t(v));
    mBytes.push_back(uint8_t(v >> 8));
}

void XFileWriter::Put32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        mBytes.push_back(uint8_t(v >> (8 * i)));
}

XFileWriter& XFileWriter::Token(uint16_t id)
{
    Put16(id);
    return *this;
}

XFileWriter& XFileWriter::Word(uint32_t value)
{
    Put32(value);
    return *this;
}

XFileWriter& XFileWriter::Name(const std::string& name)
{
    // The length counts bytes and no terminator follows. An empty name would still write a token
    // of length zero, which is why Begin skips it.
    Put16(1);
    Put32(uint32_t(name.size()));
    mBytes.insert(mBytes.end(), name.begin(), name.end());
    return *this;
}

XFileWriter& XFileWriter::String(const std::string& text)
{
    Put16(2);
    Put32(uint32_t(text.size()));
    mBytes.insert(mBytes.end(), text.begin(), text.end());
    // The separator is a 16-bit token of its own and is not counted in the length before it.
    Put16(kSemicolonToken);
    return *this;
}

XFileWriter& XFileWriter::Guid(uint32_t data1, uint16_t data2, uint16_t data3, const std::array<uint8_t, 8>& data4)
{
    // The token takes 18 bytes: the id, one 32-bit and two 16-bit fields with their low bytes
    // first, then the last eight bytes in the order given.
    Put16(5);
    Put32(data1);
    Put16(data2);
    Put16(data3);
    mBytes.insert(mBytes.end(), data4.begin(), data4.end());
    return *this;
}

XFileWriter& XFileWriter::Integers(const std::vector<uint32_t>& values)
{
    Put16(6);
    Put32(uint32_t(values.size()));
    for (uint32_t v : values)
        Put32(v);
    return *this;
}

XFileWriter& XFileWriter::Floats(const std::vector<float>& values)
{
    Put16(7);
    Put32(uint32_t(values.size()));
    for (float f : values) {
        uint32_t bits;
        // Copies the bit pattern, so the value is not converted and negative zero or a NaN arrives
        // unchanged. 1.0f is 0x3F800000 and is written 00 00 80 3F.
        std::memcpy(&bits, &f, 4);
        Put32(bits);
    }
    return *this;
}

XFileWriter& XFileWriter::Open() { return Token(10); }
XFileWriter& XFileWriter::Close() { return Token(11); }

XFileWriter& XFileWriter::Template(const std::string& name, uint32_t guidData1, const std::string& member)
{
    // Only the first GUID field varies between templates, so two templates in one stream need
    // different guidData1 values to be told apart.
    Token(kTemplateToken).Name(name).Open().Guid(guidData1, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8});
    return Token(kDwordToken).Name(member).Token(kSemicolonToken).Close();
}

XFileWriter& XFileWriter::Begin(const std::string& templateName, const std::string& name)
{
    Name(templateName);
    if (!name.empty())
        Name(name);
    return Open();
}

XFileWriter& XFileWriter::Mesh(const std::string& name, const std::vector<std::array<float, 3>>& positions,
                               const std::vector<std::array<uint32_t, 3>>& triangles)
{
    // The vertex count is an integer list of one, because the floats after it need a list token of
    // their own.
    Begin("Mesh", name).Integers({uint32_t(positions.size())});
    std::vector<float> flat;
    for (const auto& p : positions)
        flat.insert(flat.end(), p.begin(), p.end());
    Floats(flat);
    // Face count and faces share one list, each face led by its corner count of 3. One triangle
    // {0, 1, 2} gives {1, 3, 0, 1, 2}, and no triangles give {0}.
    std::vector<uint32_t> faces{uint32_t(triangles.size())};
    for (const auto& t : triangles)
        faces.insert(faces.end(), {3, t[0], t[1], t[2]});
    return Integers(faces);
}

XFileWriter& XFileWriter::MeshNormals(const std::vector<std::array<float, 3>>& normals, const std::vector<std::array<uint32_t, 3>>& triangles)
{
    // Same layout as Mesh, but the triangles index the normals and the object is closed here.
    Begin("MeshNormals").Integers({uint32_t(normals.size())});
    std::vector<float> flat;
    for (const auto& n : normals)
        flat.insert(flat.end(), n.begin(), n.end());
    Floats(flat);
    std::vector<uint32_t> faces{uint32_t(triangles.size())};
    for (const auto& t : triangles)
        faces.insert(faces.end(), {3, t[0], t[1], t[2]});
    return Integers(faces).Close();
}

XFileWriter& XFileWriter::MeshTextureCoords(const std::vector<std::array<float, 2>>& coordinates)
{
    Begin("MeshTextureCoords").Integers({uint32_t(coordinates.size())});
    std::vector<float> flat;
    for (const auto& c : coordinates)
        flat.insert(flat.end(), c.begin(), c.end());
    return Floats(flat).Close();
}

XFileWriter& XFileWriter::FrameTransformMatrix(const std::array<float, 16>& matrix)
{
    return Begin("FrameTransformMatrix").Floats(std::vector<float>(matrix.begin(), matrix.end())).Close();
}

XFileWriter& XFileWriter::MeshMaterialList(uint32_t materials, const std::vector<uint32_t>& faceMaterials)
{
    // Two materials over faces {0, 1, 1} give {2, 3, 0, 1, 1}. The caller then adds as many
    // Material objects as it announced, and closes the list.
    std::vector<uint32_t> list{materials, uint32_t(faceMaterials.size())};
    list.insert(list.end(), faceMaterials.begin(), faceMaterials.end());
    return Begin("MeshMaterialList").Integers(list);
}

XFileWriter& XFileWriter::Material(const std::array<float, 11>& values)
{
    return Begin("Material").Floats(std::vector<float>(values.begin(), values.end()));
}

XFileWriter& XFileWriter::TextureFilename(const std::string& file)
{
    return Begin("TextureFilename").String(file).Close();
}

XFileWriter& XFileWriter::SkinWeights(const std::string& node, const std::vector<uint32_t>& vertices, const std::vector<float>& weights,
                                      const std::array<float, 16>& offset)
{
    Begin("SkinWeights").String(node);
    std::vector<uint32_t> indices{uint32_t(vertices.size())};
    indices.insert(indices.end(), vertices.begin(), vertices.end());
    // The weights and the 16 matrix values run on in one float list. Two vertices give the
    // integers {2, v0, v1} and 18 floats; the weights need one value per vertex for the matrix to
    // start in the right place.
    std::vector<float> values = weights;
    values.insert(values.end(), offset.begin(), offset.end());
    return Integers(indices).Floats(values).Close();
}

XFileWriter& XFileWriter::XSkinMeshHeader(uint32_t perVertex, uint32_t perFace, uint32_t bones)
{
    return Begin("XSkinMeshHeader").Integers({perVertex, perFace, bones}).Close();
}

XFileWriter& XFileWriter::AnimationKey(uint32_t type, const std::vector<std::pair<uint32_t, std::vector<float>>>& keys)
{
    Begin("AnimationKey");
    for (size_t k = 0; k < keys.size(); ++k) {
        // The first list carries the type and key count before the first key.
        std::vector<uint32_t> list;
        if (k == 0)
            list = {type, uint32_t(keys.size())};
        // Time and value count precede each key's floats. For type 2 with two keys of three values
        // at times 0 and 10, the integer lists are {2, 2, 0, 3} and {10, 3}.
        list.insert(list.end(), {keys[k].first, uint32_t(keys[k].second.size())});
        Integers(list).Floats(keys[k].second);
    }
    return Close();
}

XFileWriter& XFileWriter::Reference(const std::string& name)
{
    return Open().Name(name).Close();
}

} // namespace qo_test
