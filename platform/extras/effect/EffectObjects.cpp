/*
 * Turns the raw value of an object-class effect parameter into live objects, one per element. Make
 * reads the owner's type and builds the matching kind, which then resolves its data through the
 * owner's effect: strings and shaders copy bytes out of the object table, while samplers walk
 * state records stored in the value itself. Constructors report no errors, so data that can't be
 * found leaves an object empty, and readers see a null pointer or an empty list.
 */
#include "platform/extras/effect/EffectObjects.h"

#include "platform/extras/effect/EffectData.h"
#include "platform/extras/effect/EffectHandles.h"
#include "platform/extras/effect/EffectStates.h"

#include <cstring>
#include <memory>

// The defaults refuse each access, so a subclass overrides just the calls its type supports;
// SetTexture on a string object ends here.
HRESULT QELFXObject::SetValue(LPCVOID, UINT) { return D3DERR_INVALIDCALL; }
HRESULT QELFXObject::GetValue(LPVOID, UINT) { return D3DERR_INVALIDCALL; }
HRESULT QELFXObject::SetTexture(IDirect3DBaseTexture9*) { return D3DERR_INVALIDCALL; }
HRESULT QELFXObject::GetTexture(IDirect3DBaseTexture9**) { return D3DERR_INVALIDCALL; }

QELFXObject* QELFXObject::Make(D3DXPARAMETER_Mac* owner, uint32_t valueOffset, uint32_t element)
{
    const uint32_t type = owner->Desc().Type;
    // Samplers come first because their value is a run of variable-length blocks, not one index
    // word per element.
    if (type >= D3DXPT_SAMPLER && type <= D3DXPT_SAMPLERCUBE)
        return new QELFXSampler(owner, valueOffset, element);
    uint32_t index = 0;
    // One 4-byte word per element: with valueOffset 40, element 3 reads its index at 52. The
    // 64-bit sum can't wrap.
    if (!owner->Effect()->Word(uint64_t(valueOffset) + 4 * uint64_t(element), &index))
        return nullptr;
    switch (type) {
    case D3DXPT_STRING: return new QELFXString(owner, index);
    case D3DXPT_TEXTURE:
    case D3DXPT_TEXTURE1D:
    case D3DXPT_TEXTURE2D:
    case D3DXPT_TEXTURE3D:
    case D3DXPT_TEXTURECUBE: return new QELFXTexture(owner, index);
    case D3DXPT_PIXELSHADER:
    case D3DXPT_VERTEXSHADER: return new QELFXShader(owner, index);
    default: return nullptr;
    }
}

// ---- Strings.

QELFXString::QELFXString(D3DXPARAMETER_Mac* owner, uint32_t objectIndex) : mOwner(owner)
{
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!owner->Effect()->FindObject(objectIndex, &bytes, &length))
        return;
    // The text ends at the first zero byte, or at the full length if there is none: "ab" followed
    // by two zeros has length 4 but size 2.
    const void* end = std::memchr(bytes, 0, length);
    const size_t size = end ? static_cast<const uint8_t*>(end) - bytes : length;
    mText = new char[size + 1];
    std::memcpy(mText, bytes, size);
    mText[size] = 0;
}

QELFXString::~QELFXString() { delete[] mText; }

HRESULT QELFXString::SetValue(LPCVOID data, UINT length)
{
    // The old text goes before data is checked, so a null data clears the string and still returns
    // D3DERR_INVALIDCALL.
    delete[] mText;
    mText = nullptr;
    if (!data)
        return D3DERR_INVALIDCALL;
    const char* text = static_cast<const char*>(data);
    const size_t size = length == 0xFFFFFFFFu ? std::strlen(text) : length;
    mText = new char[size + 1];
    std::memcpy(mText, text, size);
    mText[size] = 0;
    return S_OK;
}

HRESULT QELFXString::GetValue(LPVOID buffer, UINT length)
{
    if (!mText || !buffer)
        return D3DERR_INVALIDCALL;
    const size_t size = std::strlen(mText);
    // The length compared leaves out the terminator but the copy includes it: a 5-character text
    // takes length 5 and writes 6 bytes.
    if (length != 0xFFFFFFFFu && length != size)
        return D3DERR_INVALIDCALL;
    std::memcpy(buffer, mText, size + 1);
    return S_OK;
}

// ---- Textures: whatever the value record says, a texture starts empty.

QELFXTexture::QELFXTexture(D3DXPARAMETER_Mac* owner, uint32_t) : mOwner(owner) {}

QELFXTexture::~QELFXTexture()
{
    if (mTexture)
        mTexture->Release();
}

HRESULT QELFXTexture::SetTexture(IDirect3DBaseTexture9* texture)
{
    // The new reference first: setting the texture it already holds keeps one.
    if (texture)
        texture->AddRef();
    if (mTexture)
        mTexture->Release();
    mTexture = texture;
    return S_OK;
}

HRESULT QELFXTexture::GetTexture(IDirect3DBaseTexture9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = mTexture;
    return S_OK;
}

// ---- Samplers.

QELFXSampler::QELFXSampler(D3DXPARAMETER_Mac* owner, uint32_t valueOffset, uint32_t element) : mOwner(owner)
{
    const QEL::FXEffectData& effect = *owner->Effect();
    uint64_t block = valueOffset;
    uint32_t count = 0;
    // Blocks differ in size, so earlier ones must be walked: if element 0 has 2 states, element 1
    // starts 4 + 2 * 16 = 36 bytes later.
    for (uint32_t e = 0; e < element; ++e) {
        if (!effect.Word(block, &count) || !effect.Contains(block + 4, uint64_t(count) * 16))
            return;
        block += 4 + uint64_t(count) * 16;
    }
    if (!effect.Word(block, &count) || !effect.Contains(block + 4, uint64_t(count) * 16))
        return;
    try {
        mStates.reserve(count);
        for (uint32_t s = 0; s < count; ++s)
            mStates.push_back(new QELFXSamplerStageState(owner->Effect(), nullptr, static_cast<uint32_t>(block + 4 + uint64_t(s) * 16)));
    } catch (...) {
        // The destructor doesn't run when a constructor throws, so the states made so far are
        // freed here.
        for (QELFXSamplerStageState* state : mStates)
            delete state;
        throw;
    }
}

QELFXSampler::~QELFXSampler()
{
    for (QELFXSamplerStageState* state : mStates)
        delete state;
}

void QELFXSampler::MarkUsed(QELFXUsageMap& usage)
{
    for (QELFXSamplerStageState* state : mStates)
        state->MarkUsed(usage);
}

// ---- Shaders.

QELFXShader::QELFXShader(D3DXPARAMETER_Mac* owner, uint32_t objectIndex) : mOwner(owner)
{
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (owner->Effect()->FindObject(objectIndex, &bytes, &length))
        mBytecode.assign(bytes, bytes + length);
}
