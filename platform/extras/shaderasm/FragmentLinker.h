// Linking compiled shader fragments into one Direct3D 9 shader. Gathering
// reads a block of compiled fragments into records that know, for each named
// register, where the fragment's tokens refer to it; linking joins chosen
// fragments, gives each register name one register for the whole shader,
// writes a new constant table, declares the inputs and outputs, defines the
// constants' defaults and relocates every reference.
//
// Register names tell their kind by their first letter: c (float constant)
// and i (integer constant) keep the register their record's Reserved field
// gives (bits 2 to 15); v (input), o (output) and r (temporary) are numbered
// in name order from 0. Inputs and outputs name their usage after a second
// character: "v_COLOR1" is an input of usage color, index 1.
#pragma once

#include "platform/d3d9/D3DXMath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QEL {

// One constant record of a fragment.
struct RegisterInfo {
    std::string name;
    uint32_t registerSet = 0;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0;
    uint32_t linkedRegister = 0; // Reserved bits 2 to 15
    uint32_t reservedLowBits = 0; // Reserved bits 0 and 1
    // The record's D3DXSHADER_TYPEINFO, copied.
    uint16_t typeClass = 0, type = 0, rows = 0, columns = 0, elements = 0, structMembers = 0;
    uint32_t structMemberInfo = 0;
    bool hasDefault = false;
    std::vector<uint32_t> defaultValue;   // rows x columns x elements words
    std::vector<uint32_t> tokenPositions; // byte offsets into the fragment's tokens
};

struct Fragment {
    std::string name;
    uint32_t versionToken = 0;
    uint32_t constantCount = 0;
    std::vector<RegisterInfo> registers;
    std::vector<uint32_t> tokens; // between the constant table and the end token, comments included
};

// The gathered fragments; a fragment's handle is its 1-based position.
struct FragmentLinker {
    std::vector<Fragment> fragments;
};

// Appends every fragment of the block. D3DERR_INVALIDCALL for a block that
// holds no fragment or whose record reaches past its size (a name, a shader,
// a constant record, its type or default), with the fragments before the bad
// record kept; S_OK otherwise.
HRESULT GatherFragments(FragmentLinker* linker, const void* block, size_t size);

// Links the fragments of the count handles, in that order. *shader (when
// given) receives the shader tokens, *messages (when given) null.
// D3DERR_INVALIDCALL, with *shader null, for no handle or a handle of 0 or
// beyond the gathered fragments.
HRESULT LinkFragments(const FragmentLinker& linker, const uint32_t* handles, uint32_t count, ID3DXBuffer** shader, ID3DXBuffer** messages);

} // namespace QEL
