// Stand-in internals (not a system header): a Cocoa window shown on the
// display in an SDL window, its views drawn with Dear ImGui's draw lists
// over OpenGL, and the person's clicks and keys handed to it.
#pragma once

#include "AppKit/NSView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

struct SDL_Window;

namespace MacStandIn {

class CocoaScreenWindow {
public:
    // Opens the SDL window (the video subsystem must be up); isOpen() is
    // false when it cannot be made. Snapshots go to <name>.bmp.
    CocoaScreenWindow(NSWindow& window, const std::string& title, const std::string& snapshotName);
    ~CocoaScreenWindow();
    CocoaScreenWindow(const CocoaScreenWindow&) = delete;
    CocoaScreenWindow& operator=(const CocoaScreenWindow&) = delete;

    bool isOpen() const { return sdl_ != nullptr; }
    // Hands pending mouse clicks and key presses to the window; keys the
    // window leaves go to the fallback. False once the person closed it.
    bool handleEvents(const std::function<bool(const std::string& key)>& keyFallback);
    void draw();
    void pushClick(NSPoint at); // a left click at the point, through SDL's event queue

private:
    struct Drawing;
    NSWindow& window_;
    SDL_Window* sdl_ = nullptr;
    std::string snapshotName_;
    std::unique_ptr<Drawing> drawing_;
};

} // namespace MacStandIn
