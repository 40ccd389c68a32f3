#pragma once
// The fold arena: while fold mode is on, every definition allocation is
// placed in one 40 MiB arena so that a definition and everything it reaches
// form one contiguous image; equal texts are placed once. The arena is made
// the first time fold mode is switched on and never freed.

#include <cstddef>
#include <cstdint>

namespace Def {

constexpr size_t kDefFoldArenaSize = 41943040;

void DefSetFoldMode(bool on);             // the first call with on makes the arena, cursor 0, no strings placed
bool DefGetFoldMode();
void DefSetFoldArena(size_t cursor);      // 0 also forgets the placed strings
size_t DefGetFoldArena();                 // bytes placed so far
char* DefFoldArenaStart();                // null before the arena exists
bool DefInFoldArena(const void* p);       // inside [start, end)
// Places size bytes at the alignment; with a text, an equal text already
// placed is returned instead, and a new placement receives a copy of it.
// Running past the arena's end is an allocation failure.
void* DefFoldArenaPlace(size_t size, size_t alignment, const char* text);

} // namespace Def
