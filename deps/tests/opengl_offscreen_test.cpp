// OpenGL through SDL's off-screen driver on llvmpipe: the configuration the
// renderer tests run in.
#include <gtest/gtest.h>

#include <SDL.h>
// Must precede the SDL header, which then declares the post-1.1 functions such as glCreateShader
// for direct calls.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Gives each test a fresh hidden 64x64 window with a current OpenGL context, and takes both down
// afterwards.
class OffscreenGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The final 0 lets a video driver chosen in the environment win.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Attributes apply to windows and contexts created later, so they all come before
        // SDL_CreateWindow. The compatibility profile keeps what the tests rely on: the single
        // extension string, ARB assembly programs and ftransform().
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("smoke", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0) << SDL_GetError();
    }

    // GoogleTest runs this even when an ASSERT in SetUp stopped halfway, hence the null checks.
    // The context is deleted before the window it was made for.
    void TearDown() override
    {
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Needs a current context; without an extension string the answer is false.
    bool HasExtension(const char* name) const
    {
        const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return all && std::strstr(all, name) != nullptr;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

} // namespace

TEST_F(OffscreenGL, ClearColourReadsBackExactly)
{
    // Multiples of 1/255 map exactly onto 8-bit channels: 64/255 is stored as 64 and 1.0 as 255,
    // so the checks need no tolerance.
    glClearColor(64 / 255.0f, 128 / 255.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 64);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OffscreenGL, ArbVertexAndFragmentProgramsLoad)
{
    // Checked before the entry points are fetched, because a non-null address alone does not prove
    // that the driver supports the extension.
    ASSERT_TRUE(HasExtension("GL_ARB_vertex_program"));
    ASSERT_TRUE(HasExtension("GL_ARB_fragment_program"));
    struct Case {
        GLenum target;
        const char* text;
    } cases[] = {
        {GL_VERTEX_PROGRAM_ARB, "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n"},
        {GL_FRAGMENT_PROGRAM_ARB, "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n"},
    };
    // Extension entry points are not exported by the GL library; ask for them.
    auto genPrograms = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(SDL_GL_GetProcAddress("glGenProgramsARB"));
    auto bindProgram = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(SDL_GL_GetProcAddress("glBindProgramARB"));
    auto programString = reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(SDL_GL_GetProcAddress("glProgramStringARB"));
    auto deletePrograms = reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(SDL_GL_GetProcAddress("glDeleteProgramsARB"));
    ASSERT_TRUE(genPrograms && bindProgram && programString && deletePrograms);
    for (const Case& c : cases) {
        GLuint id = 0;
        genPrograms(1, &id);
        // Binding a new id is what creates the program object for that target; programString then
        // loads into whatever is bound there.
        bindProgram(c.target, id);
        programString(c.target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(c.text)), c.text);
        GLint errorPos = 0;
        // The position is -1 after a successful load, otherwise the byte offset of the first error
        // in the text.
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPos);
        EXPECT_EQ(errorPos, -1) << glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        deletePrograms(1, &id);
    }
}

TEST_F(OffscreenGL, Glsl120ProgramCompilesAndLinks)
{
    const char* vs = "#version 120\nvoid main() { gl_Position = ftransform(); }\n";
    const char* fs = "#version 120\nuniform vec4 tint;\nvoid main() { gl_FragColor = tint; }\n";
    // A failed compile is recorded but the shader is still returned, so the link check below runs
    // too.
    auto compile = [](GLenum kind, const char* src) {
        GLuint shader = glCreateShader(kind);
        // The null length array tells OpenGL that the source is zero-terminated.
        glShaderSource(shader, 1, &src, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, GL_TRUE);
        return shader;
    };
    const GLuint program = glCreateProgram();
    const GLuint v = compile(GL_VERTEX_SHADER, vs);
    const GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // The linker drops unused uniforms and reports -1 for them; tint feeds gl_FragColor, so it
    // must have a location.
    EXPECT_GE(glGetUniformLocation(program, "tint"), 0);
    // Deleting an attached shader only marks it; it is freed when the program that holds it goes.
    glDeleteShader(v);
    glDeleteShader(f);
    glDeleteProgram(program);
}
