// Stand-in internals (not a system header): one GL and one Dear ImGui
// context for an SDL window, with our look, and the end of a drawn frame
// (clear, render, snapshot, swap). The nib dialogs and the Cocoa views of
// the installer host both draw this way.
#pragma once

#include <SDL2/SDL.h>

#include <string>

struct ImGuiContext;

namespace MacStandIn {

struct ImGuiWindowContext {
    SDL_GLContext gl = nullptr;
    ImGuiContext* imgui = nullptr;
    bool failed = false; // no GL context on this window: nothing is drawn
    Uint64 lastTicks = 0;
};

// Makes the window's contexts current, creating them on first use; false
// when the window has none (or no GL context can be made for it).
bool MakeImGuiWindowCurrent(SDL_Window* window, ImGuiWindowContext& context);
void ReleaseImGuiWindowContext(SDL_Window* window, ImGuiWindowContext& context);
// Starts an ImGui frame the size of the window's content.
void BeginImGuiWindowFrame(ImGuiWindowContext& context, int width, int height);
// Renders the frame, writes the snapshot (QEL_DIALOG_SNAPSHOT=<folder>:
// <folder>/<name>.bmp) and shows it.
void FinishImGuiWindowFrame(SDL_Window* window, const std::string& snapshotName);

} // namespace MacStandIn
