// Start-up defaults that depend on the machine: the detail level, the GLSL
// generation switch and the video-memory test.
#pragma once

#include <CoreGraphics/CGDirectDisplay.h>

namespace QVOVT {

bool IsLowDetailOff();                               // "LowDetail" stored as the string "0" (any case)
bool RecommendFullDetail(CGDirectDisplayID display); // more than 3 processors, the GeForce 8 renderer, not a 0x407/0x863 card
void EnsureLowDetailDefault();                       // stores "0" or "1" unless "LowDetail" is a string already
void ApplyGLSLDefault();                             // QELGenerateGLSL, default false on vendor 0x10DE, into the renderer

} // namespace QVOVT

namespace QEL {

// True unless the game display's card is an ATI card (vendor 0x1002) whose
// renderer reports at most 256 MiB of video memory.
bool GPUMeetsVideoMemoryMinimum();

} // namespace QEL
