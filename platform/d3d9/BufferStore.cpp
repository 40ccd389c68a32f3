#include "platform/d3d9/BufferStore.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include <OpenGL/gl.h>

#include <new>

namespace QEL {

BufferStore::~BufferStore() = default;

HRESULT BufferStore::Init(IDirect3DDevice_Mac* device, unsigned target, UINT length, DWORD usage, D3DPOOL pool)
{
    mTarget = target;
    mLength = length;
    mSystem.reset(new (std::nothrow) BYTE[length == 0 ? 1 : length]);
    if (!mSystem)
        return E_OUTOFMEMORY;
    if (device && device->GLCaps().vbo && pool != D3DPOOL_SYSTEMMEM) {
        mWriteOnly = (usage & D3DUSAGE_WRITEONLY) != 0;
        const bool dynamic = (usage & D3DUSAGE_DYNAMIC) != 0;
        const GLenum hint = mWriteOnly ? (dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW) : (dynamic ? GL_DYNAMIC_COPY : GL_STATIC_COPY);
        glGenBuffersARB(1, &mGLName);
        glBindBufferARB(target, mGLName);
        glGetError();
        glBufferDataARB(target, length, nullptr, hint);
        if (glGetError() == GL_OUT_OF_MEMORY) {
            Release(device);
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    return D3D_OK;
}

void BufferStore::Release(IDirect3DDevice_Mac* device)
{
    if (mGLName != 0 && device) {
        if (mMapped) {
            glBindBufferARB(mTarget, mGLName);
            glUnmapBufferARB(mTarget);
            mMapped = nullptr;
        }
        glBindBufferARB(mTarget, 0);
        glDeleteBuffersARB(1, &mGLName);
    }
    mGLName = 0;
    mMapped = nullptr;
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
    BYTE* address = mSystem.get() + offset;
    if (!readOnly)
        ++mWrites;
    if (mGLName != 0) {
        const bool systemIsTruth = mTarget == GL_ELEMENT_ARRAY_BUFFER;
        const bool mayMap = !systemIsTruth && (readOnly || device->GLCaps().flushBufferRange);
        if (!mLocks.empty()) {
            if (mayMap && mMapped)
                address = mMapped + offset;
        } else {
            glBindBufferARB(mTarget, mGLName);
            // A discard through the mapping invalidates the buffer's bytes in
            // place: the GL renames the storage only where draws still read
            // it. Orphaning it with new storage made the software GL allocate
            // and clear the whole buffer (2 MB for the draw batches) on every
            // discard.
            const bool discard = (flags & D3DLOCK_DISCARD) != 0 && !readOnly;
            if (discard && !mayMap)
                glBufferDataARB(mTarget, mLength, nullptr, GL_DYNAMIC_DRAW); // orphaned: no wait for the GPU
            if (mayMap) {
                // Written ranges are flushed one by one at Unlock, so the
                // mapping flushes nothing of its own.
                GLbitfield access = GL_MAP_READ_BIT;
                if (!readOnly) {
                    access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
                    if (discard)
                        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
                    else if (!mWriteOnly)
                        access |= GL_MAP_READ_BIT;
                    // GL refuses an unsynchronised mapping that reads: a
                    // buffer the game may read back maps synchronised. A
                    // discard that also promises no overwrite stays
                    // synchronised too: its bytes are invalidated in place,
                    // and only a synchronised mapping lets the GL rename them
                    // where earlier draws still read them.
                    if ((flags & D3DLOCK_NOOVERWRITE) && !discard && !(access & GL_MAP_READ_BIT))
                        access |= GL_MAP_UNSYNCHRONIZED_BIT;
                }
                mMapped = static_cast<BYTE*>(glMapBufferRange(mTarget, 0, mLength, access));
                if (!mMapped)
                    return D3DERR_INVALIDCALL;
                address = mMapped + offset;
            }
        }
    }
    mLocks.push_back(LockInfo{flags, offset, size, readOnly, mMapped != nullptr && address == mMapped + offset});
    *data = address;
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
    if (mGLName == 0)
        return D3D_OK;
    glBindBufferARB(mTarget, mGLName);
    if (!lock.readOnly) {
        if (lock.mapped) {
            if (lock.size != 0)
                glFlushMappedBufferRange(mTarget, static_cast<GLintptr>(lock.offset), static_cast<GLsizeiptr>(lock.size));
        } else {
            ++mWrites;
            // A discarded GL buffer holds nothing outside the locked range,
            // while the system copy still holds the rest.
            if (lock.flags & D3DLOCK_DISCARD)
                glBufferSubDataARB(mTarget, 0, mLength, mSystem.get());
            else
                glBufferSubDataARB(mTarget, lock.offset, lock.size, mSystem.get() + lock.offset);
            return D3D_OK;
        }
    }
    if (mLocks.empty() && mMapped) {
        glUnmapBufferARB(mTarget);
        mMapped = nullptr;
    }
    return D3D_OK;
}

} // namespace QEL
