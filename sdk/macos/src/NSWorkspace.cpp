// The workspace over the desktop entries (LinuxApplications.h); the file
// viewer is xdg-open, started with posix_spawn (no shell).
#include "AppKit/NSWorkspace.h"

#include "Foundation/NSFileManager.h"
#include "sdk/macos/src/AlertBox.h"
#include "sdk/macos/src/LinuxApplications.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

NSWorkspace& NSWorkspace::sharedWorkspace()
{
    static NSWorkspace workspace;
    return workspace;
}

namespace {

// A 32 by 32 picture drawn in code: a rounded blue tile with a white
// diamond for applications, a manila folder, or a white page.
std::shared_ptr<NSImage> DrawnIcon(int kind)
{
    constexpr int n = 32;
    // Starts fully transparent; put() sets alpha to 255, so pixels no branch paints stay
    // see-through.
    std::vector<uint8_t> rgba(n * n * 4, 0);
    const auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * n + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Measures how far a pixel lies inside the 4 pixel corner zone; elsewhere both
            // distances are 0. Pixel (0, 0) gives 16 + 16 = 32 and is cut off, (1, 2) gives 9 + 4
            // = 13 and stays, which rounds the corners.
            const int cx = x < 4 ? 4 - x : x > 27 ? x - 27 : 0, cy = y < 4 ? 4 - y : y > 27 ? y - 27 : 0;
            const bool inTile = cx * cx + cy * cy <= 16;
            if (kind == 0 && inTile) {
                const bool diamond = std::abs(x - 16) + std::abs(y - 16) < 9;
                if (diamond)
                    put(x, y, 255, 255, 255);
                else
                    put(x, y, 40, static_cast<uint8_t>(90 + y * 3), 200);
            } else if (kind == 1 && y >= 6 && y < 28 && x >= 2 && x < 30 && (y >= 9 || x < 14)) {
                put(x, y, 230, static_cast<uint8_t>(190 - y), 90);
            } else if (kind == 2 && x >= 7 && x < 25 && y >= 3 && y < 29) {
                const bool edge = x == 7 || x == 24 || y == 3 || y == 28;
                put(x, y, edge ? 120 : 250, edge ? 120 : 250, edge ? 120 : 250);
            }
        }
    return std::make_shared<NSImage>(n, n, std::move(rgba));
}

} // namespace

std::shared_ptr<NSImage> NSWorkspace::iconForFile(const std::string& path) const
{
    // The three pictures are drawn on the first call and then shared, so callers get the same
    // image object for files of one kind.
    static const std::shared_ptr<NSImage> icons[3] = {DrawnIcon(0), DrawnIcon(1), DrawnIcon(2)};
    bool folder = false;
    NSFileManager::defaultManager().fileExistsAtPath(path, &folder);
    // The package test comes first because a package is itself a folder and would otherwise get
    // the folder picture.
    return icons[isFilePackageAtPath(path) ? 0 : folder ? 1 : 2];
}

// Reads the desktop entries again on each call and opens bundles until one matches, so the cost
// grows with the number of entries. The first match wins; no match gives an empty string.
std::string NSWorkspace::absolutePathForAppBundleWithIdentifier(const std::string& identifier) const
{
    if (identifier.empty())
        return std::string();
    for (const MacStandIn::DesktopEntryApp& app : MacStandIn::ReadDesktopEntries()) {
        if (app.bundlePath.empty())
            continue;
        const auto bundle = NSBundle::bundleWithPath(app.bundlePath);
        if (bundle && bundle->bundleIdentifier() == identifier)
            return app.bundlePath;
    }
    return std::string();
}

// Opens the folder that holds the file; the file itself is not passed on to the viewer.
// Non-interactive runs only print the request and report success.
bool NSWorkspace::selectFile(const std::string& path, const std::string&) const
{
    const std::string folder = NSPath::stringByDeletingLastPathComponent(path);
    if (MacStandIn::IsNonInteractive()) {
        std::fprintf(stderr, "workspace: would show %s in the file viewer\n", path.c_str());
        return true;
    }
    const char* argv[] = {"xdg-open", folder.c_str(), nullptr};
    pid_t child = 0;
    // The folder name is its own argument, so spaces or quotes in it need no escaping. A nonzero
    // result means that no child was started, so there is nothing to wait for.
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    int status = 0;
    // Waits until xdg-open exits, which blocks the caller but collects the child and its exit
    // code, on which the result depends.
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool NSWorkspace::isFilePackageAtPath(const std::string& path) const
{
    bool folder = false;
    // An ordinary file named like a package does not count: the path must exist and be a folder.
    // The extensions compare with case, so "App" does not match.
    if (!NSFileManager::defaultManager().fileExistsAtPath(path, &folder) || !folder)
        return false;
    const std::string extension = NSPath::pathExtension(path);
    return extension == "app" || extension == "bundle" || extension == "pkg" || extension == "framework";
}
