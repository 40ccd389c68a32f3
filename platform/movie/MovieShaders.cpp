/*
 * Makes the movie's Direct3D objects and keeps them in three globals. The set-up passes over
 * holders that are already full, so a repeated call makes just what is missing.
 */
#include "platform/movie/MovieShaders.h"

#include <vector>

IUnknown* gMovieVertexDecl = nullptr;
IUnknown* gMovieShaderNoPixelAlpha = nullptr;
IUnknown* gMovieShader = nullptr;

void ReleaseMovieShaders()
{
    // Walks the holders' addresses, so each can be set to null and a second call finds nothing to
    // release.
    for (IUnknown** holder : {&gMovieVertexDecl, &gMovieShaderNoPixelAlpha, &gMovieShader}) {
        if (*holder) {
            (*holder)->Release();
            *holder = nullptr;
        }
    }
}

namespace QEL {

bool SetUpMovieShaders(const MovieShaderFactory& factory)
{
    if (!gMovieVertexDecl) {
        gMovieVertexDecl = factory.createVertexDeclaration();
        if (!gMovieVertexDecl)
            return false;
    }
    const struct {
        IUnknown** holder;
        const char* resource;
    } shaders[] = {{&gMovieShaderNoPixelAlpha, "YCrCbToRGBNoPixelAlpha.bin"}, {&gMovieShader, "YCrCbToRGB.bin"}};
    for (const auto& shader : shaders) {
        if (*shader.holder)
            continue;
        std::vector<unsigned char> code;
        if (!factory.compileShader(shader.resource, &code))
            continue;
        *shader.holder = factory.createPixelShader(code);
        if (!*shader.holder) {
            // This also drops objects that an earlier set-up had made.
            ReleaseMovieShaders();
            return false;
        }
    }
    return true;
}

} // namespace QEL
