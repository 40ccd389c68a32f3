#include "platform/shell/ApplicationLocation.h"

#include "platform/shell/Alerts.h"
#include "platform/win32/FileRoutines.h"

#include <Carbon/Processes.h>

#include <climits>
#include <cstdlib>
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

OSErr GetBundleLocation(FSRef* bundle)
{
    if (!bundle)
        return paramErr;
    ProcessSerialNumber psn{0, kCurrentProcess};
    return static_cast<OSErr>(GetProcessBundleLocation(&psn, bundle));
}

bool IsBundleFolder()
{
    FSRef bundle;
    std::string path;
    Boolean folder = false;
    return GetBundleLocation(&bundle) == noErr && PathOf(bundle, &path) &&
           FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &bundle, &folder) == noErr && folder;
}

OSErr GetDataFolder(FSRef* folder)
{
    if (!folder)
        return paramErr;
    FSRef bundle, parent;
    OSErr status = GetBundleLocation(&bundle);
    if (status == noErr)
        status = GetParentRef(&bundle, &parent);
    if (status != noErr)
        return status;
    std::string path;
    if (!PathOf(parent, &path))
        return fnfErr;
    path += "/Assets";
    // A link (or a chain of links) stands for the folder it names.
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return fnfErr;
    return static_cast<OSErr>(FSPathMakeRef(reinterpret_cast<const UInt8*>(resolved), folder, nullptr));
}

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
    return GetDataFolder(&data) == noErr && ChildRef(data, "LevelPacks", &packs, &isFolder) == noErr && isFolder &&
           ChildRef(packs, "trainingroom_kestrines_pc.lp", &pack, nullptr) == noErr;
}

} // namespace QEL
