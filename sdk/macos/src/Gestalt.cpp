// Gestalt over the stand-ins' fixed system answers (SystemAnswers.h).
#include "CoreServices/Gestalt.h"

#include "sdk/macos/src/SystemAnswers.h"

namespace {

// Answers Gestalt selectors from the record that Answers() returns. Each supported selector first
// checks that its answer is known; if it is not, or the selector is not listed, the caller gets
// gestaltUndefSelectorErr and *response keeps its old value. Bcd packs the last two decimal digits
// of a number into two hex digits, for the major part of the combined version.
SInt32 Bcd(SInt32 value) { return ((value / 10) % 10) << 4 | (value % 10); }

} // namespace

OSErr Gestalt(OSType selector, SInt32* response)
{
    if (!response)
        return paramErr;
    const MacStandIn::SystemAnswers& answers = MacStandIn::Answers();
    switch (selector) {
    case gestaltSystemVersionMajor:
        if (!answers.systemVersionKnown)
            return gestaltUndefSelectorErr;
        *response = answers.systemMajor;
        return noErr;
    case gestaltSystemVersionMinor:
        if (!answers.systemVersionKnown)
            return gestaltUndefSelectorErr;
        *response = answers.systemMinor;
        return noErr;
    case gestaltSystemVersionBugFix:
        if (!answers.systemVersionKnown)
            return gestaltUndefSelectorErr;
        *response = answers.systemPatch;
        return noErr;
    case gestaltSystemVersion:
        // For 10.5.8, Bcd(10) is 0x10, shifted to 0x1000, then 0x50 and 0x8 are added. 10.15.7
        // gives 0x1097, so the separate selectors are needed for the true minor version.
        if (!answers.legacySystemVersionKnown)
            return gestaltUndefSelectorErr;
        // One BCD digit each for minor and patch: 10.5.8 is 0x1058, and
        // anything past 9 shows as 9 (the selector's documented limit).
        *response = Bcd(answers.systemMajor) << 8 | (answers.systemMinor > 9 ? 9 : answers.systemMinor) << 4 |
                    (answers.systemPatch > 9 ? 9 : answers.systemPatch);
        return noErr;
    case gestaltQuickTime:
        if (!answers.quickTimeKnown)
            return gestaltUndefSelectorErr;
        *response = answers.quickTimeVersion;
        return noErr;
    case gestaltProcClkSpeedMHz:
        if (answers.processorMHz <= 0)
            return gestaltUndefSelectorErr;
        *response = answers.processorMHz;
        return noErr;
    default:
        return gestaltUndefSelectorErr;
    }
}
