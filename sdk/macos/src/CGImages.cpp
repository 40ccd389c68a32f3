// CoreGraphics images and bitmap contexts over libjpeg-turbo (JPEG decoding)
// and plain memory (data providers, contexts).
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGImage.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

// Decodes JPEG bytes from a data provider into an image with its own pixel buffer, and draws such
// images, scaled by nearest pixel, into 32-bit bitmap memory that the caller supplies. The
// provider and the context only point at outside memory, while the image owns its pixels and no
// longer needs the provider once created. There is no reference counting: each release call
// deletes its object at once, so an object must be released exactly once.
const CFStringRef kCGColorSpaceGenericRGB = CFSTR("kCGColorSpaceGenericRGB");

// Holds the bytes without copying them, so they must stay valid until the provider is released.
struct CGDataProvider {
    void* info;
    const uint8_t* data;
    size_t size;
    CGDataProviderReleaseDataCallback release;
};

// Only its presence matters here: CGBitmapContextCreate refuses a null space but does not read the
// components.
struct CGColorSpace {
    int components = 3;
};

// components is 1 for grey and 3 for RGB. Rows have no padding, so a row takes width * components
// bytes.
struct CGImage {
    size_t width = 0, height = 0, components = 0;
    std::vector<uint8_t> pixels; // rows top to bottom, components per pixel
};

// data stays the caller's memory and is not freed with the context.
struct CGContext {
    uint8_t* data;
    size_t width, height, bytesPerRow;
    bool opaque;
};

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size, CGDataProviderReleaseDataCallback release)
{
    return new CGDataProvider{info, static_cast<const uint8_t*>(data), size, release};
}

void CGDataProviderRelease(CGDataProviderRef provider)
{
    if (!provider)
        return;
    // The callback is optional and gets the provider's own fields, so it has to run before the
    // delete.
    if (provider->release)
        provider->release(provider->info, provider->data, provider->size);
    delete provider;
}

// Knows the generic RGB name only; a null or other name gives null.
CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name)
{
    return name && CFStringCompare(name, kCGColorSpaceGenericRGB, 0) == kCFCompareEqualTo ? new CGColorSpace : nullptr;
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return new CGColorSpace; }
void CGColorSpaceRelease(CGColorSpaceRef space) { delete space; }

namespace {

// Largest image decoded: what the game's textures need with a wide margin,
// small enough that a forged header cannot ask for gigabytes.
constexpr size_t kMaxSide = 16384;
// Bounds the area as well as the sides: 16384 x 16384 would be 2^28 pixels, four times this limit.
// At three bytes a pixel the largest buffer is about 201 MB.
constexpr size_t kMaxPixels = size_t{1} << 26;

// manager must stay the first member, because FailDecode casts libjpeg's pointer to it back to the
// whole struct.
struct JPEGErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

// libjpeg expects error_exit not to return, and its default ends the process; the jump goes back
// to the setjmp in DecodeJPEG instead.
void FailDecode(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JPEGErrors*>(info->err);
    std::longjmp(errors->escape, 1);
}

// Replaces the default, which prints to stderr. Warnings do not go through FailDecode, so a file
// with damaged data may still yield an image.
void QuietMessage(j_common_ptr) {}

// Decodes into image; false on any decoder error or an image too large to
// hold. Kept apart from C++ locals with destructors, which longjmp must not skip.
bool DecodeJPEG(const CGDataProvider& source, CGImage* image)
{
    jpeg_decompress_struct info{};
    JPEGErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    // Has to follow jpeg_std_error, which fills in every handler with its default.
    errors.manager.error_exit = FailDecode;
    errors.manager.output_message = QuietMessage;
    // Set before the first libjpeg call that can fail. A decoder error lands here with a nonzero
    // value, and whatever libjpeg had allocated is freed.
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, source.data, static_cast<unsigned long>(source.size));
    // The header is checked before any pixel memory is requested. Widening to size_t first keeps
    // the product from wrapping at 32 bits. Four-component files such as CMYK are refused.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > kMaxSide || info.image_height > kMaxSide || size_t{info.image_width} * info.image_height > kMaxPixels ||
        (info.num_components != 1 && info.num_components != 3)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must come between reading the header, which sets a default, and starting the decompression.
    // Colour files are converted to RGB, so the output has 1 or 3 components.
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    image->width = info.output_width;
    image->height = info.output_height;
    image->components = static_cast<size_t>(info.output_components);
    image->pixels.assign(image->width * image->height * image->components, 0);
    // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out again
    // from it on each pass.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image->pixels.data() + size_t{info.output_scanline} * image->width * image->components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

// The decode array, interpolation flag and rendering intent are ignored. Null or empty input and
// decoding errors give null, and the half-filled image is deleted.
CGImageRef CGImageCreateWithJPEGDataProvider(CGDataProviderRef source, const CGFloat[], bool, CGColorRenderingIntent)
{
    if (!source || !source->data || source->size == 0)
        return nullptr;
    auto* image = new CGImage;
    if (!DecodeJPEG(*source, image)) {
        delete image;
        return nullptr;
    }
    return image;
}

size_t CGImageGetWidth(CGImageRef image) { return image ? image->width : 0; }
size_t CGImageGetHeight(CGImageRef image) { return image ? image->height : 0; }
size_t CGImageGetBitsPerPixel(CGImageRef image) { return image ? image->components * 8 : 0; }
size_t CGImageGetBitsPerComponent(CGImageRef image) { return image ? 8 : 0; }
void CGImageRelease(CGImageRef image) { delete image; }

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, uint32_t bitmapInfo)
{
    // The whole bitmapInfo value is compared, so one that also carries byte-order flags is
    // refused.
    const bool supportedAlpha = bitmapInfo == kCGImageAlphaPremultipliedLast || bitmapInfo == kCGImageAlphaNoneSkipLast;
    // Pixels take four bytes, so a context 100 wide needs at least 400 bytes per row; more is
    // accepted as padding.
    if (!data || !space || bitsPerComponent != 8 || !supportedAlpha || bytesPerRow < width * 4)
        return nullptr;
    return new CGContext{static_cast<uint8_t*>(data), width, height, bytesPerRow, bitmapInfo == kCGImageAlphaNoneSkipLast};
}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image)
{
    if (!context || !image || image->width == 0 || image->height == 0 || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    // CoreGraphics counts y upwards from the bottom; rows of the context run top to bottom.
    const double left = rect.origin.x, top = static_cast<double>(context->height) - (rect.origin.y + rect.size.height);
    for (size_t y = 0; y < context->height; ++y) {
        // Samples at the pixel's centre. Two image rows drawn over four context rows give v =
        // 0.375 for y = 1, which is row 0, and 0.625 for y = 2, which is row 1.
        const double v = (static_cast<double>(y) + 0.5 - top) / rect.size.height;
        // Clips to the rectangle; v below 1 also keeps sy inside the image.
        if (v < 0 || v >= 1)
            continue;
        const size_t sy = static_cast<size_t>(v * static_cast<double>(image->height));
        uint8_t* out = context->data + y * context->bytesPerRow;
        for (size_t x = 0; x < context->width; ++x) {
            const double u = (static_cast<double>(x) + 0.5 - left) / rect.size.width;
            if (u < 0 || u >= 1)
                continue;
            const size_t sx = static_cast<size_t>(u * static_cast<double>(image->width));
            const uint8_t* in = image->pixels.data() + (sy * image->width + sx) * image->components;
            uint8_t* pixel = out + x * 4;
            pixel[0] = in[0];
            // Grey images have one byte per pixel, so it is repeated; in[1] would belong to the
            // next pixel.
            pixel[1] = image->components == 3 ? in[1] : in[0];
            pixel[2] = image->components == 3 ? in[2] : in[0];
            // The destination is overwritten and not blended, and the decoded images carry no
            // alpha.
            pixel[3] = 255;
        }
    }
}

void CGContextRelease(CGContextRef context) { delete context; }
