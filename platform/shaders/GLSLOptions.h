// Options of the GLSL translation that the Direct3D device sets at creation
// from the renderer family and the preferences. Each setter returns the
// value it replaced.
#pragma once

namespace QEL {

bool SetGLSLPreventDBZ(bool on);        // guard divisions against zero
bool SetGLSLFacingFix(bool on);         // mend the sign of the facing register
bool SetGLSLAvoidFacing(bool on);       // do not read gl_FrontFacing
bool SetGLSLAvoidFogFragCoord(bool on); // do not read gl_FogFragCoord
bool SetGLSLBindableUniforms(bool on);  // float constants as the bindable uniform buffers "vs_c" and "ps_c"

bool GLSLPreventDBZ();
bool GLSLFacingFix();
bool GLSLAvoidFacing();
bool GLSLAvoidFogFragCoord();
bool GLSLBindableUniforms();

// Whether depth textures compare in hardware, as the device creates them and
// the translation samples them: QELUseHardwareShadowMapping (default off),
// read once.
bool UseHardwareShadowMapping();
// Replaces the answer (after reading the preference if nothing has); returns
// the one it replaced.
bool SetUseHardwareShadowMapping(bool on);

} // namespace QEL
