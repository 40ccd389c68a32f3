// CoreGraphics bitmap contexts over caller memory: 8-bit RGBA rows (alpha
// last) into which images are drawn. Drawing scales by nearest pixel; the
// context's rows run top to bottom, as an image's do.
#pragma once

#include <CoreGraphics/CGImage.h>

typedef struct CGContext* CGContextRef;

// Only 8 bits per component with kCGImageAlphaPremultipliedLast or
// kCGImageAlphaNoneSkipLast is supported; null otherwise.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, uint32_t bitmapInfo);
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);
void CGContextRelease(CGContextRef context);
