// The receiving side of game messages: one MessageComp per entity that
// receives them, with its handlers keyed by message type and its queue of
// delayed messages, due in game seconds.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/base/GameMessage.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Morvek {

// A handler returns true when it handled the message.
using GameMessageCallback = bool (*)(const GameMessage& message, RenID sender, RenID receiver);

struct GameMessageHandler {
    GameMessageCallback callback;
    uint32_t key;
};

// One delayed message; its clone is owned by the record.
struct MorvekQueuedGameMessage {
    RenID sender;
    GameMessage* message;
    float dueTime;          // game seconds
    float timeQueued;
    float holdMark;         // -1 when queued; delivered only while negative
    uint64_t serial;        // order of queuing: a pump leaves what was queued during it

    MorvekQueuedGameMessage(RenID sender, GameMessage* message, float dueTime, float timeQueued, uint64_t serial);
    ~MorvekQueuedGameMessage();
    MorvekQueuedGameMessage(const MorvekQueuedGameMessage&) = delete;
    MorvekQueuedGameMessage& operator=(const MorvekQueuedGameMessage&) = delete;

    static void* operator new(size_t size);   // the engine allocator, 16-byte aligned
    static void operator delete(void* block);
};

// A binary heap of delayed messages with the earliest due time on top.
class MorvekGameMsgQueue {
public:
    struct QueuedMessageLessThan {
        bool operator()(const MorvekQueuedGameMessage* a, const MorvekQueuedGameMessage* b) const
        {
            return a->dueTime > b->dueTime;   // later is "less"
        }
    };

    ~MorvekGameMsgQueue();                    // frees every record undelivered
    void push(MorvekQueuedGameMessage* record);
    MorvekQueuedGameMessage* top() const { return mHeap.front(); }
    MorvekQueuedGameMessage* pop();           // takes the top record out; the caller owns it
    bool empty() const { return mHeap.empty(); }
    size_t size() const { return mHeap.size(); }
    void clear();                             // frees every record undelivered

private:
    std::vector<MorvekQueuedGameMessage*> mHeap;
};

// What posts a message to an entity's script component; the script system
// installs it. It does nothing for an entity without one.
using ScriptMessagePoster = void (*)(RenID owner, const GameMessage& message, RenID sender, float time);
void SetScriptMessagePoster(ScriptMessagePoster poster);   // null: no script sees messages
ScriptMessagePoster GetScriptMessagePoster();

class MessageComp {
public:
    explicit MessageComp(RenID owner = 0);
    MessageComp(const MessageComp&) = delete;
    MessageComp& operator=(const MessageComp&) = delete;

    // Null (nothing registered) for a null callback; a second handler under a key replaces the first.
    const GameMessageHandler* RegisterHandler(uint32_t key, GameMessageCallback callback);
    // The script component, then the type's handler, then the catch-all when that did not handle it.
    void Deliver(const GameMessage& message, RenID sender);
    bool DispatchToHandler(uint32_t key, const GameMessage& message, RenID sender);
    void QueueDelayed(const GameMessage& message, RenID sender, float delay);  // a clone, due at game time + delay
    void PumpDelayedMessages();   // everything due, earliest first; stops when the entity goes meanwhile

    RenID Owner() const { return renID; }
    const MorvekGameMsgQueue& Queue() const { return mQueue; }
    bool IsDelivering() const { return mDeliveryDepth > 0; }
    bool IsDestroyPending() const { return mDestroyPending; }
    void MarkDestroyPending() { mDestroyPending = true; }

    RenID renID;     // the owner; the sorted list reads it

private:
    MorvekGameMsgQueue mQueue;
    std::map<uint32_t, GameMessageHandler> mHandlers;
    int mDeliveryDepth = 0;       // deliveries running on this component
    bool mDestroyPending = false; // destroyed during a delivery: freed when the last one returns
};

} // namespace Morvek
