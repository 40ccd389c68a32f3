// Morvek::AdjustLayersShaderInput: the colour adjust layers of the frame
// (levels in, colour balance, desaturation, levels out), one in the frame
// context. The sector environment blend gives its inputs through the
// transition manager; the outputs are what the post-process constants take.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

struct AdjustLayersShaderInput {
    // The outputs from the inputs; the brightness (-1 to 1) scales both
    // levels-out vectors (PostProcess.cpp).
    void Update(float brightness);

    // Inputs, in the order of a sector's adjust-layers block.
    VintraMath::Vec4 levelsInFrom{0, 0, 0, 0};
    VintraMath::Vec4 levelsInTo{0, 0, 0, 0};
    float levelsInBlend = 0.0f;
    float levelsInRangeBlend = 0.0f;
    float levelsInAmount = 0.0f;
    VintraMath::Vec4 balanceBase{0, 0, 0, 0};
    VintraMath::Vec4 balanceColour{0, 0, 0, 0};
    float balanceBias = 0.0f;
    float balanceAlpha = 0.0f;
    float balanceStrength = 0.0f;
    VintraMath::Vec4 desaturationColour{0, 0, 0, 0};
    float desaturationAlpha = 0.0f;
    VintraMath::Vec4 levelsOutFrom{0, 0, 0, 0};
    VintraMath::Vec4 levelsOutTo{0, 0, 0, 0};
    float levelsOutBlend = 0.0f;
    float levelsOutRangeBlend = 0.0f;
    float levelsOutAmount = 0.0f;
    float layersAmount = 0.0f;

    // Outputs.
    VintraMath::Vec4 outLevelsInMinimum{0, 0, 0, 0};
    VintraMath::Vec4 outLevelsInRange{1, 1, 1, 1};
    VintraMath::Vec4 outColourBalance{0, 0, 0, 0};
    VintraMath::Vec4 outDesaturation{0, 0, 0, 0};
    VintraMath::Vec4 outLevelsOutMinimum{0, 0, 0, 0};
    VintraMath::Vec4 outLevelsOutRange{1, 1, 1, 1};
};

} // namespace Morvek
