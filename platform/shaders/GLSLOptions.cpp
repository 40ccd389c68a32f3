/*
 * Holds the process-wide switches of the GLSL translation. Five are atomic flags whose setters
 * swap in the new value and return the old one. The shadow-mapping answer is a plain bool loaded
 * from the preferences on first use.
 */
#include "platform/shaders/GLSLOptions.h"

#include "platform/shell/Preferences.h"

#include <atomic>

namespace QEL {

namespace {

std::atomic<bool> gPreventDBZ{false}, gFacingFix{false}, gAvoidFacing{false}, gAvoidFogFragCoord{false}, gBindableUniforms{false};

bool gShadowMappingRead = false;
bool gShadowMapping = false;

} // namespace

bool SetGLSLPreventDBZ(bool on) { return gPreventDBZ.exchange(on); }
bool SetGLSLFacingFix(bool on) { return gFacingFix.exchange(on); }
bool SetGLSLAvoidFacing(bool on) { return gAvoidFacing.exchange(on); }
bool SetGLSLAvoidFogFragCoord(bool on) { return gAvoidFogFragCoord.exchange(on); }
bool SetGLSLBindableUniforms(bool on) { return gBindableUniforms.exchange(on); }

bool GLSLPreventDBZ() { return gPreventDBZ; }
bool GLSLFacingFix() { return gFacingFix; }
bool GLSLAvoidFacing() { return gAvoidFacing; }
bool GLSLAvoidFogFragCoord() { return gAvoidFogFragCoord; }
bool GLSLBindableUniforms() { return gBindableUniforms; }

bool UseHardwareShadowMapping()
{
    if (!gShadowMappingRead) {
        gShadowMappingRead = true;
        gShadowMapping = GetPrefBool(CFSTR("QELUseHardwareShadowMapping"), false);
    }
    return gShadowMapping;
}

bool SetUseHardwareShadowMapping(bool on)
{
    // Asking for the old value first marks the preference as read, so a later query returns the
    // value set here instead of loading the preference over it.
    const bool previous = UseHardwareShadowMapping();
    gShadowMapping = on;
    return previous;
}

} // namespace QEL
