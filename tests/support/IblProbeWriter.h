// Image-based-lighting probe files (".ibl") for tests and benchmarks:
// big-endian, any set indices, and counts that can lie on purpose.
#pragma once

#include <cstdint>
#include <vector>

namespace IblProbeWriter {

struct Probe {
    float position[3] = {0, 0, 0};
    float coefficients[9][3] = {};      // red, green, blue of each basis function
};

struct ProbeSet {
    uint32_t setIndex = 0;
    std::vector<Probe> probes;
    std::vector<uint16_t> indices;      // triples
    int64_t probeCountOverride = -1;    // written instead of the real count when not −1
    int64_t indexCountOverride = -1;
};

// "IBL1" (or the given four bytes) and the sets in order.
std::vector<uint8_t> Write(const std::vector<ProbeSet>& sets, const char* magic = "IBL1");

// A square sheet of (cells + 1)² probes at height y over [x0, x0 + size] ×
// [z0, z0 + size], two triangles a cell, every probe's first coefficient
// the given colour.
ProbeSet Sheet(uint32_t setIndex, float y, float x0, float z0, float size, int cells, const float colour[3]);

} // namespace IblProbeWriter
