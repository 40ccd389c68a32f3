#pragma once
// The development aids of the script host: the one-frame profiler of Lua
// calls behind debug.ProfileNextFrame, the zones engine code opens around
// its own calls into scripts, and what debug.UpdateDebugMenu reaches above
// the host. Files the "debug" functions write go to the per-user documents
// folder only.

#include "JovTech/Core/LibJOV/ServiceSlots.h"

#include <span>
#include <string>

namespace MorvekLua {

// The profiler's step, once a frame at the start of UpdateScripts: an armed
// profiler starts recording, a recording one writes its call tree and goes
// back to idle.
void ProfilerFrameStep();
// While the profiler records: a node for the zone under the current call,
// its index returned; otherwise the line is returned and nothing happens.
int ProfilerBeginZone(const char* zone, const char* source, int line);
void ProfilerEndZone();   // closes the node of the last zone opened while recording
bool ProfilerRecording();

// The game path a "debug" file of that name is written to, inside the
// per-user documents folder; false for a name that would leave it (empty,
// absolute, with "..", or over 255 characters).
bool DebugOutputPath(const char* name, std::string* gamePath);

// What debug.UpdateDebugMenu drives: the debug menu's frame (with the
// engine's frame time) and the input layer's frame with a step of 0.
struct DebugScriptSource {
    void (*updateDebugMenu)() = nullptr;
    void (*updateInput)() = nullptr;

    static std::span<const jov::ServiceSlot> Slots();
};
void SetDebugScriptSource(const DebugScriptSource& source);
const DebugScriptSource& GetDebugScriptSource();

} // namespace MorvekLua
