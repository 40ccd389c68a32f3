#include "platform/d3d9/D3DXTextureLoading.h"

#include "platform/d3d9/IDirect3DTexture_Mac.h"
#include "platform/d3d9/PixelCodecs.h"
#include "platform/d3d9/PixelFormats.h"
#include "platform/win32/CRuntimeFiles.h"


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using QEL::ConstImage;
using QEL::Image;

bool Is32Bit(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }
bool IsPalettised(D3DFORMAT format) { return format == D3DFMT_P8 || format == D3DFMT_A8P8; }

// Bytes of one stored row: pixels, or one row of 4 x 4 blocks (8 bytes a
// block for DXT1, 16 for the others).
size_t RowBytes(D3DFORMAT format, UINT width)
{
    if (QEL::IsDXTFormat(format))
        return size_t{(width + 3) / 4} * (format == D3DFMT_DXT1 ? 8 : 16);
    return size_t{width} * QEL::BytesPerPixel(format);
}
UINT StoredRows(D3DFORMAT format, UINT height) { return QEL::IsDXTFormat(format) ? (height + 3) / 4 : height; }

void CopyRows(ConstImage source, Image destination, size_t rowBytes, UINT rows)
{
    for (UINT y = 0; y < rows; ++y)
        std::memcpy(destination.bits + size_t{y} * destination.pitch, source.bits + size_t{y} * source.pitch, rowBytes);
}

struct Side {
    const BYTE* bits;
    UINT pitch, width, height;
    D3DFORMAT format;
    const PALETTEENTRY* palette;
};
struct Target {
    BYTE* bits;
    UINT pitch, width, height;
    D3DFORMAT format;
    const PALETTEENTRY* palette;
};

// Pixels from one image into another, converting the format and scaling.
HRESULT Convert(Side src, const Target& dst, DWORD filter, D3DCOLOR colorKey)
{
    const bool sameSize = src.width == dst.width && src.height == dst.height;
    if (!sameSize) {
        filter = filter == D3DX_DEFAULT ? QEL::kFilterTriangle : filter & 0xFFFF;
        if (filter == QEL::kFilterBox && (dst.width != std::max(1u, src.width / 2) || dst.height != std::max(1u, src.height / 2)))
            filter = QEL::kFilterLinear;
    }
    if (colorKey != 0)
        return D3DERR_NOTFOUND;
    if ((src.palette != nullptr) != IsPalettised(src.format) || (dst.palette != nullptr) != IsPalettised(dst.format))
        return D3DERR_INVALIDCALL;
    // Formats that differ only in an unused alpha are copied as they are.
    if ((src.format == D3DFMT_A8R8G8B8 && dst.format == D3DFMT_X8R8G8B8) || (src.format == D3DFMT_A8 && dst.format == D3DFMT_L8) ||
        (src.format == D3DFMT_A1R5G5B5 && dst.format == D3DFMT_X1R5G5B5) || (src.format == D3DFMT_A4R4G4B4 && dst.format == D3DFMT_X4R4G4B4))
        src.format = dst.format;
    const bool palettised = IsPalettised(src.format) || IsPalettised(dst.format);
    const ConstImage in{src.bits, src.pitch};
    const Image out{dst.bits, dst.pitch};
    if (src.format == dst.format && sameSize && !palettised && RowBytes(src.format, src.width) != 0) {
        CopyRows(in, out, RowBytes(src.format, src.width), StoredRows(src.format, src.height));
        return D3D_OK;
    }
    if ((src.format == D3DFMT_X1R5G5B5 || src.format == D3DFMT_A1R5G5B5) && dst.format == D3DFMT_DXT1 && sameSize) {
        const QEL::ImageBytes blocks = QEL::CompressA1R5G5B5ToDXT1WithGL(in, src.width, src.height);
        CopyRows({blocks.get(), static_cast<uint32_t>(RowBytes(D3DFMT_DXT1, src.width))}, out, RowBytes(D3DFMT_DXT1, src.width),
                 StoredRows(D3DFMT_DXT1, src.height));
        return D3D_OK;
    }
    if (src.format == dst.format && !sameSize && !palettised && !QEL::IsDXTFormat(src.format) && !Is32Bit(src.format)) {
        const uint32_t bpp = QEL::BytesPerPixel(src.format);
        const bool byteWise = filter == QEL::kFilterNone || src.format == D3DFMT_R8G8B8 ||
                              ((filter == QEL::kFilterPoint || filter == QEL::kFilterBox) &&
                               (src.format == D3DFMT_A8 || src.format == D3DFMT_A8B8G8R8 || src.format == D3DFMT_X8B8G8R8 ||
                                src.format == D3DFMT_L8 || src.format == D3DFMT_A8L8));
        if (byteWise && bpp != 0)
            return QEL::ScaleImageSameFormat(bpp, filter, in, out, src.width, src.height, dst.width, dst.height) ? D3D_OK : D3DERR_NOTFOUND;
    }
    if (!Is32Bit(src.format)) {
        if (!QEL::CanConvertToARGB32(src.format) || !QEL::CanConvertFromARGB32(dst.format))
            return D3DERR_NOTFOUND;
        const QEL::ImageBytes argb = QEL::ConvertToARGB32(src.format, src.palette, in, src.width, src.height);
        if (!argb)
            return D3DERR_NOTFOUND;
        return Convert(Side{argb.get(), src.width * 4, src.width, src.height, D3DFMT_A8R8G8B8, nullptr}, dst, filter, 0);
    }
    if (!QEL::CanConvertFromARGB32(dst.format))
        return D3DERR_NOTFOUND;
    if (sameSize) {
        if (Is32Bit(dst.format)) {
            CopyRows(in, out, size_t{src.width} * 4, src.height);
            return D3D_OK;
        }
        const QEL::ImageBytes converted = QEL::ConvertFromARGB32(dst.format, dst.palette, in, src.width, src.height);
        if (!converted)
            return D3DERR_NOTFOUND;
        const size_t rowBytes = QEL::IsDXTFormat(dst.format) ? RowBytes(dst.format, src.width) : size_t{src.width} * 2;
        CopyRows({converted.get(), static_cast<uint32_t>(rowBytes)}, out, rowBytes, StoredRows(dst.format, src.height));
        return D3D_OK;
    }
    if (Is32Bit(dst.format))
        return QEL::ScaleImageARGB(filter, in, out, src.width, src.height, dst.width, dst.height) ? D3D_OK : D3DERR_NOTFOUND;
    std::unique_ptr<BYTE[]> scaled(new BYTE[size_t{dst.width} * dst.height * 4]);
    if (!QEL::ScaleImageARGB(filter, in, {scaled.get(), dst.width * 4}, src.width, src.height, dst.width, dst.height))
        return D3DERR_NOTFOUND;
    return Convert(Side{scaled.get(), dst.width * 4, dst.width, dst.height, D3DFMT_A8R8G8B8, nullptr}, dst, filter, 0);
}

bool RectInside(const RECT& r, UINT width, UINT height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && static_cast<UINT>(r.right) <= width &&
           static_cast<UINT>(r.bottom) <= height;
}

UINT Halved(UINT v) { return std::max(1u, v / 2); }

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
    if (!srcRect || srcRect->left != 0 || srcRect->top != 0 || srcRect->right <= 0 || srcRect->bottom <= 0)
        return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    const RECT rect = destRect ? *destRect : whole;
    if (!RectInside(rect, desc.Width, desc.Height))
        return D3DERR_INVALIDCALL;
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
    auto typeOK = [](D3DRESOURCETYPE type) { return type == D3DRTYPE_SURFACE || type == D3DRTYPE_TEXTURE; };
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
    if (dxtDest && Is32Bit(srcDesc.Format)) {
        if (width != static_cast<UINT>(to.right - to.left) || height != static_cast<UINT>(to.bottom - to.top))
            return D3DERR_INVALIDCALL;
        if (const HRESULT result = srcSurface->LockRect(&source, &from, D3DLOCK_READONLY); FAILED(result))
            return result;
        D3DLOCKED_RECT target{};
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
    const RECT sourceRect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    const HRESULT result = D3DXLoadSurfaceFromMemory(destSurface, destPalette, &to, source.pBits, srcDesc.Format, static_cast<UINT>(source.Pitch),
                                                     srcPalette, &sourceRect, filter, colorKey);
    srcSurface->UnlockRect();
    return result;
}

namespace {

// What a file gives the texture loader: its levels' bytes, sizes and format.
struct FileLevels {
    D3DXIMAGE_FILEFORMAT kind = D3DXIFF_FORCE_DWORD;
    UINT width = 0, height = 0, mipCount = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    bool compressed = false;
    UINT bytesPerPixel = 0;
    UINT linearSize = 0;
    const BYTE* first = nullptr; // the first level's pixels
    QEL::DecodedImage decoded;   // TGA and JPEG pixels
};

UINT LevelBytes(const FileLevels& file, UINT level, UINT width, UINT height)
{
    if (file.compressed) {
        if (level == 0 && file.linearSize != 0)
            return file.linearSize;
        return ((width + 3) / 4) * ((height + 3) / 4) * (file.format == D3DFMT_DXT1 ? 8 : 16);
    }
    return width * height * file.bytesPerPixel;
}

UINT LevelPitch(const FileLevels& file, UINT width)
{
    return file.compressed ? ((width + 3) / 4) * (file.format == D3DFMT_DXT1 ? 8 : 16) : width * file.bytesPerPixel;
}

} // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                            DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                            IDirect3DTexture9** texture)
{
    if (!device || !data || !texture)
        return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const BYTE*>(data);
    FileLevels file;
    file.kind = QEL::RecogniseImageFile(bytes, size);
    UINT skip = 0;
    if (file.kind == D3DXIFF_DDS) {
        QEL::DDSHeader header;
        if (const HRESULT result = QEL::ReadDDSHeader(bytes, size, &header); FAILED(result))
            return result;
        if (header.IsCubeMap() || header.IsVolume()) {
            std::fprintf(stderr, "DDS image: cube maps and volumes need their own texture kinds, which this layer does not make\n");
            return D3DERR_NOTAVAILABLE;
        }
        if (const HRESULT result = QEL::CheckDDSData(header, size); FAILED(result))
            return result;
        file.width = header.width, file.height = header.height, file.mipCount = header.mipCount, file.format = header.format;
        file.compressed = header.compressed, file.bytesPerPixel = header.bytesPerPixel, file.linearSize = header.linearSize;
        file.first = bytes + QEL::kDDSHeaderBytes;
        skip = (mipFilter >> 26) & 0x1F;
    } else if (file.kind == D3DXIFF_TGA || file.kind == D3DXIFF_JPG) {
        const HRESULT result = file.kind == D3DXIFF_TGA ? QEL::ReadTGA(bytes, size, &file.decoded) : QEL::ReadJPEG(bytes, size, &file.decoded);
        if (FAILED(result))
            return result;
        file.width = file.decoded.width, file.height = file.decoded.height, file.format = file.decoded.format;
        file.bytesPerPixel = QEL::BytesPerPixel(file.format);
        file.first = file.decoded.pixels.data();
    } else {
        return D3DXERR_INVALIDDATA;
    }
    mipFilter &= 0x83FFFFFF;
    if (srcInfo)
        *srcInfo = D3DXIMAGE_INFO{file.width, file.height, 1, file.mipCount, file.format, D3DRTYPE_TEXTURE, file.kind};
    UINT imageWidth = file.width, imageHeight = file.height;
    if (skip < file.mipCount) {
        imageWidth = std::max(1u, file.width >> skip);
        imageHeight = std::max(1u, file.height >> skip);
    } else {
        skip = 0;
    }
    auto requested = [](UINT asked, UINT image) { return asked == 0 || asked == D3DX_DEFAULT || asked == D3DX_DEFAULT_NONPOW2 ? image : asked; };
    UINT texWidth = requested(width, imageWidth), texHeight = requested(height, imageHeight);
    UINT levels = mipLevels;
    if (mipLevels == D3DX_FROM_FILE)
        levels = file.kind == D3DXIFF_DDS ? file.mipCount - skip : 1;
    else if (mipLevels == 0 || mipLevels == D3DX_DEFAULT)
        levels = FullMipChain(texWidth, texHeight);
    if ((texWidth & (texWidth - 1)) != 0 || (texHeight & (texHeight - 1)) != 0)
        levels = 1;
    if (format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_FROM_FILE))
        format = file.format == D3DFMT_DXT2 ? D3DFMT_A8R8G8B8 : file.format;
    IDirect3DTexture9* made = nullptr;
    if (const HRESULT result = device->CreateTexture(texWidth, texHeight, levels, usage, format, pool, &made, nullptr); FAILED(result))
        return result;
    levels = std::min<UINT>(levels, made->GetLevelCount());
    HRESULT result = D3D_OK;
    const BYTE* level = file.first;
    UINT fileWidth = file.width, fileHeight = file.height;
    UINT loaded = 0;
    for (UINT i = 0; i < file.mipCount && i < levels + skip && SUCCEEDED(result); ++i) {
        if (i >= skip) {
            IDirect3DSurface9* surface = nullptr;
            result = made->GetSurfaceLevel(i - skip, &surface);
            if (SUCCEEDED(result)) {
                const RECT destRect{0, 0, static_cast<LONG>(texWidth), static_cast<LONG>(texHeight)};
                const RECT srcRect{0, 0, static_cast<LONG>(fileWidth), static_cast<LONG>(fileHeight)};
                result = D3DXLoadSurfaceFromMemory(surface, nullptr, &destRect, level, file.format, LevelPitch(file, fileWidth), nullptr,
                                                   &srcRect, filter, colorKey);
                surface->Release();
                ++loaded;
            }
            texWidth = Halved(texWidth), texHeight = Halved(texHeight);
        }
        level += LevelBytes(file, i, fileWidth, fileHeight);
        fileWidth = Halved(fileWidth), fileHeight = Halved(fileHeight);
    }
    if (SUCCEEDED(result) && loaded < levels && loaded > 0)
        result = D3DXFilterTexture(made, nullptr, loaded - 1, mipFilter);
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height, UINT mipLevels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette, IDirect3DTexture9** texture)
{
    if (!path)
        return D3DERR_INVALIDCALL;
    struct stat status {};
    if (QEL::_stat(path, &status) != 0 || status.st_size <= 0 || static_cast<uint64_t>(status.st_size) > 0xFFFFFFFFu)
        return D3DERR_NOTFOUND;
    const int descriptor = QEL::_open(path, O_RDONLY);
    if (descriptor < 0)
        return D3DERR_NOTFOUND;
    const auto length = static_cast<size_t>(status.st_size);
    void* mapping = mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor, 0);
    HRESULT result = D3DERR_NOTFOUND;
    if (mapping != MAP_FAILED) {
        result = D3DXCreateTextureFromFileInMemoryEx(device, mapping, static_cast<UINT>(length), width, height, mipLevels, usage, format,
                                                     pool, filter, mipFilter, colorKey, srcInfo, palette, texture);
        munmap(mapping, length);
    }
    close(descriptor);
    return result;
}

namespace {

// Levels below srcLevel of a DXT texture: each level above is decoded,
// halved with the box filter and encoded again by the GL driver. (Mesa's
// automatic mipmaps of compressed textures leave levels under 4 x 4 empty.)
HRESULT FilterCompressed(IDirect3DTexture9* texture, const D3DSURFACE_DESC& desc, UINT srcLevel)
{
    HRESULT result = D3D_OK;
    UINT width = desc.Width, height = desc.Height;
    for (UINT level = srcLevel; level + 1 < texture->GetLevelCount() && SUCCEEDED(result); ++level) {
        D3DLOCKED_RECT above{}, below{};
        result = texture->LockRect(level, &above, nullptr, D3DLOCK_READONLY);
        if (FAILED(result))
            break;
        const QEL::ImageBytes pixels = QEL::DecodeDXT(desc.Format, static_cast<const BYTE*>(above.pBits), width, height,
                                                      static_cast<uint32_t>(above.Pitch));
        texture->UnlockRect(level);
        const UINT halfWidth = Halved(width), halfHeight = Halved(height);
        std::unique_ptr<BYTE[]> half(new BYTE[size_t{halfWidth} * halfHeight * 4]);
        QEL::BoxFilterHalve(4, {pixels.get(), width * 4}, {half.get(), halfWidth * 4}, width, height);
        result = texture->LockRect(level + 1, &below, nullptr, 0);
        if (FAILED(result))
            break;
        const Image blocks{static_cast<BYTE*>(below.pBits), static_cast<uint32_t>(below.Pitch)};
        QEL::CompressDXTWithGL(desc.Format, {half.get(), halfWidth * 4}, &blocks, halfWidth, halfHeight, true);
        result = texture->UnlockRect(level + 1);
        width = halfWidth, height = halfHeight;
    }
    return result;
}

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

} // namespace

HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* baseTexture, const PALETTEENTRY*, UINT srcLevel, DWORD)
{
    if (!baseTexture)
        return D3DERR_INVALIDCALL;
    if (srcLevel == D3DX_DEFAULT)
        srcLevel = 0;
    if (baseTexture->GetType() != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(baseTexture->QueryInterface(IID_IDirect3DTexture9, reinterpret_cast<void**>(&texture))))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    HRESULT result = texture->GetLevelDesc(srcLevel, &desc);
    if (SUCCEEDED(result)) {
        if (desc.Format == D3DFMT_DXT1 || desc.Format == D3DFMT_DXT3 || desc.Format == D3DFMT_DXT5) {
            result = FilterCompressed(texture, desc, srcLevel);
        } else if (const UINT bpp = BoxFilterBytes(desc.Format); bpp == 0) {
            result = D3DERR_INVALIDCALL;
        } else {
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
    texture->Release();
    return result;
}
