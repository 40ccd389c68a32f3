// Game paths (Windows style: backslashes, drive letters, symbolic folder
// prefixes such as "{kDocumentsFolderType}", Mac Roman text) to system paths
// (POSIX, UTF-8) and back.
#pragma once

#include <CoreFoundation/CFString.h>

#include <string>

namespace QEL {

constexpr size_t kPathBufferSize = 1024;  // every converted path fits in 1023 bytes, or is refused

// Converts a game path. False (and nothing written) when an argument is
// null, the text does not convert, or the result passes 1023 bytes.
bool ConvertPath(const char* gamePath, std::string* output, CFStringEncoding inputEncoding,
                 CFStringEncoding outputEncoding);
bool ConvertPath(const char* gamePath, char* output, CFStringEncoding inputEncoding, CFStringEncoding outputEncoding);
bool ToSystemPath(const char* gamePath, std::string* output, CFStringEncoding inputEncoding = kCFStringEncodingMacRoman);
bool ConvertWidePath(const wchar_t* gamePath, std::wstring* output);
bool ToGamePath(const char* systemPath, std::string* output, CFStringEncoding outputEncoding = kCFStringEncodingMacRoman);
bool HFSToPOSIXPath(const char* hfsPath, std::string* output);  // "Volume:Folder:File" → "/Folder/File"

// The game's name (folder of the per-user prefixes) and the bundle's
// Resources folder ("{kMacAppResources}"), both set by the shell at start-up.
void SetGameName(const std::string& utf8Name);
std::string GameName();
void SetAppResourcesPath(const std::string& utf8Path);

// The folder of a special-folder type in the user domain (created when
// missing); false when it cannot be found.
bool SpecialFolderPath(unsigned folderType, std::string* utf8Path);

}  // namespace QEL
