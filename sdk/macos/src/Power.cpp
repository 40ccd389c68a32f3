// Over a counter: the Power Manager's user-activity reports (Power.h).
#include "CoreServices/Power.h"

#include "CoreServices/MacErrors.h"

#include <atomic>

namespace {
std::atomic<unsigned long> gUserActivity{0};
}

OSErr UpdateSystemActivity(UInt8 activity)
{
    if (activity == UsrActivity)
        ++gUserActivity;
    return noErr;
}

namespace MacStandIn {

unsigned long UserActivityCount()
{
    return gUserActivity.load();
}

} // namespace MacStandIn
