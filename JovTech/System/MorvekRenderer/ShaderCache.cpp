/*
 * Checks shader byte code, creates Direct3D 9 shaders with their constant tables, and counts the
 * users of shaders that share the same code. Creation and caching are separate steps: the create
 * methods do not touch the tag list, and Add records a finished pair with a count of 1. A lookup
 * by bytes or by object can change the count in the same call. ReleaseShader lowers the count and
 * lets go of both the shader and its table when no user is left.
 */
#include "JovTech/System/MorvekRenderer/ShaderCache.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstring>

namespace Morvek {

namespace {

constexpr jov::GameHeapID kShaderHeap = 4;
constexpr uint32_t kEndToken = 0x0000FFFF;

uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// Words of the instruction that starts at token i beyond the token itself,
// or -1 when it cannot be told. Shader model 2 and up carry the length in
// the token; shader model 1 parameters are the following words with the top
// bit set (def and its integer and boolean forms carry raw values).
long InstructionArgs(const uint32_t* words, size_t count, size_t i, bool swapped, uint32_t major)
{
    // Reads are converted one word at a time, so the buffer itself stays in its stored byte order.
    auto at = [&](size_t k) { return swapped ? Swap32(words[k]) : words[k]; };
    const uint32_t token = at(i);
    // A comment holds its length in bits 16 to 30, whatever the shader model: 0x0002FFFE is
    // followed by 2 words. It must be told apart first, since those bits would otherwise be read
    // as an instruction's.
    if ((token & 0xFFFF) == 0xFFFE)
        return long((token >> 16) & 0x7FFF);
    const uint32_t opcode = token & 0xFFFF;
    if (major >= 2)
        return long((token >> 24) & 0xF);
    // One destination and four values, or one destination and one value for defb. A raw value may
    // have its top bit clear, so counting by that bit would stop too early.
    if (opcode == 81 || opcode == 48) // def, defi
        return 5;
    if (opcode == 47) // defb
        return 2;
    long args = 0;
    while (i + 1 + size_t(args) < count && (at(i + 1 + size_t(args)) & 0x80000000u))
        ++args;
    return args;
}

} // namespace

// Walks the code from instruction to instruction until the end token, so that truncated data is
// refused before it reaches the device. The smallest body is 8 bytes, a version and an end token.
// Anything after the end token is ignored.
bool IsWholeShaderBody(const void* bytes, size_t length)
{
    if (bytes == nullptr || length < 8)
        return false;
    const size_t count = length / 4;
    // The copy allows input at any address; an odd tail of 1 to 3 bytes is left out.
    std::vector<uint32_t> words(count);
    std::memcpy(words.data(), bytes, count * 4);
    uint32_t version = words[0];
    bool swapped = false;
    const uint32_t kind = version >> 16;
    // The upper half of the version word is 0xFFFE for a vertex shader and 0xFFFF for a pixel
    // shader. Code in the other byte order reads as, say, 0x0003FEFF, which becomes 0xFFFE0300
    // once swapped, a vertex shader of model 3.
    if (kind != 0xFFFE && kind != 0xFFFF) {
        version = Swap32(version);
        if ((version >> 16) != 0xFFFE && (version >> 16) != 0xFFFF)
            return false;
        swapped = true;
    }
    const uint32_t major = (version >> 8) & 0xFF;
    size_t i = 1;
    while (i < count) {
        const uint32_t token = swapped ? Swap32(words[i]) : words[i];
        if (token == kEndToken)
            return true;
        const long args = InstructionArgs(words.data(), count, i, swapped, major);
        // The instruction and its words must lie inside the buffer. With i = 3 and count = 5 one
        // further word fits and two do not. The comparison is made by subtraction, so it cannot
        // overflow.
        if (args < 0 || size_t(args) >= count - i)
            return false;
        i += 1 + size_t(args);
    }
    return false;
}

ShaderCache::ShaderCache()
{
    mTags.reserve(512);
}

// Applies delta to a tag's count and returns the tag, or null when the count reached 0 and the tag
// was erased. Callers therefore see the same null for an erased tag as for one not found. The
// returned pointer points into the vector and holds only until the next Add or erase.
ShaderCache::ShaderTag* ShaderCache::Adjust(size_t index, int delta, bool removeAtZero)
{
    ShaderTag& tag = mTags[index];
    tag.refCount = int16_t(tag.refCount + delta);
    if (tag.refCount != 0 || !removeAtZero)
        return &tag;
    mTags.erase(mTags.begin() + long(index));
    return nullptr;
}

// Looks a shader up by the CRC and length of its code; the first tag that matches both is
// adjusted. A delta of 0 looks without taking a reference.
ShaderCache::ShaderTag* ShaderCache::FindByBytes(const void* bytes, int length, int delta, bool removeAtZero)
{
    if (bytes == nullptr || length < 0)
        return nullptr;
    const uint32_t crc = Crc32(bytes, size_t(length), 0);
    for (size_t i = 0; i < mTags.size(); ++i)
        if (mTags[i].crc == crc && mTags[i].length == uint32_t(length))
            return Adjust(i, delta, removeAtZero);
    return nullptr;
}

ShaderCache::ShaderTag* ShaderCache::FindByObject(const IUnknown* shader, int delta, bool removeAtZero)
{
    for (size_t i = 0; i < mTags.size(); ++i)
        if (mTags[i].shader == shader)
            return Adjust(i, delta, removeAtZero);
    return nullptr;
}

// Does not call AddRef on either object: the tag stands for the reference the caller already
// holds, which ReleaseShader later gives up. It does not look for an existing tag, so callers
// search with FindByBytes first.
void ShaderCache::Add(const void* bytes, int length, IUnknown* shader, ID3DXConstantTable* table)
{
    ShaderTag tag;
    tag.crc = Crc32(bytes, size_t(length < 0 ? 0 : length), 0);
    tag.shader = shader;
    tag.table = table;
    tag.length = uint32_t(length < 0 ? 0 : length);
    tag.refCount = 1;
    mTags.push_back(tag);
}

namespace {

template <class Shader, class Create>
bool CreateShaderAndTable(const void* bytes, size_t length, Shader** shader, ID3DXConstantTable** table,
                          uint32_t* counter, Create create)
{
    // Counts attempts, not successes: this runs before the checks. The outputs are cleared here as
    // well, so a failed call leaves null in them.
    if (counter != nullptr)
        ++*counter;
    if (shader != nullptr)
        *shader = nullptr;
    if (table != nullptr)
        *table = nullptr;
    // IsWholeShaderBody also covers null and very short input, so the copy below has something to
    // read.
    if (shader == nullptr || table == nullptr || !IsWholeShaderBody(bytes, length))
        return false;
    // The device reads the tokens as words: hand it an aligned copy.
    std::vector<DWORD> words((length + 3) / 4);
    std::memcpy(words.data(), bytes, length);
    // Push and pop must stay paired, so there must be no return between them.
    jov_push_heap(kShaderHeap);
    const HRESULT made = create(words.data(), shader);
    const HRESULT tabled = D3DXGetShaderConstantTable(words.data(), table);
    jov_pop_heap();
    // A shader that reads no constants may carry no table at all: it is made
    // without one, and its readers find none of their names. A table that is
    // there but damaged still refuses the shader.
    const bool tableFound = tabled == S_OK && *table != nullptr;
    if (made == D3D_OK && *shader != nullptr && (tableFound || tabled == D3DERR_NOTFOUND))
        return true;
    // Either call may have succeeded alone, so what was made is released before the outputs are
    // cleared.
    if (*shader != nullptr)
        (*shader)->Release();
    if (*table != nullptr)
        (*table)->Release();
    *shader = nullptr;
    *table = nullptr;
    return false;
}

} // namespace

// Without a device this returns before the counter or the outputs are touched, unlike the failures
// further in.
bool ShaderCache::CreatePixelShader(IDirect3DDevice9* device, const void* bytes, size_t length,
                                    IDirect3DPixelShader9** shader, PixelTable** table, uint32_t* counter)
{
    if (device == nullptr)
        return false;
    return CreateShaderAndTable(bytes, length, shader, table, counter, [device](const DWORD* words, IDirect3DPixelShader9** out) {
        return device->CreatePixelShader(words, out);
    });
}

bool ShaderCache::CreateVertexShader(IDirect3DDevice9* device, const void* bytes, size_t length,
                                     IDirect3DVertexShader9** shader, VertexTable** table, uint32_t* counter)
{
    if (device == nullptr)
        return false;
    return CreateShaderAndTable(bytes, length, shader, table, counter, [device](const DWORD* words, IDirect3DVertexShader9** out) {
        return device->CreateVertexShader(words, out);
    });
}

// Gives up one use of a shader. After Add and one FindByBytes with delta 1 the count is 2: the
// first release only lowers it to 1, and the second reaches 0 and frees the shader, its table and
// the tag. A shader that has no tag is released directly.
bool ShaderCache::ReleaseShader(IUnknown* shader)
{
    if (shader == nullptr)
        return true;
    // The tag is kept at 0 here because its table pointer is still needed; the last lookup below
    // erases it.
    ShaderTag* tag = FindByObject(shader, -1, false);
    if (tag == nullptr || tag->refCount <= 0) {
        ID3DXConstantTable* table = tag != nullptr ? tag->table : nullptr;
        shader->Release();
        if (table != nullptr)
            table->Release();
        // The shader pointer serves only as a key for comparison here and is not dereferenced.
        FindByObject(shader, 0, true);
    }
    return true;
}

} // namespace Morvek
