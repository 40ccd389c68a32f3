#include "platform/d3d9/BufferStore.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace QEL {

BufferStore::~BufferStore() = default;

namespace {

// The most one call sends: the threaded dispatch copies a call's bytes into
// its queue only up to its largest command (8 KB in Mesa), and runs a larger
// call on the caller after finishing the queue.
constexpr UINT kSendPiece = 4096;

} // namespace

HRESULT BufferStore::Init(IDirect3DDevice_Mac* device, unsigned target, UINT length, DWORD usage, D3DPOOL pool)
{
    mTarget = target;
    mLength = length;
    mSystem.reset(new (std::nothrow) BYTE[length == 0 ? 1 : length]()); // zeroed, as a new GL buffer is
    if (!mSystem)
        return E_OUTOFMEMORY;
    if (device && device->GLCaps().vbo && pool != D3DPOOL_SYSTEMMEM) {
        const bool writeOnly = (usage & D3DUSAGE_WRITEONLY) != 0;
        const bool dynamic = (usage & D3DUSAGE_DYNAMIC) != 0;
        const GLenum hint = writeOnly ? (dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW) : (dynamic ? GL_DYNAMIC_COPY : GL_STATIC_COPY);
        glGenBuffersARB(1, &mGLName);
        glBindBufferARB(target, mGLName);
        glGetError();
        glBufferDataARB(target, length, nullptr, hint);
        if (glGetError() == GL_OUT_OF_MEMORY) {
            Release(device);
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        if (target == GL_ELEMENT_ARRAY_BUFFER || pool == D3DPOOL_MANAGED) {
            mSent.reset(new (std::nothrow) BYTE[length == 0 ? 1 : length]()); // the GL buffer's bytes start undefined, sent below
            if (!mSent)
                return E_OUTOFMEMORY;
            Send(0, length);
        }
    }
    return D3D_OK;
}

void BufferStore::Release(IDirect3DDevice_Mac* device)
{
    if (mGLName != 0 && device) {
        glBindBufferARB(mTarget, 0);
        glDeleteBuffersARB(1, &mGLName);
    }
    mGLName = 0;
}

HRESULT BufferStore::Lock(IDirect3DDevice_Mac* device, UINT offset, UINT size, void** data, DWORD flags)
{
    if (!device)
        return D3DERR_NOTAVAILABLE;
    if (!data)
        return D3DERR_INVALIDCALL;
    if (offset == 0 && size == 0)
        size = mLength;
    if (offset > mLength || size > mLength - offset)
        return D3DERR_INVALIDCALL; // a pointer past the buffer would be handed out
    const bool readOnly = (flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)) != 0;
    if (!readOnly)
        ++mWrites;
    mLocks.push_back(LockInfo{flags, offset, size, readOnly});
    *data = mSystem.get() + offset;
    return D3D_OK;
}

HRESULT BufferStore::Unlock(IDirect3DDevice_Mac* device)
{
    if (!device)
        return D3DERR_NOTAVAILABLE;
    if (mLocks.empty())
        return D3DERR_INVALIDCALL;
    const LockInfo lock = mLocks.back();
    mLocks.pop_back();
    if (lock.readOnly)
        return D3D_OK;
    ++mWrites; // what was written while the lock was open counts as a new write
    if (mGLName != 0 && mSent) {
        glBindBufferARB(mTarget, mGLName);
        SendChanged();
    } else if (mGLName != 0 && lock.size != 0) {
        glBindBufferARB(mTarget, mGLName);
        Send(lock.offset, lock.size);
    }
    return D3D_OK;
}

void BufferStore::Send(UINT offset, UINT size) const { SendBufferBytes(mTarget, offset, size, mSystem.get() + offset); }

void BufferStore::SendChanged()
{
    for (UINT at = 0; at < mLength; at += kSendPiece) {
        const UINT piece = std::min(kSendPiece, mLength - at);
        if (std::memcmp(mSystem.get() + at, mSent.get() + at, piece) == 0)
            continue;
        Send(at, piece);
        std::memcpy(mSent.get() + at, mSystem.get() + at, piece);
    }
}

void SendBufferBytes(unsigned target, UINT offset, UINT size, const BYTE* bytes)
{
    for (UINT sent = 0; sent < size; sent += kSendPiece) {
        const UINT piece = std::min(kSendPiece, size - sent);
        glBufferSubDataARB(target, static_cast<GLintptr>(offset + sent), static_cast<GLsizeiptr>(piece), bytes + sent);
    }
}

} // namespace QEL
