// D3DX meshes on a device: what they are made with, their buffers and
// attribute buffer, subsets drawn by attribute runs or by the attribute
// table (read back from the drawable), and the creations they refuse.
#include "platform/d3d9/D3DXMesh.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "tests/support/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Attribute ranges compare field by field (found by argument lookup).
inline bool operator==(const D3DXATTRIBUTERANGE& a, const D3DXATTRIBUTERANGE& b)
{
    // The struct is five DWORDs without padding, so comparing its bytes is the same as comparing
    // its fields.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

namespace {

using Pixel = std::array<uint8_t, 4>;

using d3d9_test::RhwColour;

class MeshTest : public d3d9_test::DrawingDeviceTest {
protected:
    // Channels come back as red, green, blue, alpha, so the D3DCOLOR 0xFFFF0000 reads as {255, 0,
    // 0, 255}.
    Pixel At(int x, int y) { return ReadPixel(x, y, 64); }
};

TEST_F(MeshTest, SubsetsDrawTheFacesOfTheirAttributeOrOfTheirTableRanges)
{
    // The rows cover both index widths and three pools. The last one names no pool, which puts its
    // buffers in D3DPOOL_DEFAULT.
    for (const DWORD options : {DWORD{D3DXMESH_MANAGED}, DWORD{D3DXMESH_SYSTEMMEM}, DWORD{D3DXMESH_32BIT | D3DXMESH_WRITEONLY}}) {
        SCOPED_TRACE("options " + std::to_string(options));
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3DXCreateMeshFVF(2, 4, options, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, mDevice, &mesh), D3D_OK);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetNumFaces(), 2u);
        EXPECT_EQ(mesh->GetNumVertices(), 4u);
        EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
        // The vertices are copied in as raw RhwColour structs below, so the mesh's stride has to
        // equal the size of that struct.
        EXPECT_EQ(mesh->GetNumBytesPerVertex(), sizeof(RhwColour));
        EXPECT_EQ(mesh->GetOptions(), options);
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(mesh->GetIndexBuffer(&ib), D3D_OK);
        D3DINDEXBUFFER_DESC indexDesc{};
        ib->GetDesc(&indexDesc);
        EXPECT_EQ(indexDesc.Format, options & D3DXMESH_32BIT ? D3DFMT_INDEX32 : D3DFMT_INDEX16);
        // Two faces have six indices: 24 bytes at four bytes each, 12 at two.
        EXPECT_EQ(indexDesc.Size, options & D3DXMESH_32BIT ? 24u : 12u);
        EXPECT_EQ(indexDesc.Pool, options & D3DXMESH_SYSTEMMEM ? D3DPOOL_SYSTEMMEM : options & D3DXMESH_MANAGED ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT);
        // The getters hand out a reference of their own, which the caller has to give back.
        ib->Release();
        IDirect3DDevice9* device = nullptr;
        ASSERT_EQ(mesh->GetDevice(&device), D3D_OK);
        EXPECT_EQ(device, mDevice);
        device->Release();

        // The top-left triangle of the target is face 0, the bottom-right one face 1.
        const RhwColour vertices[4] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {64, 0, 0.5f, 1, 0xFF00FF00},
                                       {0, 64, 0.5f, 1, 0xFF00FF00}, {64, 64, 0.5f, 1, 0xFF00FF00}};
        // The faces share the edge from vertex 1 to vertex 2, the diagonal x + y = 64, and both
        // run clockwise on the screen. A pixel whose x + y is below 64 belongs to face 0, one
        // above it to face 1.
        const uint32_t indices[6] = {0, 1, 2, 1, 3, 2};
        void* data = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, &data), D3D_OK);
        std::memcpy(data, vertices, sizeof vertices);
        ASSERT_EQ(mesh->UnlockVertexBuffer(), D3D_OK);
        ASSERT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
        for (int i = 0; i < 6; ++i) {
            const uint16_t narrow = static_cast<uint16_t>(indices[i]);
            // The mesh's options decide the width of an index, so the same six values are written
            // four or two bytes apart.
            if (options & D3DXMESH_32BIT)
                std::memcpy(static_cast<BYTE*>(data) + 4 * i, &indices[i], 4);
            else
                std::memcpy(static_cast<BYTE*>(data) + 2 * i, &narrow, 2);
        }
        ASSERT_EQ(mesh->UnlockIndexBuffer(), D3D_OK);
        DWORD* attributes = nullptr;
        ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
        EXPECT_EQ(attributes[0], 0u) << "faces start in subset 0";
        // Face 1 moves to subset 7 and face 0 stays in subset 0, which makes two runs of one face
        // each.
        attributes[1] = 7;
        ASSERT_EQ(mesh->UnlockAttributeBuffer(), D3D_OK);
        // The lock was already given back, so a second unlock has nothing to match and is refused.
        EXPECT_EQ(mesh->UnlockAttributeBuffer(), D3DERR_INVALIDCALL);

        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        EXPECT_EQ(mesh->DrawSubset(7), D3D_OK);
        // (48, 48) lies in face 1 and turns green; (8, 8) lies in face 0, which is in another
        // subset, and keeps the black of the clear.
        EXPECT_EQ(At(48, 48), (Pixel{0, 255, 0, 255}));
        EXPECT_EQ(At(8, 8), (Pixel{0, 0, 0, 255}));
        EXPECT_EQ(mesh->DrawSubset(3), D3D_OK) << "a subset without faces draws nothing";
        EXPECT_EQ(At(8, 8), (Pixel{0, 0, 0, 255}));

        // Unlocking made the table of the two runs; a table set decides what
        // each subset draws.
        DWORD entries = 9;
        // With no array to fill, the call only reports how many entries there are, and the 9 put
        // in beforehand is overwritten.
        EXPECT_EQ(mesh->GetAttributeTable(nullptr, &entries), D3D_OK);
        EXPECT_EQ(entries, 2u);
        // The fields are subset, first face, face count, first vertex and vertex count: subset 5
        // is face 0 with vertices 0 to 2.
        const D3DXATTRIBUTERANGE table[1] = {{5, 0, 1, 0, 3}};
        // Two faces starting at face 1 would end at face 3, but the mesh has only two.
        const D3DXATTRIBUTERANGE outside[1] = {{5, 1, 2, 0, 3}};
        EXPECT_EQ(mesh->SetAttributeTable(outside, 1), D3DERR_INVALIDCALL);
        ASSERT_EQ(mesh->SetAttributeTable(table, 1), D3D_OK);
        D3DXATTRIBUTERANGE back{};
        entries = 1;
        EXPECT_EQ(mesh->GetAttributeTable(&back, &entries), D3D_OK);
        EXPECT_EQ(entries, 1u);
        EXPECT_EQ(back.AttribId, 5u);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        // No face carries attribute 5, so what is drawn here can only come from the table just
        // set: face 0 appears and face 1 does not.
        EXPECT_EQ(mesh->DrawSubset(5), D3D_OK);
        EXPECT_EQ(At(8, 8), (Pixel{0, 255, 0, 255}));
        EXPECT_EQ(At(48, 48), (Pixel{0, 0, 0, 255}));

        // An index past the mesh's vertices is refused by the draw, not read.
        ASSERT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
        // 40000 is far beyond the four vertices yet still fits in 16 bits, so copying the low two
        // bytes of this little-endian value gives the same index in the narrow buffer.
        const uint32_t wild = 40000;
        std::memcpy(data, &wild, options & D3DXMESH_32BIT ? 4 : 2);
        ASSERT_EQ(mesh->UnlockIndexBuffer(), D3D_OK);
        EXPECT_EQ(mesh->DrawSubset(5), D3DERR_INVALIDCALL);

        // A clone leaves out the face that names a vertex the mesh lacks.
        ID3DXMesh* clone = mesh;
        ASSERT_EQ(mesh->CloneMeshFVF(options, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, mDevice, &clone), D3D_OK);
        ASSERT_EQ(clone->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        // Face 0 was {40000, 1, 2} and arrives as {0, 0, 0}, a triangle without area. Its place is
        // kept, so the faces after it do not move and the table's ranges still fit.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(options & D3DXMESH_32BIT ? static_cast<uint32_t*>(data)[i] : static_cast<uint16_t*>(data)[i], 0u) << i;
        // Index 4 is the middle one of face 1, {1, 3, 2}, which came across unchanged.
        EXPECT_EQ(options & D3DXMESH_32BIT ? static_cast<uint32_t*>(data)[4] : static_cast<uint16_t*>(data)[4], 3u);
        clone->UnlockIndexBuffer();
        EXPECT_EQ(clone->DrawSubset(5), D3D_OK);
        EXPECT_EQ(clone->Release(), 0u);
        // A device holds on to the buffers bound to it, so they are unbound before the mesh that
        // owns them is released.
        mDevice->SetStreamSource(0, nullptr, 0, 0);
        mDevice->SetIndices(nullptr);
        EXPECT_EQ(mesh->Release(), 0u);
    }
}

TEST_F(MeshTest, AMeshFromADeclarationKeepsItAndReportsNoFVF)
{
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, elements, mDevice, &mesh), D3D_OK);
    // Position and one pair of texture coordinates could also be written as an FVF, but a mesh
    // made from a declaration does not work one out and answers 0.
    EXPECT_EQ(mesh->GetFVF(), 0u);
    // A FLOAT3 takes 12 bytes and a FLOAT2 takes 8, so a vertex is 20 bytes long.
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 20u);
    D3DVERTEXELEMENT9 back[MAX_FVF_DECL_SIZE] = {};
    ASSERT_EQ(mesh->GetDeclaration(back), D3D_OK);
    // The compared size includes the end marker, so the marker must be copied out as well.
    EXPECT_EQ(std::memcmp(back, elements, sizeof elements), 0);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(mesh->QueryInterface(IID_ID3DXMesh, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(mesh));
    unknown->Release();
    EXPECT_EQ(mesh->QueryInterface(IID_IDirect3DDevice9, reinterpret_cast<void**>(&unknown)), E_NOINTERFACE);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(MeshTest, CreationRefusesMeshesItCannotMake)
{
    const D3DVERTEXELEMENT9 empty[] = {D3DDECL_END()};
    // One entry longer than the largest declaration, so a search for the end marker that gives up
    // at that limit stays inside the array.
    D3DVERTEXELEMENT9 endless[MAX_FVF_DECL_SIZE + 1];
    for (D3DVERTEXELEMENT9& e : endless)
        e = {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0};
    struct Row {
        const char* name;
        DWORD faces, vertices, options;
        const D3DVERTEXELEMENT9* declaration; // null: the FVF form with XYZ
        bool device;
    };
    // 70000 vertices are more than a 16-bit index can name. 0x20000000 faces need 12 bytes each
    // with 32-bit indices, 6 GiB in all. Cut to 32 bits that would look like a plausible 2 GiB, so
    // the size must be checked before it is narrowed.
    const Row rows[] = {
        {"no faces", 0, 3, D3DXMESH_MANAGED, nullptr, true},
        {"no vertices", 1, 0, D3DXMESH_MANAGED, nullptr, true},
        {"more vertices than 16-bit indices name", 1, 70000, D3DXMESH_MANAGED, nullptr, true},
        {"index buffer past 4 GiB", 0x20000000, 3, D3DXMESH_MANAGED | D3DXMESH_32BIT, nullptr, true},
        {"empty declaration", 1, 3, D3DXMESH_MANAGED, empty, true},
        {"declaration without an end", 1, 3, D3DXMESH_MANAGED, endless, true},
        {"no device", 1, 3, D3DXMESH_MANAGED, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Not null to begin with, so that the check below shows the pointer being cleared by the
        // refusal.
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
        IDirect3DDevice9* device = row.device ? mDevice : nullptr;
        const HRESULT result = row.declaration ? D3DXCreateMesh(row.faces, row.vertices, row.options, row.declaration, device, &mesh)
                                               : D3DXCreateMeshFVF(row.faces, row.vertices, row.options, D3DFVF_XYZ, device, &mesh);
        EXPECT_EQ(result, D3DERR_INVALIDCALL);
        EXPECT_EQ(mesh, nullptr);
    }
    // 70000 vertices are fine with 32-bit indices.
    ID3DXMesh* wide = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ, mDevice, &wide), D3D_OK);
    EXPECT_EQ(wide->Release(), 0u);
}

// Writes the faces' indices and, when given, their attribute ids.
void FillFaces(ID3DXMesh* mesh, const std::vector<uint16_t>& indices, const std::vector<DWORD>& attributes = {})
{
    // A failed ASSERT leaves only this helper and the calling test goes on. The indices are
    // written two bytes each, so the mesh must not have been made with D3DXMESH_32BIT.
    void* data = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ASSERT_EQ(mesh->UnlockIndexBuffer(), D3D_OK);
    // Without attribute ids the attribute buffer is never locked, and the subsets stay as they
    // were.
    if (attributes.empty())
        return;
    DWORD* ids = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &ids), D3D_OK);
    std::copy(attributes.begin(), attributes.end(), ids);
    ASSERT_EQ(mesh->UnlockAttributeBuffer(), D3D_OK);
}

// Asks twice: first with no array, to learn the number of entries, then with a vector of that
// size, whose count tells the mesh how much room there is.
std::vector<D3DXATTRIBUTERANGE> TableOf(ID3DXMesh* mesh)
{
    DWORD count = 0;
    mesh->GetAttributeTable(nullptr, &count);
    std::vector<D3DXATTRIBUTERANGE> table(count);
    mesh->GetAttributeTable(table.data(), &count);
    return table;
}

TEST_F(MeshTest, SubsetsFollowTheAttributeRunsAndDrawTheirRanges)
{
    mDevice->AddRef();
    auto* recording = new d3d9_test::RecordingDevice(mDevice);
    ID3DXMesh* mesh = nullptr;
    // Made on the recording device, so the calls that the mesh issues when it draws can be read
    // back as text.
    ASSERT_EQ(D3DXCreateMeshFVF(5, 6, D3DXMESH_MANAGED, D3DFVF_XYZ, recording, &mesh), D3D_OK);
    EXPECT_EQ(TableOf(mesh), (std::vector<D3DXATTRIBUTERANGE>{{0, 0, 5, 0, 6}})) << "one subset 0 over every face";
    FillFaces(mesh, {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 0, 4, 5});
    recording->ClearCalls();
    EXPECT_EQ(mesh->DrawSubset(1), D3D_OK);
    // A subset without faces succeeds without issuing a draw call at all.
    EXPECT_EQ(recording->CountOf("DrawIndexedPrimitive"), 0u);
    EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
    // The arguments are the triangle list type, base vertex, lowest vertex, vertex count, first
    // index and face count: one call covers all five faces.
    EXPECT_EQ(recording->CallsOf({"DrawIndexedPrimitive"}), (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 6, 0, 5)"}));

    FillFaces(mesh, {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 0, 4, 5}, {0, 0, 1, 1, 0});
    // The ids 0, 0, 1, 1, 0 form three runs, so subset 0 has two entries that are not merged. Each
    // entry spans all six vertices, even where its faces use fewer.
    EXPECT_EQ(TableOf(mesh), (std::vector<D3DXATTRIBUTERANGE>{{0, 0, 2, 0, 6}, {1, 2, 2, 0, 6}, {0, 4, 1, 0, 6}}));
    recording->ClearCalls();
    EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
    // Subset 0 takes one draw per run, and the second starts at index 4 * 3 = 12. The declaration
    // is set once before both draws and set to null after them.
    EXPECT_EQ(recording->CallsOf({"DrawIndexedPrimitive", "SetVertexDeclaration"}),
        (std::vector<std::string>{"SetVertexDeclaration(ptr)", "DrawIndexedPrimitive(4, 0, 0, 6, 0, 2)", "DrawIndexedPrimitive(4, 0, 0, 6, 12, 1)",
            "SetVertexDeclaration(null)"}));
    EXPECT_EQ(mesh->Release(), 0u);
    recording->Release();
}

TEST_F(MeshTest, ClonesCopyTheElementsBothLayoutsHoldAlike)
{
    const D3DVERTEXELEMENT9 positionNormal[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0}, D3DDECL_END()};
    const D3DVERTEXELEMENT9 texturedPosition[] = {{0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 8, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    const D3DVERTEXELEMENT9 widePosition[] = {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 16, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0}, D3DDECL_END()};
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, positionNormal, mDevice, &mesh), D3D_OK);
    float* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)), D3D_OK);
    // A vertex is six floats, so vertex i holds its position in 6i + 1 to 6i + 3 and its normal in
    // 6i + 4 to 6i + 6. Any value found in a clone tells where it came from.
    for (int i = 0; i < 18; ++i)
        v[i] = float(i + 1);
    mesh->UnlockVertexBuffer();
    FillFaces(mesh, {0, 1, 2}, {3});

    ID3DXMesh* textured = nullptr;
    ASSERT_EQ(mesh->CloneMesh(D3DXMESH_SYSTEMMEM, texturedPosition, mDevice, &textured), D3D_OK);
    EXPECT_EQ(textured->GetNumBytesPerVertex(), 20u);
    // The clone takes over the attribute table as well as the id of each face, which is read back
    // further down.
    EXPECT_EQ(TableOf(textured), TableOf(mesh));
    ASSERT_EQ(textured->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v)), D3D_OK);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(v[5 * i + 0], float(6 * i + 4)) << "the texture coordinates are the clone's own, not the normal";
        // The clone's vertex is five floats with the position after two texture coordinates. For
        // vertex 1, float 5 + 2 = 7 must hold 6 + 1 = 7, the x of its old position.
        EXPECT_EQ(v[5 * i + 2], float(6 * i + 1)) << "positions copied";
        EXPECT_EQ(v[5 * i + 4], float(6 * i + 3));
    }
    textured->UnlockVertexBuffer();
    DWORD* ids = nullptr;
    ASSERT_EQ(textured->LockAttributeBuffer(0, &ids), D3D_OK);
    EXPECT_EQ(ids[0], 3u);
    textured->UnlockAttributeBuffer();

    ID3DXMesh* wide = nullptr;
    ASSERT_EQ(mesh->CloneMesh(D3DXMESH_MANAGED, widePosition, mDevice, &wide), D3D_OK);
    ASSERT_EQ(wide->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v)), D3D_OK);
    // Elements are matched by type as well as by usage. The position is not widened and stays
    // zero, while the normal lands after four floats, at index 4.
    EXPECT_EQ(v[0], 0.0f) << "a FLOAT3 position does not fill a FLOAT4 one";
    EXPECT_EQ(v[4], 4.0f) << "the normal is the same type and comes across";
    wide->UnlockVertexBuffer();
    EXPECT_EQ(wide->Release(), 0u);
    EXPECT_EQ(textured->Release(), 0u);

    // A mesh object that was never given buffers or a device. Cloning and optimizing it must fail
    // with a result code and clear the output, which is set to a real pointer before each call to
    // show that.
    ID3DXMesh_Mac bare(nullptr);
    ID3DXMesh* none = mesh;
    EXPECT_EQ(bare.CloneMeshFVF(0, D3DFVF_XYZ, mDevice, &none), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    none = mesh;
    EXPECT_EQ(bare.Optimize(0, nullptr, nullptr, nullptr, nullptr, &none), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(MeshTest, AnFVFMeshListsItsDeclarationToTheEndMarker)
{
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, mDevice, &mesh), D3D_OK);
    D3DVERTEXELEMENT9 back[MAX_FVF_DECL_SIZE] = {};
    ASSERT_EQ(mesh->GetDeclaration(back), D3D_OK);
    const UINT length = D3DXGetDeclLength(back);
    // The length counts the end marker: position, normal, texture coordinates and marker make 4,
    // which puts the marker at index 3.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(back[3].Stream, 0xFF);
    EXPECT_EQ(back[3].Type, D3DDECLTYPE_UNUSED);
    EXPECT_EQ(back[2].Usage, D3DDECLUSAGE_TEXCOORD);
    EXPECT_EQ(mesh->Release(), 0u);
}

// Two subsets sharing the diagonal of a quad, through Optimize: each run of
// vertices takes its own colour, the top-left triangle red, the other green.
TEST_F(MeshTest, OptimizeGivesEachSubsetItsOwnVerticesAndTheQuadStillDraws)
{
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, mDevice, &mesh), D3D_OK);
    const RhwColour vertices[4] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {64, 0, 0.5f, 1, 0xFF00FF00}, {0, 64, 0.5f, 1, 0xFFFF0000},
                                   {64, 64, 0.5f, 1, 0xFF00FF00}};
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, &data), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    mesh->UnlockVertexBuffer();
    FillFaces(mesh, {0, 1, 2, 1, 3, 2}, {0, 1});

    ID3DXMesh* optimized = nullptr;
    ID3DXBuffer* remap = nullptr;
    ASSERT_EQ(mesh->Optimize(0, nullptr, nullptr, nullptr, &remap, &optimized), D3D_OK);
    ASSERT_NE(remap, nullptr);
    // The remap buffer has one DWORD for each new vertex, not each old one: three for either
    // subset.
    ASSERT_EQ(remap->GetBufferSize(), 6 * sizeof(DWORD));
    const DWORD* oldIndex = static_cast<const DWORD*>(remap->GetBufferPointer());
    // Entry n names the old vertex that new vertex n was copied from. Within a run the old
    // vertices keep their ascending order, so the second run is 1, 2, 3.
    EXPECT_EQ(std::vector<DWORD>(oldIndex, oldIndex + 6), (std::vector<DWORD>{0, 1, 2, 1, 2, 3})) << "vertices 1 and 2 in both runs";
    remap->Release();
    EXPECT_EQ(optimized->GetNumVertices(), 6u);
    EXPECT_EQ(optimized->GetNumFaces(), 2u);
    // The vertex ranges no longer overlap: subset 0 uses vertices 0 to 2, subset 1 uses 3 to 5.
    EXPECT_EQ(TableOf(optimized), (std::vector<D3DXATTRIBUTERANGE>{{0, 0, 1, 0, 3}, {1, 1, 1, 3, 3}}));
    ASSERT_EQ(optimized->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    const uint16_t* indices = static_cast<const uint16_t*>(data);
    // In the second run the old vertices 1, 2 and 3 became 3, 4 and 5, so the face {1, 3, 2} turns
    // into {3, 5, 4}.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 3, 5, 4}));
    optimized->UnlockIndexBuffer();
    ASSERT_EQ(optimized->LockVertexBuffer(0, &data), D3D_OK);
    RhwColour* runs = static_cast<RhwColour*>(data);
    EXPECT_EQ(runs[5].x, 64.0f) << "new vertex 5 is old vertex 3";
    EXPECT_EQ(runs[5].y, 64.0f);
    // The old vertices 1 and 2 have different colours and belong to both faces, so the triangles
    // would blend. Recolouring by run gives each triangle one flat colour, which works only
    // because no vertex is shared any more.
    for (int i = 0; i < 6; ++i)
        runs[i].colour = i < 3 ? 0xFFFF0000 : 0xFF00FF00;
    optimized->UnlockVertexBuffer();

    // Blue is used by neither subset, so a pixel that has not been drawn yet can be told apart
    // from both.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    EXPECT_EQ(optimized->DrawSubset(0), D3D_OK);
    EXPECT_EQ(At(56, 56), (Pixel{0, 0, 255, 255})) << "subset 1 not drawn yet";
    EXPECT_EQ(optimized->DrawSubset(1), D3D_OK);
    EXPECT_EQ(At(8, 8), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(At(56, 56), (Pixel{0, 255, 0, 255}));
    // 50 + 30 = 80 is past the diagonal at 64, and 30 + 20 = 50 is before it, so this pair checks
    // the split closer to the edge than the corners do.
    EXPECT_EQ(At(50, 30), (Pixel{0, 255, 0, 255})) << "below the diagonal";
    EXPECT_EQ(At(30, 20), (Pixel{255, 0, 0, 255})) << "above it";
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    mDevice->SetIndices(nullptr);
    EXPECT_EQ(optimized->Release(), 0u);

    // One subset: the clone, with vertices where they were.
    FillFaces(mesh, {0, 1, 2, 1, 3, 2}, {4, 4});
    // Both output pointers are used again; what they held was released above, so overwriting them
    // loses no reference.
    ASSERT_EQ(mesh->Optimize(0, nullptr, nullptr, nullptr, &remap, &optimized), D3D_OK);
    oldIndex = static_cast<const DWORD*>(remap->GetBufferPointer());
    // With a single run no vertex has to be doubled, and the remap is the identity over the four
    // old vertices.
    EXPECT_EQ(std::vector<DWORD>(oldIndex, oldIndex + 4), (std::vector<DWORD>{0, 1, 2, 3}));
    remap->Release();
    EXPECT_EQ(optimized->Release(), 0u);
    EXPECT_EQ(mesh->Release(), 0u);
}

} // namespace
