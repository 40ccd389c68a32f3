// The start-up checks of the bundle's version information and of the
// system requirements (processor clock, system version, QuickTime, free
// disk space).
#pragma once

#include <CoreServices/MacTypes.h>

#include <cstdint>

namespace QEL {

void CheckVersionPlist();        // a note alert for an unprocessed version.plist; never fatal
void CheckSystemRequirements();  // fatal alerts for what the game cannot run without
UInt32 GetProcessorSpeedMHz();   // 0 when unknown
UInt32 GetSystemVersion();       // BCD 0x00MMmmbb, computed once
bool SystemVersionKnown();       // false when Gestalt 'sysv' failed

// The free bytes on the volume of the application; false when unknown.
bool GetApplicationVolumeFreeBytes(uint64_t* bytes);

} // namespace QEL
