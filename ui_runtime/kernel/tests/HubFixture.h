// A hub of its own for each test, and an attribute trigger that records
// every change it hears as (element, slot).
#pragma once

#include "ui_runtime/kernel/ElementHub.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace KivraTest {

class HubTest : public testing::Test {
protected:
    Kivra::CElement* Make(uint32_t kindId) { return hub.CreateElement(kindId, nullptr, 1); }
    // Hears the slot on every kind that derives from the given one.
    void Record(uint32_t kindId, Kivra::AttributeId slot) { hub.RegisterTrigger(kindId, slot, &trigger); }

    static bool OnChange(Kivra::CElement* element, Kivra::AttributeId& slot, uintptr_t user)
    {
        reinterpret_cast<HubTest*>(user)->heard.emplace_back(element, slot);
        return true;
    }

    Kivra::CElementHub hub;
    Kivra::CElementAttributeTrigger trigger{&HubTest::OnChange, reinterpret_cast<uintptr_t>(this)};
    std::vector<std::pair<Kivra::CElement*, Kivra::AttributeId>> heard;
};

} // namespace KivraTest
