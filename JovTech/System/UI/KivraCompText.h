// A text element's component: the element's attributes turned into a
// string, a layout, a transform, a colour and a shadow, drawn with the UI
// fonts. The render adapter owns the components and draws them.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/System/UI/KivraFont.h"

#include <cstdint>
#include <string>

namespace Kivra {
class CElement;
}

namespace Morvek {

class KivraRender;

class KivraCompText {
public:
    enum Dirty : uint32_t {
        kDirtyPosition = 1,
        kDirtyRotation = 2,
        kDirtyScale = 4,
        kDirtyTransform = 7,
        kDirtyLayout = 8,
        kDirtyColour = 0x10,
        kDirtyAll = 0x7FFFFFFF,
    };

    void Init(Kivra::CElement* element, KivraFontManager& fonts);
    void SelectFont(Kivra::CElement* element, KivraFontManager& fonts);
    void UpdateText(Kivra::CElement* element);
    void UpdateFade(Kivra::CElement* element);
    void UpdateScroll(Kivra::CElement* element);
    void UpdateTracking(Kivra::CElement* element);
    void UpdateLeading(Kivra::CElement* element);
    void UpdateWordWrap(Kivra::CElement* element);
    void Update(Kivra::CElement* element, const KivraRender& render);
    void Draw(Kivra::CElement* element, const KivraRender& render);

    // The measured extent in the presentation's 1280 x 720 units for a
    // back buffer of the given size, as the presentations expect it.
    static void ScaleExtent(float width, float height, int backWidth, int backHeight, float* outWidth,
                            float* outHeight);

    KivraFont* font = nullptr;
    uint32_t dirty = kDirtyAll;
    KivraTextLayout layout;
    bool shadowOn = false;
    float shadowOffset[3] = {-0.1f, 0.1f, 0.01f};
    float shadowScale = 16.0f;
    uint32_t shadowColour = 0xFF000000u;
    VintraMath::Mat44 matrix;
    std::wstring text;
    bool textStale = false;   // the strings changed: resolve the text again before drawing

private:
    void UpdateColour(Kivra::CElement* element);
    void UpdateTransform(Kivra::CElement* element, const KivraRender& render);
    void UpdateLayout(Kivra::CElement* element, const KivraFontManager& fonts);
    void UpdateExtent(Kivra::CElement* element, const KivraFontManager& fonts, bool writeBounds);
};

// Reads a number attribute of the element itself whatever its stored type
// (boolean, integer or float); the default when it is absent or not a number.
float KivraElementNumber(const Kivra::CElement* element, uint32_t id, float defaultValue);
bool KivraElementHas(const Kivra::CElement* element, uint32_t id);

} // namespace Morvek
