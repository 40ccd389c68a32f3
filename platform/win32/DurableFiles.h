// Replacing a user's file so that it survives a crash or a power cut: the
// new bytes go to "<path>.tmp", which is synced to disk, closed and renamed
// over the file, and then the folder is synced so that the rename itself is
// on disk. Only then does the call report success; a failure at any step
// removes the temporary file and leaves the old file as it was. Paths are
// native (the callers join the documents folder and a plain file name).
#pragma once

#include <cstddef>
#include <string>

namespace QEL {

// What a copy found to copy.
enum class CopyResult { kCopied, kNoSource, kFailed };

bool ReplaceFileDurably(const std::string& path, const void* data, size_t size);
CopyResult CopyFileDurably(const std::string& source, const std::string& destination);   // the whole file, whatever its size

// Every sync the two calls above make goes through this hook (fsync when
// none is set): the temporary file's descriptor first, then the folder's.
// A result other than 0 fails the replacement. Tests count the calls.
using FileSyncHook = int (*)(int descriptor);
void SetFileSyncHook(FileSyncHook hook);   // null: fsync

}  // namespace QEL
