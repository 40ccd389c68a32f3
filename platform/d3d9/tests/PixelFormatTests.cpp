#include "platform/d3d9/PixelFormats.h"

#include <OpenGL/gl.h>
#include <gtest/gtest.h>

namespace {

constexpr auto kDXT1 = D3DFMT_DXT1, kDXT2 = D3DFMT_DXT2, kDXT5 = D3DFMT_DXT5;

TEST(PixelFormats, TranslationGivesTheThreeGLValuesOfATable)
{
    struct Row {
        D3DFORMAT format;
        unsigned internal, format_, type;
    };
    const Row rows[] = {
        {D3DFMT_X8R8G8B8, GL_RGB, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
        {D3DFMT_A8R8G8B8, GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
        {D3DFMT_R5G6B5, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
        {D3DFMT_V8U8, GL_RG8_SNORM, GL_RG, GL_BYTE},
        {D3DFMT_V16U16, GL_RG16_SNORM, GL_RG, GL_SHORT},
        {D3DFMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT},
        {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE},
        {D3DFMT_D24S8, GL_DEPTH24_STENCIL8_EXT, GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT},
        {QEL::kFormatDF24, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
        {QEL::kFormatDF16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
        {D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT},
        {D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT_ARB},
        {kDXT2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
        {D3DFMT_DXT4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    };
    for (const Row& row : rows) {
        unsigned internal = 1, format = 1, type = 1;
        ASSERT_TRUE(QEL::GetGLTextureFormat(row.format, &internal, &format, &type)) << row.format;
        EXPECT_EQ(internal, row.internal) << row.format;
        EXPECT_EQ(format, row.format_) << row.format;
        EXPECT_EQ(type, row.type) << row.format;
    }
    EXPECT_TRUE(QEL::GetGLTextureFormat(D3DFMT_X8R8G8B8, nullptr, nullptr, nullptr));
}

TEST(PixelFormats, AnUnknownFormatWritesNothing)
{
    for (D3DFORMAT format : {D3DFMT_P8, D3DFMT_A2R10G10B10, D3DFMT_UNKNOWN, static_cast<D3DFORMAT>(0x12345678)}) {
        unsigned internal = 7, glFormat = 8, type = 9;
        EXPECT_FALSE(QEL::GetGLTextureFormat(format, &internal, &glFormat, &type)) << format;
        EXPECT_EQ(internal, 7u);
        EXPECT_EQ(glFormat, 8u);
        EXPECT_EQ(type, 9u);
    }
}

TEST(PixelFormats, PixelAndImageSizesFollowTheirOwnTables)
{
    struct Row {
        D3DFORMAT format;
        uint32_t width, height, depth;
        uint8_t pixel;
        uint32_t image;
    };
    const Row rows[] = {
        {kDXT1, 5, 5, 1, 0, 32},
        {kDXT5, 4, 4, 3, 0, 48},
        {D3DFMT_V8U8, 16, 16, 1, 2, 512},
        {D3DFMT_G32R32F, 2, 2, 1, 8, 32},
        {D3DFMT_A8P8, 1, 1, 1, 2, 0},
        {D3DFMT_A2R10G10B10, 2, 2, 1, 4, 0},
        {D3DFMT_R8G8B8, 3, 2, 1, 3, 18},
        {D3DFMT_A8R8G8B8, 64, 64, 1, 4, 16384},
        {D3DFMT_P8, 4, 4, 2, 1, 32},
        {D3DFMT_A16B16G16R16F, 2, 1, 1, 8, 16},
        {D3DFMT_A32B32G32R32F, 1, 1, 1, 16, 16},
        {QEL::kFormatDF24, 2, 2, 1, 4, 16},
        {D3DFMT_A16B16G16R16, 1, 1, 1, 8, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(QEL::BytesPerPixel(row.format), row.pixel) << row.format;
        EXPECT_EQ(QEL::ImageByteSize(row.format, row.width, row.height, row.depth), row.image) << row.format;
    }
    // The products wrap in 32 bits.
    EXPECT_EQ(QEL::ImageByteSize(D3DFMT_A8R8G8B8, 0x10000, 0x10000, 1), 0u);
}

} // namespace
