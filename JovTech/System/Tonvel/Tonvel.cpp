#include "JovTech/System/Tonvel/Tonvel.h"

#include "JovTech/System/Tonvel/TonvelCue.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct TonvelState {
    bool started = false;
    bool engineRunning = false;
    int verbosity = 0;
    std::string root, language, preset;
    Morvek::TonvelCallbacks callbacks;
    Morvek::TonvelListener listener;
    std::vector<std::string> banks;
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
void TonvelUpdate(float dt)
{
    if (State().started && State().engineRunning)
        TonvelAdvanceCues(dt);
}

void TonvelUpdate(float dt, const float position[3], const float forward[3], const float up[3])
{
    TonvelListener& listener = State().listener;
    std::copy(position, position + 3, listener.position);
    std::copy(forward, forward + 3, listener.forward);
    std::copy(up, up + 3, listener.up);
    TonvelUpdate(dt);
}

const TonvelListener& TonvelGetListener() { return State().listener; }

bool TonvelLoadBanks(const char* name)
{
    TonvelState& state = State();
    if (!state.started || name == nullptr || name[0] == '\0')
        return false;
    if (std::find(state.banks.begin(), state.banks.end(), name) == state.banks.end())
        state.banks.emplace_back(name);
    return true;
}

void TonvelUnloadBanks() { State().banks.clear(); }

const std::vector<std::string>& TonvelLoadedBanks() { return State().banks; }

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
    TonvelDestroyAllCues();
    State() = TonvelState();
}

} // namespace Morvek
