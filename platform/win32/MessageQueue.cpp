/*
 * Holds messages in arrival order and picks them by scanning that list in passes of falling
 * priority. Post, Retrieve and DropWindow keep the per-kind counts in step with the list, and the
 * status bits follow from the counts; Append and Count expect mLock to be held already.
 * CurrentThreadQueue creates a thread's queue, registers it by task and hands ownership to the
 * thread's record. PostThreadQueueMessage reaches other threads through that registry, locking the
 * registry first and the queue second; taking them in the opposite order could deadlock.
 */
#include "platform/win32/MessageQueue.h"

#include "platform/win32/Clocks.h"
#include "platform/win32/ThreadHandle.h"

#include <Carbon/Events.h>

#include <cstring>
#include <map>

namespace {

// Indexes both kKindBits and mCounts, so the order must match the table, and mCounts in the header
// must have kKindCount (9) elements.
enum Kind { kKey, kMouseMove, kMouseButton, kPaint, kTimer, kHotKey, kPosted, kAllPosted, kSent, kKindCount };

constexpr DWORD kKindBits[kKindCount] = {QS_KEY,   QS_MOUSEMOVE, QS_MOUSEBUTTON, QS_PAINT,       QS_TIMER,
                                         QS_HOTKEY, QS_POSTMESSAGE, QS_ALLPOSTMESSAGE, QS_SENDMESSAGE};

int KindOfMessage(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: return kKey;
    case WM_MOUSEMOVE: return kMouseMove;
    case WM_PAINT: return kPaint;
    case WM_TIMER: return kTimer;
    case WM_HOTKEY: return kHotKey;
    default:
        // Two ranges, because WM_MOUSEWHEEL lies between them and is not a button message.
        // Messages that give -1 are counted by their flags alone.
        if ((message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) ||
            (message >= WM_XBUTTONDOWN && message <= WM_XBUTTONDBLCLK))
            return kMouseButton;
        return -1;
    }
}

// Never destroyed: a thread's record (and with it its queue) may go on that
// thread's way out while the process exits.
std::mutex& RegistryLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<MPTaskID, QEL::MessageQueue*>& Queues()
{
    static auto* queues = new std::map<MPTaskID, QEL::MessageQueue*>;
    return *queues;
}

bool InFilter(UINT message, UINT low, UINT high) { return message >= low && message <= high; }

}  // namespace

namespace QEL {

// One entry can count under several kinds: a WM_KEYDOWN posted from another thread raises kKey,
// kPosted, kAllPosted and kSent. Adding sets the kind's present and new bits, so QS_PAINT (0x20)
// sets 0x00200020. Both are cleared only when the last entry of the kind goes, so each removal
// must pass the same entry with -1.
void MessageQueue::Count(const Entry& entry, int delta)
{
    auto change = [&](int kind) {
        mCounts[kind] += delta;
        if (delta > 0)
            mStatus |= kKindBits[kind] | kKindBits[kind] << 16;
        else if (mCounts[kind] == 0)
            mStatus &= ~(kKindBits[kind] | kKindBits[kind] << 16);
    };
    const int kind = KindOfMessage(entry.message.message);
    if (kind >= 0)
        change(kind);
    if (entry.posted) {
        change(kPosted);
        change(kAllPosted);
    }
    if (entry.crossThread)
        change(kSent);
}

void MessageQueue::Append(const MSG& message, bool posted, bool crossThread)
{
    mEntries.push_back({message, posted, crossThread});
    Count(mEntries.back(), +1);
}

void MessageQueue::Post(const MSG& message, bool posted, bool crossThread)
{
    std::lock_guard<std::mutex> lock(mLock);
    for (Entry& entry : mEntries) {
        if (message.message == WM_PAINT && entry.message.message == WM_PAINT && entry.message.hwnd == message.hwnd) {
            // The newer paint takes the old one's place in the list and keeps its flags, so the
            // counts need no change.
            entry.message = message;
            return;
        }
        // Timers match on window and timer id (wParam). The waiting entry stays as it is, with its
        // earlier time.
        if (message.message == WM_TIMER && entry.message.message == WM_TIMER && entry.message.hwnd == message.hwnd &&
            entry.message.wParam == message.wParam)
            return;
    }
    Append(message, posted, crossThread);
    // The companion message has the same flags as the move, so both are found in the same pass,
    // the move first.
    if (message.message == WM_MOUSEMOVE) {
        MSG cursor = message;
        cursor.message = WM_SETCURSOR;
        cursor.wParam = reinterpret_cast<WPARAM>(message.hwnd);
        cursor.lParam = HTCLIENT;
        Append(cursor, posted, crossThread);
    }
}

bool MessageQueue::Retrieve(MSG* out, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard<std::mutex> lock(mLock);
    UINT low = filterMin == 0 ? 1 : filterMin;
    UINT high = filterMax;
    // Two zeros mean no filter. A minimum of 0 otherwise starts at 1, so message 0 is not matched
    // by range.
    if (filterMin == 0 && filterMax == 0)
        low = 1, high = 0xFFFF;
    // Scans from the front, so within one pass the oldest match wins.
    auto find = [&](auto&& matches) {
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
            if (matches(*it))
                return it;
        return mEntries.end();
    };
    auto found = find([&](const Entry& e) { return e.crossThread && InFilter(e.message.message, low, high); });
    if (found == mEntries.end())
        found = find([&](const Entry& e) { return e.posted && InFilter(e.message.message, low, high); });
    // Takes what was not posted, mainly input. Paint, quit and timer are held back for the later
    // passes, so they cannot overtake a waiting key.
    if (found == mEntries.end())
        found = find([&](const Entry& e) {
            const UINT m = e.message.message;
            return m != WM_PAINT && m != WM_QUIT && m != WM_TIMER && InFilter(m, low, high);
        });
    if (found == mEntries.end() && InFilter(WM_PAINT, low, high))
        found = find([](const Entry& e) { return e.message.message == WM_PAINT; });
    if (found == mEntries.end() && InFilter(WM_TIMER, low, high))
        found = find([](const Entry& e) { return e.message.message == WM_TIMER; });
    // This pass ignores the filter: a caller asking only for 0x100 to 0x109 still gets WM_QUIT
    // (0x12) when nothing else matches.
    if (found == mEntries.end())
        found = find([](const Entry& e) { return e.message.message == WM_QUIT; });
    if (found == mEntries.end())
        return false;

    if (out)
        *out = found->message;
    // A match clears the new bit for posted messages even when the entry stays queued; the
    // QS_ALLPOSTMESSAGE bit goes only on an unfiltered call. The present bits are left to Count.
    mStatus &= ~(static_cast<DWORD>(QS_POSTMESSAGE) << 16);
    if (filterMin == 0 && filterMax == 0)
        mStatus &= ~(static_cast<DWORD>(QS_ALLPOSTMESSAGE) << 16);
    mLastTime = found->message.time;
    // The mask keeps a negative x out of the y half: x = -1, y = 2 gives 0x0002FFFF.
    mLastPosition = static_cast<DWORD>(found->message.pt.y) << 16 | (static_cast<DWORD>(found->message.pt.x) & 0xFFFF);
    if (remove) {
        // Must come before erase, because Count reads the entry.
        Count(*found, -1);
        mEntries.erase(found);
    }
    return true;
}

// Matches by handle alone, so null would drop the messages that have no window, including WM_QUIT
// from PostQuitMessage.
void MessageQueue::DropWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(mLock);
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (it->message.hwnd == window) {
            Count(*it, -1);
            it = mEntries.erase(it);
        } else {
            ++it;
        }
    }
}

DWORD MessageQueue::Status() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mStatus;
}

DWORD MessageQueue::LastMessageTime() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mLastTime;
}

DWORD MessageQueue::LastMessagePosition() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mLastPosition;
}

size_t MessageQueue::Size() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mEntries.size();
}

MessageQueue* CurrentThreadQueue()
{
    ThreadHANDLE* thread = CurrentThreadInfo();
    if (!thread->messageQueue) {
        auto* queue = new MessageQueue;
        const MPTaskID task = MPCurrentTaskID();
        {
            std::lock_guard<std::mutex> lock(RegistryLock());
            Queues()[task] = queue;
        }
        // The record holds the queue as void, so the deleter restores the type. It unregisters and
        // deletes under the registry lock, so a thread posting under that lock finds either a live
        // queue or none.
        thread->messageQueue = std::unique_ptr<void, void (*)(void*)>(queue, [](void* pointer) {
            auto* dying = static_cast<MessageQueue*>(pointer);
            std::lock_guard<std::mutex> lock(RegistryLock());
            for (auto it = Queues().begin(); it != Queues().end(); ++it)
                if (it->second == dying) {
                    Queues().erase(it);
                    break;
                }
            delete dying;
        });
    }
    return static_cast<MessageQueue*>(thread->messageQueue.get());
}

// The lock covers only the lookup. The pointer stays valid only as long as that thread's record
// keeps its queue.
MessageQueue* QueueOfThread(MPTaskID thread)
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    auto it = Queues().find(thread);
    return it == Queues().end() ? nullptr : it->second;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Zeroing leaves the extension bytes 0, so a WM_KEYDOWN made here has character 0 and no
    // modifiers, and TranslateMessage posts nothing for it.
    MSG msg {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    Point where;
    GetMouse(&where);
    msg.pt = {where.h, where.v};
    return msg;
}

BOOL PostThreadQueueMessage(MPTaskID thread, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const MSG made = MakeMessage(window, message, wParam, lParam);
    // Must be settled before the registry is locked: CurrentThreadQueue may take the same
    // non-recursive lock to register a new queue.
    if (thread == MPCurrentTaskID()) {
        CurrentThreadQueue()->Post(made, true, false);
        return TRUE;
    }
    // Another thread's queue goes when its record does, possibly right now:
    // the registry stays locked until the message is in.
    std::lock_guard<std::mutex> lock(RegistryLock());
    const auto it = Queues().find(thread);
    if (it != Queues().end())
        it->second->Post(made, true, true);
    // TRUE also when the thread has no queue and the message was dropped.
    return TRUE;
}

}  // namespace QEL

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    QEL::CurrentThreadQueue()->Post(QEL::MakeMessage(window, message, wParam, lParam), true, false);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    (void)exitCode;  // WM_QUIT carries 0 in both parameters here
    QEL::CurrentThreadQueue()->Post(QEL::MakeMessage(nullptr, WM_QUIT, 0, 0), true, false);
}
