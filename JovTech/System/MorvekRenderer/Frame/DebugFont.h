#pragma once
// Bitmap text of the development displays: a font file (".r2f") read in
// place, text measured and laid out as one screen-space quad per character
// with a vertical two-colour gradient, and the font and shade colours.
// The quads go to a TextBatchWriter, at start the renderer's immediate batches.

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

// A font file as loaded, checked and viewed in place (little-endian).
struct FontView {
    float horizontalScale = 0.0f;
    float verticalScale = 0.0f;
    int32_t lineOffset = 0;          // from the top of a line to the point given when drawing
    const uint8_t* characterMap = nullptr; // 256 glyph indices
    uint32_t glyphCount = 0;
    const float* glyphs = nullptr;   // per glyph 4 (u, v): top-left, bottom-left, bottom-right, top-right

    // False (and the view left empty) when the file is too short for its
    // header, its character map or glyph table lies outside it, a scale is
    // not in (0, 16384] or a glyph's texture coordinate is not in [0, 1].
    bool Parse(const void* data, uint32_t size);
    // The glyph of a character, or null when its index is past the table.
    const float* Glyph(uint8_t c) const;
    float GlyphWidth(const float* glyph) const { return (glyph[4] - glyph[2]) * horizontalScale; }
    float GlyphHeight(const float* glyph) const { return (glyph[3] - glyph[1]) * verticalScale; }
};

// One character's quad in screen pixels.
struct TextQuad {
    float x, y, width, height;       // top-left corner and size
    float uv[4][2];                  // top-left, bottom-left, bottom-right, top-right
    uint32_t colours[4];             // the same corners, A8R8G8B8
};

// Where text quads are drawn: one batch per text.
class TextBatchWriter {
public:
    virtual ~TextBatchWriter() = default;
    // Opens a batch of `quads` quads with the font's wired material; false
    // when the batch cannot be had (the text is then not drawn).
    virtual bool Begin(const char* batchName, uint32_t quads, AssetCatalogItem* material, uint32_t drawFlags) = 0;
    virtual void Quad(const TextQuad& quad) = 0;
    virtual void End() = 0;
};

void SetTextBatchWriter(TextBatchWriter* writer); // null: text is measured but not drawn
TextBatchWriter* GetTextBatchWriter();            // at start the immediate batches' writer
TextBatchWriter* GetImmediateTextWriter();        // one screen-space quad batch per text

// Alignment flags.
enum : uint32_t {
    kTextRight = 0x02,
    kTextBottom = 0x04,
    kTextCentreX = 0x10,
    kTextCentreY = 0x20,
};

namespace Font {

constexpr uint32_t kRuntimeWordOffset = 32;

// Run once a font file is in memory: clears its runtime word.
void OnLoaded(void* data, uint32_t size);

uint32_t PackColor(const float colour[4]); // components clamped to 0..1, A8R8G8B8

// The colours text is drawn with: font colour on top, shade at the bottom.
void SetFontColor(float r, float g, float b, float a);           // both the same
void SetFontColorAutoShade(const float colour[4], float shade, float alphaFactor);
void SetColors(const float colour[4], const float* secondColour); // shade := second, or the colour
const float* FontColor();
const float* ShadeColor();
void SetTextScale(float scale);                                   // applied to drawn glyph sizes; NaN and infinities ignored

// Width (sum of truncated glyph widths) and height (tallest truncated
// glyph) of a text on one line; newlines count as glyphs. Outputs are left
// unchanged for a null or empty text or no font.
void MeasureText(const FontView* font, const char* text, int* width, int* height);

// Draws the text with the pen starting at (x, y - line offset); a newline
// moves the pen back to x and one newline height down, after its own glyph.
// Returns the pen's x after the last character; 0 without font or text; x
// when no batch could be had. Null colours mean white, shade = colour.
float DrawText(const char* batchName, const FontView* font, AssetCatalogItem* material, const char* text, float x, float y,
               const float* colour, const float* shade, uint32_t drawFlags);
// The same after aligning the text on the point by the alignment flags.
float DrawTextAligned(const char* batchName, const FontView* font, AssetCatalogItem* material, const char* text, float x,
                      float y, uint32_t alignment, const float* colour, const float* shade, uint32_t drawFlags);

} // namespace Font

// The current debug font. LoadDebugFonts ("Tahoma", 14) opens
// "Shared/Fonts/Tahoma14.r2f" with the texture
// "Shared/Materials/UtilityTextures/Tahoma14.dds"; SetDebugFont makes a
// font current and, the first time, loads the font material
// "FontTahoma14.material" as the override copy "FontTahoma14Override",
// whose "BaseTexture" takes each font's texture.
void InstallFontAssetHandlers();      // font files load as their bytes, runtime word cleared
void LoadDebugFonts(const char* name, int size);
void SetDebugFont(const char* fontPath, const char* texturePath);
uint32_t CurrentDebugFont();          // the name CRC of its file, 0: none
AssetCatalogItem* DebugFontMaterial(); // the wired font material, null before the first font
void ForgetDebugFont();                // no current font (the material stays)
void ReleaseDebugFonts();              // no font and no material: the next font loads the material again

// Text with the current font and colours at a screen point: the x after the
// last character, 0 when no font can be had.
float DrawScreenText(const char* batchName, const char* text, float x, float y, uint32_t alignment, uint32_t drawFlags);
// The same at the screen projection of a world point; 0 and nothing drawn
// when the point is not in front of the renderer's current camera.
float DrawWorldText(const char* batchName, const char* text, const float worldPosition[4], uint32_t alignment);
void MeasureScreenText(const char* text, int* width, int* height);

} // namespace Morvek
