// Binary .x token streams (32-bit floats) for the .x reader's tests, with or
// without the 16-byte file header, written token by token or through the
// helpers for the templates the reader knows.
//
//   qo_test::XFileWriter x;
//   x.Frame("Root").Mesh("Box", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}).Close().Close();
//   const std::vector<uint8_t> bytes = x.Bytes();
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qo_test {

class XFileWriter {
public:
    explicit XFileWriter(bool header = true); // "xof 0302bin 0032"

    // Single tokens.
    XFileWriter& Name(const std::string& name);      // id 1, length, bytes
    XFileWriter& String(const std::string& text);    // id 2, length, bytes, then the ';' token
    XFileWriter& Guid(uint32_t data1, uint16_t data2, uint16_t data3, const std::array<uint8_t, 8>& data4);
    XFileWriter& Integers(const std::vector<uint32_t>& values); // id 6
    XFileWriter& Floats(const std::vector<float>& values);      // id 7
    XFileWriter& Open();   // id 10
    XFileWriter& Close();  // id 11
    XFileWriter& Token(uint16_t id);
    XFileWriter& Word(uint32_t value); // a raw 32-bit value

    // A template declaration: "template <name> { <guid> DWORD <member>; }".
    XFileWriter& Template(const std::string& name, uint32_t guidData1, const std::string& member);
    // The opening of an object: its template's name, its own name (none when
    // empty) and the open brace. Close() ends it.
    XFileWriter& Begin(const std::string& templateName, const std::string& name = {});
    XFileWriter& Frame(const std::string& name) { return Begin("Frame", name); }
    // A Mesh object left open for its children: vertices and triangles.
    XFileWriter& Mesh(const std::string& name, const std::vector<std::array<float, 3>>& positions,
                      const std::vector<std::array<uint32_t, 3>>& triangles);
    // Whole child objects.
    XFileWriter& MeshNormals(const std::vector<std::array<float, 3>>& normals, const std::vector<std::array<uint32_t, 3>>& triangles);
    XFileWriter& MeshTextureCoords(const std::vector<std::array<float, 2>>& coordinates);
    XFileWriter& FrameTransformMatrix(const std::array<float, 16>& matrix);
    // A MeshMaterialList left open for its Material objects.
    XFileWriter& MeshMaterialList(uint32_t materials, const std::vector<uint32_t>& faceMaterials);
    // A Material left open (for a TextureFilename): face colour, power, specular, emissive.
    XFileWriter& Material(const std::array<float, 11>& values);
    XFileWriter& TextureFilename(const std::string& file);
    XFileWriter& SkinWeights(const std::string& node, const std::vector<uint32_t>& vertices, const std::vector<float>& weights,
                             const std::array<float, 16>& offset);
    XFileWriter& XSkinMeshHeader(uint32_t perVertex, uint32_t perFace, uint32_t bones);
    // An AnimationKey: its type and its keys (time and values).
    XFileWriter& AnimationKey(uint32_t type, const std::vector<std::pair<uint32_t, std::vector<float>>>& keys);
    // A reference inside an Animation: "{ name }".
    XFileWriter& Reference(const std::string& name);

    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    void Put16(uint16_t v);
    void Put32(uint32_t v);
    std::vector<uint8_t> mBytes;
};

} // namespace qo_test
