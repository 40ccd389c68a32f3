// The three Direct3D objects made for movie frames (a screen-quad vertex
// declaration and two YCrCb-to-RGB pixel shaders): their holders, their
// release, and the set-up that fills the empty ones when a movie opens.
#pragma once

#include "platform/win32/ComBase.h"

#include <functional>
#include <vector>

// Each holder owns one reference to its object, or is null. The Direct3D
// layer's objects derive from IUnknown; the holders keep that view of them.
extern IUnknown* gMovieVertexDecl;
extern IUnknown* gMovieShaderNoPixelAlpha;
extern IUnknown* gMovieShader;

// Releases every held object once, in the order declaration, shader without
// pixel alpha, shader; all three holders are null afterwards.
void ReleaseMovieShaders();

namespace QEL {

// The device work the set-up needs. Each creator answers a new object with
// one reference, or null (vertex declaration, shader) when creation fails;
// compileShader answers false when the precompiled resource does not compile.
struct MovieShaderFactory {
    std::function<IUnknown*()> createVertexDeclaration; // one stream: float4 pre-transformed position at 0, float2 texcoord 0 at 16
    std::function<bool(const char* resource, std::vector<unsigned char>* code)> compileShader; // entry "main", profile "ps_2_0"
    std::function<IUnknown*(const std::vector<unsigned char>& code)> createPixelShader;
};

// Fills the holders that are null: the declaration first (its failure ends the
// set-up at once), then "YCrCbToRGBNoPixelAlpha.bin" and "YCrCbToRGB.bin". A
// resource that does not compile leaves its holder null; a shader that cannot
// be created releases all three and fails.
bool SetUpMovieShaders(const MovieShaderFactory& factory);

} // namespace QEL
