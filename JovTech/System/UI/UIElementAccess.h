// The element access every updater and processor reads and writes element
// attributes with: the element's own values only, never its parents'.
// Callers check the element for null; a missing attribute gives the default.
#pragma once

#include "ui_runtime/kernel/Element.h"

#include <cstdint>

namespace Morvek {

// The UI runtime's attribute id of a name; every attribute the game touches goes by it.
constexpr uint32_t GetKivraAttributeId(const char* name) { return Kivra::HashAttributeName(name); }

bool UIElementHasAttribute(const Kivra::CElement* element, uint32_t id);   // false for id 0
float UIGetElementFloat(const Kivra::CElement* element, uint32_t id, float defaultValue);
int UIGetElementInt(const Kivra::CElement* element, uint32_t id, int defaultValue);   // truncated toward zero
bool UIGetElementBool(const Kivra::CElement* element, uint32_t id, bool defaultValue);
const char* UIGetElementString(const Kivra::CElement* element, uint32_t id);   // "" when unset
void UISetElementFloat(Kivra::CElement* element, uint32_t id, float value);
void UISetElementInt(Kivra::CElement* element, uint32_t id, int value);   // as a float
void UISetElementBool(Kivra::CElement* element, uint32_t id, bool value);
void UISetElementString(Kivra::CElement* element, uint32_t id, const char* text);
void UISetElementWideString(Kivra::CElement* element, uint32_t id, const char32_t* text);   // nothing when it does not convert
void UISetPlaceholderText(Kivra::CElement* element, uint32_t id);   // only an attribute the element has
const char* UIGetElementName(const Kivra::CElement* element);
bool UIIsElementGlobalActive(const Kivra::CElement* element);   // false when unset
// The box of the element and its descendants in the scene: its centre and
// half-extent into the first three floats of each (the fourth stay as they
// were); false when nothing under it has geometry.
bool UIGetElementBounds(Kivra::CElement* element, float centre[4], float halfExtent[4]);

} // namespace Morvek
