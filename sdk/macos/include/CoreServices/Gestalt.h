// Gestalt: fixed answers about the system, QuickTime and the processor.
#pragma once

#include "CoreServices/MacErrors.h"
#include "CoreServices/MacTypes.h"

enum : OSType {
    gestaltSystemVersion = 'sysv',      // 0xMMmb, BCD
    gestaltSystemVersionMajor = 'sys1',
    gestaltSystemVersionMinor = 'sys2',
    gestaltSystemVersionBugFix = 'sys3',
    gestaltQuickTime = 'qtim',          // NumVersion of QuickTime
    gestaltProcClkSpeedMHz = 'mclk',
};

enum : OSErr { gestaltUnknownErr = -5550, gestaltUndefSelectorErr = -5551 };

OSErr Gestalt(OSType selector, SInt32* response);
