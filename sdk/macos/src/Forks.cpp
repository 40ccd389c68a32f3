// Over POSIX descriptors (open, pread, pwrite, ftruncate) and one C++ worker thread: File Manager data forks and asynchronous fork reads.
#include <CoreServices/Files.h>

#include "sdk/macos/src/FSRefTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Gives open files fork numbers and does positioned reads and writes through them. FSOpenFork
// stores a descriptor and a mark in one shared table; Locate looks both up and turns a mode and
// offset into an absolute position, and Transfer moves the bytes there and sets the mark.
// PBReadForkAsync queues a block for one worker thread, which runs the same FSReadFork. The table
// lock is held for look-ups, not during transfers, so a fork has to stay open until the calls that
// use it have ended.
struct Fork {
    int fd;
    SInt64 mark;
};

struct ForkTable {
    std::mutex lock;
    std::map<FSIORefNum, Fork> forks;
    FSIORefNum next = 1;
};

// Never freed, because gAsyncReader's destructor may still be finishing queued reads at exit, and
// they need the table.
ForkTable& Forks()
{
    static auto* table = new ForkTable;
    return *table;
}

// Finds the fork and works out the absolute position a request names.
OSErr Locate(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, int* fd, SInt64* position)
{
    ForkTable& table = Forks();
    std::lock_guard<std::mutex> held(table.lock);
    auto found = table.forks.find(forkRefNum);
    if (found == table.forks.end())
        return rfNumErr;
    *fd = found->second.fd;
    // The mask leaves the two bits that choose the base, so higher bits are ignored and the four
    // cases cover every value. With the mark at 100, fsFromMark and -30 give 70; in a 1000-byte
    // file, fsFromLEOF and -10 give 990.
    switch (positionMode & 3) {
    case fsAtMark: *position = found->second.mark; break;
    case fsFromStart: *position = positionOffset; break;
    case fsFromMark: *position = found->second.mark + positionOffset; break;
    case fsFromLEOF: {
        struct stat st {};
        if (fstat(*fd, &st) != 0)
            return ioErr;
        *position = SInt64(st.st_size) + positionOffset;
        break;
    }
    }
    // Only a negative result is refused; a position past the end is let through.
    return *position < 0 ? OSErr(posErr) : OSErr(noErr);
}

void SetMark(FSIORefNum forkRefNum, SInt64 mark)
{
    ForkTable& table = Forks();
    std::lock_guard<std::mutex> held(table.lock);
    auto found = table.forks.find(forkRefNum);
    if (found != table.forks.end())
        found->second.mark = mark;
}

// The File Manager's thread for asynchronous reads: requests run in the
// order they were queued.
class AsyncReader {
public:
    // Queued reads are finished, not dropped: Run returns only once the list is empty.
    ~AsyncReader()
    {
        {
            std::lock_guard<std::mutex> held(mLock);
            mStopping = true;
        }
        mChanged.notify_all();
        if (mThread.joinable())
            mThread.join();
    }

    void Queue(FSForkIOParam* request)
    {
        std::lock_guard<std::mutex> held(mLock);
        // The worker starts with the first request. It cannot look at the list before this method
        // releases mLock, so it finds the block linked.
        if (!mThread.joinable())
            mThread = std::thread([this] { Run(); });
        // Linked through the block itself: queueing a read allocates nothing.
        request->qLink = nullptr;
        if (mTail != nullptr)
            mTail->qLink = request;
        else
            mHead = request;
        mTail = request;
        mChanged.notify_one();
    }

private:
    void Run()
    {
        for (;;) {
            FSForkIOParam* request = nullptr;
            {
                std::unique_lock<std::mutex> held(mLock);
                mChanged.wait(held, [this] { return mStopping || mHead != nullptr; });
                if (mHead == nullptr)
                    return;
                request = mHead;
                mHead = request->qLink;
                if (mHead == nullptr)
                    mTail = nullptr;
                request->qLink = nullptr;
            }
            ByteCount actual = 0;
            // Runs without mLock, so callers can queue more while the disk is busy.
            const OSErr result = FSReadFork(request->forkRefNum, request->positionMode, request->positionOffset,
                                            request->requestCount, request->buffer, &actual);
            // The owner may free the block as soon as it sees the result, so
            // the routine is read first.
            const IOCompletionUPP completion = request->ioCompletion;
            // Must come before the release store below: code that loads the result with acquire
            // order then sees the count as well.
            request->actualCount = actual;
            std::atomic_ref<OSErr>(const_cast<OSErr&>(request->ioResult)).store(result, std::memory_order_release);
            // The routine runs on this thread with no lock held, so it may queue another read. It
            // is given the block, so a block with a routine has to live until the routine has run.
            if (completion != nullptr)
                completion(request);
        }
    }

    std::mutex mLock;
    std::condition_variable mChanged;
    FSForkIOParam* mHead = nullptr;   // the waiting requests, oldest first
    // Null exactly when mHead is null.
    FSForkIOParam* mTail = nullptr;
    bool mStopping = false;
    std::thread mThread;
};

AsyncReader gAsyncReader;

}  // namespace

OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar*, SInt8 permissions,
                 FSIORefNum* forkRefNum)
{
    std::string path;
    if (forkRefNum == nullptr)
        return paramErr;
    if (forkNameLength != 0)
        return errFSBadForkRef;  // only data forks exist here
    if (!QEL::FS::RefPath(ref, &path))
        return errFSBadFSRef;
    int flags = O_RDONLY;
    switch (permissions) {
    case fsRdPerm: flags = O_RDONLY; break;
    case fsWrPerm: flags = O_WRONLY; break;
    case fsRdWrPerm: flags = O_RDWR; break;
    // Any other permission value opens for reading and writing if the file allows it, else for
    // reading only.
    default: flags = access(path.c_str(), W_OK) == 0 ? O_RDWR : O_RDONLY; break;
    }
    struct stat st {};
    // open would succeed on a folder with O_RDONLY, so folders are turned away first.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return notAFileErr;
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return QEL::FS::ErrnoToOSErr(errno);
    ForkTable& table = Forks();
    std::lock_guard<std::mutex> held(table.lock);
    // Numbers run from 1 to 0x7FFF and then start again at 1, so 0 is not handed out. Trying
    // 0x7FFF times visits each number once, and a closed number comes back only when the counter
    // reaches it again.
    for (int tries = 0; tries < 0x7FFF; ++tries) {
        const FSIORefNum candidate = table.next;
        table.next = FSIORefNum(table.next == 0x7FFF ? 1 : table.next + 1);
        if (table.forks.count(candidate) == 0) {
            table.forks.emplace(candidate, Fork { fd, 0 });
            *forkRefNum = candidate;
            return noErr;
        }
    }
    close(fd);
    return tmfoErr;
}

namespace {

// Moves bytes between a buffer and a fork, from where the request names,
// until all are done, the end of the file (reads) or an error; the mark
// follows. `step` is pread or pwrite.
template <typename Buffer, typename Step>
OSErr Transfer(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
               Buffer* buffer, ByteCount* actualCount, Step step)
{
    if (actualCount != nullptr)
        *actualCount = 0;
    if (buffer == nullptr && requestCount > 0)
        return paramErr;
    int fd = -1;
    SInt64 position = 0;
    if (const OSErr error = Locate(forkRefNum, positionMode, positionOffset, &fd, &position))
        return error;
    ByteCount done = 0;
    OSErr result = noErr;
    // A step may move less than asked, so the loop goes on. Reading 100 bytes at 50 in a 120-byte
    // file moves 70, then 0: the result is eofErr, actualCount is 70 and the mark ends at 120.
    while (done < requestCount) {
        const ssize_t moved = step(fd, static_cast<Buffer*>(buffer) + done, requestCount - done, off_t(position + done));
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0) {
            result = QEL::FS::ErrnoToOSErr(errno);
            break;
        }
        if (moved == 0) {
            result = eofErr;
            break;
        }
        done += ByteCount(moved);
    }
    // Also done after an error, so the mark covers the bytes that did move.
    SetMark(forkRefNum, position + SInt64(done));
    if (actualCount != nullptr)
        *actualCount = done;
    return result;
}

}  // namespace

OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                 void* buffer, ByteCount* actualCount)
{
    return Transfer(forkRefNum, positionMode, positionOffset, requestCount, static_cast<char*>(buffer), actualCount,
                    pread);
}

OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                  const void* buffer, ByteCount* actualCount)
{
    const OSErr result = Transfer(forkRefNum, positionMode, positionOffset, requestCount,
                                  static_cast<const char*>(buffer), actualCount, pwrite);
    return result == eofErr ? OSErr(ioErr) : result;  // a write that moves nothing is a failure, not an end
}

OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position)
{
    int fd = -1;
    if (position == nullptr)
        return paramErr;
    return Locate(forkRefNum, fsAtMark, 0, &fd, position);
}

OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset)
{
    int fd = -1;
    SInt64 position = 0;
    if (const OSErr error = Locate(forkRefNum, positionMode, positionOffset, &fd, &position))
        return error;
    SetMark(forkRefNum, position);
    return noErr;
}

OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize)
{
    int fd = -1;
    SInt64 position = 0;
    if (forkSize == nullptr)
        return paramErr;
    if (const OSErr error = Locate(forkRefNum, fsAtMark, 0, &fd, &position))
        return error;
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return QEL::FS::ErrnoToOSErr(errno);
    *forkSize = SInt64(st.st_size);
    return noErr;
}

// The mode and offset name the new end: fsFromLEOF and -20 on 100 bytes leave 80. Growing fills
// with zeros, and the mark is not moved.
OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset)
{
    int fd = -1;
    SInt64 size = 0;
    if (const OSErr error = Locate(forkRefNum, positionMode, positionOffset, &fd, &size))
        return error;
    if (ftruncate(fd, off_t(size)) != 0)
        return QEL::FS::ErrnoToOSErr(errno);
    return noErr;
}

OSErr FSCloseFork(FSIORefNum forkRefNum)
{
    ForkTable& table = Forks();
    std::lock_guard<std::mutex> held(table.lock);
    auto found = table.forks.find(forkRefNum);
    if (found == table.forks.end())
        return rfNumErr;
    // Closed and erased under one lock, so Locate does not find a number whose descriptor is
    // already closed.
    close(found->second.fd);
    table.forks.erase(found);
    return noErr;
}

void PBReadForkAsync(FSForkIOParam* paramBlock)
{
    if (paramBlock == nullptr)
        return;
    paramBlock->actualCount = 0;
    // Has to precede Queue: the worker may finish at once, and a later store would overwrite its
    // result.
    std::atomic_ref<OSErr>(const_cast<OSErr&>(paramBlock->ioResult)).store(ioInProgress, std::memory_order_release);
    gAsyncReader.Queue(paramBlock);
}
