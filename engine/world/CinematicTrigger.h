// The cinematic trigger hook's place in the trigger-volume events, and the
// messages that announce the start and end of a cinematic to every entity
// (the cinematic scripts send them).
#pragma once

#include "engine/base/GameMessage.h"

struct lua_State;

namespace Morvek {

class MsgNotifyCinematicStarted : public SimpleGameMessage<MsgNotifyCinematicStarted, MessageGroup::Cinematics> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyCinematicStarted)
    void PushToLua(lua_State*, int) const override {}  // writes nothing, not even the base fields
};

class MsgNotifyCinematicEnded : public SimpleGameMessage<MsgNotifyCinematicEnded, MessageGroup::Cinematics> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyCinematicEnded)
    void PushToLua(lua_State*, int) const override {}
};

// Every trigger-volume event reaches EdlRegistry::OnTriggerMessage (engine
// creation installs it once).
void InstallCinematicTriggerHook();

} // namespace Morvek
