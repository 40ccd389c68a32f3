// Nib windows drawn with Dear ImGui (its OpenGL 2 renderer) in each
// window's SDL window, one GL and one ImGui context per window, fed with
// the mouse and key events the modal loop leaves to the controls.
#include "sdk/macos/src/NibDialogs.h"
#include "sdk/macos/src/ImGuiWindowSetup.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct View {
    MacStandIn::ImGuiWindowContext context;
    float mouseX = -1, mouseY = -1;
    bool buttons[3] = {};
};

std::map<WindowRef, View> gViews;
bool gKeys[128] = {};

bool Prepare(WindowRef window, View& view) { return MacStandIn::MakeImGuiWindowCurrent(MacStandIn::SDLWindowOf(window), view.context); }

// ImGui's built-in font has no ellipsis: "…" is drawn as three dots.
std::string Shown(const std::string& text)
{
    std::string shown = text;
    for (size_t at = shown.find("\xE2\x80\xA6"); at != std::string::npos; at = shown.find("\xE2\x80\xA6", at))
        shown.replace(at, 3, "...");
    return shown;
}

ImVec2 At(const Rect& r) { return ImVec2(r.left, r.top); }
ImVec2 SizeOf(const Rect& r) { return ImVec2(static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)); }

ImU32 ColourOf(const RGBColor& c) { return IM_COL32(c.red >> 8, c.green >> 8, c.blue >> 8, 255); }

struct PaneCanvas {
    ImDrawList* list;
    ImVec2 origin;
};

void FillOnCanvas(void* data, const Rect& r, const RGBColor& colour)
{
    const auto* canvas = static_cast<const PaneCanvas*>(data);
    canvas->list->AddRectFilled(ImVec2(canvas->origin.x + r.left, canvas->origin.y + r.top),
                                ImVec2(canvas->origin.x + r.right, canvas->origin.y + r.bottom), ColourOf(colour));
}

void FrameOnCanvas(void* data, const Rect& r, const RGBColor& colour, SInt16 pen)
{
    const auto* canvas = static_cast<const PaneCanvas*>(data);
    // QuickDraw's pen runs inside the rectangle.
    const float inset = static_cast<float>(pen) / 2;
    canvas->list->AddRect(ImVec2(canvas->origin.x + r.left + inset, canvas->origin.y + r.top + inset),
                          ImVec2(canvas->origin.x + r.right - inset, canvas->origin.y + r.bottom - inset), ColourOf(colour), 0, 0,
                          static_cast<float>(pen));
}

// A user pane draws itself with QuickDraw in its window's port.
void DrawPaneContent(ControlRef control, ImDrawList* list, ImVec2 origin)
{
    PaneCanvas canvas {list, origin};
    const MacStandIn::QuickDrawSink sink {FillOnCanvas, FrameOnCanvas, &canvas};
    GrafPtr previous = nullptr;
    GetPort(&previous);
    SetPort(GetWindowPort(control->owner));
    MacStandIn::SetQuickDrawSink(&sink);
    EventRef event = nullptr;
    if (CreateEvent(nullptr, kEventClassControl, kEventControlDraw, GetCurrentEventTime(), kEventAttributeNone, &event) == noErr) {
        SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof control, &control);
        SendEventToEventTarget(event, control->target);
        ReleaseEvent(event);
    }
    MacStandIn::SetQuickDrawSink(nullptr);
    SetPort(previous);
}

void DrawControl(ControlRef control, std::vector<MacStandIn::DialogClick>& clicks)
{
    const Rect& r = control->frame;
    const ImVec2 size = SizeOf(r);
    ImGui::SetCursorPos(At(r));
    switch (control->kind) {
    case OpaqueControlRef::kButton: {
        const bool highlight = control->isDefault && control->enabled;
        if (highlight) {
            ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.20f, 0.45f, 0.85f, 1));
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.30f, 0.55f, 0.95f, 1));
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
        }
        if (ImGui::Button(Shown(control->title).c_str(), size))
            clicks.push_back({control, 0});
        if (highlight)
            ImGui::PopStyleColor(3);
        break;
    }
    case OpaqueControlRef::kCheck: {
        bool on = control->value != 0;
        if (ImGui::Checkbox(Shown(control->title).c_str(), &on))
            clicks.push_back({control, 0});
        break;
    }
    case OpaqueControlRef::kRadio:
        if (ImGui::RadioButton(Shown(control->title).c_str(), control->value != 0))
            clicks.push_back({control, 0});
        break;
    case OpaqueControlRef::kRadioGroup: {
        const SInt32 count = MacStandIn::ControlItemCount(control);
        const float row = count > 0 ? size.y / static_cast<float>(count) : size.y;
        for (SInt32 item = 1; item <= count; ++item) {
            ImGui::SetCursorPos(ImVec2(r.left, r.top + row * static_cast<float>(item - 1)));
            ImGui::PushID(item);
            if (ImGui::RadioButton(Shown(MacStandIn::ControlItemText(control, item)).c_str(), control->value == item))
                clicks.push_back({control, item});
            ImGui::PopID();
        }
        break;
    }
    case OpaqueControlRef::kPopup: {
        ImGui::SetNextItemWidth(size.x);
        const std::string current = Shown(MacStandIn::ControlItemText(control, control->value));
        if (ImGui::BeginCombo("##popup", current.c_str())) {
            for (SInt32 item = 1; item <= MacStandIn::ControlItemCount(control); ++item) {
                if (MacStandIn::ControlItemText(control, item) == "-") {
                    ImGui::Separator();
                    continue;
                }
                ImGui::PushID(item);
                const ImGuiSelectableFlags flags = MacStandIn::ControlItemEnabled(control, item) ? 0 : ImGuiSelectableFlags_Disabled;
                if (ImGui::Selectable(Shown(MacStandIn::ControlItemText(control, item)).c_str(), control->value == item, flags))
                    clicks.push_back({control, item});
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        break;
    }
    case OpaqueControlRef::kText:
        ImGui::PushTextWrapPos(r.right);
        ImGui::TextUnformatted(Shown(control->title).c_str());
        ImGui::PopTextWrapPos();
        break;
    case OpaqueControlRef::kBox:
    case OpaqueControlRef::kPane: {
        const ImVec2 origin = ImGui::GetWindowPos();
        const ImVec2 from(origin.x + r.left, origin.y + r.top), to(origin.x + r.right, origin.y + r.bottom);
        ImDrawList* list = ImGui::GetWindowDrawList();
        if (control->kind == OpaqueControlRef::kPane)
            list->AddRectFilled(from, to, IM_COL32(255, 255, 255, 255));
        list->AddRect(from, to, IM_COL32(160, 160, 160, 255));
        if (!control->title.empty()) {
            const std::string title = Shown(control->title);
            const ImVec2 at(r.left + 8, r.top - ImGui::GetTextLineHeight() / 2);
            const ImVec2 size = ImGui::CalcTextSize(title.c_str());
            list->AddRectFilled(ImVec2(origin.x + at.x - 3, origin.y + at.y), ImVec2(origin.x + at.x + size.x + 3, origin.y + at.y + size.y),
                                ImGui::GetColorU32(ImGuiCol_WindowBg));
            ImGui::SetCursorPos(at);
            ImGui::TextUnformatted(title.c_str());
        }
        if (control->kind == OpaqueControlRef::kPane)
            DrawPaneContent(control, list, origin);
        break;
    }
    }
}

void DrawWindow(WindowRef window, bool front, std::vector<MacStandIn::DialogClick>& clicks)
{
    const MacStandIn::NibWindow* record = MacStandIn::FindNibWindow(window);
    View& view = gViews[window];
    if (!record || !Prepare(window, view))
        return;
    Rect bounds{};
    GetWindowBounds(window, kWindowContentRgn, &bounds);
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    MacStandIn::BeginImGuiWindowFrame(view.context, width, height);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = front ? ImVec2(view.mouseX, view.mouseY) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (int i = 0; i < 3; ++i)
        io.MouseDown[i] = front && view.buttons[i];
    for (int key = 0; key < 128; ++key)
        io.KeysDown[key] = front && gKeys[key];

    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##nib", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus);
    if (!front)
        ImGui::BeginDisabled(); // the window under a sheet takes no input
    for (size_t i = 0; i < record->controls.size(); ++i) {
        ControlRef control = record->controls[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::BeginDisabled(!control->enabled);
        DrawControl(control, clicks);
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    if (!front)
        ImGui::EndDisabled();
    ImGui::End();
    // QEL_DIALOG_SNAPSHOT=<folder>: every drawn frame of a window goes to
    // <folder>/<name>.bmp (for the record, and for tests that look at pixels).
    MacStandIn::FinishImGuiWindowFrame(MacStandIn::SDLWindowOf(window), MacStandIn::NibWindowName(window));
}

} // namespace

namespace MacStandIn {

std::vector<DialogClick> DrawNibWindows(const std::vector<WindowRef>& windows)
{
    std::vector<DialogClick> clicks;
    if (windows.empty() || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return clicks;
    // The game's context, when there is one, is current again afterwards.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    ImGuiContext* previousImGui = ImGui::GetCurrentContext();
    for (WindowRef window : windows)
        if (IsWindowVisible(window))
            DrawWindow(window, window == windows.back(), clicks);
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    ImGui::SetCurrentContext(previousImGui);
    return clicks;
}

void FeedDialogMouse(WindowRef window, float x, float y, int button, int down)
{
    View& view = gViews[window];
    view.mouseX = x;
    view.mouseY = y;
    // Mac buttons 1 (primary), 2 (secondary), 3 (middle) are ImGui's 0, 1, 2.
    if (down >= 0 && button >= 1 && button <= 3)
        view.buttons[button - 1] = down != 0;
}

void FeedDialogKey(UInt16 macKey, bool down)
{
    if (macKey < 128)
        gKeys[macKey] = down;
}

void ForgetDialogDrawing(WindowRef window)
{
    const auto it = gViews.find(window);
    if (it == gViews.end())
        return;
    ReleaseImGuiWindowContext(SDLWindowOf(window), it->second.context);
    gViews.erase(it);
}

} // namespace MacStandIn
