// An off-screen OpenGL harness for graphics tests: a hidden SDL window with a
// compatibility-profile context (SDL's off-screen driver renders through EGL
// on llvmpipe), a small float render target, textures made from float texels,
// a quad drawn with the bound programs, and read-back of the target's pixels.
//
// Programs: ARB vertex and fragment programs are loaded here (LoadARBProgram
// checks GL_PROGRAM_ERROR_POSITION_ARB); a GLSL program is made current by the
// test with glUseProgram and the quad's generic attributes reach it through
// the attribute locations the test binds. With no vertex program bound the
// fixed-function pipeline passes positions, colours and texture coordinates
// through (the projection and model-view matrices are identity). Local
// parameters go to the program bound to their target: set them after
// UseARBPrograms.
//
// Test programs that use this link qo_test_graphics_support and
// qo_test_gl_support.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace qo_test {

struct Float4 {
    float x = 0, y = 0, z = 0, w = 0;
};

inline bool operator==(const Float4& a, const Float4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
std::string ToString(const Float4& v); // "(x, y, z, w)"
bool NearlyEqual(const Float4& a, const Float4& b, float tolerance);

// Per-corner values of a quad, in the corner order bottom-left, bottom-right,
// top-right, top-left (window coordinates: y grows upwards).
using Corners = std::array<Float4, 4>;
inline Corners Same(const Float4& v)
{
    Corners corners;
    corners.fill(v);
    return corners;
}

struct Quad {
    // Clip-space positions; the default covers the whole target.
    Corners position = {{{-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}}};
    // Generic vertex attributes by index (vertex programs, GLSL). Index 0, when
    // given, is sent instead of the position and provokes the vertex.
    std::map<int, Corners> attributes;
    // Fixed-function inputs (used when no vertex program is bound, and read
    // by vertex programs as vertex.color / vertex.texcoord[n]).
    std::map<int, Corners> texCoords;
    Corners color = {{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}};
    Corners secondaryColor = {};
};

class OffscreenGL {
public:
    OffscreenGL() = default;
    ~OffscreenGL(); // deletes every object it made, the context and the window
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    // Creates the window, the context (current on the calling thread) and a
    // GL_RGBA32F render target of width × height, bound and cleared to zero.
    bool Create(int width, int height, std::string* error);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool HasExtension(const char* name) const; // whole-name match

    // Loads an ARB program of the target (GL_VERTEX_PROGRAM_ARB or
    // GL_FRAGMENT_PROGRAM_ARB); 0 with the GL's message and the error position
    // when it does not load. The program is owned by the harness.
    GLuint LoadARBProgram(GLenum target, const std::string& text, std::string* error);
    // Binds the programs (0: none, fixed function for that stage) and enables
    // the program targets that have one.
    void UseARBPrograms(GLuint vertexProgram, GLuint fragmentProgram);
    void SetLocalParameter(GLenum target, int index, const Float4& value);
    void SetEnvParameter(GLenum target, int index, const Float4& value);
    // Sets state.light[l].attenuation (constant, linear, quadratic; w is 1).
    void SetLightAttenuation(int light, float constant, float linear, float quadratic);

    // Textures with nearest filtering and clamping, from RGBA float texels
    // listed row by row from the first row in memory (t = 0). Owned by the harness.
    GLuint MakeTexture2D(int width, int height, const std::vector<Float4>& texels);
    GLuint MakeTextureRectangle(int width, int height, const std::vector<Float4>& texels);
    GLuint MakeTexture3D(int width, int height, int depth, const std::vector<Float4>& texels); // slice by slice
    // Six faces in GL order (+X, −X, +Y, −Y, +Z, −Z), each size × size.
    GLuint MakeTextureCube(int size, const std::array<std::vector<Float4>, 6>& faces);
    // A 24-bit depth texture, without depth comparison, from depths 0-1 row by row.
    GLuint MakeDepthTexture2D(int width, int height, const std::vector<float>& depths);
    void BindTexture(int unit, GLenum target, GLuint texture);

    void Clear(const Float4& colour);
    void Draw(const Quad& quad);
    Float4 ReadPixel(int x, int y) const;      // window coordinates, (0, 0) bottom-left
    std::vector<Float4> ReadPixels() const;    // bottom row first

    // The GL error since the last call, as text ("" when none).
    std::string TakeGLError() const;

private:
    GLuint MakeTexture(GLenum target);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoStarted_ = false;
    int width_ = 0;
    int height_ = 0;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    std::vector<GLuint> programs_;
    std::vector<GLuint> textures_;
};

} // namespace qo_test
