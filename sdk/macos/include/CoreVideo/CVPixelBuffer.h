// CoreVideo pixel buffers: reference-counted frames in plain memory, filled
// by our QuickTime stand-in's decoder.
#pragma once

#include "Carbon/QuickDraw.h" // k32BGRAPixelFormat, shared with GWorlds
#include "CoreServices/MacTypes.h"

#include <cstddef>
#include <cstdint>

typedef int32_t CVReturn;
typedef uint64_t CVOptionFlags;

typedef struct __CVBuffer* CVBufferRef;
typedef CVBufferRef CVImageBufferRef;
typedef CVImageBufferRef CVPixelBufferRef;

enum : CVReturn {
    kCVReturnSuccess = 0,
    kCVReturnInvalidArgument = -6661,
    kCVReturnAllocationFailed = -6662,
    kCVReturnInvalidPixelFormat = -6680,
};

// Pixel formats: 24 (k24RGBPixelFormat) R,G,B bytes; 'BGRA' B,G,R,A bytes;
// '2vuy' packed 4:2:2 U,Y0,V,Y1; 'y420' planar 4:2:0 (Y, then Cb, then Cr planes).
enum : OSType {
    k24RGBPixelFormat = 0x00000018,
    k2vuyPixelFormat = 0x32767579,   // '2vuy'
    kYUV420PixelFormat = 0x79343230, // 'y420'
};

// Rows start at multiples of rowAlignment bytes (a power of two, at least 1).
CVReturn CVPixelBufferCreate(void* allocator, size_t width, size_t height, OSType pixelFormat, size_t rowAlignment,
                             CVPixelBufferRef* outBuffer);
CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer);
void CVPixelBufferRelease(CVPixelBufferRef buffer);
void CVBufferRelease(CVBufferRef buffer);

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags lockFlags);
CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags unlockFlags);
void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer); // the first plane for planar formats
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer);
size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);
OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer); // 0 for packed formats
void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t plane);
size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t plane);
