// File Manager dates and attributes in their Win32 forms.
#pragma once

#include <CoreServices/Files.h>

#include "platform/win32/WinTypes.h"

namespace QEL {

// Seconds since 1904 become 100-ns units since 1601.
FILETIME ToFileTime(const UTCDateTime& date);
// FILE_ATTRIBUTE_DIRECTORY, READONLY (locked) and HIDDEN (invisible), or 0.
DWORD CatalogAttributes(const FSCatalogInfo& info);

}  // namespace QEL
