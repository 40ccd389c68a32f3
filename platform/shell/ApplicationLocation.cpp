/*
 * Turns the data folder into the current directory and checks that a level pack is present beneath
 * it. Children of a folder are reached by making the parent's path, appending the name and
 * converting back to an FSRef, so a missing item comes back as an error status.
 */
#include "platform/shell/ApplicationLocation.h"

#include "platform/shell/Alerts.h"
#include "platform/win32/FileRoutines.h"

#include <climits>
#include <cstring>
#include <string>

namespace QEL {

namespace {

bool PathOf(const FSRef& ref, std::string* path)
{
    UInt8 buffer[PATH_MAX];
    if (FSRefMakePath(&ref, buffer, sizeof buffer) != noErr)
        return false;
    *path = reinterpret_cast<const char*>(buffer);
    return true;
}

OSErr ChildRef(const FSRef& parent, const char* name, FSRef* child, bool* isFolder)
{
    std::string path;
    if (!PathOf(parent, &path))
        return fnfErr;
    path += "/";
    path += name;
    Boolean folder = false;
    const OSStatus status = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), child, &folder);
    if (isFolder)
        *isFolder = folder;
    return static_cast<OSErr>(status);
}

} // namespace

void LocateApplication()
{
    FSRef folder;
    if (GetDataFolder(&folder) != noErr || SetDefaultFolder(&folder) != noErr)
        RaiseFatalError(CFSTR("kErrFatalErrorNotCaught"));
}

bool LevelPacksInstalled()
{
    FSRef data, packs, pack;
    bool isFolder = false;
    // The chain stops at the first failure, so packs is read only after ChildRef has filled it;
    // isFolder rejects a plain file of that name.
    return GetDataFolder(&data) == noErr && ChildRef(data, "LevelPacks", &packs, &isFolder) == noErr && isFolder &&
           ChildRef(packs, "trainingroom_kestrines_pc.lp", &pack, nullptr) == noErr;
}

} // namespace QEL
