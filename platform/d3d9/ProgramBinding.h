// ARB programs as the device binds them: the bound vertex and fragment
// program are kept in the GL shadow record so that binding the same program
// again costs no GL call, and deleting a program clears it from there. Also
// the upload of the constant register ranges a translated program reads.
#pragma once

#include "platform/d3d9/GLStateCache.h"
#include "platform/shaders/ShaderSettings.h"

#include <cstdint>
#include <vector>

namespace QEL {

void BindARBVertexProgram(GLStateCache* cache, unsigned name);
void BindARBFragmentProgram(GLStateCache* cache, unsigned name);
void DeleteARBVertexProgram(GLStateCache* cache, unsigned name);
void DeleteARBFragmentProgram(GLStateCache* cache, unsigned name);

// Sends registers [first, end) of each range, in list order, as local
// parameters of the program bound to target (GL_VERTEX_PROGRAM_ARB or
// GL_FRAGMENT_PROGRAM_ARB): one call per range with gpuProgramParameters,
// else one per register. Ranges are cut to registerCount first, so a range
// past the register file sends only what lies inside it. Returns the number
// of registers sent.
uint32_t UploadRegisterRanges(unsigned target, const std::vector<QELRegisterRange>& ranges, const float (*registers)[4],
                              uint32_t registerCount, bool gpuProgramParameters);

} // namespace QEL
