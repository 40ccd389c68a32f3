/*
 * Hands out consecutive pieces of one large buffer, in which a definition image is assembled.
 * Placing moves a cursor forward, and setting the cursor back releases everything behind it at
 * once. The state is a single instance shared by the whole process, so only one image can be under
 * construction at a time.
 */
#include "JovTech/Core/LibJOV/defs/DefFoldArena.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace Def {

namespace {

struct FoldArena {
    char* start = nullptr;
    size_t cursor = 0;
    bool foldMode = false;
    // Each distinct text placed, by its bytes in the arena: a text is looked
    // up once, not compared with every one placed before.
    std::unordered_map<std::string_view, char*> placed;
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
    // Only the first switch-on resets the cursor; later users have to rewind it themselves.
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
    if (cursor == 0) {
        a.placed.clear();
        return;
    }
    // Texts past the cursor are overwritten by what is placed next.
    std::erase_if(a.placed, [&](const auto& entry) { return entry.second >= a.start + cursor; });
}

size_t DefGetFoldArena() { return Arena().cursor; }
char* DefFoldArenaStart() { return Arena().start; }

bool DefInFoldArena(const void* p)
{
    const FoldArena& a = Arena();
    const auto* c = static_cast<const char*>(p);
    return a.start && c >= a.start && c < a.start + kDefFoldArenaSize;
}

// An equal text comes back at its first address, whatever size and alignment are asked for now.
void* DefFoldArenaPlace(size_t size, size_t alignment, const char* text)
{
    FoldArena& a = Arena();
    const std::string_view key = text ? std::string_view(text) : std::string_view();
    if (text)
        if (const auto found = a.placed.find(key); found != a.placed.end())
            return found->second;
    size_t at = a.cursor;
    // A cursor of 13 with alignment 8 gives (13 + 7) / 8 * 8 = 16.
    if (alignment > 1)
        at = (at + alignment - 1) / alignment * alignment;
    if (at > kDefFoldArenaSize || size > kDefFoldArenaSize - at)
        throw jov::kAllocFailureText;
    char* p = a.start + at;
    a.cursor = at + size;
    if (text && key.size() + 1 <= size) {
        std::memcpy(p, text, key.size() + 1);
        // The key views the arena's copy, not the caller's text, which may not live as long.
        a.placed.emplace(std::string_view(p, key.size()), p);
    }
    return p;
}

} // namespace Def
