// The game components' manager: their think and move steps, the trigger-
// volume pass, their render submission, and the campaign state it keeps.
#pragma once

#include <cstddef>

namespace Morvek {

class CampaignState;

class GameManager {
public:
    GameManager();
    virtual ~GameManager();
    virtual void InitPostWorldLoad() {}

    static void* operator new(size_t size);   // the engine allocator, 16-byte aligned
    static void operator delete(void* block);

    virtual void ThinkAll(float dt);
    virtual void MoveAll();
    virtual void ProcessVolumesAll();
    virtual void SubmitAll();

    static CampaignState* GetCampaignState(); // the process-wide campaign state, made on first use
};

extern GameManager* gpGameManager; // null until the engine creates it

} // namespace Morvek
