// Where the application is: its bundle, the data folder "Assets" beside the
// bundle (a symbolic link is followed), and the start-up step that makes the
// data folder the current directory.
#pragma once

#include <CoreServices/Files.h>

namespace QEL {

OSErr GetBundleLocation(FSRef* bundle); // paramErr for null
bool IsBundleFolder();
OSErr GetDataFolder(FSRef* folder);
// Makes the data folder the current directory; any failure raises the fatal
// error "kErrFatalErrorNotCaught".
void LocateApplication();
// True when "LevelPacks/trainingroom_kestrines_pc.lp" exists in the data folder.
bool LevelPacksInstalled();

} // namespace QEL
