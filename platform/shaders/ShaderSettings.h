// The values that describe one translation of a shader beyond its bytecode:
// the sampler-type key (what kind of texture each sampler reads), the
// translation flags (fog mode, rectangle scaling, render-target samplers,
// vertex texture units), and the settings record a translator fills for the
// device (which parameters take texture sizes, the window flip, which constant
// registers and samplers the program reads). Also the pending shader name and
// description the effect framework sets around shader creation, and the
// debugging dump of shader binaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 16 samplers × 3 bits: 0 1D (or no texture), 1 2D, 2 rectangle, 3 volume,
// 4 cube, 5 2D depth comparison, 6 rectangle depth comparison, 7 unresolved.
// As an accessed-sampler mask a field is 7 when the program samples it.
typedef uint64_t QELSamplerTypeKey;

// Bits 0-3 of a vertex shader: its first vertex texture unit; bit 0 of a
// pixel shader: the fixed pipeline makes its vertices (no vertex shader
// writes its inputs, and inputs of other usages than colour, fog and
// texture coordinates read zero); 0x10 linear fog (of a vertex shader: its
// fog coordinate is its position's z, for table fog); 0x20 rectangle
// textures take normalised coordinates; 0x40 << i sampler i is a render
// target; 0x400000 << s the ps 1.0 - 1.3 tex of stage s (0-3) is projected,
// by its third coordinate when 0x4000000 << s is set too, else by its fourth;
// 0x40000000 and 0x80000000 make the fog of 0x10 exponential or squared
// exponential (of a vertex shader below 3.0, 0x40000000: the fixed pixel
// pipeline reads its texture coordinates, which it divides by their w as
// stage s's D3DTTFF_PROJECTED asks, by 0x400000 << s and 0x4000000 << s
// as above, stages 4 - 7 never); 0x2 with bit 0 of a GLSL pixel shader: an ARB vertex program
// makes its vertices, and hands inputs of other usages on in the texture
// coordinate sets the ARB translation gives them (GenericVaryingSlot).
typedef uint32_t QELTranslateFlags;

constexpr QELTranslateFlags kQELFlagFixedVertices = 0x1;
constexpr QELTranslateFlags kQELFlagARBVertices = 0x2;
constexpr QELTranslateFlags kQELFlagFogLinear = 0x10;
constexpr QELTranslateFlags kQELFlagFogFromDepth = 0x10; // a vertex shader's
constexpr QELTranslateFlags kQELFlagScaleRectangles = 0x20;
constexpr QELTranslateFlags kQELFlagProjectedStage = 0x400000;
constexpr QELTranslateFlags kQELFlagProjectedByZ = 0x4000000;
constexpr QELTranslateFlags kQELFlagFogExp = 0x40000000;
constexpr QELTranslateFlags kQELFlagFixedPixels = 0x40000000; // a vertex shader's
constexpr QELTranslateFlags kQELFlagFogExp2 = 0x80000000;

struct QELRegisterRange {
    uint32_t first;
    uint32_t end; // exclusive
};

inline bool operator==(const QELRegisterRange& a, const QELRegisterRange& b) { return a.first == b.first && a.end == b.end; }

// What the device uploads whenever it binds a translated program.
struct QELShaderSettings {
    uint32_t bumpStageMask = 0;            // word 0: left 0 by the translators
    uint32_t bumpParameter[8] = {};        // words 1-8
    uint32_t fragmentTexSizeMask = 0;      // word 9: bit i, texDims of sampler i declared
    uint32_t texSizeParameter[16] = {};    // words 10-25: its program parameter
    uint32_t vertexTexSizeMask = 0;        // word 26: bit l, size of coordinate l read from light l's attenuation
    uint32_t vertexSamplerMask = 0;        // word 27: bit s, the vertex program samples s (0-3)
    uint64_t fragmentAccessedSamplers;     // words 28-29
    uint64_t vertexAccessedSamplers;       // words 30-31
    uint32_t writesFog = 0;                // word 32
    uint32_t fogLinear = 0;                // word 33
    uint32_t usesWindowFlip = 0;           // word 34
    uint32_t windowFlipParameter = 0;      // word 35
    uint32_t glslFlag = 0;                 // word 36: the GLSL translator's
    uint32_t colourOutputs = 0xF;          // bit n: a pixel program writes colour n (oCn; r0 of ps 1.x is colour 0)
    uint32_t writesPointSize = 0;          // a vertex program writes oPts
    std::vector<QELRegisterRange> ranges;  // constant registers the program reads

    QELShaderSettings(); // every sampler counts as accessed until a translation says otherwise
};

namespace QEL {

// Where a translated vertex program finds what the device does to its
// position: the clip-space offset per unit of w it adds to x and y (half a
// pixel of the viewport, to put Direct3D's pixel centres onto GL's) and the
// folding of a depth range into z, then the factors of x and y less one (y
// is negated under GL's upper-left window origin, and both shrink inside a
// viewport widened by a guard band), so that a program the device never
// gave them to keeps its position as written. An ARB program's
// environment parameters kPixelOffsetEnvParameter and the one after it, a
// GLSL program's uniform array of two.
constexpr unsigned kPixelOffsetEnvParameter = 0;
constexpr const char* kPixelOffsetUniform = "qelPixelOffset";
// Where a translated pixel program finds the flip from GL's window
// coordinates to Direct3D's (a GLSL program's uniform).
constexpr const char* kWindowFlipUniform = "qelWindowFlip";

constexpr uint64_t SamplerTypeMask(int sampler) { return uint64_t(7) << (3 * sampler); }
constexpr QELSamplerTypeKey AllSamplerTypesMask() { return (uint64_t(1) << 48) - 1; }
constexpr int GetSamplerType(int sampler, QELSamplerTypeKey key) { return int((key >> (3 * sampler)) & 7); }
constexpr QELSamplerTypeKey SetSamplerType(int sampler, int code, QELSamplerTypeKey key)
{
    return (key & ~SamplerTypeMask(sampler)) | (uint64_t(code & 7) << (3 * sampler));
}
// Stores the code of a GL texture target (1 for targets without one of their own).
void SamplerTypeCode(int sampler, unsigned glTarget, bool comparesDepth, QELSamplerTypeKey* key);

// The type a translation gives sampler 0-15: its field of the input key, or
// the default where that is 7; the output key records it and the accessed
// mask marks the sampler 7.
int ResolveSamplerType(int sampler, int defaultType, QELSamplerTypeKey inputKey, QELSamplerTypeKey* outputKey, QELSamplerTypeKey* accessedMask);
// The type code a sampler's dcl names (2D 1, cube 4, volume 3); -1 for others.
int DeclaredSamplerType(uint32_t usageToken);

bool TestSamplerUsedBit(int sampler, QELTranslateFlags flags);
QELTranslateFlags SetSamplerUsedBit(int sampler, QELTranslateFlags flags, bool on);
QELTranslateFlags ClearUntypedSamplerBits(QELTranslateFlags flags, QELSamplerTypeKey accessedMask);
constexpr QELTranslateFlags SetVertexSamplerBase(int firstUnit, QELTranslateFlags flags) { return QELTranslateFlags(firstUnit) | (flags & ~0xFu); }
int FirstVertexSamplerUnit(int count, QELSamplerTypeKey fragmentAccessedMask); // 12 when no window is free
void AssignVertexSamplerUnits(const QELShaderSettings& vertexSettings, int firstUnit, int units[4]); // -1 for unused

// Adds [first, end), merging every range it overlaps or touches; the result
// goes to the front of the list.
void AddRegisterRange(QELShaderSettings* settings, uint32_t first, uint32_t end);

void SetPendingShaderName(const char* text);        // null empties it; keeps 1023 characters
void SetPendingShaderDescription(const char* text);
const char* GetPendingShaderName();                 // null when empty
const char* GetPendingShaderDescription();

// Writes the bytes to a file named after the shader. The name stays one file
// name inside the current folder: ':' becomes '.', path separators become
// '_' and ".." cannot climb out. Names longer than 1027 characters are
// refused. Nothing is reported when the file cannot be written.
void DumpShaderProgram(const char* fileName, size_t length, const void* bytes);
// The file name DumpShaderProgram writes for a name ("" when refused).
std::string ShaderDumpFileName(const char* fileName);

} // namespace QEL
