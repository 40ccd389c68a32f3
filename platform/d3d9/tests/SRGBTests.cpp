// sRGB as a program asks for it: CheckDeviceFormat's sRGB queries, a sampler
// that decodes sRGB texels before filtering, and SRGBWRITEENABLE encoding
// what is written and blended into a target, alpha left as it is.
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <cmath>
#include <vector>

namespace {

using d3d9_test::ColourNear;
using d3d9_test::ColourText;

// The sRGB curve, from its definition.
float Decode(uint8_t stored)
{
    // A stored byte becomes 0 to 1 first, then takes the straight segment near black or the power
    // curve above it. 0x80 is 0.502 and decodes to about 0.216, which is 55 of 255; 0x40 decodes
    // to about 0.051, or 13.
    const float c = stored / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
uint8_t Encode(float linear)
{
    // Sums from blending can exceed 1, and without this clamp the cast to a byte below would wrap
    // instead of saturating.
    linear = std::fmin(std::fmax(linear, 0.0f), 1.0f);
    // The inverse of Decode, with the threshold on the linear side: 0x80 / 255 = 0.502 encodes to
    // about 0.737, stored as 188.
    const float c = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
    return static_cast<uint8_t>(std::lround(c * 255));
}
// The cast keeps the low eight bits after the shift, so 24, 16, 8 and 0 pick alpha, red, green and
// blue.
uint8_t Channel(D3DCOLOR colour, int shift) { return static_cast<uint8_t>(colour >> shift); }
D3DCOLOR Colour(uint8_t a, uint8_t r, uint8_t g, uint8_t b) { return D3DCOLOR_ARGB(a, r, g, b); }
uint8_t Alpha(D3DCOLOR colour) { return Channel(colour, 24); }

using SRGBQueryTest = d3d9_test::Direct3DTest;

// Each row is a pure query on adapter 0 with an X8R8G8B8 display format, so no resource is
// created. The answer depends on the resource type as well as the format: A8R8G8B8 converts as a
// 2D or cube texture but is refused as a volume.
TEST_F(SRGBQueryTest, TheQueriesAnswerYesForTheFormatsThatConvert)
{
    const struct {
        const char* name;
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    } rows[] = {
        {"sampling A8R8G8B8", D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {"sampling X8R8G8B8", D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
        {"sampling an A8R8G8B8 cube", D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {"sampling an A8R8G8B8 volume", D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {"sampling R5G6B5", D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, D3DERR_NOTAVAILABLE},
        {"sampling DXT1", D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {"sampling half floats", D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3DERR_NOTAVAILABLE},
        {"writing an A8R8G8B8 texture", D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {"writing an X8R8G8B8 target", D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, D3D_OK},
        {"writing R5G6B5", D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, D3DERR_NOTAVAILABLE},
        {"writing half floats", D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F,
         D3DERR_NOTAVAILABLE},
        {"both on A8R8G8B8", D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which query failed.
    for (const auto& row : rows)
        EXPECT_EQ(mD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, row.usage, row.type, row.format), row.expected) << row.name;
}

// MakeTexture hands the caller a reference to release. Sample leaves D3DSAMP_SRGBTEXTURE alone, so
// a test sets that state itself before calling it.
class SRGBTest : public d3d9_test::DrawingDeviceTest {
protected:
    // A managed A8R8G8B8 texture of width x 1 texels.
    IDirect3DTexture9* MakeTexture(const std::vector<D3DCOLOR>& texels)
    {
        IDirect3DTexture9* texture = nullptr;
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // here and null is returned for the caller to check.
        EXPECT_EQ(mDevice->CreateTexture(static_cast<UINT>(texels.size()), 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        if (!texture)
            return nullptr;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // A failed lock leaves pBits null from the initialiser, and the loop then writes nothing.
        // With a single row of texels the pitch is not needed.
        for (size_t i = 0; i < texels.size() && locked.pBits; ++i)
            static_cast<D3DCOLOR*>(locked.pBits)[i] = texels[i];
        texture->UnlockRect(0);
        return texture;
    }
    // The back buffer's colour where stage 0 shows argument (the texture,
    // perhaps its alpha replicated) sampled at u = 0.5 over the whole target.
    D3DCOLOR Sample(IDirect3DTexture9* texture, DWORD argument, D3DTEXTUREFILTERTYPE filter)
    {
        // All four corners carry the same u and v, so each pixel samples the same point. At u =
        // 0.5 a two-texel texture is halfway between its texel centres at 0.25 and 0.75, and
        // linear filtering weights both equally.
        const d3d9_test::RhwTex quad[4] = {{0, 0, 0.5f, 1, 0.5f, 0.5f}, {64, 0, 0.5f, 1, 0.5f, 0.5f}, {0, 64, 0.5f, 1, 0.5f, 0.5f}, {64, 64, 0.5f, 1, 0.5f, 0.5f}};
        // SELECTARG1 passes the argument through unmodulated, so the pixel read back is the
        // sampled value itself. With D3DTA_ALPHAREPLICATE the sampled alpha arrives in red, green
        // and blue, where it can be read.
        mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, argument);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        mDevice->SetTexture(0, texture);
        EXPECT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1), D3D_OK);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(d3d9_test::RhwTex)), D3D_OK);
        // The device lets go of the texture here, so the caller's Release is not left with a
        // texture still bound to stage 0.
        mDevice->SetTexture(0, nullptr);
        const auto pixel = ReadPixel(32, 32, 64);
        // Three channels are taken from the read-back, so alpha is filled with 0xFF to match the
        // expected colours.
        return Colour(0xFF, pixel[0], pixel[1], pixel[2]);
    }
};

// The rows run in order on one device and reuse the same textures, so switching the state must
// take effect on a texture that has already been sampled, both on and off again.
TEST_F(SRGBTest, ASamplerDecodesOnlyWhenAskedAndBeforeFilteringAlphaAsStored)
{
    // The channels differ so that a swap would show. Decoded, red 0x80, green 0x40 and blue 0xBC
    // become about 55, 13 and 128; alpha 0x80 would also drop to 55 if it were wrongly decoded.
    const D3DCOLOR texel = Colour(0x80, 0x80, 0x40, 0xBC);
    auto linear = [](D3DCOLOR stored) {
        return Colour(0xFF, static_cast<uint8_t>(std::lround(Decode(Channel(stored, 16)) * 255)),
                      static_cast<uint8_t>(std::lround(Decode(Channel(stored, 8)) * 255)),
                      static_cast<uint8_t>(std::lround(Decode(Channel(stored, 0)) * 255)));
    };
    IDirect3DTexture9* single = MakeTexture({texel});
    // Black and white side by side, sampled halfway: decoding first gives
    // half the light (128), decoding the filtered value would give 55.
    IDirect3DTexture9* pair = MakeTexture({Colour(0xFF, 0, 0, 0), Colour(0xFF, 0xFF, 0xFF, 0xFF)});
    ASSERT_NE(single, nullptr);
    ASSERT_NE(pair, nullptr);
    const struct {
        const char* name;
        IDirect3DTexture9* texture;
        // Held as a DWORD, not a bool, so that a value other than 0 and 1 reaches SetSamplerState
        // unchanged.
        DWORD sRGB, argument;
        D3DTEXTUREFILTERTYPE filter;
        D3DCOLOR expected;
    } rows[] = {
        {"stored values without the state", single, FALSE, D3DTA_TEXTURE, D3DTEXF_POINT, Colour(0xFF, 0x80, 0x40, 0xBC)},
        {"decoded colour", single, TRUE, D3DTA_TEXTURE, D3DTEXF_POINT, linear(texel)},
        {"alpha as stored", single, TRUE, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTEXF_POINT, Colour(0xFF, 0x80, 0x80, 0x80)},
        {"a non-zero value other than TRUE decodes nothing", single, 0x7E41882A, D3DTA_TEXTURE, D3DTEXF_POINT, Colour(0xFF, 0x80, 0x40, 0xBC)},
        {"decoded again at TRUE", single, TRUE, D3DTA_TEXTURE, D3DTEXF_POINT, linear(texel)},
        {"stored values again once the state is off", single, FALSE, D3DTA_TEXTURE, D3DTEXF_POINT, Colour(0xFF, 0x80, 0x40, 0xBC)},
        {"filtered after decoding", pair, TRUE, D3DTA_TEXTURE, D3DTEXF_LINEAR, Colour(0xFF, 0x80, 0x80, 0x80)},
        {"filtered as stored without the state", pair, FALSE, D3DTA_TEXTURE, D3DTEXF_LINEAR, Colour(0xFF, 0x80, 0x80, 0x80)},
    };
    for (const auto& row : rows) {
        mDevice->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, row.sRGB);
        const D3DCOLOR got = Sample(row.texture, row.argument, row.filter);
        EXPECT_TRUE(ColourNear(got, row.expected, 2)) << row.name << ": " << ColourText(got) << ", expected " << ColourText(row.expected);
    }
    mDevice->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, FALSE);
    single->Release();
    pair->Release();
}

// Each row draws into a fresh 16 x 16 target over a known clear colour, then reads one pixel from
// the middle. Colour and alpha are checked apart, because encoding must change the first and not
// the second.
TEST_F(SRGBTest, WritesAndBlendsIntoATargetEncodeWhileTheStateIsSetAlphaAsWritten)
{
    // GetRenderTarget adds a reference, which is released at the end; until then the surface is
    // what each row puts back as the target.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetRenderTarget(0, &back), D3D_OK);
    const D3DCOLOR drawn = Colour(0x80, 0x80, 0x40, 0xFF), cleared = Colour(0x80, 0x80, 0x80, 0x80);
    auto encoded = [](float r, float g, float b) { return Colour(0x80, Encode(r), Encode(g), Encode(b)); };
    // What the blender should see in the cleared target when the state is on: stored 0x80 decoded
    // to about 0.216. Red then sums to 0.502 + 0.216 = 0.718 and is stored as about 220, where
    // adding stored values would saturate at 255.
    const float half = Decode(0x80);
    const float r = 0x80 / 255.0f, g = 0x40 / 255.0f;
    const struct {
        const char* name;
        D3DFORMAT format;
        DWORD sRGB;
        bool blend; // ONE + ONE over the cleared colour
        D3DCOLOR expected;
        bool alpha; // the target keeps alpha
    } rows[] = {
        {"written as drawn without the state", D3DFMT_A8R8G8B8, FALSE, false, drawn, true},
        {"encoded, alpha as drawn", D3DFMT_A8R8G8B8, TRUE, false, encoded(r, g, 1), true},
        {"encoded into X8R8G8B8", D3DFMT_X8R8G8B8, TRUE, false, encoded(r, g, 1), false},
        {"blended as stored without the state", D3DFMT_A8R8G8B8, FALSE, true, Colour(0xFF, 0xFF, 0xC0, 0xFF), true},
        {"blended in linear light and encoded", D3DFMT_A8R8G8B8, TRUE, true, encoded(r + half, g + half, 1), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, row.format, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
        IDirect3DSurface9* target = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &target), D3D_OK);
        ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
        // The clear comes before SRGBWRITEENABLE is set, so the target holds 0x80 exactly. Cleared
        // with the state on, it would hold about 188 and the blended rows would start from another
        // colour.
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, cleared, 1.0f, 0), D3D_OK);
        mDevice->SetRenderState(D3DRS_SRGBWRITEENABLE, row.sRGB);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, row.blend);
        mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        const d3d9_test::RhwColour quad[4] = {{0, 0, 0.5f, 1, drawn}, {16, 0, 0.5f, 1, drawn}, {0, 16, 0.5f, 1, drawn}, {16, 16, 0.5f, 1, drawn}};
        mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(d3d9_test::RhwColour)), D3D_OK);
        // Both states go off again so that the next row's clear stores its colour unencoded.
        mDevice->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
        const std::vector<D3DCOLOR> pixels = d3d9_test::ReadTarget(mDevice, target);
        ASSERT_EQ(pixels.size(), 256u);
        // Row 8, column 8 of the 16 x 16 target, well inside the quad and away from its edges.
        const D3DCOLOR got = pixels[8 * 16 + 8];
        EXPECT_TRUE(ColourNear(got, row.expected, 2)) << ColourText(got) << ", expected " << ColourText(row.expected);
        if (row.alpha) { // blending adds alpha as stored: 0x80 + 0x80 is full
            EXPECT_NEAR(Alpha(got), row.blend ? 0xFF : Alpha(drawn), 1) << "alpha";
        }
        target->Release();
        texture->Release();
    }
    back->Release();
}

// Here the state is set before Clear, since the clear itself is under test and nothing is drawn.
TEST_F(SRGBTest, AClearEncodesItsColourWhileTheStateIsSetAlphaAsGiven)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetRenderTarget(0, &back), D3D_OK);
    // With the state on, red 0x80, green 0x40 and blue 0x10 should be stored as about 188, 137 and
    // 71. Alpha 0x40 must stay 64; encoded like green it would read 137.
    const D3DCOLOR colour = Colour(0x40, 0x80, 0x40, 0x10);
    const struct {
        const char* name;
        DWORD sRGB;
        bool part; // a clear of part of the target, rows 4 to 12, goes another way
        D3DCOLOR expected;
    } rows[] = {
        {"as given without the state", FALSE, false, colour},
        {"encoded with the state", TRUE, false, Colour(0x40, Encode(0x80 / 255.0f), Encode(0x40 / 255.0f), Encode(0x10 / 255.0f))},
        {"encoded in a rectangle", TRUE, true, Colour(0x40, Encode(0x80 / 255.0f), Encode(0x40 / 255.0f), Encode(0x10 / 255.0f))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
        IDirect3DSurface9* target = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &target), D3D_OK);
        ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
        mDevice->SetRenderState(D3DRS_SRGBWRITEENABLE, row.sRGB);
        // The right and bottom edges are exclusive, so this covers columns and rows 4 to 11, and
        // the pixel read at (8, 8) lies inside it.
        const D3DRECT rect{4, 4, 12, 12};
        // A count of 0 goes with a null rectangle and clears the whole target.
        ASSERT_EQ(mDevice->Clear(row.part ? 1 : 0, row.part ? &rect : nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
        mDevice->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
        ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
        const std::vector<D3DCOLOR> pixels = d3d9_test::ReadTarget(mDevice, target);
        ASSERT_EQ(pixels.size(), 256u);
        const D3DCOLOR got = pixels[8 * 16 + 8];
        EXPECT_TRUE(ColourNear(got, row.expected, 2)) << ColourText(got) << ", expected " << ColourText(row.expected);
        EXPECT_NEAR(Alpha(got), Alpha(colour), 1) << "alpha";
        target->Release();
        texture->Release();
    }
    back->Release();
}

} // namespace
