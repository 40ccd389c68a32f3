// The float textures that carry a model's morph targets to the vertex
// shaders: position deltas, and per-vertex masks spread to four floats.
// Both are 512 texels of four 32-bit floats wide (8,192 bytes of data a row).
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

struct TextureResource;

constexpr int kMorphTextureWidth = 512;
constexpr uint32_t kMorphRowBytes = kMorphTextureWidth * 16;

uint32_t MorphRowCount(uint32_t dataBytes);   // rows needed for the bytes; 0 for none

// Writes count floats into the rows of a locked level, row by row at the
// given pitch.
void WriteMorphPositions(uint8_t* level, int pitch, const float* positions, uint32_t count);
// Writes each group of four mask bytes (b0, b1, b2, b3) as the floats b1, b2,
// b3, b0 divided by 255; a last group of fewer than four bytes counts the
// missing ones as 0.
void WriteMorphMasks(uint8_t* level, int pitch, const uint8_t* masks, uint32_t byteCount);

// The position and mask textures of a model's morph targets, entered in the
// catalog under their names; scale gets the texel-to-coordinate factors
// (1/512, 1/position rows, 1/512, 1/mask rows).
void CreateMorphTextures(const char* positionName, const char* maskName, uint32_t positionFloatCount,
                         const float* positions, AssetCatalogItem** positionItem, TextureResource** positionTexture,
                         uint32_t maskByteCount, const uint8_t* masks, AssetCatalogItem** maskItem,
                         TextureResource** maskTexture, VintraMath::Vec4* scale);

} // namespace Morvek
