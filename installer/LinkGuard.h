// What the pane may touch when it makes links. The installer runs with
// administrator rights and the link paths come from a package's settings,
// so a link path must be absolute, normalised and lie below the installer's
// target path or the staging folder; nothing is followed out of those roots,
// and a folder is removed only when it holds nothing the user keeps.
#pragma once

#include <string>
#include <vector>

namespace Seekpane {

class LinkGuard {
public:
    // Roots given as absolute paths; empty entries are ignored.
    LinkGuard(const std::vector<std::string>& roots, std::string bundlePath);

    // Absolute, no ".", ".." or empty components, strictly below a root, and
    // no existing folder on the way down from that root is a symbolic link
    // leading outside the roots.
    bool isAllowedLinkPath(const std::string& path) const;
    // The folders above the link, made one component at a time below its root.
    bool createFoldersAbove(const std::string& linkPath) const;
    // Removes what is at the link path: a symbolic link or file itself, a
    // folder with its contents only when removable (below).
    bool removeAt(const std::string& linkPath) const;
    // Not a root, a folder above one, the bundle, a folder holding it or a home folder.
    bool isRemovableFolder(const std::string& path) const;
    bool isInsideRoots(const std::string& path) const; // lexically or by real path, the root itself included

private:
    const std::string* rootOf(const std::string& path) const; // the lexical root strictly above the path
    std::vector<std::string> roots_, realRoots_;
    std::string bundlePath_, realBundlePath_;
};

// A relative data-file path without ".." inside the folder, reached without
// following a symbolic link out of it, that exists.
bool DataFileExistsInFolder(const std::string& folder, const std::string& relative);

std::string NormalisedAbsolutePath(const std::string& path); // "" for a relative path; ".", ".." and "//" folded

} // namespace Seekpane
