// The file manager over POSIX calls; removal walks folders by descriptor
// (openat with O_NOFOLLOW, unlinkat) so it never leaves the tree it removes.
#include "Foundation/NSFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

// Wraps single POSIX calls for queries and creation, and does recursive removal in two stages.
// removeFileAtPath splits the path and opens the parent folder, then RemoveEntryAt works on names
// relative to open descriptors and calls itself for subfolders. Failures come back as false, and
// an empty path fails before any system call. The manager holds no state here, so calls need no
// order.
NSFileManager& NSFileManager::defaultManager()
{
    static NSFileManager manager;
    return manager;
}

// The suffixes are tried once each in this order, so "Foo.app.localized" becomes "Foo" while
// "Foo.localized.app" becomes "Foo.localized". A name that is nothing but the suffix, such as
// ".app", is kept whole.
std::string NSFileManager::displayNameAtPath(const std::string& path) const
{
    std::string name = NSPath::lastPathComponent(path);
    for (const char* hidden : {".localized", ".app"}) {
        const size_t n = std::strlen(hidden);
        if (name.size() > n && name.compare(name.size() - n, n, hidden) == 0)
            name.resize(name.size() - n);
    }
    return name;
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const
{
    struct stat st {};
    // stat follows links, so a dangling link counts as missing.
    const bool exists = !path.empty() && stat(path.c_str(), &st) == 0;
    if (isDirectory)
        *isDirectory = exists && S_ISDIR(st.st_mode);
    return exists;
}

bool NSFileManager::isWritableFileAtPath(const std::string& path) const { return !path.empty() && access(path.c_str(), W_OK) == 0; }

// Makes one level only; a missing parent or an existing entry gives false.
bool NSFileManager::createDirectoryAtPath(const std::string& path) const { return !path.empty() && mkdir(path.c_str(), 0755) == 0; }

bool NSFileManager::createSymbolicLinkAtPath(const std::string& path, const std::string& pathContent) const
{
    return !path.empty() && symlink(pathContent.c_str(), path.c_str()) == 0;
}

namespace {

// Removes the entry `name` of the open folder `parent`, a folder with its contents.
bool RemoveEntryAt(int parent, const char* name)
{
    struct stat st {};
    // The link itself is examined, so a link to a folder is unlinked below and its target keeps
    // its contents.
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(parent, name, 0) == 0;
    // O_NOFOLLOW makes the open fail if the entry was swapped for a link after the check above.
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    // On success the listing owns the descriptor and closedir closes it; only the failure path
    // closes it by hand.
    DIR* listing = fdopendir(folder);
    if (!listing) {
        close(folder);
        return false;
    }
    bool ok = true;
    // Names are collected first because deleting entries during readdir may disturb the listing.
    std::vector<std::string> names;
    while (dirent* entry = readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    for (const std::string& child : names)
        ok = RemoveEntryAt(dirfd(listing), child.c_str()) && ok;
    closedir(listing);
    return unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

} // namespace

bool NSFileManager::removeFileAtPath(const std::string& path) const
{
    if (path.empty())
        return false;
    const std::string parent = NSPath::stringByDeletingLastPathComponent(path);
    const std::string name = NSPath::lastPathComponent(path);
    if (name.empty() || name == "/" || name == "." || name == "..")
        return false;
    const int folder = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool ok = RemoveEntryAt(folder, name.c_str());
    close(folder);
    return ok;
}
