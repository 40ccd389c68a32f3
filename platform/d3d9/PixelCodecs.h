// The pixel work under the texture loaders and the surfaces: S3TC (DXT)
// blocks decoded in software and encoded by the GL driver, pixels of many
// Direct3D formats converted to and from A8R8G8B8, 16-bit floats, and image
// resampling (point, triangle-filtered, 2 x 2 box).
//
// An image is its first byte and its pitch (bytes from one row to the next);
// A8R8G8B8 pixels are little-endian 32-bit values, in memory B, G, R, A.
// Routines that make an image return it with a pitch of width x bytes per
// pixel (DXT: one row of blocks); a null result means the format is not
// handled. The routines trust their sizes: the loaders check the files.
#pragma once

#include "platform/d3d9/d3d9types.h"

#include <cstdint>
#include <memory>

namespace QEL {

using ImageBytes = std::unique_ptr<uint8_t[]>;

struct ConstImage {
    const uint8_t* bits = nullptr;
    uint32_t pitch = 0;
};
struct Image {
    uint8_t* bits = nullptr;
    uint32_t pitch = 0;
};
struct SizedImage {
    Image image;
    uint32_t width = 0, height = 0;
};

// Filters of the D3DX loaders (the low 16 bits of a filter argument).
enum : uint32_t { kFilterNone = 1, kFilterPoint = 2, kFilterLinear = 3, kFilterTriangle = 4, kFilterBox = 5 };
constexpr uint32_t kD3DXDefault = 0xFFFFFFFF;

// The four A8R8G8B8 colours of an 8-byte colour block; dxt1Mode enables the
// three-colour-and-transparent form when colour0 <= colour1.
void GetColorBlockColors(const uint8_t* block, uint32_t* c0, uint32_t* c1, uint32_t* c2, uint32_t* c3, bool dxt1Mode);
// Merge an alpha block into the 16 decoded pixels of a block (row-major):
// pixel = (pixel & mask) | alpha << 24.
void DecodeAlphaExplicit(uint32_t pixels[16], const uint8_t* block, uint32_t mask);
void DecodeAlpha3BitLinear(uint32_t pixels[16], const uint8_t* block, uint32_t mask);

// DXT images to A8R8G8B8 (or 16-bit A1R5G5B5). pitch is the bytes from one
// row of blocks to the next, 0 for tightly packed blocks. Every block that
// covers a pixel is read, the partial ones at the right and bottom edges too:
// the data holds ((width + 3) / 4) x ((height + 3) / 4) blocks.
ImageBytes DecodeDXT1(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch);
ImageBytes DecodeDXT1ToA1R5G5B5(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch);
ImageBytes DecodeDXT2(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch);
ImageBytes DecodeDXT3(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch);
ImageBytes DecodeDXT5(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch);
ImageBytes DecodeDXT(D3DFORMAT format, const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch); // DXT1, 2, 3, 5

// Encodes an A8R8G8B8 image into DXT1, DXT3 or DXT5 blocks through the GL
// driver (the device's context must be current). With a destination the
// blocks go there and the result is null; without, a new buffer is returned.
// Edge blocks with fewer than 16 pixels repeat their pixels across and down.
ImageBytes CompressDXTWithGL(D3DFORMAT format, ConstImage source, const Image* destination, uint32_t width, uint32_t height,
                             bool dxt1Alpha);
// 16-bit A1R5G5B5 or X1R5G5B5 pixels into DXT1 blocks.
ImageBytes CompressA1R5G5B5ToDXT1WithGL(ConstImage source, uint32_t width, uint32_t height);

// Any listed format to A8R8G8B8 (pitch width x 4); palettes for P8 and A8P8.
ImageBytes ConvertToARGB32(D3DFORMAT format, const PALETTEENTRY* palette, ConstImage source, uint32_t width, uint32_t height);
// A8R8G8B8 to A8R8G8B8, X8R8G8B8, X1R5G5B5, A1R5G5B5, V8U8 or DXT1/3/5.
ImageBytes ConvertFromARGB32(D3DFORMAT format, const PALETTEENTRY* palette, ConstImage source, uint32_t width, uint32_t height);
bool CanConvertToARGB32(D3DFORMAT format);
bool CanConvertFromARGB32(D3DFORMAT format);

float HalfToFloat(uint16_t half); // no denormals; exponent 31 is an ordinary exponent

// One pixel of the colour in the format, as ColorFill writes it: the bytes
// go to out (16 at most) and their count is returned; 0 for a format the
// table has no packing for (compressed, palette and bump formats among them).
uint32_t PackColour(D3DFORMAT format, D3DCOLOR colour, uint8_t out[16]);

// One level down: destination (x, y) is the byte-wise average of the 2 x 2
// source pixels at (2x, 2y); a one-pixel-wide or one-row source repeats its edge.
void BoxFilterHalve(uint32_t bytesPerPixel, ConstImage source, Image destination, uint32_t width, uint32_t height);

// Triangle-filtered resampling of 3- and 4-byte pixels; 0, or -1 when memory runs out.
int ZoomImage24(const SizedImage& destination, ConstImage source, uint32_t srcWidth, uint32_t srcHeight);
int ZoomImage32(const SizedImage& destination, ConstImage source, uint32_t srcWidth, uint32_t srcHeight);

// Resampling without a change of format into a destination of dstWidth x
// dstHeight. Linear and triangle filtering take 3- and 4-byte pixels; box
// filtering only an exact halving. False when the filter cannot do it.
bool ScaleImageSameFormat(uint32_t bytesPerPixel, uint32_t filter, ConstImage source, Image destination, uint32_t srcWidth,
                          uint32_t srcHeight, uint32_t dstWidth, uint32_t dstHeight);
bool ScaleImageARGB(uint32_t filter, ConstImage source, Image destination, uint32_t srcWidth, uint32_t srcHeight,
                    uint32_t dstWidth, uint32_t dstHeight);

} // namespace QEL
