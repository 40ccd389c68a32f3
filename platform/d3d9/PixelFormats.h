// What the resources, the adapter and the D3DX loaders need to know of a
// Direct3D format: its OpenGL internal format, format and type, the bytes of
// one pixel and the bytes of a whole image. The translation table is also the
// layer's list of texture formats: a format it does not know is unsupported.
#pragma once

#include "platform/d3d9/d3d9types.h"

#include <cstdint>

namespace QEL {

// Writes the GL internal format, format and type of a Direct3D format into
// the outputs that are not null; false (and nothing written) for a format the
// layer cannot store. Block-compressed formats have format and type 0.
bool GetGLTextureFormat(D3DFORMAT format, unsigned* internalOut, unsigned* formatOut, unsigned* typeOut);
uint8_t BytesPerPixel(D3DFORMAT format);                                       // 0 for DXT and unknown formats
uint32_t ImageByteSize(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t depth); // 0 for unsized formats; wraps in 32 bits
// The GL swizzle (red, green, blue, alpha sources) that makes a texture of
// the format sample as Direct3D's does; false when none is needed.
bool GetGLTextureSwizzle(D3DFORMAT format, int swizzle[4]);
// The sRGB-capable GL internal format that stores the format's values as
// they are (decoding and encoding are switched on apart); 0 for a format
// without one. These are the formats sampled and drawn as sRGB.
unsigned SRGBStorageFormat(D3DFORMAT format);
bool IsRenderTargetFormat(D3DFORMAT format);                                   // colour formats GL draws into (and blends)
bool GeneratesMipmaps(D3DFORMAT format);                                       // GL builds the sublevels of its textures
bool IsVolumeFormat(D3DFORMAT format);                                         // formats a volume texture can hold
bool IsWidenedOnUpload(D3DFORMAT format);                                      // GL takes the format only widened: A4L4 and the luminance bump formats
bool IsDXTFormat(D3DFORMAT format);                                            // DXT1 to DXT5
bool IsDepthFormat(D3DFORMAT format); // D16, D24X8, D24S8, D32, DF16 and DF24
// DF16 and DF24: depth buffers, but no textures here. Sampled, their depth
// reads as it is stored, where the layer's depth textures compare it.
bool IsDepthFetchFormat(D3DFORMAT format);

constexpr D3DFORMAT kFormatDF16 = static_cast<D3DFORMAT>(MakeFourCC('D', 'F', '1', '6'));
constexpr D3DFORMAT kFormatDF24 = static_cast<D3DFORMAT>(MakeFourCC('D', 'F', '2', '4'));

} // namespace QEL
