/*
 * Maps Direct3D pixel formats to their GL storage and transfer formats, to byte sizes and to the
 * yes-or-no questions the texture code asks about them. There is no state: each answer is computed
 * from the format, and for image sizes the dimensions. Translate holds the GL mapping, and the
 * mipmap and volume tests draw on it through GetGLTextureFormat. Sizes, swizzles and render
 * targets have lists of their own, so a new format has to be added to each list that concerns it.
 */
#include "platform/d3d9/PixelFormats.h"

#include <OpenGL/gl.h>

namespace QEL {

namespace {

// The internal format, format and type of a GL texture upload. Compressed formats leave the last
// two 0, since a compressed upload takes neither.
struct GLFormat {
    unsigned internal, format, type;
};

// Returns false and leaves *out untouched for a format without a row, such as P8 or A2R10G10B10,
// even where BytesPerPixel knows its size.
bool Translate(D3DFORMAT format, GLFormat* out)
{
    switch (format) {
    case D3DFMT_R8G8B8: *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; return true;
    // The REV type takes the first component from the low byte, so 0xAARRGGBB read as BGRA gives
    // blue from BB and alpha from AA.
    case D3DFMT_A8R8G8B8: *out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    // The transfer still steps over four bytes a pixel, but the storage has no alpha, so the X
    // byte is dropped and alpha samples as 1.
    case D3DFMT_X8R8G8B8: *out = {GL_RGB, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    case D3DFMT_R5G6B5: *out = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    case D3DFMT_X1R5G5B5: *out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case D3DFMT_A1R5G5B5: *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case D3DFMT_A4R4G4B4: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    case D3DFMT_A8: *out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
    case D3DFMT_A8B8G8R8: *out = {GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    case D3DFMT_X8B8G8R8: *out = {GL_RGB, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    case D3DFMT_L8: *out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE}; return true; // red read as grey: drawable
    case D3DFMT_A8L8: *out = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}; return true;
    // This describes two bytes a pixel, luminance then alpha, while the Direct3D pixel is one
    // byte: the data must be widened before it matches.
    case D3DFMT_A4L4: *out = {GL_LUMINANCE4_ALPHA4, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}; return true;
    case D3DFMT_V8U8: *out = {GL_RG8_SNORM, GL_RG, GL_BYTE}; return true;
    case D3DFMT_V16U16: *out = {GL_RG16_SNORM, GL_RG, GL_SHORT}; return true;
    case D3DFMT_Q8W8V8U8: *out = {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE}; return true;
    // GL has no mixed signed and unsigned format: both are widened on upload
    // to (u, v, luminance, 1) in 16 signed bits, which hold an unsigned byte exactly.
    case D3DFMT_L6V5U5:
    // An uploaded pixel takes 8 bytes here, against the 2 or 4 that BytesPerPixel gives, so an
    // upload buffer can't be sized from that function.
    case D3DFMT_X8L8V8U8: *out = {GL_RGBA16_SNORM, GL_RGBA, GL_SHORT}; return true;
    case D3DFMT_G16R16: *out = {GL_RG16, GL_RG, GL_UNSIGNED_SHORT}; return true;
    case D3DFMT_D32: *out = {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}; return true;
    case D3DFMT_D24S8: *out = {GL_DEPTH24_STENCIL8_EXT, GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT}; return true;
    case D3DFMT_D24X8: *out = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}; return true;
    case D3DFMT_D16: *out = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT}; return true;
    case D3DFMT_A16B16G16R16F: *out = {GL_RGBA16F_ARB, GL_RGBA, GL_HALF_FLOAT_ARB}; return true;
    case D3DFMT_R16F: *out = {GL_R16F, GL_RED, GL_HALF_FLOAT_ARB}; return true;
    case D3DFMT_G16R16F: *out = {GL_RG16F, GL_RG, GL_HALF_FLOAT_ARB}; return true;
    case D3DFMT_R32F: *out = {GL_R32F, GL_RED, GL_FLOAT}; return true;
    case D3DFMT_G32R32F: *out = {GL_RG32F, GL_RG, GL_FLOAT}; return true;
    case D3DFMT_A32B32G32R32F: *out = {GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT}; return true;
    case D3DFMT_DXT1: *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0}; return true;
    case D3DFMT_DXT2:
    // DXT2 has the block layout of DXT3, and DXT4 that of DXT5; they differ only in colours being
    // premultiplied by alpha, which GL storage doesn't record.
    case D3DFMT_DXT3: *out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0}; return true;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: *out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0}; return true;
    default: break;
    }
    if (format == kFormatDF24) {
        *out = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
        return true;
    }
    if (format == kFormatDF16) {
        *out = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
        return true;
    }
    return false;
}

// Bytes of one pixel as the image sizes count them: formats the pixel table
// sizes but the image table leaves out have images without a size.
uint32_t ImagePixelBytes(D3DFORMAT format)
{
    // A 0 here makes ImageByteSize 0 as well: a 64 x 64 A8P8 image has size 0 although
    // BytesPerPixel says 2.
    switch (format) {
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_R3G3B2:
    case D3DFMT_A16B16G16R16: return 0;
    default: return BytesPerPixel(format);
    }
}

} // namespace

// Any of the out pointers may be null, and on false none is written. With all three null the call
// is a plain test for a GL equivalent.
bool GetGLTextureFormat(D3DFORMAT format, unsigned* internalOut, unsigned* formatOut, unsigned* typeOut)
{
    GLFormat gl{};
    if (!Translate(format, &gl))
        return false;
    if (internalOut)
        *internalOut = gl.internal;
    if (formatOut)
        *formatOut = gl.format;
    if (typeOut)
        *typeOut = gl.type;
    return true;
}

// Replaces only the internal format; the pixel data keeps the format and type from
// GetGLTextureFormat. 0 means the format has no sRGB storage here.
unsigned SRGBStorageFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return GL_SRGB8_ALPHA8;
    case D3DFMT_X8R8G8B8: return GL_SRGB8;
    default: return 0;
    }
}

// Counts bytes in Direct3D memory, not in GL storage. DXT and unknown formats give 0, so test for
// that before dividing by the result or building a pitch from it.
uint8_t BytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_G16R16F:
    case D3DFMT_V16U16:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_R32F: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_R16F:
    case D3DFMT_D16: return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4: return 1;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F: return 8;
    case D3DFMT_A32B32G32R32F: return 16;
    default: return format == kFormatDF24 ? 4 : format == kFormatDF16 ? 2 : 0;
    }
}

// False means the default channel order will do, and swizzle is left unwritten. Without a swizzle
// GL fills missing green and blue with 0: an R16F texel of 0.25 would read (0.25, 0, 0, 1) instead
// of (0.25, 1, 1, 1).
bool GetGLTextureSwizzle(D3DFORMAT format, int swizzle[4])
{
    // Direct3D reads the channels a format lacks as 1; luminance is grey.
    auto set = [&](int r, int g, int b) {
        swizzle[0] = r, swizzle[1] = g, swizzle[2] = b, swizzle[3] = GL_ONE;
        return true;
    };
    switch (format) {
    case D3DFMT_R16F:
    case D3DFMT_R32F: return set(GL_RED, GL_ONE, GL_ONE);
    case D3DFMT_G16R16:
    case D3DFMT_G16R16F:
    case D3DFMT_G32R32F:
    case D3DFMT_V8U8:
    case D3DFMT_V16U16: return set(GL_RED, GL_GREEN, GL_ONE);
    case D3DFMT_L8: return set(GL_RED, GL_RED, GL_RED);
    default: return false;
    }
}

// L8 can be listed because Translate stores it as GL_R8 and not as a luminance format. Every
// format here also has a row in Translate, which a new entry needs too.
bool IsRenderTargetFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_R16F:
    case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_G32R32F:
    case D3DFMT_A32B32G32R32F:
    case D3DFMT_L8: return true;
    default: return false;
    }
}

bool GeneratesMipmaps(D3DFORMAT format)
{
    // GL filters what it stores as it is; compressed, converted and depth images it does not.
    return !IsDXTFormat(format) && !IsDepthFormat(format) && !IsWidenedOnUpload(format) && format != D3DFMT_P8 &&
           GetGLTextureFormat(format, nullptr, nullptr, nullptr);
}

bool IsVolumeFormat(D3DFORMAT format)
{
    // Volumes are uploaded without conversion, except that DXT slices are decoded.
    return !IsWidenedOnUpload(format) && !IsDepthFetchFormat(format) && GetGLTextureFormat(format, nullptr, nullptr, nullptr);
}

// These are the formats whose row in Translate describes wider pixels than Direct3D's: 1 byte
// becomes 2 for A4L4, 2 become 8 for L6V5U5 and 4 become 8 for X8L8V8U8.
bool IsWidenedOnUpload(D3DFORMAT format) { return format == D3DFMT_A4L4 || format == D3DFMT_L6V5U5 || format == D3DFMT_X8L8V8U8; }

bool IsDXTFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return true;
    default: return false;
    }
}

bool IsDepthFetchFormat(D3DFORMAT format) { return format == kFormatDF16 || format == kFormatDF24; }

bool IsDepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D16: return true;
    default: return format == kFormatDF16 || format == kFormatDF24;
    }
}

// Blocks are rounded up in width and height but not in depth. A 10 x 5 DXT1 image has 3 x 2
// blocks, 48 bytes, and a 1 x 1 level still takes a whole block.
uint32_t ImageByteSize(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t depth)
{
    if (IsDXTFormat(format)) {
        const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        return ((width + 3) / 4) * ((height + 3) / 4) * depth * blockBytes;
    }
    // Rows are counted without padding: 5 x 3 pixels of R8G8B8 make 45 bytes.
    return width * height * depth * ImagePixelBytes(format);
}

} // namespace QEL
