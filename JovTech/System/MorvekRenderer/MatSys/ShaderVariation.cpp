/*
 * Parses a pack's bytes into lists of vertex and pixel variations, makes or shares their device
 * shaders, and answers lookups by feature word. LoadVariationPack reads the text lines and bodies
 * through PackReader and hands each accepted body to AddToList, which needs MakeShader to fill the
 * constant table before registers can be resolved. The device and cache come from
 * CurrentShaderPackDevice both at load and at destruction, so a pack must be destroyed while the
 * cache that holds its shaders is still the current one. The bound device and the last error text
 * are globals shared by all packs.
 */
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"

#include "JovTech/Core/LibJOV/GetLine.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>

namespace Morvek {

// Indexed by VertexEngineConstant, so the order must match the enum. A name too few still compiles
// and leaves a null pointer in the last slot.
const char* const kVertexEngineConstantNames[VEC_Count] = {
    "gBones", "gLeftEyeBone", "gRightEyeBone", "gMorphFactors", "gMorphTextureScaleFactors", "gTessellationFactor",
    "gLocalToWorld", "gWorldToLocal", "gLocalToProjection", "gDistort1PhaseFreq", "gDistort2PhaseFreq",
    "gDistort1SizeOffset", "gDistort2SizeOffset", "gPushPosRadius", "gPushSpeedSize", "gPushVertFlatnessAndSize",
    "gPlayerPosRadius", "gPlayerSpeedSize", "gPulsateScale", "gFogType", "gFogStart", "gFogEnd", "gFogDensity",
    "gTime", "gCameraPos", "gCameraDir", "gWorldToProjection", "gWorldToProjShadowZOrig", "gWorldToProjShadowWOrig",
    "DMMExtras", "gNegativelyScaled"};

// Indexed by PixelEngineConstant in the same way. Names such as "gSpotLightPos[0].x" use the D3DX
// path syntax to reach a member of an array's first element, whose register is then the one
// recorded.
const char* const kPixelEngineConstantNames[PEC_Count] = {
    "gFade", "gBakedShadowLightMask1", "gBakedShadowLightMask2", "gAmbientOcclusionMask", "gAOContrast",
    "gLightMapScale", "gSpotLightEnabled", "gSpotLightCastsShadows", "gSpotLightPos[0].x", "gSpotLightColor[0].x",
    "gSpotLightAtten[0].x", "gSpotLightShadMask[0].x", "gSpotLightDir[0].x", "gSpotLightConeInvDelta",
    "gSpotLightCosOuterConehalf", "gProjTexLightEnabled[0]", "gProjTexLightProjMat", "gProjTexLightTex[0]",
    "gProjTexLightOptions", "gEnableIBL", "gSHLightingCoefficient", "ModelVariation", "gGlobalLightA",
    "gGlobalLightB", "gGlobalLightC", "gGlobalLightD", "gFogColor", "gRefUVMult", "gTime", "gShadowParams",
    "gWorldToLightProj", "gWorldToProjShadowZOrigArr", "gWorldToProjShadowWOrigArr", "gScrSpcShadowMat",
    "gProjectedSplitDistance", "gShadowViewportScaleBias", "gProjToCameraZ", "gProjToCameraW", "gCameraPos",
    "gSamShadowMap", "gAlphaRef"};

namespace {

constexpr size_t kStreamWindow = 32768;
constexpr uint32_t kStreamedItem = 0x20000000;
// Also the size of the flags buffer in LoadVariationPack, whose "%1023s" must stay one below this
// value to leave room for the terminator.
constexpr size_t kLineSize = 1024;

// Both null and an all-ones handle count as "not found".
bool HasHandle(D3DXHANDLE handle)
{
    return handle != nullptr && handle != reinterpret_cast<D3DXHANDLE>(intptr_t(-1));
}

std::string gLastPackError;
// Not owned: whoever binds a device must keep it alive until another one, or null, is bound.
const ShaderPackDevice* gBoundDevice = nullptr;

} // namespace

int32_t ConstantRegister(ID3DXConstantTable* table, const char* name)
{
    if (table == nullptr)
        return -1;
    const D3DXHANDLE handle = table->GetConstantByName(nullptr, name);
    if (!HasHandle(handle))
        return -1;
    D3DXCONSTANT_DESC desc = {};
    // In and out parameter: it limits GetConstantDesc to the single description that fits in desc.
    UINT count = 1;
    if (FAILED(table->GetConstantDesc(handle, &desc, &count)))
        return -1;
    return int32_t(desc.RegisterIndex);
}

int32_t SamplerRegister(ID3DXConstantTable* table, const char* name)
{
    if (table == nullptr)
        return -1;
    const D3DXHANDLE handle = table->GetConstantByName(nullptr, name);
    if (!HasHandle(handle))
        return -1;
    return int32_t(table->GetSamplerIndex(handle));
}

VertexShaderVariation::VertexShaderVariation()
{
    // Until ResolveEngineConstants runs, a variation reads as having none of the constants.
    for (int32_t& r : registers)
        r = -1;
}

PixelShaderVariation::PixelShaderVariation()
{
    for (int32_t& r : registers)
        r = -1;
}

void VertexShaderVariation::ResolveEngineConstants()
{
    for (int i = 0; i < VEC_Count; ++i)
        registers[i] = ConstantRegister(table, kVertexEngineConstantNames[i]);
    // DMMExtras is a sampler, so the loop's result for it is replaced. Direct3D 9 numbers vertex
    // texture samplers from 257, which turns index 0 into 257. The -1 must be kept apart, or an
    // absent sampler would become 256 and pass for a real one.
    const int32_t sampler = SamplerRegister(table, kVertexEngineConstantNames[VEC_DMMExtras]);
    registers[VEC_DMMExtras] = sampler == -1 ? -1 : sampler + kFirstVertexSampler;
}

void PixelShaderVariation::ResolveEngineConstants()
{
    for (int i = 0; i < PEC_Count; ++i)
        registers[i] = ConstantRegister(table, kPixelEngineConstantNames[i]);
    // These two are samplers as well, so their sampler index replaces what the loop stored. Pixel
    // samplers start at 0 and need no offset.
    registers[PEC_gProjTexLightTex] = SamplerRegister(table, kPixelEngineConstantNames[PEC_gProjTexLightTex]);
    registers[PEC_gSamShadowMap] = SamplerRegister(table, kPixelEngineConstantNames[PEC_gSamShadowMap]);
}

uint32_t PixelShaderSamplersRead(const uint8_t* body, size_t size)
{
    const size_t count = body != nullptr ? size / 4 : 0;
    // Copies the word out because body need not be aligned to four bytes.
    auto word = [body](size_t i) {
        uint32_t w;
        std::memcpy(&w, body + 4 * i, 4);
        return w;
    };
    // The first word must carry the pixel shader mark 0xFFFF in its high half and the major
    // version in bits 8-15: 0xFFFF0300 is version 3. Before version 2 instructions do not store
    // their length, so the stream could not be walked.
    if (count == 0 || (word(0) >> 16) != 0xFFFF || ((word(0) >> 8) & 0xFF) < 2)
        return ~0u;
    uint32_t read = 0;
    size_t i = 1;
    while (i < count) {
        const uint32_t token = word(i);
        const uint32_t opcode = token & 0xFFFF;
        if (opcode == 0xFFFF)
            return read;
        // A comment counts its words in bits 16-30, an instruction its
        // parameters in bits 24-27.
        const size_t length = opcode == 0xFFFE ? (token >> 16) & 0x7FFF : (token >> 24) & 0xF;
        // Keeps the parameter reads below inside the body; a length that reaches past the last
        // word makes the result unknown.
        if (i + length >= count)
            return ~0u;
        // Declarations name samplers without reading them; definitions hold
        // values, not registers.
        const bool reads = opcode != 0xFFFE && opcode != 0x1F && opcode != 0x51 && opcode != 0x30 && opcode != 0x2F;
        for (size_t j = 1; reads && j <= length; ++j) {
            const uint32_t parameter = word(i + j);
            // The register type is split in the token: its low three bits sit in bits 28-30, its
            // high two in bits 11-12. For 0xA0E40803 that gives 2 | 8 = 10, a sampler, and the low
            // 11 bits give index 3, so bit 3 of the result is set.
            const uint32_t type = ((parameter >> 28) & 0x7) | ((parameter >> 8) & 0x18);
            const uint32_t index = parameter & 0x7FF;
            if (type == 10 && index < 32)   // D3DSPR_SAMPLER
                read |= 1u << index;
        }
        i += 1 + length;
    }
    // The words ran out before an end token, so the partial mask is dropped in favour of "all
    // read".
    return ~0u;
}

// --- lookups ------------------------------------------------------------------

VertexShaderVariation* VertexShaderVariationPack::RequestVertexVariation(uint32_t wanted, uint32_t fallback,
                                                                         const char*) const
{
    if (VertexShaderVariation* v = GetVariation(wanted))
        return v;
    if (VertexShaderVariation* v = GetVariation(fallback))
        return v;
    return GetVariation(ShaderFlags::kBase);
}

PixelShaderVariation* PixelShaderVariationPack::RequestPixelVariation(uint32_t wanted, uint32_t, const char*, bool) const
{
    // A lone variation answers any request, even when its flags differ from the wanted ones.
    if (variations.size() == 1)
        return variations.front();
    if (PixelShaderVariation* v = GetVariation(wanted))
        return v;
    // The nearest count (bits 6-9) with every other bit equal: the smallest
    // count not below the wanted one, else the largest non-zero one below it.
    constexpr uint32_t kCountMask = 0x3C0;
    // With counts 2, 4 and 8 in the list, a wanted 3 finds 4 and a wanted 9 finds 8. A variation
    // with count 0 is not taken as a step down from a higher count; such a request goes on to the
    // base variation.
    const uint32_t w = ShaderFlags::CountField(wanted);
    PixelShaderVariation* above = nullptr;
    PixelShaderVariation* below = nullptr;
    for (PixelShaderVariation* v : variations) {
        if ((v->flags.bits & ~kCountMask) != (wanted & ~kCountMask))
            continue;
        const uint32_t c = ShaderFlags::CountField(v->flags.bits);
        if (c >= w) {
            if (above == nullptr || c < ShaderFlags::CountField(above->flags.bits))
                above = v;
        } else if (c != 0) {
            if (below == nullptr || c > ShaderFlags::CountField(below->flags.bits))
                below = v;
        }
    }
    if (above != nullptr)
        return above;
    if (below != nullptr)
        return below;
    // Null when the pack has no base variation either, so callers must be ready for that.
    return GetVariation(ShaderFlags::kBase);
}

// --- the device side ------------------------------------------------------------

ShaderPackDevice CurrentShaderPackDevice()
{
    // Checked before Device::Instance(), so a bound device works without touching the renderer's
    // own.
    if (gBoundDevice != nullptr)
        return *gBoundDevice;
    Device* d = Device::Instance();
    ShaderPackDevice device;
    device.device = d->GetDeviceInterface();
    device.cache = &d->shaderCache;
    // The counters are addresses of the renderer device's own fields, so shaders created through
    // this copy are still counted there.
    device.vertexShaderCounter = &d->vertexShadersCreated;
    device.pixelShaderCounter = &d->pixelShadersCreated;
    device.perProfileVariationFiles = d->perProfileVariationFiles;
    device.shaderProfile = d->shaderProfile;
    return device;
}

void BindShaderPackDevice(const ShaderPackDevice* device)
{
    gBoundDevice = device;
}

uint32_t ShaderVariationAssetType()
{
    if (gBoundDevice == nullptr)
        return Device::Instance()->GetShaderVariationAssetType();
    if (gBoundDevice->perProfileVariationFiles) {
        if (gBoundDevice->shaderProfile == 2)
            return ASSET_TYPE_SHADERVARIATIONFILE_X;
        if (gBoundDevice->shaderProfile == 3)
            return ASSET_TYPE_SHADERVARIATIONFILE_P;
    }
    // Profiles other than 2 and 3 end here even when per-profile files are on.
    return ASSET_TYPE_SHADERVARIATIONFILE_D;
}

namespace {

// Releases a variation list's device shaders, returns its variations to their
// pool and deletes the list.
template <typename List, typename FreeVariation>
void ReleaseVariations(List*& list, const ShaderPackDevice& device, FreeVariation freeVariation)
{
    if (list == nullptr)
        return;
    for (auto* v : list->variations) {
        if (v->shader != nullptr && device.cache != nullptr)
            device.cache->ReleaseShader(v->shader);
        // Cleared before the variation goes back, so the pool does not keep a pointer to a
        // released shader.
        v->shader = nullptr;
        freeVariation(v);
    }
    delete list;
    list = nullptr;
}

}  // namespace

ShaderVariationPack::~ShaderVariationPack()
{
    ShaderPackDevice device = CurrentShaderPackDevice();
    ReleaseVariations(pixels, device, [](PixelShaderVariation* v) { RoutinePools::Instance().FreePixelVariation(v); });
    ReleaseVariations(ownVertices, device, [](VertexShaderVariation* v) { RoutinePools::Instance().FreeVertexVariation(v); });
    // Either this was ownVertices, already deleted above, or it was borrowed and belongs to the
    // lender; in both cases it must not be deleted here.
    vertices = nullptr;
}

// --- reading ----------------------------------------------------------------------

bool MaterialSeekPtr::ReadOneByte(uint8_t* out)
{
    if (position >= length)
        return false;
    // A miss leaves position below length, so false does not imply AtEnd(). The window moves to
    // the 256-byte block holding the position (33000 gives 32768) but is empty, so later reads
    // fail too.
    if (position < windowStart || position >= windowStart + windowSize) {
        // The catalog gives no further window of a streamed item.
        windowStart = position & ~size_t(255);
        windowSize = 0;
        return false;
    }
    *out = data[position - windowStart];
    ++position;
    return true;
}

// A longer read stops at the window's edge and returns what it got. With a 32,768-byte window on
// 40,000 bytes, asking for 100 at position 32,700 copies 68 and returns 68, so callers must
// compare the result with n.
size_t MaterialSeekPtr::Read(void* out, size_t n)
{
    if (n == 1) {
        uint8_t byte = 0;
        if (!ReadOneByte(&byte))
            return 0;
        *static_cast<uint8_t*>(out) = byte;
        return 1;
    }
    size_t done = 0;
    while (done < n && position < length) {
        if (position < windowStart || position >= windowStart + windowSize)
            break;
        const size_t piece = std::min({n - done, length - position, windowStart + windowSize - position});
        std::memcpy(static_cast<uint8_t*>(out) + done, data + (position - windowStart), piece);
        position += piece;
        done += piece;
    }
    return done;
}

char MaterialSeekPtr::Next()
{
    uint8_t byte = 0;
    if (!ReadOneByte(&byte)) {
        // Without this, a window miss would leave AtEnd() false while each further call returned
        // another line end.
        position = length; // an empty window ends the data
        return '\n';
    }
    return char(byte);
}

// Holds the message of the latest failure. A successful load does not clear it, so read it only
// after a null result.
const std::string& LastVariationPackError()
{
    return gLastPackError;
}

namespace {

// One line buffer serves all header lines: take what is needed from line before calling GetLine
// again.
struct PackReader {
    MaterialSeekPtr seek;
    const char* name = "NoName";
    char line[kLineSize] = {};

    bool GetLine() { return jov::GetLine(line, sizeof line, seek); }
    // Stores the message for LastVariationPackError and prints it, cut to 255 characters before
    // the pack name is added. The loader writes "return r.Fail(...), nullptr", where the comma
    // operator drops the false and returns the null pointer.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        gLastPackError = std::string("shader pack \"") + name + "\": " + text;
        std::fprintf(stderr, "material: %s\n", gLastPackError.c_str());
        return false;
    }
};

// Creates (or shares) the shader of n bytes; false when the device cannot make it.
template <class Variation, class Shader, class Create>
bool MakeShader(const ShaderPackDevice& device, ShaderCache::Stage stage, Variation* v, const uint8_t* body, size_t n,
                Create create)
{
    // Identical bytes share one shader and table. This comes before the device check, so a body
    // already in the cache succeeds even without a device.
    if (device.cache != nullptr && n < 0x7FFFFFFF) {
        if (ShaderCache::ShaderTag* tag = device.cache->FindByBytes(body, int(n), stage, 1, false)) {
            v->shader = static_cast<Shader*>(tag->shader);
            v->table = tag->table;
            v->byteSize = uint32_t(n);
            return true;
        }
    }
    if (device.device == nullptr || device.cache == nullptr)
        return false;
    // Creation and the cache entry both happen between the two LockCatalog calls, and no path may
    // return before the second one.
    AssetCatalog::LockCatalog(true);
    const bool made = create(body, n, &v->shader, &v->table);
    if (made)
        device.cache->Add(body, int(n), stage, v->shader, v->table);
    AssetCatalog::LockCatalog(false);
    if (made)
        v->byteSize = uint32_t(n);
    return made;
}

// What loading differs in between the two stages.
struct PixelStageTraits {
    using Variation = PixelShaderVariation;
    using List = PixelShaderVariationPack;
    using Shader = IDirect3DPixelShader9;
    static constexpr ShaderCache::Stage kStage = ShaderCache::Stage::Pixel;
    static Variation* Alloc() { return RoutinePools::Instance().AllocPixelVariation(); }
    static void Free(Variation* v) { RoutinePools::Instance().FreePixelVariation(v); }
    static bool Create(const ShaderPackDevice& d, const uint8_t* b, size_t n, Shader** s, PixelTable** t)
    {
        return ShaderCache::CreatePixelShader(d.device, b, n, s, t, d.pixelShaderCounter);
    }
};

struct VertexStageTraits {
    using Variation = VertexShaderVariation;
    using List = VertexShaderVariationPack;
    using Shader = IDirect3DVertexShader9;
    static constexpr ShaderCache::Stage kStage = ShaderCache::Stage::Vertex;
    static Variation* Alloc() { return RoutinePools::Instance().AllocVertexVariation(); }
    static void Free(Variation* v) { RoutinePools::Instance().FreeVertexVariation(v); }
    static bool Create(const ShaderPackDevice& d, const uint8_t* b, size_t n, Shader** s, VertexTable** t)
    {
        return ShaderCache::CreateVertexShader(d.device, b, n, s, t, d.vertexShaderCounter);
    }
};

// Adds a variation of the flags to the stage's list (made when missing),
// with its shader made or shared; a duplicate of flags already in the list
// is skipped. False when the device cannot make the shader.
template <class Stage>
bool AddToList(const ShaderPackDevice& device, typename Stage::List*& list, ShaderFlags flags, DrawRoutine* routine,
               const uint8_t* body, size_t size)
{
    // Made only when a variation of the stage turns up. LoadVariationPack relies on this: a null
    // ownVertices is how it knows to borrow vertex shaders.
    if (list == nullptr)
        list = new typename Stage::List();
    // Tested before anything is allocated or created, so the first variation with given flags
    // wins.
    if (list->GetVariation(flags.bits) != nullptr)
        return true;
    typename Stage::Variation* v = Stage::Alloc();
    v->flags = flags;
    // Collects the union of features: variations 0x1 and 0x41 add 0x41.
    if (routine != nullptr)
        routine->present.bits |= flags.bits;
    const bool made = MakeShader<typename Stage::Variation, typename Stage::Shader>(
        device, Stage::kStage, v, body, size, [&device](const uint8_t* b, size_t n, typename Stage::Shader** s, ID3DXConstantTable** t) {
            return Stage::Create(device, b, n, s, t);
        });
    if (!made) {
        // The variation is in no list yet, so the pack's destructor would not find it; it has to
        // go back to the pool here.
        Stage::Free(v);
        return false;
    }
    // Must follow MakeShader, which sets the table the names are looked up in.
    v->ResolveEngineConstants();
    // Only pixel variations have samplersRead; the compile-time test keeps this line out of the
    // vertex instantiation.
    if constexpr (std::is_same_v<typename Stage::Variation, PixelShaderVariation>)
        v->samplersRead = PixelShaderSamplersRead(body, size);
    list->AddVariation(flags.bits, v);
    return true;
}

} // namespace

// Layout: a format line, a line that is skipped, a count line, then for each variation a kind
// line, a flags line, a size line, the raw body and one closing byte. The lines "p", "U1L2" and
// "340" announce a pixel variation with flags 0x201 and a 340-byte body.
ShaderVariationPack* LoadVariationPack(MaterialRegistry* registry, DrawRoutine* routine, AssetCatalogItem* item,
                                       const void* bytes, size_t length)
{
    PackReader r;
    if (item != nullptr && item->mName != nullptr)
        r.name = item->mName;
    const uint32_t required = routine != nullptr ? routine->required.bits : 0;
    if (routine != nullptr && routine->global && item != nullptr)
        item->mFlags |= kAssetItemResident;

    // Owned here until the end, so each early return also releases the shaders and variations made
    // so far.
    auto pack = std::make_unique<ShaderVariationPack>();
    const ShaderPackDevice device = CurrentShaderPackDevice();
    // With per-profile files the bytes are not looked at, and may be null. The pack gets empty
    // lists, whose lookups return null, and borrows no vertex shaders.
    if (device.perProfileVariationFiles) {
        pack->pixels = new PixelShaderVariationPack();
        pack->ownVertices = new VertexShaderVariationPack();
        pack->vertices = pack->ownVertices;
        return pack.release();
    }
    if (bytes == nullptr) {
        r.Fail("no data");
        return nullptr;
    }
    r.seek.data = static_cast<const uint8_t*>(bytes);
    r.seek.length = length;
    r.seek.item = item;
    r.seek.windowSize = item != nullptr && (item->mFlags & kStreamedItem) ? std::min(length, kStreamWindow) : length;

    // Stays in place when the first line holds no number, and so passes the age check below.
    unsigned format = 90909090;
    if (!r.GetLine())
        return r.Fail("empty file"), nullptr;
    int number = 0;
    if (std::sscanf(r.line, "%d", &number) == 1)
        format = unsigned(number);
    if (format <= 101)
        return r.Fail("format %u is too old", format), nullptr;
    int count = 0;
    // Two reads on purpose: the second line is skipped and the third holds the count.
    if (!r.GetLine() || !r.GetLine())
        return r.Fail("no variation count"), nullptr;
    // An unreadable or negative count means no variations, not a failure; the pack can still
    // borrow vertex shaders below.
    if (std::sscanf(r.line, "%d", &count) != 1 || count < 0)
        count = 0;

    std::vector<uint8_t> body;
    for (int i = 0; i < count; ++i) {
        if (!r.GetLine())
            return r.Fail("%d variations announced, the data ends after %d", count, i), nullptr;
        const char kind = r.line[0];
        if (kind != 'v' && kind != 'p')
            return r.Fail("variation %d has kind '%c'", i, kind), nullptr;
        char flagsText[kLineSize] = {};
        ShaderFlags flags;
        if (!r.GetLine())
            return r.Fail("variation %d has no flags", i), nullptr;
        if (std::sscanf(r.line, "%1023s", flagsText) == 1)
            flags.SetFlags(flagsText);
        unsigned size = 0;
        if (!r.GetLine() || std::sscanf(r.line, "%u", &size) != 1)
            return r.Fail("variation %d has no size", i), nullptr;
        // The smaller of the two keeps this unsigned difference from wrapping. Comparing the size
        // with it before the buffer grows turns an absurd size line into a failed load instead of
        // a huge allocation.
        const size_t left = r.seek.length - std::min(r.seek.position, r.seek.length);
        if (size_t(size) > left)
            return r.Fail("variation %d of %u bytes runs past the data (%zu left)", i, size, left), nullptr;
        // Clears the reused buffer and leaves eight zero bytes behind the body; they are not part
        // of size.
        body.assign(size_t(size) + 8, 0);
        // The check above counts to the end of the data, but a streamed item shows only its
        // window, so a body that fits the data can still come up short.
        if (r.seek.Read(body.data(), size) != size)
            return r.Fail("variation %d lies beyond the data the catalog can show", i), nullptr;
        // The result is ignored because the last body may end the data without a closing byte.
        uint8_t lineEnd = 0;
        r.seek.ReadOneByte(&lineEnd);
        if (!IsWholeShaderBody(body.data(), size))
            return r.Fail("variation %d is not one whole shader", i), nullptr;

        if (kind == 'p') {
            // Skipping comes after the body was read, so the position already stands at the next
            // kind line. A baked variation is kept when the routine requires any of the three
            // baked bits, not necessarily its own: required 0x2000 also admits 0x8000. Without a
            // routine, required is 0 and all baked ones are dropped. Vertex variations are not
            // filtered.
            if (flags.bits & ShaderFlags::kBitB)
                continue;
            if ((flags.bits & ShaderFlags::kBakedBits) && !(required & ShaderFlags::kBakedBits))
                continue;
        }
        const bool made = kind == 'p' ? AddToList<PixelStageTraits>(device, pack->pixels, flags, routine, body.data(), size)
                                      : AddToList<VertexStageTraits>(device, pack->ownVertices, flags, routine, body.data(), size);
        if (!made)
            return r.Fail("%s variation %d cannot be created on the device", kind == 'p' ? "pixel" : "vertex", i), nullptr;
    }

    if (pack->ownVertices != nullptr) {
        pack->vertices = pack->ownVertices;
    } else if (registry != nullptr && registry->defaultMaterial != nullptr) {
        // A pack without vertex shaders of its own borrows the default material's.
        const Material* root = Material::Root(registry->defaultMaterial);
        // If a link in this chain is missing, vertices stays null and the load still succeeds.
        if (root != nullptr && root->passes != nullptr && root->passes->drawRoutine != nullptr) {
            // The lock covers only the reading of the lender's pointer. The borrowed list is used
            // after it ends, so the lender's pack has to outlive this one.
            ItemLock lender(root->passes->drawRoutine->shaderItem);
            if (const ShaderVariationPack* other = lender.as<ShaderVariationPack>())
                if (other != pack.get())
                    pack->vertices = other->vertices;
        }
    }
    return pack.release();
}

} // namespace Morvek
