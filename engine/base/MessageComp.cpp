#include "engine/base/MessageComp.h"

#include "engine/base/EngineAllocation.h"
#include "engine/base/EngineTime.h"

#include <algorithm>
#include <atomic>

namespace Morvek {

namespace {

std::atomic<ScriptMessagePoster> gScriptPoster{nullptr};
uint64_t gNextSerial = 1;

} // namespace

void SetScriptMessagePoster(ScriptMessagePoster poster) { gScriptPoster.store(poster); }
ScriptMessagePoster GetScriptMessagePoster() { return gScriptPoster.load(); }

MorvekQueuedGameMessage::MorvekQueuedGameMessage(RenID sender_, GameMessage* message_, float dueTime_,
                                                 float timeQueued_, uint64_t serial_)
    : sender(sender_), message(message_), dueTime(dueTime_), timeQueued(timeQueued_), holdMark(-1.0f), serial(serial_)
{
}

MorvekQueuedGameMessage::~MorvekQueuedGameMessage()
{
    delete message;
}

void* MorvekQueuedGameMessage::operator new(size_t size)
{
    return EngineAllocate(size, "Morvek::MorvekQueuedGameMessage");
}
void MorvekQueuedGameMessage::operator delete(void* block) { EngineFree(block); }

MorvekGameMsgQueue::~MorvekGameMsgQueue()
{
    clear();
}

void MorvekGameMsgQueue::push(MorvekQueuedGameMessage* record)
{
    mHeap.push_back(record);
    std::push_heap(mHeap.begin(), mHeap.end(), QueuedMessageLessThan());
}

MorvekQueuedGameMessage* MorvekGameMsgQueue::pop()
{
    std::pop_heap(mHeap.begin(), mHeap.end(), QueuedMessageLessThan());
    MorvekQueuedGameMessage* record = mHeap.back();
    mHeap.pop_back();
    return record;
}

void MorvekGameMsgQueue::clear()
{
    for (MorvekQueuedGameMessage* record : mHeap)
        delete record;
    mHeap.clear();
}

MessageComp::MessageComp(RenID owner) : renID(owner) {}

const GameMessageHandler* MessageComp::RegisterHandler(uint32_t key, GameMessageCallback callback)
{
    if (!callback)
        return nullptr;
    GameMessageHandler& handler = mHandlers[key];
    handler.callback = callback;
    handler.key = key;
    return &handler;
}

void MessageComp::Deliver(const GameMessage& message, RenID sender)
{
    ++mDeliveryDepth;
    if (ScriptMessagePoster poster = GetScriptMessagePoster())
        poster(renID, message, sender, 0.0f);
    if (!mDestroyPending && !DispatchToHandler(message.nameCrc, message, sender) && !mDestroyPending)
        DispatchToHandler(CatchAllMessageKey(), message, sender);
    --mDeliveryDepth;
}

bool MessageComp::DispatchToHandler(uint32_t key, const GameMessage& message, RenID sender)
{
    const auto it = mHandlers.find(key);
    if (it == mHandlers.end())
        return false;
    const GameMessageHandler handler = it->second;  // a handler may register others meanwhile
    if (handler.key != message.nameCrc && handler.key != CatchAllMessageKey())
        return false;
    return handler.callback(message, sender, renID);
}

void MessageComp::QueueDelayed(const GameMessage& message, RenID sender, float delay)
{
    mQueue.push(new MorvekQueuedGameMessage(sender, message.Clone(), gEngineGameTime + delay, gEngineGameTime,
                                            gNextSerial++));
}

void MessageComp::PumpDelayedMessages()
{
    // What handlers queue during this pump waits for the next one, so a
    // message re-queued with no delay cannot keep the pump running.
    const uint64_t firstQueuedMeanwhile = gNextSerial;
    std::vector<MorvekQueuedGameMessage*> later;
    ++mDeliveryDepth;
    while (!mQueue.empty() && !mDestroyPending) {
        MorvekQueuedGameMessage* record = mQueue.top();
        if (gEngineGameTime < record->dueTime || !(record->holdMark < 0.0f))
            break;
        record = mQueue.pop();
        if (record->serial >= firstQueuedMeanwhile) {
            later.push_back(record);
            continue;
        }
        Deliver(*record->message, record->sender);
        delete record;
    }
    for (MorvekQueuedGameMessage* record : later)
        mQueue.push(record);
    --mDeliveryDepth;
}

} // namespace Morvek
