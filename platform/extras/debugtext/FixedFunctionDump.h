// A dump of the fixed-function OpenGL state to standard output, for looking
// at what a device left in the context: texture stages 0 and 1, blending,
// the alpha test, the model-view and projection matrices and lighting.
#pragma once

namespace QEL {

// Needs a current context. modelView: the device's own model-view matrix
// (16 floats) when it keeps one; null prints the one OpenGL reports. Stage 0
// is the active texture unit afterwards.
void DumpFixedFunctionState(const float* modelView = nullptr);

} // namespace QEL
