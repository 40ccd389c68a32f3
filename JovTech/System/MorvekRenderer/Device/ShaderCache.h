// Shaders from compiled byte code, and the cache through which every shader
// variation with identical byte code shares one device shader object and one
// constant table. The renderer device holds the one cache; pixel and vertex
// shaders share it.
#pragma once

#include "platform/d3d9/D3DXConstantTable.h"
#include "platform/d3d9/d3d9.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Morvek {

using PixelTable = ID3DXConstantTable;
using VertexTable = ID3DXConstantTable;

// True when the bytes hold one whole shader: a vertex or pixel version token
// (in either byte order) and instructions that end with the end token within
// the bytes.
bool IsWholeShaderBody(const void* bytes, size_t length);

class ShaderCache {
public:
    // The device stage a tag's shader object was made for. The same bytes
    // can make a vertex and a pixel shader; each stage shares only its own.
    enum class Stage : uint8_t { Vertex, Pixel };

    struct ShaderTag {
        uint32_t crc = 0;                  // Crc32 of the byte code, start 0
        IUnknown* shader = nullptr;        // the shared shader object
        ID3DXConstantTable* table = nullptr;
        uint32_t length = 0;               // byte length of the code
        int16_t refCount = 0;              // variations sharing the shader
        Stage stage = Stage::Vertex;
    };

    ShaderCache();                         // room for 512 tags

    // The first tag of the stage with the byte code's CRC and this length,
    // its count moved by delta; when the count becomes 0 and removeAtZero is
    // set the tag goes and the result is null.
    ShaderTag* FindByBytes(const void* bytes, int length, Stage stage, int delta, bool removeAtZero);
    ShaderTag* FindByObject(const IUnknown* shader, int delta, bool removeAtZero);
    void Add(const void* bytes, int length, Stage stage, IUnknown* shader, ID3DXConstantTable* table); // count 1

    // Creation on a Direct3D device: the shader and its constant table (null
    // when the byte code carries none). False when the body is not a whole
    // shader (nothing reaches the device), when the device refuses the shader
    // or when its table is damaged; nothing is left behind on failure. The
    // counter counts every call.
    static bool CreatePixelShader(IDirect3DDevice9* device, const void* bytes, size_t length,
                                  IDirect3DPixelShader9** shader, PixelTable** table, uint32_t* counter);
    static bool CreateVertexShader(IDirect3DDevice9* device, const void* bytes, size_t length,
                                   IDirect3DVertexShader9** shader, VertexTable** table, uint32_t* counter);

    // One reference less; the last one releases the shader object (and its
    // table) and removes the tag. A shader the cache does not hold is
    // released once. Always true.
    bool ReleaseShader(IUnknown* shader);

    const std::vector<ShaderTag>& Tags() const { return mTags; }

private:
    ShaderTag* Adjust(size_t index, int delta, bool removeAtZero);

    std::vector<ShaderTag> mTags;
};

} // namespace Morvek
