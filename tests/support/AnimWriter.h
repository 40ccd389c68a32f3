#pragma once
// Animation clips for tests and data tools: clip blocks with tracks in every
// key-time kind and key encoding, the containers the catalog's loader reads
// (bare, with the outer header, packed, padded) in either byte order, and a
// readable text description of a clip (tools/animwrite).

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AnimWrite {

struct Track {
    uint32_t boneCrc = 0;
    uint16_t format = 0x4311;             // format word: time kind, channels, encodings
    std::vector<double> times;            // frame numbers (8/16-bit kinds) or seconds (float kind)
    std::vector<VintraMath::TQPair> keys; // values the encoder quantises as the format says
    float scale = 0.0f;                   // translation scale of the 16-bit and packed encodings; 0: the largest |component|
    // Bit-packed tracks with fields given as they are: per present component
    // (translation x, y, z, then rotation x, y, z) a base, a width and one
    // field per key. Empty: derived from `keys`.
    std::vector<uint16_t> packedBases;
    std::vector<uint8_t> packedWidths;
    std::vector<std::vector<uint32_t>> packedFields;  // [key][component]
    std::vector<uint8_t> rawKeyData;      // when not empty, the key data as it stands
    std::vector<uint8_t> rawKeyTimes;     // when not empty, the key times as they stand
    int16_t keyCount = -1;                // −1: the number of times
};

struct Clip {
    std::string name = "clip";
    uint32_t tag = 0;
    std::vector<Track> tracks;
};

// Byte positions inside a written block, for tests that damage one field.
struct BlockLayout {
    size_t records = 0, keyTimes = 0, keyData = 0, name = 0;
    std::vector<size_t> trackKeyTimes, trackKeyData;
};

// The stored (not relocated) block.
std::vector<uint8_t> WriteBlock(Clip const& clip, BlockLayout* layout = nullptr);

enum class Container {
    Bare,          // block header + block
    Outer,         // outer header + block header + block
    Packed,        // outer header + pack header + block header + block
    PackedPadded,  // the same with the padded flag and padding after the block
};
// The container's header words in big-endian order when `swapped`.
std::vector<uint8_t> WriteContainer(std::vector<uint8_t> const& block, Container kind, bool swapped = false);

// A clip from its text description:
//   name <clip name>
//   tag <number>
//   track <bone name> <format word> (one per track, then its lines:)
//   times <t0> <t1> ...                frames or seconds, as the format's kind
//   key <tx> <ty> <tz> <qx> <qy> <qz> <qw>
// '#' starts a comment; numbers may be decimal or 0x hexadecimal.
bool ParseDescription(std::string const& text, Clip* clip, std::string* error);

// The file of a one-second clip named `name` (frames 0 to 30) whose "root[0]"
// stands still, in the packed, padded container in big-endian order, as a
// pack holds a clip.
std::string StillRootClipFile(std::string const& name);

} // namespace AnimWrite
