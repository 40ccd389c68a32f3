// FileHANDLE: an open data fork behind a Win32 file handle, and the
// asynchronous read requests of overlapped handles.
#pragma once

#include <CoreServices/Files.h>

#include "platform/win32/HandleMac.h"

class ThreadHANDLE;

class FileHANDLE : public HANDLE_Mac {
public:
    FileHANDLE(FSIORefNum fork, const FSRef& ref, DWORD access, DWORD flags);
    ~FileHANDLE() override;  // closes the fork

    FSIORefNum Fork() const { return mFork; }
    const FSRef& Ref() const { return mRef; }
    bool IsAsynchronous() const { return (mFlags & 0x40000000u) != 0; }
    ULONGLONG position = 0;  // where the next synchronous read or write starts

private:
    const FSIORefNum mFork;
    const FSRef mRef;
    const DWORD mAccess;
    const DWORD mFlags;
};

namespace QEL {

// One overlapped read: the File Manager block comes first so that its
// completion can find the rest.
struct AsyncReadRequest {
    FSForkIOParam param;
    ThreadHANDLE* owner;   // set when the request waits for a completion routine
    FileHANDLE* file;      // holds a reference while the read runs
    OVERLAPPED* overlapped;
    LPOVERLAPPED_COMPLETION_ROUTINE routine;
    HANDLE event;          // the OVERLAPPED's event, with a reference held
    AsyncReadRequest* next;
};

DWORD FileManagerResultToError(OSErr result);  // 0, ERROR_HANDLE_EOF, ERROR_DISK_FULL or ERROR_GEN_FAILURE

}  // namespace QEL
