// What the shell sets on the Direct3D layer before the game starts, kept
// here for that layer to read: surface and texture storage modes, the GLSL
// generation switch, the renderer's pixel-format settings, and the renderer
// queries the shell's detail rules use.
#pragma once

#include <CoreGraphics/CGDirectDisplay.h>
#include <CoreServices/MacTypes.h>

namespace QEL {

// Surface modes 1, 2 and 3 are kept as two flags (mode 2 and mode 3 each set
// one, mode 1 clears both); other values change nothing. Returns the
// previous mode.
int SetSurfaceMode(int mode);
int GetSurfaceMode();
bool IsSurfaceMode2(); // the mode-2 flag
bool IsSurfaceMode3(); // the mode-3 flag
int SetTextureStorageMode(int mode); // → previous mode
int GetTextureStorageMode();

// The first call loads QELGenerateGLSL (default: the built-in true) into the
// switch; every call then sets it to the flag and returns what it was.
bool SetGenerateGLSLDefault(bool flag);
bool GetGenerateGLSL(); // on: shaders become GLSL; off: ARB programs
// The switch as the Direct3D layer reads it: the first read (unless
// SetGenerateGLSLDefault came first) loads QELGenerateGLSL with the current
// default; later reads return the same answer.
bool IsGLSLEnabled();

// The renderer's pixel-format settings: auxiliary buffers requested and
// cleared (1 until the shell sets 0), and whether a software renderer is
// refused (true until the shell clears it; QELAllowGLSoftwareFallback
// overrides it).
extern SInt32 gRendererAuxBufferCount;
extern bool gRendererHardwareOnly;

// The display's first accelerated renderer (display 0: the main display):
// its ID masked with 0x00FE7F00, 0 when there is none.
UInt32 GetRendererID(CGDirectDisplayID display);
// Its texture and video memory in bytes; false, with 0 in both, when there
// is no accelerated renderer. Either output may be null.
bool GetRendererVideoMemory(CGDirectDisplayID display, SInt32* textureMemory, SInt32* videoMemory);

} // namespace QEL
