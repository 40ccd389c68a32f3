// Shared by the translator's tests: assemble rows and translate them.
#pragma once

#include "platform/shell/RendererSettings.h"
#include "platform/shaders/ShaderTranslator.h"
#include "tests/support/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace shader_tests {

// Outcome of one translation, copied into owned strings so that it outlives the translator's own
// buffers.
struct Translation {
    std::optional<std::string> program; // empty when the translator answered null
    std::string errors;
    // Filled in by the translator through a pointer.
    QELShaderSettings settings;
    // The caller's key as the translator left it, or 0 when no key was passed.
    QELSamplerTypeKey key = 0;
};

// Chooses ARB programs or GLSL for the duration of a scope.
class ScopedGLSL {
public:
    // The setter hands back the value it replaces, which lets scopes nest: each restores what it
    // found. A copy would restore it a second time, hence the deleted copying.
    explicit ScopedGLSL(bool on) : previous_(QEL::SetGenerateGLSLDefault(on)) {}
    ~ScopedGLSL() { QEL::SetGenerateGLSLDefault(previous_); }
    ScopedGLSL(const ScopedGLSL&) = delete;
    ScopedGLSL& operator=(const ScopedGLSL&) = delete;

private:
    bool previous_;
};

// Runs one translation with or without a sampler key. Without one the translator gets a null
// pointer, which is a different case from a key with every type set.
inline Translation TranslateTokens(const std::vector<uint32_t>& tokens, QELTranslateFlags flags = 0,
    std::optional<QELSamplerTypeKey> key = std::nullopt, bool glsl = false)
{
    const ScopedGLSL mode(glsl);
    Translation t;
    t.key = key.value_or(QEL::AllSamplerTypesMask());
    // The length is in bytes, four per token. The returned text is released with free, so it is
    // copied first.
    char* text = QEL::TranslateShader(tokens.data(), tokens.size() * 4, flags, key ? &t.key : nullptr, &t.settings, nullptr, nullptr);
    if (!key)
        t.key = 0;
    if (text) {
        t.program = std::string(text);
        std::free(text);
    }
    t.errors = QEL::GetShaderTranslationErrorText();
    return t;
}

// Float constants of the constant table: first register and count.
using FloatConstants = std::vector<std::pair<uint16_t, uint16_t>>;

// Turns assembly rows into tokens. Each table entry becomes a named constant, so {4, 2} is k4
// covering registers 4 and 5. A row that fails to assemble is reported as a test failure, but the
// function still returns and the test goes on.
inline std::vector<uint32_t> Assemble(const std::string& rows, const FloatConstants& table = {})
{
    qo_test::ShaderAssembler assembler;
    for (const auto& [first, count] : table)
        assembler.AddFloatConstant("k" + std::to_string(first), first, count);
    std::string error;
    std::vector<uint32_t> tokens;
    EXPECT_TRUE(assembler.Assemble(rows, &tokens, &error)) << error << "\n" << rows;
    return tokens;
}

inline Translation Translate(const std::string& rows, QELTranslateFlags flags = 0, std::optional<QELSamplerTypeKey> key = std::nullopt,
    const FloatConstants& table = {})
{
    return TranslateTokens(Assemble(rows, table), flags, key);
}

inline Translation TranslateGLSL(const std::string& rows, QELTranslateFlags flags = 0, std::optional<QELSamplerTypeKey> key = std::nullopt,
    const FloatConstants& table = {})
{
    return TranslateTokens(Assemble(rows, table), flags, key, true);
}

// Injects a capability record for the duration of a test.
class ScopedCaps {
public:
    explicit ScopedCaps(const QELTranslatorCaps& caps) { QEL::SetShaderTranslatorCaps(&caps); }
    // Passes null instead of the earlier record, so unlike ScopedGLSL an inner scope does not
    // bring back the outer one's record.
    ~ScopedCaps() { QEL::SetShaderTranslatorCaps(nullptr); }
};

// A refused translation contains nothing, so a check that some text is absent also passes when
// there is no program; test the program itself as well.
inline bool Contains(const std::optional<std::string>& text, const std::string& part)
{
    return text && text->find(part) != std::string::npos;
}

} // namespace shader_tests
