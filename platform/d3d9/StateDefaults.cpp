/*
 * Supplies starting values for Direct3D state and translates Direct3D numbers into GL ones. The
 * default setters fill storage owned by the caller, and the mapping functions are plain switches
 * or arithmetic that fall back to a usual GL value, except BlendToGL, which reports that it has no
 * match. The copy helpers tell the caller whether anything changed, so that unchanged data need
 * not be processed again. DeclarationFromFVF turns a packed vertex format into an element list.
 * The functions share no changing state and can be called in any order.
 */
#include "platform/d3d9/StateDefaults.h"

#include <OpenGL/gl.h>

#include <bit>
#include <cstring>

namespace QEL {

namespace {

// Stores a float's bit pattern rather than its rounded value: 1.0f becomes 0x3F800000, which
// StateFloat turns back into 1.0f.
constexpr DWORD Bits(float value) { return std::bit_cast<DWORD>(value); }

struct Default {
    DWORD state;
    DWORD value;
};

// The published defaults, with D3DRS_ZENABLE taken as D3DZB_TRUE.
const Default kRenderStateDefaults[] = {
    {7, 1}, {8, 3}, {9, 2}, {14, 1}, {15, 0}, {16, 1}, {19, 2}, {20, 1}, {22, 3}, {23, 4}, {24, 0}, {25, 8}, {26, 0}, {27, 0},
    {28, 0}, {29, 0}, {34, 0}, {35, 0}, {36, Bits(0.0f)}, {37, Bits(1.0f)}, {38, Bits(1.0f)}, {48, 0}, {52, 0}, {53, 1}, {54, 1},
    {55, 1}, {56, 8}, {57, 0}, {58, 0xFFFFFFFF}, {59, 0xFFFFFFFF}, {60, 0xFFFFFFFF}, {128, 0}, {129, 0}, {130, 0}, {131, 0},
    {132, 0}, {133, 0}, {134, 0}, {135, 0}, {136, 1}, {137, 1}, {139, 0}, {140, 0}, {141, 1}, {142, 1}, {143, 0}, {145, 1},
    {146, 2}, {147, 0}, {148, 0}, {151, 0}, {152, 0}, {154, Bits(1.0f)}, {155, Bits(1.0f)}, {156, 0}, {157, 0},
    {158, Bits(1.0f)}, {159, Bits(0.0f)}, {160, Bits(0.0f)}, {161, 1}, {162, 0xFFFFFFFF}, {163, 0}, {165, 0},
    {166, Bits(64.0f)}, {167, 0}, {168, 0xF}, {170, Bits(0.0f)}, {171, 1}, {172, 3}, {173, 1}, {174, 0}, {175, Bits(0.0f)},
    {176, 0}, {178, Bits(1.0f)}, {179, Bits(1.0f)}, {180, Bits(0.0f)}, {181, Bits(0.0f)}, {182, Bits(1.0f)}, {183, Bits(0.0f)},
    {184, 0}, {185, 0}, {186, 1}, {187, 1}, {188, 1}, {189, 8}, {190, 0xF}, {191, 0xF}, {192, 0xF}, {193, 0xFFFFFFFF},
    {194, 0}, {195, Bits(0.0f)}, {198, 0}, {199, 0}, {200, 0}, {201, 0}, {202, 0}, {203, 0}, {204, 0}, {205, 0}, {206, 0},
    {207, 2}, {208, 1}, {209, 1},
};
// Stops the build when an entry is added or lost without the count being changed too.
static_assert(sizeof kRenderStateDefaults / sizeof kRenderStateDefaults[0] == 103);

} // namespace

DWORD RenderStateTable::GetOther(DWORD state) const
{
    // Uses find rather than the subscript operator, so reading an unset number gives 0 without
    // adding an entry to the map.
    const auto found = mOther.find(state);
    return found == mOther.end() ? 0 : found->second;
}

// Writes the listed states only. A number missing from the table keeps what the table already
// held, which is 0 in a new one.
void SetDefaultRenderStates(RenderStateTable* table)
{
    for (const Default& entry : kRenderStateDefaults)
        table->Set(entry.state, entry.value);
}

// Only stage 0 starts enabled; the others start with D3DTOP_DISABLE. Slots without a named state,
// such as index 0, are not written, so the caller has to initialise them.
void SetDefaultTextureStageStates(DWORD stage, DWORD* values)
{
    values[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    values[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    values[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    values[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    values[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    values[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Relies on the four bump matrix states having consecutive numbers.
    for (DWORD i = D3DTSS_BUMPENVMAT00; i <= D3DTSS_BUMPENVMAT11; ++i)
        values[i] = 0;
    // Each stage starts with the coordinate set of its own number, so stage 3 reads set 3.
    values[D3DTSS_TEXCOORDINDEX] = stage;
    values[D3DTSS_BUMPENVLSCALE] = 0;
    values[D3DTSS_BUMPENVLOFFSET] = 0;
    values[D3DTSS_TEXTURETRANSFORMFLAGS] = 0;
    values[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    values[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    values[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    values[D3DTSS_CONSTANT] = 0xFFFFFFFF;
}

void SetDefaultSamplerStates(DWORD* values)
{
    const DWORD defaults[kSamplerValues] = {0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0};
    // Copies 13 values starting at index 1; slot 0 names no sampler state and stays untouched.
    std::memcpy(values + 1, defaults + 1, sizeof(DWORD) * (kSamplerValues - 1));
}

unsigned StencilOpToGL(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_KEEP: return GL_KEEP;
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    // The names cross over here: GL_INCR and GL_DECR clamp, so they match the saturating
    // operations, while Direct3D's plain INCR and DECR wrap and need the _WRAP forms.
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// Each byte is divided by 255, so 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about
// 0.502.
void ColourOf(DWORD argb, float out[4])
{
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// The selector is compared as a whole, so modifier bits such as D3DTA_COMPLEMENT must be masked
// off first or the result is GL_TEXTURE.
unsigned TextureArgToGL(DWORD selector)
{
    switch (selector) {
    case D3DTA_DIFFUSE: return GL_PRIMARY_COLOR;
    case D3DTA_CURRENT: return GL_PREVIOUS;
    case D3DTA_TFACTOR: return GL_CONSTANT;
    case D3DTA_SPECULAR: return GL_PRIMARY_COLOR;
    default: return GL_TEXTURE;
    }
}

// The flag is only ever set, never cleared, so the caller initialises it; null is accepted. Every
// filter but D3DTEXF_POINT gives GL_LINEAR, D3DTEXF_NONE included.
unsigned FilterToGL(DWORD filter, bool* anisotropic)
{
    if (filter == D3DTEXF_POINT)
        return GL_NEAREST;
    if (filter == D3DTEXF_ANISOTROPIC && anisotropic)
        *anisotropic = true;
    return GL_LINEAR;
}

// The two flags say whether the GL in use offers the mirrored modes; without them the mode falls
// back to GL_REPEAT.
unsigned AddressToGL(DWORD mode, bool mirroredRepeatAvailable, bool mirrorOnceAvailable)
{
    switch (mode) {
    case D3DTADDRESS_WRAP: return GL_REPEAT;
    case D3DTADDRESS_MIRROR: return mirroredRepeatAvailable ? GL_MIRRORED_REPEAT : GL_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return mirrorOnceAvailable ? GL_MIRROR_CLAMP_TO_EDGE_EXT : GL_REPEAT;
    default: return GL_REPEAT;
    }
}

// Works because both enumerations list the eight comparisons in the same order, Direct3D from 1
// and GL from GL_NEVER. D3DCMP_LESSEQUAL is 4, giving GL_NEVER + 3, which is GL_LEQUAL. The
// argument must be 1 to 8.
unsigned CompareToGL(DWORD function) { return GL_NEVER + function - 1; }

std::optional<unsigned> BlendToGL(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return std::nullopt; // BOTHSRCALPHA, BOTHINVSRCALPHA, BLENDFACTOR, INVBLENDFACTOR
    }
}

bool CopyMatrixIfChanged(D3DMATRIX* destination, const D3DMATRIX& source)
{
    return CopyVectorsIfChanged(&destination->m[0][0], &source.m[0][0], 4);
}

// Compares bits, not numbers: 0.0f and -0.0f count as different, and a NaN with the same bits as
// equal. A count of 0 returns false. For a matrix the count is 4, so 64 bytes are compared.
bool CopyVectorsIfChanged(float* destination, const float* source, unsigned count)
{
    const size_t bytes = size_t{count} * 4 * sizeof(float);
    if (std::memcmp(destination, source, bytes) == 0)
        return false;
    std::memmove(destination, source, bytes);
    return true;
}

UINT DeclTypeSize(BYTE type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    // The types not listed above that come before D3DDECLTYPE_UNUSED take four bytes, for example
    // D3DCOLOR, UBYTE4 and SHORT2.
    default: return type >= D3DDECLTYPE_UNUSED ? 0 : 4;
    }
}

// Appends elements in the order the format lays them out in memory, each at the running offset.
// For 0x112 that is a float3 position at 0, a float3 normal at 12, a float2 texture coordinate at
// 24 and the end element.
HRESULT DeclarationFromFVF(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out)
{
    // These numbers equal the D3DDECLTYPE and D3DDECLUSAGE values. The float types run from 0, so
    // a type is its float count minus 1.
    enum : BYTE { kFloat1 = 0, kFloat2, kFloat3, kFloat4, kColor, kUByte4 };
    enum : BYTE { kPosition = 0, kBlendWeight, kBlendIndices, kNormal, kPSize, kTexCoord, kPositionT = 9, kColorUsage = 10 };
    out->clear();
    WORD offset = 0;
    const auto add = [&](BYTE type, BYTE usage, BYTE index, WORD size) {
        out->push_back(D3DVERTEXELEMENT9{0, offset, type, 0, usage, index});
        offset = static_cast<WORD>(offset + size);
    };
    switch (fvf & 0x400E) {
    case 0x2: add(kFloat3, kPosition, 0, 12); break;
    case 0x4: add(kFloat4, kPositionT, 0, 16); break;
    case 0x4002: add(kFloat4, kPosition, 0, 16); break;
    case 0x6:
    case 0x8:
    case 0xA:
    case 0xC:
    case 0xE: {
        const int blends = static_cast<int>((fvf & 0xE) >> 1) - 2; // XYZB1 .. XYZB5: 1 .. 5
        add(kFloat3, kPosition, 0, 12);
        // With either flag the last blend value holds packed indices instead of a weight. For
        // 0x1008 blends is 2: one float weight at 12, then UBYTE4 indices at 16. With a single
        // blend value there are indices and no weight.
        if (fvf & (0x1000 | 0x8000)) {
            if (blends >= 2)
                add(static_cast<BYTE>(blends - 2), kBlendWeight, 0, static_cast<WORD>(4 * (blends - 1)));
            add(fvf & 0x1000 ? kUByte4 : kColor, kBlendIndices, 0, 4);
        } else {
            add(static_cast<BYTE>(blends - 1), kBlendWeight, 0, static_cast<WORD>(4 * blends));
        }
        break;
    }
    default: break;
    }
    if (fvf & 0x10)
        add(kFloat3, kNormal, 0, 12);
    if (fvf & 0x20)
        add(kFloat1, kPSize, 0, 4);
    if (fvf & 0x40)
        add(kColor, kColorUsage, 0, 4);
    if (fvf & 0x80)
        add(kColor, kColorUsage, 1, 4);
    const DWORD sets = (fvf >> 8) & 0xF;
    for (DWORD i = 0; i < sets; ++i) {
        // Indexed by the two-bit size code of each set, where 0 means two floats and 3 means one.
        // Set 0 has its code at bits 16 and 17, set 1 at bits 18 and 19.
        static const BYTE kFloats[4] = {2, 3, 4, 1};
        const BYTE floats = kFloats[(fvf >> (16 + 2 * i)) & 3];
        add(static_cast<BYTE>(floats - 1), kTexCoord, static_cast<BYTE>(i), static_cast<WORD>(4 * floats));
    }
    out->push_back(D3DVERTEXELEMENT9{0xFF, 0, 17, 0, 0, 0});
    return D3D_OK;
}

} // namespace QEL
