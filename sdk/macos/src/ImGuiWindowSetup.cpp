// GL and Dear ImGui contexts for SDL windows (ImGui's OpenGL 2 renderer).
#include "sdk/macos/src/ImGuiWindowSetup.h"

#include <GL/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Gives an SDL window its own GL and Dear ImGui contexts and takes a frame from its size to the
// swap. MakeImGuiWindowCurrent must succeed first; BeginImGuiWindowFrame then sets size and
// elapsed time, the caller starts the ImGui frame and builds it, and FinishImGuiWindowFrame
// renders and shows it. GL and ImGui act on whatever context is current, so releasing a window
// switches to its contexts and then back.
void SetUpImGuiLook()
{
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Keys are Mac key codes.
    io.KeyMap[ImGuiKey_Tab] = 48;
    // These values are indexes into io.KeysDown, so whoever fills that array must use the same
    // codes.
    io.KeyMap[ImGuiKey_LeftArrow] = 123;
    io.KeyMap[ImGuiKey_RightArrow] = 124;
    io.KeyMap[ImGuiKey_DownArrow] = 125;
    io.KeyMap[ImGuiKey_UpArrow] = 126;
    io.KeyMap[ImGuiKey_Space] = 49;
    io.KeyMap[ImGuiKey_Enter] = 36;
    io.KeyMap[ImGuiKey_Escape] = 53;
    io.KeyMap[ImGuiKey_Backspace] = 51;
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.FrameRounding = 4;
    style.FrameBorderSize = 1;
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.93f, 0.93f, 0.93f, 1);
}

void Snapshot(const std::string& name, int width, int height)
{
    const char* folder = std::getenv("QEL_DIALOG_SNAPSHOT");
    if (!folder || !*folder || width <= 0 || height <= 0)
        return;
    // On a little-endian machine this format lies in memory as R, G, B, A, the order glReadPixels
    // delivers, so rows can be copied whole.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface)
        return;
    std::vector<Uint8> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // With a height of 100, surface row 0 comes from GL row 99. The surface steps by its pitch,
    // which may exceed width * 4.
    for (int y = 0; y < height; ++y) // GL rows run bottom up
        std::memcpy(static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                    pixels.data() + static_cast<size_t>(height - 1 - y) * width * 4, static_cast<size_t>(width) * 4);
    const std::string path = std::string(folder) + "/" + name + ".bmp";
    SDL_SaveBMP(surface, path.c_str());
    SDL_FreeSurface(surface);
}

} // namespace

namespace MacStandIn {

bool MakeImGuiWindowCurrent(SDL_Window* window, ImGuiWindowContext& context)
{
    // A failed creation is remembered, so it is not tried again on each frame.
    if (context.failed || !window)
        return false;
    if (!context.gl) {
        // SDL makes a new context current as it creates it, so this branch needs no
        // SDL_GL_MakeCurrent.
        context.gl = SDL_GL_CreateContext(window);
        if (!context.gl) {
            context.failed = true;
            return false;
        }
        context.imgui = ImGui::CreateContext();
        // CreateContext leaves an already current ImGui context in place, so without this the look
        // would be applied to another window's.
        ImGui::SetCurrentContext(context.imgui);
        SetUpImGuiLook();
        ImGui_ImplOpenGL2_Init();
        return true;
    }
    if (SDL_GL_MakeCurrent(window, context.gl) != 0)
        return false;
    ImGui::SetCurrentContext(context.imgui);
    return true;
}

void ReleaseImGuiWindowContext(SDL_Window* window, ImGuiWindowContext& context)
{
    if (!context.gl)
        return;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    ImGuiContext* previousImGui = ImGui::GetCurrentContext();
    // The renderer's shutdown deletes GL objects and needs their own context; if that cannot be
    // made current, the step is skipped.
    if (SDL_GL_MakeCurrent(window, context.gl) == 0) {
        ImGui::SetCurrentContext(context.imgui);
        ImGui_ImplOpenGL2_Shutdown();
    }
    ImGui::DestroyContext(context.imgui);
    ImGui::SetCurrentContext(previousImGui == context.imgui ? nullptr : previousImGui);
    // A window or context that is being released is not restored; null takes its place.
    SDL_GL_MakeCurrent(previousWindow == window ? nullptr : previousWindow, previousContext == context.gl ? nullptr : previousContext);
    SDL_GL_DeleteContext(context.gl);
    // Back to the initial state, so a second release does nothing and a later use creates new
    // contexts.
    context = ImGuiWindowContext();
}

void BeginImGuiWindowFrame(ImGuiWindowContext& context, int width, int height)
{
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    const Uint64 now = SDL_GetTicks64();
    // ImGui needs a time step above zero, so the first frame, or two within one millisecond, count
    // as 1/60 s; 16 ms give 0.016.
    io.DeltaTime = context.lastTicks && now > context.lastTicks ? static_cast<float>(now - context.lastTicks) / 1000.0f : 1.0f / 60.0f;
    context.lastTicks = now;
}

void FinishImGuiWindowFrame(SDL_Window* window, const std::string& snapshotName)
{
    ImGui::Render();
    int drawableWidth = 0, drawableHeight = 0;
    // Counted in pixels, which can exceed the window's size on high-density displays.
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(0.93f, 0.93f, 0.93f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    // Read before the swap, after which the back buffer's content is undefined.
    Snapshot(snapshotName, drawableWidth, drawableHeight);
    SDL_GL_SwapWindow(window);
}

} // namespace MacStandIn
