// Over plain heap memory: CoreVideo pixel buffers (CVPixelBuffer.h).
#include "CoreVideo/CVPixelBuffer.h"

#include <atomic>
#include <new>
#include <vector>

// One heap object per buffer: the layout plus a single byte vector that holds all planes back to
// back. The creator owns the first reference; after creation only the count and the pixel bytes
// change.
struct __CVBuffer {
    std::atomic<int> references{1};
    size_t width = 0;
    size_t height = 0;
    OSType format = 0;
    // Stays 0 for packed formats, whose pixels are described by slot 0 of the arrays below; the
    // per-plane getters accept plane 0 for them.
    size_t planes = 0;
    size_t planeOffset[3] = {};
    size_t planeRowBytes[3] = {};
    size_t planeHeight[3] = {};
    std::vector<uint8_t> bytes;
};

namespace {

// The alignment must not be 0. With 303 and 16, 318 / 16 gives 19, so the result is 304.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

CVReturn CVPixelBufferCreate(void*, size_t width, size_t height, OSType pixelFormat, size_t rowAlignment,
                             CVPixelBufferRef* outBuffer)
{
    // A power of two shares no bit with its predecessor: 16 & 15 is 0, while 24 & 23 is 16 and is
    // refused.
    if (!outBuffer || width == 0 || height == 0 || width > 16384 || height > 16384 || rowAlignment == 0 ||
        (rowAlignment & (rowAlignment - 1)) != 0)
        return kCVReturnInvalidArgument;
    auto* buffer = new (std::nothrow) __CVBuffer;
    if (!buffer)
        return kCVReturnAllocationFailed;
    buffer->width = width;
    buffer->height = height;
    buffer->format = pixelFormat;
    switch (pixelFormat) {
    case k24RGBPixelFormat: buffer->planeRowBytes[0] = AlignUp(width * 3, rowAlignment); break;
    case k32BGRAPixelFormat: buffer->planeRowBytes[0] = AlignUp(width * 4, rowAlignment); break;
    // Two pixels share four bytes, so an odd width is rounded up to a whole pair: 5 pixels take 12
    // bytes.
    case k2vuyPixelFormat: buffer->planeRowBytes[0] = AlignUp((width + 1) / 2 * 4, rowAlignment); break;
    case kYUV420PixelFormat:
        buffer->planes = 3;
        buffer->planeRowBytes[0] = AlignUp(width, rowAlignment);
        buffer->planeRowBytes[1] = buffer->planeRowBytes[2] = AlignUp((width + 1) / 2, rowAlignment);
        buffer->planeHeight[1] = buffer->planeHeight[2] = (height + 1) / 2;
        break;
    // The format is judged after the allocation, so the half-filled buffer has to go before
    // returning.
    default: delete buffer; return kCVReturnInvalidPixelFormat;
    }
    buffer->planeHeight[0] = height;
    size_t total = 0;
    // Packed formats add nothing for slots 1 and 2, whose height is 0. A 4 by 4 planar buffer
    // aligned to 16 gets offsets 0, 64 and 96 and a total of 128.
    for (size_t p = 0; p < 3; ++p) {
        buffer->planeOffset[p] = total;
        total += buffer->planeRowBytes[p] * buffer->planeHeight[p];
    }
    buffer->bytes.assign(total, 0);
    *outBuffer = buffer;
    return kCVReturnSuccess;
}

CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer)
{
    if (buffer)
        buffer->references.fetch_add(1, std::memory_order_relaxed);
    return buffer;
}

void CVPixelBufferRelease(CVPixelBufferRef buffer)
{
    // fetch_sub returns the old count, so 1 marks the last owner; acq_rel makes the other owners'
    // writes visible before the delete.
    if (buffer && buffer->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete buffer;
}

void CVBufferRelease(CVBufferRef buffer)
{
    CVPixelBufferRelease(buffer);
}

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags)
{
    // The bytes are plain memory at a fixed address, so locking only checks for null and excludes
    // no other thread.
    return buffer ? kCVReturnSuccess : kCVReturnInvalidArgument;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags)
{
    return buffer ? kCVReturnSuccess : kCVReturnInvalidArgument;
}

void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer)
{
    return buffer ? buffer->bytes.data() : nullptr;
}

size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer)
{
    return buffer ? buffer->planeRowBytes[0] : 0;
}

size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer)
{
    return buffer ? buffer->width : 0;
}

size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer)
{
    return buffer ? buffer->height : 0;
}

OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer)
{
    return buffer ? buffer->format : 0;
}

size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer)
{
    return buffer ? buffer->planes : 0;
}

void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t plane)
{
    if (!buffer || plane >= (buffer->planes ? buffer->planes : 1))
        return nullptr;
    return buffer->bytes.data() + buffer->planeOffset[plane];
}

size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t plane)
{
    if (!buffer || plane >= (buffer->planes ? buffer->planes : 1))
        return 0;
    return buffer->planeRowBytes[plane];
}
