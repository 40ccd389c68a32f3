// Shared by the translator's tests: assemble rows and translate them.
#pragma once

#include "platform/shaders/ShaderTranslator.h"
#include "tests/support/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace shader_tests {

struct Translation {
    std::optional<std::string> program; // empty when the translator answered null
    std::string errors;
    QELShaderSettings settings;
    QELSamplerTypeKey key = 0;
};

inline Translation TranslateTokens(const std::vector<uint32_t>& tokens, QELTranslateFlags flags = 0,
    std::optional<QELSamplerTypeKey> key = std::nullopt)
{
    Translation t;
    t.key = key.value_or(QEL::AllSamplerTypesMask());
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

inline std::vector<uint32_t> Assemble(const std::string& rows)
{
    std::string error;
    std::vector<uint32_t> tokens = qo_test::AssembleShader(rows, &error);
    EXPECT_EQ(error, "") << rows;
    return tokens;
}

inline Translation Translate(const std::string& rows, QELTranslateFlags flags = 0, std::optional<QELSamplerTypeKey> key = std::nullopt)
{
    return TranslateTokens(Assemble(rows), flags, key);
}

// Injects a capability record for the duration of a test.
class ScopedCaps {
public:
    explicit ScopedCaps(const QELTranslatorCaps& caps) { QEL::SetShaderTranslatorCaps(&caps); }
    ~ScopedCaps() { QEL::SetShaderTranslatorCaps(nullptr); }
};

inline bool Contains(const std::optional<std::string>& text, const std::string& part)
{
    return text && text->find(part) != std::string::npos;
}

} // namespace shader_tests
