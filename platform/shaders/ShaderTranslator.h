// The entry of shader translation: Direct3D 9 vertex and pixel shader
// bytecode (vs and ps 1.1 to 3.0) to the text of an ARB vertex or fragment
// program, or of a GLSL shader when GLSL generation is on
// (QEL::IsGLSLEnabled), with the settings record the device needs to bind it.
#pragma once

#include "platform/shaders/ShaderSettings.h"

#include <cstddef>
#include <cstdint>

// What the translator needs to know of the GL it writes for. The device
// hands in its probe's answers; until then no NV option is used and programs
// may name 96 float constants.
struct QELTranslatorCaps {
    bool nvVertexProgram3 = false;   // the extension and the QELUseNVVertexProgram3 preference
    bool nvFragmentProgram2 = false; // the extension and the QELUseNVFragmentProgram2 preference
    int32_t vpMaxLocalParams = 0;    // GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB of vertex programs
    int32_t fpMaxLocalParams = 0;    // ... of fragment programs
};

namespace QEL {

// Translates `byteLength` bytes of shader tokens. Answers program text from
// malloc (the caller frees it), or null with the reasons in the error text.
// The key is read (null: every sampler unresolved) and, on success, receives
// the type each sampler was translated for (0 for samplers not read); the
// settings receive the program's record on success. The name and
// description, when not empty, head the program as comments.
char* TranslateShader(const uint32_t* tokens, size_t byteLength, QELTranslateFlags flags, QELSamplerTypeKey* key,
    QELShaderSettings* settings, const char* shaderName, const char* shaderDescription);

// Every message of the last translation, each followed by "\n".
const char* GetShaderTranslationErrorText();
void SetShaderTranslationErrorText(const char* text);

// Replaces the capability copy (null: none, as at start-up).
void SetShaderTranslatorCaps(const QELTranslatorCaps* caps);

} // namespace QEL
