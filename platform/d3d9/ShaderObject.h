// What the vertex and pixel shader objects share: the kept function, its
// translation into ARB programs or GLSL shader objects, one translated
// variant per variant key (the kinds of textures bound to the samplers, the
// flipped samplers, fog), and the linked GLSL program the shader uses now.
// Also the readers of a function's input declarations and of the attribute
// pragmas of ARB vertex program text.
#pragma once

#include "platform/d3d9/D3DXConstantTable.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/shaders/GLSLBinding.h"
#include "platform/shaders/ShaderSettings.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class IDirect3DDevice_Mac;

// A shader's variant key: the translation flags and the 64-bit sampler-type
// value (low word, high word).
struct QELShaderMapKey {
    uint32_t flags = 0;
    uint32_t typesLow = 0;
    uint32_t typesHigh = 0;

    uint64_t Types() const { return uint64_t(typesHigh) << 32 | typesLow; }
    bool operator<(const QELShaderMapKey& o) const { return flags != o.flags ? flags < o.flags : Types() < o.Types(); }
};

// One translated variant: its GL name (ARB program or GLSL shader object)
// and what its translation reported.
struct QELShaderInstance {
    unsigned name = 0;
    QELShaderSettings info;
};

namespace QEL {

// The 14 lower-case D3DDECLUSAGE names in value order ("position" … "sample").
extern const char* const DeclUsageNames[14];

// Walks the tokens after the version token to the end token, within
// byteLength bytes: each dcl of an input register adds {usage, usage index,
// register} to inputs, each dcl of an output register to outputs (either may
// be null). Returns the bytes up to and including the end token; 4 with no
// bindings for a pixel shader; 0 when the walk would leave the bytes.
size_t ParseShaderDeclarations(const uint32_t* tokens, size_t byteLength, std::vector<ShaderAttribBinding>* inputs,
                               std::vector<ShaderAttribBinding>* outputs);
// Every line "#pragma dcl_<usage><index> [letter]<register>" of the text
// whose usage is a known name adds {usage, index, register}.
void ParseARBAttributePragmas(const char* text, std::set<ShaderAttribBinding>* bindings);

// The byte-swapped twin of a version token: low word 0xFFFF (pixel) or 0xFEFF (vertex).
constexpr bool IsSwappedVersionToken(uint32_t token, bool pixel) { return (token & 0xFFFF) == (pixel ? 0xFFFFu : 0xFEFFu); }

class ShaderObject {
public:
    explicit ShaderObject(bool pixel);
    virtual ~ShaderObject();
    ShaderObject(const ShaderObject&) = delete;
    ShaderObject& operator=(const ShaderObject&) = delete;

    bool IsGLSL() const { return mGLSL; }
    bool IsTranslated() const { return mTranslated; }
    // Before creation: translate to GLSL whatever the process's translation path.
    void ForceGLSL() { mForceGLSL = true; }
    bool IsPixel() const { return mPixel; }
    // The translation info of the current variant (the default one before any).
    const QELShaderSettings& CurrentInstance() const { return mCurrent ? mCurrent->info : mDefaultInfo; }
    bool HasCurrentVariant() const { return mCurrent != nullptr; }
    HRESULT SetDefaultInfo(const QELShaderSettings& info); // D3DERR_INVALIDCALL once a variant is current
    QELSamplerTypeKey SamplerTypeMask() const { return mSamplerTypeMask; }
    size_t VariantCount() const { return mVariants.size(); }
    const std::vector<uint32_t>& Function() const { return mFunction; } // native byte order
    ID3DXConstantTable* ConstantTable() const { return mConstantTable; }

    // Finds or makes the variant for the key and binds it (ARB) or makes its
    // shader object current (GLSL).
    HRESULT SelectVariant(uint32_t flags, uint32_t typesLow, uint32_t typesHigh);
    // The GLSL shader object the shader draws with now (0 for none).
    unsigned CurrentShaderObject() const { return mCurrentObject; }

    // The linked GLSL program and its state.
    unsigned Program() const { return mProgram; }
    unsigned AttachedVertex() const { return mAttachedVertex; }
    unsigned AttachedFragment() const { return mAttachedFragment; }
    UniformMap* UniformsInUse() { return mUniformsInUse; }
    UniformMap& OwnUniforms() { return mUniforms; }
    void InstallProgram(unsigned program, unsigned vertexObject, unsigned fragmentObject, UniformMap* uniforms);
    void ForgetProgram(); // the program now belongs to the linked-program cache (or is gone)

protected:
    // Creation (steps common to both kinds); the kinds add their inputs.
    HRESULT InitFunction(const DWORD* function, const char* passLabel, const char* sourceLabel);
    virtual void OnTranslated(const char* /*text*/) {} // the validation translation's text
    virtual void OnEmbeddedGLSL() {}                     // a shader built from embedded GLSL compiled
    virtual IDirect3DDevice_Mac* Dev() const = 0; // null once the device is gone
    void ReleaseGL(); // the destructor's GL work; the device must be current

    // Links the program; a failure is reported on standard error with GL's
    // log and the program is deleted (the result is then false).
    static bool LinkChecked(unsigned program);
    // Sends the mappings of the map whose value changed (or that are marked)
    // from the device's registers: the pixel bank for pixel mappings or
    // when allPixel is set, the vertex bank otherwise.
    void SendMappedUniforms(UniformMap* map, bool allPixel) const;
    // "texDims%d" of every sampler in the mask that the program has.
    void SendTextureDimensions(unsigned program, uint32_t mask) const;
    // "bumpEnvMat%d" and "bumpEnvLum%d" of every stage in the mask that the program has.
    void SendBumpEnvironments(unsigned program, uint32_t mask) const;
    // A shader built from embedded GLSL: every constant of its table from the
    // device's registers, into the program's uniforms of the same names.
    void SendTableConstants(unsigned program) const;

    unsigned mProgram = 0;
    unsigned mAttachedVertex = 0, mAttachedFragment = 0;
    UniformMap mUniforms;
    UniformMap* mUniformsInUse = &mUniforms;

private:
    unsigned Target() const; // GL_FRAGMENT_PROGRAM_ARB or GL_VERTEX_PROGRAM_ARB
    void BindARB(unsigned name);
    void DeleteARB(unsigned name);
    HRESULT LoadARBProgram(const char* text, unsigned name);
    HRESULT CompileGLSL(const char* text, unsigned object);
    char* Translate(uint32_t flags, uint64_t types, QELShaderSettings* settings);

    bool mPixel;
    unsigned mARBProgram = 0; // made from ARB program text
    bool mHasFunction = false;
    std::vector<uint32_t> mFunction;
    std::map<QELShaderMapKey, QELShaderInstance> mVariants;
    QELShaderInstance* mCurrent = nullptr;
    QELSamplerTypeKey mSamplerTypeMask = QEL::AllSamplerTypesMask();
    std::string mPassLabel, mSourceLabel;
    QELShaderSettings mDefaultInfo;
    bool mGLSL = false;
    bool mForceGLSL = false;
    bool mTranslated = false;
    unsigned mCurrentObject = 0;
    unsigned mEmbeddedObject = 0; // compiled from embedded GLSL
    ID3DXConstantTable* mConstantTable = nullptr;
};

} // namespace QEL
