// The workspace: icons, the application registered for an identifier (the
// first XDG desktop entry whose bundle has it) and showing a file in the
// desktop's file viewer (xdg-open on the containing folder).
#pragma once

#include "AppKit/NSView.h"

#include <memory>
#include <string>

class NSWorkspace {
public:
    static NSWorkspace& sharedWorkspace();
    std::shared_ptr<NSImage> iconForFile(const std::string& path) const; // 32 by 32: an application, a folder or a document
    std::string absolutePathForAppBundleWithIdentifier(const std::string& identifier) const; // "" when none
    // Opens the folder holding the path in the file viewer; nothing (true)
    // without a display to show it on (QEL_NONINTERACTIVE=1).
    bool selectFile(const std::string& path, const std::string& rootPath) const;
    bool isFilePackageAtPath(const std::string& path) const; // a folder ending in ".app", ".bundle", ".pkg" or ".framework"
};
