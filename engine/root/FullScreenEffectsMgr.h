// Heavy hits freeze the game briefly (a time hold) or slow it down; both
// effects are updated once per frame in the world, and reset at unload.
#pragma once

class FullScreenEffectsMgr {
public:
    FullScreenEffectsMgr();
    virtual ~FullScreenEffectsMgr();

    virtual void Update(float dt);
    virtual void Reset();
};

extern FullScreenEffectsMgr* gpFullScreenEffectsMgr; // null until the engine creates it
