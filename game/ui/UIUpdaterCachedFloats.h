// What the game's contract updaters share: the cached float writes that
// keep an unchanged value off the element, the count of attribute writes
// the heads-up display makes, and the input the updaters read.
#pragma once

#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/UIHooks.h"

#include <cstdint>

namespace Morvek {

// Attribute writes made by the game's updaters since program start (the
// benchmark and tests read it).
uint64_t& UIUpdaterWriteCount();

inline void UIUpdaterSetFloat(Kivra::CElement* element, uint32_t id, float value)
{
    ++UIUpdaterWriteCount();
    UISetElementFloat(element, id, value);
}
inline void UIUpdaterSetBool(Kivra::CElement* element, uint32_t id, bool value)
{
    ++UIUpdaterWriteCount();
    UISetElementBool(element, id, value);
}
inline void UIUpdaterSetString(Kivra::CElement* element, uint32_t id, const char* text)
{
    ++UIUpdaterWriteCount();
    UISetElementString(element, id, text);
}

// N float attributes written only when their value changed since the last
// write. The comparison is for inequality, so a NaN is written every time;
// an entry whose id is 0 keeps its value and writes nothing.
template <unsigned N>
class UIUpdaterCachedFloats : public UIUpdater {
public:
    struct Entry {
        uint32_t id = 0;
        float value = 0.0f;
    };

    void CachedWrite(Kivra::CElement* element, unsigned index, float value)
    {
        Entry& entry = mEntries[index];
        if (!(value != entry.value))
            return;
        entry.value = value;
        if (entry.id != 0)
            UIUpdaterSetFloat(element, entry.id, value);
    }
    const Entry& GetEntry(unsigned index) const { return mEntries[index]; }

protected:
    Entry mEntries[N];
};

// The input actions the updaters query, by action name CRC, for a
// controller. The engine's input by default; tests install a table.
struct UIUpdaterInput {
    bool (*actionState)(uint32_t action, int controller) = nullptr;
    float (*actionAxis)(uint32_t action, int controller) = nullptr;
};
UIUpdaterInput& GetUIUpdaterInput();

} // namespace Morvek
