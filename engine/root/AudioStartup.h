// What the engine hands the audio library: its callbacks for cue
// definitions, asset release, bank paths, cache copies and cue notices, and
// the start-up step that locks the mixer definitions and starts the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Morvek {

// (cue name CRC, out definition, out asset item): the catalog's cue item,
// loaded (its failure asset standing in) and locked; false with both cleared.
bool AudioCueDefLookup(uint32_t cueNameCrc, const void** outDefinition, void** outAsset);
void AudioAssetRelease(void* asset);                     // lowers the item's lock count; null is ignored
// True when the catalog lists an external pack of the bank's name whose line
// says "audio"; both buffers (260 bytes each) then get its path prefix.
bool AudioBankPathLookup(const char* bankName, char* directoryFile, char* payloadFile);
bool AudioCacheCopy(const char* path);                   // never called by the library
void AudioCueNotify(uint32_t cue, int32_t event, int32_t a, int32_t b);   // does nothing

constexpr size_t kAudioBankPathBytes = 260;

// Starts the audio library as the engine does while it creates its
// managers: the mixer and presets definitions, the settings {0, 0, 0, 1},
// the callbacks; then the mixer preset "Silence" at once, streaming as the
// option says and verbosity 1. The library's code.
// Without a mixer or presets file in the catalog the library starts on the
// least mixer: "Master" over the leaf "Default", with the presets "Silence"
// and "Default".
int32_t StartAudioLibrary(const char* dataRoot, const char* language, int targetPlatform, bool streaming);
// The same start with the caller's mixer and presets definitions.
int32_t StartAudioLibraryWithMixer(const char* dataRoot, const char* language, const void* mixer, const void* presets,
                                   bool streaming);

const char* MixerPresetsFile(int targetPlatform);        // "MixerPresets.PCDX.presets.xml" and the consoles' files

} // namespace Morvek
