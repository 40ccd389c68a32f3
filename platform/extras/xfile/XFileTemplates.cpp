/*
 * Fills each kind of .x data object from the token stream and answers GetData with the result. An
 * object's Parse starts just after its type name, reads lists and strings into its own storage,
 * hands known child type names to ReadChild, and returns at a closing brace or the end of the
 * stream. Most kinds pack their values into mBlock as little-endian words, with counts set to
 * match what was read; others expose a member array or struct directly. GetData returns pointers
 * into the object, so they last no longer than it does. Parse must therefore finish before data is
 * asked for.
 */
#include "platform/extras/xfile/XFileTemplates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const GUID TID_D3DRMFrame = {0x3D82AB46, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID TID_D3DRMFrameTransformMatrix = {0xF6F23F41, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
// The same value as IID_IDirectXFileData, so comparing GUIDs cannot tell this template from that
// interface.
const GUID TID_D3DRMMesh = {0x3D82AB44, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID TID_D3DRMMeshNormals = {0xF6F23F43, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const GUID TID_D3DRMMeshTextureCoords = {0xF6F23F40, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const GUID TID_D3DRMMeshMaterialList = {0xF6F23F42, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const GUID TID_D3DRMMaterial = {0x3D82AB4D, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID TID_D3DRMTextureFilename = {0xA42790E1, 0x7810, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const GUID TID_DXFILEVertexDuplicationIndices = {0xB8D65549, 0xD7C9, 0x4995, {0x89, 0xCF, 0x53, 0xA9, 0xA8, 0xB0, 0x31, 0xE3}};
const GUID TID_DXFILEXSkinMeshHeader = {0x3CF169CE, 0xFF7C, 0x44AB, {0x93, 0xC0, 0xF7, 0x8F, 0x62, 0xD1, 0x72, 0xE2}};
const GUID TID_DXFILESkinWeights = {0x6F0D123B, 0xBAD2, 0x4167, {0xA0, 0xD0, 0x80, 0x22, 0x4F, 0x25, 0xFA, 0xBB}};
const GUID TID_D3DRMAnimationSet = {0x3D82AB50, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID TID_D3DRMAnimation = {0x3D82AB4F, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID TID_D3DRMAnimationKey = {0x10DD46A8, 0x775B, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};

namespace {

// Objects nest at most this deep; a deeper object's name is passed over, so
// that a stream of nested frames cannot exhaust the stack.
constexpr int kXFileMaxNesting = 64;
// One count per thread, so parses running on different threads do not use up each other's depth.
thread_local int tXFileNesting = 0;

// Writes the low byte first whatever the machine's order: 0x01020304 becomes 04 03 02 01.
void PutBlockWord(std::vector<uint8_t>* block, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block->push_back(uint8_t(value >> (8 * i)));
}

// count words of a list, each checked against the stream.
std::vector<uint32_t> ReadWords(XFileCursor& cursor, uint64_t count)
{
    std::vector<uint32_t> words;
    uint32_t w = 0;
    // Stops early when the stream ends, so the result can be shorter than count. Callers that
    // index into it check the count with ListCount first.
    for (uint64_t i = 0; i < count && cursor.U32(&w); ++i)
        words.push_back(w);
    return words;
}

// The child reads from the parent's cursor and consumes its own closing brace, so the parent goes
// on with the token after it. It is added even when the stream ended inside it, which keeps the
// part that was read.
template <class T> void ReadChild(IDirectXFileData_Mac* parent, XFileCursor& cursor)
{
    auto* child = new T(parent->Document());
    ++tXFileNesting;
    child->Parse(cursor);
    --tXFileNesting;
    parent->AddChild(child);
}

// The count is 0 while a top-level object parses and 64 in a descendant sixty-four levels down,
// which may open no further child. Callers test this before ReadChild.
bool MayNest() { return tXFileNesting < kXFileMaxNesting; }

// The lists of Mesh and MeshNormals by their position: an integer list of 1
// (the count), a float list of three per item, an integer list of the face
// count and face data. A list that does not fit its position passes it with
// the cursor after its count.
class VertexFaceLists {
public:
    // True when the token was a list (read or passed).
    bool Read(uint16_t id, XFileCursor& cursor)
    {
        if (id != kXFileIntegerList && id != kXFileFloatList)
            return false;
        uint32_t count = 0;
        // Still true on failure: the token was a list, and the ended cursor stops the caller's
        // loop at its next Id.
        if (!cursor.ListCount(&count))
            return true;
        // Advances for each list, fitting or not, so one odd list does not shift the meaning of
        // the later ones.
        const int position = mPosition++;
        if (position == 0 && id == kXFileIntegerList && count == 1) {
            // Indexing is sound because ListCount has just confirmed that one word is left. A mesh
            // of 4 vertices stores 4 here and then expects a float list of 12.
            mCount = ReadWords(cursor, 1)[0];
        } else if (position == 1 && id == kXFileFloatList && count == uint64_t{mCount} * 3) {
            // The product is taken in 64 bits. In 32 bits a count of 0x55555556 times 3 would wrap
            // to 2, and a list of two floats would pass for that many vectors.
            mVectors = ReadWords(cursor, count);
        } else if (position == 2 && id == kXFileIntegerList && count >= 1) {
            mFaceData = ReadWords(cursor, count);
        }
        return true;
    }
    // Lays out the vector count, three words per vector, the face count and the face data. Three
    // vectors and one triangle make 1 + 9 + 1 + 4 = 15 words, 60 bytes. Float bits are copied
    // unchanged.
    std::vector<uint8_t> Block() const
    {
        std::vector<uint8_t> block;
        // Without a matching vector list the count is written as 0, so a reader of the block is
        // not told of vectors that are absent.
        PutBlockWord(&block, mVectors.empty() ? 0 : mCount);
        for (uint32_t w : mVectors)
            PutBlockWord(&block, w);
        // The first word of the face list is the face count; the rest follows it as read.
        PutBlockWord(&block, mFaceData.empty() ? 0 : mFaceData[0]);
        for (size_t i = 1; i < mFaceData.size(); ++i)
            PutBlockWord(&block, mFaceData[i]);
        return block;
    }

private:
    int mPosition = 0;
    uint32_t mCount = 0;
    std::vector<uint32_t> mVectors, mFaceData;
};

} // namespace

HRESULT XFileTemplateData::GetData(LPCSTR member, DWORD* size, void** data)
{
    if (!size || !data)
        return DXFILEERR_BADVALUE;
    // A null member asks for the whole object. Both paths go through functions that the template
    // classes override, so this routine serves every kind.
    if (!member)
        return WholeData(size, data);
    // An unknown member sets the size to 0 and fails, leaving *data as the caller had it.
    if (MemberData(member, size, data))
        return DXFILE_OK;
    *size = 0;
    return DXFILEERR_BADVALUE;
}

// An object with no block, such as a frame, still succeeds, with a null pointer and size 0.
// Callers must look at the size, not just the result.
HRESULT XFileTemplateData::WholeData(DWORD* size, void** data)
{
    *data = mBlock.empty() ? nullptr : mBlock.data();
    *size = DWORD(mBlock.size());
    return DXFILE_OK;
}

bool XFileTemplateData::MemberData(const char*, DWORD*, void**)
{
    return false;
}

void IDirectXFileData_Frame::Parse(XFileCursor& cursor)
{
    bool open = false;
    char name[256];
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileName) {
            if (!cursor.Text(name, sizeof name))
                return;
            // Before the opening brace a name is this frame's own; after it, a name is the type of
            // a child. The open flag is the only thing that tells the two apart.
            if (!open)
                SetName(name);
            else if (!MayNest())
                continue;
            else if (std::strcmp(name, "FrameTransformMatrix") == 0)
                ReadChild<IDirectXFileData_FrameTransformMatrix>(this, cursor);
            else if (std::strcmp(name, "Frame") == 0)
                ReadChild<IDirectXFileData_Frame>(this, cursor);
            else if (std::strcmp(name, "Mesh") == 0)
                ReadChild<IDirectXFileData_Mesh>(this, cursor);
        } else if (id == kXFileOpenBrace) {
            open = true;
        } else if (id == kXFileCloseBrace) {
            return;
        }
    }
}

void IDirectXFileData_FrameTransformMatrix::Parse(XFileCursor& cursor)
{
    char name[256];
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileName) {
            // Read to get past the payload; the name is not kept, so a matrix cannot be found by
            // name.
            cursor.Text(name, sizeof name);
        } else if (id == kXFileFloatList) {
            uint32_t count = 0;
            // A list of another length leaves the matrix as it was. Once ListCount has accepted
            // 16, the 64 bytes are known to be there and none of the F32 calls can fail.
            if (cursor.ListCount(&count) && count == 16)
                for (float& f : mMatrix)
                    cursor.F32(&f);
        } else if (id == kXFileCloseBrace) {
            return;
        }
    }
}

// The floats live in the object itself, so the pointer goes straight to them and mBlock plays no
// part.
HRESULT IDirectXFileData_FrameTransformMatrix::WholeData(DWORD* size, void** data)
{
    *data = mMatrix;
    *size = sizeof mMatrix;
    return DXFILE_OK;
}

void IDirectXFileData_Mesh::Parse(XFileCursor& cursor)
{
    bool open = false;
    char name[256];
    VertexFaceLists lists;
    for (uint16_t id = 0; cursor.Id(&id);) {
        // Lists go first: Read consumes the geometry and returns false for other tokens, which the
        // tests below then handle.
        if (lists.Read(id, cursor))
            continue;
        if (id == kXFileName) {
            // The exits from this loop are breaks, not returns, so a stream cut short still gets
            // its block built from the lists already read.
            if (!cursor.Text(name, sizeof name))
                break;
            if (!open) {
                SetName(name);
            } else if (!MayNest()) {
            } else if (std::strcmp(name, "MeshNormals") == 0) {
                // Set when the child's name is met, before it is parsed, so the bit tells that a
                // MeshNormals child exists and not that it held usable data. The texture
                // coordinate bit below works the same way.
                mFVF |= 0x10;
                ReadChild<IDirectXFileData_MeshNormals>(this, cursor);
            } else if (std::strcmp(name, "MeshTextureCoords") == 0) {
                mFVF |= 0x100;
                ReadChild<IDirectXFileData_MeshTextureCoords>(this, cursor);
            } else if (std::strcmp(name, "MeshMaterialList") == 0) {
                ReadChild<IDirectXFileData_MeshMaterialList>(this, cursor);
            } else if (std::strcmp(name, "VertexDuplicationIndices") == 0) {
                ReadChild<IDirectXFileData_VertexDuplicationIndices>(this, cursor);
            } else if (std::strcmp(name, "XSkinMeshHeader") == 0) {
                ReadChild<IDirectXFileData_XSkinMeshHeader>(this, cursor);
            } else if (std::strcmp(name, "SkinWeights") == 0) {
                ReadChild<IDirectXFileData_SkinWeights>(this, cursor);
            }
        } else if (id == kXFileOpenBrace) {
            open = true;
        } else if (id == kXFileCloseBrace) {
            break;
        }
    }
    // Waits for the end of the loop because lists and children may come in any order between the
    // braces.
    mBlock = lists.Block();
}

bool IDirectXFileData_Mesh::MemberData(const char* member, DWORD* size, void** data)
{
    // The one member a mesh answers by name, matched with case. The geometry comes from the whole
    // block, through a null member.
    if (std::strcmp(member, "FVF") != 0)
        return false;
    *data = &mFVF;
    *size = sizeof mFVF;
    return true;
}

void IDirectXFileData_MeshNormals::Parse(XFileCursor& cursor)
{
    char name[256];
    VertexFaceLists lists;
    for (uint16_t id = 0; cursor.Id(&id);) {
        // Same list rules as the mesh, with normals in place of positions, so both blocks share
        // one layout.
        if (lists.Read(id, cursor))
            continue;
        if (id == kXFileName && !cursor.Text(name, sizeof name))
            break;
        if (id == kXFileCloseBrace)
            break;
    }
    mBlock = lists.Block();
}

void IDirectXFileData_MeshTextureCoords::Parse(XFileCursor& cursor)
{
    char name[256];
    int position = 0;
    uint32_t count = 0;
    std::vector<uint32_t> coords;
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileIntegerList || id == kXFileFloatList) {
            uint32_t n = 0;
            if (!cursor.ListCount(&n))
                break;
            // Counted even when the list does not fit, so a float list counts as the coordinates
            // only in second place.
            const int at = position++;
            // Two floats per vertex: a count of 4 needs a list of 8. The 64-bit product matters
            // here too, since 0x80000001 doubled would wrap to 2.
            if (at == 0 && id == kXFileIntegerList && n == 1)
                count = ReadWords(cursor, 1)[0];
            else if (at == 1 && id == kXFileFloatList && n == uint64_t{count} * 2)
                coords = ReadWords(cursor, n);
        } else if (id == kXFileName) {
            if (!cursor.Text(name, sizeof name))
                break;
        } else if (id == kXFileCloseBrace) {
            break;
        }
    }
    // Appends to mBlock instead of replacing it, so Parse may run once per object. Four vertices
    // give 4 + 32 = 36 bytes; with no accepted list the block is a single zero word.
    PutBlockWord(&mBlock, coords.empty() ? 0 : count);
    for (uint32_t w : coords)
        PutBlockWord(&mBlock, w);
}

namespace {

// The last integer list of an object as count, count and values: the block
// of MeshMaterialList and VertexDuplicationIndices, the second count cut to
// the values the list holds.
std::vector<uint8_t> CountsAndValuesBlock(const std::vector<uint32_t>& list)
{
    std::vector<uint8_t> block;
    const uint32_t first = list.size() > 0 ? list[0] : 0;
    // Two words are the counts, the rest are values. A list of 2, 5, 0, 0, 1 has three values
    // present, so the second count drops from 5 to 3 and the block is 2, 3, 0, 0, 1. A list
    // shorter than three words gives a second count of 0.
    const size_t present = list.size() > 2 ? list.size() - 2 : 0;
    const uint32_t second = list.size() > 1 ? uint32_t(std::min<size_t>(list[1], present)) : 0;
    PutBlockWord(&block, first);
    PutBlockWord(&block, second);
    for (uint32_t i = 0; i < second; ++i)
        PutBlockWord(&block, list[2 + i]);
    return block;
}

} // namespace

void IDirectXFileData_MeshMaterialList::Parse(XFileCursor& cursor)
{
    char name[256];
    std::vector<uint32_t> last;
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileIntegerList) {
            uint32_t n = 0;
            if (!cursor.ListCount(&n))
                break;
            // Each integer list replaces the one before, so the block comes from the last.
            last = ReadWords(cursor, n);
        } else if (id == kXFileName) {
            if (!cursor.Text(name, sizeof name))
                break;
            // Other names, the list's own included, are read and dropped.
            if (std::strcmp(name, "Material") == 0 && MayNest())
                ReadChild<IDirectXFileData_Material>(this, cursor);
        } else if (id == kXFileCloseBrace) {
            break;
        }
    }
    mBlock = CountsAndValuesBlock(last);
}

void IDirectXFileData_Material::Parse(XFileCursor& cursor)
{
    char name[256];
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileFloatList) {
            // Eleven values whatever the list's count.
            uint32_t count = 0;
            // U32 and not ListCount, since the count does not decide how much is read.
            if (!cursor.U32(&count))
                return;
            // If the stream ends midway, the remaining entries keep their earlier values.
            for (float& f : mValues)
                cursor.F32(&f);
        } else if (id == kXFileName) {
            if (!cursor.Text(name, sizeof name))
                return;
            if (std::strcmp(name, "TextureFilename") == 0 && MayNest())
                ReadChild<IDirectXFileData_TextureFilename>(this, cursor);
        } else if (id == kXFileCloseBrace) {
            return;
        }
    }
}

HRESULT IDirectXFileData_Material::WholeData(DWORD* size, void** data)
{
    *data = mValues;
    *size = sizeof mValues;
    return DXFILE_OK;
}

bool IDirectXFileData_Material::MemberData(const char* member, DWORD* size, void** data)
{
    // Offsets and lengths in floats within mValues, covering its eleven entries without a gap: 4 +
    // 1 + 3 + 3. Asking for "specularColor" gives the address of entry 5 and a size of 12 bytes.
    const struct {
        const char* name;
        size_t first, count;
    } members[] = {{"faceColor", 0, 4}, {"power", 4, 1}, {"specularColor", 5, 3}, {"emissiveColor", 8, 3}};
    for (const auto& m : members) {
        if (std::strcmp(member, m.name) == 0) {
            *data = &mValues[m.first];
            *size = DWORD(m.count * sizeof(float));
            return true;
        }
    }
    return false;
}

void IDirectXFileData_TextureFilename::Parse(XFileCursor& cursor)
{
    std::string text;
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileString) {
            if (!cursor.String(&text))
                return;
            mBlock.assign(text.begin(), text.end()); // a later string replaces it
            // The terminator is part of the block and of its reported size: "a.bmp" gives 6 bytes.
            mBlock.push_back(0);
        } else if (id == kXFileCloseBrace) {
            return;
        }
    }
}

HRESULT IDirectXFileData_TextureFilename::WholeData(DWORD* size, void** data)
{
    // With no string read, the caller gets an empty C string of size 1 instead of a null pointer.
    // The byte is added once, as later calls find the block filled.
    if (mBlock.empty())
        mBlock.push_back(0);
    *data = mBlock.data();
    *size = DWORD(mBlock.size());
    return DXFILE_OK;
}

void IDirectXFileData_VertexDuplicationIndices::Parse(XFileCursor& cursor)
{
    std::vector<uint32_t> last;
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileIntegerList) {
            uint32_t n = 0;
            if (!cursor.ListCount(&n))
                break;
            last = ReadWords(cursor, n);
        } else if (id == kXFileCloseBrace) {
            break;
        }
    }
    // nIndices first, then nOriginalVertices, then the indices.
    std::vector<uint8_t> block;
    // Here the first word counts the indices and the second is carried over as it is, the reverse
    // of the material list, so the cut applies to the first. A list of 6, 4, 0, 1, 2 holds three
    // indices and becomes 3, 4, 0, 1, 2.
    const size_t present = last.size() > 2 ? last.size() - 2 : 0;
    const uint32_t indices = last.empty() ? 0 : uint32_t(std::min<size_t>(last[0], present));
    PutBlockWord(&block, indices);
    PutBlockWord(&block, last.size() > 1 ? last[1] : 0);
    for (uint32_t i = 0; i < indices; ++i)
        PutBlockWord(&block, last[2 + i]);
    mBlock = block;
}

void IDirectXFileData_XSkinMeshHeader::Parse(XFileCursor& cursor)
{
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileIntegerList) {
            uint32_t n = 0;
            if (!cursor.U32(&n))
                return;
            // As in Material, values past the end of the stream keep what they had.
            for (DWORD& v : mValues) // three values whatever the count
                cursor.U32(&v);
        } else if (id == kXFileCloseBrace) {
            return;
        }
    }
}

HRESULT IDirectXFileData_XSkinMeshHeader::WholeData(DWORD* size, void** data)
{
    *data = mValues;
    *size = sizeof mValues;
    return DXFILE_OK;
}

void IDirectXFileData_SkinWeights::Parse(XFileCursor& cursor)
{
    char name[128];
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileString) {
            if (!cursor.Text(name, sizeof name))
                break;
            std::memcpy(mWeights.transformNodeName, name, sizeof name);
        } else if (id == kXFileIntegerList) {
            uint32_t n = 0;
            if (!cursor.ListCount(&n))
                break;
            const std::vector<uint32_t> list = ReadWords(cursor, n);
            // The first word is the weight count and the rest are vertex indices: 2, 5, 9 gives
            // nWeights 2 and indices 5 and 9. An empty list gives 0 and clears the indices.
            mWeights.nWeights = list.empty() ? 0 : list[0];
            mIndices.assign(list.begin() + (list.empty() ? 0 : 1), list.end());
        } else if (id == kXFileFloatList) {
            uint32_t n = 0;
            if (!cursor.ListCount(&n))
                break;
            const std::vector<uint32_t> list = ReadWords(cursor, n);
            // The last 16 floats are the matrix and those before them the weights. A list of 18
            // gives 2 weights and a matrix starting at entry 2; a list of 16 or fewer gives no
            // weights.
            const size_t weights = list.size() > 16 ? list.size() - 16 : 0;
            // An empty list has no bytes to copy (its data() may be null).
            mWeightValues.resize(weights);
            if (weights != 0)
                std::memcpy(mWeightValues.data(), list.data(), weights * 4);
            // Cleared first so that a list of fewer than 16 floats leaves zeros in the rest of the
            // matrix, not values from an earlier list.
            std::memset(mWeights.matrixOffset, 0, sizeof mWeights.matrixOffset);
            if (!list.empty())
                std::memcpy(mWeights.matrixOffset, list.data() + weights, std::min<size_t>(16, list.size()) * 4);
        } else if (id == kXFileCloseBrace) {
            break;
        }
    }
    // Taken only after the loop, because a later list can make the vectors reallocate and leave
    // earlier pointers dangling. Anything that resizes these vectors afterwards must set the
    // pointers again.
    mWeights.vertexIndices = mIndices.empty() ? nullptr : mIndices.data();
    mWeights.weights = mWeightValues.empty() ? nullptr : mWeightValues.data();
}

// The struct holds pointers to the index and weight arrays, so copying its bytes does not copy the
// arrays. The copy is good only while this object lives.
HRESULT IDirectXFileData_SkinWeights::WholeData(DWORD* size, void** data)
{
    *data = &mWeights;
    *size = sizeof mWeights;
    return DXFILE_OK;
}

void IDirectXFileData_AnimationSet::Parse(XFileCursor& cursor)
{
    bool open = false;
    char name[256];
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileName) {
            if (!cursor.Text(name, sizeof name))
                return;
            // The same name rule as in a frame, but Animation is the one child type read here.
            if (!open)
                SetName(name);
            else if (std::strcmp(name, "Animation") == 0 && MayNest())
                ReadChild<IDirectXFileData_Animation>(this, cursor);
        } else if (id == kXFileOpenBrace) {
            open = true;
        } else if (id == kXFileCloseBrace) {
            return;
        }
    }
}

void IDirectXFileData_Animation::Parse(XFileCursor& cursor)
{
    // Braces are counted because a target's name can stand in braces of its own. In { { Bone } }
    // the depth goes 1, 2, 1, 0, and only the last close ends the animation; a plain return at the
    // first would lose the keys after the target. A known key's braces are consumed by its own
    // Parse and do not count here.
    int depth = 0;
    char name[256];
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileOpenBrace) {
            ++depth;
        } else if (id == kXFileCloseBrace) {
            if (--depth <= 0)
                return;
        } else if (id == kXFileName) {
            if (!cursor.Text(name, sizeof name))
                return;
            if (std::strcmp(name, "AnimationKey") == 0) {
                if (MayNest())
                    ReadChild<IDirectXFileData_AnimationKey>(this, cursor);
            } else if (std::strcmp(name, "AnimationOptions") == 0) {
                std::printf("Need AnimationOptions!\n");
            } else if (IDirectXFileData_Mac* target = DXFileFindByName(Document(), name)) {
                // Any other name, the animation's own included, names an
                // object read before it.
                target->AddRef();
                // The new reference takes over the count added above and releases it in its
                // destructor, so this function must not release it as well.
                AddChild(new IDirectXFileDataReference_Mac(target));
            }
        }
    }
}

void IDirectXFileData_AnimationKey::Parse(XFileCursor& cursor)
{
    struct Key {
        uint32_t time = 0, values = 0;
        std::vector<uint32_t> floats;
    };
    uint32_t keyType = 0, keyCount = 0;
    bool first = true;
    Key pending;
    std::vector<Key> keys;
    for (uint16_t id = 0; cursor.Id(&id);) {
        if (id == kXFileIntegerList) {
            // The values are taken whatever the list's count says.
            uint32_t count = 0;
            if (!cursor.U32(&count))
                break;
            // Only the first integer list carries the key type and key count ahead of its time and
            // value count. Later lists start straight at the time.
            if (first && (!cursor.U32(&keyType) || !cursor.U32(&keyCount)))
                break;
            first = false;
            if (!cursor.U32(&pending.time) || !cursor.U32(&pending.values))
                break;
        } else if (id == kXFileFloatList) {
            uint32_t count = 0;
            if (!cursor.ListCount(&count))
                break;
            // The float list completes a key: its time and value count came from the integer list
            // before it. A key whose float list never arrives is therefore not stored.
            pending.floats = ReadWords(cursor, count);
            keys.push_back(std::move(pending));
            // Puts the moved-from key back to a known empty state, so the next one starts from
            // zeros.
            pending = Key();
        } else if (id == kXFileName) {
            char name[256];
            if (!cursor.Text(name, sizeof name))
                break;
        } else if (id == kXFileCloseBrace) {
            break;
        }
    }
    // Only the keys the stream held, each with the values of its list.
    const size_t written = std::min<size_t>(keyCount, keys.size());
    // Writes the type, the number of keys, then time, value count and floats for each key. If the
    // stream claims 5 keys but holds 3, the count written is 3. Two keys of four floats take 8 + 2
    // * (8 + 16) = 56 bytes. This appends to mBlock, so it too relies on Parse running once.
    PutBlockWord(&mBlock, keyType);
    PutBlockWord(&mBlock, uint32_t(written));
    for (size_t k = 0; k < written; ++k) {
        PutBlockWord(&mBlock, keys[k].time);
        PutBlockWord(&mBlock, keys[k].values);
        for (uint32_t w : keys[k].floats)
            PutBlockWord(&mBlock, w);
    }
}
