#include "platform/d3d9/ShaderObject.h"

#include "platform/d3d9/D3DXShaderComment.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/ProgramBinding.h"
#include "platform/shaders/GLSLTranslator.h"
#include "platform/shaders/ShaderTranslator.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace QEL {

namespace {
constexpr DWORD kGLSLFourCC = 'G' | 'L' << 8 | 'S' << 16 | 'L' << 24; // embedded GLSL source
constexpr uint32_t kRunChunk = 32; // array elements a constant upload reads and sends at a time
} // namespace

const char* const DeclUsageNames[14] = {"position", "blendweight", "blendindices", "normal",   "psize",
                                        "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                                        "color",    "fog",         "depth",        "sample"};

size_t ParseShaderDeclarations(const uint32_t* tokens, size_t byteLength, std::vector<ShaderAttribBinding>* inputs,
                               std::vector<ShaderAttribBinding>* outputs)
{
    const size_t count = byteLength / 4;
    if (!tokens || count == 0)
        return 0;
    if ((tokens[0] >> 16) != 0xFFFE)
        return 4;
    size_t i = 1;
    while (i < count) {
        const uint32_t token = tokens[i];
        if (token == 0x0000FFFF)
            return (i + 1) * 4;
        size_t skip = 0;
        if ((token & 0xFFFF) == 0xFFFE) {
            skip = (token >> 16) & 0x7FFF;
        } else {
            const uint32_t opcode = token & 0xFFFF;
            if (opcode == 31) {
                if (i + 2 >= count)
                    return 0;
                const uint32_t usage = tokens[i + 1], reg = tokens[i + 2];
                const ShaderAttribBinding binding{int(usage & 0xF), int((usage >> 16) & 0xF), int(reg & 0x7FF)};
                const int type = int((reg >> 28) & 7);
                if (type == 1 && inputs)
                    inputs->push_back(binding);
                else if (type == 6 && outputs)
                    outputs->push_back(binding);
                skip = 2;
            } else if (opcode == 47) {
                skip = 2;
            } else if (opcode == 48 || opcode == 81) {
                skip = 5;
            } else if (const uint32_t length = (token >> 24) & 0xF; length != 0) {
                skip = length;
            } else {
                while (i + 1 + skip < count && (tokens[i + 1 + skip] & 0x80000000u))
                    ++skip;
            }
        }
        if (skip >= count - i)
            return 0; // the instruction would reach past the bytes
        i += 1 + skip;
    }
    return 0; // no end token
}

void ParseARBAttributePragmas(const char* text, std::set<ShaderAttribBinding>* bindings)
{
    static const char kPragma[] = "#pragma dcl_";
    for (const char* line = text; line && *line;) {
        if (std::strncmp(line, kPragma, sizeof kPragma - 1) == 0) {
            const char* p = line + sizeof kPragma - 1;
            std::string usage;
            while (std::isalpha(static_cast<unsigned char>(*p)))
                usage += *p++;
            const int index = std::atoi(p);
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
            while (*p == ' ' || *p == '\t')
                ++p;
            if (*p && !std::isdigit(static_cast<unsigned char>(*p)) && *p != '\n')
                ++p; // the register letter, when there is one
            const int reg = std::atoi(p);
            for (int u = 0; u < 14; ++u)
                if (usage == DeclUsageNames[u])
                    bindings->insert({u, index, reg});
        }
        line = std::strchr(line, '\n');
        if (line)
            ++line;
    }
}

ShaderObject::ShaderObject(bool pixel) : mPixel(pixel) {}

ShaderObject::~ShaderObject()
{
    if (mConstantTable)
        mConstantTable->Release();
}

unsigned ShaderObject::Target() const { return mPixel ? GL_FRAGMENT_PROGRAM_ARB : GL_VERTEX_PROGRAM_ARB; }

void ShaderObject::BindARB(unsigned name)
{
    if (mPixel)
        BindARBFragmentProgram(&Dev()->StateCache(), name);
    else
        BindARBVertexProgram(&Dev()->StateCache(), name);
}

void ShaderObject::DeleteARB(unsigned name)
{
    if (mPixel)
        DeleteARBFragmentProgram(&Dev()->StateCache(), name);
    else
        DeleteARBVertexProgram(&Dev()->StateCache(), name);
}

HRESULT ShaderObject::LoadARBProgram(const char* text, unsigned name)
{
    QELGLStateShadow& shadow = Dev()->StateCache().Shadow();
    const unsigned previous = mPixel ? shadow.fragmentProgram : shadow.vertexProgram;
    const bool temporary = name == 0;
    if (temporary)
        glGenProgramsARB(1, &name);
    BindARB(name);
    glProgramStringARB(Target(), GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)), text);
    GLint errorPosition = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    if (temporary)
        DeleteARB(name);
    if (previous != 0 || !temporary)
        BindARB(previous);
    return errorPosition == -1 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT ShaderObject::CompileGLSL(const char* text, unsigned object)
{
    const bool temporary = object == 0;
    if (temporary)
        object = glCreateShaderObjectARB(mPixel ? GL_FRAGMENT_SHADER_ARB : GL_VERTEX_SHADER_ARB);
    if (object == 0)
        return D3DERR_INVALIDCALL;
    glShaderSourceARB(object, 1, &text, nullptr);
    glCompileShaderARB(object);
    GLint compiled = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (temporary)
        glDeleteObjectARB(object);
    return compiled ? D3D_OK : D3DERR_INVALIDCALL;
}

char* ShaderObject::Translate(uint32_t flags, uint64_t types, QELShaderSettings* settings)
{
    QELSamplerTypeKey key = types;
    if (mForceGLSL)
        return TranslateShaderToGLSL(mFunction.data(), mFunction.size() * 4, flags, &key, settings,
                                     mSourceLabel.empty() ? nullptr : mSourceLabel.c_str(), mPassLabel.empty() ? nullptr : mPassLabel.c_str());
    return TranslateShader(mFunction.data(), mFunction.size() * 4, flags, &key, settings,
                           mSourceLabel.empty() ? nullptr : mSourceLabel.c_str(), mPassLabel.empty() ? nullptr : mPassLabel.c_str());
}

HRESULT ShaderObject::InitFunction(const DWORD* function, const char* passLabel, const char* sourceLabel)
{
    if (!function)
        return D3DERR_INVALIDCALL;
    if (passLabel)
        mPassLabel = passLabel;
    if (sourceLabel)
        mSourceLabel = sourceLabel;
    const char* bytes = reinterpret_cast<const char*>(function);

    if (std::strncmp(bytes, "!!ARB", 5) == 0) {
        mTranslated = true;
        glGenProgramsARB(1, &mARBProgram);
        const HRESULT loaded = LoadARBProgram(bytes, mARBProgram);
        OnTranslated(bytes);
        return loaded;
    }
    if (std::strncmp(bytes, mPixel ? "ps_" : "vs_", 3) == 0)
        return D3DERR_INVALIDCALL; // assembly text is not assembled here

    const uint32_t version = function[0];
    const bool native = mPixel ? (version >> 16) == 0xFFFF : ((version >> 16) == 0xFFFE || (version >> 16) == 0xFFFF);
    const bool swapped = !native && IsSwappedVersionToken(version, mPixel);
    if (!native && !swapped)
        return D3DERR_INVALIDCALL;
    const UINT size = D3DXGetShaderSize(function);
    if (size < 8)
        return D3DERR_INVALIDCALL;
    mFunction.assign(function, function + size / 4);
    if (swapped)
        for (uint32_t& token : mFunction)
            token = __builtin_bswap32(token); // the translators read native tokens
    mHasFunction = true;

    HRESULT result = D3D_OK;
    LPCVOID source = nullptr;
    UINT sourceSize = 0;
    if (Dev()->GLCaps().glsl && FindShaderComment(mFunction.data(), mFunction.size(), kGLSLFourCC, &source, &sourceSize) == S_OK) {
        // A shader that carries its own GLSL source.
        std::string text(static_cast<const char*>(source), sourceSize);
        text.resize(std::strlen(text.c_str()));
        const unsigned object = glCreateShaderObjectARB(mPixel ? GL_FRAGMENT_SHADER_ARB : GL_VERTEX_SHADER_ARB);
        const unsigned program = object ? glCreateProgramObjectARB() : 0;
        GLint compiled = 0, linked = 0;
        if (program) {
            const char* lines = text.c_str();
            glShaderSourceARB(object, 1, &lines, nullptr);
            glCompileShaderARB(object);
            glGetObjectParameterivARB(object, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
            glAttachObjectARB(program, object);
            glLinkProgramARB(program);
            glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        }
        if (compiled != 1 || linked != 1) {
            if (program)
                glDeleteObjectARB(program);
            if (object)
                glDeleteObjectARB(object);
            return D3DERR_INVALIDCALL;
        }
        mGLSL = true;
        mEmbeddedObject = mCurrentObject = object;
        mProgram = program;
        (mPixel ? mAttachedFragment : mAttachedVertex) = object;
        glValidateProgramARB(program);
        OnEmbeddedGLSL();
    } else {
        mTranslated = true;
        if (!mSourceLabel.empty() && !mPassLabel.empty() && GetPrefBool(CFSTR("QELDebugDumpShaderBinaries"), false))
            DumpShaderProgram((mSourceLabel + "." + mPassLabel + (mPixel ? ".pso" : ".vso")).c_str(), mFunction.size() * 4,
                              mFunction.data());
        QELShaderSettings settings;
        char* text = Translate(0, AllSamplerTypesMask(), &settings);
        if (!text)
            return D3DERR_INVALIDCALL;
        mDefaultInfo = settings;
        mSamplerTypeMask = mPixel ? settings.fragmentAccessedSamplers : settings.vertexAccessedSamplers;
        mGLSL = mForceGLSL || IsGLSLEnabled();
        result = mGLSL ? CompileGLSL(text, 0) : LoadARBProgram(text, 0);
        OnTranslated(text);
        std::free(text);
    }
    if (SUCCEEDED(result) && mGLSL)
        GetShaderConstantTable(mFunction.data(), mFunction.size(), &mConstantTable);
    return result;
}

HRESULT ShaderObject::SetDefaultInfo(const QELShaderSettings& info)
{
    if (mCurrent)
        return D3DERR_INVALIDCALL;
    mDefaultInfo = info;
    return D3D_OK;
}

HRESULT ShaderObject::SelectVariant(uint32_t flags, uint32_t typesLow, uint32_t typesHigh)
{
    if (!Dev())
        return D3DERR_NOTAVAILABLE;
    if (mGLSL && !mTranslated)
        return D3D_OK;
    if (!mHasFunction) {
        if (mARBProgram)
            BindARB(mARBProgram);
        return D3D_OK;
    }
    if (mPixel) {
        // Below 3.0 the fog blends after the pixel shader: the shader's fog
        // from oFog, else the fixed pipeline's vertex or table fog.
        DWORD fog = 0, vertexMode = 0, tableMode = 0;
        Dev()->GetRenderState(D3DRS_FOGENABLE, &fog);
        Dev()->GetRenderState(D3DRS_FOGVERTEXMODE, &vertexMode);
        Dev()->GetRenderState(D3DRS_FOGTABLEMODE, &tableMode);
        IDirect3DVertexShader9* vertexShader = nullptr;
        Dev()->GetVertexShader(&vertexShader);
        const bool belowThree = mFunction.empty() || (mFunction[0] & 0xFFFF) < 0x0300;
        if (vertexShader) {
            vertexShader->Release();
            // Table fog goes by the depth the vertex shader hands on, in its
            // mode; vertex fog by the shader's fog output, full fog without one.
            if (fog && belowThree && (tableMode != D3DFOG_NONE || Dev()->VertexShaderWritesFog() || Dev()->VertexShaderLacksFog()))
                flags |= kQELFlagFogLinear;
            if (fog && belowThree && tableMode == D3DFOG_EXP)
                flags |= kQELFlagFogExp;
            else if (fog && belowThree && tableMode == D3DFOG_EXP2)
                flags |= kQELFlagFogExp2;
        } else if (fog && belowThree) {
            const DWORD mode = Dev()->FixedFogMode();
            if (mode != D3DFOG_NONE)
                flags |= kQELFlagFogLinear;
            if (mode == D3DFOG_EXP)
                flags |= kQELFlagFogExp;
            else if (mode == D3DFOG_EXP2)
                flags |= kQELFlagFogExp2;
        }
    }
    flags = ClearUntypedSamplerBits(flags, mSamplerTypeMask);
    QELShaderMapKey key{flags, typesLow & uint32_t(mSamplerTypeMask), typesHigh & uint32_t(mSamplerTypeMask >> 32)};
    if (!mPixel && !(flags & 0x3FFFE0u))
        key.typesLow = key.typesHigh = 0;

    if (auto found = mVariants.find(key); found != mVariants.end()) {
        mCurrent = &found->second;
        if (mGLSL)
            mCurrentObject = mCurrent->name;
        else
            BindARB(mCurrent->name);
        return D3D_OK;
    }

    QELShaderInstance instance;
    char* text = Translate(flags, key.Types(), &instance.info);
    if (!text)
        return D3DERR_INVALIDCALL;
    HRESULT result;
    if (mGLSL) {
        instance.name = glCreateShaderObjectARB(mPixel ? GL_FRAGMENT_SHADER_ARB : GL_VERTEX_SHADER_ARB);
        result = CompileGLSL(text, instance.name);
        if (FAILED(result) && instance.name)
            glDeleteObjectARB(instance.name);
    } else {
        glGenProgramsARB(1, &instance.name);
        BindARB(instance.name);
        result = LoadARBProgram(text, instance.name);
        if (FAILED(result))
            DeleteARB(instance.name);
    }
    std::free(text);
    if (FAILED(result))
        return result;
    mCurrent = &mVariants.emplace(key, std::move(instance)).first->second;
    if (mGLSL)
        mCurrentObject = mCurrent->name;
    return D3D_OK;
}

void ShaderObject::InstallProgram(unsigned program, unsigned vertexObject, unsigned fragmentObject, UniformMap* uniforms)
{
    mProgram = program;
    mAttachedVertex = vertexObject;
    mAttachedFragment = fragmentObject;
    mUniformsInUse = uniforms;
}

void ShaderObject::ForgetProgram()
{
    mProgram = 0;
    mAttachedVertex = mAttachedFragment = 0;
    mUniformsInUse = &mUniforms;
}

void ShaderObject::ReleaseGL()
{
    if (!Dev())
        return;
    for (auto& [key, instance] : mVariants) {
        if (mGLSL) {
            Dev()->PurgeLinkedPrograms(instance.name, mProgram);
            glDeleteObjectARB(instance.name);
        } else {
            DeleteARB(instance.name);
        }
    }
    mVariants.clear();
    mCurrent = nullptr;
    DeleteARB(mARBProgram);
    mARBProgram = 0;
    if (mEmbeddedObject)
        Dev()->PurgeLinkedPrograms(mEmbeddedObject, mProgram);
    if (mProgram) {
        Dev()->ForgetGLSLProgram(mProgram);
        glDeleteObjectARB(mProgram);
    }
    if (mEmbeddedObject)
        glDeleteObjectARB(mEmbeddedObject);
    mEmbeddedObject = mCurrentObject = 0;
    ForgetProgram();
}

} // namespace QEL

namespace QEL {

bool ShaderObject::LinkChecked(unsigned program)
{
    glLinkProgramARB(program);
    GLint linked = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (linked) {
        glValidateProgramARB(program);
        return true;
    }
    char log[1024] = {};
    GLsizei length = 0;
    glGetInfoLogARB(program, sizeof log - 1, &length, log);
    std::fprintf(stderr, "Direct3D: a GLSL program does not link; nothing is drawn with it: %s\n", log);
    glDeleteObjectARB(program);
    return false;
}

void ShaderObject::SendMappedUniforms(UniformMap* map, bool allPixel) const
{
    const IDirect3DDevice_Mac* device = Dev();
    const std::vector<UniformMap::Ordered>& order = map->SendOrder();
    // The changed elements of a run go in one call from the first of them to
    // the last: elements between them that did not change are sent again
    // with the values GL already holds.
    float values[kRunChunk][4];
    for (size_t start = 0; start < order.size();) {
        const uint32_t length = order[start].runLength;
        const UniformMapping& head = *order[start].mapping;
        const bool pixel = allPixel || head.pixelShader;
        for (uint32_t chunk = 0; chunk < length; chunk += kRunChunk) {
            const uint32_t count = std::min<uint32_t>(kRunChunk, length - chunk);
            int first = -1, last = -1;
            for (uint32_t k = 0; k < count; ++k) {
                UniformMapping& mapping = *order[start + chunk + k].mapping;
                float* const value = values[k];
                std::memset(value, 0, sizeof values[k]);
                if (mapping.registerSet == 0) {
                    const GLint on = device->BoolConstant(pixel, mapping.registerNumber) ? 1 : 0;
                    std::memcpy(value, &on, sizeof on);
                } else if (mapping.registerSet == 1) {
                    std::memcpy(value, device->IntConstant(pixel, mapping.registerNumber), sizeof values[k]);
                } else {
                    std::memcpy(value, device->FloatConstant(pixel, mapping.registerNumber), sizeof values[k]);
                }
                const bool changed = std::memcmp(value, mapping.cached, sizeof values[k]) != 0;
                if (!(mapping.pending || (!mapping.noCompare && changed)))
                    continue;
                if (first < 0)
                    first = int(k);
                last = int(k);
            }
            if (first < 0)
                continue;
            const GLint location = order[start + chunk + uint32_t(first)].mapping->location;
            const GLsizei sent = GLsizei(last - first + 1);
            if (head.registerSet == 0) {
                GLint on[kRunChunk];
                for (int k = first; k <= last; ++k)
                    std::memcpy(&on[k - first], values[k], sizeof on[0]);
                glUniform1ivARB(location, sent, on);
            } else if (head.registerSet == 1) {
                GLint ints[kRunChunk][4];
                std::memcpy(ints, values[first], sizeof ints[0] * size_t(sent));
                glUniform4ivARB(location, sent, &ints[0][0]);
            } else {
                glUniform4fvARB(location, sent, values[first]);
            }
            for (int k = first; k <= last; ++k) {
                UniformMapping& mapping = *order[start + chunk + uint32_t(k)].mapping;
                std::memcpy(mapping.cached, values[k], sizeof values[k]);
                mapping.pending = false;
            }
        }
        start += length;
    }
}

void ShaderObject::SendBumpEnvironments(unsigned program, uint32_t mask) const
{
    const IDirect3DDevice_Mac* device = Dev();
    for (int stage = 0; stage < 8; ++stage) {
        if (!(mask & (1u << stage)))
            continue;
        float matrix[4], luminance[2];
        device->BumpEnvironment(stage, matrix, luminance);
        char name[24];
        std::snprintf(name, sizeof name, "bumpEnvMat%d", stage);
        const GLint location = glGetUniformLocationARB(program, name);
        if (location >= 0)
            glUniform4fvARB(location, 1, matrix);
        std::snprintf(name, sizeof name, "bumpEnvLum%d", stage);
        const GLint lum = glGetUniformLocationARB(program, name);
        if (lum >= 0)
            glUniform4fARB(lum, luminance[0], luminance[1], 0.0f, 0.0f);
    }
}

void ShaderObject::SendTextureDimensions(unsigned program, uint32_t mask) const
{
    const IDirect3DDevice_Mac* device = Dev();
    for (int sampler = 0; sampler < device->TextureImageUnits() && sampler < 32; ++sampler) {
        if (!(mask & (1u << sampler)))
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "texDims%d", sampler);
        const GLint location = glGetUniformLocationARB(program, name);
        if (location < 0)
            continue;
        float dimensions[4];
        device->TextureDimensions(sampler, dimensions);
        glUniform4fvARB(location, 1, dimensions);
    }
}

void ShaderObject::SendTableConstants(unsigned program) const
{
    if (!mConstantTable)
        return;
    const IDirect3DDevice_Mac* device = Dev();
    D3DXCONSTANTTABLE_DESC table;
    mConstantTable->GetDesc(&table);
    // GL numbers uniforms as it likes, and the elements of an array need not
    // follow one another: every element is looked up by its own name.
    const auto elementLocation = [program](const char* name, UINT elements, UINT e) {
        if (elements <= 1)
            return glGetUniformLocationARB(program, name);
        char element[300];
        std::snprintf(element, sizeof element, "%s[%u]", name, e);
        return glGetUniformLocationARB(program, element);
    };
    for (UINT i = 0; i < table.Constants; ++i) {
        D3DXCONSTANT_DESC c;
        UINT count = 1;
        if (FAILED(mConstantTable->GetConstantDesc(mConstantTable->GetConstant(nullptr, i), &c, &count)) || !c.Name)
            continue;
        if (mPixel && c.RegisterSet == D3DXRS_SAMPLER)
            continue;
        const UINT elements = std::max<UINT>(c.Elements, 1);
        UINT reg = c.RegisterIndex;
        if (c.Class == D3DXPC_SCALAR || c.Class == D3DXPC_VECTOR) {
            if (c.Columns < 1 || c.Columns > 4)
                continue;
            for (UINT e = 0; e < elements; ++e, ++reg) {
                const GLint location = elementLocation(c.Name, elements, e);
                if (location < 0)
                    continue;
                const bool ints = c.Type == D3DXPT_BOOL || c.Type == D3DXPT_INT;
                const float* f = device->FloatConstant(mPixel, reg);
                if (ints) {
                    const GLint v[4] = {GLint(f[0]), GLint(f[1]), GLint(f[2]), GLint(f[3])};
                    switch (c.Columns) {
                    case 1: glUniform1ivARB(location, 1, v); break;
                    case 2: glUniform2ivARB(location, 1, v); break;
                    case 3: glUniform3ivARB(location, 1, v); break;
                    default: glUniform4ivARB(location, 1, v); break;
                    }
                } else {
                    switch (c.Columns) {
                    case 1: glUniform1fvARB(location, 1, f); break;
                    case 2: glUniform2fvARB(location, 1, f); break;
                    case 3: glUniform3fvARB(location, 1, f); break;
                    default: glUniform4fvARB(location, 1, f); break;
                    }
                }
            }
        } else if (c.Class == D3DXPC_MATRIX_COLUMNS) {
            const UINT n = std::max(c.Rows, c.Columns);
            if (n < 2 || n > 4)
                continue;
            for (UINT e = 0; e < elements; ++e, reg += c.Columns) {
                const GLint location = elementLocation(c.Name, elements, e);
                if (location < 0)
                    continue;
                float m[16] = {};
                for (UINT d = 0; d < n; ++d)
                    m[d * n + d] = 1;
                // Column k of the matrix is register reg + k.
                for (UINT k = 0; k < c.Columns; ++k) {
                    const float* column = device->FloatConstant(mPixel, reg + k);
                    for (UINT r = 0; r < c.Rows; ++r)
                        m[k * n + r] = column[r];
                }
                switch (n) {
                case 2: glUniformMatrix2fvARB(location, 1, GL_FALSE, m); break;
                case 3: glUniformMatrix3fvARB(location, 1, GL_FALSE, m); break;
                default: glUniformMatrix4fvARB(location, 1, GL_FALSE, m); break;
                }
            }
        }
    }
}

} // namespace QEL
