// Translation speed of the ARB and GLSL translators over a corpus of vertex
// and pixel shaders of every version, written as assembly rows and built
// into bytecode by the tests' assembler: arithmetic, relative addressing,
// loops and branches, texture lookups with fix-ups, every register kind,
// with and without a constant table. Each template is instantiated eight
// times with other registers, samplers and translation flags.
//
// Both translators take every shader; what a path refuses (a branch in an ARB
// program, a derivative) counts as a translation all the same, and the
// "accepted" counter says how many of the corpus each path took.
#include "platform/shaders/GLSLTranslator.h"
#include "platform/shaders/ShaderTranslator.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Rows with "{A}" (a register number 0-7), "{B}" (8-15), "{S}" (a sampler
// 0-3) and "{N}" (a count 1-4) filled per instance.
struct Template {
    const char* rows;
    QELTranslateFlags flags; // 0x40 is moved to the instance's sampler
};

const Template kTemplates[] = {
    // Vertex shaders.
    {"vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\nm4x4 oPos, v0, c{A}\nmul oT0, v1, c{B}\nmov oD0, c{B}", 0},
    {"vs_1_1\ndcl_position v0\ndcl_normal v1\ndcl_blendindices v2\nmov a0.x, v2.x\nm4x3 r0.xyz, v0, c[a0.x + 20]\nmov r0.w, c{A}.w\n"
     "m4x4 oPos, r0, c{B}\ndp3 r1.x, v1, c{A}\nmax r1.x, r1.x, c{B}.y\nmul oD0, r1.x, c{A}\nmov oFog, r1.x", 0},
    {"vs_2_0\ndcl_position v0\ndcl_normal v1\ndcl_color0 v2\ndcl_texcoord0 v3\nm4x4 oPos, v0, c0\nm3x3 r0.xyz, v1, c{A}\nnrm r1.xyz, r0\n"
     "dp3 r2.x, r1, c{B}\nmax r2.x, r2.x, c9.x\nmul oD0, v2, r2.x\nmova a0.x, v3.z\nmad oT0, v3, c[a0.x + 10], c9\nsincos r3.xy, v3.x, c12, c13\nmov oT1.xy, r3",
        0x40},
    {"vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nadd_sat r0, v1, c{A}\nlrp r1, c{B}.x, r0, c2\nexpp r1.z, c3.y\nlogp r1.w, c3.z\n"
     "frc r2, v1\nslt r3, r2, c{A}\nsge r4, r2, c{B}\nadd r2, r3, r4\nmin r2, r2, r1\nrsq r2.w, r2.x\nmov oT0, r1\nmov oT1, r2", 0x20},
    {"vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\ndefi i0, {N}, 0, 1, 0\ndef c{B}, 0.5, 0.25, 1, 0\nmov oPos, v0\nmov r0, v1\n"
     "rep i0\nmad r0, r0, c{B}, c{A}\nendrep\nsgn r1, r0, r2, r3\nlit r4, r0\ndst r5, r0, r1\ncrs r6.xyz, r0, r1\nmov oT0, r0\nmov oT1, r4\nmov oT2, r5\nmov oT3.xyz, r6",
        0},
    {"vs_2_x\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nif_gt v1.x, c{A}.x\nmov r0, c{B}\nelse\nmov r0, v1\nendif\nmov oT0, r0", 0},
    {"vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_normal v2\ndcl_position o0\ndcl_texcoord0 o1\ndcl_color0 o2\ndcl_fog o3\ndcl_normal o4\n"
     "defi i0, {N}, 2, 1, 0\nmov r0, c0\nloop aL, i0\nadd r0, r0, c{A}[aL]\nendloop\nm4x4 o0, v0, c{B}\nmad o1, v1, r0, c{A}\nmov o2, c5\n"
     "dp4 o3.x, v0, c6\nnrm o4.xyz, v2", 0x40},
    {"vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\ndcl_2d s{S}\ntexldl r0, v1, s{S}\nmov o0, v0\nmad o1, v1, c{A}, r0", 0},
    // Pixel shaders 1.x.
    {"ps_1_1\ndef c0, 0.25, 0.5, 0.75, 0.5\ntex t0\ntex t1\nmul_x2 r0, t0, v0\nsub r0.xy, r0, c{A}_bias\nmad r0, t1_bx2, r0, -c{A}\n"
     "cnd r0, r0.a, r0, v1", 0},
    {"ps_1_1\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3vspec t3, t0_bx2\nmul r0, t3, v0\nadd r0, r0, 1-c{A}", 0},
    {"ps_1_2\ntex t0\ntexbem t1, t0\ntexkill t2\ndp3_sat r1, t1_bx2, v0_bx2\nmul r0, r1, c{A}\nlrp r0, v1.a, r0, t1", 0},
    {"ps_1_3\ndef c0, 0.5, 0.25, 2, 1\ntexcoord t0\ntex t1\nmad_sat r0, t0, c0, v0\nmul_x4 r1, t1, c{A}\nadd_d2 r0, r0, r1", 0},
    {"ps_1_4\ndef c0, 0.3, 0.6, 0.2, 0.9\ntexcrd r1.xyz, t0\ntexld r2, t1\nmov r1.w, c0.w\ncnd r0, r1, c0, r2\ncmp r0, r0, c{A}, r2", 0},
    // Pixel shaders 2.0 and up.
    {"ps_2_0\ndcl t0\ndcl t1\ndcl_2d s0\ndcl_cube s1\ndcl_volume s2\ntexld r0, t0, s0\ntexldp r1, t1, s1\ntexld r2, t0, s2\n"
     "mad r0, r0, r1, r2\ncmp r3, r0, c{A}, c1\nlrp r4, c2.x, r3, r0\ndp2add r5, r4, c3, c3.z\nmul_sat oC0, r5, c{B}",
        0x40},
    {"ps_2_0\ndcl t0\ndcl_2d s{S}\ntexld r0, t0, s{S}\nnrm r1, r0\npow r2.x, r1.x, c{A}.y\nrcp r2.y, r1.z\nsincos r3.xy, r2.x, c1, c2\n"
     "texkill t0\nmov oC0, r3", 0x20},
    {"ps_2_0\ndcl t0\ndcl v0\ndcl_2d s{S}\ntexldb r0, t0, s{S}\nabs r1, r0\nmax r1, r1, v0\nexp r2.x, r1.x\nlog r2.y, r1.y\nrsq r2.z, r1.z\n"
     "frc r2.w, r1.w\nmul oC0, r2, c{B}\nmov oDepth, r1.x", 0},
    {"ps_2_x\ndcl t0\ndcl_2d s0\ndefi i0, {N}, 0, 0, 0\nmov r0, c{A}\nrep i0\nadd r0, r0, c{B}\nendrep\ntexld r1, t0, s0\nmul oC0, r0, r1", 0},
    {"ps_3_0\ndefi i0, {N}, 0, 1, 0\ndcl_texcoord0 v0\ndcl_color0 v1\ndcl vFace\ndcl_2d s0\nmov r1, c1\nrep i0\nadd r1, r1, c2\nendrep\n"
     "if_gt vFace, c{A}.x\ntexld r0, v0, s0\nelse\nmov r0, v1\nendif\nmad oC0, r0, r1, c3", 0},
    {"ps_3_0\ndcl_texcoord0 v0\ndcl_normal v1\ndcl vPos.xy\ndcl_2d s{S}\ntexld r0, v0, s{S}\nmad r0.xy, vPos, c{A}, r0\ndsx r1, v1\ndsy r2, v1\n"
     "add r1, r1, r2\nloop aL, i0\nbreak_ge r0.x, c{B}.x\nadd r0, r0, c0[aL]\nendloop\nadd oC0, r0, r1", 0},
    {"ps_3_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl_2d s{S}\ndcl_cube s3\ntexldl r0, v0, s{S}\ntexld r1, v1, s3\nmul r0, r0, r1\nmov oC0, r0\nmov oC1, r1", 0x80},
};

std::string Instantiate(const char* rows, int instance)
{
    std::string text = rows;
    const std::string fills[4][2] = {{"{A}", std::to_string(instance % 8)},
                                     {"{B}", std::to_string(8 + (instance * 3) % 8)},
                                     {"{S}", std::to_string(instance % 3)},
                                     {"{N}", std::to_string(1 + instance % 4)}};
    for (const auto& [mark, value] : fills)
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), value);
    return text;
}

struct CorpusShader {
    std::vector<uint32_t> tokens;
    QELTranslateFlags flags;
    QELSamplerTypeKey key;
};

// Eight instances of every template; the even ones carry a constant table
// that names c0-c31, as the shader compiler would, the odd ones none.
bool BuildCorpus(std::vector<CorpusShader>* corpus, benchmark::State& state)
{
    qo_test::ShaderAssembler named;
    named.AddFloatConstant("Constants", 0, 32);
    const qo_test::ShaderAssembler bare;
    for (const Template& t : kTemplates) {
        for (int instance = 0; instance < 8; ++instance) {
            CorpusShader shader;
            shader.flags = t.flags & ~0x40u;
            if (t.flags & 0x40)
                shader.flags |= 0x40u << (instance % 3);
            shader.key = instance % 2 ? QEL::AllSamplerTypesMask() : QEL::SetSamplerType(instance % 3, 2, QEL::AllSamplerTypesMask());
            std::string error;
            const std::string rows = Instantiate(t.rows, instance);
            if (!(instance % 2 ? bare : named).Assemble(rows, &shader.tokens, &error)) {
                state.SkipWithError((error + "\n" + rows).c_str());
                return false;
            }
            corpus->push_back(std::move(shader));
        }
    }
    return true;
}

// state.range(0): 1 GLSL, 0 ARB programs.
void BM_TranslateCorpus(benchmark::State& state)
{
    const bool glsl = state.range(0) != 0;
    std::vector<CorpusShader> corpus;
    if (!BuildCorpus(&corpus, state))
        return;
    const bool previous = QEL::SetGenerateGLSLDefault(glsl);
    // QO_BENCH_REFUSALS=1 lists what the path refuses, once.
    if (std::getenv("QO_BENCH_REFUSALS")) {
        for (size_t i = 0; i < corpus.size(); ++i) {
            QELSamplerTypeKey key = corpus[i].key;
            char* text = QEL::TranslateShader(corpus[i].tokens.data(), corpus[i].tokens.size() * 4, corpus[i].flags, &key, nullptr, nullptr, nullptr);
            if (!text || std::strstr(text, "QEL_VUROR_COMPILE_ERROR"))
                std::fprintf(stderr, "%s template %zu instance %zu: %s", glsl ? "GLSL" : "ARB", i / 8, i % 8, QEL::GetShaderTranslationErrorText());
            std::free(text);
        }
    }
    size_t translated = 0, accepted = 0;
    for (auto _ : state) {
        accepted = 0;
        for (const CorpusShader& shader : corpus) {
            QELSamplerTypeKey key = shader.key;
            QELShaderSettings settings;
            char* text = QEL::TranslateShader(shader.tokens.data(), shader.tokens.size() * 4, shader.flags, &key, &settings, nullptr, nullptr);
            // GLSL marks what it cannot translate in text that does not compile.
            if (text && !std::strstr(text, "QEL_VUROR_COMPILE_ERROR"))
                ++accepted;
            benchmark::DoNotOptimize(text);
            std::free(text);
            ++translated;
        }
    }
    QEL::SetGenerateGLSLDefault(previous);
    state.SetItemsProcessed(int64_t(translated));
    state.counters["shaders"] = double(corpus.size());
    state.counters["accepted"] = double(accepted);
}
BENCHMARK(BM_TranslateCorpus)->ArgNames({"glsl"})->Arg(0)->Arg(1);

} // namespace
