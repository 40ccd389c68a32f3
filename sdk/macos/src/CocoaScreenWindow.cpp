// Cocoa windows on the display: SDL2 windows and events, Dear ImGui draw
// lists over OpenGL for the drawing sink, a GL texture per drawn image.
#include "sdk/macos/src/CocoaScreenWindow.h"

#include "sdk/macos/src/CocoaDrawingSink.h"
#include "sdk/macos/src/ImGuiWindowSetup.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include <cfloat>
#include <cstdint>

namespace MacStandIn {

namespace {

ImU32 Colour(NSColor c)
{
    // Clamps to 0..1 and rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128.
    const auto byte = [](float v) { return static_cast<int>(v < 0 ? 0 : v > 1 ? 255 : v * 255 + 0.5f); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

} // namespace

// The state behind the drawing sink. The static functions below are the sink's callbacks and get
// this object back through the data pointer.
struct CocoaScreenWindow::Drawing {
    ImGuiWindowContext context;
    // Keyed by the image's address: the pixels are uploaded on the first draw and that texture is
    // reused from then on. The window's destructor deletes the textures.
    std::map<const NSImage*, GLuint> textures;
    // Set only while draw() runs; the callbacks that draw must not be called outside it.
    ImDrawList* list = nullptr;

    GLuint TextureOf(const NSImage& image)
    {
        const auto found = textures.find(&image);
        if (found != textures.end())
            return found->second;
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Only level 0 is uploaded. OpenGL's default minifying filter expects mipmaps and would
        // leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.pixelWidth(), image.pixelHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba().data());
        textures[&image] = texture;
        return texture;
    }

    static void Fill(void* data, NSRect r, NSColor colour)
    {
        static_cast<Drawing*>(data)->list->AddRectFilled(ImVec2(r.origin.x, r.origin.y),
                                                         ImVec2(r.origin.x + r.size.width, r.origin.y + r.size.height), Colour(colour));
    }
    static void Frame(void* data, NSRect r, NSColor colour)
    {
        // Moves the corners in by half a pixel to keep the line inside the rectangle: x 10 and
        // width 20 give 10.5 and 29.5.
        static_cast<Drawing*>(data)->list->AddRect(ImVec2(r.origin.x + 0.5f, r.origin.y + 0.5f),
                                                   ImVec2(r.origin.x + r.size.width - 0.5f, r.origin.y + r.size.height - 0.5f), Colour(colour));
    }
    static void Text(void* data, const std::string& text, NSRect r, float size, NSColor colour)
    {
        ImDrawList* list = static_cast<Drawing*>(data)->list;
        // The last argument intersects this clip with the one already in force, so text can't
        // escape an outer clip. The push needs its matching pop.
        list->PushClipRect(ImVec2(r.origin.x, r.origin.y), ImVec2(r.origin.x + r.size.width, r.origin.y + r.size.height), true);
        list->AddText(ImGui::GetFont(), size, ImVec2(r.origin.x, r.origin.y), Colour(colour), text.c_str(), text.c_str() + text.size());
        list->PopClipRect();
    }
    static float Width(void*, const std::string& text, float size)
    {
        // Measures with the font that Text draws with, so widths agree with what appears. FLT_MAX
        // means no width limit.
        return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0, text.c_str(), text.c_str() + text.size()).x;
    }
    static void Image(void* data, const NSImage& image, NSRect r, NSRect from, bool flipRows, float fraction)
    {
        auto* self = static_cast<Drawing*>(data);
        const float w = static_cast<float>(image.pixelWidth()), h = static_cast<float>(image.pixelHeight());
        // An empty image has nothing to upload, and its size would be a divisor of 0 below.
        if (w <= 0 || h <= 0)
            return;
        // Image pixels count from the bottom, as Cocoa's image space does.
        float v0 = 1 - (from.origin.y + from.size.height) / h, v1 = 1 - from.origin.y / h;
        // Texture rows count from the top. For an image 100 high, a part at y 0 with height 25
        // gives v0 0.75 and v1 1, the bottom quarter; swapping them draws it upside down.
        if (flipRows)
            std::swap(v0, v1);
        const ImTextureID texture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(self->TextureOf(image)));
        self->list->AddImage(texture, ImVec2(r.origin.x, r.origin.y), ImVec2(r.origin.x + r.size.width, r.origin.y + r.size.height),
                             ImVec2(from.origin.x / w, v0), ImVec2((from.origin.x + from.size.width) / w, v1),
                             IM_COL32(255, 255, 255, static_cast<int>(fraction * 255)));
    }
};

CocoaScreenWindow::CocoaScreenWindow(NSWindow& window, const std::string& title, const std::string& snapshotName)
    : window_(window), snapshotName_(snapshotName), drawing_(std::make_unique<Drawing>())
{
    // If this fails, sdl_ is null, and draw(), pushClick() and the destructor return early.
    sdl_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(window.size().width),
                            static_cast<int>(window.size().height), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
}

CocoaScreenWindow::~CocoaScreenWindow()
{
    if (!sdl_)
        return;
    // Textures can be deleted only with this window's context current. They go first, then the
    // context, and the SDL window it belongs to goes last.
    if (MakeImGuiWindowCurrent(sdl_, drawing_->context))
        for (const auto& [image, texture] : drawing_->textures)
            glDeleteTextures(1, &texture);
    ReleaseImGuiWindowContext(sdl_, drawing_->context);
    SDL_DestroyWindow(sdl_);
}

bool CocoaScreenWindow::handleEvents(const std::function<bool(const std::string& key)>& keyFallback)
{
    SDL_Event event;
    bool open = true;
    // Empties the queue even after a close or quit request, so input that arrived behind it is
    // still delivered before false is returned.
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            open = false;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                open = false;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                window_.sendMouseDown({static_cast<float>(event.button.x), static_cast<float>(event.button.y)}, event.button.clicks);
            break;
        case SDL_KEYDOWN: {
            std::string key;
            switch (event.key.keysym.sym) {
            case SDLK_UP: key = "up"; break;
            case SDLK_DOWN: key = "down"; break;
            case SDLK_RETURN: case SDLK_KP_ENTER: key = "return"; break;
            case SDLK_ESCAPE: key = "escape"; break;
            default: break;
            }
            if (key.empty())
                break;
            // Read before the key is sent, since the key may close the sheet. Asked afterwards, an
            // escape that dismissed the sheet would go to the fallback as well.
            const bool toSheet = window_.attachedSheet() != nullptr;
            window_.sendKeyDown(key);
            // Without a sheet, the fallback gets the key after the window; its result isn't used.
            if (!toSheet && keyFallback)
                keyFallback(key);
            break;
        }
        default:
            break;
        }
    }
    return open;
}

void CocoaScreenWindow::draw()
{
    if (!sdl_ || !MakeImGuiWindowCurrent(sdl_, drawing_->context))
        return;
    BeginImGuiWindowFrame(drawing_->context, static_cast<int>(window_.size().width), static_cast<int>(window_.size().height));
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    // The background list needs no ImGui window around it and takes display coordinates, which
    // suit the sink's window pixels. It is good for this frame only.
    drawing_->list = ImGui::GetBackgroundDrawList();
    const CocoaDrawingSink sink {&Drawing::Fill, &Drawing::Frame, &Drawing::Text, &Drawing::Width, &Drawing::Image, drawing_.get()};
    // The sink is a local object, so it has to be taken out again before this function returns.
    // Views can draw only inside display().
    SetCocoaDrawingSink(&sink);
    window_.display();
    SetCocoaDrawingSink(nullptr);
    drawing_->list = nullptr;
    FinishImGuiWindowFrame(sdl_, snapshotName_);
}

} // namespace MacStandIn

namespace MacStandIn {

void CocoaScreenWindow::pushClick(NSPoint at)
{
    if (!sdl_)
        return;
    // Sends press and release as a real click would; handleEvents acts on the press and ignores
    // the release.
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event {};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(sdl_);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        // The fraction is cut off: 10.9 becomes 10.
        event.button.x = static_cast<Sint32>(at.x);
        event.button.y = static_cast<Sint32>(at.y);
        SDL_PushEvent(&event);
    }
}

} // namespace MacStandIn
