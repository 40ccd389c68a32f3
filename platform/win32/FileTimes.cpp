/*
 * Converts File Manager catalog data to Win32 dates and attribute bits through two independent
 * functions that keep no state.
 */
#include "platform/win32/FileTimes.h"

#include "platform/win32/FileApi.h"

#include <cstring>

namespace QEL {

FILETIME ToFileTime(const UTCDateTime& date)
{
    constexpr ULONGLONG kFrom1601To1904 = 95616288000000000ull;  // in 100-ns units
    const ULONGLONG seconds = (ULONGLONG(date.highSeconds) << 32) | date.lowSeconds;
    // The fraction counts 1/65536 s, so 0x8000 adds 5,000,000 units; widening it first keeps its
    // product from overflowing.
    const ULONGLONG units = seconds * 10000000ull + (ULONGLONG(date.fraction) * 10000000ull >> 16) + kFrom1601To1904;
    return FILETIME { DWORD(units), DWORD(units >> 32) };
}

DWORD CatalogAttributes(const FSCatalogInfo& info)
{
    DWORD attributes = 0;
    if (info.nodeFlags & kFSNodeIsDirectoryMask)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (info.nodeFlags & kFSNodeLockedMask)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // Finder flags sit at the same offset in FileInfo and FolderInfo, so this copy serves folders
    // too.
    FileInfo finder {};
    std::memcpy(&finder, info.finderInfo, sizeof(finder));
    if (finder.finderFlags & kIsInvisible)
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

}  // namespace QEL
