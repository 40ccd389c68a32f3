/*
 * Makes device shaders with their constant tables from byte code, and keeps counted tags through
 * which identical code of one stage can share them. Creation and sharing are separate: the static
 * creators never touch mTags, so a caller looks for a tag with FindByBytes, creates on a miss and
 * registers the pair with Add. ReleaseShader gives back one use and, at the last, the objects
 * themselves.
 */
#include "JovTech/System/MorvekRenderer/Device/ShaderCache.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "platform/d3d9/D3DXShaderComment.h"

#include <cstring>

namespace Morvek {

namespace {

constexpr jov::GameHeapID kShaderHeap = 4;

} // namespace

bool IsWholeShaderBody(const void* bytes, size_t length)
{
    if (bytes == nullptr || length < 8)
        return false;
    // The same walk the device and the constant table take afterwards
    // without a length: the body must hold its end token for them.
    std::vector<DWORD> words(length / 4);
    // The copy gives aligned words and drops a partial one at the end: 10 bytes are checked as 2
    // words.
    std::memcpy(words.data(), bytes, words.size() * 4);
    const DWORD kind = QEL::StreamVersion(words.data(), words.size()) >> 16;
    return (kind == 0xFFFE || kind == 0xFFFF) && QEL::ShaderSize(words.data(), words.size()) != 0;
}

ShaderCache::ShaderCache()
{
    mTags.reserve(512);
}

// The returned pointer points into mTags, so a later Add or removal can invalidate it. Removing a
// tag releases neither its shader nor its table; a delta of 0 removes only a tag whose count is
// already 0.
ShaderCache::ShaderTag* ShaderCache::Adjust(size_t index, int delta, bool removeAtZero)
{
    ShaderTag& tag = mTags[index];
    tag.refCount = int16_t(tag.refCount + delta);
    if (tag.refCount != 0 || !removeAtZero)
        return &tag;
    mTags.erase(mTags.begin() + long(index));
    return nullptr;
}

// Null means either no match or a tag just removed. A match rests on CRC, length and stage; the
// bytes themselves are not compared.
ShaderCache::ShaderTag* ShaderCache::FindByBytes(const void* bytes, int length, Stage stage, int delta, bool removeAtZero)
{
    if (bytes == nullptr || length < 0)
        return nullptr;
    const uint32_t crc = Crc32(bytes, size_t(length), 0);
    for (size_t i = 0; i < mTags.size(); ++i)
        if (mTags[i].crc == crc && mTags[i].length == uint32_t(length) && mTags[i].stage == stage)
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

// No reference is added and no existing tag is looked for: the tag takes over the caller's
// references, which ReleaseShader later gives back.
void ShaderCache::Add(const void* bytes, int length, Stage stage, IUnknown* shader, ID3DXConstantTable* table)
{
    ShaderTag tag;
    tag.crc = Crc32(bytes, size_t(length < 0 ? 0 : length), 0);
    tag.shader = shader;
    tag.table = table;
    tag.length = uint32_t(length < 0 ? 0 : length);
    tag.refCount = 1;
    tag.stage = stage;
    mTags.push_back(tag);
}

namespace {

template <class Shader, class Create>
bool CreateShaderAndTable(const void* bytes, size_t length, Shader** shader, ID3DXConstantTable** table,
                          uint32_t* counter, Create create)
{
    if (counter != nullptr)
        ++*counter;
    // Outputs are cleared before the checks, so a refused body leaves null pointers rather than
    // old ones.
    if (shader != nullptr)
        *shader = nullptr;
    if (table != nullptr)
        *table = nullptr;
    if (shader == nullptr || table == nullptr || !IsWholeShaderBody(bytes, length))
        return false;
    // The device reads the tokens as words: hand it an aligned copy.
    std::vector<DWORD> words((length + 3) / 4);
    // The word count is rounded up so the copy fits: 10 bytes take 3 words, the last two bytes
    // staying zero.
    std::memcpy(words.data(), bytes, length);
    jov_push_heap(kShaderHeap);
    // Both results are judged only after the pop, so a failure cannot leave the heap pushed.
    const HRESULT made = create(words.data(), shader);
    const HRESULT tabled = D3DXGetShaderConstantTable(words.data(), table);
    jov_pop_heap();
    // A shader that reads no constants may carry no table at all: it is made
    // without one, and its readers find none of their names. A table that is
    // there but damaged still refuses the shader.
    const bool tableFound = tabled == S_OK && *table != nullptr;
    if (made == D3D_OK && *shader != nullptr && (tableFound || tabled == D3DERR_NOTFOUND))
        return true;
    // Either half may exist without the other being usable, so each is released on its own.
    if (*shader != nullptr)
        (*shader)->Release();
    if (*table != nullptr)
        (*table)->Release();
    *shader = nullptr;
    *table = nullptr;
    return false;
}

} // namespace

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

bool ShaderCache::ReleaseShader(IUnknown* shader)
{
    if (shader == nullptr)
        return true;
    // The tag is kept at zero because its table pointer is still needed. With a count of 2 this
    // call only lowers it to 1; the next one releases shader and table.
    ShaderTag* tag = FindByObject(shader, -1, false);
    if (tag == nullptr || tag->refCount <= 0) {
        ID3DXConstantTable* table = tag != nullptr ? tag->table : nullptr;
        shader->Release();
        if (table != nullptr)
            table->Release();
        // The shader may be gone by now, but the lookup only compares its address; delta 0 then
        // removes the tag left at zero.
        FindByObject(shader, 0, true);
    }
    return true;
}

} // namespace Morvek
