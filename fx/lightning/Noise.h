// The animated fractal displacement of lightning bolts: precomputed noise
// rows read and blended instead of evaluating noise per sample, four
// positions at a time, written into the caller's array.
#pragma once

#include "fx/lightning/XMLDef.h"

#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <cstdint>

namespace Morvek::fx::Lightning {

template <class T>
struct Noise;

template <>
struct Noise<VintraMath::V4> {
    static constexpr int kTableSize = 8192;     // V4 values
    static constexpr int kRowsPerLength = 16;
    static constexpr int kMaxRowLength = 256;
    static constexpr int kMaxSamples = 2048;    // the positions' index buffer on the stack

    // How a displacement moves.
    struct Def {
        int32_t mInterpolationType = 0;   // 1 one row, 2 linear between two, 3 quadratic B-spline over three; else none
        float mInterpolationPeriod = 1.0f;
        float mTimeFraction = 1.0f;
        struct Params {
            float mRange = 1.0f;
        } mParams;

        // A group of the given type under the parent, and this block's
        // parameters under it, bound to these fields.
        void BuildXMLDef(XMLDef::Node* parent, const char* name, int32_t groupType);
    };

    // The animation state of one displacement.
    struct State {
        const Def* definition = nullptr;
        int32_t sampleCount = 0;   // V4 values an update writes (at most kMaxSamples)
        int32_t timeStep = 0;      // whole periods elapsed
        float phase = 0.0f;        // fraction of the current period, [0, 1)
        int32_t seed = 0;          // row offset in the table

        void Clear()
        {
            definition = nullptr;
            sampleCount = 0;
            timeStep = 0;
            phase = 0.0f;
        }
        // Advances by dt and writes sampleCount displacements into out
        // (scaled by scale × the definition's range); returns out.
        VintraMath::V4* Update(float dt, VintraMath::V4* out, float scale);
    };

    // The shared table: for each power-of-two length L from 4 to 256,
    // 16 rows of L values, row r from element L × (16 + r); the elements
    // below 64 stay zero. Empty until the lightning system fills it.
    static jov::vectorAligned<VintraMath::V4>& Table();
};

} // namespace Morvek::fx::Lightning
