#include "JovTech/System/Tonvel/Tonvel.h"

#include <string>

namespace {

struct TonvelState {
    bool started = false;
    bool engineRunning = false;
    int verbosity = 0;
    std::string root, language, preset;
    Morvek::TonvelCallbacks callbacks;
};

TonvelState& State()
{
    static TonvelState state;
    return state;
}

} // namespace

bool Tonvel_Init(const char* root, const char* language, int, const void*, uint32_t, const void*, uint32_t,
                 const Morvek::TonvelCallbacks* callbacks, uint32_t)
{
    TonvelState& state = State();
    if (state.started)
        return true;
    state.root = root ? root : "";
    state.language = language ? language : "";
    if (callbacks)
        state.callbacks = *callbacks;
    state.started = true;
    state.engineRunning = true;
    return true;
}

namespace Morvek {

bool TonvelActivateMixerPreset(const char* name)
{
    if (!State().started || !name)
        return false;
    State().preset = name;
    return true;
}

void TonvelSetVerbosity(int level) { State().verbosity = level; }
void TonvelUpdate(float) {}

void TonvelStartEngine()
{
    if (State().started)
        State().engineRunning = true;
}

void TonvelStopEngine()
{
    State().engineRunning = false;
}

bool TonvelIsStarted() { return State().started; }
bool TonvelIsEngineRunning() { return State().engineRunning; }
const char* TonvelGetMixerPreset() { return State().preset.c_str(); }

void TonvelShutdown()
{
    State() = TonvelState();
}

} // namespace Morvek
