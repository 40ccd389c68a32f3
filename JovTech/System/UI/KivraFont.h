// The UI's bitmap fonts: a glyph table (".a2f") and its texture (".dds"),
// found by name with their per-language and keyboard-and-mouse variants,
// measured and drawn as textured quads with alignment, word wrap, clipping
// to a box and vertical fades.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct AssetCatalogItem;

namespace Morvek {

// The glyph table of a font asset, checked against the asset's size once:
// every table lies inside the asset, and a glyph number at or past the
// record count stands for the space character.
class KivraGlyphTable {
public:
    static constexpr size_t kHeaderSize = 68;
    static constexpr uint32_t kOffsetBase = 16;
    static constexpr uint32_t kGlyphBytes = 32;

    bool Parse(const void* data, size_t size);   // false (and nothing kept) for a damaged table
    bool Valid() const { return mValid; }
    // The code the glyph of c stands for: c itself, or 32 for a code past the
    // character table or one whose glyph number is past the records.
    uint32_t Resolve(uint32_t c) const;
    // The corners' texture coordinates (top-left, bottom-left, bottom-right,
    // top-right as u, v pairs) of the resolved code; false when it has none.
    bool Corners(uint32_t c, float uv[8]) const;
    float Width(uint32_t c) const;    // in pixels, before the button widening
    float Height(uint32_t c) const;
    int32_t LineHeight() const { return mLineHeight; }
    uint32_t CharacterCount() const { return mCharacterCount; }

private:
    bool mValid = false;
    float mHorizontalScale = 0.0f;
    float mVerticalScale = 0.0f;
    int32_t mLineHeight = 0;
    uint32_t mCharacterCount = 0;
    const uint8_t* mCharacters = nullptr;
    uint32_t mGlyphCount = 0;
    const uint8_t* mGlyphs = nullptr;
};

struct KivraFont {
    AssetCatalogItem* material = nullptr;        // the font's own copy of "KivraFont.material"
    AssetCatalogItem* wiredMaterial = nullptr;   // what draws
    AssetCatalogItem* fontItem = nullptr;        // the glyph table, locked while the font lives
    uint32_t assetKey = 0;                       // 0 when loading failed
    bool persistent = false;
    VintraMath::Vec4* multiplyColor = nullptr;
    KivraGlyphTable glyphs;
};

struct KivraTextLayout {
    enum Flags : uint32_t { kUseBox = 1, kWordWrap = 2 };
    uint32_t colour = 0xFFFFFFFFu;   // packed, alpha in the top byte
    uint32_t colour2 = 0xFFFFFFFFu;
    int32_t horzAlign = 0;           // 0 left, 1 centre, 2 right
    int32_t vertAlign = 0;           // 0 top, 1 middle, 2 bottom
    float boxWidth = 0.0f;
    float boxHeight = 0.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    float tracking = 0.0f;           // added after every character
    float leading = 0.0f;            // added to every line's height
    float fadeTop = 0.0f;            // fractions of the box height
    float fadeBottom = 0.0f;
    float sortValue = 0.0f;
    bool screenSpace = true;
    uint32_t flags = 0;
    int32_t layer = 0x4000;
};

class KivraFontManager {
public:
    static constexpr size_t kRemapCapacity = 4096;   // characters of a remapped text, terminator included
    static constexpr const char* kSharedFontFolder = "Shared/Assets/Kivra/fonts";
    static constexpr const char* kFallbackFont = "tahoma14";

    KivraFontManager();
    ~KivraFontManager();
    KivraFontManager(const KivraFontManager&) = delete;
    KivraFontManager& operator=(const KivraFontManager&) = delete;

    KivraFont* GetFont(const char* name, bool persistent);
    void PreloadFontAllLanguages(const char* name);
    void SetTint(const VintraMath::Vec4& colour);
    void ReleasePresentationFonts();
    bool MeasureText(const KivraFont* font, float* width, float* height, const wchar_t* text,
                     const KivraTextLayout& layout) const;
    void DrawText(const KivraFont* font, const wchar_t* text, const KivraTextLayout& layout) const;
    // The text with the button and key codes of the current input, at most
    // kRemapCapacity - 1 characters, into out; the length.
    static size_t RemapButtonGlyphs(const wchar_t* text, wchar_t* out);

    // The paths tried for a font name in a folder: the glyph table and the
    // texture, first and second choice.
    struct FontPaths {
        std::string table, texture, plainTable, plainTexture;
    };
    FontPaths MakePaths(const char* name, const char* folder) const;

    std::string platformLanguage;   // the platform's language code (two characters)
    int32_t drawLayer = 0x4000;
    size_t FontCount(bool persistent) const { return (persistent ? mPersistent : mPresentation).size(); }

private:
    bool LoadFont(KivraFont& font, const std::string& table, const std::string& texture, bool persistent);
    bool TryFolder(KivraFont& font, const char* name, const char* folder, bool persistent);
    static void DestroyFont(KivraFont& font);

    std::map<std::string, KivraFont> mPresentation;
    std::map<std::string, KivraFont> mPersistent;
    VintraMath::Vec4 mTint{1.0f, 1.0f, 1.0f, 1.0f};
};

// The catalog's load step for font assets: clears the runtime word.
void KivraFontAssetLoaded(void* data, uint32_t size);

// The buttons of the pad or the keyboard: the UI manager's input-device kind
// and whether the keyboard and mouse play.
bool KivraUsingKeyboardAndMouse();

} // namespace Morvek
