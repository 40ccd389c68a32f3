// Game messages between entities: the delayed ones are delivered once per
// frame from the think pass.
#pragma once

namespace Morvek {

class GameMessageMgr {
public:
    GameMessageMgr();
    virtual ~GameMessageMgr();

    virtual void PumpAllDelayedMessages();
};

extern GameMessageMgr* gpGameMessageMgr; // null until the engine creates it

} // namespace Morvek
