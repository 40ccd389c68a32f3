// Powers that change how a character is present rather than hit anything:
// fading in after a spawn, fading out and back in (untargetable meanwhile),
// the player's vazid ghost in encounters, and a sound played for a time.
// Each start answers false when the ability manager refuses its timer, and
// undoes what it began. RegisterPresencePowers puts the starts in the
// function table.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

// Ability attributes (by name CRC).
constexpr uint32_t kFadeOutTimeAttrib = 0xAC3120A7;     // float seconds
constexpr uint32_t kFadeHiddenTimeAttrib = 0x9A319E76;  // float seconds spent invisible
constexpr uint32_t kFadeInTimeAttrib = 0x5980EB09;      // float seconds
constexpr uint32_t kGhostEffectAttrib = 0xDCCEE821;     // int effect hook while the ghost lasts
constexpr uint32_t kGhostDurationAttrib = 0x553E2AFA;   // float seconds
constexpr uint32_t kSoundCueAttrib = 0xE6643F4E;        // int cue
constexpr uint32_t kSoundStopTimeAttrib = 0x7DFC446F;   // float seconds; 0 or less: never stopped
constexpr int kFadingEvent = 198;
constexpr uint8_t kUntouchableStatus = 0x02;            // GameQuorvaneComp status: pushes pass it by
// The fade keeps the alpha it last applied in the data's first value, and
// in its second flag whether it holds the owner's weapons suppressed.
constexpr int kFadeOutPhase = 3, kFadeHiddenPhase = 4, kFadeInPhase = 5;

bool AbilityFadeInFromSpawn(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityFadeOutAndIn(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityVurorGhost(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityVurorGhostActivate(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityPlaySfx(RenID owner, AbilityAssetKey ability, AbilityData* data);

void FadeInUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void FadeOutAndInUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The fade's stop: opaque, visible, not fading, vazid blocking on again and
// the weapons no longer held back.
void FadeOutAndInInterrupt(RenID owner, AbilityAssetKey ability, AbilityData* data);
void VurorGhostUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void PlaySfxUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterPresencePowers();

} // namespace Morvek
