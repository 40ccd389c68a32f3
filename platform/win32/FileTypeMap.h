// The map from file-name extensions to Finder type and creator codes, given
// to the files the layer creates. The shell registers its entries at start-up.
#pragma once

#include <CoreServices/MacTypes.h>

namespace QEL {

void RegisterFilenameExtension(const char* extension, OSType creator, OSType type);  // both 0 removes the entry
void LookupFilenameExtension(const char* extension, OSType* creator, OSType* type);  // 0 and 0 when unknown

}  // namespace QEL
