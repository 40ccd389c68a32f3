#include "tests/support/OffscreenGL.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qo_test {

namespace {

// The ARB program entry points are not exported by the GL library; they are
// asked for once a context exists.
struct ProgramEntryPoints {
    PFNGLGENPROGRAMSARBPROC genPrograms = nullptr;
    PFNGLDELETEPROGRAMSARBPROC deletePrograms = nullptr;
    PFNGLBINDPROGRAMARBPROC bindProgram = nullptr;
    PFNGLPROGRAMSTRINGARBPROC programString = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FARBPROC programLocal = nullptr;
    PFNGLPROGRAMENVPARAMETER4FARBPROC programEnv = nullptr;
    PFNGLVERTEXATTRIB4FARBPROC vertexAttrib = nullptr;

    bool Load()
    {
        genPrograms = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(SDL_GL_GetProcAddress("glGenProgramsARB"));
        deletePrograms = reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(SDL_GL_GetProcAddress("glDeleteProgramsARB"));
        bindProgram = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(SDL_GL_GetProcAddress("glBindProgramARB"));
        programString = reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(SDL_GL_GetProcAddress("glProgramStringARB"));
        programLocal = reinterpret_cast<PFNGLPROGRAMLOCALPARAMETER4FARBPROC>(SDL_GL_GetProcAddress("glProgramLocalParameter4fARB"));
        programEnv = reinterpret_cast<PFNGLPROGRAMENVPARAMETER4FARBPROC>(SDL_GL_GetProcAddress("glProgramEnvParameter4fARB"));
        vertexAttrib = reinterpret_cast<PFNGLVERTEXATTRIB4FARBPROC>(SDL_GL_GetProcAddress("glVertexAttrib4fARB"));
        return genPrograms && deletePrograms && bindProgram && programString && programLocal && programEnv && vertexAttrib;
    }
};

ProgramEntryPoints gArb;

} // namespace

std::string ToString(const Float4& v)
{
    char text[128];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", v.x, v.y, v.z, v.w);
    return text;
}

bool NearlyEqual(const Float4& a, const Float4& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance
        && std::fabs(a.w - b.w) <= tolerance;
}

OffscreenGL::~OffscreenGL()
{
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        if (!programs_.empty())
            gArb.deletePrograms(GLsizei(programs_.size()), programs_.data());
        if (!textures_.empty())
            glDeleteTextures(GLsizei(textures_.size()), textures_.data());
        if (framebuffer_)
            glDeleteFramebuffers(1, &framebuffer_);
        if (colour_)
            glDeleteTextures(1, &colour_);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (window_)
        SDL_DestroyWindow(window_);
    if (videoStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool OffscreenGL::Create(int width, int height, std::string* error)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    window_ = SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
        *error = std::string("window: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0) {
        *error = std::string("context: ") + SDL_GetError();
        return false;
    }
    if (!gArb.Load()) {
        *error = "the ARB program entry points are missing";
        return false;
    }
    width_ = width;
    height_ = height;
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *error = "the float render target is incomplete";
        return false;
    }
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Float targets are not clamped by default; say so for drivers that differ.
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
    glClampColor(GL_CLAMP_READ_COLOR, GL_FALSE);
    Clear({0, 0, 0, 0});
    const std::string glError = TakeGLError();
    if (!glError.empty()) {
        *error = "set-up: " + glError;
        return false;
    }
    return true;
}

bool OffscreenGL::HasExtension(const char* name) const
{
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name)) {
        const bool starts = p == all || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

GLuint OffscreenGL::LoadARBProgram(GLenum target, const std::string& text, std::string* error)
{
    TakeGLError();
    GLuint id = 0;
    gArb.genPrograms(1, &id);
    gArb.bindProgram(target, id);
    gArb.programString(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.c_str());
    GLint position = 0;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const std::string glError = TakeGLError();
    if (position != -1 || !glError.empty()) {
        const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        *error = "error at " + std::to_string(position) + ": " + (message ? message : "") + " " + glError;
        if (position >= 0 && size_t(position) < text.size())
            *error += "\nnear: " + text.substr(size_t(position), 60);
        gArb.bindProgram(target, 0);
        gArb.deletePrograms(1, &id);
        return 0;
    }
    gArb.bindProgram(target, 0);
    programs_.push_back(id);
    return id;
}

void OffscreenGL::UseARBPrograms(GLuint vertexProgram, GLuint fragmentProgram)
{
    gArb.bindProgram(GL_VERTEX_PROGRAM_ARB, vertexProgram);
    gArb.bindProgram(GL_FRAGMENT_PROGRAM_ARB, fragmentProgram);
    if (vertexProgram)
        glEnable(GL_VERTEX_PROGRAM_ARB);
    else
        glDisable(GL_VERTEX_PROGRAM_ARB);
    if (fragmentProgram)
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
    else
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

void OffscreenGL::SetLocalParameter(GLenum target, int index, const Float4& v)
{
    gArb.programLocal(target, GLuint(index), v.x, v.y, v.z, v.w);
}

void OffscreenGL::SetEnvParameter(GLenum target, int index, const Float4& v)
{
    gArb.programEnv(target, GLuint(index), v.x, v.y, v.z, v.w);
}

void OffscreenGL::SetLightAttenuation(int light, float constant, float linear, float quadratic)
{
    glLightf(GLenum(GL_LIGHT0 + light), GL_CONSTANT_ATTENUATION, constant);
    glLightf(GLenum(GL_LIGHT0 + light), GL_LINEAR_ATTENUATION, linear);
    glLightf(GLenum(GL_LIGHT0 + light), GL_QUADRATIC_ATTENUATION, quadratic);
}

GLuint OffscreenGL::MakeTexture(GLenum target)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(target, id);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    textures_.push_back(id);
    return id;
}

GLuint OffscreenGL::MakeTexture2D(int width, int height, const std::vector<Float4>& texels)
{
    const GLuint id = MakeTexture(GL_TEXTURE_2D);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

GLuint OffscreenGL::MakeDepthTexture2D(int width, int height, const std::vector<float>& depths)
{
    const GLuint id = MakeTexture(GL_TEXTURE_2D);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

GLuint OffscreenGL::MakeTextureRectangle(int width, int height, const std::vector<Float4>& texels)
{
    const GLuint id = MakeTexture(GL_TEXTURE_RECTANGLE);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return id;
}

GLuint OffscreenGL::MakeTexture3D(int width, int height, int depth, const std::vector<Float4>& texels)
{
    const GLuint id = MakeTexture(GL_TEXTURE_3D);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA32F, width, height, depth, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    return id;
}

GLuint OffscreenGL::MakeTextureCube(int size, const std::array<std::vector<Float4>, 6>& faces)
{
    const GLuint id = MakeTexture(GL_TEXTURE_CUBE_MAP);
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, faces[f].data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return id;
}

void OffscreenGL::BindTexture(int unit, GLenum target, GLuint texture)
{
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(target, texture);
    glActiveTexture(GL_TEXTURE0);
}

void OffscreenGL::Clear(const Float4& c)
{
    glClearColor(c.x, c.y, c.z, c.w);
    glClear(GL_COLOR_BUFFER_BIT);
}

void OffscreenGL::Draw(const Quad& quad)
{
    glBegin(GL_QUADS);
    for (int corner = 0; corner < 4; ++corner) {
        const Float4& c = quad.color[corner];
        glColor4f(c.x, c.y, c.z, c.w);
        const Float4& s = quad.secondaryColor[corner];
        glSecondaryColor3f(s.x, s.y, s.z);
        for (const auto& [unit, values] : quad.texCoords) {
            const Float4& t = values[corner];
            glMultiTexCoord4f(GLenum(GL_TEXTURE0 + unit), t.x, t.y, t.z, t.w);
        }
        bool provoked = false;
        for (const auto& [index, values] : quad.attributes) {
            if (index == 0) {
                provoked = true;
                continue;
            }
            const Float4& a = values[corner];
            gArb.vertexAttrib(GLuint(index), a.x, a.y, a.z, a.w);
        }
        if (provoked) {
            const Float4& a = quad.attributes.at(0)[corner];
            gArb.vertexAttrib(0, a.x, a.y, a.z, a.w);
        } else {
            const Float4& p = quad.position[corner];
            glVertex4f(p.x, p.y, p.z, p.w);
        }
    }
    glEnd();
    glFinish();
}

Float4 OffscreenGL::ReadPixel(int x, int y) const
{
    Float4 v;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, &v.x);
    return v;
}

std::vector<Float4> OffscreenGL::ReadPixels() const
{
    std::vector<Float4> pixels(size_t(width_) * size_t(height_));
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::string OffscreenGL::TakeGLError() const
{
    std::string text;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        char code[32];
        std::snprintf(code, sizeof code, "%sGL error 0x%04x", text.empty() ? "" : ", ", e);
        text += code;
    }
    return text;
}

} // namespace qo_test
