// The start-up steps that find the application's data: the data folder
// ("Assets" beside the bundle, platform/win32/FileRoutines.h) becomes the
// current directory, and the level packs must be in it.
#pragma once

#include <CoreServices/Files.h>

namespace QEL {

// Makes the data folder the current directory; any failure raises the fatal
// error "kErrFatalErrorNotCaught".
void LocateApplication();
// True when "LevelPacks/trainingroom_kestrines_pc.lp" exists in the data folder.
bool LevelPacksInstalled();

} // namespace QEL
