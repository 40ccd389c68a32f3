// The UI's element materials: which of the five shader-coded UI materials a
// model element draws with (by the mapping types of the images below its
// material element), the blend states of the material's "blendmode", its
// multiply colour, the texture-coordinate transform of each image stage and
// the texture path of an image element with its keyboard pictures.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Morvek {

struct KivraShaderPattern {
    const char* material;      // the material's name in Shared\ShaderCoded
    int stageCount;
    uint8_t mappingTypes[4];   // per stage: 0 a colour texture, 1 an opacity texture
};

constexpr int kKivraPatternCount = 5;
extern const KivraShaderPattern kKivraShaderPatterns[kKivraPatternCount];   // "UI" … "UIModO2"
extern const char* const kKivraStageTextures[4];        // "BaseTexture" … "MultiTexture3"
extern const char* const kKivraStageTransforms[4][2];   // "Tex0xformUVa", "Tex0xformUVb" …

// The images placed at each stage of a pattern.
struct KivraStageOrder {
    const KivraShaderPattern* pattern = nullptr;   // null: no pattern
    int placed = 0;
    std::array<int, 8> stages{};                   // the index of the image at each stage, -1 for none

    KivraStageOrder() { stages.fill(-1); }
    // Places image `index` of mapping type `mappingType` at the first free
    // stage that wants that type; false when there is none.
    bool Add(int index, uint8_t mappingType);
};

// The pattern for the images' mapping types in collection order (at most
// eight are collected): the first pattern that fits all of them, else the
// one that places the most, earlier patterns winning ties.
KivraStageOrder FindShaderPattern(const std::vector<uint8_t>& mappingTypes);

struct KivraBlendState {
    int source;        // D3DBLEND
    int destination;
    bool zWrite;
};
KivraBlendState KivraBlendStateOf(int mode);   // modes past 6 draw as mode 0

// Diffuse (red in the low byte) times the global opacity in percent, times the tint.
VintraMath::Vec4 KivraMultiplyColour(uint32_t diffuse, float globalOpacity, const VintraMath::Vec4& tint);

struct KivraTextureTransformInput {
    float rotation = 0.0f;   // degrees
    float scaleU = 1.0f, scaleV = 1.0f;
    float pivotU = 0.0f, pivotV = 0.0f;
    float positionU = 0.0f, positionV = 0.0f;
    int mappingMode = 0;
};
// The transform (row vectors) and the stage's two property rows: a is the
// matrix's first column, b its second.
VintraMath::Mat44 KivraTextureTransform(const KivraTextureTransformInput& in);
void KivraTransformRows(const VintraMath::Mat44& m, VintraMath::Vec4* a, VintraMath::Vec4* b);

// The keyboard-and-mouse pictures of an image's texture path: `dynamic`
// tells a "dynamicTexture" path from an image buffer's; the name path is
// every element's name from the root down, joined by ':'; language is the
// platform's. The path unchanged outside keyboard-and-mouse mode.
std::string KivraKeyboardPicture(const std::string& path, bool dynamic, const std::string& namePath,
                                 const std::string& language, bool keyboardAndMouse);

} // namespace Morvek
