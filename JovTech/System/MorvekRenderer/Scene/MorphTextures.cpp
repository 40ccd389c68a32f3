/*
 * Packs morph positions and masks into float textures that a vertex shader can read.
 * CreateMorphTextures works out the rows from the data size, makes and registers both textures,
 * then locks each one and fills it through the matching write function. The row count determines
 * both the texture height and the scale given to the shader, so all three must come from the same
 * calculation.
 */
#include "JovTech/System/MorvekRenderer/Scene/MorphTextures.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"

#include <cstring>

namespace Morvek {

namespace {

// 8,192 / 4 = 2,048 floats, which is data only; the locked pitch may be larger.
constexpr uint32_t kFloatsPerRow = kMorphRowBytes / 4;

// Finds a float by its running index: index 2,050 is float 2 of row 1. Rows are stepped by the
// pitch in bytes, so any padding is skipped.
float* RowOf(uint8_t* level, int pitch, uint32_t floatIndex)
{
    return reinterpret_cast<float*>(level + size_t(floatIndex / kFloatsPerRow) * size_t(pitch)) +
           floatIndex % kFloatsPerRow;
}

// A 512-texel-wide float texture of the rows, entered in the catalog under
// the name; null records when there are no rows.
TextureResource* MakeMorphTexture(const char* name, uint32_t rows, AssetCatalogItem** item)
{
    *item = nullptr;
    if (rows == 0)
        return nullptr;
    auto* record = new TextureResource;
    record->width = kMorphTextureWidth;
    record->height = rows;
    record->depth = 1;
    record->levels = 1;
    record->flags = (record->flags & ~0xFF8u) | 0x100u;   // a 2D texture of the managed pool
    record->format = D3DFMT_A32B32G32R32F;
    record->samplerState = gDefaultPackedSamplerState;
    record->CreateDeviceTexture();
    *item = AssetCatalog::GetOrAddItem(NameCrc(name), ASSET_TYPE_TEXTURE, 0x40, record, uint32_t(sizeof(TextureResource)));
    // Replaces bits 12 to 26 of the sampler state and keeps the others from the default.
    record->samplerState = (record->samplerState & 0xF8000FFFu) | 0xC63000u;
    return record;
}

} // namespace

uint32_t MorphRowCount(uint32_t dataBytes)
{
    // Rounds up, so 8,193 bytes need 2 rows. The sum is made in 64 bits because adding 8,191 to a
    // size near the 32-bit limit would wrap.
    return uint32_t((uint64_t(dataBytes) + kMorphRowBytes - 1) / kMorphRowBytes);
}

void WriteMorphPositions(uint8_t* level, int pitch, const float* positions, uint32_t count)
{
    // Copies at most one row at a time: 5,000 floats go as 2,048, 2,048 and 904. The rest of the
    // last row is not written.
    for (uint32_t first = 0; first < count; first += kFloatsPerRow) {
        const uint32_t n = count - first < kFloatsPerRow ? count - first : kFloatsPerRow;
        std::memcpy(RowOf(level, pitch, first), positions + first, n * sizeof(float));
    }
}

void WriteMorphMasks(uint8_t* level, int pitch, const uint8_t* masks, uint32_t byteCount)
{
    // Each byte becomes one float, so i serves as both byte and float index. The bytes 255, 0, 51,
    // 102 come out as 0, 0.2, 0.4, 1.
    for (uint32_t i = 0; i < byteCount; i += 4) {
        uint8_t group[4] = {};
        std::memcpy(group, masks + i, byteCount - i < 4 ? byteCount - i : 4);
        // Four floats never straddle a row: rows hold a multiple of four.
        float* out = RowOf(level, pitch, i);
        out[0] = float(group[1]) / 255.0f;
        out[1] = float(group[2]) / 255.0f;
        out[2] = float(group[3]) / 255.0f;
        out[3] = float(group[0]) / 255.0f;
    }
}

void CreateMorphTextures(const char* positionName, const char* maskName, uint32_t positionFloatCount,
                         const float* positions, AssetCatalogItem** positionItem, TextureResource** positionTexture,
                         uint32_t maskByteCount, const uint8_t* masks, AssetCatalogItem** maskItem,
                         TextureResource** maskTexture, VintraMath::Vec4* scale)
{
    // Both counts are turned into bytes of float data; a mask byte also takes four once spread.
    // 3,000 position floats are 12,000 bytes, so 2 rows and a scale of 0.5.
    const uint32_t positionRows = MorphRowCount(4 * positionFloatCount);
    const uint32_t maskRows = MorphRowCount(4 * maskByteCount);
    // A texture of no rows is not made; its factor is 0.
    *scale = VintraMath::Vec4(1.0f / kMorphTextureWidth, positionRows ? 1.0f / float(positionRows) : 0.0f,
                              1.0f / kMorphTextureWidth, maskRows ? 1.0f / float(maskRows) : 0.0f);
    *positionTexture = MakeMorphTexture(positionName, positionRows, positionItem);
    *maskTexture = MakeMorphTexture(maskName, maskRows, maskItem);

    void* level = nullptr;
    int pitch = 0;
    if (*positionTexture && SUCCEEDED((*positionTexture)->LockLevel(&level, &pitch, 0, 0)) && level) {
        WriteMorphPositions(static_cast<uint8_t*>(level), pitch, positions, positionFloatCount);
        (*positionTexture)->UnlockLevel(0);
    }
    // Cleared so that the check after the second lock cannot pass on the first texture's pointer.
    level = nullptr;
    if (*maskTexture && SUCCEEDED((*maskTexture)->LockLevel(&level, &pitch, 0, 0)) && level) {
        WriteMorphMasks(static_cast<uint8_t*>(level), pitch, masks, maskByteCount);
        (*maskTexture)->UnlockLevel(0);
    }
}

} // namespace Morvek
