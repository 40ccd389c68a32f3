// The storage behind a vertex or index buffer: a system copy of its bytes
// and, when vertex buffer objects are in use, a GL buffer object. Locks nest;
// a lock hands out a pointer into the mapped GL buffer (read-only locks, or
// any lock when mapped ranges can be flushed) or into the system copy, whose
// locked range reaches GL when it is unlocked. Index buffers never map for
// writing: their system copy stays the truth, so the draw code can check
// every index against the vertices a draw names before GL reads them.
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
    const BYTE* SystemCopy() const { return mSystem.get(); } // current for index buffers
    unsigned WriteCount() const { return mWrites; } // grows with every lock that may write
    int LockCount() const { return static_cast<int>(mLocks.size()); }

private:
    struct LockInfo {
        DWORD flags;
        UINT offset, size;
        bool readOnly;
        bool mapped; // the pointer went into the GL mapping
    };

    unsigned mTarget = 0;
    UINT mLength = 0;
    std::unique_ptr<BYTE[]> mSystem;
    unsigned mGLName = 0;
    bool mWriteOnly = true; // the usage promises the game never reads what it locks
    unsigned mWrites = 0;
    BYTE* mMapped = nullptr;
    std::vector<LockInfo> mLocks; // last opened last
};

} // namespace QEL
