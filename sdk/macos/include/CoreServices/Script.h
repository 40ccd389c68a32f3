// Script Manager: the international resources of the current region and the
// region variable, over built-in records (no Resource Manager underneath).
#pragma once

#include <CoreServices/IntlResources.h>
#include <CoreServices/MacTypes.h>

enum {
    smRegionCode = 40, // GetScriptManagerVariable / SetScriptManagerVariable selector
};

enum {
    verUS = 0,
    verFrance = 1,
    verBritain = 2,
    verGermany = 3,
    verItaly = 4,
    verSpain = 8,
    verJapan = 14,
};

// 0 gives the region's 'itl0' (an Intl0Hndl), 1 its 'itl1' (an Intl1Hndl);
// any other id gives null. The handles are the system's: never disposed.
Handle GetIntlResource(short theID);
// smRegionCode: the region whose records GetIntlResource gives (verUS at
// start; a region without records of its own gives the US ones). Reading it
// back is GetScriptManagerVariable (Carbon/Events.h).
OSErr SetScriptManagerVariable(short selector, long param); // paramErr (-50) for another selector
