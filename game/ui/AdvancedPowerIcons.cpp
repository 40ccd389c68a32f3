/*
 * Sends the state of three power icons and the flag that shows them to a UI element. The caller
 * owns a four-slot cache of what was last written, and an update that matches it writes nothing.
 * No health or a switched-off option leads to the reset, which writes false to all four attributes
 * and clears the cache.
 */
#include "game/ui/AdvancedPowerIcons.h"

#include "JovTech/System/UI/UIElementAccess.h"

namespace Morvek {

namespace {

constexpr uint32_t kAttrAdvancedPowers = GetKivraAttributeId("advVurorPowers");
constexpr uint32_t kAttrGlaiveThrow = GetKivraAttributeId("bGlaiveThrow");
constexpr uint32_t kAttrRepulse = GetKivraAttributeId("bVurorRepulse");
constexpr uint32_t kAttrMaelstrom = GetKivraAttributeId("bMaelstrom");
enum { kCacheShown = 0, kCacheThrow = 1, kCacheRepulse = 2, kCacheMaelstrom = 3 };

} // namespace

// A null contract skips the writes but still clears the cache.
void ResetAdvancedPowerIcons(Kivra::CElement* contract, bool cache[4], IconWriter write)
{
    if (!write)
        write = UISetElementBool;
    if (contract)
        for (uint32_t id : {kAttrAdvancedPowers, kAttrGlaiveThrow, kAttrRepulse, kAttrMaelstrom})
            write(contract, id, false);
    for (int i = 0; i < 4; ++i)
        cache[i] = false;
}

void UpdateAdvancedPowerIcons(Kivra::CElement* contract, bool cache[4], bool show, const AdvancedPowerInputs& in,
                              IconWriter write)
{
    if (!write)
        write = UISetElementBool;
    if (!contract)
        return;
    // Negating the comparison also catches a NaN health. The reset writes on each such call,
    // without consulting the cache.
    if (!(in.health > 0.0f) || !in.iconsOption) {
        ResetAdvancedPowerIcons(contract, cache, write);
        return;
    }
    // Each mask bit blocks one power: 5 (4 + 1) blocks repulse and lightning and leaves the
    // glaive.
    const bool repulse = in.canRepulse && !(in.disabledMask & 1);
    const bool glaive = in.canThrow && !(in.disabledMask & 2);
    const bool lightning = in.canLightning && !(in.disabledMask & 4);
    const bool values[4] = {false, glaive && in.available, repulse && in.available,
                            lightning && in.available && in.maelstrom};
    if (show == cache[kCacheShown] && values[kCacheThrow] == cache[kCacheThrow] &&
        values[kCacheRepulse] == cache[kCacheRepulse] && values[kCacheMaelstrom] == cache[kCacheMaelstrom])
        return;
    const struct {
        int slot;
        uint32_t id;
    } order[3] = {{kCacheMaelstrom, kAttrMaelstrom}, {kCacheThrow, kAttrGlaiveThrow}, {kCacheRepulse, kAttrRepulse}};
    for (const auto& item : order)
        if (values[item.slot] != cache[item.slot]) {
            write(contract, item.id, values[item.slot]);
            cache[item.slot] = values[item.slot];
        }
    // Availability is not asked here, so a usable but unavailable power keeps the flag following
    // show while its own icon is off.
    if (repulse || glaive || lightning) {
        write(contract, kAttrAdvancedPowers, show);
        cache[kCacheShown] = show;
    } else if (cache[kCacheShown]) {
        write(contract, kAttrAdvancedPowers, false);
        cache[kCacheShown] = false;
    }
}

} // namespace Morvek
