/*
 * Uploads a pass's attribute values to Direct3D 9 shader registers and samplers, and sets the
 * pass's render states, at draw time. A pass's constant setters go through one upload routine,
 * templated on the shader stage, which switches on the attribute type; numeric kinds are widened
 * to four-component registers and sent in pieces, while textures are locked in the catalog and
 * bound to samplers. The free upload functions reuse the same helpers for callers that hold raw
 * values. State kept between calls is one atomic pointer to the locked default pixel texture.
 */
#include "JovTech/System/MorvekRenderer/MatSys/PassApply.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"

#include <algorithm>
#include <atomic>
#include <type_traits>

namespace Morvek {

namespace {

constexpr uint32_t kDepthBiasState = 195; // D3DRS_DEPTHBIAS
constexpr const char* kDefaultTexturePath = "Shared/ShaderNetworks/DefaultTextures/defaultNorm.dds";

// The calls of one shader stage.
struct PixelStage {
    // The count is in registers of four components, not in single values, for both the float and
    // the integer call.
    static void F(IDirect3DDevice9* d, int reg, const float* v, unsigned n) { d->SetPixelShaderConstantF(UINT(reg), v, n); }
    static void I(IDirect3DDevice9* d, int reg, const int* v, unsigned n) { d->SetPixelShaderConstantI(UINT(reg), v, n); }
};
struct VertexStage {
    static void F(IDirect3DDevice9* d, int reg, const float* v, unsigned n) { d->SetVertexShaderConstantF(UINT(reg), v, n); }
    static void I(IDirect3DDevice9* d, int reg, const int* v, unsigned n) { d->SetVertexShaderConstantI(UINT(reg), v, n); }
};

// Sends count registers of four values, filled by `fill` (register i's four
// values), at most the upload scratch at a time.
template <class Stage, class T, class Fill>
void Send(IDirect3DDevice9* device, int reg, unsigned count, Fill fill)
{
    // The scratch is not initialised, so a fill has to write all four components of the register
    // it is given. With count 40 and a piece limit of 16, the loop sends 16, 16 and 8 registers,
    // starting at reg, reg + 16 and reg + 32. A count of 0 makes no device call.
    T scratch[kUploadScratchRegisters][4];
    for (unsigned done = 0; done < count;) {
        const unsigned piece = std::min(count - done, kUploadScratchRegisters);
        // Fills receive the index within the whole value, not within the piece, so they can index
        // their source directly.
        for (unsigned i = 0; i < piece; ++i)
            fill(done + i, scratch[i]);
        // The choice has to be made at compile time: an int scratch cannot be passed to F, nor a
        // float scratch to I, so an ordinary if would not compile.
        if constexpr (std::is_same_v<T, float>)
            Stage::F(device, reg + int(done), &scratch[0][0], piece);
        else
            Stage::I(device, reg + int(done), &scratch[0][0], piece);
        done += piece;
    }
}

template <class Stage, class Fill>
void SendFloats(IDirect3DDevice9* device, int reg, unsigned count, Fill fill)
{
    Send<Stage, float>(device, reg, count, fill);
}

template <class Stage, class Fill>
void SendInts(IDirect3DDevice9* device, int reg, unsigned count, Fill fill)
{
    Send<Stage, int>(device, reg, count, fill);
}

// Reads count * 4 ints, one per component, unlike SplatBools, which asks for one value per
// register. Any nonzero int counts as true, so the ints 0, 7, -1, 0 become 0.0, 1.0, 1.0, 0.0.
template <class Stage>
void BoolsAsFloats(IDirect3DDevice9* device, int reg, const int* values, unsigned count)
{
    SendFloats<Stage>(device, reg, count, [values](unsigned r, float* out) {
        for (int c = 0; c < 4; ++c)
            out[c] = values[r * 4 + c] != 0 ? 1.0f : 0.0f;
    });
}

// Takes a getter instead of a pointer so that ints, bools and packed bits share one path. The
// getter is captured by reference, which holds because the upload finishes before this function
// returns.
template <class Stage, class Get>
void SplatBools(IDirect3DDevice9* device, int reg, unsigned count, Get get)
{
    SendFloats<Stage>(device, reg, count, [&get](unsigned r, float* out) {
        const float v = get(r) != 0 ? 1.0f : 0.0f;
        out[0] = out[1] = out[2] = out[3] = v;
    });
}

template <class Stage>
void SplatInts(IDirect3DDevice9* device, int reg, const int* values, unsigned count)
{
    SendInts<Stage>(device, reg, count, [values](unsigned r, int* out) { out[0] = out[1] = out[2] = out[3] = values[r]; });
}

template <class Stage>
void SplatFloats(IDirect3DDevice9* device, int reg, const float* values, unsigned count)
{
    SendFloats<Stage>(device, reg, count, [values](unsigned r, float* out) { out[0] = out[1] = out[2] = out[3] = values[r]; });
}

template <class Stage>
void Vectors(IDirect3DDevice9* device, int reg, const VintraMath::Vec4* values, unsigned count)
{
    SendFloats<Stage>(device, reg, count, [values](unsigned r, float* out) {
        // Reads four floats starting at x, so Vec4 must keep its components contiguous and in
        // order with x first.
        const float* v = &values[r].x;
        std::copy(v, v + 4, out);
    });
}

// Matrices go up transposed: register 4k + c holds column c of matrix k.
template <class Stage>
void Matrices(IDirect3DDevice9* device, int reg, const VintraMath::Mat44* values, unsigned count)
{
    // A matrix takes four registers, so count matrices fill count * 4 of them from reg on.
    // Register index 6, for example, is column 2 of matrix 1: 6 / 4 = 1 and 6 % 4 = 2. A piece
    // limit of 16 registers holds four whole matrices.
    SendFloats<Stage>(device, reg, count * 4, [values](unsigned r, float* out) {
        const VintraMath::Mat44& m = values[r / 4];
        const unsigned column = r % 4;
        for (int row = 0; row < 4; ++row)
            out[row] = m.m[row][column];
    });
}

const TextureResource* TextureOf(const ItemLock& lock)
{
    return lock.as<TextureResource>();
}

// Reads as phase 0 while there is no graphics state, so the phase 2 sampler change below is then
// not applied.
uint32_t RenderPhase()
{
    return GetGfxState() != nullptr ? uint32_t(GetGfxState()->renderPhase) : 0;
}

// A null item leaves the sampler as it was; the default texture stands in only when an item is set
// but its lock yields no texture resource. A resource that exists without a device texture gets no
// substitute and binds nothing.
void BindPixelTexture(IDirect3DDevice9* device, const Mattrib& a, int sampler)
{
    AssetCatalogItem* item = a.value != nullptr ? *a.Value<AssetCatalogItem*>() : nullptr;
    if (item == nullptr)
        return;
    ItemLock lock(item);
    const TextureResource* texture = TextureOf(lock);
    // The default is looked up only when it is needed, because the conditional skips the call
    // otherwise. Both locks live to the end of the function, so the resource behind the texture
    // pointer stays held through SetTexture.
    ItemLock fallback(texture == nullptr ? DefaultPixelTexture() : nullptr);
    if (texture == nullptr)
        texture = TextureOf(fallback);
    if (texture == nullptr || texture->texture == nullptr)
        return;
    // The attribute's override wins over the state stored with the texture, and it also applies
    // when the default texture was substituted. In phase 2 only the minification nibble changes:
    // 0x232 becomes 0x222, leaving magnification, mip and address bits alone.
    uint32_t word = a.samplerOverride != nullptr ? a.samplerOverride->PackedWord() : texture->samplerState;
    // Player views downgrade anisotropic minification to linear.
    if (RenderPhase() == 2 && ((word >> 4) & 0xF) == 3)
        word = (word & ~0xF0u) | (2u << 4);
    ApplySamplerWord(device, uint32_t(sampler), word);
    device->SetTexture(DWORD(sampler), texture->texture);
}

// Simpler than the pixel path: there is no default texture, no sampler override and no filter
// change by phase. If the texture cannot be had, the sampler keeps its previous binding.
void BindVertexTexture(IDirect3DDevice9* device, const Mattrib& a, int sampler)
{
    AssetCatalogItem* item = a.value != nullptr ? *a.Value<AssetCatalogItem*>() : nullptr;
    ItemLock lock(item);
    const TextureResource* texture = TextureOf(lock);
    if (texture == nullptr || texture->texture == nullptr)
        return;
    ApplySamplerWord(device, uint32_t(sampler), texture->samplerState);
    device->SetTexture(DWORD(sampler), texture->texture);
}

// Walks the list in order, so if two attributes share a register the later one stays. Stage picks
// the device calls, and Pixel picks which index of the attribute and which texture functions are
// used; the two arguments must agree.
template <class Stage, bool Pixel>
void UploadAttributes(IDirect3DDevice9* device, const std::vector<Mattrib*>& list)
{
    if (device == nullptr)
        return;
    for (const Mattrib* a : list) {
        // The index is a constant register for numeric kinds and a sampler number for textures; -1
        // means this stage does not take the attribute. The type comparison relies on enum order:
        // a kind numbered after MATTRIB_TEXTURE_LIST is skipped before the switch.
        const int r = Pixel ? a->constantIndex : a->vertexIndex;
        if (r == -1 || a->type > MATTRIB_TEXTURE_LIST || a->value == nullptr)
            continue;
        const unsigned count = a->count;
        switch (a->type) {
        case MATTRIB_INT: SplatInts<Stage>(device, r, a->Value<int>(), 1); break;
        case MATTRIB_INT_AS_BOOL: SplatBools<Stage>(device, r, 1, [a](unsigned) { return *a->Value<int>(); }); break;
        case MATTRIB_BOOL: SplatBools<Stage>(device, r, 1, [a](unsigned) { return int(*a->Value<bool>()); }); break;
        case MATTRIB_FLOAT: SplatFloats<Stage>(device, r, a->Value<float>(), 1); break;
        case MATTRIB_VEC4: Vectors<Stage>(device, r, a->Value<VintraMath::Vec4>(), 1); break;
        case MATTRIB_MAT44: Matrices<Stage>(device, r, a->Value<VintraMath::Mat44>(), 1); break;
        // For list kinds the value points at a list object with its own begin and size, and the
        // attribute's count is ignored. The array kinds further down point straight at the first
        // element and depend on count.
        case MATTRIB_INT_LIST: {
            const auto* l = a->Value<MattribList<int>>();
            SplatInts<Stage>(device, r, l->begin, l->size());
            break;
        }
        case MATTRIB_INT_AS_BOOL_LIST: {
            const auto* l = a->Value<MattribList<int>>();
            SplatBools<Stage>(device, r, l->size(), [l](unsigned i) { return l->begin[i]; });
            break;
        }
        // Bits are expanded to a full float register each, so a list of 20 bits takes 20 registers
        // and goes up as pieces of 16 and 4.
        case MATTRIB_BIT_LIST: {
            const auto* l = a->Value<MattribBitList>();
            SplatBools<Stage>(device, r, l->size(), [l](unsigned i) { return int(l->bit(i)); });
            break;
        }
        case MATTRIB_FLOAT_LIST: {
            const auto* l = a->Value<MattribList<float>>();
            SplatFloats<Stage>(device, r, l->begin, l->size());
            break;
        }
        case MATTRIB_VEC4_LIST: {
            const auto* l = a->Value<MattribList<VintraMath::Vec4>>();
            Vectors<Stage>(device, r, l->begin, l->size());
            break;
        }
        case MATTRIB_MAT44_LIST: {
            const auto* l = a->Value<MattribList<VintraMath::Mat44>>();
            Matrices<Stage>(device, r, l->begin, l->size());
            break;
        }
        case MATTRIB_INT_ARRAY: SplatInts<Stage>(device, r, a->Value<int>(), count); break;
        case MATTRIB_INT_AS_BOOL_ARRAY:
            SplatBools<Stage>(device, r, count, [a](unsigned i) { return a->Value<int>()[i]; });
            break;
        case MATTRIB_BOOL_ARRAY:
            SplatBools<Stage>(device, r, count, [a](unsigned i) { return int(a->Value<bool>()[i]); });
            break;
        case MATTRIB_FLOAT_ARRAY: SplatFloats<Stage>(device, r, a->Value<float>(), count); break;
        case MATTRIB_VEC4_ARRAY: Vectors<Stage>(device, r, a->Value<VintraMath::Vec4>(), count); break;
        case MATTRIB_MAT44_ARRAY: Matrices<Stage>(device, r, a->Value<VintraMath::Mat44>(), count); break;
        case MATTRIB_TEXTURE:
            if (Pixel)
                BindPixelTexture(device, *a, r);
            else
                BindVertexTexture(device, *a, r);
            break;
        case MATTRIB_TEXTURE_ARRAY:
        case MATTRIB_TEXTURE_LIST: {
            // This reading of the value fits the array kind; for a list the pointer is replaced
            // from the list object before anything is read through it.
            AssetCatalogItem* const* items = a->Value<AssetCatalogItem*>();
            unsigned n = count;
            if (a->type == MATTRIB_TEXTURE_LIST) {
                const auto* l = a->Value<MattribList<AssetCatalogItem*>>();
                items = l->begin;
                n = l->size();
            }
            // Element i goes to sampler r + i. Null elements are skipped without closing the gap,
            // so later elements keep their sampler numbers. Unlike a single pixel texture,
            // elements get neither the default texture nor the attribute's sampler override.
            for (unsigned i = 0; i < n; ++i)
                (Pixel ? SET_TEXTURE_SAMPLER_STATES_FROM_AH : SET_VERTEX_TEXTURE_SAMPLER_STATES_FROM_AH)(device, r + int(i), items[i], a->name);
            for (unsigned i = 0; i < n; ++i)
                (Pixel ? SET_TEXTURE_FROM_AH : SET_VERTEX_TEXTURE_FROM_AH)(device, r + int(i), items[i], a->name);
            break;
        }
        default: break;
        }
    }
}

// Does one half of a binding per call: the flag chooses sampler settings or the texture itself. A
// full binding therefore takes two calls, and each call locks the item only for its own duration.
void TextureFromItem(IDirect3DDevice9* device, int sampler, AssetCatalogItem* item, bool samplerStates)
{
    if (device == nullptr || item == nullptr || sampler == -1)
        return;
    ItemLock lock(item);
    const TextureResource* texture = TextureOf(lock);
    if (texture == nullptr || texture->texture == nullptr)
        return;
    if (samplerStates)
        ApplySamplerWord(device, uint32_t(sampler), texture->samplerState);
    else
        device->SetTexture(DWORD(sampler), texture->texture);
}

} // namespace

// Filters take four bits each and addresses five; bits 27 and up are ignored. The word 0x421222
// gives 2 for all three filters and 1 for all three address modes.
void ApplySamplerWord(IDirect3DDevice9* device, uint32_t sampler, uint32_t word)
{
    device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, word & 0xF);
    device->SetSamplerState(sampler, D3DSAMP_MINFILTER, (word >> 4) & 0xF);
    device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, (word >> 8) & 0xF);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, (word >> 12) & 0x1F);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, (word >> 17) & 0x1F);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSW, (word >> 22) & 0x1F);
}

namespace {

// While this is non-null, it owns exactly one catalog lock on the item it points at.
std::atomic<AssetCatalogItem*> gDefaultPixelTextureHeld{nullptr};

} // namespace

// The first successful call finds and locks the texture; later calls return the held item without
// touching the catalog. The lock belongs to the holder, so callers must not release it.
AssetCatalogItem* DefaultPixelTexture()
{
    if (AssetCatalogItem* item = gDefaultPixelTextureHeld.load())
        return item;
    AssetCatalogItem* item =
        AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc(kDefaultTexturePath, false), kTextureAssetType, false);
    // A failure is not remembered, so a texture that becomes available later is still picked up.
    if (item == nullptr || AssetCatalog::LockAsset(item) == nullptr)
        return nullptr;
    AssetCatalogItem* expected = nullptr;
    // Threads may get here together, each with a lock of its own. Only one exchange succeeds; the
    // others give their extra lock back and return the item that was stored.
    if (!gDefaultPixelTextureHeld.compare_exchange_strong(expected, item))
        AssetCatalog::UnlockAsset(item);
    return gDefaultPixelTextureHeld.load();
}

// The exchange hands the pointer to a single caller, so the lock is released once even if two
// calls overlap, and a call with nothing held does nothing.
void ForgetDefaultPixelTexture()
{
    if (AssetCatalogItem* item = gDefaultPixelTextureHeld.exchange(nullptr))
        AssetCatalog::UnlockAsset(item);
}

// The unnamed shader parameter only selects the overload, and with it the stage; its value is not
// read. Here v must hold n * 4 ints, while the SINGLEVALUES functions below read n.
void SET_SHADERCONSTB(IDirect3DDevice9* d, IDirect3DPixelShader9*, int reg, const int* v, unsigned n, const char*) { BoolsAsFloats<PixelStage>(d, reg, v, n); }
void SET_SHADERCONSTB(IDirect3DDevice9* d, IDirect3DVertexShader9*, int reg, const int* v, unsigned n, const char*) { BoolsAsFloats<VertexStage>(d, reg, v, n); }
void SET_SHADERCONSTB_SINGLEVALUES(IDirect3DDevice9* d, IDirect3DPixelShader9*, int reg, const int* v, unsigned n, const char*)
{
    SplatBools<PixelStage>(d, reg, n, [v](unsigned i) { return v[i]; });
}
void SET_SHADERCONSTB_SINGLEVALUES(IDirect3DDevice9* d, IDirect3DVertexShader9*, int reg, const int* v, unsigned n, const char*)
{
    SplatBools<VertexStage>(d, reg, n, [v](unsigned i) { return v[i]; });
}
void SET_SHADERCONST_SINGLEVALUES(IDirect3DDevice9* d, IDirect3DPixelShader9*, int reg, const int* v, unsigned n, const char*) { SplatInts<PixelStage>(d, reg, v, n); }
void SET_SHADERCONST_SINGLEVALUES(IDirect3DDevice9* d, IDirect3DVertexShader9*, int reg, const int* v, unsigned n, const char*) { SplatInts<VertexStage>(d, reg, v, n); }
void SET_SHADERCONST_SINGLEVALUES(IDirect3DDevice9* d, IDirect3DPixelShader9*, int reg, const float* v, unsigned n, const char*) { SplatFloats<PixelStage>(d, reg, v, n); }
void SET_SHADERCONST_SINGLEVALUES(IDirect3DDevice9* d, IDirect3DVertexShader9*, int reg, const float* v, unsigned n, const char*) { SplatFloats<VertexStage>(d, reg, v, n); }

// Pixel and vertex versions share one body and pass the sampler number on unchanged, so that
// number alone decides which device sampler is affected.
void SET_TEXTURE_FROM_AH(IDirect3DDevice9* d, int sampler, AssetCatalogItem* item, const char*) { TextureFromItem(d, sampler, item, false); }
void SET_VERTEX_TEXTURE_FROM_AH(IDirect3DDevice9* d, int sampler, AssetCatalogItem* item, const char*) { TextureFromItem(d, sampler, item, false); }
void SET_TEXTURE_SAMPLER_STATES_FROM_AH(IDirect3DDevice9* d, int sampler, AssetCatalogItem* item, const char*) { TextureFromItem(d, sampler, item, true); }
void SET_VERTEX_TEXTURE_SAMPLER_STATES_FROM_AH(IDirect3DDevice9* d, int sampler, AssetCatalogItem* item, const char*) { TextureFromItem(d, sampler, item, true); }

// Register positions come from the attributes' own indices, not from the variation or the shader.
void SetPixelShaderMattribs(IDirect3DDevice9* device, const std::vector<Mattrib*>& list, const PixelShaderVariation*,
                            IDirect3DPixelShader9*)
{
    UploadAttributes<PixelStage, true>(device, list);
}

void SetVertexShaderMattribs(IDirect3DDevice9* device, const std::vector<Mattrib*>& list, const VertexShaderVariation*,
                             IDirect3DVertexShader9*)
{
    UploadAttributes<VertexStage, false>(device, list);
}

void Pass::SetVertexConstants(IDirect3DDevice9* device, const std::vector<Mattrib*>& list,
                              const VertexShaderVariation* variation) const
{
    SetVertexShaderMattribs(device, list, variation, variation != nullptr ? variation->shader : nullptr);
}

void Pass::SetPixelConstants(IDirect3DDevice9* device, const std::vector<Mattrib*>& list,
                             const PixelShaderVariation* variation) const
{
    SetPixelShaderMattribs(device, list, variation, variation != nullptr ? variation->shader : nullptr);
}

// Entries hold pointers, so the values are read afresh at each call. A bool pointer takes
// precedence over an int pointer, and an entry with neither is skipped.
void Pass::ApplyRenderStates() const
{
    Device* device = Device::Instance();
    for (const DynamicRenderStateProperty& e : renderStates) {
        if (e.boolValue != nullptr) {
            device->SetRevertableRenderState(RenderStateType(e.state), *e.boolValue ? 1u : 0u);
        } else if (e.intValue != nullptr && e.state == kDepthBiasState) {
            // The material's depth goes slightly back through the depth
            // range; the revert after the draw restores 0..1.
            device->viewport.MinZ = 0.000002f;
            // Both ends move by the same amount, so the range keeps its width and depth 0.5 lands
            // at 0.500002. The entry's integer only has to be present; its value does not change
            // the shift. The stored viewport is updated even when there is no device interface to
            // send it to.
            device->viewport.MaxZ = 1.000002f;
            if (IDirect3DDevice9* d3d = device->GetDeviceInterface())
                d3d->SetViewport(&device->viewport);
        } else if (e.intValue != nullptr) {
            device->SetRevertableRenderState(RenderStateType(e.state), uint32_t(*e.intValue));
        }
    }
}

} // namespace Morvek
