// HANDLE_Mac: the reference-counted base of every emulated kernel handle.
// A HANDLE is the object's address; CloseHandle drops one reference.
#pragma once

#include "platform/win32/WinTypes.h"

#include <atomic>

class HANDLE_Mac {
public:
    HANDLE_Mac() = default;
    HANDLE_Mac(const HANDLE_Mac&) = delete;
    HANDLE_Mac& operator=(const HANDLE_Mac&) = delete;

    virtual DWORD Wait(DWORD milliseconds);           // a Win32 wait result; base: WAIT_OBJECT_0 at once
    virtual DWORD WaitAlertable(DWORD milliseconds);  // also runs the calling thread's finished read routines
    virtual void Signal();                            // base: nothing
    virtual BOOL Release();                           // drops one reference; the last one destroys the object
    virtual ~HANDLE_Mac() = default;

    void AddRef();
    bool AddRefUnlessDead();                          // false when the last reference is already gone
    LONG RefCount() const;

    static HANDLE_Mac* FromHandle(HANDLE handle);     // null for 0 and INVALID_HANDLE_VALUE

protected:
    // Waits in short slices so that completion routines of this thread's
    // reads run (WAIT_IO_COMPLETION) while the object is not ready.
    DWORD WaitAlertableInSlices(DWORD milliseconds);

private:
    std::atomic<LONG> mRefCount { 1 };
};
