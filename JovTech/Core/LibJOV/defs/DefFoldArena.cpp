#include "JovTech/Core/LibJOV/defs/DefFoldArena.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cstring>
#include <vector>

namespace Def {

namespace {

struct FoldArena {
    char* start = nullptr;
    size_t cursor = 0;
    bool foldMode = false;
    std::vector<const char*> placed;
};

FoldArena& Arena()
{
    static FoldArena arena;
    return arena;
}

} // namespace

void DefSetFoldMode(bool on)
{
    FoldArena& a = Arena();
    if (on && !a.start) {
        a.start = static_cast<char*>(jov_alloc(16, kDefFoldArenaSize, 0, "DefFoldArena", __FILE__, __LINE__));
        a.cursor = 0;
        a.placed.clear();
    }
    a.foldMode = on;
}

bool DefGetFoldMode() { return Arena().foldMode; }

void DefSetFoldArena(size_t cursor)
{
    FoldArena& a = Arena();
    a.cursor = cursor;
    if (cursor == 0)
        a.placed.clear();
}

size_t DefGetFoldArena() { return Arena().cursor; }
char* DefFoldArenaStart() { return Arena().start; }

bool DefInFoldArena(const void* p)
{
    const FoldArena& a = Arena();
    const auto* c = static_cast<const char*>(p);
    return a.start && c >= a.start && c < a.start + kDefFoldArenaSize;
}

void* DefFoldArenaPlace(size_t size, size_t alignment, const char* text)
{
    FoldArena& a = Arena();
    if (text)
        for (const char* s : a.placed)
            if (std::strcmp(s, text) == 0)
                return const_cast<char*>(s);
    size_t at = a.cursor;
    if (alignment > 1)
        at = (at + alignment - 1) / alignment * alignment;
    if (at > kDefFoldArenaSize || size > kDefFoldArenaSize - at)
        throw jov::kAllocFailureText;
    char* p = a.start + at;
    a.cursor = at + size;
    if (text && std::strlen(text) + 1 <= size) {
        std::memcpy(p, text, std::strlen(text) + 1);
        a.placed.push_back(p);
    }
    return p;
}

} // namespace Def
