#include "platform/d3d9/D3DXShaderComment.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

bool IsVersionOrEffectToken(DWORD token)
{
    return token >= 0xFFFE0000u || (token >> 16) == 0x4658u;
}

DWORD Swapped(DWORD token) { return __builtin_bswap32(token); }

// Tokens in native order, or byte-swapped as they are read, with the major
// version that decides how instructions give their length.
struct TokenReader {
    const DWORD* tokens;
    size_t count;
    bool swap;
    DWORD major;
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
    } else if (read.major >= 2) {
        // From shader model 2 on every instruction, the declarations and
        // definitions included, carries its parameter count.
        span += (token >> 24) & 0xF;
    } else {
        switch (opcode) {
        case 31: // dcl
        case 47: // defb
            span = 3;
            break;
        case 48: // defi
        case 81: // def: raw values, whatever their top bits
            span = 6;
            break;
        default:
            // Shader model 1 keeps no length: its parameters are the tokens
            // with bit 31 set.
            while (at + span < read.count && (read[at + span] & 0x80000000u))
                ++span;
            break;
        }
    }
    return span <= read.count - at ? span : 0;
}

// The stream's reader: native order when its first token reads as a version
// (or effect) token as it stands, else byte-swapped when it does so swapped.
// False when it does neither.
bool OpenStream(const DWORD* tokens, size_t tokenCount, TokenReader* read)
{
    if (tokens == nullptr || tokenCount == 0)
        return false;
    const DWORD first = tokens[0];
    const bool swap = !IsVersionOrEffectToken(first);
    const DWORD version = swap ? Swapped(first) : first;
    if (!IsVersionOrEffectToken(version))
        return false;
    *read = TokenReader{tokens, tokenCount, swap, (version >> 8) & 0xFF};
    return true;
}

// The walk every reader of a stream shares: calls visit(at, span) for each
// item after the version token, in order, until visit answers false. Returns
// the token count up to and including the end token, or 0 when an item would
// reach past the tokens or the end token is not among them.
template <class Visit>
size_t WalkStream(const TokenReader& read, Visit visit)
{
    for (size_t at = 1; at < read.count;) {
        if (read[at] == 0x0000FFFF)
            return at + 1;
        const size_t span = Span(read, at);
        if (span == 0 || !visit(at, span))
            return 0;
        at += span;
    }
    return 0;
}

} // namespace

namespace QEL {

DWORD StreamVersion(const DWORD* tokens, size_t tokenCount)
{
    TokenReader read{};
    return OpenStream(tokens, tokenCount, &read) ? read[0] : 0;
}

HRESULT FindShaderComment(const DWORD* tokens, size_t tokenCount, DWORD fourCC, LPCVOID* data, UINT* sizeInBytes)
{
    TokenReader read{};
    // Blocks are handed out as they are stored: only a native stream is searched.
    if (!OpenStream(tokens, tokenCount, &read) || read.swap)
        return S_FALSE;
    HRESULT found = S_FALSE;
    WalkStream(read, [&](size_t at, size_t span) {
        if ((tokens[at] & 0xFFFF) != 0xFFFE || span < 2 || tokens[at + 1] != fourCC)
            return true;
        if (data)
            *data = &tokens[at + 2];
        if (sizeInBytes)
            *sizeInBytes = UINT((span - 2) * sizeof(DWORD));
        found = S_OK;
        return false;
    });
    return found;
}

UINT ShaderSize(const DWORD* tokens, size_t tokenCount)
{
    if (!tokens || tokenCount == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(tokens);
    if (tokenCount * sizeof(DWORD) >= 5 && std::memcmp(text, "!!ARB", 5) == 0)
        return UINT(strnlen(text, tokenCount * sizeof(DWORD)) + 1);
    TokenReader read{};
    if (!OpenStream(tokens, tokenCount, &read))
        return 0;
    const size_t count = WalkStream(read, [](size_t, size_t) { return true; });
    return count <= UINT_MAX / sizeof(DWORD) ? UINT(count * sizeof(DWORD)) : 0;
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
