// CoreGraphics images over libjpeg-turbo: data providers over caller memory,
// device and generic RGB colour spaces, and JPEG images decoded when they are
// made (8 bits per component, RGB or grey). Every object is released with
// its own Release function.
#pragma once

#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGGeometry.h>

#include <cstddef>
#include <cstdint>

typedef struct CGDataProvider* CGDataProviderRef;
typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGImage* CGImageRef;
typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, size_t size);

enum CGColorRenderingIntent { kCGRenderingIntentDefault = 0 };

enum CGImageAlphaInfo : uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
};

extern const CFStringRef kCGColorSpaceGenericRGB;

// The provider reads the caller's bytes in place; release is called with info when the provider goes.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size, CGDataProviderReleaseDataCallback release);
void CGDataProviderRelease(CGDataProviderRef provider);

CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name); // kCGColorSpaceGenericRGB only
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
void CGColorSpaceRelease(CGColorSpaceRef space);

// Null when the data is not a JPEG image this decoder can read.
CGImageRef CGImageCreateWithJPEGDataProvider(CGDataProviderRef source, const CGFloat decode[], bool shouldInterpolate,
                                             CGColorRenderingIntent intent);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
size_t CGImageGetBitsPerPixel(CGImageRef image);     // 24 for colour, 8 for grey
size_t CGImageGetBitsPerComponent(CGImageRef image); // 8
void CGImageRelease(CGImageRef image);
