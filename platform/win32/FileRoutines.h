// File Manager routines of the layer that the shell and the Win32 file
// functions build on: leaf records, refs from paths, typed file creation,
// fork copies and folder chains.
#pragma once

#include <CoreFoundation/CFString.h>
#include <CoreServices/Files.h>

namespace QEL {

// A parent folder and a leaf name.
struct ParentAndName {
    FSRef parent;
    HFSUniStr255 name;
};

OSErr GetDataFolder(FSRef* folder);                                      // "Assets" beside the bundle
OSErr GetBundleLocation(FSRef* bundle);                                  // paramErr for null
bool IsBundleFolder();
bool MakeDirectories(const char* path);                                  // creates the chain; true when it exists
OSErr SplitPath(const char* systemPath, ParentAndName* leaf);            // paramErr when the parent is no folder
OSErr SplitGamePath(const char* gamePath, ParentAndName* leaf);
OSErr PathToRef(const char* macRomanPath, FSRef* ref, bool* isFolder);
OSErr GamePathToRef(const char* gamePath, FSRef* ref, bool* isFolder);
OSErr WidePathToRef(const wchar_t* gamePath, FSRef* ref, bool* isFolder);
OSErr GetParentRef(const FSRef* ref, FSRef* parent);
OSErr SetDefaultFolder(const FSRef* folder);                             // changes the working directory
OSErr SetFileTypeAndCreator(const FSRef* ref, OSType creator, OSType type);
OSErr CreateFileWithType(const ParentAndName* leaf, FSRef* created, const UInt32* permissions);
OSErr CopyForkData(FSIORefNum source, FSIORefNum destination, void* buffer, ByteCount bufferSize);
void NameToCString(const ParentAndName* leaf, char* buffer, size_t size);  // Mac Roman
OSErr CFStringToHFSName(HFSUniStr255* name, CFStringRef text);
int ChangeDirectory(const char* systemPath);                             // chdir's result

}  // namespace QEL
