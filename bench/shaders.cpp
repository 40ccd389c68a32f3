// Translation speed of the ARB and GLSL translators over a corpus like the
// one the translators' tests render: every shader model, arithmetic, relative
// addressing, sincos, flow control and texture lookups with fix-ups. Both
// translators take the same shaders; the GLSL one marks the few instructions
// it does not translate (matrix macros, ps 1.x matrix lookups) and goes on.
#include "platform/shaders/GLSLTranslator.h"
#include "platform/shaders/ShaderTranslator.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

struct CorpusShader {
    const char* rows;
    QELTranslateFlags flags;
    QELSamplerTypeKey key;
};

const CorpusShader kCorpus[] = {
    {"vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\nm4x4 oPos, v0, c0\nmul oT0, v1, c4", 0, QEL::AllSamplerTypesMask()},
    {"vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmov a0.x, v1.x\nmov oT0, c[a0.x + 2]", 0, QEL::AllSamplerTypesMask()},
    {"vs_2_0\ndcl_position v0\ndcl_normal v1\ndcl_color0 v2\ndcl_texcoord0 v3\nm4x4 oPos, v0, c0\nm3x3 r0.xyz, v1, c4\nnrm r1.xyz, r0\n"
     "dp3 r2.x, r1, c8\nmax r2.x, r2.x, c9.x\nmul oD0, v2, r2.x\nmova a0.x, v3.z\nmad oT0, v3, c[a0.x + 10], c9\nsincos r3.xy, v3.x, c12, c13\nmov oT1.xy, r3",
        0x40, QEL::AllSamplerTypesMask()},
    {"vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nadd_sat r0, v1, c0\nlrp r1, c1.x, r0, c2\nexpp r1.z, c3.y\nlogp r1.w, c3.z\nmov oT0, r1",
        0x20, QEL::SetSamplerType(0, 2, 0)},
    {"ps_1_1\ndef c0, 0.25, 0.5, 0.75, 0.5\ntex t0\ntex t1\nmul_x2 r0, t0, v0\nsub r0.xy, r0, c1_bias\nmad r0, t1_bx2, r0, -c2\ncnd r0, r0.a, r0, v1",
        0, QEL::AllSamplerTypesMask()},
    {"ps_1_1\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3vspec t3, t0_bx2\nmul r0, t3, v0", 0, QEL::AllSamplerTypesMask()},
    {"ps_1_2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3", 0, QEL::AllSamplerTypesMask()},
    {"ps_1_3\ndef c0, 0.5, 0.25, 2, 1\ntexcoord t0\nmad_sat r0, t0, c0, v0", 0, QEL::AllSamplerTypesMask()},
    {"ps_1_4\ndef c0, 0.3, 0.6, 0.2, 0.9\ntexcrd r1.xyz, t0\ntexld r2, t1\nmov r1.w, c0.w\ncnd r0, r1, c0, r2", 0, QEL::AllSamplerTypesMask()},
    {"ps_2_0\ndcl t0\ndcl t1\ndcl_2d s0\ndcl_cube s1\ndcl_volume s2\ntexld r0, t0, s0\ntexldp r1, t1, s1\ntexld r2, t0, s2\n"
     "mad r0, r0, r1, r2\ncmp r3, r0, c0, c1\nlrp r4, c2.x, r3, r0\ndp2add r5, r4, c3, c3.z\nmul_sat oC0, r5, c4",
        0x40 | 0x80, QEL::AllSamplerTypesMask()},
    {"ps_2_0\ndcl t0\ndcl_2d s3\ntexld r0, t0, s3\nnrm r1, r0\npow r2.x, r1.x, c0.y\nrcp r2.y, r1.z\nsincos r3.xy, r2.x, c1, c2\nmov oC0, r3",
        0x20, QEL::SetSamplerType(3, 2, QEL::AllSamplerTypesMask())},
    {"ps_3_0\ndcl_texcoord0 v0\ndcl vPos.xy\ndcl_2d s0\ntexld r0, v0, s0\nmad r0.xy, vPos, c0, r0\nmov oC0, r0", 0, QEL::AllSamplerTypesMask()},
};

// The same shaders in shader model 3 with flow control, which only the GLSL
// translator takes on this machine.
const CorpusShader kModel3[] = {
    {"vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\ndcl_color0 o2\ndcl_fog o3\ndcl_2d s0\n"
     "texldl r0, v1, s0\nmov o0, v0\nmad o1, v1, c4, r0\nmov o2, c5\ndp4 o3.x, v0, c6", 0x40, QEL::AllSamplerTypesMask()},
    {"ps_3_0\ndefi i0, 4, 0, 1, 0\ndcl_texcoord0 v0\ndcl_color0 v1\ndcl vFace\ndcl_2d s0\nmov r1, c1\nrep i0\nadd r1, r1, c2\nendrep\n"
     "if_gt vFace, c0.x\ntexld r0, v0, s0\nelse\nmov r0, v1\nendif\nmad oC0, r0, r1, c3", 0, QEL::AllSamplerTypesMask()},
};

// Assembles the shaders with a constant table that names c0-c15, as the
// shader compiler would.
bool AssembleCorpus(const std::vector<CorpusShader>& shaders, std::vector<std::vector<uint32_t>>* corpus, benchmark::State& state)
{
    qo_test::ShaderAssembler assembler;
    assembler.AddFloatConstant("Constants", 0, 16);
    for (const CorpusShader& shader : shaders) {
        std::string error;
        corpus->emplace_back();
        if (!assembler.Assemble(shader.rows, &corpus->back(), &error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
    }
    return true;
}

// state.range(0): 1 GLSL, 0 ARB programs; range(1): 1 adds the shader model 3 shaders (GLSL only).
void BM_TranslateCorpus(benchmark::State& state)
{
    const bool glsl = state.range(0) != 0;
    std::vector<CorpusShader> shaders(std::begin(kCorpus), std::end(kCorpus));
    if (state.range(1))
        shaders.insert(shaders.end(), std::begin(kModel3), std::end(kModel3));
    std::vector<std::vector<uint32_t>> corpus;
    if (!AssembleCorpus(shaders, &corpus, state))
        return;
    const bool previous = QEL::SetGenerateGLSLDefault(glsl);
    size_t translated = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < corpus.size(); ++i) {
            QELSamplerTypeKey key = shaders[i].key;
            QELShaderSettings settings;
            char* text = QEL::TranslateShader(corpus[i].data(), corpus[i].size() * 4, shaders[i].flags, &key, &settings, nullptr, nullptr);
            if (!text) {
                state.SkipWithError(QEL::GetShaderTranslationErrorText());
                QEL::SetGenerateGLSLDefault(previous);
                return;
            }
            benchmark::DoNotOptimize(text);
            std::free(text);
            ++translated;
        }
    }
    QEL::SetGenerateGLSLDefault(previous);
    state.SetItemsProcessed(int64_t(translated));
    state.counters["shaders"] = double(corpus.size());
}
BENCHMARK(BM_TranslateCorpus)->ArgNames({"glsl", "model3"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

} // namespace
