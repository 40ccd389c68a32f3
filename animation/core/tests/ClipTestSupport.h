#pragma once
// A written clip block made ready for sampling the way a load does it: put
// behind the 16 bytes of its record, checked and relocated.

#include "animation/core/TrackSetData.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ClipTest {

struct LoadedClip {
    explicit LoadedClip(std::vector<uint8_t> const& block) : bytes(16 + block.size())
    {
        std::memcpy(bytes.data() + 16, block.data(), block.size());
        ok = Morvek::Animation::TrackSetData::Validate(BlockBytes(), block.size(), &why) &&
             Morvek::Animation::TrackSetData::Relocate(BlockBytes());
    }
    uint8_t* BlockBytes() { return bytes.data() + 16; }
    Morvek::Animation::TrackSetData Block() { return Morvek::Animation::TrackSetData(BlockBytes()); }

    std::vector<uint8_t> bytes;
    bool ok = false;
    std::string why;
};

} // namespace ClipTest
