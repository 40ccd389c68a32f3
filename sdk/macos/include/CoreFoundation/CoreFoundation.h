// CoreFoundation umbrella header (stand-in; see each header's first line).
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>
