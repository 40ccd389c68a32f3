#include "tools/shaderpack/DemoShaders.h"

#include "tests/support/ShaderAssembler.h"

namespace demo {

namespace {

// Register conventions of every demo shader: the vertex shader reads
// gLocalToProjection from c0-c3 and gLocalToWorld from c4-c7, one column of
// the row-vector matrix per register; material values follow from c8 (vertex)
// and c0 (pixel).
struct Constant {
    const char* name;
    uint16_t reg;
    uint16_t count;
};

struct Shader {
    char kind;                      // 'v' or 'p'
    const char* rows;
    std::vector<Constant> constants;
};

struct Pack {
    const char* name;
    std::vector<Shader> shaders;
};

// The lit vertex shader: a fixed key light above and behind the viewer of
// the demo's room plus a quarter of ambient, the shade in texture coordinate 0.
const char* const kLitVertex =
    "vs_2_0\n"
    " def c10, 0, 0.4472136, -0.8944272, 0   ; towards the key light, world space\n"
    " def c11, 0, 0.25, 1, 0                 ; zero, ambient, one\n"
    " dcl_position v0\n"
    " dcl_normal v1\n"
    " m4x4 oPos, v0, c0\n"
    " m3x3 r0.xyz, v1, c4\n"
    " nrm r1.xyz, r0\n"
    " dp3 r2.x, r1, c10\n"
    " max r2.x, r2.x, c11.x\n"
    " add r2.x, r2.x, c11.y\n"
    " mov oT0, r2.x                          ; unclamped: the tint scales it";

// The tint shaded by the vertex light.
const char* const kTintPixel =
    "ps_2_0\n"
    " dcl t0\n"
    " mul r0.xyz, c0, t0.x\n"
    " mov r0.w, c0.w\n"
    " mov oC0, r0";

// Position only, for the depth passes.
const char* const kDepthVertex =
    "vs_2_0\n"
    " dcl_position v0\n"
    " m4x4 oPos, v0, c0";

// Opaque black: the depth passes write depth, their colour is not kept.
const char* const kDepthPixel =
    "ps_2_0\n"
    " def c0, 0, 0, 0, 1\n"
    " mov oC0, c0";

const std::vector<Constant> kTransforms = {{"gLocalToProjection", 0, 4}, {"gLocalToWorld", 4, 4}};

const std::vector<Pack>& Packs()
{
    static const std::vector<Pack> packs = {
        {"Default", {{'v', kLitVertex, kTransforms}, {'p', kTintPixel, {{"gTint", 0, 1}}}}},
        {"ZPass", {{'v', kDepthVertex, {{"gLocalToProjection", 0, 4}}}, {'p', kDepthPixel, {}}}},
        {"ZOut", {{'v', kDepthVertex, {{"gLocalToProjection", 0, 4}}}, {'p', kDepthPixel, {}}}},
    };
    return packs;
}

}  // namespace

std::vector<std::string> ShaderPackNames()
{
    std::vector<std::string> names;
    for (const Pack& pack : Packs())
        names.push_back(pack.name);
    return names;
}

bool BuildShaderPack(const std::string& name, std::vector<shaderpack::Variation>* variations, std::string* error)
{
    for (const Pack& pack : Packs()) {
        if (name != pack.name)
            continue;
        variations->clear();
        for (const Shader& shader : pack.shaders) {
            qo_test::ShaderAssembler assembler;
            for (const Constant& c : shader.constants)
                assembler.AddFloatConstant(c.name, c.reg, c.count);
            shaderpack::Variation v;
            v.kind = shader.kind;
            v.flags = "U1";   // the base variation
            std::string message;
            if (!assembler.Assemble(shader.rows, &v.tokens, &message)) {
                *error = name + " (" + shader.kind + "): " + message;
                return false;
            }
            variations->push_back(std::move(v));
        }
        return true;
    }
    *error = "no demo shader pack is named \"" + name + "\"";
    return false;
}

}  // namespace demo
