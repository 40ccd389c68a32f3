#include "platform/d3d9/D3DXShaderComment.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsVersionOrEffectToken(DWORD token)
{
    return token >= 0xFFFE0000u || (token >> 16) == 0x4658u;
}

DWORD Swapped(DWORD token) { return __builtin_bswap32(token); }

// Tokens in native order, or byte-swapped as they are read.
struct TokenReader {
    const DWORD* tokens;
    size_t count;
    bool swap;
    DWORD operator[](size_t at) const { return swap ? Swapped(tokens[at]) : tokens[at]; }
};

// How many tokens the item at `at` spans: an instruction with its
// parameters, or a comment with its words. 0 when it would reach past the
// tokens the caller has.
size_t Span(const TokenReader& read, size_t at)
{
    const DWORD token = read[at];
    const DWORD opcode = token & 0xFFFF;
    size_t span = 1;
    if (opcode == 0xFFFE) {
        span += (token >> 16) & 0x7FFF;
    } else {
        switch (opcode) {
        case 31: // dcl
        case 47: // defb
            span = 3;
            break;
        case 48: // defi
        case 81: // def
            span = 6;
            break;
        default:
            if (const size_t length = (token >> 24) & 0xF; length != 0) {
                span += length;
            } else {
                // Shader model 1 keeps no length: its parameters are the
                // tokens with bit 31 set.
                while (at + span < read.count && (read[at + span] & 0x80000000u))
                    ++span;
            }
            break;
        }
    }
    return span <= read.count - at ? span : 0;
}

} // namespace

namespace QEL {

HRESULT FindShaderComment(const DWORD* tokens, size_t tokenCount, DWORD fourCC, LPCVOID* data, UINT* sizeInBytes)
{
    if (!tokens || tokenCount == 0 || !IsVersionOrEffectToken(tokens[0]))
        return S_FALSE;
    const TokenReader read{tokens, tokenCount, false};
    for (size_t at = 1; at < tokenCount;) {
        const DWORD token = tokens[at];
        if ((token & 0xFFFF) == 0xFFFF)
            return S_FALSE;
        const size_t span = Span(read, at);
        if (span == 0)
            return S_FALSE;
        if ((token & 0xFFFF) == 0xFFFE && span > 1 && tokens[at + 1] == fourCC) {
            if (data)
                *data = &tokens[at + 2];
            if (sizeInBytes)
                *sizeInBytes = UINT((span - 1) * 4 - 4);
            return S_OK;
        }
        at += span;
    }
    return S_FALSE;
}

UINT ShaderSize(const DWORD* tokens, size_t tokenCount)
{
    if (!tokens || tokenCount == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(tokens);
    if (tokenCount * sizeof(DWORD) >= 5 && std::memcmp(text, "!!ARB", 5) == 0)
        return UINT(strnlen(text, tokenCount * sizeof(DWORD)) + 1);
    const DWORD first = tokens[0];
    const bool swap = (first & 0xFEFF) == 0xFEFF || (first & 0xFFFF) == 0x5846;
    const TokenReader read{tokens, tokenCount, swap};
    if (!IsVersionOrEffectToken(read[0]))
        return 0;
    for (size_t at = 1; at < tokenCount;) {
        if (read[at] == 0x0000FFFF)
            return UINT((at + 1) * sizeof(DWORD));
        const size_t span = Span(read, at);
        if (span == 0)
            return 0;
        at += span;
    }
    return 0; // no end token within the tokens given
}

} // namespace QEL

HRESULT D3DXFindShaderComment(const DWORD* pFunction, DWORD FourCC, LPCVOID* ppData, UINT* pSizeInBytes)
{
    return QEL::FindShaderComment(pFunction, SIZE_MAX / sizeof(DWORD), FourCC, ppData, pSizeInBytes);
}

DWORD D3DXGetShaderVersion(const DWORD* pFunction) { return pFunction ? pFunction[0] : 0; }

UINT D3DXGetShaderSize(const DWORD* pFunction)
{
    // The published entry knows no length: it trusts the stream to end with
    // its end token (or an ARB program text with its zero).
    return QEL::ShaderSize(pFunction, SIZE_MAX / sizeof(DWORD));
}
