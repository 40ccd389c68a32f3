/*
 * Turns the attributes of a text element into drawable state and draws it with a UI font. Init
 * picks the font and the alignment, the small Update methods copy single attributes into the
 * layout and mark it dirty, and Update rebuilds what the dirty bits name: colour, transform, then
 * layout. Draw resolves a stale string, runs Update and draws the shadow before the text. The
 * measured size is written back to the element as attributes, so the presentation can read how
 * much room its text takes.
 */
#include "JovTech/System/UI/KivraCompText.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/UI/KivraRender.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/ModelUtils.h"
#include "ui_runtime/kernel/Utf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Morvek {

namespace {

using Kivra::CElement;
namespace TextSlot = Kivra::Attr::Text;

constexpr uint32_t kUppercaseId = GetKivraAttributeId("uppercase");
constexpr uint32_t kShadowId = GetKivraAttributeId("shadow");
constexpr uint32_t kShadowColorId = GetKivraAttributeId("shadowColor");
constexpr uint32_t kShadowOffsetIds[3] = {GetKivraAttributeId("shadowOffsetX"), GetKivraAttributeId("shadowOffsetY"),
                                          GetKivraAttributeId("shadowOffsetZ")};
constexpr uint32_t kFadeTopId = GetKivraAttributeId("fadeTop");
constexpr uint32_t kFadeBottomId = GetKivraAttributeId("fadeBottom");
constexpr uint32_t kExtentXId = GetKivraAttributeId("extentX");
constexpr uint32_t kExtentYId = GetKivraAttributeId("extentY");
constexpr uint32_t kBoxWidthOutId = GetKivraAttributeId("__AKTextBBWidth");
constexpr uint32_t kBoxHeightOutId = GetKivraAttributeId("__AKTextBBHeight");
constexpr uint32_t kRotationId = GetKivraAttributeId("rotation");

// A UTF-8 text never holds more code points than bytes, so a buffer of one entry per byte, plus
// one, is large enough. Null gives an empty string.
std::wstring TextFromUtf8(const char* text)
{
    std::wstring out;
    if (!text)
        return out;
    const auto* source = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = source + std::strlen(text);
    std::vector<uint32_t> wide(size_t(end - source) + 1);
    uint32_t* target = wide.data();
    Kivra::Utf8ToUtf32(&source, end, &target, wide.data() + wide.size(), Kivra::kLenientConversion);
    for (const uint32_t* c = wide.data(); c < target; ++c)
        out.push_back(wchar_t(*c));
    return out;
}

uint32_t PackRgba(float r, float g, float b, float a)
{
    return PackColour(VintraMath::Vec4(r, g, b, a));
}

// Falls back to 1280 x 720 without a device or while the back buffer has no area, so callers can
// divide by the height.
void BackBuffer(int* width, int* height)
{
    Device* device = Device::Instance();
    *width = device ? int(device->GetBackBufferWidth()) : 1280;
    *height = device ? int(device->GetBackBufferHeight()) : 720;
    if (*width <= 0 || *height <= 0) {
        *width = 1280;
        *height = 720;
    }
}

// An argument's text: a boolean as a word, an integer with %d, a float with
// %.2f, a text as it is; false when the element has no such argument.
bool ArgumentText(const CElement* element, int digit, std::wstring* out)
{
    // The digit is 1 to 9, so the name is at most "arg9" and fits the buffer.
    char name[8];
    std::snprintf(name, sizeof name, "arg%d", digit);
    const uint32_t id = GetKivraAttributeId(name);
    char buffer[64];
    switch (element->GetAttributeType(id, true)) {
    case Kivra::BOOLEAN: {
        bool value = false;
        element->ReadBoolAttribute(id, value, true);
        *out = value ? L"true" : L"false";
        return true;
    }
    case Kivra::INT8: case Kivra::INT16: case Kivra::INT32: case Kivra::UINT8: case Kivra::UINT16: case Kivra::UINT32:
        std::snprintf(buffer, sizeof buffer, "%d", int(KivraElementNumber(element, id, 0.0f)));
        *out = TextFromUtf8(buffer);
        return true;
    case Kivra::FLOAT:
        std::snprintf(buffer, sizeof buffer, "%.2f", double(KivraElementNumber(element, id, 0.0f)));
        *out = TextFromUtf8(buffer);
        return true;
    case Kivra::STRING:
        *out = TextFromUtf8(UIGetElementString(element, id));
        return true;
    default:
        return false;
    }
}

} // namespace

float KivraElementNumber(const CElement* element, uint32_t id, float defaultValue)
{
    if (!element)
        return defaultValue;
    // Reads into a variable of exactly the stored type, which the caller's dummy argument selects,
    // and converts to float afterwards. A failed read gives the default.
    const auto read = [&](auto value) {
        return element->ReadAttribute(id, value, true) ? float(value) : defaultValue;
    };
    switch (element->GetAttributeType(id, true)) {
    case Kivra::BOOLEAN: return read(bool{});
    case Kivra::INT8: return read(int8_t{});
    case Kivra::INT16: return read(int16_t{});
    case Kivra::INT32: return read(int32_t{});
    case Kivra::UINT8: return read(uint8_t{});
    case Kivra::UINT16: return read(uint16_t{});
    case Kivra::UINT32: return read(uint32_t{});
    case Kivra::FLOAT: return read(float{});
    default: return defaultValue;
    }
}

bool KivraElementHas(const CElement* element, uint32_t id) { return element && element->HasAttribute(id, true); }

// The order matters: the alignment goes into the layout first, and the font must be chosen before
// the shadow is scaled. The string itself is not resolved here; that is UpdateText's work.
void KivraCompText::Init(CElement* element, KivraFontManager& fonts)
{
    dirty = kDirtyAll;
    layout.horzAlign = int32_t(KivraElementNumber(element, TextSlot::horzalign, 0.0f));
    layout.vertAlign = int32_t(KivraElementNumber(element, TextSlot::vertalign, 0.0f));
    const int style = int(KivraElementNumber(element, TextSlot::renderstyle, 0.0f));
    // Render styles 1 and 2 place the text in the scene, the others in pixels. UpdateTransform
    // makes the same split, so the two must agree.
    layout.screenSpace = style != 1 && style != 2;
    SelectFont(element, fonts);
    layout.layer = fonts.drawLayer;
    shadowOn = KivraElementHas(element, kShadowId);
    if (shadowOn && font) {
        // Shadow offsets are fractions of the height of a one-space line. With a height of 20, the
        // default x offset of -0.1 moves the shadow by -2 units.
        float w = 0.0f, h = 0.0f;
        if (fonts.MeasureText(font, &w, &h, L" ", layout))
            shadowScale = h;
    }
}

// Builds the font's name from family and rounded size, with underscores for spaces: "Eurostile LT
// Std" at 14 becomes "Eurostile_LT_Std14". A missing size counts as 12.
void KivraCompText::SelectFont(CElement* element, KivraFontManager& fonts)
{
    const char* family = UIGetElementString(element, TextSlot::font);
    const float size = KivraElementHas(element, TextSlot::size) ? KivraElementNumber(element, TextSlot::size, 12.0f) : 12.0f;
    char name[260];
    std::snprintf(name, sizeof name, "%s%.0f", family, double(size));
    for (char* c = name; *c; ++c)
        if (*c == ' ')
            *c = '_';
    font = fonts.GetFont(name, false);
}

// The attribute is first tried as a string id in the region's table and taken as literal text only
// if the table has no entry. Arguments go in after that, so localised strings can use them too,
// and the upper-casing comes last and covers the inserted values as well.
void KivraCompText::UpdateText(CElement* element)
{
    static const uint32_t kPressStart = RegionManager::StringId("MENU_FRONTEND_PRESSSTART");
    const char* source = UIGetElementString(element, TextSlot::textstring);
    const RegionManager* region = gpRegionManager;
    bool resolved = false;
    if (region) {
        const uint32_t id = RegionManager::StringId(source);
        // This one id yields an empty text whatever the table holds for it.
        if (id == kPressStart) {
            text.clear();
            resolved = true;
        } else if (const wchar_t* localised = region->LookupString(id, nullptr)) {
            text = localised;
            resolved = true;
        }
    }
    if (!resolved) {
        text = TextFromUtf8(source);
        if (region)
            region->ReplaceGlyphTokens(text);
    }
    // "$1" to "$9": the element's arguments; "$$" is one "$". An inserted
    // value is never scanned again.
    for (size_t at = 0; (at = text.find(L'$', at)) != std::wstring::npos;) {
        // A "$" at the very end has no partner character and stays as it is.
        if (at + 1 >= text.size())
            break;
        const wchar_t next = text[at + 1];
        if (next >= L'1' && next <= L'9') {
            std::wstring value;
            // A missing argument becomes an empty text, so "Level $1" without arg1 reads "Level ".
            if (!ArgumentText(element, int(next - L'0'), &value))
                value.clear();
            text.replace(at, 2, value);
            at += value.size();
        } else if (next == L'$') {
            // One "$" is dropped and the search goes on behind the other, so "$$1" ends as the
            // literal "$1" and is not taken for an argument.
            text.erase(at + 1, 1);
            at += 1;
        } else {
            at += 1;
        }
    }
    // Upper case is the default: an element without the attribute is converted, and only a value
    // below 0.5 keeps the letters as written.
    if (KivraElementNumber(element, kUppercaseId, 1.0f) >= 0.5f)
        RegionManager::WideStringToUpper(text);
    // The new string has a new size, so the layout is marked for measuring again.
    textStale = false;
    dirty |= kDirtyLayout;
}

void KivraCompText::UpdateFade(CElement* element)
{
    layout.fadeTop = KivraElementNumber(element, kFadeTopId, 0.0f);
    layout.fadeBottom = KivraElementNumber(element, kFadeBottomId, 0.0f);
    dirty |= kDirtyLayout;
}

// Scrolling forward moves the text back, hence the minus signs: a vertscroll of 30 lifts the lines
// by 30 units.
void KivraCompText::UpdateScroll(CElement* element)
{
    layout.xOffset = -KivraElementNumber(element, TextSlot::horzscroll, 0.0f);
    layout.yOffset = -KivraElementNumber(element, TextSlot::vertscroll, 0.0f);
    dirty |= kDirtyLayout;
}

void KivraCompText::UpdateTracking(CElement* element)
{
    layout.tracking = KivraElementNumber(element, TextSlot::tracking, 0.0f);
    dirty |= kDirtyLayout;
}

void KivraCompText::UpdateLeading(CElement* element)
{
    layout.leading = KivraElementNumber(element, TextSlot::leading, 0.0f);
    dirty |= kDirtyLayout;
}

// The flag alone does not wrap. The font code breaks lines only when the box flag, set by
// UpdateLayout, is there as well.
void KivraCompText::UpdateWordWrap(CElement* element)
{
    if (KivraElementNumber(element, TextSlot::wordwrap, 0.0f) != 0.0f)
        layout.flags |= KivraTextLayout::kWordWrap;
    else
        layout.flags &= ~uint32_t(KivraTextLayout::kWordWrap);
    dirty |= kDirtyLayout;
}

void KivraCompText::UpdateColour(CElement* element)
{
    Kivra::SColorValue colour{255, 255, 255, 255};
    element->ReadColorAttribute(TextSlot::textcolor, colour, true);
    // The opacity down the tree, its cache made again after a change dropped it.
    const float opacity = Kivra::GetGlobalOpacity(*element);
    // The alpha is the opacity inherited through the element tree; only red, green and blue come
    // from the text colour.
    layout.colour = layout.colour2 = PackRgba(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, opacity);
    if (shadowOn) {
        Kivra::SColorValue shade{0, 0, 0, 255};
        element->ReadColorAttribute(kShadowColorId, shade, true);
        const float strength = KivraElementNumber(element, kShadowId, 1.0f);
        // The shadow's strength scales the inherited opacity, so 0.5 under an opacity of 0.5 gives
        // an alpha of 0.25.
        shadowColour = PackRgba(shade.r / 255.0f, shade.g / 255.0f, shade.b / 255.0f, opacity * strength);
        for (int i = 0; i < 3; ++i)
            if (KivraElementHas(element, kShadowOffsetIds[i]))
                shadowOffset[i] = KivraElementNumber(element, kShadowOffsetIds[i], shadowOffset[i]);
    }
}

// Style 2 takes the element's global matrix whole, style 1 keeps its position but turns with the
// camera, and the others become a pixel position with the element's own z rotation.
void KivraCompText::UpdateTransform(CElement* element, const KivraRender& render)
{
    dirty &= ~uint32_t(kDirtyTransform);
    Kivra::SVector3Value rotation{};
    element->ReadVectorAttribute(kRotationId, rotation, true);
    VintraMath::Mat44 r;
    // The attribute is in degrees; the factor is pi / 180.
    const float angle = rotation.z * 0.017453292f, c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    const Kivra::SMatrixValue global = element->GetGlobalTransform();
    const int style = int(KivraElementNumber(element, TextSlot::renderstyle, 0.0f));
    if (style == 2) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                matrix.m[i][j] = global.m[i][j];
        return;
    }
    if (style == 1) {
        // The camera's matrix brings its own translation along, so the fourth row is overwritten
        // with the element's position afterwards.
        VintraMath::Mat44Mul(matrix, r, render.GetCameraTransform());
        matrix.m[3][0] = global.m[3][0];
        matrix.m[3][1] = global.m[3][1];
        matrix.m[3][2] = global.m[3][2];
        matrix.m[3][3] = 1.0f;
        return;
    }
    // On screen: the position through the UI's view-projection to pixels.
    int width = 0, height = 0;
    BackBuffer(&width, &height);
    alignas(16) const float position[4] = {global.m[3][0], global.m[3][1], global.m[3][2], 1.0f};
    alignas(16) float clip[4];
    VintraMath::Mat44MulVec4(clip, render.GetViewProjection(), position);
    matrix = r;
    // A zero w cannot be divided by, so the position is then left as the rotation matrix has it.
    if (clip[3] != 0.0f) {
        // Clip space runs from -1 to 1 with y upwards, pixels from 0 with y downwards. On a 1280 x
        // 720 buffer the centre, 0 and 0, lands at 640 and 360.
        matrix.m[3][0] = (clip[0] / clip[3] + 1.0f) * 0.5f * float(width);
        matrix.m[3][1] = (1.0f - clip[1] / clip[3]) * 0.5f * float(height);
    }
    matrix.m[3][2] = 0.0f;
    matrix.m[3][3] = 1.0f;
}

// The aspect steps add up. At 1024 x 768 the aspect is 1.33, so the width is scaled by 0.8 x 1.1 x
// 1.15 = 1.012 and the height by 1.067 x 1.2 = 1.28; the last step applies only below 1.3.
void KivraCompText::ScaleExtent(float width, float height, int backWidth, int backHeight, float* outWidth,
                                float* outHeight)
{
    width *= float(backWidth) / 1280.0f;
    height *= float(backHeight) / 720.0f;
    const float aspect = backHeight > 0 ? float(backWidth) / float(backHeight) : 16.0f / 9.0f;
    if (aspect < 1.7f)
        width *= 1.1f;
    if (aspect < 1.5f) {
        width *= 1.15f;
        height *= 1.2f;
    }
    if (aspect < 1.3f)
        width *= 1.15f;
    *outWidth = width;
    *outHeight = height;
}

// Without a usable font the element's extent attributes keep their former values.
void KivraCompText::UpdateExtent(CElement* element, const KivraFontManager& fonts, bool writeBounds)
{
    float w = 0.0f, h = 0.0f;
    if (!font || !fonts.MeasureText(font, &w, &h, text.c_str(), layout))
        return;
    int width = 0, height = 0;
    BackBuffer(&width, &height);
    float extentX = 0.0f, extentY = 0.0f;
    ScaleExtent(w, h, width, height, &extentX, &extentY);
    UISetElementFloat(element, kExtentXId, extentX);
    UISetElementFloat(element, kExtentYId, extentY);
    if (writeBounds) {
        UISetElementFloat(element, kBoxWidthOutId, extentX);
        UISetElementFloat(element, kBoxHeightOutId, extentY);
    }
}

void KivraCompText::UpdateLayout(CElement* element, const KivraFontManager& fonts)
{
    dirty &= ~uint32_t(kDirtyLayout);
    // Text type 1 has a box whose sides are fractions of 1280 x 720, so a boxwidth of 0.5 is 640
    // units. Box and flag must be set before UpdateExtent, since measuring wraps the lines by
    // them.
    if (KivraElementNumber(element, TextSlot::texttype, 0.0f) == 1.0f) {
        layout.boxWidth = 1280.0f * KivraElementNumber(element, TextSlot::boxwidth, 0.0f);
        layout.boxHeight = 720.0f * KivraElementNumber(element, TextSlot::boxheight, 0.0f);
        layout.flags |= KivraTextLayout::kUseBox;
        UISetElementFloat(element, kBoxWidthOutId, layout.boxWidth);
        UISetElementFloat(element, kBoxHeightOutId, layout.boxHeight);
        UpdateExtent(element, fonts, false);
        return;
    }
    layout.boxWidth = layout.boxHeight = 0.0f;
    layout.flags &= ~uint32_t(KivraTextLayout::kUseBox);
    // Without a box the measured extent itself serves as the bounding box, so it is written to
    // both pairs of attributes.
    UpdateExtent(element, fonts, true);
}

void KivraCompText::Update(CElement* element, const KivraRender& render)
{
    if (dirty & kDirtyColour) {
        dirty &= ~uint32_t(kDirtyColour);
        UpdateColour(element);
    }
    // Except in style 2 the result depends on the camera or the view-projection, which can move
    // without a change to the element, so it is worked out on each call.
    if (int(KivraElementNumber(element, TextSlot::renderstyle, 0.0f)) != 2)
        dirty |= kDirtyTransform;
    if (dirty & kDirtyTransform)
        UpdateTransform(element, render);
    if (dirty & kDirtyLayout)
        UpdateLayout(element, render.GetFontManager());
}

void KivraCompText::Draw(CElement* element, const KivraRender& render)
{
    if (!font)
        return;
    // This must come before Update: a new string marks the layout dirty, and Update then measures
    // it in the same draw.
    if (textStale)
        UpdateText(element);
    // An opacity set on the text, or on an element above it, reaches no
    // trigger of the text's own: its colour is read each time it draws.
    dirty |= kDirtyTransform | kDirtyColour;
    Update(element, render);
    const KivraFontManager& fonts = render.GetFontManager();
    if (shadowOn) {
        KivraTextLayout shadow = layout;
        shadow.colour = shadow.colour2 = shadowColour;
        // The w of 0 lets the matrix rotate and scale the offset without adding its translation,
        // which the shifted matrix already contains.
        alignas(16) const float offset[4] = {shadowOffset[0] * shadowScale, shadowOffset[1] * shadowScale,
                                             shadowOffset[2] * shadowScale, 0.0f};
        alignas(16) float moved[4];
        VintraMath::Mat44MulVec4(moved, matrix, offset);
        VintraMath::Mat44 shifted = matrix;
        for (int i = 0; i < 3; ++i)
            shifted.m[3][i] += moved[i];
        DrawSetMatrix(shifted);
        fonts.DrawText(font, text.c_str(), shadow);
    }
    // The text follows its shadow so that it is drawn over it, with the unshifted matrix set
    // again.
    DrawSetMatrix(matrix);
    fonts.DrawText(font, text.c_str(), layout);
}

} // namespace Morvek
