/*
 * Drives AGL and CGL through choosing a pixel format, making a context, giving it something to
 * draw into and taking it all down again, with OpenGL calls in between to check what was really
 * set up. Tests that make contexts in this process take a snapshot of the live object counts first
 * and compare it at the end, so a leak shows up as a failure. The check of the driver's dispatch
 * threads runs in child processes, because its setting has to be in place before the driver
 * starts. Gamma tables are covered last.
 */
#include "AGL/agl.h"
#include "Carbon/Displays.h"
#include "Carbon/MacWindows.h"
#include "CoreGraphics/CGDirectDisplay.h"
#include "OpenGL/OpenGL.h"
#include "OpenGL/gl.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Takes the list by value so that the terminator can be added to its own copy. The caller owns the
// returned format, which is null if nothing matches.
AGLPixelFormat Choose(std::vector<GLint_AGL> attributes)
{
    attributes.push_back(AGL_NONE);
    return aglChoosePixelFormat(nullptr, 0, attributes.data());
}

// Counts that every test leaves as it found them.
struct Live {
    // The initialisers read the counters when the object is made, so it has to be declared before
    // the test creates anything.
    std::int64_t contexts = MacStandIn::LiveGLContextCount();
    std::int64_t windows = MacStandIn::LiveDrawableWindowCount();
    std::int64_t objects = MacStandIn::LiveGLObjectCount();
    void ExpectUnchanged() const
    {
        EXPECT_EQ(MacStandIn::LiveGLContextCount(), contexts);
        EXPECT_EQ(MacStandIn::LiveDrawableWindowCount(), windows);
        EXPECT_EQ(MacStandIn::LiveGLObjectCount(), objects);
    }
};

} // namespace

TEST(AGLPixelFormats, FormatsBeyondTheRendererAreNotFound)
{
    struct Row {
        std::vector<GLint_AGL> attributes;
        bool found;
    };
    // Sizes are minimums that the renderer must be able to meet: depth 24 with stencil 8 is found,
    // but depth 32 or stencil 16 is not. Zero auxiliary buffers asks for nothing and passes, while
    // one is refused. An unknown attribute such as 9999 fails the whole request.
    const Row rows[] = {
        {{AGL_RGBA, AGL_DOUBLEBUFFER, AGL_DEPTH_SIZE, 32}, false},
        {{AGL_RGBA, AGL_DOUBLEBUFFER, AGL_DEPTH_SIZE, 24, AGL_STENCIL_SIZE, 8}, true},
        {{AGL_RGBA, AGL_DEPTH_SIZE, 16}, true},
        {{AGL_RGBA, AGL_DEPTH_SIZE, 24, AGL_STENCIL_SIZE, 16}, false},
        {{AGL_RGBA, AGL_AUX_BUFFERS, 1}, false},
        {{AGL_RGBA, AGL_AUX_BUFFERS, 0, AGL_NO_RECOVERY, AGL_ACCELERATED}, true},
        {{AGL_RGBA, AGL_SAMPLE_BUFFERS_ARB, 1, AGL_SAMPLES_ARB, 4}, false},
        {{AGL_RGBA, 9999}, false},
    };
    for (const Row& row : rows) {
        AGLPixelFormat format = Choose(row.attributes);
        // The message prints the first two attributes, so each row needs at least two.
        EXPECT_EQ(format != nullptr, row.found) << "attributes starting " << row.attributes[0] << ", " << row.attributes[1];
        if (!format) {
            // A null format alone does not give a reason, so a failed choice must also leave an
            // error to be fetched.
            EXPECT_NE(aglGetError(), static_cast<GLenum_AGL>(AGL_NO_ERROR));
        }
        aglDestroyPixelFormat(format);
    }
}

TEST(AGLContexts, DrawIntoAWindowAndLeaveNothingBehind)
{
    const Live before;
    // A Rect is ordered top, left, bottom, right, so this one is 32 high and 48 wide. The viewport
    // below therefore has width 48 and height 32.
    Rect bounds{0, 0, 32, 48};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
    AGLPixelFormat format = Choose({AGL_RGBA, AGL_DOUBLEBUFFER, AGL_DEPTH_SIZE, 24, AGL_STENCIL_SIZE, 8});
    ASSERT_NE(format, nullptr);
    AGLContext context = aglCreateContext(format, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(aglGetCurrentContext(), nullptr); // making a context does not make it current
    // The drawable is attached before the context is made current, because OpenGL sets the first
    // viewport from the size of the drawable at that moment.
    ASSERT_TRUE(aglSetDrawable(context, GetWindowPort(window)));
    ASSERT_TRUE(aglSetCurrentContext(context));
    void* cgl = nullptr;
    ASSERT_TRUE(aglGetCGLContext(context, &cgl));
    // AGL sits on a CGL context, and making the one current must make the other current too.
    EXPECT_EQ(CGLGetCurrentContext(), cgl);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 48);
    EXPECT_EQ(viewport[3], 32);
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    // The format asked for minimum sizes, so the driver may give more bits than requested.
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);

    // The count is read just before the two calls, and nothing else may call OpenGL until it is
    // compared.
    const std::uint64_t calls = MacStandIn::GLCallCount();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(MacStandIn::GLCallCount(), calls + 2);
    GLubyte pixel[4] = {};
    // With double buffering the clear went to the back buffer, so the pixel is read from there and
    // before the swap, after which the back buffer's content is undefined.
    glReadBuffer(GL_BACK);
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The clear colour is blue, so in RGBA order byte 2 is full and byte 0 is empty.
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[0], 0);
    aglSwapBuffers(context);

    GLuint textures[2] = {};
    // The names count as live objects as soon as they are generated, without being bound. They are
    // deleted again so that the final comparison can hold.
    glGenTextures(2, textures);
    EXPECT_EQ(MacStandIn::LiveGLObjectCount(), before.objects + 2);
    glDeleteTextures(2, textures);

    GLint interval = 1;
    EXPECT_TRUE(aglSetInteger(context, AGL_SWAP_INTERVAL, &interval));
    // Overwriting the variable with 5 proves that the 1 read back comes from the context.
    interval = 5;
    EXPECT_TRUE(aglGetInteger(context, AGL_SWAP_INTERVAL, &interval));
    EXPECT_EQ(interval, 1);

    // Taken down in reverse: the context stops being current and lets go of the window before it
    // is destroyed, and the window goes last.
    aglSetCurrentContext(nullptr);
    aglSetDrawable(context, nullptr);
    aglDestroyContext(context);
    aglDestroyPixelFormat(format);
    DisposeWindow(window);
    before.ExpectUnchanged();
}

TEST(AGLContexts, ADisplayPortAndFullScreenDrawIntoAWindowCoveringTheDisplay)
{
    const Live before;
    AGLPixelFormat format = Choose({AGL_RGBA, AGL_DOUBLEBUFFER, AGL_DEPTH_SIZE, 16});
    AGLContext context = aglCreateContext(format, nullptr);
    ASSERT_NE(context, nullptr);
    CGrafPtr port = CreateNewPortForCGDisplayID(CGMainDisplayID());
    ASSERT_NE(port, nullptr);
    Rect portBounds{};
    GetPortBounds(port, &portBounds);
    const CGRect display = CGDisplayBounds(CGMainDisplayID());
    // The port's bounds start at zero, so right and bottom equal the width and height of the
    // display.
    EXPECT_EQ(portBounds.right, display.size.width);
    EXPECT_EQ(portBounds.bottom, display.size.height);
    ASSERT_TRUE(aglSetDrawable(context, port));
    EXPECT_EQ(MacStandIn::LiveDrawableWindowCount(), before.windows + 2); // its own and the display's
    aglSetCurrentContext(context);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], display.size.width);

    // Full screen takes over from the display's port as the target, and the size read back is the
    // requested one, not the display's.
    ASSERT_TRUE(aglSetFullScreen(context, 640, 480, 0, 0));
    GLint size[2] = {};
    ASSERT_TRUE(aglGetInteger(context, AGL_FULLSCREEN, size));
    EXPECT_EQ(size[0], 640);
    EXPECT_EQ(size[1], 480);
    aglSetCurrentContext(nullptr);
    aglDestroyContext(context);
    aglDestroyPixelFormat(format);
    DisposePort(port);
    before.ExpectUnchanged();
}

TEST(CGLContexts, ParametersEnginesAndComments)
{
    const Live before;
    // The renderer attribute is followed by its value, and a zero ends the list. Both are plain
    // numbers, so they need a cast to fit the enum array.
    const CGLPixelFormatAttribute attributes[] = {kCGLPFARendererID, static_cast<CGLPixelFormatAttribute>(0x22600),
                                                  static_cast<CGLPixelFormatAttribute>(0)};
    CGLPixelFormatObj pix = nullptr;
    GLint_CGL count = 0;
    ASSERT_EQ(CGLChoosePixelFormat(attributes, &pix, &count), kCGLNoError);
    ASSERT_EQ(count, 1);
    CGLContextObj context = nullptr;
    ASSERT_EQ(CGLCreateContext(pix, nullptr, &context), kCGLNoError);
    // The context does not need the format once it has been made, so the format can be destroyed
    // before the context is used.
    CGLDestroyPixelFormat(pix);
    ASSERT_EQ(CGLSetCurrentContext(context), kCGLNoError);
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    GLint_CGL enabled = 1;
    CGLIsEnabled(context, kCGLCEMPEngine, &enabled);
    EXPECT_EQ(enabled, 0);
    CGLEnable(context, kCGLCEMPEngine);
    CGLIsEnabled(context, kCGLCEMPEngine, &enabled);
    EXPECT_EQ(enabled, 1);
    MacStandIn::ClearProfilerComments();
    // The option's parameter is declared as a pointer to integers, so the text is passed through a
    // cast.
    CGLSetGlobalOption(kCGLGOComment, reinterpret_cast<const GLint_CGL*>("MARK: here"));
    EXPECT_EQ(MacStandIn::ProfilerComments(), std::vector<std::string>{"MARK: here"});
    // A long run's comments do not pile up: the log keeps the latest ones, in order.
    const std::size_t kept = MacStandIn::kProfilerCommentsKept;
    MacStandIn::ClearProfilerComments();
    // Comments "0" to kept + 9 are sent, ten more than the log holds, so the first ten drop out
    // and "10" becomes the oldest. Each text is a temporary that ends with its statement, so the
    // log must hold copies.
    for (std::size_t i = 0; i < kept + 10; ++i)
        CGLSetGlobalOption(kCGLGOComment, reinterpret_cast<const GLint_CGL*>(std::to_string(i).c_str()));
    const std::vector<std::string> comments = MacStandIn::ProfilerComments();
    ASSERT_EQ(comments.size(), kept);
    EXPECT_EQ(comments.front(), "10");
    EXPECT_EQ(comments.back(), std::to_string(kept + 9));
    MacStandIn::ClearProfilerComments();
    // The context is destroyed while it is still current, and afterwards no context may be
    // current.
    CGLDestroyContext(context);
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);
    before.ExpectUnchanged();
}

namespace {

// The driver's threads named for its threaded dispatch ("<program>:gl0").
int DispatchThreadCount()
{
    int count = 0;
    // Linux lists the threads of the running process here, one folder each, with the thread's name
    // in its comm file.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        const std::size_t at = name.rfind(":gl");
        // Adds 1 when a digit follows the last ":gl". For "game:gl0" the mark is at 4 and the
        // digit at 7, so it counts. For "game:gl" the length test fails first, and nothing is read
        // past the end.
        count += at != std::string::npos && at + 3 < name.size() && std::isdigit(static_cast<unsigned char>(name[at + 3]));
    }
    return count;
}

// In a process of its own (the driver reads its settings once): makes a
// context, draws with it and exits with the number of dispatch threads.
[[noreturn]] void ExitWithDispatchThreads(const char* setting)
{
    // The variable has to be set before the first window or context, since the driver reads it
    // only once.
    if (setting)
        setenv("mesa_glthread", setting, 1);
    else
        unsetenv("mesa_glthread");
    // A window first, as the game's dialogs come before its device.
    const Rect bounds{0, 0, 64, 64};
    WindowRef window = nullptr;
    // Setup failures leave with 100 or 101, well away from the thread counts 0 and 1 that the test
    // expects, so they cannot pass for a result.
    if (CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window) != noErr)
        std::_Exit(101);
    const CGLPixelFormatAttribute attributes[] = {kCGLPFADoubleBuffer, static_cast<CGLPixelFormatAttribute>(0)};
    CGLPixelFormatObj pix = nullptr;
    GLint_CGL count = 0;
    CGLContextObj context = nullptr;
    if (CGLChoosePixelFormat(attributes, &pix, &count) != kCGLNoError || CGLCreateContext(pix, nullptr, &context) != kCGLNoError ||
        CGLSetCurrentContext(context) != kCGLNoError)
        std::_Exit(100);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    // Counted while the context still exists, because destroying it may end the thread that is
    // being looked for.
    const int threads = DispatchThreadCount();
    CGLSetCurrentContext(nullptr);
    CGLDestroyContext(context);
    CGLDestroyPixelFormat(pix);
    DisposeWindow(window);
    // The exit status carries the count to the parent. _Exit skips static destructors and exit
    // handlers, so nothing registered by the tests or the driver runs in the child.
    std::_Exit(threads);
}

} // namespace

TEST(CGLContexts, TheDriverRunsCallsOnAThreadOfItsOwnUnlessTheUserSaysNot)
{
    // In this style the child runs the test program afresh instead of continuing from a fork, so
    // it does not inherit a driver that has already read its settings.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without the variable one dispatch thread is expected, and with "false" none.
    EXPECT_EXIT(ExitWithDispatchThreads(nullptr), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(ExitWithDispatchThreads("false"), testing::ExitedWithCode(0), "");
}

TEST(DisplayGamma, TablesAreKeptPerDisplayAndRestored)
{
    std::vector<CGGammaValue> red(256), green(256), blue(256);
    CGTableCount count = 0;
    // Tables are read through display 0 but set through the main display's identifier below, so
    // both must lead to the same table.
    ASSERT_EQ(CGGetDisplayTransferByTable(0, 256, red.data(), green.data(), blue.data(), &count), kCGErrorSuccess);
    ASSERT_EQ(count, 256u);
    EXPECT_FLOAT_EQ(red[255], 1.0f);
    EXPECT_FLOAT_EQ(green[0], 0.0f);
    // A flat table differs from the usual ramp, so one entry is enough to see the change: index
    // 200 would otherwise not be 0.25.
    std::vector<CGGammaValue> dim(256, 0.25f);
    ASSERT_EQ(CGSetDisplayTransferByTable(CGMainDisplayID(), 256, dim.data(), dim.data(), dim.data()), kCGErrorSuccess);
    CGGetDisplayTransferByTable(0, 256, red.data(), green.data(), blue.data(), &count);
    EXPECT_FLOAT_EQ(blue[200], 0.25f);
    // Brings back the ramp for the whole system, so the dimmed table does not outlast the test.
    CGDisplayRestoreColorSyncSettings();
    CGGetDisplayTransferByTable(0, 256, red.data(), green.data(), blue.data(), &count);
    EXPECT_FLOAT_EQ(blue[255], 1.0f);
    GDHandle device = nullptr;
    EXPECT_EQ(DMGetGDeviceByDisplayID(CGMainDisplayID(), &device, false), noErr);
    EXPECT_NE(device, nullptr);
    // An identifier that belongs to no display gives an error, even though the device variable
    // still holds the handle found before.
    EXPECT_EQ(DMGetGDeviceByDisplayID(0xDEAD, &device, false), kDMDisplayNotFoundErr);
}
