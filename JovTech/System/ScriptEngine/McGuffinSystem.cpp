#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

#include <cstdio>

namespace Morvek {

McGuffinSystem* gpMcGuffinSystem = nullptr;

McGuffinSystem::McGuffinSystem() = default;
McGuffinSystem::~McGuffinSystem() = default;

void McGuffinSystem::Update(float) {}
void McGuffinSystem::PostLoadWorld() {}
void McGuffinSystem::UnloadWorld() {}
void McGuffinSystem::RouteEvent(uint32_t, void*, RenID) {}

bool McGuffinSystem::WriteBlockDocumentation(const char* path)
{
    if (!path || !*path)
        return false;
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    // The block kinds register themselves with the visual-script system; none is registered yet.
    const bool written = std::fputs("Visual-script blocks\n", file) >= 0;
    return std::fclose(file) == 0 && written;
}

} // namespace Morvek
