// The audio library's vocabulary in the data-definition system: the symbol
// maps and definition types of cues, the mixer and mixer presets, and the
// cue, mixer and presets asset types that load as those definitions.
#pragma once

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

// Registers the maps and types when forced or while "DT_TONVEL_CUE" is not
// known yet; works whether or not the library is started.
void TonvelRegisterDefinitionTypes(bool force);

// What the definition system gives a cue definition's open fields.
constexpr int kTonvelCueDefaultPriority = 80;
constexpr float kTonvelCueDefaultMinDistance = 25.0f;
constexpr float kTonvelCueDefaultMaxDistance = 50.0f;

} // namespace Morvek

namespace Tonvel {

// The values of the "TonvelNodes" map the cue layer tests.
enum NodeType : int32_t {
    kNodeNoSound = 0,
    kNodeSample = 1,
    kNodeCueSource = 2,
    kNodeRandomizer = 3,
    kNodeShuffler = 4,
    kNodeSequencer = 5,
    kNodeLoop = 6,
    kNodeSum = 7,
    kNodeVolumeAdjust = 8,
    kNodePitchAdjust = 9,
    kNodePan = 10,
    kNodeSelect = 11,
};

// The cue definition a loaded catalog item holds; null for an item that is
// not loaded or is no cue definition.
const DefTonvelCue* CueDefinitionOfItem(const AssetCatalogItem* item);
// The loaded definition of the catalog's cue of that name CRC; null when
// the catalog has none, has not loaded it, or holds a failure asset for it.
const DefTonvelCue* CueDefinitionOfName(uint32_t cueNameCrc);

} // namespace Tonvel
