// Damaged bytecode handed to both translators: every truncation and every
// byte of five shaders flipped in turn. Each copy lies in a heap block of
// exactly its length, so that a read past it shows under AddressSanitizer.
// A translation either answers text or refuses with a message; a truncated
// shader, which has lost its end token, is always refused.
#include "TranslateHelpers.h"

#include "platform/shaders/GLSLTranslator.h"
#include "tests/support/Mutator.h"

#include <cstring>
#include <memory>

namespace {

using namespace shader_tests;

struct Damaged {
    std::unique_ptr<uint8_t[]> bytes;
    size_t length;
};

Damaged Copy(const std::vector<uint32_t>& tokens, size_t length)
{
    Damaged d {std::make_unique<uint8_t[]>(length ? length : 1), length};
    std::memcpy(d.bytes.get(), tokens.data(), length);
    return d;
}

// Null with a message, or text; never a crash. Answers whether text came back.
bool TranslateBoth(const Damaged& d, const std::string& what)
{
    bool translated = false;
    for (const bool glsl : {false, true}) {
        const ScopedGLSL mode(glsl);
        QELSamplerTypeKey key = QEL::AllSamplerTypesMask();
        QELShaderSettings settings;
        char* text = QEL::TranslateShader(reinterpret_cast<const uint32_t*>(d.bytes.get()), d.length, 0x40, &key, &settings, nullptr, nullptr);
        if (text) {
            translated = true;
            std::free(text);
        } else {
            EXPECT_STRNE(QEL::GetShaderTranslationErrorText(), "") << what << (glsl ? " (GLSL)" : " (ARB)");
        }
    }
    return translated;
}

std::vector<std::vector<uint32_t>> FiveShaders()
{
    return {
        Assemble("vs_1_1\ndcl_position v0\ndcl_normal v1\nmov a0.x, v1.x\nm4x4 oPos, v0, c[a0.x + 4]\ndp3 r0, v1, c2\nmax oD0, r0, c3\nmov oFog, r0.x",
            {{0, 8}}),
        Assemble("vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\ndcl_normal o2\ndefi i0, 3, 1, 1, 0\nmov r0, c0\n"
                 "loop aL, i0\nadd r0, r0, c1[aL]\nendloop\nmov o0, v0\nmov o1, r0\nsgn o2, v1"),
        Assemble("ps_1_1\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3vspec t3, t0_bx2\ntexbem t3, t0\ncnd r0, r0.a, t3, v0"),
        Assemble("ps_2_0\ndcl t0\ndcl_2d s0\ndcl_cube s1\ndef c0, 1, 0.5, 0.25, 0\ntexld r0, t0, s0\ntexldp r1, t0, s1\nmad r0, r0, r1, c0\n"
                 "texkill t0\nmov oC0, r0",
            {{1, 2}}),
        Assemble("ps_3_0\ndcl_texcoord0 v0\ndcl vPos.xy\ndcl_2d s0\ndefi i0, 2, 0, 1, 0\nmov r0, c0\nrep i0\nif_gt v0.x, c1.x\ntexld r1, v0, s0\n"
                 "add r0, r0, r1\nelse\nbreak\nendif\nsetp_lt p0.x, r0.x, c2.x\nbreakp !p0.x\nendrep\ndsx r2, vPos\n(p0.x) add r0.xy, r0, r2\n(!p0) texkill r0\n"
                 "add oC0, r0, r2"),
    };
}

TEST(TranslatorFuzz, EveryTruncationIsRefusedWithAMessage)
{
    for (const std::vector<uint32_t>& shader : FiveShaders()) {
        ASSERT_FALSE(shader.empty());
        for (size_t length = 0; length < shader.size() * 4; ++length) {
            const Damaged d = Copy(shader, length);
            EXPECT_FALSE(TranslateBoth(d, "cut to " + std::to_string(length) + " bytes")) << length;
        }
    }
}

TEST(TranslatorFuzz, AFlippedByteAnywhereIsTranslatedOrRefusedWithAMessage)
{
    size_t refused = 0, total = 0;
    for (const std::vector<uint32_t>& shader : FiveShaders()) {
        const size_t length = shader.size() * 4;
        for (size_t at = 0; at < length; ++at) {
            Damaged d = Copy(shader, length);
            d.bytes[at] ^= 0xFF;
            refused += TranslateBoth(d, "byte " + std::to_string(at) + " flipped") ? 0 : 1;
            ++total;
        }
    }
    // Flips of the version token, opcodes and register types are refused.
    EXPECT_GT(refused, 0u);
    EXPECT_LT(refused, total);
}

TEST(TranslatorFuzz, SharedMutatorCopiesOfTheTestShadersAreTranslatedOrRefusedWithAMessage)
{
    // The five above and shaders whose paths damage reaches otherwise:
    // co-issue, loops counted near the integer limits, infinite and NaN
    // constants, a projected texbem's stage, several colour outputs.
    std::vector<std::vector<uint32_t>> seeds = FiveShaders();
    for (const char* rows :
         {"ps_1_1\ndef c0, 0.1, 0.2, 0.3, 0.7\ndef c1, 2, -3, 0.6, 0.8\ntex t0\nmov r0, c0\nmov r0.rgb, t0\n+cnd r0.a, r0.a, c1, c0\ntexbem t1, t0",
          "ps_3_0\ndefi i0, 3, 2147483647, 2147483647, 0\ndef c0, inf, -inf, nan, 1e-40\nmov r0, c0\nloop aL, i0\nadd r0, r0, c1[aL]\nendloop\n"
          "mov oC0, r0\nmov oC1, c0\nmov oDepth, r0.x",
          "vs_2_0\ndcl_position v0\ndefi i0, 255, 0, 0, 0\nmov r0, c0\nrep i0\nadd r0, r0, c1\nendrep\nmov oPos, v0\nmov oT0.xy, r0\nmov oD0, r0",
          "ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\ntexkill r0\nmov oC0, r0\nmov oC3, t0"})
        seeds.push_back(Assemble(rows));
    size_t translated = 0, total = 0;
    for (size_t s = 0; s < seeds.size(); ++s) {
        ASSERT_FALSE(seeds[s].empty()) << s;
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(seeds[s].data()), seeds[s].size() * 4);
        const Mutate::Mutator mutator(bytes, s);
        total += mutator.ForEach(400, [&](const Mutate::Copy& c) {
            Damaged d {std::make_unique<uint8_t[]>(c.size() ? c.size() : 1), c.size()};
            std::memcpy(d.bytes.get(), c.data(), c.size());
            translated += TranslateBoth(d, "seed " + std::to_string(s) + ", " + c.what()) ? 1 : 0;
        });
    }
    EXPECT_GT(translated, 0u);
    EXPECT_LT(translated, total);
}

} // namespace
