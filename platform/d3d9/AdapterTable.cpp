#include "platform/d3d9/AdapterTable.h"

#include "platform/shell/Alerts.h"
#include "platform/shell/GPUInfo.h"
#include "platform/shell/GameDisplay.h"
#include "platform/shell/Preferences.h"

#include <OpenGL/OpenGL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace QEL {

namespace {

constexpr uint32_t kRendererMask = 0xFE7F00;
constexpr uint32_t kGeForceFX = 0x22400, kGeForce8 = 0x22600, kRadeonX1000 = 0x21900, kRadeonX2000 = 0x21A00;

int32_t Fixed1616(double hz)
{
    const double fixed = hz * 65536.0;
    return fixed >= 2147483648.0 ? 2147483647 : static_cast<int32_t>(fixed);
}

std::vector<CGDirectDisplayID> ChooseDisplays()
{
    GameDisplay::Settings settings{};
    GameDisplay::LoadSettings(&settings, nullptr);
    if (settings.display != 0 && CGDisplayIDToOpenGLDisplayMask(settings.display) != 0)
        return {settings.display};
    CGDisplayCount count = 0;
    CGGetActiveDisplayList(0, nullptr, &count);
    std::vector<CGDirectDisplayID> active(count);
    CGGetActiveDisplayList(count, active.data(), &count);
    active.resize(count);
    CGOpenGLDisplayMask all = 0;
    for (CGDirectDisplayID display : active)
        all |= CGDisplayIDToOpenGLDisplayMask(display);
    std::vector<CGDirectDisplayID> displays;
    for (CGDirectDisplayID display : active) {
        if (CGDisplayIDToOpenGLDisplayMask(display) & all)
            displays.push_back(display);
    }
    const auto main = std::find(displays.begin(), displays.end(), GameDisplay::GetDefaultDisplayID());
    if (main != displays.end() && main != displays.begin())
        std::iter_swap(displays.begin(), main);
    return displays;
}

GLint_CGL Describe(CGLRendererInfoObj info, GLint_CGL renderer, CGLRendererProperty property, const char* failure)
{
    GLint_CGL value = 0;
    if (CGLDescribeRenderer(info, renderer, property, &value) != kCGLNoError && failure)
        RaiseFatalError(CFSTR("kErrFatalErrorNotCaught"), failure);
    return value;
}

// Probes one renderer on a context of its own, destroyed before returning.
void ProbeRenderer(uint32_t rendererID, QELGLCaps* caps)
{
    const CGLPixelFormatAttribute attributes[] = {kCGLPFARendererID, static_cast<CGLPixelFormatAttribute>(rendererID),
                                                  static_cast<CGLPixelFormatAttribute>(0)};
    CGLPixelFormatObj pix = nullptr;
    GLint_CGL count = 0;
    CGLContextObj context = nullptr;
    if (CGLChoosePixelFormat(attributes, &pix, &count) == kCGLNoError && pix) {
        CGLCreateContext(pix, nullptr, &context);
        CGLDestroyPixelFormat(pix);
    }
    CGLContextObj previous = CGLGetCurrentContext();
    if (context)
        CGLSetCurrentContext(context);
    QueryGLCaps(caps);
    if (context) {
        CGLSetCurrentContext(nullptr);
        CGLClearDrawable(context);
        CGLDestroyContext(context);
    }
    CGLSetCurrentContext(previous);
}

void ReadModes(QELAdapterRecord* record)
{
    CGDirectDisplayID display = record->displayID;
    if (CGDisplayIsInMirrorSet(display))
        display = GameDisplay::GetDefaultDisplayID();
    GameDisplay::Settings settings{};
    GameDisplay::LoadSettings(&settings, nullptr);
    const bool windowed = settings.mode != GameDisplay::kModeFullScreen;
    std::vector<QELDisplayModeRec> modes;
    if (windowed && UseFixedWindowedResolutions()) {
        std::vector<GameDisplay::Res> list;
        GameDisplay::BuildResolutionList(GameDisplay::kResolutionListDisplay, &list, nullptr);
        const CGRect bounds = CGDisplayBounds(display);
        for (size_t i = 0; i < list.size(); ++i) {
            if (bounds.size.width >= list[i].width && bounds.size.height >= list[i].height)
                modes.push_back({static_cast<int32_t>(i), static_cast<int32_t>(list[i].width), static_cast<int32_t>(list[i].height), 0,
                                 static_cast<int32_t>(list[i].depth), 0});
        }
    } else if (CFArrayRef all = CGDisplayAvailableModes(display)) {
        for (CFIndex i = 0; i < CFArrayGetCount(all); ++i) {
            const auto mode = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(all, i));
            if (IsUsableDisplayMode(display, mode, windowed))
                modes.push_back({static_cast<int32_t>(i), GameDisplay::ModeNumber(mode, kCGDisplayWidth), GameDisplay::ModeNumber(mode, kCGDisplayHeight),
                                 Fixed1616(GameDisplay::ModeRefresh(mode)), GameDisplay::ModeNumber(mode, kCGDisplayBitsPerPixel), GameDisplay::ModeIsStretched(mode) ? uint8_t{1} : uint8_t{0}});
        }
    }
    record->modeCount = static_cast<int32_t>(modes.size());
    record->modes = new QELDisplayModeRec[modes.size() > 0 ? modes.size() : 1];
    std::copy(modes.begin(), modes.end(), record->modes);
}

} // namespace

bool IsUsableDisplayMode(CGDirectDisplayID display, CFDictionaryRef mode, bool windowed)
{
    const int32_t bits = GameDisplay::ModeNumber(mode, kCGDisplayBitsPerPixel);
    const int32_t width = GameDisplay::ModeNumber(mode, kCGDisplayWidth);
    const int32_t height = GameDisplay::ModeNumber(mode, kCGDisplayHeight);
    if (GameDisplay::ModeFilter filter = GameDisplay::GetModeFilter();
        filter && !filter(display, width, height, bits, Fixed1616(GameDisplay::ModeRefresh(mode)), GameDisplay::ModeIsStretched(mode)))
        return false;
    if (windowed) {
        const CGRect bounds = CGDisplayBounds(display);
        if (width > bounds.size.width || height > bounds.size.height)
            return false;
    }
    return bits == 32;
}

void BuildAdapterTable(QELAdapterTable* table, bool allRenderers)
{
    if (!table || table->built)
        return;
    const std::vector<CGDirectDisplayID> displays = ChooseDisplays();
    table->displayCount = static_cast<int32_t>(displays.size());

    int32_t count = 0;
    for (CGDirectDisplayID display : displays) {
        CGLRendererInfoObj info = nullptr;
        GLint_CGL renderers = 0;
        if (CGLQueryRendererInfo(CGDisplayIDToOpenGLDisplayMask(display), &info, &renderers) != kCGLNoError)
            continue;
        for (GLint_CGL r = 0; r < renderers; ++r)
            count += allRenderers || Describe(info, r, kCGLRPAccelerated, nullptr) ? 1 : 0;
        CGLDestroyRendererInfo(info);
    }
    table->adapters = new QELAdapterRecord[count > 0 ? count : 1]();

    int32_t filled = 0;
    for (CGDirectDisplayID display : displays) {
        CGLRendererInfoObj info = nullptr;
        GLint_CGL renderers = 0;
        if (CGLQueryRendererInfo(CGDisplayIDToOpenGLDisplayMask(display), &info, &renderers) != kCGLNoError)
            continue;
        for (GLint_CGL r = 0; r < renderers && filled < count; ++r) {
            const auto rendererID = static_cast<uint32_t>(Describe(info, r, kCGLRPRendererID, "Error describing kCGLRPRendererID"));
            const bool accelerated = Describe(info, r, kCGLRPAccelerated, "Error describing kCGLRPAccelerated") != 0;
            if (!accelerated && !allRenderers)
                continue;
            QELAdapterRecord& record = table->adapters[filled++];
            record = QELAdapterRecord{};
            record.maxSamples = Describe(info, r, kCGLRPMaxSamples, nullptr);
            record.displayID = display;
            record.rendererID = rendererID;
            record.accelerated = accelerated ? 1 : 0;
            record.videoMemory = Describe(info, r, kCGLRPVideoMemory, "Error describing kCGLRPVideoMemory");
            record.textureMemory = Describe(info, r, kCGLRPTextureMemory, "Error describing kCGLRPTextureMemory");
            GPUInfo gpu{};
            if (GetDisplayGPUInfo(display, &gpu) == 0) {
                record.deviceID = static_cast<int32_t>(gpu.deviceID);
                record.vendorID = static_cast<int32_t>(gpu.vendorID);
                record.revisionID = static_cast<int32_t>(gpu.revisionID);
                record.subsystemID = static_cast<int32_t>(gpu.subsystemID);
                std::memcpy(record.model, gpu.model, sizeof record.model - 1);
            }
            ProbeRenderer(rendererID, &record.glCaps);
            const uint32_t masked = rendererID & kRendererMask;
            record.isGeForceFX = masked == kGeForceFX;
            record.isGeForce8 = masked == kGeForce8;
            record.isRadeonX1000 = masked == kRadeonX1000;
            record.isRadeonX2000 = masked == kRadeonX2000;
        }
        CGLDestroyRendererInfo(info);
    }
    table->adapterCount = filled;

    for (int32_t i = 0; i < filled; ++i) {
        QELAdapterRecord& record = table->adapters[i];
        if (i > 0 && table->adapters[i - 1].displayID == record.displayID) {
            record.modeCount = table->adapters[i - 1].modeCount;
            record.modes = table->adapters[i - 1].modes;
        } else {
            ReadModes(&record);
        }
    }
    table->built = 1;
}

void FreeAdapterTable(QELAdapterTable* table)
{
    if (!table || !table->adapters)
        return;
    for (int32_t i = 0; i < table->adapterCount; ++i) {
        QELDisplayModeRec* modes = table->adapters[i].modes;
        if (!modes)
            continue;
        delete[] modes;
        for (int32_t j = i; j < table->adapterCount; ++j) {
            if (table->adapters[j].modes == modes)
                table->adapters[j].modes = nullptr;
        }
    }
    delete[] table->adapters;
    *table = QELAdapterTable{};
}

} // namespace QEL
