/*
 * Copies pixels into Direct3D 9 surfaces and volumes and fills mip levels by repeated halving. A
 * surface load from memory locks the destination rectangle and passes both sides to Convert, which
 * picks a straight copy, a GL compression, a same-format scale or a detour through 32-bit ARGB.
 * Surface-to-surface loads lock the source and reuse the memory path, apart from 32-bit pixels
 * going into DXT1, DXT3 or DXT5, which are compressed directly. Volumes are loaded without
 * changing the format. Mip filtering builds each level from the one above, so a chain runs from
 * the top down.
 */
#include "platform/d3d9/D3DXTextureLoading.h"

#include "platform/d3d9/IDirect3DTexture_Mac.h"
#include "platform/d3d9/PixelCodecs.h"
#include "platform/d3d9/PixelFormats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using QEL::ConstImage;
using QEL::Image;

// The two formats share one four-byte layout, which lets Convert take either as its common working
// format.
bool Is32Bit(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }
bool IsPalettised(D3DFORMAT format) { return format == D3DFMT_P8 || format == D3DFMT_A8P8; }

// Bytes of one stored row: pixels, or one row of 4 x 4 blocks (8 bytes a
// block for DXT1, 16 for the others).
size_t RowBytes(D3DFORMAT format, UINT width)
{
    // Width 5 takes two blocks, so 16 bytes for DXT1 and 32 otherwise. A format for which
    // BytesPerPixel answers 0 gives 0, which Convert reads as not copyable.
    if (QEL::IsDXTFormat(format))
        return size_t{(width + 3) / 4} * (format == D3DFMT_DXT1 ? 8 : 16);
    return size_t{width} * QEL::BytesPerPixel(format);
}
// Height 10 is 3 stored rows in a DXT format and 10 in a plain one.
UINT StoredRows(D3DFORMAT format, UINT height) { return QEL::IsDXTFormat(format) ? (height + 3) / 4 : height; }

// Writes only rowBytes per row, leaving any padding in the destination alone, and steps each side
// by its own pitch. The offsets are size_t so that they do not wrap at 32 bits. The images must
// not overlap, as memcpy requires.
void CopyRows(ConstImage source, Image destination, size_t rowBytes, UINT rows)
{
    for (UINT y = 0; y < rows; ++y)
        std::memcpy(destination.bits + size_t{y} * destination.pitch, source.bits + size_t{y} * source.pitch, rowBytes);
}

// The source of a conversion. Convert takes it by value because it may relabel the format; the
// pixels and palette are only borrowed.
struct Side {
    const BYTE* bits;
    UINT pitch, width, height;
    D3DFORMAT format;
    const PALETTEENTRY* palette;
};
// The destination of a conversion. bits is the first pixel to write, which need not be the start
// of the surface, and width and height are those of the area to fill.
struct Target {
    BYTE* bits;
    UINT pitch, width, height;
    D3DFORMAT format;
    const PALETTEENTRY* palette;
};

// Pixels from one image into another, converting the format and scaling.
HRESULT Convert(Side src, const Target& dst, DWORD filter, D3DCOLOR colorKey)
{
    // The cases below rely on the earlier ones having returned. Formats with no direct route
    // become A8R8G8B8 and go through Convert again, and a scaled image may do so once more, so the
    // calls nest at most twice.
    const bool sameSize = src.width == dst.width && src.height == dst.height;
    if (!sameSize) {
        // The filter matters only when scaling. Applying this again in a nested call changes
        // nothing.
        filter = filter == D3DX_DEFAULT ? QEL::kFilterTriangle : filter & 0xFFFF;
        // The box filter is kept only for an exact halving: 256 x 64 to 128 x 32 qualifies, 256 x
        // 64 to 100 x 32 turns to linear. An odd edge rounds down and an edge of 1 stays 1.
        if (filter == QEL::kFilterBox && (dst.width != std::max(1u, src.width / 2) || dst.height != std::max(1u, src.height / 2)))
            filter = QEL::kFilterLinear;
    }
    // Colour keying is not carried out: a non-zero key fails the load. Nested calls pass 0.
    if (colorKey != 0)
        return D3DERR_NOTFOUND;
    // A palette has to be given exactly when the format is palettised, on either side; a missing
    // one and a superfluous one are both refused.
    if ((src.palette != nullptr) != IsPalettised(src.format) || (dst.palette != nullptr) != IsPalettised(dst.format))
        return D3DERR_INVALIDCALL;
    // Formats that differ only in an unused alpha are copied as they are.
    if ((src.format == D3DFMT_A8R8G8B8 && dst.format == D3DFMT_X8R8G8B8) || (src.format == D3DFMT_A8 && dst.format == D3DFMT_L8) ||
        (src.format == D3DFMT_A1R5G5B5 && dst.format == D3DFMT_X1R5G5B5) || (src.format == D3DFMT_A4R4G4B4 && dst.format == D3DFMT_X4R4G4B4))
        src.format = dst.format;
    const bool palettised = IsPalettised(src.format) || IsPalettised(dst.format);
    const ConstImage in{src.bits, src.pitch};
    const Image out{dst.bits, dst.pitch};
    // Palettised images are kept out even when the formats agree, because the two palettes may
    // differ and the same index would then mean another colour.
    if (src.format == dst.format && sameSize && !palettised && RowBytes(src.format, src.width) != 0) {
        CopyRows(in, out, RowBytes(src.format, src.width), StoredRows(src.format, src.height));
        return D3D_OK;
    }
    // These 16-bit pixels go to DXT1 without the detour through 32 bits. The returned blocks are
    // packed, so their pitch is just the bytes of one row.
    if ((src.format == D3DFMT_X1R5G5B5 || src.format == D3DFMT_A1R5G5B5) && dst.format == D3DFMT_DXT1 && sameSize) {
        const QEL::ImageBytes blocks = QEL::CompressA1R5G5B5ToDXT1WithGL(in, src.width, src.height);
        CopyRows({blocks.get(), static_cast<uint32_t>(RowBytes(D3DFMT_DXT1, src.width))}, out, RowBytes(D3DFMT_DXT1, src.width),
                 StoredRows(D3DFMT_DXT1, src.height));
        return D3D_OK;
    }
    if (src.format == dst.format && !sameSize && !palettised && !QEL::IsDXTFormat(src.format) && !Is32Bit(src.format)) {
        const uint32_t bpp = QEL::BytesPerPixel(src.format);
        // R8G8B8 takes this way with every filter, the other listed formats with point or box, and
        // any further format only with no filter. What is left is widened to ARGB below before it
        // is scaled.
        const bool byteWise = filter == QEL::kFilterNone || src.format == D3DFMT_R8G8B8 ||
                              ((filter == QEL::kFilterPoint || filter == QEL::kFilterBox) &&
                               (src.format == D3DFMT_A8 || src.format == D3DFMT_A8B8G8R8 || src.format == D3DFMT_X8B8G8R8 ||
                                src.format == D3DFMT_L8 || src.format == D3DFMT_A8L8));
        if (byteWise && bpp != 0)
            return QEL::ScaleImageSameFormat(bpp, filter, in, out, src.width, src.height, dst.width, dst.height) ? D3D_OK : D3DERR_NOTFOUND;
    }
    if (!Is32Bit(src.format)) {
        // Both ends are checked before any pixel is converted, so an impossible pair fails without
        // the work.
        if (!QEL::CanConvertToARGB32(src.format) || !QEL::CanConvertFromARGB32(dst.format))
            return D3DERR_NOTFOUND;
        const QEL::ImageBytes argb = QEL::ConvertToARGB32(src.format, src.palette, in, src.width, src.height);
        if (!argb)
            return D3DERR_NOTFOUND;
        // The nested call sees a 32-bit source with packed rows and so cannot come back to this
        // branch. argb lives until that call returns, and the source palette has been used up,
        // hence the null.
        return Convert(Side{argb.get(), src.width * 4, src.width, src.height, D3DFMT_A8R8G8B8, nullptr}, dst, filter, 0);
    }
    if (!QEL::CanConvertFromARGB32(dst.format))
        return D3DERR_NOTFOUND;
    if (sameSize) {
        // Only X8R8G8B8 into A8R8G8B8 still arrives here, the other 32-bit pairs having been
        // copied above.
        if (Is32Bit(dst.format)) {
            CopyRows(in, out, size_t{src.width} * 4, src.height);
            return D3D_OK;
        }
        const QEL::ImageBytes converted = QEL::ConvertFromARGB32(dst.format, dst.palette, in, src.width, src.height);
        if (!converted)
            return D3DERR_NOTFOUND;
        // Outside DXT the converted rows are read as packed at two bytes a pixel, 128 bytes for 64
        // pixels.
        const size_t rowBytes = QEL::IsDXTFormat(dst.format) ? RowBytes(dst.format, src.width) : size_t{src.width} * 2;
        CopyRows({converted.get(), static_cast<uint32_t>(rowBytes)}, out, rowBytes, StoredRows(dst.format, src.height));
        return D3D_OK;
    }
    // With 32-bit pixels on both sides the scaler can write straight into the destination.
    if (Is32Bit(dst.format))
        return QEL::ScaleImageARGB(filter, in, out, src.width, src.height, dst.width, dst.height) ? D3D_OK : D3DERR_NOTFOUND;
    // Scaling comes first and conversion second: 256 x 256 into a 128 x 128 DXT5 image fills a
    // buffer of 65536 bytes, and the nested call then finds equal sizes and only has to convert.
    std::unique_ptr<BYTE[]> scaled(new BYTE[size_t{dst.width} * dst.height * 4]);
    if (!QEL::ScaleImageARGB(filter, in, {scaled.get(), dst.width * 4}, src.width, src.height, dst.width, dst.height))
        return D3DERR_NOTFOUND;
    return Convert(Side{scaled.get(), dst.width * 4, dst.width, dst.height, D3DFMT_A8R8G8B8, nullptr}, dst, filter, 0);
}

// The far edges are exclusive, so right may equal width, and an empty or reversed rectangle fails.
// The signs are tested before the casts, since a negative edge would turn into a huge UINT.
bool RectInside(const RECT& r, UINT width, UINT height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && static_cast<UINT>(r.right) <= width &&
           static_cast<UINT>(r.bottom) <= height;
}


} // namespace

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette, const RECT* destRect,
                                  const void* srcMemory, D3DFORMAT srcFormat, UINT srcPitch, const PALETTEENTRY* srcPalette,
                                  const RECT* srcRect, DWORD filter, D3DCOLOR colorKey)
{
    if (!destSurface || !srcMemory)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    if (const HRESULT result = destSurface->GetDesc(&desc); FAILED(result))
        return result;
    if (desc.Type != D3DRTYPE_SURFACE && desc.Type != D3DRTYPE_TEXTURE && desc.Type != D3DRTYPE_CUBETEXTURE)
        return D3DERR_INVALIDCALL;
    // The source rectangle is required and has to start at 0, 0; only its size is used, so a
    // caller wanting an inner part moves srcMemory itself.
    if (!srcRect || srcRect->left != 0 || srcRect->top != 0 || srcRect->right <= 0 || srcRect->bottom <= 0)
        return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    const RECT rect = destRect ? *destRect : whole;
    if (!RectInside(rect, desc.Width, desc.Height))
        return D3DERR_INVALIDCALL;
    // Locking just the rectangle makes pBits point at its top left pixel, so Convert needs only
    // the rectangle's size. From here on every path has to reach UnlockRect.
    D3DLOCKED_RECT locked{};
    if (const HRESULT result = destSurface->LockRect(&locked, &rect, 0); FAILED(result))
        return result;
    const Side src{static_cast<const BYTE*>(srcMemory), srcPitch, static_cast<UINT>(srcRect->right), static_cast<UINT>(srcRect->bottom),
                   srcFormat, srcPalette};
    const Target dst{static_cast<BYTE*>(locked.pBits), static_cast<UINT>(locked.Pitch), static_cast<UINT>(rect.right - rect.left),
                     static_cast<UINT>(rect.bottom - rect.top), desc.Format, destPalette};
    const HRESULT result = Convert(src, dst, filter, colorKey);
    destSurface->UnlockRect();
    return result;
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette, const RECT* destRect,
                                   IDirect3DSurface9* srcSurface, const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR colorKey)
{
    if (!destSurface || !srcSurface)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC destDesc{}, srcDesc{};
    if (const HRESULT result = destSurface->GetDesc(&destDesc); FAILED(result))
        return result;
    if (const HRESULT result = srcSurface->GetDesc(&srcDesc); FAILED(result))
        return result;
    // Plain surfaces and the levels of 2D and cube textures (a level reports its texture's type).
    auto typeOK = [](D3DRESOURCETYPE type) { return type == D3DRTYPE_SURFACE || type == D3DRTYPE_TEXTURE || type == D3DRTYPE_CUBETEXTURE; };
    if (!typeOK(destDesc.Type) || !typeOK(srcDesc.Type))
        return D3DERR_INVALIDCALL;
    const RECT srcWhole{0, 0, static_cast<LONG>(srcDesc.Width), static_cast<LONG>(srcDesc.Height)};
    const RECT destWhole{0, 0, static_cast<LONG>(destDesc.Width), static_cast<LONG>(destDesc.Height)};
    const RECT from = srcRect ? *srcRect : srcWhole;
    const RECT to = destRect ? *destRect : destWhole;
    if (!RectInside(from, srcDesc.Width, srcDesc.Height) || !RectInside(to, destDesc.Width, destDesc.Height))
        return D3DERR_INVALIDCALL;
    const UINT width = static_cast<UINT>(from.right - from.left), height = static_cast<UINT>(from.bottom - from.top);
    const bool dxtDest = destDesc.Format == D3DFMT_DXT1 || destDesc.Format == D3DFMT_DXT3 || destDesc.Format == D3DFMT_DXT5;
    D3DLOCKED_RECT source{};
    // This route cannot scale, so it demands equal sizes, and it does not look at the filter, the
    // colour key or the palettes.
    if (dxtDest && Is32Bit(srcDesc.Format)) {
        if (width != static_cast<UINT>(to.right - to.left) || height != static_cast<UINT>(to.bottom - to.top))
            return D3DERR_INVALIDCALL;
        if (const HRESULT result = srcSurface->LockRect(&source, &from, D3DLOCK_READONLY); FAILED(result))
            return result;
        D3DLOCKED_RECT target{};
        // The source is already locked, so a failure here must not return at once but run on to
        // the source's UnlockRect.
        HRESULT result = destSurface->LockRect(&target, &to, 0);
        if (SUCCEEDED(result)) {
            const Image blocks{static_cast<BYTE*>(target.pBits), static_cast<uint32_t>(target.Pitch)};
            QEL::CompressDXTWithGL(destDesc.Format, {static_cast<const BYTE*>(source.pBits), static_cast<uint32_t>(source.Pitch)}, &blocks,
                                   width, height, srcDesc.Format == D3DFMT_A8R8G8B8);
            destSurface->UnlockRect();
        }
        srcSurface->UnlockRect();
        return result;
    }
    if (const HRESULT result = srcSurface->LockRect(&source, &from, D3DLOCK_READONLY); FAILED(result))
        return result;
    // The lock has already moved pBits to the corner of from, so the rectangle passed on starts at
    // zero: 16, 16 to 48, 48 becomes 0, 0 to 32, 32.
    const RECT sourceRect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    const HRESULT result = D3DXLoadSurfaceFromMemory(destSurface, destPalette, &to, source.pBits, srcDesc.Format, static_cast<UINT>(source.Pitch),
                                                     srcPalette, &sourceRect, filter, colorKey);
    srcSurface->UnlockRect();
    return result;
}

// Stricter than the surface loader: the formats have to match, and the destination palette, filter
// and colour key are ignored. Checks and scaling are finished before the volume is locked, so a
// refusal leaves no lock behind.
HRESULT D3DXLoadVolumeFromMemory(IDirect3DVolume9* destVolume, const PALETTEENTRY*, const D3DBOX* destBox, const void* srcMemory,
                                 D3DFORMAT srcFormat, UINT srcRowPitch, UINT srcSlicePitch, const PALETTEENTRY* srcPalette,
                                 const D3DBOX* srcBox, DWORD, D3DCOLOR)
{
    if (!destVolume || !srcMemory)
        return D3DERR_INVALIDCALL;
    D3DVOLUME_DESC desc{};
    if (const HRESULT result = destVolume->GetDesc(&desc); FAILED(result))
        return result;
    if (desc.Type != D3DRTYPE_VOLUME && desc.Type != D3DRTYPE_VOLUMETEXTURE)
        return D3DERR_INVALIDCALL;
    // As with surfaces, the source box has to start at the origin, and it needs an extent in all
    // three directions.
    if (!srcBox || srcBox->Left != 0 || srcBox->Top != 0 || srcBox->Front != 0 || srcBox->Right == 0 || srcBox->Bottom == 0 ||
        srcBox->Back == 0)
        return D3DERR_INVALIDCALL;
    if (srcPalette && !IsPalettised(srcFormat))
        return D3DERR_INVALIDCALL;
    const bool dxt = QEL::IsDXTFormat(srcFormat);
    const UINT count = srcFormat == D3DFMT_DXT1 ? 2 : dxt ? 4 : QEL::BytesPerPixel(srcFormat);
    if (count < 1 || count > 4 || srcFormat != desc.Format)
        return D3DERR_INVALIDCALL; // volumes are loaded without conversion
    const D3DBOX box = destBox ? *destBox : D3DBOX{0, 0, desc.Width, desc.Height, 0, desc.Depth};
    // The edges are unsigned, so near below far and far within the volume are enough to keep the
    // whole box inside. Back is exclusive: 0 to 4 means four slices.
    if (box.Left >= box.Right || box.Top >= box.Bottom || box.Front >= box.Back || box.Right > desc.Width || box.Bottom > desc.Height ||
        box.Back > desc.Depth)
        return D3DERR_INVALIDCALL;
    const UINT srcWidth = srcBox->Right, srcHeight = srcBox->Bottom, srcDepth = srcBox->Back;
    const UINT width = box.Right - box.Left, height = box.Bottom - box.Top, depth = box.Back - box.Front;
    const bool sameSize = srcWidth == width && srcHeight == height && srcDepth == depth;
    const size_t rowBytes = dxt ? size_t{(width + 3) & ~3u} / (4 / count) : size_t{width} * count;
    const UINT rows = dxt ? (height + 3) / 4 : height;
    if (dxt && !sameSize)
        return D3DERR_INVALIDCALL;
    std::unique_ptr<BYTE[]> scaled;
    const BYTE* source = static_cast<const BYTE*>(srcMemory);
    if (!sameSize) {
        // Slices are never merged or repeated, so the depths have to agree, and only these three
        // formats can be scaled.
        if (srcDepth != depth || (srcFormat != D3DFMT_R8G8B8 && srcFormat != D3DFMT_A8R8G8B8 && srcFormat != D3DFMT_X8R8G8B8))
            return D3DERR_INVALIDCALL;
        if (size_t{srcWidth} * count > srcRowPitch)
            return D3DERR_INVALIDCALL;
        scaled.reset(new BYTE[rowBytes * height * depth]);
        // Each slice is scaled by itself with the triangle filter, whatever the caller asked. For
        // 64 x 64 x 16 into 32 x 32 x 16 at 4 bytes a pixel, a scaled slice takes 128 * 32 = 4096
        // bytes.
        for (UINT z = 0; z < depth; ++z)
            if (!QEL::ScaleImageSameFormat(count, QEL::kFilterTriangle, {source + size_t{z} * srcSlicePitch, srcRowPitch},
                                           {scaled.get() + z * rowBytes * height, static_cast<uint32_t>(rowBytes)}, srcWidth, srcHeight,
                                           width, height))
                return D3DERR_NOTFOUND;
        // The scaled copy now stands in for the source, with its own packed pitches, so one copy
        // loop serves both cases. scaled owns the memory until the function returns.
        source = scaled.get();
        srcRowPitch = static_cast<UINT>(rowBytes);
        srcSlicePitch = static_cast<UINT>(rowBytes * height);
    } else if (rowBytes > srcRowPitch) {
        return D3DERR_INVALIDCALL; // rows that would overlap their neighbours
    }
    D3DLOCKED_BOX locked{};
    if (const HRESULT result = destVolume->LockBox(&locked, &box, 0); FAILED(result))
        return result;
    auto* out = static_cast<BYTE*>(locked.pBits);
    for (UINT z = 0; z < depth; ++z)
        CopyRows({source + size_t{z} * srcSlicePitch, srcRowPitch},
                 {out + size_t{z} * static_cast<UINT>(locked.SlicePitch), static_cast<uint32_t>(locked.RowPitch)}, rowBytes, rows);
    return destVolume->UnlockBox();
}

namespace {

// Levels below srcLevel of a DXT texture: each level above is decoded,
// halved with the box filter and encoded again by the GL driver. (Mesa's
// automatic mipmaps of compressed textures leave levels under 4 x 4 empty.)
HRESULT FilterCompressed(IDirect3DTexture9* texture, const D3DSURFACE_DESC& desc, UINT srcLevel)
{
    HRESULT result = D3D_OK;
    UINT width = desc.Width, height = desc.Height;
    // Each pass writes level + 1, so the loop stops one short of the last level; starting at the
    // last level does nothing and succeeds.
    for (UINT level = srcLevel; level + 1 < texture->GetLevelCount() && SUCCEEDED(result); ++level) {
        D3DLOCKED_RECT above{}, below{};
        result = texture->LockRect(level, &above, nullptr, D3DLOCK_READONLY);
        if (FAILED(result))
            break;
        // The decoded pixels are in a buffer of their own, so this level can be unlocked before
        // the next one is locked.
        const QEL::ImageBytes pixels = QEL::DecodeDXT(desc.Format, static_cast<const BYTE*>(above.pBits), width, height,
                                                      static_cast<uint32_t>(above.Pitch));
        texture->UnlockRect(level);
        const UINT halfWidth = QEL::HalvedEdge(width), halfHeight = QEL::HalvedEdge(height);
        std::unique_ptr<BYTE[]> half(new BYTE[size_t{halfWidth} * halfHeight * 4]);
        QEL::BoxFilterHalve(4, {pixels.get(), width * 4}, {half.get(), halfWidth * 4}, width, height);
        result = texture->LockRect(level + 1, &below, nullptr, 0);
        if (FAILED(result))
            break;
        const Image blocks{static_cast<BYTE*>(below.pBits), static_cast<uint32_t>(below.Pitch)};
        QEL::CompressDXTWithGL(desc.Format, {half.get(), halfWidth * 4}, &blocks, halfWidth, halfHeight, true);
        result = texture->UnlockRect(level + 1);
        // The next pass decodes the level just written, so it needs that level's size.
        width = halfWidth, height = halfHeight;
    }
    return result;
}

// Bytes a pixel for the formats that can be averaged byte by byte, each channel filling a whole
// byte. 0 means refused, as for 5-6-5 pixels, whose channels share bytes.
UINT BoxFilterBytes(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8:
    case D3DFMT_L8: return 1;
    case D3DFMT_V8U8: return 2;
    default: return 0;
    }
}

// The box-filter chain below srcLevel on each face of a cube texture (DXT faces are refused).
HRESULT FilterCubeFaces(IDirect3DBaseTexture9* baseTexture, UINT srcLevel)
{
    IDirect3DCubeTexture9* cube = nullptr;
    // A successful query adds a reference, so each way out below has to release cube.
    if (FAILED(baseTexture->QueryInterface(IID_IDirect3DCubeTexture9, reinterpret_cast<void**>(&cube))))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    HRESULT result = cube->GetLevelDesc(srcLevel, &desc);
    const UINT bpp = BoxFilterBytes(desc.Format);
    // A level that does not exist and a format without a byte size, DXT included, both end here
    // before any face is touched.
    if (FAILED(result) || bpp == 0) {
        cube->Release();
        return D3DERR_INVALIDCALL;
    }
    for (UINT f = 0; f < 6 && bpp != 0; ++f) {
        const auto face = static_cast<D3DCUBEMAP_FACES>(f);
        HRESULT faceResult = D3D_OK;
        // Each face runs its own chain from srcLevel, as its levels are built only from that face.
        for (UINT level = srcLevel; level + 1 < cube->GetLevelCount() && SUCCEEDED(faceResult); ++level) {
            D3DLOCKED_RECT above{}, below{};
            faceResult = cube->LockRect(face, level, &above, nullptr, D3DLOCK_READONLY);
            if (FAILED(faceResult))
                break;
            faceResult = cube->LockRect(face, level + 1, &below, nullptr, 0);
            if (SUCCEEDED(faceResult)) {
                D3DSURFACE_DESC upper{};
                // The filter takes the size of the level it reads, which shrinks with each pass,
                // so the description of srcLevel would not do.
                cube->GetLevelDesc(level, &upper);
                QEL::BoxFilterHalve(bpp, {static_cast<const BYTE*>(above.pBits), static_cast<uint32_t>(above.Pitch)},
                                    {static_cast<BYTE*>(below.pBits), static_cast<uint32_t>(below.Pitch)}, upper.Width, upper.Height);
                faceResult = cube->UnlockRect(face, level + 1);
            }
            // Runs also when the lower level could not be locked, so the upper one is not left
            // locked.
            cube->UnlockRect(face, level);
        }
        result = faceResult; // a failing face stops its own chain; the last code is returned
    }
    cube->Release();
    return result;
}

} // namespace

// Rebuilds the levels below srcLevel of a 2D or cube texture; volume textures are refused. The
// palette and filter arguments are ignored, and halving is done with the box filter.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* baseTexture, const PALETTEENTRY*, UINT srcLevel, DWORD)
{
    if (!baseTexture)
        return D3DERR_INVALIDCALL;
    if (srcLevel == D3DX_DEFAULT)
        srcLevel = 0;
    if (baseTexture->GetType() == D3DRTYPE_CUBETEXTURE)
        return FilterCubeFaces(baseTexture, srcLevel);
    if (baseTexture->GetType() != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(baseTexture->QueryInterface(IID_IDirect3DTexture9, reinterpret_cast<void**>(&texture))))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    HRESULT result = texture->GetLevelDesc(srcLevel, &desc);
    if (SUCCEEDED(result)) {
        // DXT bytes are block codes that cannot be averaged as they stand, so these levels are
        // decoded and encoded again.
        if (desc.Format == D3DFMT_DXT1 || desc.Format == D3DFMT_DXT3 || desc.Format == D3DFMT_DXT5) {
            result = FilterCompressed(texture, desc, srcLevel);
        } else if (const UINT bpp = BoxFilterBytes(desc.Format); bpp == 0) {
            result = D3DERR_INVALIDCALL;
        } else {
            // With srcLevel 2 in a texture of 9 levels this runs for levels 2 to 7 and writes
            // levels 3 to 8.
            for (UINT level = srcLevel; level + 1 < texture->GetLevelCount() && SUCCEEDED(result); ++level) {
                D3DLOCKED_RECT above{}, below{};
                result = texture->LockRect(level, &above, nullptr, D3DLOCK_READONLY);
                if (FAILED(result))
                    break;
                result = texture->LockRect(level + 1, &below, nullptr, 0);
                if (SUCCEEDED(result)) {
                    D3DSURFACE_DESC upper{};
                    texture->GetLevelDesc(level, &upper);
                    QEL::BoxFilterHalve(bpp, {static_cast<const BYTE*>(above.pBits), static_cast<uint32_t>(above.Pitch)},
                                        {static_cast<BYTE*>(below.pBits), static_cast<uint32_t>(below.Pitch)}, upper.Width, upper.Height);
                    result = texture->UnlockRect(level + 1);
                }
                texture->UnlockRect(level);
            }
        }
    }
    // Gives back the reference taken by QueryInterface; the caller's own is untouched.
    texture->Release();
    return result;
}
