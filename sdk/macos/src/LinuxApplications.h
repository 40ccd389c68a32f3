// Stand-in internals (not a system header): the installed applications a
// Linux desktop knows, for the metadata query and the workspace.
//  - XDG desktop entries (*.desktop in $XDG_DATA_HOME/applications, then in
//    each $XDG_DATA_DIRS applications folder; defaults ~/.local/share and
//    /usr/local/share:/usr/share), read as bounded key=value text; an entry
//    names the bundle folder (".app" with Contents/Info.plist) that holds
//    its Exec= program or its Path= folder. Nothing is ever run.
//  - A walk of the standard install folders for bundle folders, to six
//    levels, never following symbolic links, staying on one file system,
//    skipping trash, proc/sys/dev and unreadable folders.
//  - Mount points (/proc/self/mountinfo) and trash folders.
#pragma once

#include <string>
#include <vector>

namespace MacStandIn {

struct DesktopEntryApp {
    std::string entryPath;          // the .desktop file
    std::string bundlePath;         // the bundle that holds its program or folder; "" when none
    std::vector<std::string> named; // the folders it names (Path=, the Exec= program's folder)
};

constexpr size_t kDesktopEntryLimit = 64 * 1024; // larger entries are skipped
std::vector<std::string> DesktopEntryFolders(); // XDG order
std::vector<DesktopEntryApp> ReadDesktopEntries(); // every readable entry, in XDG order, names sorted in a folder
bool ParseDesktopEntry(const std::string& text, std::string* exec, std::string* path); // false for a malformed entry
std::string BundleHoldingPath(const std::string& path); // the nearest enclosing bundle folder, "" when none
bool IsBundleFolder(const std::string& path);           // a real folder ending in ".app" with Contents/Info.plist

// The folders the walk starts from (defaults: /opt, /usr/local, /usr/games,
// /usr/local/games, ~/Applications, ~/.local/share, ~/Games, or the
// colon-separated QEL_APPLICATION_FOLDERS). Tests give folders of their
// own; an empty list restores the defaults.
void SetApplicationSearchFolders(const std::vector<std::string>& folders);
std::vector<std::string> ApplicationSearchFolders();
constexpr int kApplicationWalkDepth = 6;

std::string MountPointOf(const std::string& path); // the mount point holding the (real) path; "/" by default
bool IsTrashFilesFolder(const std::string& folder); // ~/.local/share/Trash/files, <mount>/.Trash-<uid>/files
bool PathIsInside(const std::string& path, const std::string& folder); // lexical: the folder itself or below it

} // namespace MacStandIn
