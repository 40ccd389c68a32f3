// CoreServices umbrella header (stand-in; see each header's first line).
#pragma once

#include <CoreServices/DriverServices.h>
#include <CoreServices/Files.h>
#include <CoreServices/Folders.h>
#include <CoreServices/MacErrors.h>
#include <CoreServices/MacTypes.h>
#include <CoreServices/Multiprocessing.h>
#include <CoreServices/Script.h>
