// Stand-in internals (not a system header): where the Cocoa views' drawing
// goes. The program that shows a window installs a sink (the installer host
// draws with Dear ImGui); coordinates reach it in window pixels, y down.
#pragma once

#include "AppKit/NSView.h"

#include <string>

namespace MacStandIn {

struct CocoaDrawingSink {
    void (*fillRect)(void* data, NSRect rect, NSColor colour);
    void (*frameRect)(void* data, NSRect rect, NSColor colour);
    // One line of text at the rectangle's top left, clipped to it.
    void (*drawText)(void* data, const std::string& text, NSRect rect, float fontSize, NSColor colour);
    float (*textWidth)(void* data, const std::string& text, float fontSize);
    // The part `from` (in image pixels) of the image into `rect`; flipRows draws it upside down.
    void (*drawImage)(void* data, const NSImage& image, NSRect rect, NSRect from, bool flipRows, float fraction);
    void* data;
};

void SetCocoaDrawingSink(const CocoaDrawingSink* sink); // null: nothing is drawn
const CocoaDrawingSink* CocoaDrawing();

} // namespace MacStandIn
