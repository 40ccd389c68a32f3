// The storage behind a vertex or index buffer: a system copy of its bytes
// and, when vertex buffer objects are in use, a GL buffer object that mirrors
// it. Locks nest; every lock hands out a pointer into the system copy, which
// stays the truth, and a lock that may write sends its range to the GL buffer
// when it is unlocked. Nothing maps the GL buffer: with the GL driver's
// threaded dispatch a mapping (like any call that answers) makes the dispatch
// thread finish its queue, while the sent bytes go along in the queue. GL
// orders them after the draws before them, so a discard or a lock without
// overwrite needs nothing of its own. The draw code can so check every index
// against the vertices a draw names, and read vertices back, from the copy.
// An index buffer's and a managed vertex buffer's GL buffer follow the whole
// copy, not only the locked ranges: a program may write outside the range it
// locked, and Direct3D draws whatever the buffer holds (the draw code checks
// indices against the copy). Default-pool vertex buffers, dynamic ones
// among them, send only what they lock.
#pragma once

#include "platform/d3d9/d3d9types.h"

#include <memory>
#include <vector>

class IDirect3DDevice_Mac;

namespace QEL {

class BufferStore {
public:
    BufferStore() = default;
    ~BufferStore(); // deletes the GL buffer when the device still has its context
    BufferStore(const BufferStore&) = delete;
    BufferStore& operator=(const BufferStore&) = delete;

    // target: GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER. E_OUTOFMEMORY when
    // the system copy cannot be had.
    HRESULT Init(IDirect3DDevice_Mac* device, unsigned target, UINT length, DWORD usage, D3DPOOL pool);
    // A range past the end of the buffer is refused with D3DERR_INVALIDCALL.
    HRESULT Lock(IDirect3DDevice_Mac* device, UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock(IDirect3DDevice_Mac* device);
    void Release(IDirect3DDevice_Mac* device); // the GL buffer goes now (null device: only forgotten)

    UINT Length() const { return mLength; }
    unsigned GLName() const { return mGLName; }
    // The system copy when there is no GL buffer, else null: the draw code
    // then uses offsets into the bound GL buffer.
    const BYTE* ClientMemory() const { return mGLName ? nullptr : mSystem.get(); }
    const BYTE* SystemCopy() const { return mSystem.get(); }
    unsigned WriteCount() const { return mWrites; } // grows with every lock that may write
    int LockCount() const { return static_cast<int>(mLocks.size()); }

private:
    struct LockInfo {
        DWORD flags;
        UINT offset, size;
        bool readOnly;
    };

    void Send(UINT offset, UINT size) const; // the system copy's bytes to the GL buffer
    void SendChanged();                     // every piece of the copy that differs from what the GL buffer holds

    unsigned mTarget = 0;
    UINT mLength = 0;
    std::unique_ptr<BYTE[]> mSystem;
    std::unique_ptr<BYTE[]> mSent; // what the GL buffer holds, where it follows the whole copy
    unsigned mGLName = 0;
    unsigned mWrites = 0;
    std::vector<LockInfo> mLocks; // last opened last
};

// Sends `size` bytes from `bytes` to `offset` of the GL buffer bound at
// `target` with glBufferSubData, in pieces the GL's threaded dispatch queues
// rather than running on the caller.
void SendBufferBytes(unsigned target, UINT offset, UINT size, const BYTE* bytes);

} // namespace QEL
