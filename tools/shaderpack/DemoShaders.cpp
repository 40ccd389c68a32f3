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
    std::string rows;
    std::vector<Constant> constants;
    const char* flags = "U1";       // the variation's flags: "U1" the base, "U1z1" for depth-only drawing
    std::vector<const char*> samplers = {};   // s0, s1, ... in order
};

struct Pack {
    const char* name;
    std::vector<Shader> shaders;
};

// The fog factor of the world's vertex shaders, written to oFog as vertex
// fog: below shader model 3.0 the device blends the pixel shader's colour
// toward the fog colour by it (f C + (1 - f) fog colour), the fog states
// the frame sets for the scene's draws. r9.xyz holds the point's world
// position. The factor follows the renderer's fog type (fixed registers:
// c223 the type, c209 near, c210 far, c211 density, c208 the camera's
// position, c227 its viewing direction) with the fixed pipeline's formulas
// over the depth d along the view: exponential e^(-d density), quadratic
// e^(-(d density)^2), linear (far - d) / (far - near); no fog (type 0, or
// any other) gives 1. Each formula is taken less one and masked by its
// type, so that exactly one, or none, moves the factor away from 1; far -
// near is kept from 0, so that the linear one stays finite (a step) and
// never turns the mask's product into NaN.
const char* const kFogRows =
    " def c190, 1.442695, 0.5, 1, 0.0001    ; log2(e), half, one, the least far - near\n"
    " def c191, 1, 2, 3, 0                  ; the fog types exponential, quadratic, linear\n"
    " add r5.xyz, r9, -c208\n"
    " dp3 r5.x, r5, c227                    ; d\n"
    " mul r5.y, r5.x, c211.x                ; d density\n"
    " mul r5.z, r5.y, r5.y\n"
    " mul r5.yz, r5, -c190.x\n"
    " exp r6.x, r5.y                        ; exponential\n"
    " exp r6.y, r5.z                        ; quadratic\n"
    " add r7.x, c210.x, -r5.x\n"
    " add r7.y, c210.x, -c209.x\n"
    " max r7.y, r7.y, c190.w\n"
    " rcp r7.y, r7.y\n"
    " mul r6.z, r7.x, r7.y                  ; linear\n"
    " add r6.xyz, r6, -c190.z\n"
    " add r8.xyz, c223.x, -c191\n"
    " abs r8.xyz, r8\n"
    " slt r8.xyz, r8, c190.y                ; 1 for the fog type in use\n"
    " dp3 r6.x, r6, r8\n"
    " add oFog, r6.x, c190.z\n";

// The lit vertex shader: a fixed key light above and behind the viewer of
// the demo's room plus a quarter of ambient, the shade in texture coordinate 0.
const std::string kLitVertex = std::string(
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
    " mov oT0, r2.x                          ; unclamped: the tint scales it\n"
    " m4x3 r9.xyz, v0, c4\n") + kFogRows;

// The tint shaded by the vertex light. Every demo pixel shader that draws a
// lit surface gives out its alpha times gFade, the item's fade (its
// entity's alpha times the view's distance fade), which the renderer blends
// by when it is below 1.
const char* const kTintPixel =
    "ps_2_0\n"
    " dcl t0\n"
    " mul r0.xyz, c0, t0.x\n"
    " mul r0.w, c0.w, c1.x\n"
    " mov oC0, r0";

// Position for the rasteriser; the texture coordinates in t0, the world
// position and normal for the pixel shader's lights in t1 and t2, and in t3
// the point's place on the screen before the division by w: u = (x + w) / 2,
// v = (w - y) / 2, counted from the top left as the screen-space shadow
// mask is.
const std::string kWorldVertex = std::string(
    "vs_2_0\n"
    " def c8, 0.5, -0.5, 0, 0\n"
    " dcl_position v0\n"
    " dcl_normal v1\n"
    " dcl_texcoord0 v2\n"
    " m4x4 r0, v0, c0\n"
    " mov oPos, r0\n"
    " m4x3 r9.xyz, v0, c4\n"
    " mov oT1.xyz, r9\n"
    " m3x3 oT2.xyz, v1, c4\n"
    " mov oT0.xy, v2\n"
    " mul r1.xy, r0, c8\n"
    " mad oT3.xy, r0.w, c8.x, r1\n"
    " mov oT3.zw, r0.w\n") + kFogRows;

// The lit pixel shaders: the surface colour lit by the item's first four
// shader lights plus a fifth of ambient. The renderer packs the lights four
// to a register: positions x, y and z in c1, c3, c5, colours r, g and b in
// c7, c9, c11, the fall-off vector's components in c13, c15, c17, c19 (-3, 2,
// fall-off start, 1 / (range - start)), and the shadow channel masks'
// components in c21, c23, c25, c27; the odd registers between hold lights
// 4-7, which these shaders leave out. Each light adds
// colour x max(N.L, 0) x f x s with u = clamp((distance - start) / (range -
// start), 0, 1), f = 1 + u^2 (2u - 3) and s = 1 - sum over the mask's
// channels of the light's channel weight x (1 - the mask's channel): the
// screen-space shadow mask (s0) is 1 where a shadowed light reaches the
// point and 0 in its shadow, in the channel the shadow set-up gave it. A
// light of colour 0 (an empty slot) adds nothing; a light that casts no
// shadow has no channel weight. The surface colour ends up in r10.
const char* const kLitPixelLights =
    " def c30, 0.2, 0, 1, 0                ; ambient, zero, one\n"
    " dcl t1\n"
    " dcl t2\n"
    " dcl t3\n"
    " dcl_2d s0\n"
    " rcp r0.w, t3.w\n"
    " mul r0.xy, t3, r0.w\n"
    " texld r11, r0, s0                    ; the shadow mask\n"
    " sub r11, c30.z, r11\n"
    " mul r12, c21, r11.x\n"
    " mad r12, c23, r11.y, r12\n"
    " mad r12, c25, r11.z, r12\n"
    " mad r12, c27, r11.w, r12\n"
    " sub r12, c30.z, r12\n"
    " max r12, r12, c30.y                  ; s\n"
    " nrm r0.xyz, t2\n"
    " sub r1, c1, t1.x                     ; from the point to each light\n"
    " sub r2, c3, t1.y\n"
    " sub r3, c5, t1.z\n"
    " mul r4, r1, r1\n"
    " mad r4, r2, r2, r4\n"
    " mad r4, r3, r3, r4                   ; squared distances\n"
    " rsq r5.x, r4.x\n"
    " rsq r5.y, r4.y\n"
    " rsq r5.z, r4.z\n"
    " rsq r5.w, r4.w\n"
    " mul r6, r1, r0.x\n"
    " mad r6, r2, r0.y, r6\n"
    " mad r6, r3, r0.z, r6\n"
    " mul r6, r6, r5\n"
    " max r6, r6, c30.y                    ; N.L\n"
    " mul r7, r4, r5                       ; distances\n"
    " sub r7, r7, c17\n"
    " mul_sat r7, r7, c19                  ; u\n"
    " mad r8, r7, c15, c13\n"
    " mul r9, r7, r7\n"
    " mad r8, r9, r8, c30.z                ; f\n"
    " max r8, r8, c30.y\n"
    " mul r6, r6, r8\n"
    " mul r6, r6, r12\n"
    " dp4 r10.x, r6, c7\n"
    " dp4 r10.y, r6, c9\n"
    " dp4 r10.z, r6, c11\n"
    " add r10.xyz, r10, c30.x\n";

// The tint, lit.
const std::string kLitPixel = std::string("ps_2_0\n") + kLitPixelLights +
                              " mul r10.xyz, r10, c0\n"
                              " mul r10.w, c0.w, c29.x\n"
                              " mov oC0, r10";

// The tint times the material's texture (s1) at the texture coordinates, lit.
const std::string kLitTexturedPixel = std::string("ps_2_0\n dcl t0\n dcl_2d s1\n") + kLitPixelLights +
                                      " texld r1, t0, s1\n"
                                      " mul r1, r1, c0\n"
                                      " mul r10.xyz, r10, r1\n"
                                      " mul r10.w, r1.w, c29.x\n"
                                      " mov oC0, r10";

// The depth passes' vertex shader, also every pack's 'z' variation (the one
// an item drawn depth-only asks for): the position, and its projected z and
// w in texture coordinate 0 for the depth pixel shader.
const char* const kDepthVertex =
    "vs_2_0\n"
    " dcl_position v0\n"
    " m4x4 r0, v0, c0\n"
    " mov oPos, r0\n"
    " mov oT0.xy, r0.zw";

// Skinning: the vertex's one bone (its first blend index) moves the position
// into r3 and the normal into r4 with the bone's 4 x 3 matrix, three
// registers of gBones from c12 on (rows of the transposed matrix, the
// translation in w). The demo's skinned models bind each vertex to one bone.
const char* const kSkinnedPrefix =
    "vs_2_0\n"
    " def c8, 0.5, -0.5, 0, 0\n"
    " def c9, 3, 1, 0, 0\n"
    " dcl_position v0\n"
    " dcl_normal v1\n"
    " dcl_texcoord0 v2\n"
    " dcl_blendindices v3\n"
    " mul r2.x, v3.x, c9.x\n"
    " mova a0.x, r2.x\n"
    " dp4 r3.x, v0, c[a0.x + 12]\n"
    " dp4 r3.y, v0, c[a0.x + 13]\n"
    " dp4 r3.z, v0, c[a0.x + 14]\n"
    " mov r3.w, c9.y\n"
    " dp3 r4.x, v1, c[a0.x + 12]\n"
    " dp3 r4.y, v1, c[a0.x + 13]\n"
    " dp3 r4.z, v1, c[a0.x + 14]\n"
    " m4x4 r0, r3, c0\n"
    " mov oPos, r0\n";

// kWorldVertex for a skinned item: its 's' variation.
const std::string kSkinnedWorldVertex = std::string(kSkinnedPrefix) +
                                        " m4x3 r9.xyz, r3, c4\n"
                                        " mov oT1.xyz, r9\n"
                                        " m3x3 oT2.xyz, r4, c4\n"
                                        " mov oT0.xy, v2\n"
                                        " mul r1.xy, r0, c8\n"
                                        " mad oT3.xy, r0.w, c8.x, r1\n"
                                        " mov oT3.zw, r0.w\n" + kFogRows;

// kDepthVertex for a skinned item drawn depth-only: its 's' and 'z' variation.
const std::string kSkinnedDepthVertex = std::string(kSkinnedPrefix) + " mov oT0.xy, r0.zw";

// The depth the device tests, z / w, divided per pixel (interpolated z / w
// would be wrong across a surface in perspective), in every channel: the
// depth pre-pass keeps red in "[DepthTex]", the shadow passes in
// "[ShadowMap]". Depths are reversed, so nearer is larger and the cleared 0
// is farthest.
const char* const kDepthPixel =
    "ps_2_0\n"
    " dcl t0\n"
    " rcp r0.x, t0.y\n"
    " mul r0, t0.x, r0.x\n"
    " mov oC0, r0";

// A destructible object's vertices: its position and the point one normal
// along it hold the weights of their tet's first three corners (the fourth
// is one less their sum), and the tet slot (position 2) its place in the
// object's tet texture: the integer part is 8 (t mod 8) + 1, the column of
// the tet's first texel in 64ths, the fraction the row's texel centre. The
// tet's x, y and z of its four corners are three texels side by side (s0,
// vertex sampler 0), already in world space, so the world-to-projection
// matrix of the view (c10-c13) alone places the point. kPositionFromTets
// leaves the world position in r5 and its projection in r8.
const char* const kPositionFromTets =
    "vs_3_0\n"
    " def c8, 0.015625, 0.03125, 1, 0         ; a 64th, a texel, one, zero\n"
    " def c9, 0.5, -0.5, 0, 0\n"
    " dcl_position v0\n"
    " dcl_normal v1\n"
    " dcl_texcoord0 v2\n"
    " dcl_position2 v3\n"
    " dcl_2d s0\n"
    " dcl_position o0\n"
    " dcl_texcoord0 o1\n"
    " dcl_texcoord1 o2\n"
    " dcl_texcoord2 o3\n"
    " dcl_texcoord3 o4\n"
    " frc r0.y, v3.x\n"
    " add r0.x, v3.x, -r0.y\n"
    " mul r0.x, r0.x, c8.x\n"
    " mov r0.zw, c8.w\n"
    " texldl r1, r0, s0                      ; x of the four corners\n"
    " add r0.x, r0.x, c8.y\n"
    " texldl r2, r0, s0                      ; y\n"
    " add r0.x, r0.x, c8.y\n"
    " texldl r3, r0, s0                      ; z\n"
    " mov r4.xyz, v0\n"
    " dp3 r4.w, v0, c8.z\n"
    " add r4.w, c8.z, -r4.w\n"
    " dp4 r5.x, r1, r4\n"
    " dp4 r5.y, r2, r4\n"
    " dp4 r5.z, r3, r4\n"
    " mov r5.w, c8.z\n"
    " m4x4 r8, r5, c10\n"
    " mov o0, r8\n";

// kWorldVertex for a destructible object: its 'd' variation. The normal is
// the difference of the two points the weights give.
const std::string kTetWorldVertex = std::string(kPositionFromTets) +
                                    " mov r6.xyz, v1\n"
                                    " dp3 r6.w, v1, c8.z\n"
                                    " add r6.w, c8.z, -r6.w\n"
                                    " dp4 r7.x, r1, r6\n"
                                    " dp4 r7.y, r2, r6\n"
                                    " dp4 r7.z, r3, r6\n"
                                    " add r7.xyz, r7, -r5\n"
                                    " mov o1.xy, v2\n"
                                    " mov o2.xyz, r5\n"
                                    " mov o3.xyz, r7\n"
                                    " mul r9.xy, r8, c9\n"
                                    " mad o4.xy, r8.w, c9.x, r9\n"
                                    " mov o4.zw, r8.w";

// kDepthVertex for a destructible object drawn depth-only: its 'd' and 'z' variation.
const std::string kTetDepthVertex = std::string(kPositionFromTets) + " mov o1.xy, r8.zw";

const std::vector<Constant> kViewTransform = {{"gWorldToProjection", 10, 4}};
const std::vector<Constant> kTransforms = {{"gLocalToProjection", 0, 4}, {"gLocalToWorld", 4, 4}};
const std::vector<Constant> kLitConstants = {{"gTint", 0, 1},
                                             {"gSpotLightPos", 1, 6},
                                             {"gSpotLightColor", 7, 6},
                                             {"gSpotLightAtten", 13, 8},
                                             {"gSpotLightShadMask", 21, 8},
                                             {"gFade", 29, 1}};

constexpr uint16_t kSkinnedBones = 12;  // palette entries the skinned shaders take
const std::vector<Constant> kSkinnedTransforms = {
    {"gLocalToProjection", 0, 4}, {"gLocalToWorld", 4, 4}, {"gBones", 12, 3 * kSkinnedBones}};

const std::vector<Pack>& Packs()
{
    static const Shader depthVertex{'v', kDepthVertex, {{"gLocalToProjection", 0, 4}}};
    static const Shader depthOnly{'v', kDepthVertex, {{"gLocalToProjection", 0, 4}}, "U1z1"};
    static const std::vector<Pack> packs = {
        {"Default", {{'v', kLitVertex, kTransforms}, depthOnly, {'p', kTintPixel, {{"gTint", 0, 1}, {"gFade", 1, 1}}}}},
        {"Lit",
         {{'v', kWorldVertex, kTransforms},
          depthOnly,
          {'v', kSkinnedWorldVertex, kSkinnedTransforms, "U1s1"},
          {'v', kSkinnedDepthVertex, kSkinnedTransforms, "U1s1z1"},
          {'v', kTetWorldVertex, kViewTransform, "U1d1", {"DMMExtras"}},
          {'v', kTetDepthVertex, kViewTransform, "U1d1z1", {"DMMExtras"}},
          {'p', kLitPixel, kLitConstants, "U1", {"gSamShadowMap"}}}},
        {"LitTextured",
         {{'v', kWorldVertex, kTransforms}, depthOnly,
          {'p', kLitTexturedPixel, kLitConstants, "U1", {"gSamShadowMap", "gSamDiffuse"}}}},
        {"ZPass", {depthVertex, {'p', kDepthPixel, {}}}},
        {"ZOut", {depthVertex, {'p', kDepthPixel, {}}}},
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
            for (size_t i = 0; i < shader.samplers.size(); ++i)
                assembler.AddSampler(shader.samplers[i], uint16_t(i));
            shaderpack::Variation v;
            v.kind = shader.kind;
            v.flags = shader.flags;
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
