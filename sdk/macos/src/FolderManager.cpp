// Over the XDG base-folder environment variables and mkdir: the Folder Manager's FSFindFolder.
#include <CoreServices/Folders.h>

#include "sdk/macos/src/FSRefTable.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Maps a folder type to a path and hands back a ref to it. FSFindFolder asks FolderPath for the
// path, trims it, creates the folder if asked, and lets FSPathMakeRef resolve it. FolderPath
// prefers QEL_FOLDER_ROOT, under which each supported type has a named subfolder; otherwise it
// turns to the XDG variables, the user-dirs file or TMPDIR, with fixed defaults behind them. An
// unset variable and an empty one are treated alike.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string Home()
{
    const std::string home = Environment("HOME");
    return home.empty() ? std::string("/tmp") : home;
}

// The folder for a type: the XDG variable when set, else its usual place under home.
std::string XdgFolder(const char* variable, const char* underHome)
{
    const std::string value = Environment(variable);
    // A relative value is ignored, as it would depend on the current directory.
    if (!value.empty() && value[0] == '/')
        return value;
    return Home() + "/" + underHome;
}

// A user folder as the desktop's user-dirs file names it: the variable when
// set, else its line in "$XDG_CONFIG_HOME/user-dirs.dirs" (a quoted absolute
// path or one that starts with "$HOME/"), else its usual place under home.
std::string UserDirectory(const char* variable, const char* underHome)
{
    const std::string value = Environment(variable);
    if (!value.empty() && value[0] == '/')
        return value;
    std::ifstream dirs(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    const std::string key = std::string(variable) + "=\"";
    for (std::string line; std::getline(dirs, line);) {
        // The size check drops a line that ends at the opening quote; the length worked out below
        // would wrap round for it.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        // The key includes the opening quote. For XDG_DOCUMENTS_DIR it has 19 characters, so a
        // 30-character line that names $HOME/Docs yields the 10 between the quotes.
        const std::string named = line.substr(key.size(), line.size() - key.size() - 1);
        // Dropping the 5 characters of $HOME keeps the slash that joins the rest to Home().
        if (named.rfind("$HOME/", 0) == 0)
            return Home() + named.substr(5);
        if (!named.empty() && named[0] == '/')
            return named;
    }
    return Home() + "/" + underHome;
}

bool FolderPath(OSType folderType, std::string* path)
{
    const std::string root = Environment("QEL_FOLDER_ROOT");
    const char* leaf = nullptr;
    // Doubles as the list of supported types: an unknown one leaves here, so the second switch
    // needs no default. A new type needs a case in both.
    switch (folderType) {
    case kDocumentsFolderType: leaf = "Documents"; break;
    case kApplicationSupportFolderType: leaf = "Application Support"; break;
    case kPreferencesFolderType: leaf = "Preferences"; break;
    case kTemporaryFolderType:
    case kChewableItemsFolderType: leaf = "Temporary Items"; break;
    case kSharedUserDataFolderType: leaf = "Shared"; break;
    case kCachedDataFolderType: leaf = "Caches"; break;
    case kLogsFolderType: leaf = "Logs"; break;
    case kDesktopFolderType: leaf = "Desktop"; break;
    case kPictureDocumentsFolderType: leaf = "Pictures"; break;
    default: return false;
    }
    if (!root.empty()) {
        *path = root + "/" + leaf;
        return true;
    }
    switch (folderType) {
    case kDocumentsFolderType: *path = UserDirectory("XDG_DOCUMENTS_DIR", "Documents"); break;
    case kApplicationSupportFolderType:
    case kSharedUserDataFolderType: *path = XdgFolder("XDG_DATA_HOME", ".local/share"); break;
    case kPreferencesFolderType: *path = XdgFolder("XDG_CONFIG_HOME", ".config"); break;
    case kCachedDataFolderType: *path = XdgFolder("XDG_CACHE_HOME", ".cache"); break;
    case kLogsFolderType: *path = XdgFolder("XDG_STATE_HOME", ".local/state"); break;
    case kDesktopFolderType: *path = UserDirectory("XDG_DESKTOP_DIR", "Desktop"); break;
    case kPictureDocumentsFolderType: *path = UserDirectory("XDG_PICTURES_DIR", "Pictures"); break;
    case kTemporaryFolderType:
    case kChewableItemsFolderType: {
        const std::string temporary = Environment("TMPDIR");
        *path = temporary.empty() ? std::string("/tmp") : temporary;
        break;
    }
    }
    return true;
}

}  // namespace

OSErr FSFindFolder(SInt16, OSType folderType, Boolean createFolder, FSRef* foundRef)
{
    if (foundRef == nullptr)
        return paramErr;
    std::string path;
    if (!FolderPath(folderType, &path))
        return fnfErr;
    // /var/tmp// becomes /var/tmp, but a lone / is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (createFolder && !QEL::FS::MakeFolderChain(path))
        return fnfErr;
    // Resolving fails when the folder is absent, so without createFolder it must already exist.
    const OSStatus found = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), foundRef, nullptr);
    return found == noErr ? OSErr(noErr) : OSErr(fnfErr);
}
