/*
 * Draws bitmap-font text as textured quads and looks after the one current debug font. A font
 * file's bytes are checked and viewed in place by FontView, which DrawText walks character by
 * character, handing quads to the current TextBatchWriter. The current font is kept as a name CRC;
 * each screen draw or measurement locks its asset, parses it again and unlocks it through
 * LockedFont. SetDebugFont has to run before screen text shows, and it points one shared material
 * at the new font's texture. The immediate writer passes the quads on to DrawBegin, DrawQuad and
 * DrawEnd.
 */
#include "JovTech/System/MorvekRenderer/Frame/DebugFont.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

constexpr uint32_t kHeaderSize = 68;
constexpr uint32_t kOffsetBase = 16;      // map and table offsets count from here
constexpr uint32_t kGlyphBytes = 32;
// The scales are the glyph texture's size in pixels; past this no texture
// of the device reaches, and glyph sizes would no longer fit an int.
constexpr float kMostPixelsPerUnit = 16384.0f;

// Text drawn as one screen-space quad batch through the immediate batches.
class ImmediateTextWriter : public TextBatchWriter {
public:
    bool Begin(const char* batchName, uint32_t quads, AssetCatalogItem* material, uint32_t drawFlags) override
    {
        // Four vertices and one primitive per quad are asked for; DrawBegin turns them into six
        // vertices and two primitives. Its handle is the slot plus one, so 0 means no room was
        // had.
        mBatch = DrawBegin(batchName, kPrimitiveQuadList, kDrawFormatTextured, 4 * quads, quads, material, true, nullptr,
                           drawFlags, nullptr, 0.0f, false, ~0u, 0);
        return mBatch != 0;
    }
    void Quad(const TextQuad& quad) override
    {
        const D3DXVECTOR2 uv[4] = {{quad.uv[0][0], quad.uv[0][1]},
                                   {quad.uv[1][0], quad.uv[1][1]},
                                   {quad.uv[2][0], quad.uv[2][1]},
                                   {quad.uv[3][0], quad.uv[3][1]}};
        DrawQuad(VintraMath::Vec4(quad.x, quad.y, 0.0f), quad.width, quad.height, uv, quad.colours);
    }
    // Leaves the batch pending instead of flushing it, so that a following text with the same
    // material, flags and matrix can be merged into it by DrawBegin.
    void End() override { DrawEnd(false, mBatch); }

private:
    uint32_t mBatch = 0;
};

ImmediateTextWriter gImmediateWriter;
TextBatchWriter* gWriter = &gImmediateWriter;
uint32_t gCurrentFont = 0;
AssetCatalogItem* gFontMaterial = nullptr;
// Points at the place inside the font material that holds its texture, so a font change is one
// pointer store.
AssetCatalogItem** gFontTextureSlot = nullptr;
AssetCatalogItem* gWiredFontMaterial = nullptr;
bool gFontMaterialLoaded = false;
float gFontColour[4] = {1, 1, 1, 1};
float gShadeColour[4] = {0, 0, 0, 1};
float gTextScale = 1.0f;

// A glyph size truncated to whole pixels; a view not made by Parse may hold
// any floats, and out-of-range conversions to int are undefined.
int TruncatedPixels(float size)
{
    // The negated range test also catches NaN, which fails both comparisons. A size of 20000 gives
    // 16384, -20000 gives -16384 and NaN gives 0.
    if (!(size >= -kMostPixelsPerUnit && size <= kMostPixelsPerUnit))
        return std::isnan(size) ? 0 : (size < 0.0f ? -int(kMostPixelsPerUnit) : int(kMostPixelsPerUnit));
    return int(size);
}

// Copies the value out, so the offset need not be aligned. The caller has to make sure that offset
// plus the value's size lies within the bytes.
template <class T> T Read(const uint8_t* bytes, uint32_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

} // namespace

bool FontView::Parse(const void* data, uint32_t size)
{
    *this = FontView{};
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < kHeaderSize)
        return false;
    // The sums are made in 64 bits because a file offset near the top of the 32-bit range would
    // wrap: 0xFFFFFFF8 + 16 would become 8 and pass the size test below.
    const uint64_t map = uint64_t(kOffsetBase) + Read<uint32_t>(bytes, 56);
    const uint32_t count = Read<uint32_t>(bytes, 60);
    const uint64_t table = uint64_t(kOffsetBase) + Read<uint32_t>(bytes, 64);
    // The map takes 256 bytes and each glyph 32, so 100 glyphs need 3200 bytes from the table's
    // start. The table is later read in place as floats, hence the alignment test; it is made on
    // the offset, so the data itself must start on a float boundary.
    if (map + 256 > size || table + uint64_t(count) * kGlyphBytes > size || table % alignof(float) != 0)
        return false;
    const float across = Read<float>(bytes, 36), down = Read<float>(bytes, 40);
    // Written so that NaN fails too.
    const auto scaleIsSound = [](float scale) { return scale > 0.0f && scale <= kMostPixelsPerUnit; };
    if (!scaleIsSound(across) || !scaleIsSound(down))
        return false;
    // Visits each float of the table, eight per glyph. With no glyphs the loop does not run, the
    // parse succeeds and Glyph gives null for every character.
    for (uint64_t at = table; at < table + uint64_t(count) * kGlyphBytes; at += sizeof(float)) {
        const float coordinate = Read<float>(bytes, uint32_t(at));
        if (!(coordinate >= 0.0f && coordinate <= 1.0f))
            return false; // texture coordinates lie in the texture
    }
    // Fields are filled after the last check, so a refused file leaves the view as reset at the
    // top. The pointers set here lead into the caller's bytes and hold only as long as those stay
    // in memory.
    horizontalScale = across;
    verticalScale = down;
    lineOffset = Read<int32_t>(bytes, 44);
    characterMap = bytes + map;
    glyphCount = count;
    glyphs = reinterpret_cast<const float*>(bytes + table);
    return true;
}

const float* FontView::Glyph(uint8_t c) const
{
    // Needs a parsed view, since the map is not tested for null here; MeasureText and DrawText
    // test it first. Glyph 3 starts at float 24, which is byte 96 of the table.
    const uint8_t index = characterMap[c];
    return index < glyphCount ? glyphs + size_t(index) * 8 : nullptr;
}

// Keeps the pointer without taking ownership, so the writer must live until another one is set.
void SetTextBatchWriter(TextBatchWriter* writer) { gWriter = writer; }
TextBatchWriter* GetImmediateTextWriter() { return &gImmediateWriter; }
TextBatchWriter* GetTextBatchWriter() { return gWriter; }

namespace Font {

void OnLoaded(void* data, uint32_t size)
{
    // The word ends at byte 36, so shorter data is left untouched. Parse does not read this word.
    if (data && size >= kRuntimeWordOffset + 4)
        std::memset(static_cast<uint8_t*>(data) + kRuntimeWordOffset, 0, 4);
}

// Truncates instead of rounding: 0.5 becomes 127. The colour {1, 0.5, 0, 1} packs to 0xFFFF7F00,
// alpha in the top byte.
uint32_t PackColor(const float colour[4])
{
    auto component = [](float v) {
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return uint32_t(v * 255.0f);
    };
    return component(colour[3]) << 24 | component(colour[0]) << 16 | component(colour[1]) << 8 | component(colour[2]);
}

void SetColors(const float colour[4], const float* secondColour)
{
    std::memcpy(gFontColour, colour, sizeof gFontColour);
    std::memcpy(gShadeColour, secondColour ? secondColour : colour, sizeof gShadeColour);
}

void SetFontColor(float r, float g, float b, float a)
{
    const float colour[4] = {r, g, b, a};
    SetColors(colour, nullptr);
}

void SetFontColorAutoShade(const float colour[4], float shade, float alphaFactor)
{
    // Shade darkens the three colour components while alpha has its own factor: {1, 0.5, 0, 1}
    // with shade 0.5 and factor 1 gives {0.5, 0.25, 0, 1}. Results above 1 are stored as they are
    // and clamped when packed.
    const float second[4] = {colour[0] * shade, colour[1] * shade, colour[2] * shade, colour[3] * alphaFactor};
    SetColors(colour, second);
}

const float* FontColor() { return gFontColour; }
const float* ShadeColor() { return gShadeColour; }
void SetTextScale(float scale)
{
    if (std::isfinite(scale))
        gTextScale = scale;
}

void MeasureText(const FontView* font, const char* text, int* width, int* height)
{
    if (!font || !font->characterMap || !text || !*text)
        return;
    // Each glyph is at most kMostPixelsPerUnit wide, but a long enough text
    // would still overflow an int: the sum is clamped.
    int64_t w = 0;
    int h = 0;
    for (const char* p = text; *p; ++p) {
        const float* glyph = font->Glyph(uint8_t(*p));
        if (!glyph)
            continue;
        // Each width is truncated before it is added, so three glyphs 7.6 wide measure 21, not 22.
        // Clamping after each step keeps the sum within an int.
        w += TruncatedPixels(font->GlyphWidth(glyph));
        w = w > INT_MAX ? INT_MAX : (w < INT_MIN ? INT_MIN : w);
        const int glyphHeight = TruncatedPixels(font->GlyphHeight(glyph));
        h = glyphHeight > h ? glyphHeight : h;
    }
    if (width)
        *width = int(w);
    if (height)
        *height = h;
}

float DrawText(const char* batchName, const FontView* font, AssetCatalogItem* material, const char* text, float x, float y,
               const float* colour, const float* shade, uint32_t drawFlags)
{
    if (!font || !font->characterMap || !text || !*text)
        return 0.0f;
    static const float kWhite[4] = {1, 1, 1, 1};
    const uint32_t top = PackColor(colour ? colour : kWhite);
    const uint32_t bottom = shade ? PackColor(shade) : top;

    // Characters past the glyph table draw nothing and take no room.
    uint32_t quads = 0;
    // Begin must know the number of quads before the first one is written, so the text is walked
    // twice. Both walks must skip the same characters, or the batch would hold more or fewer quads
    // than it reserved.
    for (const char* p = text; *p; ++p)
        quads += font->Glyph(uint8_t(*p)) != nullptr;
    // No batch is open on this return, so End is not called. A text whose characters all lack
    // glyphs ends here too.
    if (quads == 0 || !gWriter || !gWriter->Begin(batchName, quads, material, drawFlags))
        return x;

    float penX = x, penY = y - float(font->lineOffset);
    for (const char* p = text; *p; ++p) {
        const float* glyph = font->Glyph(uint8_t(*p));
        if (!glyph)
            continue;
        TextQuad quad;
        quad.x = penX;
        quad.y = penY;
        // Drawn sizes keep their fractions, unlike those of MeasureText: at scale 1, three glyphs
        // 7.6 wide move the pen by 22.8.
        quad.width = font->GlyphWidth(glyph) * gTextScale;
        quad.height = font->GlyphHeight(glyph) * gTextScale;
        // The glyph's eight floats are already in the corner order of TextQuad, so they are copied
        // unchanged.
        std::memcpy(quad.uv, glyph, sizeof quad.uv);
        // Corners 0 and 3 are the top ones and 1 and 2 the bottom ones, which makes the gradient
        // run downwards.
        quad.colours[0] = top;
        quad.colours[1] = bottom;
        quad.colours[2] = bottom;
        quad.colours[3] = top;
        gWriter->Quad(quad);
        penX += quad.width;
        // The newline's own quad has been drawn and its width added by now; resetting the pen here
        // drops that width, so a text ending in a newline returns x.
        if (*p == '\n') {
            penX = x;
            penY += quad.height;
        }
    }
    gWriter->End();
    return penX;
}

float DrawTextAligned(const char* batchName, const FontView* font, AssetCatalogItem* material, const char* text, float x,
                      float y, uint32_t alignment, const float* colour, const float* shade, uint32_t drawFlags)
{
    if (!text || !*text)
        return x;
    // Start at zero because MeasureText leaves them alone without a font; DrawText then returns 0.
    int width = 0, height = 0;
    MeasureText(font, text, &width, &height);
    // Centring wins when both horizontal flags are set, and likewise vertically. A width of 41
    // centred on x 100 starts at 80, since the shift drops the odd pixel.
    if (alignment & kTextCentreX)
        x -= float(width >> 1);
    else if (alignment & kTextRight)
        x -= float(width);
    // DrawText subtracts the line offset from y, so it is added here to cancel out. With y 100,
    // height 14 and offset 3, centring passes 96 and the pen starts at 93, which is 7 above the
    // point.
    const int lineOffset = font ? font->lineOffset : 0;
    if (alignment & kTextCentreY)
        y = float(lineOffset) + (y - float(height >> 1));
    else if (alignment & kTextBottom)
        y = float(lineOffset) + (y - float(height));
    return DrawText(batchName, font, material, text, x, y, colour, shade, drawFlags);
}

} // namespace Font

namespace {

void* LoadFontAsset(AssetCatalogItem* item, uint32_t flags)
{
    // ReadAssetData reports the size, which OnLoaded needs to know whether the runtime word lies
    // within the data. A failed read passes null on to the catalogue.
    uint32_t size = 0;
    void* data = AssetCatalog::ReadAssetData(item, flags, &size);
    if (data)
        Font::OnLoaded(data, size);
    return data;
}

void UnloadFontAsset(AssetCatalogItem* item, uint32_t, bool)
{
    AssetCatalog::FreeAssetData(item->mData);
    // Cleared so that the item does not keep a pointer to freed bytes.
    item->mData = nullptr;
}

} // namespace

void InstallFontAssetHandlers()
{
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Font, LoadFontAsset);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Font, UnloadFontAsset);
}

void LoadDebugFonts(const char* name, int size)
{
    char fontPath[256], texturePath[256];
    // A path that does not fit in 256 bytes is cut short but still terminated.
    std::snprintf(fontPath, sizeof fontPath, "Shared/Fonts/%s%d.r2f", name, size);
    std::snprintf(texturePath, sizeof texturePath, "Shared/Materials/UtilityTextures/%s%d.dds", name, size);
    SetDebugFont(fontPath, texturePath);
}

void SetDebugFont(const char* fontPath, const char* texturePath)
{
    const uint32_t key = AssetCatalog::AssetNameCrc(fontPath, false);
    // Only the font path decides: asking for the current font again with another texture path
    // changes nothing.
    if (key == gCurrentFont)
        return;
    AssetCatalogItem* fontItem = nullptr;
    AssetCatalog::GetAssetData(key, ASSET_TYPE_FONT, &fontItem);
    AssetCatalogItem* texture = AssetCatalog::GetAsset(AssetCatalog::AssetNameCrc(texturePath, false), ASSET_TYPE_TEXTURE, true);
    if (!gFontMaterialLoaded) {
        // Set before the load, so a material that fails to load is not tried again for each font;
        // ReleaseDebugFonts clears it.
        gFontMaterialLoaded = true;
        gFontMaterial = LoadMaterialOverrideCopy("FontTahoma14.material", "FontTahoma14Override");
        if (gFontMaterial) {
            // The texture is set to null first to obtain the slot; the store below then fills it,
            // for this font and for later ones.
            gFontTextureSlot = SetMaterialTexture(gFontMaterial, "BaseTexture", nullptr);
            gWiredFontMaterial = WireMaterial(gFontMaterial);
        }
    }
    if (gFontTextureSlot)
        *gFontTextureSlot = texture;
    gCurrentFont = key;
    // The key is enough from here on, as LockedFont locks the font again for each use.
    if (fontItem)
        AssetCatalog::UnlockAsset(fontItem);
}

uint32_t CurrentDebugFont() { return gCurrentFont; }
AssetCatalogItem* DebugFontMaterial() { return gWiredFontMaterial; }
// With the key at 0, the next SetDebugFont goes through even for the same font path.
void ForgetDebugFont() { gCurrentFont = 0; }

// Drops the pointers and the loaded flag; nothing is freed here.
void ReleaseDebugFonts()
{
    gCurrentFont = 0;
    gFontMaterial = gWiredFontMaterial = nullptr;
    gFontTextureSlot = nullptr;
    gFontMaterialLoaded = false;
}

namespace {

// The current font locked for one draw or measurement.
class LockedFont {
public:
    LockedFont()
    {
        void* data = nullptr;
        uint32_t size = 0;
        // The view points into the asset's bytes, so it must not be used after this object is
        // gone. The item may be set although Parse fails, which is why the destructor goes by
        // mItem and not by mValid.
        if (gCurrentFont && AssetCatalog::LockAssetData(gCurrentFont, ASSET_TYPE_FONT, &mItem, &data, &size))
            mValid = mView.Parse(data, size);
    }
    ~LockedFont()
    {
        if (mItem)
            AssetCatalog::UnlockAsset(mItem);
    }
    const FontView* View() const { return mValid ? &mView : nullptr; }

private:
    AssetCatalogItem* mItem = nullptr;
    FontView mView;
    bool mValid = false;
};

} // namespace

float DrawScreenText(const char* batchName, const char* text, float x, float y, uint32_t alignment, uint32_t drawFlags)
{
    // Stays locked until the return below, while the glyph table is being read for the quads.
    LockedFont font;
    if (!font.View())
        return 0.0f;
    return Font::DrawTextAligned(batchName, font.View(), gWiredFontMaterial, text, x, y, alignment, gFontColour, gShadeColour,
                                 drawFlags);
}

float DrawWorldText(const char* batchName, const char* text, const float worldPosition[4], uint32_t alignment)
{
    const CameraRecord& camera = GetCurrentCameraRecord();
    const float* eye = camera.cameraToWorld.m[3];
    const float* forward = camera.cameraToWorld.m[2];
    const float d[3] = {worldPosition[0] - eye[0], worldPosition[1] - eye[1], worldPosition[2] - eye[2]};
    // The camera's rows are read as forward in row 2 and position in row 3. A point behind the eye
    // would project mirrored onto the screen, so a dot product of zero or less stops here: looking
    // along +z from the origin, a point at z -5 gives -5.
    if (d[0] * forward[0] + d[1] * forward[1] + d[2] * forward[2] <= 0.0f)
        return 0.0f;
    int vx = 0, vy = 0, width = 0, height = 0;
    GetScreenViewport(&vx, &vy, &width, &height);
    float sx = worldPosition[0], sy = worldPosition[1], sz = worldPosition[2];
    // The world position goes in through these variables and the screen position comes back in
    // them.
    if (!WorldToScreen(camera.view, camera.projection, vx, vy, width, height, &sx, &sy, &sz))
        return 0.0f;
    return DrawScreenText(batchName, text, sx, sy, alignment, 0);
}

void MeasureScreenText(const char* text, int* width, int* height)
{
    LockedFont font;
    // Without a usable font the view is null and both outputs keep their values.
    Font::MeasureText(font.View(), text, width, height);
}

} // namespace Morvek
