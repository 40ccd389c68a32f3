/*
 * Connects the Direct3D constant, sampler and input registers to a linked GLSL program by asking
 * GL for uniform and attribute locations by name. MapGLSLUniforms walks a constant table and then
 * the per-stage register arrays, storing one mapping per register in a UniformMap. SendOrder later
 * sorts those mappings into runs and caches the result until the map changes. The sampler
 * functions combine the same table walk with a pass over index-derived names, so samplers missing
 * from the table are still found. A location of -1 means the program has no such active uniform,
 * which is an ordinary outcome here.
 */
#include "platform/shaders/GLSLBinding.h"

#include "platform/shaders/GLSLTranslator.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

constexpr GLenum kUniformBufferEXT = 0x8DEE; // GL_UNIFORM_BUFFER_EXT
constexpr GLsizeiptr kConstantBufferBytes = 4096;

// Calls fn(description) for every constant of the table, in index order,
// until a table call fails.
template <typename Fn>
void ForEachConstant(ID3DXConstantTable* table, Fn fn)
{
    // A null table counts as an empty one, so callers still reach the passes that work without a
    // table.
    if (!table)
        return;
    D3DXCONSTANTTABLE_DESC desc;
    if (FAILED(table->GetDesc(&desc)))
        return;
    for (UINT i = 0; i < desc.Constants; ++i) {
        const D3DXHANDLE handle = table->GetConstant(nullptr, i);
        if (!handle)
            continue;
        // With count at 1 the table may fill in one description only, which is all that c has room
        // for.
        D3DXCONSTANT_DESC c;
        UINT count = 1;
        if (FAILED(table->GetConstantDesc(handle, &c, &count)))
            return;
        fn(c);
    }
}

// "name[k]" splits into its array's name and k; any other name is element 0
// of itself.
std::pair<std::string_view, uint32_t> ArrayElementOf(std::string_view name)
{
    const size_t open = name.rfind('[');
    // At least one character must stand between the brackets: "a[]" has size 3 against open + 3 =
    // 4 and stays whole.
    if (open == std::string_view::npos || name.size() < open + 3 || name.back() != ']')
        return {name, 0};
    uint32_t index = 0;
    const char* const first = name.data() + open + 1;
    const char* const last = name.data() + name.size() - 1;
    const auto [end, error] = std::from_chars(first, last, index);
    // The digits must fill the brackets exactly and fit 32 bits. "vs_c[12]" gives {"vs_c", 12},
    // while "a[1x]" stops early and is returned whole as element 0.
    if (error != std::errc() || end != last)
        return {name, 0};
    return {name.substr(0, open), index};
}

} // namespace

// Copies the names only. The old order points into this map's own nodes, which assigning mNames
// may destroy or reuse, so it is dropped; self-assignment keeps it.
UniformMap& UniformMap::operator=(const UniformMap& other)
{
    if (this != &other) {
        mNames = other.mNames;
        mOrder.clear();
        mOrderCurrent = false;
    }
    return *this;
}

UniformMapping& UniformMap::operator[](const std::string& name)
{
    // Cleared even when the name already exists, because the caller may change the register or set
    // through the returned reference, and both decide the runs.
    mOrderCurrent = false;
    return mNames[name];
}

void UniformMap::clear()
{
    mNames.clear();
    mOrder.clear();
    mOrderCurrent = false;
}

// The returned pointers lead into the map's nodes, so they hold only until the map is cleared or
// assigned to.
const std::vector<UniformMap::Ordered>& UniformMap::SendOrder()
{
    if (mOrderCurrent)
        return mOrder;
    // By bank, kind, array and element; a run carries on while the next
    // mapping is the next element of the same array and the next register.
    struct Keyed {
        bool pixel;
        int registerSet;
        // A view into the map's key, valid here because the map is not altered while the order is
        // built.
        std::string_view array;
        uint32_t element;
        UniformMapping* mapping;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(mNames.size());
    for (auto& [name, mapping] : mNames) {
        const auto [array, element] = ArrayElementOf(name);
        keyed.push_back(Keyed{mapping.pixelShader, mapping.registerSet, array, element, &mapping});
    }
    // The element is compared as a number: by name alone "c[10]" would come before "c[2]" and
    // break the run.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.pixel, a.registerSet, a.array, a.element) < std::tie(b.pixel, b.registerSet, b.array, b.element);
    });
    mOrder.clear();
    mOrder.reserve(keyed.size());
    size_t runStart = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        // The register is checked too, as the sort ignores it. Elements 0, 1 and 3 of one array at
        // registers 5, 6 and 8 give run lengths 2, 0 and 1.
        const bool continues = i > 0 && keyed[i].pixel == keyed[i - 1].pixel && keyed[i].registerSet == keyed[i - 1].registerSet &&
                               keyed[i].array == keyed[i - 1].array && keyed[i].element == keyed[i - 1].element + 1 &&
                               keyed[i].mapping->registerNumber == keyed[i - 1].mapping->registerNumber + 1;
        if (!continues)
            runStart = i;
        mOrder.push_back(Ordered{keyed[i].mapping, 0});
        // Each mapping is pushed with length 0 and counted on its run's first entry, which
        // therefore counts itself as well.
        ++mOrder[runStart].runLength;
    }
    mOrderCurrent = true;
    return mOrder;
}

namespace QEL {

void CreateGLSLUniformBuffers(uint32_t* vertexBuffer, uint32_t* pixelBuffer)
{
    *vertexBuffer = 0;
    *pixelBuffer = 0;
    if (!GLSLBindableUniforms())
        return;
    GLuint names[2] = {};
    glGenBuffersARB(2, names);
    for (GLuint name : names) {
        glBindBufferARB(kUniformBufferEXT, name);
        glBufferDataARB(kUniformBufferEXT, kConstantBufferBytes, nullptr, GL_DYNAMIC_DRAW);
        // Storage created from a null pointer has undefined contents, so it is zeroed through a
        // mapping.
        if (void* bytes = glMapBufferARB(kUniformBufferEXT, GL_WRITE_ONLY)) {
            std::memset(bytes, 0, size_t(kConstantBufferBytes));
            glUnmapBufferARB(kUniformBufferEXT);
        }
    }
    glBindBufferARB(kUniformBufferEXT, 0);
    *vertexBuffer = names[0];
    *pixelBuffer = names[1];
}

void BindGLSLUniformBuffers(uint32_t program, uint32_t vertexBuffer, uint32_t pixelBuffer, bool bindVertex, bool bindPixel)
{
    auto attach = [&](const char* name, uint32_t buffer) {
        const GLint location = glGetUniformLocationARB(program, name);
        if (location < 0)
            return;
        glUniformBufferEXT(program, location, buffer);
        glGetUniformBufferSizeEXT(program, location);
    };
    if (bindVertex)
        attach("vs_c", vertexBuffer);
    if (bindPixel)
        attach("ps_c", pixelBuffer);
}

void SetGLSLWindowFlip(uint32_t program, const float flip[4])
{
    // The location comes from the given program but glUniform4fARB writes to the current one, so
    // the two must be the same.
    const GLint location = glGetUniformLocationARB(program, QEL::kWindowFlipUniform);
    if (location >= 0)
        glUniform4fARB(location, flip[0], flip[1], flip[2], flip[3]);
}

void SetGLSLWindowFlip(uint32_t program, uint32_t height)
{
    const float flip[4] = {1.0f, -1.0f, 0.0f, float(height)};
    SetGLSLWindowFlip(program, flip);
}

void MapGLSLUniforms(uint32_t program, ID3DXConstantTable* table, UniformMap* map, bool pixel)
{
    ForEachConstant(table, [&](const D3DXCONSTANT_DESC& c) {
        if (c.RegisterSet == D3DXRS_FLOAT4 && GLSLBindableUniforms())
            return; // in the constant buffer
        // Bool constants are not mapped under their table names; their registers enter through the
        // "vs_b" or "ps_b" pass below.
        if (c.RegisterSet != D3DXRS_INT4 && c.RegisterSet != D3DXRS_FLOAT4)
            return;
        if (!c.Name || !c.Name[0])
            return;
        switch (c.Class) {
        case D3DXPC_SCALAR: case D3DXPC_VECTOR: case D3DXPC_MATRIX_ROWS: case D3DXPC_MATRIX_COLUMNS: case D3DXPC_STRUCT:
            break;
        default:
            return;
        }
        const std::string name = GLSLUniformName(c.Name, pixel);
        // The first mapping of a name wins, so a repeated call on the same map leaves existing
        // entries as they are.
        if (map->count(name))
            return;
        const GLint location = glGetUniformLocationARB(program, name.c_str());
        if (location < 0)
            return;
        UniformMapping m;
        m.registerSet = int(c.RegisterSet);
        m.registerNumber = c.RegisterIndex;
        m.location = location;
        m.pixelShader = pixel;
        (*map)[name] = m;
        // Elements of an array have locations of their own, found by name.
        for (UINT k = 1; k < c.RegisterCount; ++k) {
            // The plain name stands for element 0. A constant at register 10 with three registers
            // gives name, name[1] and name[2] for registers 10, 11 and 12. An element without a
            // location is skipped and the later ones are still tried.
            const std::string element = name + "[" + std::to_string(k) + "]";
            const GLint elementLocation = glGetUniformLocationARB(program, element.c_str());
            if (elementLocation < 0)
                continue;
            UniformMapping e = m;
            e.registerNumber = c.RegisterIndex + k;
            e.location = elementLocation;
            (*map)[element] = e;
        }
    });
    // The registers no table entry names live in one array per kind, indexed
    // by register number; its active elements run from 0 without a gap.
    const char* const files[2][3] = {{"vs_c", "vs_i", "vs_b"}, {"ps_c", "ps_i", "ps_b"}};
    // Same column order as the names above; the value stored in the mapping is the D3DXRS one, not
    // kind.
    const D3DXREGISTER_SET sets[3] = {D3DXRS_FLOAT4, D3DXRS_INT4, D3DXRS_BOOL};
    for (int kind = 0; kind < 3; ++kind) {
        if (kind == 0 && GLSLBindableUniforms())
            continue; // in the constant buffer
        const std::string name = files[pixel ? 1 : 0][kind];
        // These elements have matching element and register numbers, so SendOrder can join them
        // into a single run.
        for (uint32_t k = 0; k < 1024; ++k) {
            const std::string element = name + "[" + std::to_string(k) + "]";
            const GLint location = glGetUniformLocationARB(program, element.c_str());
            if (location < 0)
                break;
            UniformMapping m;
            m.registerSet = int(sets[kind]);
            m.registerNumber = k;
            m.location = location;
            m.pixelShader = pixel;
            (*map)[element] = m;
        }
    }
}

// Clearing matters because MapGLSLUniforms skips names already present and would keep locations
// from an earlier link. It drops both stages' entries, so when one map serves both, rebuild for
// the first stage and use MapGLSLUniforms for the second.
void RebuildGLSLUniformMap(uint32_t program, ID3DXConstantTable* table, UniformMap* map, bool pixel)
{
    map->clear();
    MapGLSLUniforms(program, table, map, pixel);
}

void BindGLSLPixelSamplers(uint32_t program, ID3DXConstantTable* pixelTable)
{
    ForEachConstant(pixelTable, [&](const D3DXCONSTANT_DESC& c) {
        if (c.RegisterSet != D3DXRS_SAMPLER)
            return;
        const GLint location = glGetUniformLocationARB(program, GLSLSamplerName(c.Name, int(c.RegisterIndex), true).c_str());
        // No check is needed, since GL silently ignores a write to location -1.
        glUniform1iARB(location, GLint(c.RegisterIndex));
    });
    // Samplers the table does not name are called after their index.
    for (int n = 0; n < 16; ++n) {
        const GLint location = glGetUniformLocationARB(program, GLSLSamplerName(nullptr, n, true).c_str());
        if (location >= 0)
            glUniform1iARB(location, n);
    }
}

// Pixel samplers are only marked as taken here; their uniforms are set by BindGLSLPixelSamplers,
// whose rule that sampler n reads unit n this relies on.
void BindGLSLSamplers(uint32_t program, ID3DXConstantTable* vertexTable, ID3DXConstantTable* pixelTable, int units[4])
{
    bool taken[16] = {};
    for (int i = 0; i < 4; ++i)
        units[i] = -1;
    if (pixelTable) {
        ForEachConstant(pixelTable, [&](const D3DXCONSTANT_DESC& c) {
            // The bound keeps the index inside taken.
            if (c.RegisterSet == D3DXRS_SAMPLER && c.RegisterIndex < 16)
                taken[c.RegisterIndex] = true;
        });
    }
    for (int n = 0; n < 16; ++n)
        if (glGetUniformLocationARB(program, GLSLSamplerName(nullptr, n, true).c_str()) >= 0)
            taken[n] = true;
    auto assign = [&](int sampler, const std::string& name) {
        // A sampler that already has a unit keeps it, so the pass by index below cannot move one
        // the table has placed.
        if (sampler < 0 || sampler > 3 || units[sampler] >= 0)
            return;
        const GLint location = glGetUniformLocationARB(program, name.c_str());
        // With pixel samplers on units 0 and 15, the first vertex sampler assigned gets 14 and the
        // next 13. If all sixteen are taken, the entry stays -1.
        for (int unit = 15; unit >= 0; --unit) {
            if (!taken[unit]) {
                taken[unit] = true;
                units[sampler] = unit;
                break;
            }
        }
        // A sampler named by the table holds its unit even when the program has no active uniform
        // for it.
        if (units[sampler] >= 0 && location >= 0)
            glUniform1iARB(location, units[sampler]);
    };
    ForEachConstant(vertexTable, [&](const D3DXCONSTANT_DESC& c) {
        if (c.RegisterSet == D3DXRS_SAMPLER)
            assign(int(c.RegisterIndex), GLSLSamplerName(c.Name, int(c.RegisterIndex), false));
    });
    for (int n = 0; n < 4; ++n) {
        const std::string name = GLSLSamplerName(nullptr, n, false);
        if (glGetUniformLocationARB(program, name.c_str()) >= 0)
            assign(n, name);
    }
}

void BindGLSLAttributes(uint32_t program, const std::vector<ShaderAttribBinding>& inputs, std::set<ShaderAttribBinding>* bindings)
{
    bindings->clear();
    for (const ShaderAttribBinding& input : inputs) {
        // Going in, index is the declared register, so register 3 is looked up as "v3"; in the
        // result it holds the attribute location.
        const std::string name = input.usage == 0 && input.usageIndex == 0 ? "gl_Vertex" : "v" + std::to_string(input.index);
        const GLint location = glGetAttribLocationARB(program, name.c_str());
        if (location >= 0)
            bindings->insert({input.usage, input.usageIndex, location});
    }
}

} // namespace QEL
