/*
 * Chooses start-up defaults from the processor count, the renderer and the graphics card of the
 * game display. EnsureLowDetailDefault and ApplyGLSLDefault let a stored preference win over the
 * computed value. A card that can't be identified leaves the GLSL switch alone and passes the
 * video-memory test.
 */
#include "platform/shell/DetailDefaults.h"

#include "platform/shell/GPUInfo.h"
#include "platform/shell/GameDisplay.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"

#include <CoreServices/Multiprocessing.h>

#include <strings.h>

namespace QVOVT {

namespace {

constexpr UInt32 kGeForce8RendererID = 0x00022600;
constexpr UInt32 kNVIDIAVendorID = 0x10DE;

} // namespace

bool IsLowDetailOff()
{
    char value[8];
    return QEL::GetPrefCString(CFSTR("LowDetail"), value, sizeof value, kCFStringEncodingUTF8) && strcasecmp(value, "0") == 0;
}

bool RecommendFullDetail(CGDirectDisplayID display)
{
    if (!MPLibraryIsLoaded() || MPProcessors() <= 3)
        return false;
    if (QEL::GetRendererID(display) != kGeForce8RendererID)
        return false;
    QEL::GPUInfo info;
    // The renderer has matched by now, so a card that can't be read still gets full detail; the ID
    // test merely excludes two devices.
    if (QEL::GetDisplayGPUInfo(display, &info) != kIOReturnSuccess)
        return true;
    return info.deviceID != 0x407 && info.deviceID != 0x863;
}

void EnsureLowDetailDefault()
{
    if (CFStringRef stored = QEL::CopyPrefString(CFSTR("LowDetail"))) {
        CFRelease(stored);
        return;
    }
    const bool full = RecommendFullDetail(GameDisplay::GetDisplayID());
    QEL::SetPrefValue(CFSTR("LowDetail"), full ? CFSTR("0") : CFSTR("1"));
}

void ApplyGLSLDefault()
{
    QEL::GPUInfo info;
    if (QEL::GetDisplayGPUInfo(GameDisplay::GetDisplayID(), &info) != kIOReturnSuccess)
        return;
    QEL::SetGenerateGLSLDefault(QEL::GetPrefBool(CFSTR("QELGenerateGLSL"), info.vendorID != kNVIDIAVendorID));
}

} // namespace QVOVT

namespace QEL {

bool GPUMeetsVideoMemoryMinimum()
{
    const CGDirectDisplayID display = GameDisplay::GetDisplayID();
    GPUInfo info;
    SInt32 video = 0;
    if (GetDisplayGPUInfo(display, &info) != kIOReturnSuccess || info.vendorID != 0x1002 ||
        !GetRendererVideoMemory(display, nullptr, &video))
        return true;
    // Exactly 256 MiB (0x10000000) fails. The unsigned cast keeps sizes from 2 GiB up, which are
    // negative as SInt32, on the passing side.
    return static_cast<UInt32>(video) > 0x10000000u;
}

} // namespace QEL
