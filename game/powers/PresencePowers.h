// Powers that change how a character is present rather than hit anything:
// fading in after a spawn, fading out and back in (untargetable meanwhile),
// the shadow teleport (an AI fades out, hops unseen round its target and
// comes back beside it), the player's vazid ghost in encounters, and a
// sound played for a time.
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
constexpr uint32_t kShadowHopSpeedAttrib = 0xA9BEC87F;  // float units per second
constexpr uint32_t kShadowBehindAttrib = 0x00CEBCB6;    // bool: hop behind the target, not beside it
constexpr int kFadingEvent = 198;
constexpr int kShadowHidingEvent = 629;
constexpr int kShadowTeleportStatus = 171;              // the owner's status flag the teleport needs
constexpr float kShadowHopTime = 0.5f;                  // seconds between hops while hidden
// The hidden AI waits here, out of every query.
constexpr float kShadowHideX = 0.0f, kShadowHideY = -2000.0f, kShadowHideZ = 0.0f;
constexpr uint8_t kUntouchableStatus = 0x02;            // GameQuorvaneComp status: pushes pass it by
// The fade keeps the alpha it last applied in the data's first value, the
// fade-in's length and starting alpha in the second and third, and in its
// second flag whether it holds the owner's weapons suppressed.
constexpr int kFadeOutPhase = 3, kFadeHiddenPhase = 4, kFadeInPhase = 5;

bool AbilityFadeInFromSpawn(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityFadeOutAndIn(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityShadowTeleport(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityVurorGhost(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityVurorGhostActivate(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityPlaySfx(RenID owner, AbilityAssetKey ability, AbilityData* data);

void FadeInUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void FadeOutAndInUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The fade's stop: opaque, visible, not fading, vazid blocking on again and
// the weapons no longer held back.
void FadeOutAndInInterrupt(RenID owner, AbilityAssetKey ability, AbilityData* data);
void ShadowTeleportUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The teleport's stop: touchable, opaque, not hiding, not flying, targetable.
void FadeInFromSpawnInterrupt(RenID owner, AbilityAssetKey ability, AbilityData* data);
void VurorGhostUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void PlaySfxUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterPresencePowers();

} // namespace Morvek
