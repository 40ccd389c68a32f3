#include "platform/d3d9/ProgramBinding.h"

#include <OpenGL/gl.h>

#include <algorithm>

namespace QEL {

namespace {

void Bind(unsigned target, unsigned* cached, unsigned name)
{
    if (*cached == name)
        return;
    glBindProgramARB(target, name);
    *cached = name;
}

void Delete(unsigned* cached, unsigned name)
{
    if (name == 0)
        return;
    glDeleteProgramsARB(1, &name);
    // GL unbinds a deleted program: a later program under the same name must be bound again.
    if (*cached == name)
        *cached = 0;
}

} // namespace

void BindARBVertexProgram(GLStateCache* cache, unsigned name) { Bind(GL_VERTEX_PROGRAM_ARB, &cache->Shadow().vertexProgram, name); }
void BindARBFragmentProgram(GLStateCache* cache, unsigned name)
{
    Bind(GL_FRAGMENT_PROGRAM_ARB, &cache->Shadow().fragmentProgram, name);
}
void DeleteARBVertexProgram(GLStateCache* cache, unsigned name) { Delete(&cache->Shadow().vertexProgram, name); }
void DeleteARBFragmentProgram(GLStateCache* cache, unsigned name) { Delete(&cache->Shadow().fragmentProgram, name); }

uint32_t UploadRegisterRanges(unsigned target, const std::vector<QELRegisterRange>& ranges, const float (*registers)[4],
                              uint32_t registerCount, bool gpuProgramParameters)
{
    uint32_t sent = 0;
    for (const QELRegisterRange& range : ranges) {
        const uint32_t end = std::min(range.end, registerCount);
        if (range.first >= end)
            continue;
        if (gpuProgramParameters) {
            glProgramLocalParameters4fvEXT(target, range.first, static_cast<GLsizei>(end - range.first), registers[range.first]);
        } else {
            for (uint32_t r = range.first; r < end; ++r)
                glProgramLocalParameter4fvARB(target, r, registers[r]);
        }
        sent += end - range.first;
    }
    return sent;
}

} // namespace QEL
