/*
 * Decides where links may be made and which existing entries may be removed for them. The
 * constructor stores the roots both as normalised text and with symbolic links resolved.
 * isAllowedLinkPath is the gate that createFoldersAbove and removeAt pass first, and removeAt also
 * asks isRemovableFolder before it deletes a folder. Paths are compared as text, which is why real
 * paths are checked beside the written ones.
 */
#include "installer/LinkGuard.h"

#include <Foundation/NSFileManager.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace Seekpane {

namespace {

// Wants a slash right after the folder's text, so "/a/bc" is not below "/a/b". The folder "/" has
// its own case because its text already ends in that slash.
bool IsBelowOrAt(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// The fallback decides what an unresolvable path means: callers pass "" to treat it as a failure,
// or the path itself to carry on with the text.
std::string RealPathOr(const std::string& path, const std::string& fallback)
{
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : fallback;
}

bool IsHomeFolder(const std::string& path, const std::string& real)
{
    const char* home = std::getenv("HOME");
    if (home && *home && (path == NormalisedAbsolutePath(home) || real == RealPathOr(home, "")))
        return true;
    // getpwent keeps one position for the whole process, so it is rewound first; the early break
    // still reaches endpwent, which closes the database.
    setpwent();
    bool found = false;
    while (const passwd* entry = getpwent())
        if (entry->pw_dir && entry->pw_dir[0] == '/' && std::string(entry->pw_dir) != "/" &&
            (path == entry->pw_dir || real == RealPathOr(entry->pw_dir, ""))) {
            found = true;
            break;
        }
    endpwent();
    return found;
}

// The path's components are all proper names: no ".", "..", or empty one.
bool IsStrictAbsolutePath(const std::string& path)
{
    if (path.size() < 2 || path[0] != '/' || path.back() == '/')
        return false;
    size_t at = 1;
    while (at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        // "/a//b" yields "a" and then an empty part, and is refused here; nothing is folded as in
        // NormalisedAbsolutePath.
        if (part.empty() || part == "." || part == "..")
            return false;
        at = slash + 1;
    }
    return true;
}

} // namespace

std::string NormalisedAbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return std::string();
    std::vector<std::string> parts;
    size_t at = 1;
    while (at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        // For "/a/./b/../c" the parts are a, then b, which ".." takes off again, then c, giving
        // "/a/c". A ".." at the top is dropped, so "/../a" gives "/a". This is text work and
        // resolves no links.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? std::string("/") : out;
}

LinkGuard::LinkGuard(const std::vector<std::string>& roots, std::string bundlePath) : bundlePath_(std::move(bundlePath))
{
    for (const std::string& root : roots) {
        const std::string normal = NormalisedAbsolutePath(root);
        if (normal.empty())
            continue;
        // Both lists grow together; a root that cannot be resolved stands in realRoots_ with its
        // normalised text.
        roots_.push_back(normal);
        realRoots_.push_back(RealPathOr(normal, normal));
    }
    realBundlePath_ = RealPathOr(bundlePath_, bundlePath_);
}

const std::string* LinkGuard::rootOf(const std::string& path) const
{
    // The longest match wins: with roots "/T" and "/T/stage", "/T/stage/x" belongs to the second.
    // The result points into roots_, so it must not outlive the guard.
    const std::string* best = nullptr;
    for (const std::string& root : roots_)
        if (path != root && IsBelowOrAt(path, root) && (!best || root.size() > best->size()))
            best = &root;
    return best;
}

bool LinkGuard::isInsideRoots(const std::string& path) const
{
    for (const std::string& root : roots_)
        if (IsBelowOrAt(path, root))
            return true;
    // If the root "/r" is a link to "/s", the real path "/s/x" is not below "/r" as text; the
    // resolved list catches it.
    for (const std::string& root : realRoots_)
        if (IsBelowOrAt(path, root))
            return true;
    return false;
}

bool LinkGuard::isAllowedLinkPath(const std::string& path) const
{
    if (!IsStrictAbsolutePath(path))
        return false;
    const std::string* root = rootOf(path);
    if (!root)
        return false;
    // Every existing folder between the root and the link's parent.
    std::string at = *root == "/" ? std::string() : *root;
    // With root "/T" and path "/T/a/b/L", rest is "a/b/L" and the loop looks at "/T/a" and
    // "/T/a/b". For the root "/", at starts empty so that no double slash arises.
    const std::string rest = path.substr(at.size() + 1);
    size_t from = 0;
    for (;;) {
        const size_t slash = rest.find('/', from);
        if (slash == std::string::npos)
            break; // the last component is the link itself
        at += "/" + rest.substr(from, slash - from);
        from = slash + 1;
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0)
            break; // nothing further exists
        // lstat reports the link itself where stat would follow it. A link that cannot be resolved
        // gives "" and is refused like one leading outside.
        if (S_ISLNK(st.st_mode)) {
            const std::string real = RealPathOr(at, "");
            if (real.empty() || !isInsideRoots(real))
                return false;
        }
    }
    return true;
}

bool LinkGuard::createFoldersAbove(const std::string& linkPath) const
{
    if (!isAllowedLinkPath(linkPath))
        return false;
    const std::string parent = NSPath::stringByDeletingLastPathComponent(linkPath);
    const std::vector<std::string> parts = NSPath::pathComponents(parent);
    std::string at;
    for (const std::string& part : parts) {
        at = part == "/" ? std::string("/") : NSPath::stringByAppendingPathComponent(at, part);
        struct stat st {};
        if (lstat(at.c_str(), &st) == 0) {
            // rootOf cannot be null here, because isAllowedLinkPath has passed. Links above the
            // root are accepted as they are; those from the root down must lead inside.
            if (S_ISLNK(st.st_mode) && IsBelowOrAt(at, *rootOf(linkPath)) && !isInsideRoots(RealPathOr(at, "")))
                return false;
            continue; // something exists there: present
        }
        if (!NSFileManager::defaultManager().createDirectoryAtPath(at))
            return false;
    }
    return true;
}

bool LinkGuard::isRemovableFolder(const std::string& path) const
{
    const std::string normal = NormalisedAbsolutePath(path);
    const std::string real = RealPathOr(normal, normal);
    if (normal.empty() || !rootOf(normal))
        return false;
    // The arguments are turned round to ask whether a root lies at or below the folder. With roots
    // "/T" and "/T/stage", the folder "/T/stage" is refused although it is below "/T".
    for (const auto* list : {&roots_, &realRoots_})
        for (const std::string& root : *list)
            if (IsBelowOrAt(root, normal) || IsBelowOrAt(root, real))
                return false; // a root or a folder above one
    for (const std::string& bundle : {bundlePath_, realBundlePath_})
        if (!bundle.empty() && (IsBelowOrAt(bundle, normal) || IsBelowOrAt(bundle, real)))
            return false; // the bundle or a folder holding it
    return !IsHomeFolder(normal, real);
}

bool LinkGuard::removeAt(const std::string& linkPath) const
{
    if (!isAllowedLinkPath(linkPath))
        return false;
    struct stat st {};
    if (lstat(linkPath.c_str(), &st) != 0)
        return true; // nothing there
    // A symbolic link to a folder is not S_ISDIR under lstat, so it skips the folder test.
    if (S_ISDIR(st.st_mode) && !isRemovableFolder(linkPath))
        return false;
    return NSFileManager::defaultManager().removeFileAtPath(linkPath);
}

bool DataFileExistsInFolder(const std::string& folder, const std::string& relative)
{
    if (relative.empty() || relative[0] == '/')
        return false;
    const std::string realFolder = RealPathOr(folder, "");
    if (realFolder.empty())
        return false;
    // For the folder "/G" and "data/a" the walk checks "/G/data" and then "/G/data/a". After a
    // link, at becomes the resolved path, so the next component is looked up where the link leads.
    std::string at = realFolder;
    size_t from = 0;
    while (from <= relative.size()) {
        const size_t slash = std::min(relative.find('/', from), relative.size());
        const std::string part = relative.substr(from, slash - from);
        from = slash + 1;
        if (part == "..")
            return false;
        if (part.empty() || part == ".")
            continue;
        at = at == "/" ? "/" + part : at + "/" + part;
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0)
            return false;
        if (S_ISLNK(st.st_mode)) {
            at = RealPathOr(at, "");
            if (at.empty() || !IsBelowOrAt(at, realFolder))
                return false;
        }
    }
    // A relative path such as "." ends where it began and does not count as a data file.
    return at != realFolder;
}

} // namespace Seekpane
