// Process Manager: this process, the front process and the launcher.
#pragma once

#include "CoreServices/MacErrors.h"
#include "CoreServices/MacTypes.h"

struct ProcessSerialNumber {
    UInt32 highLongOfPSN;
    UInt32 lowLongOfPSN;
};

struct ProcessInfoRec {
    UInt32 processInfoLength;
    StringPtr processName; // Pascal string of at least 32 bytes, or null
    ProcessSerialNumber processNumber;
    OSType processType;
    OSType processSignature;
    UInt32 processMode;
    ProcessSerialNumber processLauncher;
    UInt32 processLaunchDate;
    UInt32 processActiveTime;
};

enum : UInt32 { kNoProcess = 0, kSystemProcess = 1, kCurrentProcess = 2 };
enum : OSErr { procNotFound = -600 };

OSErr GetCurrentProcess(ProcessSerialNumber* outPSN);
OSErr GetFrontProcess(ProcessSerialNumber* outPSN);
OSErr SameProcess(const ProcessSerialNumber* a, const ProcessSerialNumber* b, Boolean* outSame);
OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info);

struct FSRef;
// The application bundle of the process (its main bundle); fnfErr without one.
OSStatus GetProcessBundleLocation(const ProcessSerialNumber* psn, FSRef* location);
