// The GLSL translator's records: float and int uniforms from the constant
// table, def and defi constants, preshader outputs, samplers, vertex
// attributes and varyings, their names and their declarations, and the dcl
// instruction that creates most of them.
#include "platform/shaders/GLSLTranslator.h"
#include "platform/shaders/ShaderTables.h"

#include "platform/d3d9/D3DXShaderComment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using QEL::StringPrintf;

namespace {

// GLSL has no negative literals: "-2147483648" negates a literal one past
// the largest int.
std::string IntText(int32_t value)
{
    return value == INT32_MIN ? std::string("(-2147483647 - 1)") : std::to_string(value);
}

// GLSL 1.10 has no NaN literal; a constant division makes one.
std::string FloatText(float value)
{
    return std::isnan(value) ? "(0.0 / 0.0)" : QEL::FloatLiteral(value);
}

// Describes count consecutive registers of four 32-bit components, hence 16 bytes per register.
// Name stays null from the value initialisation, and Uniform::Name relies on that to recognise
// pseudo-registers.
D3DXCONSTANT_DESC VectorDescription(D3DXREGISTER_SET set, uint32_t reg, uint32_t count, D3DXPARAMETER_TYPE type)
{
    D3DXCONSTANT_DESC d {};
    d.RegisterSet = set;
    d.RegisterIndex = reg;
    d.RegisterCount = count;
    d.Class = D3DXPC_VECTOR;
    d.Type = type;
    d.Rows = 1;
    d.Columns = 4;
    d.Elements = count;
    d.Bytes = 16 * count;
    return d;
}

} // namespace

namespace QEL {

// A constant called diffuse on sampler 2 of a pixel shader becomes diffuse_ps_s2; without a name
// the result is ps_samp2. An empty name counts as no name.
std::string GLSLSamplerName(const char* name, int index, bool pixel)
{
    if (name && name[0])
        return GLSLUniformName(name, pixel) + "_s" + std::to_string(index);
    return (pixel ? "ps_samp" : "vs_samp") + std::to_string(index);
}

// Turns a constant's name into a GLSL identifier: light.pos becomes light_pos, and 2x becomes _2x
// because an identifier cannot start with a digit. The _ps suffix keeps a pixel constant apart
// from a vertex constant of the same name, since a linked GLSL program treats equal uniform names
// as one uniform.
std::string GLSLUniformName(const char* name, bool pixel)
{
    std::string text = name ? name : "";
    for (char& c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9'))
            c = '_';
    }
    if (!text.empty() && text[0] >= '0' && text[0] <= '9')
        text.insert(0, "_");
    return pixel ? text + "_ps" : text;
}

} // namespace QEL

namespace GLSLTranslator {

Translator::Uniform Translator::Uniform::Defined(D3DXREGISTER_SET set, uint32_t reg, D3DXPARAMETER_TYPE type, const float values[4])
{
    Uniform u(VectorDescription(set, reg, 1, type));
    u.defined = true;
    // The size has to come from the member: values is a pointer here, in spite of its array
    // notation, and sizeof would give the size of the pointer.
    std::memcpy(u.value, values, sizeof u.value);
    return u;
}

Translator::Uniform Translator::Uniform::DefinedInts(uint32_t reg, const int32_t values[4])
{
    Uniform u(VectorDescription(D3DXRS_INT4, reg, 1, D3DXPT_INT));
    u.defined = true;
    std::memcpy(u.intValue, values, sizeof u.intValue);
    return u;
}

// Makes a float record that no shader constant stands behind. It has no name yet: the caller fills
// in name, or Name() derives one from the register number.
Translator::Uniform Translator::Uniform::Pseudo(uint32_t reg, uint32_t count)
{
    return Uniform(VectorDescription(D3DXRS_FLOAT4, reg, count, D3DXPT_FLOAT));
}

// Defined constants are named by register, such as c5 or i5. For the others a null desc.Name marks
// a pseudo-register, so a constant from the table keeps its own name whatever its register number
// is.
std::string Translator::Uniform::Name() const
{
    if (defined)
        return (desc.Type == D3DXPT_FLOAT ? "c" : "i") + std::to_string(desc.RegisterIndex);
    if (!desc.Name && desc.RegisterIndex == kWindowFlipRegister)
        return "qelWindowFlip";
    // The register's offset from the start of the range is the sampler number, so kTexDimsRegister
    // + 3 gives texDims3.
    if (!desc.Name && desc.RegisterIndex >= kTexDimsRegister && desc.RegisterIndex < kWindowFlipRegister)
        return StringPrintf("texDims%u", desc.RegisterIndex - kTexDimsRegister);
    return name;
}

// For an array that starts at c10, register c12 is element 2. The subtraction is unsigned, so reg
// must not lie below the record's first register. A single register is declared without brackets
// and must be named without them too.
std::string Translator::Uniform::ElementName(uint32_t reg) const
{
    if (desc.Elements <= 1)
        return Name();
    return Name() + "[" + std::to_string(reg - desc.RegisterIndex) + "]";
}

// The relative form of ElementName: in an array that starts at c10, c12 plus an address becomes [2
// + int(address)]. GLSL wants an int as the index, hence the conversion. A record of one element
// has nothing to index, so the address is dropped.
std::string Translator::Uniform::IndexedName(uint32_t reg, const std::string& address) const
{
    if (desc.Elements <= 1)
        return Name();
    if (reg == desc.RegisterIndex)
        return Name() + "[int(" + address + ")]";
    return Name() + StringPrintf("[%u + int(", reg - desc.RegisterIndex) + address + ")]";
}

std::string Translator::Uniform::Declaration() const
{
    if (defined) {
        if (desc.Type == D3DXPT_FLOAT) {
            // One register can be a const with its literals in place. A merged run becomes a plain
            // global array, because GLSL 1.10 has no array initialisers; ConstantFills supplies
            // the assignments for its elements.
            if (desc.Elements < 2)
                return StringPrintf("const vec4 c%u = vec4(", desc.RegisterIndex) + FloatText(value[0]) + ", " + FloatText(value[1]) + ", "
                    + FloatText(value[2]) + ", " + FloatText(value[3]) + ");\n";
            return StringPrintf("vec4 c%u[%u];\n", desc.RegisterIndex, desc.Elements);
        }
        if (desc.Type == D3DXPT_INT)
            return StringPrintf("const ivec4 i%u = ivec4(", desc.RegisterIndex) + IntText(intValue[0]) + ", " + IntText(intValue[1]) + ", "
                + IntText(intValue[2]) + ", " + IntText(intValue[3]) + ");\n";
        return std::string();
    }
    // The bindable qualifier goes to the float record at register 0 alone, which is where
    // ReadConstantTable puts the array that covers the whole float file. The pseudo-uniforms at
    // higher registers remain ordinary uniforms.
    std::string line = QEL::GLSLBindableUniforms() && desc.Type == D3DXPT_FLOAT && desc.RegisterIndex == 0 ? "bindable uniform " : "uniform ";
    if (desc.Class == D3DXPC_VECTOR)
        line += desc.Type == D3DXPT_FLOAT ? "vec4" : "ivec4";
    line += " " + Name();
    if (desc.Elements > 1)
        line += StringPrintf("[%u]", desc.Elements);
    return line + ";\n";
}

std::string Translator::Attribute::Name() const
{
    if (usage == 0 && usageIndex == 0)
        return "gl_Vertex";
    return "v" + std::to_string(reg);
}

std::string Translator::Attribute::Declaration() const
{
    // gl_Vertex is built in and must not be declared, so the generated line is itself a GLSL
    // comment that tells which register it replaces.
    if (usage == 0 && usageIndex == 0)
        return StringPrintf("// v%d = gl_Vertex;\n", reg);
    QELDeclUsageInfo row;
    QEL::LookupDeclUsage(usage, &row);
    // The table may have no name for a usage, and a null pointer must not reach a %s conversion.
    const char* usageName = row.d3dName ? row.d3dName : "";
    return StringPrintf("attribute vec4 v%d; // %s%d\n", reg, usageName, usageIndex);
}

// Gives the GLSL name under which one stage sees the varying. Colours use built-ins that differ by
// side, gl_FrontColor where the vertex shader writes and gl_Color where the pixel shader reads,
// while texture coordinates and fog share one name. Position 0 and point size 0 have no name on
// the pixel side and come back empty.
std::string Translator::Varying::Name(bool pixelSide) const
{
    switch (usage) {
    case 0:
        if (usageIndex == 0)
            return pixelSide ? "" : "gl_Position";
        break;
    case 4:
        if (usageIndex == 0)
            return pixelSide ? "" : "qel_PointSize";
        break;
    case 5:
        return "qel_TexCoord" + std::to_string(usageIndex);
    case 10:
        if (usageIndex == 0)
            return pixelSide ? "gl_Color" : "gl_FrontColor";
        if (usageIndex == 1)
            return pixelSide ? "gl_SecondaryColor" : "gl_FrontSecondaryColor";
        break;
    case 11:
        if (usageIndex == 0)
            return "qel_FogFragCoord";
        break;
    default:
        break;
    }
    return GenericName();
}

// Must stay in step with the cases of Name(): what has a fixed name there is not generic here.
// Colour 1 is fixed and colour 2 generic, for example. Usages 14 and 15, which a four-bit usage
// field can hold, are not generic either, so they end up with an empty name.
bool Translator::Varying::IsGeneric() const
{
    switch (usage) {
    case 0: case 4: case 11: return usageIndex != 0;
    case 10: return usageIndex > 1;
    case 5: return false;
    default: return usage >= 0 && usage <= 13;
    }
}

std::string Translator::Varying::GenericName() const
{
    // Shader model 3 links its inputs to the outputs of the same usage and
    // index, whatever the registers: the varying is named after both.
    if (!IsGeneric())
        return std::string();
    QELDeclUsageInfo row;
    QEL::LookupDeclUsage(usage, &row);
    return StringPrintf("qel_%s%d", row.d3dName ? row.d3dName : "usage", usageIndex);
}

// Colours are built-ins and need no declaration. Fog 0 and point size 0 are vec4 variables that
// the prologue declares, so they must not be declared again as varyings.
std::string Translator::Varying::Declaration() const
{
    if (usage == 5)
        return StringPrintf("varying vec4 qel_TexCoord%d;\n", usageIndex);
    if (IsGeneric())
        return "varying vec4 " + GenericName() + ";\n";
    return std::string();
}

// Declares an initialised vec4 under the name the varying would have had, so the shader body reads
// the same identifier whether a translated vertex shader or something else fed it.
std::string Translator::Varying::FixedPipelineInput(bool arbVertices) const
{
    // The fixed pipeline writes colours, fog and the eight GL texture
    // coordinate sets; every other input of Direct3D reads zero there. An
    // ARB vertex program writes those into the sets its translation gives them.
    if (usage == 5)
        return usageIndex < 8 ? StringPrintf("vec4 qel_TexCoord%d = gl_TexCoord[%d];\n", usageIndex, usageIndex)
                              : StringPrintf("vec4 qel_TexCoord%d = vec4(0.0);\n", usageIndex);
    if (IsGeneric()) {
        // A negative slot means that no GL coordinate set carries this input, and it then reads
        // zero.
        const int slot = arbVertices ? QEL::GenericVaryingSlot(usage, usageIndex) : -1;
        return "vec4 " + GenericName() + (slot >= 0 ? StringPrintf(" = gl_TexCoord[%d];\n", slot) : std::string(" = vec4(0.0);\n"));
    }
    return std::string();
}

// Types 0 to 4 index the table; 5 and 6 are the depth versions of 2D and rectangle textures. The
// shadow sampler types must match the shadow2D functions that Lookup picks under the same option;
// without hardware comparison the depth is read through a plain sampler and compared in the
// shader.
std::string Translator::Sampler::Declaration(bool hardwareShadow) const
{
    static const char* const kTypes[] = {"sampler1D", "sampler2D", "sampler2DRect", "sampler3D", "samplerCube"};
    std::string typeName;
    if (type >= 0 && type <= 4)
        typeName = kTypes[type];
    else if (type == 5)
        typeName = hardwareShadow ? "sampler2DShadow" : "sampler2D";
    else if (type == 6)
        typeName = hardwareShadow ? "sampler2DRectShadow" : "sampler2DRect";
    return "uniform " + typeName + " " + name + ";\n";
}

void Translator::ReleaseConstantTable()
{
    if (constantTable_)
        constantTable_->Release();
    // Clearing the pointer lets this run again without a second Release, and clearing the
    // description keeps the old constant count from outliving the table.
    constantTable_ = nullptr;
    tableDesc_ = D3DXCONSTANTTABLE_DESC {};
}

// Fills floatUniforms_, intUniforms_ and samplerNames_ from the shader's constant table. A shader
// without a table is accepted and simply has no named constants; false means that the table was
// malformed or held something the translator cannot represent.
bool Translator::ReadConstantTable()
{
    const HRESULT made = QEL::GetShaderConstantTable(reader_.Tokens(), reader_.Count(), &constantTable_);
    // The version token starts with 0xFFFF for pixel shaders and 0xFFFE for vertex shaders, so bit
    // 16 tells them apart.
    const bool pixelKind = (reader_.Tokens()[0] & 0x10000u) != 0;
    if (made == D3DERR_NOTFOUND || (made == S_OK && !constantTable_)) {
        tableDesc_.Constants = 0;
    } else if (made != S_OK) {
        // A table whose offsets leave its block is refused, not half read.
        return false;
    } else {
        HRESULT running = constantTable_->GetDesc(&tableDesc_);
        // The breaks inside the switch below leave only the switch. It is the test of running in
        // this condition that ends the loop after a bad constant.
        for (UINT i = 0; i < tableDesc_.Constants && SUCCEEDED(running); ++i) {
            const D3DXHANDLE handle = constantTable_->GetConstant(nullptr, i);
            if (!handle) {
                running = D3DERR_NOTFOUND;
                break;
            }
            D3DXCONSTANT_DESC d;
            // An in-out value: it tells GetConstantDesc that there is room for one description.
            UINT count = 1;
            running = constantTable_->GetConstantDesc(handle, &d, &count);
            if (FAILED(running))
                break;
            switch (d.RegisterSet) {
            case D3DXRS_BOOL: // read from the bool registers, "vs_b" / "ps_b"
                break;
            case D3DXRS_INT4:
            case D3DXRS_FLOAT4: {
                const bool isFloat = d.RegisterSet == D3DXRS_FLOAT4;
                // With bindable uniforms the float constants are reached through one array that
                // covers the file, added after the loop, so they need no record of their own.
                if (isFloat && QEL::GLSLBindableUniforms())
                    break;
                // The name becomes the identifier in the declaration, and a null one would make
                // Uniform::Name take the record for a pseudo-register.
                if (!d.Name || !d.Name[0]) {
                    running = D3DERR_INVALIDCALL;
                    break;
                }
                Uniform u(d);
                // HLSL ints and bools may live in float registers. The GLSL type has to follow the
                // register file that holds the value, not the type written in the source.
                if (isFloat)
                    u.desc.Type = D3DXPT_FLOAT;
                bool known = true;
                switch (d.Class) {
                case D3DXPC_SCALAR:
                case D3DXPC_VECTOR:
                    break;
                // A row-major matrix takes one register per row, so an array of two matrices with
                // four rows becomes eight elements. The column-major case counts columns in the
                // same way.
                case D3DXPC_MATRIX_ROWS:
                    u.desc.Elements = d.Elements * d.Rows;
                    break;
                case D3DXPC_MATRIX_COLUMNS:
                    u.desc.Elements = d.Elements * d.Columns;
                    break;
                // A struct has no single component type or row count, so its type comes from the
                // register set and its length from the registers it occupies.
                case D3DXPC_STRUCT:
                    u.desc.Type = isFloat ? D3DXPT_FLOAT : D3DXPT_INT;
                    u.desc.Elements = d.RegisterCount;
                    break;
                default:
                    known = false;
                    Error("Unexpected constant class");
                    running = D3DERR_INVALIDCALL;
                    break;
                }
                if (known) {
                    // Every kind becomes an array of vec4 registers.
                    u.desc.Class = D3DXPC_VECTOR;
                    u.desc.Rows = 1;
                    u.desc.Columns = 4;
                }
                // The record is stored under its first register, which the ordered search in
                // FindConstantUniform depends on.
                u.name = QEL::GLSLUniformName(d.Name, pixelKind);
                (isFloat ? floatUniforms_ : intUniforms_)[d.RegisterIndex] = u;
                break;
            }
            case D3DXRS_SAMPLER:
                samplerNames_[int(d.RegisterIndex)] = QEL::GLSLSamplerName(d.Name, int(d.RegisterIndex), pixelKind);
                break;
            default:
                Error("Unknown constant register set");
                running = D3DERR_INVALIDCALL;
                break;
            }
        }
        if (FAILED(running))
            return false;
    }
    // One record for c0 to c255 stands for the whole float file. It is added even when the shader
    // has no constant table, since its instructions may still read constants.
    if (QEL::GLSLBindableUniforms()) {
        Uniform all = Uniform::Pseudo(0, 256);
        all.name = pixelKind ? "ps_c" : "vs_c";
        floatUniforms_[0] = all;
    }
    return true;
}

void Translator::ReadPreshaderOutputs()
{
    LPCVOID data = nullptr;
    UINT size = 0;
    // Packs four letters with the first in the lowest byte, the order in which a shader comment
    // stores its tag: PRES is 0x53455250.
    const uint32_t pres = 'P' | 'R' << 8 | 'E' << 16 | uint32_t('S') << 24;
    if (QEL::FindShaderComment(reader_.Tokens(), reader_.Count(), pres, &data, &size) != S_OK)
        return;
    // Nothing here computes a preshader, and its outputs would reach the
    // program as zeros: such a shader is refused instead of drawn wrong.
    Error("Preshader cannot be evaluated");
    if (QEL::GLSLBindableUniforms())
        return;
    LPCVOID inputs = nullptr;
    UINT inputSize = 0;
    const uint32_t prsi = 'P' | 'R' << 8 | 'S' << 16 | uint32_t('I') << 24;
    // The PRSI block is nested inside the PRES comment, whose size is in bytes while the search
    // counts tokens, hence the division by 4. At least 16 bytes are needed because words 0 and 3
    // are read below.
    if (QEL::FindShaderComment(static_cast<const DWORD*>(data), size / 4, prsi, &inputs, &inputSize) != S_OK || inputSize < 16)
        return;
    const uint32_t* words = static_cast<const uint32_t*>(inputs);
    const uint32_t first = words[0];
    const uint32_t count = words[3];
    // With first 10 and count 3 this names c10 to c12 qel_PreshaderOut_0 to qel_PreshaderOut_2.
    // The second condition keeps a large count from running into the pseudo-registers.
    for (uint32_t i = 0; i < count && first + i < kTexDimsRegister; ++i) {
        Uniform u = Uniform::Pseudo(first + i, 1);
        u.name = StringPrintf("qel_PreshaderOut_%u", i);
        floatUniforms_[first + i] = u;
    }
}

// The instruction holds a destination token followed by four floats stored as raw bits, which are
// copied so that no numeric conversion changes them.
void Translator::DefineFloatConstant()
{
    const uint32_t destination = reader_.Next();
    float values[4];
    for (float& v : values) {
        const uint32_t bits = reader_.Next();
        std::memcpy(&v, &bits, 4);
    }
    const uint32_t reg = uint32_t(QEL::RegisterNumber(destination));
    // With bindable uniforms, entry 0 of floatUniforms_ is the record of the whole file, and a def
    // of c0 stored there would replace it. Defined constants therefore go into a map of their own.
    std::map<uint32_t, Uniform>& target = QEL::GLSLBindableUniforms() ? definedFloats_ : floatUniforms_;
    target[reg] = Uniform::Defined(D3DXRS_FLOAT4, reg, D3DXPT_FLOAT, values);
    MergeDefinedConstants(&target);
}

// Integer constants are not merged into runs as the float ones are: each stays a const ivec4 under
// its own register.
void Translator::DefineIntConstant()
{
    const uint32_t destination = reader_.Next();
    int32_t values[4];
    for (int32_t& v : values)
        v = int32_t(reader_.Next());
    const uint32_t reg = uint32_t(QEL::RegisterNumber(destination));
    intUniforms_[reg] = Uniform::DefinedInts(reg, values);
}

// Joins defined constants in adjacent registers into one array, so that a relative address can
// walk along the run. After c4 and c5 are defined, the record at c4 covers two registers and is
// declared as c4[2], while the values of c5 move to mergedElements_.
void Translator::MergeDefinedConstants(std::map<uint32_t, Uniform>* constants)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& [reg, a] : *constants) {
            if (!a.defined)
                continue;
            const auto b = constants->find(a.desc.RegisterIndex + a.desc.RegisterCount);
            if (b == constants->end() || !b->second.defined)
                continue;
            a.desc.RegisterCount += b->second.desc.RegisterCount;
            a.desc.Elements += b->second.desc.Elements;
            a.desc.Bytes += b->second.desc.Bytes;
            // The copy holds the values of the first register of b. If b was already a run, its
            // later registers were put into mergedElements_ when that run was formed, so nothing
            // is lost by erasing it.
            mergedElements_[b->first] = b->second;
            constants->erase(b);
            changed = true;
            // The scan starts over after a merge, because the longer record may now touch another
            // one: c4, c5 and c6 take two merges.
            break;
        }
    }
}

// Finds the record that covers a register; type 2 means float and other types use the integer map.
// Null means that no record covers it. The pointer leads into the map, so a later def that merges
// the record away would leave it dangling.
const Translator::Uniform* Translator::FindConstantUniform(uint32_t reg, int type)
{
    if (QEL::GLSLBindableUniforms() && type == 2) {
        const auto exact = definedFloats_.find(reg);
        if (exact != definedFloats_.end())
            return &exact->second;
        // A register swallowed by a merge has no entry of its own, but its run starts at the
        // nearest lower key. Looking here first lets a defined value win over the array of
        // bindable uniforms.
        if (mergedElements_.count(reg)) {
            auto below = definedFloats_.upper_bound(reg);
            if (below != definedFloats_.begin())
                return &(--below)->second;
        }
    }
    std::map<uint32_t, Uniform>& map = type == 2 ? floatUniforms_ : intUniforms_;
    // upper_bound gives the first record that starts after reg, so the one before it is the last
    // that starts at or below reg. At begin() there is no such record.
    auto below = map.upper_bound(reg);
    if (below == map.begin())
        return nullptr;
    --below;
    // With a record of four registers at c10, c13 is offset 3 and matches, while c14 is offset 4
    // and gives null. The larger of the two counts decides because a matrix may have more rows or
    // columns than registers in use.
    const Uniform& u = below->second;
    // A record covers its own registers only; a pseudo-register never stands for a constant.
    if (reg >= kTexDimsRegister || reg - u.desc.RegisterIndex >= std::max<UINT>(u.desc.RegisterCount, u.desc.Elements))
        return nullptr;
    return &u;
}

// Creates the record at the first request, so a pseudo-uniform exists only in shaders that need
// it. References into a std::map stay valid when other entries are added.
const Translator::Uniform& Translator::PseudoUniform(uint32_t reg)
{
    auto found = floatUniforms_.find(reg);
    if (found == floatUniforms_.end())
        found = floatUniforms_.emplace(reg, Uniform::Pseudo(reg, 1)).first;
    return found->second;
}

const Translator::Uniform& Translator::WindowFlipUniform() { return PseudoUniform(kWindowFlipRegister); }

const Translator::Uniform& Translator::TexDimsUniform(int sampler) { return PseudoUniform(kTexDimsRegister + uint32_t(sampler & 63)); }

// Writes the assignments for the arrays that Declaration leaves without values. For a run c4[2]
// that is one line for c4[0] from the record itself and one for c4[1] from mergedElements_. Single
// constants are skipped, since their declaration already holds the values.
std::string Translator::ConstantFills() const
{
    std::string lines;
    const std::map<uint32_t, Uniform>& map = QEL::GLSLBindableUniforms() ? definedFloats_ : floatUniforms_;
    for (const auto& [reg, u] : map) {
        if (!u.defined || u.desc.Elements <= 1)
            continue;
        for (uint32_t r = u.desc.RegisterIndex; r < u.desc.RegisterIndex + u.desc.Elements; ++r) {
            const float* v = u.value;
            if (r != u.desc.RegisterIndex) {
                const auto merged = mergedElements_.find(r);
                if (merged == mergedElements_.end())
                    continue;
                v = merged->second.value;
            }
            lines += u.ElementName(r) + " = vec4(" + FloatText(v[0]) + ", " + FloatText(v[1]) + ", " + FloatText(v[2]) + ", " + FloatText(v[3]) + ");\n";
        }
    }
    return lines;
}

namespace {

// The order float, int, bool must match kTypes in RegisterFileDeclarations, which walks files_ by
// the same index.
int FileIndex(int type) { return type == 2 ? 0 : type == 7 ? 1 : 2; }

} // namespace

std::string Translator::RegisterFileName(int type) const
{
    return std::string(pixel_ ? "ps_" : "vs_") + (type == 2 ? "c" : type == 7 ? "i" : "b");
}

std::string Translator::RegisterFileElement(int type, int n, const std::string& address)
{
    RegisterFile& file = files_[FileIndex(type)];
    // Keeps the size at the highest register used plus one, so that the array declared later
    // covers it.
    file.size = std::max(file.size, n + 1);
    if (address.empty())
        return RegisterFileName(type) + "[" + std::to_string(n) + "]";
    // An address may reach any register of the file, and a def'd register
    // read through it must give its defined value: such reads go through a
    // function that knows both.
    file.relative = true;
    // Register 3 with address a becomes 3 + int(a) as the argument of the _at function; register 0
    // leaves out the sum.
    const std::string index = n == 0 ? "int(" + address + ")" : StringPrintf("%d + int(", n) + address + ")";
    return RegisterFileName(type) + "_at(" + index + ")";
}

std::string Translator::RegisterFileDeclarations() const
{
    std::string text;
    for (const auto& [reg, value] : definedBools_)
        text += StringPrintf("const bool b%d = %s;\n", reg, value ? "true" : "false");
    static const int kTypes[3] = {2, 7, 14};
    for (int k = 0; k < 3; ++k) {
        const RegisterFile& file = files_[k];
        if (file.size == 0)
            continue;
        const int type = kTypes[k];
        const std::string name = RegisterFileName(type);
        const char* vec = type == 2 ? "vec4" : type == 7 ? "ivec4" : "bool";
        // With constant indices the array ends at the highest register used. An address can go
        // further, so the array then grows to at least 16 integer registers, or 224 in pixel and
        // 256 in vertex shaders for the other files.
        const int size = file.relative ? std::max(file.size, type == 7 ? 16 : pixel_ ? 224 : 256) : file.size;
        text += StringPrintf("uniform %s %s[%d];\n", vec, name.c_str(), size);
        if (!file.relative)
            continue;
        text += StringPrintf("%s %s_at(in int i)\n{\n", vec, name.c_str());
        const std::map<uint32_t, Uniform>& defined = type == 7 ? intUniforms_ : QEL::GLSLBindableUniforms() ? definedFloats_ : floatUniforms_;
        // The defined registers are tested before the uniform array is read, so their values win
        // over whatever was uploaded. The tests use the constants' own names, and GLSL requires
        // those to be declared earlier in the program text.
        for (const auto& [reg, u] : defined) {
            if (!u.defined)
                continue;
            for (uint32_t r = reg; r < reg + std::max<UINT>(u.desc.Elements, 1); ++r)
                text += StringPrintf("if (i == %u) return ", r) + u.ElementName(r) + ";\n";
        }
        // An address outside the array gives zero instead of an undefined read.
        text += StringPrintf("return i >= 0 && i < %d ? %s[i] : %s(0);\n}\n", size, name.c_str(), vec);
    }
    return text;
}

std::string Translator::ScalarOutput(int n)
{
    // oFog and oPts are single floats that instructions write as vec4
    // registers: a vec4 stands in for each and hands its x on at the end.
    const bool fog = n == 1;
    const std::string name = fog ? "qel_FogFragCoord" : "qel_PointSize";
    // The set makes sure that the variable is declared and handed on once, however many
    // instructions write the register.
    if (!scalarOutputs_.count(n)) {
        scalarOutputs_.insert(n);
        prologue_ += "vec4 " + name + " = vec4(0.0);\n";
        // If gl_FogFragCoord is to be avoided, fog travels in the w of the secondary colour.
        // Declaration() reads it from there under the same option, so both shaders must be
        // translated with the same setting.
        if (fog)
            epilogue_ += QEL::GLSLAvoidFogFragCoord() ? "gl_FrontSecondaryColor.w = qel_FogFragCoord.x;\n" : "gl_FogFragCoord = qel_FogFragCoord.x;\n";
        else
            // Kept in POINTSIZE_MIN to POINTSIZE_MAX as fixed-function sizes
            // are: the device hands GL that range as the point size range.
            epilogue_ += "gl_PointSize = clamp(qel_PointSize.x, gl_Point.sizeMin, gl_Point.sizeMax);\n";
        if (fog)
            settings_->writesFog = 1;
        else
            settings_->writesPointSize = 1;
    }
    return name;
}

// Asking for a name also records the varying in varyings_. The register is -1 because this path
// identifies it by usage and index alone.
std::string Translator::VaryingName(int usage, int usageIndex, bool pixelSide)
{
    const Varying varying {-1, usage, usageIndex};
    varyings_.insert(varying);
    return varying.Name(pixelSide);
}

std::string Translator::DeclaredVaryingName(int reg, bool pixelSide) const
{
    const auto varying = declaredVaryings_.find(reg);
    return varying != declaredVaryings_.end() ? varying->second.Name(pixelSide) : std::string();
}

std::string Translator::SamplerName(int sampler) const
{
    const auto named = samplerNames_.find(sampler);
    if (named != samplerNames_.end())
        return named->second;
    // Samplers the constant table does not name are bound by their index.
    return QEL::GLSLSamplerName(nullptr, sampler, pixel_);
}

void Translator::Declaration()
{
    const uint32_t usageToken = reader_.Next();
    const uint32_t registerToken = reader_.Next();
    // The usage sits in the low four bits and its index in bits 16 to 19: 0x80010005 is usage 5
    // with index 1, the second texture coordinate. Both tokens are read before any case is chosen,
    // so the reader stays in step even after an error.
    const int usage = int(usageToken & 0xF);
    const int index = int((usageToken >> 16) & 0xF);
    const int type = QEL::RegisterType(registerToken);
    const int n = QEL::RegisterNumber(registerToken);
    QELDeclUsageInfo row;
    QEL::LookupDeclUsage(usage, &row);
    const char* usageName = row.d3dName ? row.d3dName : "";
    switch (type) {
    case 1: // input
        if (pixel_ && major_ < 3) {
            if (!(major_ == 2 && (n == 0 || n == 1)))
                Error("DCL: Unsupported input");
        } else if (pixel_) {
            declaredVaryings_[n] = Varying {n, usage, index};
            // Colours need no work here: the first two have built-in names and the others are
            // generic varyings.
            if (usage == 10) {
            } else if (usage == 11) {
                if (index != 0)
                    Error(StringPrintf("DCL: Unsupported input 'fog%d'", index));
                // The single fog value is spread over a vec4 because instructions read the input
                // as a full register. The source must match the one ScalarOutput writes.
                prologue_ += QEL::GLSLAvoidFogFragCoord() ? "vec4 qel_FogFragCoord = vec4(gl_SecondaryColor.w);\n"
                                                                : "vec4 qel_FogFragCoord = vec4(gl_FogFragCoord);\n";
            } else if (usage == 5) {
                if (index > 15)
                    Error(StringPrintf("DCL: Input 'texcoord%d' exceeds MAX_SAMPLERS", index));
            } else if (!declaredVaryings_[n].IsGeneric()) {
                Error(StringPrintf("DCL: Unsupported input '%s%d'", usageName, index));
            }
        } else if (attributes_.count(n) == 0) {
            const Attribute attribute {n, usage, index};
            attributes_[n] = attribute;
        }
        break;
    case 6: { // output
        if (pixel_) {
            Error("DCL: Unexpected output for pixel shader");
            break;
        }
        declaredVaryings_[n] = Varying {n, usage, index};
        // Texture coordinates may use all 16 indices; for the other usages the table says how many
        // there are.
        const int limit = usage == 5 ? 16 : row.arbBindings;
        if (row.arbName && index < limit) {
            if (usage == 5) {
                // Model 3 outputs are numbered freely, so this map lets VertexEpilogue find the
                // register that holds a given texture coordinate.
                texCoordToOutput_[index] = n;
                MapOutputTexCoord(n, index);
            } else if (usage == 11 || (usage == 4 && index == 0)) {
                ScalarOutput(usage == 11 ? 1 : 2);
            }
        } else if (!(usage == 10 && index == 1) && !declaredVaryings_[n].IsGeneric()) {
            Error(StringPrintf("DCL: Unsupported output '%s%d'", usageName, index));
        }
        break;
    }
    case 3: // texture coordinates of ps 2.x: named by their varying
        break;
    case 10: { // sampler
        const int code = QEL::DeclaredSamplerType(usageToken);
        if (code < 0 || n > 15)
            break;
        if (vertex_)
            vertexSamplerKey_ = QEL::SetSamplerType(n, code, vertexSamplerKey_);
        else if (QEL::GetSamplerType(n, inputKey_) == 7)
            inputKey_ = QEL::SetSamplerType(n, code, inputKey_);
        break;
    }
    case 17: // special input
        if (n == 0) {
            // The uniform holds a scale in xy and an offset in zw. GL counts rows from the bottom
            // and puts pixel centres at halves, so with (1, -1, 0, 600) a y of 0.5 becomes
            // floor(599.5) = 599, the last row counted from the top.
            const std::string flip = WindowFlipUniform().Name();
            settings_->usesWindowFlip = 1;
            // The pixel's integer coordinates, counted from the top-left pixel.
            prologue_ += StringPrintf("vec4 vPos = floor(gl_FragCoord * %s.xyxx + %s.zwzz);\n", flip.c_str(), flip.c_str());
        } else if (n == 1) {
            // Avoiding gl_FrontFacing takes precedence over the sign fix, because the fix has to
            // read it.
            if (QEL::GLSLAvoidFacing())
                prologue_ += "vec4 vFace = vec4(-1.0);\n";
            else if (QEL::GLSLFacingFix())
                prologue_ += "vec4 vFace = vec4(gl_FrontFacing ? -1.0 : 1.0);\n";
            else
                prologue_ += "vec4 vFace = vec4(gl_FrontFacing ? 1.0 : -1.0);\n";
        } else {
            Error(StringPrintf("DCL: Unsupported ps special input '%d'", n));
        }
        break;
    default:
        Error(StringPrintf("DCL: Unknown register type '%d'", type));
        break;
    }
}

} // namespace GLSLTranslator
