/*
 * Packs and unpacks the bit fields that describe a shader translation, and keeps the register
 * ranges and names that go with it. A sampler's type comes from a GL target or a dcl token, sits
 * in a three-bit field of a key, and is settled by a lookup that also marks the sampler as
 * accessed. The accessed mask then serves to clear flag bits of unread samplers and to find
 * texture units the fragment program leaves free for vertex samplers. The pending name and
 * description live in two buffers shared by the whole process.
 */
#include "platform/shaders/ShaderSettings.h"

#include "platform/win32/CRuntimeFiles.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

QELShaderSettings::QELShaderSettings()
    : fragmentAccessedSamplers(QEL::AllSamplerTypesMask()), vertexAccessedSamplers(QEL::AllSamplerTypesMask())
{
}

namespace QEL {

namespace {

// The getters hand out pointers into these buffers, so a later set changes the text under whoever
// still holds one.
char gPendingName[1024];
char gPendingDescription[1024];

void CopyPending(char* buffer, const char* text)
{
    if (!text) {
        buffer[0] = '\0';
        return;
    }
    // strncpy writes no terminator when the text has 1023 characters or more, so the last byte is
    // set by hand.
    std::strncpy(buffer, text, 1023);
    buffer[1023] = '\0';
}

} // namespace

void SamplerTypeCode(int sampler, unsigned glTarget, bool comparesDepth, QELSamplerTypeKey* key)
{
    int code = 1;
    switch (glTarget) {
    case GL_TEXTURE_2D: code = comparesDepth ? 5 : 1; break;
    case GL_TEXTURE_3D: code = 3; break;
    case GL_TEXTURE_RECTANGLE: code = comparesDepth ? 6 : 2; break;
    case GL_TEXTURE_CUBE_MAP: code = 4; break;
    default: code = 1; break;
    }
    *key = SetSamplerType(sampler, code, *key);
}

int ResolveSamplerType(int sampler, int defaultType, QELSamplerTypeKey inputKey, QELSamplerTypeKey* outputKey, QELSamplerTypeKey* accessedMask)
{
    // For sampler 2 with a field of 7 and default 1, the output key gets 1 in bits 6-8 (0x40) and
    // the mask gains 0x1C0.
    int type = GetSamplerType(sampler, inputKey);
    if (type == 7)
        type = defaultType;
    *outputKey = SetSamplerType(sampler, type, *outputKey);
    *accessedMask = SetSamplerType(sampler, 7, *accessedMask);
    return type;
}

int DeclaredSamplerType(uint32_t usageToken)
{
    // The texture type is in bits 27-30 and the mask drops bit 31, so 0x90000000 gives 2, a 2D
    // texture.
    switch ((usageToken >> 27) & 0xF) {
    case 2: return 1; // 2D
    case 3: return 4; // cube
    case 4: return 3; // volume
    default: return -1;
    }
}

bool TestSamplerUsedBit(int sampler, QELTranslateFlags flags)
{
    // Samplers 0-15 own bits 6-21; a larger index would reach the projected-stage bits, which
    // start at 0x400000.
    return sampler >= 0 && sampler < 16 && (flags & (0x40u << sampler)) != 0;
}

QELTranslateFlags SetSamplerUsedBit(int sampler, QELTranslateFlags flags, bool on)
{
    if (sampler < 0 || sampler > 15)
        return flags;
    return on ? flags | (0x40u << sampler) : flags & ~(0x40u << sampler);
}

QELTranslateFlags ClearUntypedSamplerBits(QELTranslateFlags flags, QELSamplerTypeKey accessedMask)
{
    for (int s = 0; s < 16; ++s)
        if (GetSamplerType(s, accessedMask) == 0)
            flags &= ~(0x40u << s);
    return flags;
}

int FirstVertexSamplerUnit(int count, QELSamplerTypeKey fragmentAccessedMask)
{
    auto isFree = [&](int first) {
        for (int unit = first; unit < first + count; ++unit)
            if (unit < 16 && GetSamplerType(unit, fragmentAccessedMask) != 0)
                return false;
        return true;
    };
    // Starts of 12 and below are tried first, from the top down. With two samplers and units 0 and
    // 12 taken, 12 and 11 fail and 10 is returned.
    for (int first = 12; first >= 0; --first)
        if (isFree(first))
            return first;
    // Has starts to try just for counts below four: a count of two tests 14, then 13.
    for (int first = 16 - count; first >= 13; --first)
        if (isFree(first))
            return first;
    return 12;
}

void AssignVertexSamplerUnits(const QELShaderSettings& vertexSettings, int firstUnit, int units[4])
{
    int next = firstUnit;
    // Units are handed out without gaps: mask 0xA and first unit 12 give -1, 12, -1, 13.
    for (int s = 0; s < 4; ++s)
        units[s] = (vertexSettings.vertexSamplerMask & (1u << s)) ? next++ : -1;
}

void AddRegisterRange(QELShaderSettings* settings, uint32_t first, uint32_t end)
{
    std::vector<QELRegisterRange>& ranges = settings->ranges;
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < ranges.size(); ++i) {
            // Equality counts as touching because end is exclusive. Adding [4, 8) to [0, 4) and
            // [8, 12) absorbs one, starts over, absorbs the other and stores [0, 12).
            if (ranges[i].end >= first && ranges[i].first <= end) {
                first = std::min(first, ranges[i].first);
                end = std::max(end, ranges[i].end);
                ranges.erase(ranges.begin() + long(i));
                merged = true;
                break;
            }
        }
    }
    ranges.insert(ranges.begin(), QELRegisterRange{first, end});
}

void SetPendingShaderName(const char* text) { CopyPending(gPendingName, text); }
void SetPendingShaderDescription(const char* text) { CopyPending(gPendingDescription, text); }
const char* GetPendingShaderName() { return gPendingName[0] ? gPendingName : nullptr; }
const char* GetPendingShaderDescription() { return gPendingDescription[0] ? gPendingDescription : nullptr; }

std::string ShaderDumpFileName(const char* fileName)
{
    if (!fileName || !fileName[0] || std::strlen(fileName) > 1027)
        return std::string();
    std::string name = fileName;
    for (char& c : name) {
        if (c == ':')
            c = '.';
        else if (c == '/' || c == '\\')
            c = '_';
    }
    // Shader names come from data: a name made of dots, or holding "..",
    // must not name a folder above the dump folder.
    for (size_t at = name.find(".."); at != std::string::npos; at = name.find("..", at))
        name[at] = '_';
    return name;
}

void DumpShaderProgram(const char* fileName, size_t length, const void* bytes)
{
    const std::string name = ShaderDumpFileName(fileName);
    if (name.empty())
        return;
    FILE* file = QEL::fopen(name.c_str(), "wb");
    if (!file)
        return;
    if (length > 0)
        std::fwrite(bytes, 1, length, file);
    std::fclose(file);
}

} // namespace QEL
