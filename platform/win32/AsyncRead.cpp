#include "platform/win32/FileApi.h"
#include "platform/win32/FileHandle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/ThreadHandle.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic_ref<ULONG_PTR> Status(OVERLAPPED* overlapped)
{
    return std::atomic_ref<ULONG_PTR>(overlapped->Internal);
}

// Runs on the File Manager's thread when a read finishes. It stores the
// result last: from then on the owner may collect and free the request, so
// nothing of it is touched afterwards but the event it holds a reference to.
void ReadFinished(FSForkIOParam* block)
{
    auto* request = reinterpret_cast<QEL::AsyncReadRequest*>(block);
    OSErr result = std::atomic_ref<OSErr>(const_cast<OSErr&>(block->ioResult)).load(std::memory_order_acquire);
    if (result == eofErr && block->actualCount > 0)
        result = noErr;
    // The event gets a reference of its own: the owner may free the request
    // (and drop the request's reference) as soon as the result is stored.
    HANDLE_Mac* event = request->routine == nullptr ? HANDLE_Mac::FromHandle(request->event) : nullptr;
    if (event != nullptr)
        event->AddRef();
    Status(request->overlapped).store(ULONG_PTR(uint16_t(result)), std::memory_order_release);
    if (event != nullptr) {
        event->Signal();
        event->Release();
    }
}

OSErr StoredResult(OVERLAPPED* overlapped)
{
    return OSErr(uint16_t(Status(overlapped).load(std::memory_order_acquire)));
}

// Finished requests are kept for the next reads, so that a program reading
// in a steady rhythm (a stream's pieces) allocates nothing per read.
constexpr int kKeptRequests = 64;

struct RequestStore {
    std::mutex lock;
    QEL::AsyncReadRequest* kept = nullptr;   // linked through `next`
    int count = 0;
};

RequestStore& Requests()
{
    static RequestStore* store = new RequestStore;   // outlives every reader at exit
    return *store;
}

QEL::AsyncReadRequest* NewRequest()
{
    RequestStore& store = Requests();
    {
        std::lock_guard<std::mutex> held(store.lock);
        if (QEL::AsyncReadRequest* request = store.kept) {
            store.kept = request->next;
            --store.count;
            *request = QEL::AsyncReadRequest {};
            return request;
        }
    }
    return new QEL::AsyncReadRequest {};
}

void FreeRequest(QEL::AsyncReadRequest* request)
{
    if (request->event != nullptr)
        CloseHandle(request->event);
    request->file->Release();
    RequestStore& store = Requests();
    {
        std::lock_guard<std::mutex> held(store.lock);
        if (store.count < kKeptRequests) {
            request->next = store.kept;
            store.kept = request;
            ++store.count;
            return;
        }
    }
    delete request;
}

// Unlinks the request from its owner's list (only the owner changes it).
void Unlink(QEL::AsyncReadRequest* request)
{
    if (request->owner == nullptr)
        return;
    QEL::AsyncReadRequest** link = &request->owner->pendingReads;
    while (*link != nullptr && *link != request)
        link = &(*link)->next;
    if (*link == request)
        *link = request->next;
}

}  // namespace

BOOL ReadFileEx(HANDLE file, LPVOID buffer, DWORD count, LPOVERLAPPED overlapped,
                LPOVERLAPPED_COMPLETION_ROUTINE routine)
{
    auto* handle = dynamic_cast<FileHANDLE*>(HANDLE_Mac::FromHandle(file));
    // A refusal names its reason: a caller reading the last error must not
    // find an earlier call's, or none, and take the read for started.
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!handle->IsAsynchronous() || overlapped == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    QEL::AsyncReadRequest* request = NewRequest();
    request->param.ioCompletion = ReadFinished;
    request->param.forkRefNum = handle->Fork();
    request->param.positionMode = fsFromStart;
    request->param.positionOffset = SInt64((ULONGLONG(overlapped->OffsetHigh) << 32) | overlapped->Offset);
    request->param.buffer = static_cast<Ptr>(buffer);
    request->param.requestCount = count;
    request->file = handle;
    handle->AddRef();
    request->overlapped = overlapped;
    request->routine = routine;
    if (auto* event = HANDLE_Mac::FromHandle(overlapped->hEvent)) {
        event->AddRef();
        request->event = overlapped->hEvent;
    }
    Status(overlapped).store(STATUS_PENDING, std::memory_order_relaxed);
    overlapped->InternalHigh = reinterpret_cast<ULONG_PTR>(request);
    if (routine != nullptr) {
        ThreadHANDLE* owner = QEL::CurrentThreadInfo();
        request->owner = owner;
        request->next = owner->pendingReads;
        owner->pendingReads = request;
        PBReadForkAsync(&request->param);
        return TRUE;
    }
    if (request->event != nullptr)
        ResetEvent(request->event);
    PBReadForkAsync(&request->param);
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL GetOverlappedResult(HANDLE, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait)
{
    if (overlapped == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (wait) {
        if (overlapped->hEvent != nullptr) {
            WaitForSingleObject(overlapped->hEvent, INFINITE);
        } else {
            while (Status(overlapped).load(std::memory_order_acquire) == STATUS_PENDING &&
                   overlapped->InternalHigh != 0)
                Sleep(1);
        }
    }
    if (Status(overlapped).load(std::memory_order_acquire) == STATUS_PENDING) {
        SetLastError(wait ? ERROR_INTERNAL_ERROR : ERROR_IO_INCOMPLETE);
        return FALSE;
    }
    const OSErr result = StoredResult(overlapped);
    auto* request = reinterpret_cast<QEL::AsyncReadRequest*>(overlapped->InternalHigh);
    if (transferred != nullptr)
        *transferred = request != nullptr ? DWORD(request->param.actualCount) : 0;
    // A request that waits for its completion routine belongs to its
    // owner's list: only the owner may take it out and free it here.
    if (request != nullptr && (request->owner == nullptr || request->owner == QEL::CurrentThreadInfo())) {
        Unlink(request);
        FreeRequest(request);
        overlapped->InternalHigh = 0;
    }
    if (result != noErr) {
        SetLastError(QEL::FileManagerResultToError(result));
        return FALSE;
    }
    return TRUE;
}

namespace QEL {

void ReserveAsyncReadRequests(int count)
{
    RequestStore& store = Requests();
    std::lock_guard<std::mutex> held(store.lock);
    while (store.count < count && store.count < kKeptRequests) {
        auto* request = new AsyncReadRequest {};
        request->next = store.kept;
        store.kept = request;
        ++store.count;
    }
}

bool RunCompletedReads()
{
    ThreadHANDLE* self = CurrentThreadInfo();
    bool ran = false;
    AsyncReadRequest** link = &self->pendingReads;
    while (*link != nullptr) {
        AsyncReadRequest* request = *link;
        if (Status(request->overlapped).load(std::memory_order_acquire) == STATUS_PENDING) {
            link = &request->next;
            continue;
        }
        *link = request->next;
        const DWORD error = FileManagerResultToError(StoredResult(request->overlapped));
        const DWORD bytes = DWORD(request->param.actualCount);
        OVERLAPPED* overlapped = request->overlapped;
        LPOVERLAPPED_COMPLETION_ROUTINE routine = request->routine;
        overlapped->InternalHigh = 0;
        FreeRequest(request);
        routine(error, bytes, overlapped);
        ran = true;
    }
    return ran;
}

}  // namespace QEL
