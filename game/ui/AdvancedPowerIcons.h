// Which advanced power icons the HUD presentation shows while the player
// blocks: four switches written to the "UIContract" element only when they
// change from the values last pushed.
#pragma once

#include <cstdint>

namespace Kivra {
class CElement;
}

namespace Morvek {

// What the icons are decided from, gathered from the first player.
struct AdvancedPowerInputs {
    float health = 0.0f;            // the game component's meter
    bool iconsOption = false;       // the profile's advanced-power-icon option
    bool canRepulse = false, canThrow = false, canLightning = false;   // the power permissions
    uint8_t disabledMask = 0;       // 1 repulse, 2 thrown weapon, 4 maelstrom
    bool available = false;         // the advanced powers are available
    bool maelstrom = false;         // the maelstrom is available
};

// The cache: the last values of "advVurorPowers", "bGlaiveThrow",
// "bVurorRepulse" and "bMaelstrom", in this order. Writes go through
// `write` (the element's boolean attribute setter unless told).
using IconWriter = void (*)(Kivra::CElement* element, uint32_t id, bool value);
void UpdateAdvancedPowerIcons(Kivra::CElement* contract, bool cache[4], bool show, const AdvancedPowerInputs& in,
                              IconWriter write = nullptr);
void ResetAdvancedPowerIcons(Kivra::CElement* contract, bool cache[4], IconWriter write = nullptr);   // the element may be null

} // namespace Morvek
