#include "JovTech/System/UI/UIElementAccess.h"

#include "ui_runtime/kernel/ModelUtils.h"
#include "ui_runtime/kernel/Utf.h"

#include <cmath>
#include <limits>
#include <string>

namespace Morvek {

namespace {

constexpr uint32_t kNameId = GetKivraAttributeId("name");
constexpr uint32_t kGlobalActiveId = GetKivraAttributeId("globalactive");

} // namespace

bool UIElementHasAttribute(const Kivra::CElement* element, uint32_t id)
{
    return id != 0 && element->HasAttribute(id, true);
}

float UIGetElementFloat(const Kivra::CElement* element, uint32_t id, float defaultValue)
{
    float value = defaultValue;
    return element->ReadFloatAttribute(id, value, true) ? value : defaultValue;
}

int UIGetElementInt(const Kivra::CElement* element, uint32_t id, int defaultValue)
{
    // Attributes are stored as floats; a value beyond int's range (or not a
    // number) would make the conversion undefined, so it saturates instead.
    const float value = UIGetElementFloat(element, id, float(defaultValue));
    if (std::isnan(value))
        return defaultValue;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return int(value);
}

bool UIGetElementBool(const Kivra::CElement* element, uint32_t id, bool defaultValue)
{
    bool value = defaultValue;
    return element->ReadBoolAttribute(id, value, true) ? value : defaultValue;
}

const char* UIGetElementString(const Kivra::CElement* element, uint32_t id)
{
    const Kivra::AK_STRING* text = element->GetStringAttribute(id, nullptr, true);
    return text ? text->c_str() : "";
}

void UISetElementFloat(Kivra::CElement* element, uint32_t id, float value) { element->SetFloatAttribute(id, value); }
void UISetElementInt(Kivra::CElement* element, uint32_t id, int value) { element->SetFloatAttribute(id, float(value)); }
void UISetElementBool(Kivra::CElement* element, uint32_t id, bool value) { element->SetBoolAttribute(id, value); }
void UISetElementString(Kivra::CElement* element, uint32_t id, const char* text) { element->SetStringAttribute(id, text ? text : ""); }

void UISetElementWideString(Kivra::CElement* element, uint32_t id, const char32_t* text)
{
    if (!text)
        return;
    size_t length = 0;
    while (text[length])
        ++length;
    std::string utf8(length * 4 + 1, '\0');
    const uint32_t* source = reinterpret_cast<const uint32_t*>(text);
    uint8_t* target = reinterpret_cast<uint8_t*>(utf8.data());
    if (Kivra::Utf32ToUtf8(&source, source + length, &target, target + length * 4, Kivra::kStrictConversion) !=
        Kivra::kConversionOK)
        return;
    utf8.resize(size_t(target - reinterpret_cast<uint8_t*>(utf8.data())));
    element->SetStringAttribute(id, utf8.c_str());
}

void UISetPlaceholderText(Kivra::CElement* element, uint32_t id)
{
    if (!UIElementHasAttribute(element, id))
        return;
    UISetElementWideString(element, id, U"TEMP: Value1\nTEMP: Value2\nTEMP: Value3");
}

const char* UIGetElementName(const Kivra::CElement* element) { return UIGetElementString(element, kNameId); }
bool UIIsElementGlobalActive(const Kivra::CElement* element) { return UIGetElementBool(element, kGlobalActiveId, false); }

bool UIGetElementBounds(Kivra::CElement* element, float centre[4], float halfExtent[4])
{
    Kivra::CBBox box;
    if (!Kivra::GetHierarchyBBox(*element, true, box) || box.IsEmpty())
        return false;
    const float low[3] = {box.minimum.x, box.minimum.y, box.minimum.z};
    const float high[3] = {box.maximum.x, box.maximum.y, box.maximum.z};
    for (int i = 0; i < 3; ++i) {
        centre[i] = (low[i] + high[i]) * 0.5f;
        halfExtent[i] = (high[i] - low[i]) * 0.5f;
    }
    return true;
}

} // namespace Morvek
