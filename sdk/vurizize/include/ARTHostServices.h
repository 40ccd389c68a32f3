// Behaviour kit (stand-in over the physics kit stand-in): the random source
// and the debug-draw output the host gives the kit.
#pragma once

#include "hkBase.h"

#include <cstdint>

namespace ART {

class NMRandom {
public:
    virtual ~NMRandom() = default;
    virtual float Random0to1() = 0;           // in [0, 1)
    virtual int Random1toU(int u) = 0;        // in [1, u]
    virtual int RandomLtoU(int l, int u) = 0;  // in [l, u]
};

// Colours are packed 0xAARRGGBB.
class NMHavokDebugDrawOutputter {
public:
    virtual ~NMHavokDebugDrawOutputter() = default;
    virtual void drawLineNM(const hkVector4& from, const hkVector4& to, uint32_t colour) = 0;
    virtual void drawTextNM(const hkVector4& position, const char* text, uint32_t colour) = 0;
};

} // namespace ART
