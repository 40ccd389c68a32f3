// Inside of our File Manager stand-in: FSRefs as ids of interned absolute paths, and UTF-16 names.
#pragma once

#include <CoreServices/Files.h>

#include <string>
#include <sys/stat.h>

namespace QEL::FS {

void MakeRef(const std::string& absolutePath, FSRef* ref);
bool RefPath(const FSRef* ref, std::string* path);            // false for a ref we never made
bool NameToUtf8(const UniChar* name, UniCharCount length, std::string* utf8);
void Utf8ToName(const std::string& utf8, HFSUniStr255* name);
OSErr ErrnoToOSErr(int error);
void FillCatalogInfo(const std::string& path, const struct stat& st, FSCatalogInfoBitmap whichInfo,
                     FSCatalogInfo* info);
std::string LeafName(const std::string& path);
bool MakeFolderChain(const std::string& path);                 // like mkdir -p; true when it exists after

}  // namespace QEL::FS
