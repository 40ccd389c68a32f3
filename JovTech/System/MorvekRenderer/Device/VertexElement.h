#pragma once
// Morvek::VertexElement: one element of a vertex layout as models and the
// renderer's vertex formats describe it, in the engine's own type and usage
// codes (VertexFormat.h maps them onto Direct3D declarations).

#include <cstdint>

namespace Morvek {

struct VertexElement {
    uint16_t stream;
    uint16_t offset;
    uint8_t type;        // engine element type (0 FLOAT1 ... 16 unused)
    uint8_t method;
    uint16_t usageBits;  // one bit per Direct3D usage: 1 << usage (1 and unknown values: position)
    uint8_t usageIndex;
    uint8_t size;        // bytes

    bool operator==(const VertexElement& other) const // every field that shapes the layout
    {
        return method == other.method && offset == other.offset && size == other.size && stream == other.stream &&
               type == other.type && usageBits == other.usageBits && usageIndex == other.usageIndex;
    }
};

// Usage bits.
enum : uint16_t {
    kUsagePosition = 0x1,
    kUsageBlendWeight = 0x2,
    kUsageBlendIndices = 0x4,
    kUsageNormal = 0x8,
    kUsagePointSize = 0x10,
    kUsageTexCoord = 0x20,
    kUsageTangent = 0x40,
    kUsageBinormal = 0x80,
    kUsageTessFactor = 0x100,
    kUsagePositionT = 0x200,
    kUsageColour = 0x400,
    kUsageFog = 0x800,
    kUsageDepth = 0x1000,
    kUsageSample = 0x2000,
    kUsageColourAlt = 0x4000, // also colour
};

// Engine element types.
enum : uint8_t {
    kElementFloat1 = 0,
    kElementFloat2 = 1,
    kElementFloat3 = 2,
    kElementFloat4 = 3,
    kElementColour = 4,
    kElementUByte4 = 5,
    kElementShort2 = 6,
    kElementShort4 = 7,
    kElementUByte4N = 8,
    kElementShort2N = 9,
    kElementShort4N = 10,
    kElementUShort2N = 11,
    kElementUShort4N = 12,
    kElementDec3N = 13,
    kElementFloat16x2 = 14,
    kElementFloat16x4 = 15,
    kElementUnused = 16,
};

uint8_t ElementDeclType(uint8_t type);   // the D3DDECLTYPE of an engine type (UNUSED above 16)
uint8_t ElementSize(uint8_t type);       // bytes; 0 above 15
uint8_t ElementDeclUsage(uint16_t usageBits); // the D3DDECLUSAGE of usage bits

} // namespace Morvek
