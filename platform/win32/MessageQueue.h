// The per-thread Win32 message queue: posting with WM_PAINT coalescing and
// WM_TIMER de-duplication, the queue-status word, and retrieval in the
// Win32 pass order (sent, posted, input, paint, timer, quit).
#pragma once

#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"

#include <CoreServices/Multiprocessing.h>

#include <list>
#include <mutex>

namespace QEL {

class MessageQueue {
public:
    // Appends (or coalesces) the message; a WM_MOUSEMOVE is followed by a
    // WM_SETCURSOR for its window.
    void Post(const MSG& message, bool posted, bool crossThread);
    // The first match of the passes; with remove the entry leaves the queue.
    bool Retrieve(MSG* out, UINT filterMin, UINT filterMax, bool remove);
    void DropWindow(HWND window);                 // forgets every message of the window
    DWORD Status() const;                         // low half kinds present, high half kinds new
    DWORD LastMessageTime() const;
    DWORD LastMessagePosition() const;            // y << 16 | x
    size_t Size() const;

private:
    struct Entry {
        MSG message;
        bool posted;
        bool crossThread;
    };

    void Append(const MSG& message, bool posted, bool crossThread);
    void Count(const Entry& entry, int delta);

    mutable std::mutex mLock;  // only posting reaches another thread's queue
    std::list<Entry> mEntries;
    DWORD mLastTime = 0;
    DWORD mLastPosition = 0;
    int mCounts[9] = {};
    DWORD mStatus = 0;
};

MessageQueue* CurrentThreadQueue();               // made on first use
MessageQueue* QueueOfThread(MPTaskID thread);     // null when the thread has made none

// A message record stamped with the tick count and the mouse position.
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

BOOL PostThreadQueueMessage(MPTaskID thread, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace QEL

