/*
 * Loads UI fonts from the asset catalog, measures text and draws it as textured quads. GetFont
 * searches folders and languages, caches the outcome in one of two maps and leaves the table's
 * asset locked, because the parsed glyph table points into its bytes. MeasureText and DrawText
 * first remap button characters, then share the same line-breaking code, so measured and drawn
 * lines agree. The region manager's language is changed during a search and put back at its end.
 * Fonts of a presentation are dropped together, persistent ones with the manager.
 */
#include "JovTech/System/UI/KivraFont.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/UI/UIHooks.h"
#include "JovTech/System/UI/UIServices.h"
#include "platform/shell/GameInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Morvek {

namespace {

// Button pictures are made a third wider on a screen that is not widescreen: 24 units become 32.
constexpr float kButtonWidening = 1.3333334f;
constexpr uint32_t kFirstButton = 128, kLastButton = 159;
const char* const kKeyboardDefaultFonts[] = {"Arial20", "Eurostile_LT_Std14", "Eurostile_LT_Std_Bold16"};
int gFontMaterialNumber = 0;

// Copies the bytes out, so the value may sit at an unaligned address. The caller must have checked
// that it lies inside the data.
template <class T> T FontRead(const uint8_t* bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

// The comparison ignores case, and the name must already have underscores for spaces, as MakePaths
// prepares it.
bool IsKeyboardDefaultFont(const std::string& name)
{
    for (const char* font : kKeyboardDefaultFonts)
        if (strcasecmp(font, name.c_str()) == 0)
            return true;
    return false;
}

bool IsButton(uint32_t c) { return c >= kFirstButton && c <= kLastButton; }

// The render device's widescreen flag, as the engine reports it.
bool DeviceIsWidescreen()
{
    const UIServices& s = GetUIServices();
    if (s.screenSize) {
        int w = 0, h = 0;
        // Starts as true, so a service that leaves the flag alone reports widescreen.
        bool widescreen = true;
        s.screenSize(&w, &h, &widescreen);
        return widescreen;
    }
    Device* device = Device::Instance();
    return device && device->IsWideScreen();
}

bool IsPackBuilding()
{
    const UIServices& s = GetUIServices();
    return s.isPackBuilding && s.isPackBuilding();
}

// A region manager's language for a scope, put back at its end.
class LanguageScope {
public:
    // Keeps its own copy of the language code, since the code is changed while the scope lasts.
    // Without a region manager the scope does nothing.
    LanguageScope() : mRegion(gpRegionManager)
    {
        if (mRegion)
            mSaved = mRegion->GetLanguage();
    }
    ~LanguageScope()
    {
        if (mRegion)
            mRegion->SetLanguage(mSaved.c_str(), false);
    }
    void Set(const char* code)
    {
        if (mRegion)
            mRegion->SetLanguage(code, false);
    }
    // Puts the saved language back early, for a search that goes on inside the scope; the
    // destructor does it again in any case.
    void Restore() { Set(mSaved.c_str()); }

private:
    RegionManager* mRegion;
    std::string mSaved;
};

// One line's extent and where the next begins.
struct KivraLine {
    float width = 0.0f;
    float height = 0.0f;
    // Index of the first character of the next line, past the newline or the space the line broke
    // at.
    size_t next = 0;
};

} // namespace

// ---- the glyph table ------------------------------------------------------------

bool KivraGlyphTable::Parse(const void* data, size_t size)
{
    *this = KivraGlyphTable{};
    // The table is reset before this, so a false result leaves nothing of an earlier parse behind.
    // On success it keeps pointers into the data, which must stay locked as long as the table is
    // used.
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < kHeaderSize)
        return false;
    const int32_t characters = FontRead<int32_t>(bytes, 52);
    // Offsets are widened to 64 bits before anything is added, so a huge offset or count cannot
    // wrap round and pass the size test below.
    const uint64_t characterAt = uint64_t(kOffsetBase) + FontRead<uint32_t>(bytes, 56);
    const int32_t glyphs = FontRead<int32_t>(bytes, 60);
    const uint64_t glyphAt = uint64_t(kOffsetBase) + FontRead<uint32_t>(bytes, 64);
    // Negative counts must go before the conversion to unsigned, where they would turn into huge
    // ones.
    if (characters < 0 || glyphs < 0)
        return false;
    if (characterAt + uint64_t(characters) * 2 > size || glyphAt + uint64_t(glyphs) * kGlyphBytes > size)
        return false;
    const float across = FontRead<float>(bytes, 36), down = FontRead<float>(bytes, 40);
    // Written as a negated range so that a NaN, which fails each comparison, is refused too.
    if (!(across >= 0.0f && across <= 16384.0f) || !(down >= 0.0f && down <= 16384.0f))
        return false;
    mHorizontalScale = across;
    mVerticalScale = down;
    mLineHeight = FontRead<int32_t>(bytes, 48);
    mCharacterCount = uint32_t(characters);
    mCharacters = bytes + characterAt;
    mGlyphCount = uint32_t(glyphs);
    mGlyphs = bytes + glyphAt;
    mValid = true;
    return true;
}

// A character outside the map, or one whose glyph index is out of range, becomes a space. The
// space itself is not checked here, which is why Corners tests the range again.
uint32_t KivraGlyphTable::Resolve(uint32_t c) const
{
    if (c >= mCharacterCount || FontRead<uint16_t>(mCharacters, size_t(c) * 2) >= mGlyphCount)
        return 32;
    return c;
}

bool KivraGlyphTable::Corners(uint32_t c, float uv[8]) const
{
    c = Resolve(c);
    if (c >= mCharacterCount)
        return false;
    const uint16_t glyph = FontRead<uint16_t>(mCharacters, size_t(c) * 2);
    if (glyph >= mGlyphCount)
        return false;
    // Four u, v pairs in the order top left, bottom left, bottom right, top right, as DrawText
    // uses them.
    std::memcpy(uv, mGlyphs + size_t(glyph) * kGlyphBytes, 8 * sizeof(float));
    return true;
}

// The span in texture coordinates times the scale gives layout units: from 0.25 to 0.28125 at a
// scale of 512 is 16. A character without a glyph has no width.
float KivraGlyphTable::Width(uint32_t c) const
{
    float uv[8];
    return Corners(c, uv) ? (uv[4] - uv[2]) * mHorizontalScale : 0.0f;
}

float KivraGlyphTable::Height(uint32_t c) const
{
    float uv[8];
    return Corners(c, uv) ? (uv[3] - uv[1]) * mVerticalScale : 0.0f;
}

// Clears the four bytes at offset 32, which needs at least 36 bytes of data. Parse does not read
// that field.
void KivraFontAssetLoaded(void* data, uint32_t size)
{
    if (data && size >= 36)
        std::memset(static_cast<uint8_t*>(data) + 32, 0, 4);
}

bool KivraUsingKeyboardAndMouse()
{
    const UIServices& s = GetUIServices();
    return s.isUsingKeyboardAndMouse && s.isUsingKeyboardAndMouse();
}

// ---- the manager ----------------------------------------------------------------

KivraFontManager::KivraFontManager()
{
    char language[16] = {};
    Tessary::Win::GetLanguage(language, sizeof language);
    // Cuts the language to two letters, the form MakePaths compares with: "en-US" would become
    // "en".
    language[2] = '\0';
    platformLanguage = language;
}

KivraFontManager::~KivraFontManager()
{
    for (auto* map : {&mPresentation, &mPersistent}) {
        for (auto& [name, font] : *map)
            DestroyFont(font);
        map->clear();
    }
}

// Gives back the lock LoadFont kept and resets the font. The reset also drops the glyph table,
// whose pointers end with the lock.
void KivraFontManager::DestroyFont(KivraFont& font)
{
    // The engine closes the catalog before it destroys its managers: its items are gone then.
    if (font.fontItem && AssetCatalog::State())
        AssetCatalog::UnlockAsset(font.fontItem);
    font = KivraFont{};
}

// Builds two candidates: the platform folder with the language variants, and plain names directly
// in the folder. Both carry the region's language prefix, so code "fr" turns "Arial20" into
// "fr/fr_Arial20". With keyboard and mouse the keyboard default fonts skip that prefix and vary by
// the platform's language instead.
KivraFontManager::FontPaths KivraFontManager::MakePaths(const char* name, const char* folder) const
{
    std::string file = name ? name : "";
    std::replace(file.begin(), file.end(), ' ', '_');
    const bool keyboard = KivraUsingKeyboardAndMouse();
    const bool keyboardDefault = IsKeyboardDefaultFont(file);
    const RegionManager* region = gpRegionManager;
    if (region && !region->IsDefaultLanguage() && region->GetLanguage()[0] != '\0' && !(keyboard && keyboardDefault)) {
        const std::string code = region->GetLanguage();
        file = code + "/" + code + "_" + file;
    }
    const char* platform = "PCDX";
    const std::string& language = platformLanguage;
    const bool ownAlphabet = language == "ru" || language == "pl";
    const std::string base = std::string(folder) + "/" + platform + "/";
    FontPaths paths;
    paths.table = base + file + (ownAlphabet ? "_" + language : std::string()) + ".a2f";
    std::string texture = file;
    if (!IsPackBuilding() && keyboard && keyboardDefault) {
        // For "Arial20" this gives "Arial20_KBAndMouse_fr" on a French platform and
        // "ru_Arial20_KBAndMouse" on a Russian one; other languages use the name without a
        // language part.
        texture += "_KBAndMouse";
        if (language == "fr" || language == "it" || language == "de" || language == "es")
            texture += "_" + language;
        else if (ownAlphabet)
            texture = language + "_" + texture;
    }
    paths.texture = base + texture + ".dds";
    paths.plainTable = std::string(folder) + "/" + file + ".a2f";
    paths.plainTexture = std::string(folder) + "/" + file + ".dds";
    return paths;
}

bool KivraFontManager::LoadFont(KivraFont& font, const std::string& table, const std::string& texture, bool persistent)
{
    // Releases what the font held, so the next candidate of a search starts from an empty one.
    DestroyFont(font);
    const uint32_t key = AssetCatalog::AssetNameCrc(table.c_str(), false);
    AssetCatalogItem* item = AssetCatalog::FindAsset(key, ASSET_TYPE_KIVRAFONT, true);
    const void* data = item ? AssetCatalog::LockAsset(item) : nullptr;
    if (!data)
        return false;
    // A damaged table loads as a missing font: nothing of it is ever read.
    if (!font.glyphs.Parse(data, item->mSize)) {
        AssetCatalog::UnlockAsset(item);
        std::fprintf(stderr, "ui: the font %s is damaged\n", table.c_str());
        return false;
    }
    font.fontItem = item;
    font.assetKey = key;
    font.persistent = persistent;
    char overrideName[32];
    // The running number gives each font a material copy of its own name, so setting the texture
    // of one does not touch another.
    std::snprintf(overrideName, sizeof overrideName, "KivraFontOverride%04d", gFontMaterialNumber++);
    font.material = LoadMaterialOverrideCopy("KivraFont.material", overrideName);
    if (font.material) {
        AssetCatalogItem* image =
            AssetCatalog::GetAsset(AssetCatalog::AssetNameCrc(texture.c_str(), false), ASSET_TYPE_TEXTURE, true);
        SetMaterialTexture(font.material, "BaseTexture", image);
        font.multiplyColor = SetMaterialVec4(font.material, "MultiplyColor", mTint);
        if (font.multiplyColor)
            *font.multiplyColor = mTint;
        font.wiredMaterial = WireMaterial(font.material);
    }
    // A font without a material still counts as loaded: it can be measured, but DrawText skips it.
    return true;
}

bool KivraFontManager::TryFolder(KivraFont& font, const char* name, const char* folder, bool persistent)
{
    if (!folder || !*folder)
        return false;
    const FontPaths paths = MakePaths(name, folder);
    return LoadFont(font, paths.table, paths.texture, persistent) ||
           LoadFont(font, paths.plainTable, paths.plainTexture, persistent);
}

// Looks in the caches first, then loads. The result is never null: if even the fallback font
// fails, an empty entry is stored, so the search is not repeated and the text functions refuse it.
KivraFont* KivraFontManager::GetFont(const char* name, bool persistent)
{
    const std::string key = name ? name : "";
    if (auto found = mPersistent.find(key); found != mPersistent.end())
        return &found->second;
    if (auto found = mPresentation.find(key); found != mPresentation.end()) {
        if (!persistent)
            return &found->second;
        // A presentation font asked for as persistent moves to the other map. The copy takes over
        // the asset lock, so the old entry is erased without DestroyFont, which would unlock the
        // data still in use.
        KivraFont moved = found->second;
        moved.persistent = true;
        mPresentation.erase(found);
        return &(mPersistent[key] = moved);
    }
    KivraFont font;
    const char* hooksFolder = gpKivraManager ? gpKivraManager->GetHooks().GetFontPath() : "";
    {
        LanguageScope language;
        // The search widens step by step: the name in the current language, the name with the
        // language set to null, then the fallback font in the same two ways. In the first two
        // steps the hooks' folder comes before the shared one.
        bool loaded = TryFolder(font, key.c_str(), hooksFolder, persistent) ||
                      TryFolder(font, key.c_str(), kSharedFontFolder, persistent);
        if (!loaded) {
            language.Set(nullptr);
            loaded = TryFolder(font, key.c_str(), hooksFolder, persistent) ||
                     TryFolder(font, key.c_str(), kSharedFontFolder, persistent);
        }
        if (!loaded) {
            language.Restore();
            const bool fallbackPersistent = persistent && key != kFallbackFont;
            loaded = TryFolder(font, kFallbackFont, kSharedFontFolder, fallbackPersistent);
        }
        if (!loaded) {
            language.Set(nullptr);
            TryFolder(font, kFallbackFont, kSharedFontFolder, false);
        }
    }
    KivraFont& stored = persistent ? mPersistent[key] : mPresentation[key];
    stored = font;
    if (IsPackBuilding()) {
        PreloadFontAllLanguages(key.c_str());
        PreloadFontAllLanguages(kFallbackFont);
    }
    return &stored;
}

// For each language of the region's table this preloads the first font and texture pair that is
// found whole, trying the same folders as GetFont. The lambda's return ends the search for one
// language only.
void KivraFontManager::PreloadFontAllLanguages(const char* name)
{
    const char* hooksFolder = gpKivraManager ? gpKivraManager->GetHooks().GetFontPath() : "";
    const auto preloadOne = [&] {
        const auto both = [&](const std::string& table, const std::string& texture) {
            const bool found = AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc(table.c_str(), false),
                                                       ASSET_TYPE_KIVRAFONT, true) &&
                               AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc(texture.c_str(), false),
                                                       ASSET_TYPE_TEXTURE, true);
            if (found) {
                AssetCatalog::PreloadAssetByName(table.c_str());
                AssetCatalog::PreloadAssetByName(texture.c_str());
            }
            return found;
        };
        for (const auto& [font, folder] : {std::pair<const char*, const char*>{name, hooksFolder},
                                           {name, kSharedFontFolder}, {kFallbackFont, kSharedFontFolder}}) {
            if (!folder || !*folder)
                continue;
            const FontPaths paths = MakePaths(font, folder);
            if (both(paths.table, paths.texture) || both(paths.plainTable, paths.plainTexture))
                return;
        }
    };
    RegionManager* region = gpRegionManager;
    if (!region) {
        preloadOne();
        return;
    }
    LanguageScope language;
    for (int i = 0; i < RegionManager::GetLanguageCount(); ++i) {
        language.Set(RegionManager::GetLanguageTable()[i].code);
        preloadOne();
    }
}

// Fonts already loaded are changed through their material pointers; the stored tint is for those
// LoadFont brings in later.
void KivraFontManager::SetTint(const VintraMath::Vec4& colour)
{
    mTint = colour;
    for (auto* map : {&mPresentation, &mPersistent})
        for (auto& [name, font] : *map)
            if (font.multiplyColor)
                *font.multiplyColor = colour;
}

// Pointers from GetFont to these fonts are dead afterwards, so their holders must select a font
// again before they draw.
void KivraFontManager::ReleasePresentationFonts()
{
    for (auto& [name, font] : mPresentation)
        DestroyFont(font);
    mPresentation.clear();
}

// The output buffer must hold kRemapCapacity characters; longer text is cut to leave room for the
// end mark. Null text gives length 0.
size_t KivraFontManager::RemapButtonGlyphs(const wchar_t* text, wchar_t* out)
{
    static const wchar_t kKeyboard[][2] = {{0xCC98, 0x8B}, {0xCC99, 0x81}, {0xCC9A, 0x83}, {0xCC9B, 0x8D},
                                           {0xCC9C, 0x84}, {0xCC9D, 0x80}, {0xCC9E, 0x8E}, {0xCC9F, 0x8C},
                                           {0xCCA0, 0x85}, {0xCCA1, 0x82}, {0xCCA2, 0x8F}, {0xCCA3, 0x92}};
    static const wchar_t kPadKinds[][2] = {{0x80, 0x8A}, {0x81, 0x8B}, {0x82, 0x85},
                                           {0x83, 0x88}, {0x84, 0x86}, {0x85, 0x87}};
    static const wchar_t kOtherPads[][2] = {{0x86, 0x8C}, {0x87, 0x8D}};
    const bool keyboard = KivraUsingKeyboardAndMouse();
    const int32_t kind = gpKivraManager ? gpKivraManager->inputDeviceKind : 0;
    const auto map = [](wchar_t c, const auto& table, bool* changed) {
        for (const auto& pair : table)
            if (pair[0] == c) {
                *changed = true;
                return pair[1];
            }
        return c;
    };
    size_t n = 0;
    for (; text && text[n] && n < kRemapCapacity - 1; ++n) {
        wchar_t c = text[n];
        bool changed = false;
        if (keyboard) {
            c = map(c, kKeyboard, &changed);
            // Only a character the keyboard table left alone goes through a pad table. Otherwise
            // 0xCC99 would become 0x81 and then, for kinds 3 and 4, be changed again to 0x8B.
            if (!changed)
                c = (kind == 3 || kind == 4) ? map(c, kPadKinds, &changed) : map(c, kOtherPads, &changed);
        } else if (c == 0xCCA3) {
            c = 0x90;
        }
        out[n] = c;
    }
    out[n] = L'\0';
    return n;
}

namespace {

float AdvanceOf(const KivraGlyphTable& glyphs, uint32_t c, float tracking, bool widescreen)
{
    const uint32_t resolved = glyphs.Resolve(c);
    float width = glyphs.Width(resolved);
    if (IsButton(resolved) && !widescreen)
        width *= kButtonWidening;
    return width + tracking;
}

// Finds where one line ends and how wide it is. The next index always lies beyond the start, which
// is what ends the callers' loops.
KivraLine MeasureLine(const wchar_t* text, size_t at, size_t end, const KivraGlyphTable& glyphs,
                      const KivraTextLayout& layout, bool widescreen)
{
    KivraLine line;
    line.height = float(glyphs.LineHeight()) + layout.leading;
    const bool wrap = (layout.flags & (KivraTextLayout::kUseBox | KivraTextLayout::kWordWrap)) ==
                      (KivraTextLayout::kUseBox | KivraTextLayout::kWordWrap);
    size_t lastBreak = 0;
    float lastBreakWidth = 0.0f;
    bool haveBreak = false;
    for (size_t i = at; i < end; ++i) {
        const uint32_t c = uint32_t(text[i]);
        if (c == 10) {
            line.next = i + 1;
            return line;
        }
        if (c == 13)
            continue;
        const float advance = AdvanceOf(glyphs, c, layout.tracking, widescreen);
        const uint32_t resolved = glyphs.Resolve(c);
        if (c == 9 || resolved == 32) {
            // The width before the space is remembered, so a line broken here does not count its
            // trailing space when it is aligned.
            lastBreakWidth = line.width;
            lastBreak = i + 1;
            haveBreak = true;
            line.width += advance;
            continue;
        }
        line.width += advance;
        // With a box of 100, letters of 15 and a space of 10, "aaaa bbbb" reaches 115 at the third
        // b. The line then ends with width 60 and the next one starts at index 5. A word with no
        // break before it runs past the box, and leading spaces alone make no break.
        if (wrap && haveBreak && lastBreakWidth > 0.0f && line.width > layout.boxWidth) {
            line.width = lastBreakWidth;
            line.next = lastBreak;
            return line;
        }
    }
    line.next = end;
    return line;
}

void MeasureAll(const wchar_t* text, size_t length, const KivraGlyphTable& glyphs, const KivraTextLayout& layout,
                bool widescreen, float* width, float* height)
{
    float w = 0.0f, h = 0.0f;
    for (size_t at = 0; at < length;) {
        const KivraLine line = MeasureLine(text, at, length, glyphs, layout, widescreen);
        w = std::max(w, line.width);
        h += line.height;
        at = line.next;
    }
    // Negative leading pulls lines together, but the last line has none below it. Two lines of
    // height 20 with a leading of -4 measure 16 + 16 + 4 = 36.
    if (length > 0 && layout.leading < 0.0f)
        h -= layout.leading;
    *width = w;
    *height = h;
}

// Full at the edge of the zone and zero at its far end; half way gives 128 after rounding. The
// zone must be above zero, which DrawText checks.
uint8_t FadeAlpha(float distance, float zone)
{
    float a = 255.0f * (1.0f - distance / zone);
    a = a < 0.0f ? 0.0f : (a > 255.0f ? 255.0f : a);
    return uint8_t(a + 0.5f);
}

} // namespace

bool KivraFontManager::MeasureText(const KivraFont* font, float* width, float* height, const wchar_t* text,
                                   const KivraTextLayout& layout) const
{
    // Cleared before the checks, so a false result still leaves defined sizes. Either pointer may
    // be null.
    if (width)
        *width = 0.0f;
    if (height)
        *height = 0.0f;
    if (!font || font->assetKey == 0 || !font->glyphs.Valid())
        return false;
    // The buffer is static, so each call overwrites the text of the last and two calls must not
    // run at the same time.
    static wchar_t remapped[kRemapCapacity];
    const size_t length = RemapButtonGlyphs(text, remapped);
    float w = 0.0f, h = 0.0f;
    MeasureAll(remapped, length, font->glyphs, layout, DeviceIsWidescreen(), &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

void KivraFontManager::DrawText(const KivraFont* font, const wchar_t* text, const KivraTextLayout& layout) const
{
    if (!font || font->assetKey == 0 || !font->glyphs.Valid() || !font->wiredMaterial)
        return;
    static wchar_t remapped[kRemapCapacity];
    const size_t length = RemapButtonGlyphs(text, remapped);
    if (length == 0)
        return;
    const KivraGlyphTable& glyphs = font->glyphs;
    const bool widescreen = DeviceIsWidescreen();
    float textWidth = 0.0f, textHeight = 0.0f;
    MeasureAll(remapped, length, glyphs, layout, widescreen, &textWidth, &textHeight);
    const bool useBox = (layout.flags & KivraTextLayout::kUseBox) != 0;
    // Without a box the text's own size takes its place, so alignment, cutting and fading below
    // need no second case.
    const float boxWidth = useBox ? layout.boxWidth : textWidth;
    const float boxHeight = useBox ? layout.boxHeight : textHeight;

    // Layout space runs right and down from the anchor.
    float left = 0.0f, right = boxWidth, top = 0.0f, bottom = boxHeight, y = 0.0f;
    if (layout.horzAlign == 1) {
        left = -boxWidth * 0.5f;
        right = boxWidth * 0.5f;
    } else if (layout.horzAlign == 2) {
        left = -boxWidth;
        right = 0.0f;
    }
    if (layout.vertAlign == 1) {
        top = -boxHeight * 0.5f;
        bottom = boxHeight * 0.5f;
        // The start depends on the text's height, not the box's. A text of 60 centred in a box of
        // 100 starts at -30 inside edges of -50 and 50, and a taller one overflows evenly at both
        // ends.
        y = -textHeight * 0.5f;
    } else if (layout.vertAlign == 2) {
        top = -boxHeight;
        bottom = 0.0f;
        y = -textHeight;
    }
    // Only the text is scrolled; the box edges stay, so lines moved out of them are cut off.
    y += layout.yOffset;
    const bool fades = layout.fadeTop > 0.0f || layout.fadeBottom > 0.0f;
    // The fades are fractions of the box height: 0.1 of a box of 200 is a zone of 20 units.
    const float fadeInZone = layout.fadeTop * (bottom - top), fadeOutZone = layout.fadeBottom * (bottom - top);
    const float fadeInEnd = top + fadeInZone, fadeOutStart = bottom - fadeOutZone;

    // Screen-space text is placed here by the current draw matrix and written
    // in pixels; other text keeps its layout and the batch carries the matrix
    // (with y turned upwards, as the world's y runs).
    const VintraMath::Mat44 place = GetDrawMatrix();
    const auto corner = [&](float x, float cy) {
        if (!layout.screenSpace)
            return VintraMath::Vec4(x, -cy, 0.0f, 1.0f);
        alignas(16) const float in[4] = {x, cy, 0.0f, 1.0f};
        alignas(16) float out[4];
        VintraMath::Mat44MulVec4(out, place, in);
        return VintraMath::Vec4(out[0], out[1], out[2], 1.0f);
    };

    // The batch is sized for one quad per character, newlines included, so the loop below must
    // write a quad for each, even one without area.
    const uint32_t quads = uint32_t(length);
    const uint32_t batch = DrawBegin("Kivra Text", kPrimitiveQuadList, kDrawFormatTextured, 4 * quads, quads,
                                     font->wiredMaterial, layout.screenSpace, nullptr, uint32_t(layout.layer), nullptr,
                                     layout.sortValue, false, ~0u, 0);
    if (!batch)
        return;
    const uint32_t alpha = layout.colour & 0xFF000000u;
    for (size_t at = 0; at < length;) {
        const KivraLine line = MeasureLine(remapped, at, length, glyphs, layout, widescreen);
        // Each line is aligned by its own width, so lines of different length are centred or set
        // right one by one.
        float x = layout.horzAlign == 1 ? layout.xOffset - line.width * 0.5f
                  : layout.horzAlign == 2 ? layout.xOffset - line.width
                                          : layout.xOffset;
        for (size_t i = at; i < line.next; ++i) {
            const uint32_t c = uint32_t(remapped[i]);
            const uint32_t resolved = glyphs.Resolve(c);
            float uv[8] = {};
            float w = 0.0f, h = 0.0f;
            if (c != 10 && c != 13 && glyphs.Corners(resolved, uv)) {
                // The quad takes the glyph's width without tracking, which is added only to the
                // step to the next character.
                w = AdvanceOf(glyphs, resolved, 0.0f, widescreen);
                h = glyphs.Height(resolved);
            }
            // Cut at the box: the texture coordinates move by the same fraction.
            float x0 = std::max(x, left), x1 = std::min(x + w, right);
            float y0 = std::max(y, top), y1 = std::min(y + h, bottom);
            if (w <= 0.0f || h <= 0.0f || x1 < x0 || y1 < y0) {
                x0 = x1 = x;   // no area, the four corners still written
                y0 = y1 = y;
            }
            const float du = uv[6] - uv[0], dv = uv[3] - uv[1];
            // A glyph 20 wide whose left edge lies 5 outside the box loses a quarter of its width,
            // and its left texture coordinate moves by a quarter of the span. Without the test a
            // zero width would divide by zero.
            const float u0 = w > 0.0f ? uv[0] + du * (x0 - x) / w : uv[0];
            const float u1 = w > 0.0f ? uv[0] + du * (x1 - x) / w : uv[0];
            const float v0 = h > 0.0f ? uv[1] + dv * (y0 - y) / h : uv[1];
            const float v1 = h > 0.0f ? uv[1] + dv * (y1 - y) / h : uv[1];
            // Button pictures take white in place of the text colour and share only its alpha.
            const uint32_t colour = IsButton(resolved) ? (alpha | 0x00FFFFFFu) : layout.colour;
            uint32_t topColour = colour, bottomColour = colour;
            if (fades) {
                const auto fade = [&](float cornerY, uint32_t packed) {
                    if (fadeInZone > 0.0f && cornerY < fadeInEnd)
                        return (packed & 0x00FFFFFFu) | uint32_t(FadeAlpha(fadeInEnd - cornerY, fadeInZone)) << 24;
                    if (fadeOutZone > 0.0f && cornerY > fadeOutStart)
                        return (packed & 0x00FFFFFFu) | uint32_t(FadeAlpha(cornerY - fadeOutStart, fadeOutZone)) << 24;
                    return packed;
                };
                // The fade is worked out at the cut top and bottom edges and blended between them
                // across the quad.
                topColour = fade(y0, colour);
                bottomColour = fade(y1, colour);
            }
            const VintraMath::Vec4 p[4] = {corner(x0, y0), corner(x0, y1), corner(x1, y1), corner(x1, y0)};
            const D3DXVECTOR2 t[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
            const uint32_t colours[4] = {topColour, bottomColour, bottomColour, topColour};
            DrawQuad(p, t, colours);
            x += (c == 10 || c == 13) ? 0.0f : AdvanceOf(glyphs, resolved, layout.tracking, widescreen);
        }
        y += line.height;
        at = line.next;
    }
    DrawEnd(false, batch);
}

} // namespace Morvek
