// What an AI takes from its data when it starts: the shield that drags
// breakable objects out of its way as it moves, the in-signals its switches
// raise, the hit reactions a no-hit-reaction window keeps it from playing,
// and the lightning it wears; and their end when it is recycled.

#include "game/ai/AIComp.h"

#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/locomotion/MoveSetSignals.h"

#include "engine/entity/Ren.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxManager.h"
#include "physics/PhysicsComp.h"
#include "simulation/destruction/DMMShield.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <algorithm>

namespace Morvek {

namespace {

constexpr uint32_t kAIShieldAttrib = 0xC18CC8EE;      // Boolean: it has a shield
constexpr uint32_t kAINoHitReactAttrib = 0xF3A0AEC8;  // the name's CRC of a no-hit-reaction window
constexpr uint32_t kAILightningAttrib = 0xF5DF47E3;   // string: the lightning it wears
constexpr uint32_t kCharacterLightningAttrib = 0xEF637A13;   // definition: where a character's lightning runs

// Boolean switches and the in-signal each raises.
struct StartUpSwitch {
    uint32_t attrib;
    int signal;
};
constexpr StartUpSwitch kStartUpSwitches[] = {
    {0x3A117BED, kIn_Spawned},
    {0xE9B6797A, kIn_NoElectricCollapse},
    {0x83B9CE0E, kIn_CanAbsorbElectric},
    {0x76B89177, kIn_NoVurizizeAfterKnockdown},
};

// The no-hit-reaction windows by the CRC of their names.
struct NoHitReactWindow {
    uint32_t nameCrc;
    int window;
};
constexpr NoHitReactWindow kNoHitReactWindows[] = {
    {0x1C0A1392, kWindow_NoHitReactToMediumDamage},
    {0x2BFE0E24, kWindow_NoHitReactToHeavyDamage},
    {0x6FA6786B, kWindow_NoHitReactToFlinchDamage},
    {0xFAE7A67B, kWindow_NoHitReactToLightDamage},
};

// The no-hit-reaction window the AI's data names; -1 for none.
int NamedNoHitReactWindow(RenID ren)
{
    const uint32_t name = uint32_t(RenAttribGetInt(ren, kAINoHitReactAttrib));
    const auto entry = std::find_if(std::begin(kNoHitReactWindows), std::end(kNoHitReactWindows),
                                    [&](const NoHitReactWindow& w) { return w.nameCrc == name; });
    return entry != std::end(kNoHitReactWindows) ? entry->window : -1;
}

// Opens or closes that window, after which the game component shows what it allows.
void SetNamedNoHitReactWindow(RenID ren, EventComp* events, bool open)
{
    const int window = NamedNoHitReactWindow(ren);
    if (!events || window < 0)
        return;
    events->SetCountedFlag(window, open);
    if (GameQuorvaneComp* game = GetGameQuorvaneComp(ren))
        game->UpdateNoHitReactionEffect();
}

} // namespace

// Measured from the physics bounds: their height, the width along x, and
// the drag shape's fixed proportions.
void AIComp::SetUpShield()
{
    shield.reset();
    if (!RenAttribGetBoolean(renID, kAIShieldAttrib))
        return;
    const Ren* record = RenGetRecord(renID);
    VintraMath::Vec4 lo, hi;
    if (!record || !record->physics || !record->physics->GetAabb(lo, hi))
        return;
    const float height = hi.y - lo.y;
    shield = std::make_unique<DMMShield>();
    shield->Configure(height, hi.x - lo.x, height * 0.5f, 2.0f * height, 0.3f, 0.5f, 1.0f, renID);
}

void AIComp::ApplyStartUpAttributes()
{
    EventComp* events = EventsOf(renID);
    for (const StartUpSwitch& s : kStartUpSwitches)
        if (events && RenAttribGetBoolean(renID, s.attrib))
            events->SetEvent(s.signal, true, EventComp::kHeld);
    // A window that keeps it from reacting to a kind of damage, held open
    // for as long as it lives.
    SetNamedNoHitReactWindow(renID, events, true);
    // The lightning it wears runs where its character's lightning runs,
    // each run with the lightning its attribute names.
    const char* lightning = RenAttribGetString(renID, kAILightningAttrib);
    if (gpVfxManager && lightning && *lightning) {
        gpVfxManager->StopLightningOnRens(renID, nullptr);
        if (const auto* def = reinterpret_cast<const CharcterLightningDef*>(RenAttribGet(renID, kCharacterLightningAttrib, 0)))
            gpVfxManager->StartLightningOnCharcter(renID, def, false, AssetCatalog::AssetNameCrc(lightning, false));
    }
}

void AIComp::EndStartUpEffects()
{
    if (shield)
        shield->ReleaseAll();
    // Its next life opens the window again.
    SetNamedNoHitReactWindow(renID, EventsOf(renID), false);
    const char* lightning = RenAttribGetString(renID, kAILightningAttrib);
    if (gpVfxManager && lightning && *lightning)
        gpVfxManager->StopLightningOnRens(renID, nullptr);
}

} // namespace Morvek
