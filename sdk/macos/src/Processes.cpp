// Process Manager over the process id: this process is the only application
// and therefore the front one; its launcher is a fixed other process.
#include "Carbon/Processes.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreServices/Files.h>

#include "sdk/macos/src/SystemAnswers.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr UInt32 kOurHighPSN = 0;

UInt32 OurLowPSN() { return static_cast<UInt32>(getpid()) + 0x1000; }

bool IsCurrent(const ProcessSerialNumber& psn)
{
    return (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kCurrentProcess) ||
           (psn.highLongOfPSN == kOurHighPSN && psn.lowLongOfPSN == OurLowPSN());
}

} // namespace

OSErr GetCurrentProcess(ProcessSerialNumber* outPSN)
{
    if (!outPSN)
        return paramErr;
    *outPSN = ProcessSerialNumber{kOurHighPSN, OurLowPSN()};
    return noErr;
}

OSErr GetFrontProcess(ProcessSerialNumber* outPSN) { return GetCurrentProcess(outPSN); }

OSErr SameProcess(const ProcessSerialNumber* a, const ProcessSerialNumber* b, Boolean* outSame)
{
    if (!a || !b || !outSame)
        return paramErr;
    const bool same = (IsCurrent(*a) && IsCurrent(*b)) ||
                      (a->highLongOfPSN == b->highLongOfPSN && a->lowLongOfPSN == b->lowLongOfPSN);
    *outSame = same;
    return noErr;
}

OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info)
{
    if (!psn || !info)
        return paramErr;
    if (!IsCurrent(*psn))
        return procNotFound;
    StringPtr name = info->processName;
    const UInt32 length = info->processInfoLength;
    std::memset(info, 0, sizeof *info);
    info->processInfoLength = length;
    info->processName = name;
    info->processNumber = ProcessSerialNumber{kOurHighPSN, OurLowPSN()};
    info->processType = 'APPL';
    info->processSignature = 0x3F3F3F3F; // '????': no creator of its own
    const MacStandIn::SystemAnswers& answers = MacStandIn::Answers();
    info->processLauncher = ProcessSerialNumber{answers.launcherPSNHigh, answers.launcherPSNLow};
    if (name) {
        char buffer[256] = {};
        const ssize_t got = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        const char* base = buffer;
        if (got > 0) {
            const char* slash = std::strrchr(buffer, '/');
            base = slash ? slash + 1 : buffer;
        }
        const size_t n = std::min<size_t>(std::strlen(base), 31);
        name[0] = static_cast<unsigned char>(n);
        std::memcpy(name + 1, base, n);
    }
    return noErr;
}

OSStatus GetProcessBundleLocation(const ProcessSerialNumber* psn, FSRef* location)
{
    if (!psn || !location)
        return paramErr;
    if (!IsCurrent(*psn))
        return procNotFound;
    CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    if (!url)
        return fnfErr;
    UInt8 path[4096];
    const bool ok = CFURLGetFileSystemRepresentation(url, true, path, sizeof path);
    CFRelease(url);
    return ok ? FSPathMakeRef(path, location, nullptr) : fnfErr;
}
