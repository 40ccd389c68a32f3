#pragma once
// The live render settings that "tweaks" shows scripts as tweak objects.
// Their owners (the renderer, the engine) sit above the script host and hand
// it the list before the host starts. A tweak table of the script side
// carries its type, index and editing range only: where the value lives and
// what runs after a write stay here, so a script that rewrites a table can
// reach no other value than that tweak's own.

#include <span>

namespace MorvekLua {

struct TweakRecord {
    char type;              // 'b' a flag byte, 'f' a float, 'i' a 32-bit integer, 'v' four floats (read only)
    const char* name;       // the key in "tweaks"
    void* (*address)();     // the live value; null while its owner does not exist
    float min, max, inc;    // for an editing interface; Get and Set do not enforce them
    bool wrap;
    void (*notify)();       // after every Set; null for none
};

// Takes effect at the next registration of the modules (MorvekLua::Init);
// the records outlive the host.
void SetTweakRecords(std::span<const TweakRecord> tweaks);

} // namespace MorvekLua
