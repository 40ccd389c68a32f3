// The Direct3D 9 defaults of render, texture-stage and sampler states, the
// maps of Direct3D enumerations onto GL ones, the copy-if-changed helpers
// and vertex declarations made from flexible vertex formats.
#pragma once

#include "platform/d3d9/d3d9types.h"

#include <array>
#include <bit>
#include <map>
#include <optional>
#include <vector>

namespace QEL {

// Render states by number: a flat table for the published states (every
// state reads 0 until set) and a map for any other number.
class RenderStateTable {
public:
    DWORD Get(DWORD state) const { return state < mFlat.size() ? mFlat[state] : GetOther(state); }
    void Set(DWORD state, DWORD value);

private:
    DWORD GetOther(DWORD state) const;

    std::array<DWORD, 256> mFlat{};
    std::map<DWORD, DWORD> mOther;
};

inline void RenderStateTable::Set(DWORD state, DWORD value)
{
    if (state < mFlat.size())
        mFlat[state] = value;
    else
        mOther[state] = value;
}

// A render or sampler state that holds a float holds its bits.
inline float StateFloat(DWORD value) { return std::bit_cast<float>(value); }

constexpr int kTextureStageValues = 33; // indexed by D3DTEXTURESTAGESTATETYPE; 0 unused
constexpr int kSamplerValues = 14;      // indexed by D3DSAMPLERSTATETYPE; 0 unused

void SetDefaultRenderStates(RenderStateTable* table);
void SetDefaultTextureStageStates(DWORD stage, DWORD* values); // values[kTextureStageValues]
void SetDefaultSamplerStates(DWORD* values);                   // values[kSamplerValues]

// A D3DCOLOR (0xAARRGGBB) as GL's four floats, red first.
void ColourOf(DWORD argb, float out[4]);

unsigned StencilOpToGL(DWORD op);
unsigned TextureArgToGL(DWORD selector);
unsigned FilterToGL(DWORD filter, bool* anisotropic);
unsigned AddressToGL(DWORD mode, bool mirroredRepeatAvailable, bool mirrorOnceAvailable);
unsigned CompareToGL(DWORD function); // D3DCMP_NEVER .. ALWAYS onto GL_NEVER .. GL_ALWAYS
std::optional<unsigned> BlendToGL(DWORD blend); // none for the factors GL has no match for (GL_ZERO is 0)

// Bitwise copy-and-compare: true when any 32-bit word differed.
bool CopyMatrixIfChanged(D3DMATRIX* destination, const D3DMATRIX& source);
bool CopyVectorsIfChanged(float* destination, const float* source, unsigned count); // count registers of four floats

// Bytes of one vertex element of the type (0 for UNUSED and unknown types).
UINT DeclTypeSize(BYTE type);

// The elements of a flexible vertex format, ending with the end element.
HRESULT DeclarationFromFVF(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out);

} // namespace QEL
