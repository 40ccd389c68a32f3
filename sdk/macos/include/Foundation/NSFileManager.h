// The file manager (POSIX files): display names, existence and writability,
// folder creation, symbolic links and removal.
#pragma once

#include "Foundation/Foundation.h"

#include <string>

class NSFileManager {
public:
    static NSFileManager& defaultManager();

    // The last component without a ".localized" or ".app" extension (Finder style).
    std::string displayNameAtPath(const std::string& path) const;
    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const; // follows symbolic links
    bool isWritableFileAtPath(const std::string& path) const;
    bool createDirectoryAtPath(const std::string& path) const; // one folder; its parent must exist
    bool createSymbolicLinkAtPath(const std::string& path, const std::string& pathContent) const;
    // Removes what is at the path, a folder with its contents. Symbolic links
    // are removed themselves, at any depth, never followed.
    bool removeFileAtPath(const std::string& path) const;
};
