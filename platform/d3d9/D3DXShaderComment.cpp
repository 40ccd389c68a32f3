#include "platform/d3d9/D3DXShaderComment.h"

#include <cstdint>

namespace {

bool IsVersionOrEffectToken(DWORD token)
{
    return token >= 0xFFFE0000u || (token >> 16) == 0x4658u;
}

} // namespace

namespace QEL {

HRESULT FindShaderComment(const DWORD* tokens, size_t tokenCount, DWORD fourCC, LPCVOID* data, UINT* sizeInBytes)
{
    if (!tokens || tokenCount == 0 || !IsVersionOrEffectToken(tokens[0]))
        return S_FALSE;
    size_t at = 1;
    while (at < tokenCount) {
        const DWORD token = tokens[at];
        const DWORD opcode = token & 0xFFFF;
        if (opcode == 0xFFFF)
            return S_FALSE;
        if (opcode == 0xFFFE) {
            const size_t length = (token >> 16) & 0x7FFF;
            if (length > tokenCount - at - 1)
                return S_FALSE;
            if (length > 0 && tokens[at + 1] == fourCC) {
                if (data)
                    *data = &tokens[at + 2];
                if (sizeInBytes)
                    *sizeInBytes = UINT(length * 4 - 4);
                return S_OK;
            }
            at += 1 + length;
            continue;
        }
        switch (opcode) {
        case 31: // dcl
        case 47: // defb
            at += 3;
            break;
        case 48: // defi
        case 81: // def
            at += 6;
            break;
        default: {
            const size_t length = (token >> 24) & 0xF;
            ++at;
            if (length != 0) {
                at += length;
            } else {
                // Shader model 1 keeps no length: its parameters are the
                // tokens with bit 31 set.
                while (at < tokenCount && (tokens[at] & 0x80000000u))
                    ++at;
            }
            break;
        }
        }
    }
    return S_FALSE;
}

} // namespace QEL

HRESULT D3DXFindShaderComment(const DWORD* pFunction, DWORD FourCC, LPCVOID* ppData, UINT* pSizeInBytes)
{
    return QEL::FindShaderComment(pFunction, SIZE_MAX, FourCC, ppData, pSizeInBytes);
}
