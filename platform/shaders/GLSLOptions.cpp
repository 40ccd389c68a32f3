#include "platform/shaders/GLSLOptions.h"

#include <atomic>

namespace QEL {

namespace {

std::atomic<bool> gPreventDBZ{false}, gFacingFix{false}, gAvoidFacing{false}, gAvoidFogFragCoord{false}, gBindableUniforms{false};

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

} // namespace QEL
