// The UI tests' element trees: a new element of a kind from the runtime's
// hub, appended under its parent when it has one.
#pragma once

#include "ui_runtime/kernel/ElementHub.h"

namespace UITest {

inline Kivra::CElement* NewElement(Kivra::CElementHub& hub, uint32_t kind, Kivra::CElement* parent = nullptr)
{
    Kivra::CElement* element = hub.CreateElement(kind, nullptr, 0);
    if (parent) {
        Kivra::CElement::AppendChild(*parent, *element);
        Kivra::CElement::SetParentField(*element, parent->GetElementID());
    }
    return element;
}

} // namespace UITest
