// Game messages between entities: immediate delivery, delayed delivery in
// game seconds (the world update pumps the queues once per frame) and
// broadcasts. Senders keep their messages; only queued ones are cloned.
#pragma once

#include "engine/entity/SortedCompPtrList.h"
#include "engine/base/MessageComp.h"

#include "JovTech/Core/LibJOV/JOVMemPool.h"

namespace Morvek {

class GameMessageMgr {
public:
    GameMessageMgr();
    virtual ~GameMessageMgr();

    static void* operator new(size_t size);   // the engine allocator, 16-byte aligned
    static void operator delete(void* block);

    // A target without a message component receives nothing, not even its scripts.
    void SendMessage(const GameMessage& message, RenID target, RenID sender);
    void SendDelayedMessage(const GameMessage& message, RenID target, RenID sender, float delay);
    // To every message component in ascending RenID order, then to the visual scripts.
    void BroadcastMessage(const GameMessage& message, RenID sender);
    void BroadcastDelayedMessage(const GameMessage& message, RenID sender, float delay);

    MessageComp* GetOrCreateMessageComp(RenID ren);
    MessageComp* FindMessageComp(RenID ren);
    MessageComp* TouchMessageComp(RenID ren);  // the world population's look-up; as FindMessageComp
    // Queued messages go undelivered. During a delivery to that entity the
    // component leaves the list at once and is freed when the delivery returns.
    void DestroyMessageComp(RenID ren);
    void DestroyAllMessageComps();

    virtual void PumpAllDelayedMessages();

    size_t MessageCompCount() const { return mComps.size(); }
    RenID MessageCompOwnerAt(size_t i) const { return mComps[i]->Owner(); }  // in handle order

private:
    void FreeComp(MessageComp* comp);
    void FinishDelivery(MessageComp* comp);   // frees a component destroyed while delivering

    SortedCompPtrList<MessageComp> mComps;
    JOVMemPool<MessageComp> mPool;
};

extern GameMessageMgr* gpGameMessageMgr; // null until the engine creates it

} // namespace Morvek
