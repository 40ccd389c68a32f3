// What the Direct3D layer does with a linked program made of translated GLSL
// shaders: sampler uniforms to texture units, constant-table entries to
// uniform locations, vertex inputs to attribute locations, the window-flip
// uniform to the back buffer's height, and, with bindable uniforms, the two
// constant buffers to "vs_c" and "ps_c". Every call works on the GL context
// current on the calling thread; the calls that set uniforms need the
// program current.
#pragma once

#include "platform/d3d9/D3DXConstantTable.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// One uniform of a linked program fed from a constant register.
struct UniformMapping {
    int registerSet = 0;       // 0 bool, 1 int4, 2 float4
    uint32_t registerNumber = 0;
    int32_t location = -1;
    uint32_t registerCount = 1;
    bool pixelShader = false;  // the register is a pixel-shader register
    bool noCompare = false;    // true: sent only when marked
    bool pending = true;       // send at the next upload
    float cached[4] = {};      // the value last sent
};

// One vertex input: its usage, usage index, and register (as declared) or
// attribute location (once bound). Ordered by usage, then usage index.
struct ShaderAttribBinding {
    int usage = 0;
    int usageIndex = 0;
    int index = 0;
    bool operator<(const ShaderAttribBinding& o) const
    {
        return usage != o.usage ? usage < o.usage : usageIndex < o.usageIndex;
    }
};

// The uniforms of a linked program fed from constant registers, by uniform
// name. Beside the names it keeps the order the upload sends them in: runs of
// consecutive elements of one uniform array (register after register), each
// of which one call can set from its first element's location. The order is
// made again after any insertion or clearing; a copy starts without one, as
// it points into the names it was made from.
class UniformMap {
public:
    using Names = std::map<std::string, UniformMapping>;
    // One mapping in send order; runLength is the number of mappings of the
    // run that starts here (0 inside a run).
    struct Ordered {
        UniformMapping* mapping;
        uint32_t runLength;
    };

    UniformMap() = default;
    UniformMap(const UniformMap& other) : mNames(other.mNames) {}
    UniformMap& operator=(const UniformMap& other);

    UniformMapping& operator[](const std::string& name); // inserts when absent
    const UniformMapping& at(const std::string& name) const { return mNames.at(name); }
    size_t count(const std::string& name) const { return mNames.count(name); }
    size_t size() const { return mNames.size(); }
    bool empty() const { return mNames.empty(); }
    void clear();
    // Iteration by name; values may be changed in place, names not.
    Names::iterator begin() { return mNames.begin(); }
    Names::iterator end() { return mNames.end(); }
    Names::const_iterator begin() const { return mNames.begin(); }
    Names::const_iterator end() const { return mNames.end(); }

    const std::vector<Ordered>& SendOrder(); // made on first use after a change

private:
    Names mNames;
    std::vector<Ordered> mOrder;
    bool mOrderCurrent = false;
};

namespace QEL {

// Two 4,096-byte buffers (vertex, pixel) when bindable uniforms are on and the
// renderer has them; 0 and 0 otherwise.
void CreateGLSLUniformBuffers(uint32_t* vertexBuffer, uint32_t* pixelBuffer);
void BindGLSLUniformBuffers(uint32_t program, uint32_t vertexBuffer, uint32_t pixelBuffer, bool bindVertex, bool bindPixel);

// Sets "qelWindowFlip" to the flip, or to (1, -1, 0, height), when the program has it.
void SetGLSLWindowFlip(uint32_t program, const float flip[4]);
void SetGLSLWindowFlip(uint32_t program, uint32_t height);

// Adds a mapping for every int4 and float4 constant of the table that the
// program has a uniform for, one per register (array elements by their
// "name[k]" locations), and one for every element of the stage's register
// files ("vs_c", "vs_i", "vs_b" or "ps_c", "ps_i", "ps_b") the program has. Rebuild empties
// the map first.
void MapGLSLUniforms(uint32_t program, ID3DXConstantTable* table, UniformMap* map, bool pixel);
void RebuildGLSLUniformMap(uint32_t program, ID3DXConstantTable* table, UniformMap* map, bool pixel);

// Pixel sampler n reads texture unit n.
void BindGLSLPixelSamplers(uint32_t program, ID3DXConstantTable* pixelTable);
// Vertex samplers take the highest units the pixel samplers leave free;
// units[i] is -1 for a vertex sampler without one.
void BindGLSLSamplers(uint32_t program, ID3DXConstantTable* vertexTable, ID3DXConstantTable* pixelTable, int units[4]);
// Looks up the attribute location of every declared input {usage, usage
// index, register}.
void BindGLSLAttributes(uint32_t program, const std::vector<ShaderAttribBinding>& inputs, std::set<ShaderAttribBinding>* bindings);

} // namespace QEL
