/*
 * Builds probe files as bytes in memory, most significant byte first on any host. Write puts the
 * magic down, then each set as its index, probe count, probes (3 position and 27 coefficient
 * floats, 120 bytes each), index count and 16-bit indices. Sheet makes a flat grid set that can be
 * passed to Write as it is or altered first.
 */
#include "tests/support/IblProbeWriter.h"

#include <cstring>

namespace IblProbeWriter {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), bytes, bytes + 4);
}

// Copies the bit pattern instead of converting the value, so 1.0f goes out as 3F 80 00 00.
void PutF32(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

} // namespace

std::vector<uint8_t> Write(const std::vector<ProbeSet>& sets, const char* magic)
{
    // Takes exactly four bytes and no terminator, so magic must point to at least four.
    std::vector<uint8_t> out(magic, magic + 4);
    for (const ProbeSet& set : sets) {
        PutU32(out, set.setIndex);
        // Any negative override gives the real size, while 0 is written as 0. The override changes
        // only the number: the loop below still writes every probe.
        PutU32(out, uint32_t(set.probeCountOverride >= 0 ? set.probeCountOverride : int64_t(set.probes.size())));
        for (const Probe& p : set.probes) {
            for (float v : p.position)
                PutF32(out, v);
            for (const auto& rgb : p.coefficients)
                for (float v : rgb)
                    PutF32(out, v);
        }
        PutU32(out, uint32_t(set.indexCountOverride >= 0 ? set.indexCountOverride : int64_t(set.indices.size())));
        for (uint16_t i : set.indices) {
            out.push_back(uint8_t(i >> 8));
            out.push_back(uint8_t(i));
        }
    }
    return out;
}

// Needs cells from 1 to 255: zero would divide by zero, and 255 gives 256 × 256 probes, whose last
// index, 65535, still fits in 16 bits.
ProbeSet Sheet(uint32_t setIndex, float y, float x0, float z0, float size, int cells, const float colour[3])
{
    ProbeSet set;
    set.setIndex = setIndex;
    const int side = cells + 1;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            Probe p;
            p.position[0] = x0 + size * float(i) / float(cells);
            p.position[1] = y;
            p.position[2] = z0 + size * float(j) / float(cells);
            for (int c = 0; c < 3; ++c)
                p.coefficients[0][c] = colour[c];
            set.probes.push_back(p);
        }
    }
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            // Probes are stored row by row along x, so b picks the row. With cells = 2 a row has 3
            // probes, and the first cell gives triangles 0, 1, 4 and 0, 4, 3, which share the
            // diagonal.
            const auto corner = [side](int a, int b) { return uint16_t(b * side + a); };
            set.indices.insert(set.indices.end(), {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)});
            set.indices.insert(set.indices.end(), {corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)});
        }
    }
    return set;
}

} // namespace IblProbeWriter
