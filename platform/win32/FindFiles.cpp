/*
 * Implements the Win32 find functions over the File Manager. FindFirstFileA converts the path,
 * then either lists a whole folder through a wildcard filter or looks up a single item, and stores
 * the results in a FindList. FindNextFileA only walks that stored list, so later changes to the
 * folder do not show. FindClose gives up the list's reference, after which the caller must not use
 * the handle.
 */
#include "platform/win32/FileApi.h"
#include "platform/win32/FileTimes.h"
#include "platform/win32/HandleMac.h"
#include "platform/win32/LastError.h"
#include "platform/win32/PathConversion.h"

#include <CoreFoundation/CFString.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct FindEntry {
    DWORD attributes;
    FILETIME created;
    FILETIME modified;
    DWORD sizeLow;
    std::string name;  // Mac Roman, at most 256 bytes
};

// The find handle: every entry, gathered at once, and the next to hand out.
// It is a kernel handle too, so a stray wait or close on it is harmless.
struct FindList : HANDLE_Mac {
    std::vector<FindEntry> entries;
    size_t cursor = 0;
};

// The dynamic_cast turns a handle of another kind into null, which lets FindNextFileA and
// FindClose report ERROR_INVALID_HANDLE.
FindList* AsFindList(HANDLE find)
{
    return dynamic_cast<FindList*>(HANDLE_Mac::FromHandle(find));
}

std::atomic<int> gOpenFinds { 0 };

// Folds ASCII letters only; accented Mac Roman letters must match byte for byte.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Matches a name against a lower-cased pattern with '*' and '?'.
bool Matches(const char* name, const char* pattern)
{
    for (; *pattern != '\0'; ++pattern, ++name) {
        if (*pattern == '*') {
            // The star tries each tail of the name, down to the empty one, against the rest of the
            // pattern. For "*.txt" and "a.b.txt", the tails "a.b.txt", ".b.txt" and "b.txt" fail
            // and ".txt" matches.
            for (const char* rest = name;; ++rest) {
                if (Matches(rest, pattern + 1))
                    return true;
                if (*rest == '\0')
                    return false;
            }
        }
        if (*name == '\0')
            return std::strpbrk(pattern, "*?") != nullptr;
        if (*pattern != '?' && Lower(*name) != *pattern)
            return false;
    }
    return *name == '\0';
}

std::string ToMacRoman(const HFSUniStr255& name)
{
    CFStringRef text = CFStringCreateWithCharacters(nullptr, name.unicode, name.length);
    char buffer[257] = {};
    CFIndex used = 0;
    // Characters that Mac Roman lacks become '?'. The call writes no terminator, so the string's
    // length comes from used.
    CFStringGetBytes(text, CFRangeMake(0, CFStringGetLength(text)), kCFStringEncodingMacRoman, '?', false,
                     reinterpret_cast<UInt8*>(buffer), 256, &used);
    CFRelease(text);
    return std::string(buffer, size_t(used));
}

FindEntry MakeEntry(const FSCatalogInfo& info, std::string name)
{
    FindEntry entry {};
    entry.attributes = QEL::CatalogAttributes(info);
    entry.created = QEL::ToFileTime(info.createDate);
    entry.modified = QEL::ToFileTime(info.contentModDate);
    entry.sizeLow = (info.nodeFlags & kFSNodeIsDirectoryMask) ? 0 : DWORD(info.dataLogicalSize);
    entry.name = std::move(name);
    return entry;
}

void Fill(const FindEntry& entry, WIN32_FIND_DATAA* data)
{
    // Zeroing also terminates cFileName, since at most MAX_PATH - 1 bytes are copied into it.
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = entry.attributes;
    data->ftCreationTime = entry.created;
    // FindEntry keeps no access date, so the modification date fills this field.
    data->ftLastAccessTime = entry.modified;
    data->ftLastWriteTime = entry.modified;
    data->nFileSizeLow = entry.sizeLow;
    const size_t length = entry.name.size() < MAX_PATH - 1 ? entry.name.size() : MAX_PATH - 1;
    std::memcpy(data->cFileName, entry.name.data(), length);
}

bool ListFolder(const std::string& folder, const std::string& pattern, FindList* list)
{
    FSRef ref {};
    Boolean isFolder = false;
    FSIterator iterator = nullptr;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, &isFolder) != noErr || !isFolder ||
        FSOpenIterator(&ref, kFSIterateFlat, &iterator) != noErr)
        return false;
    // Only these two patterns add the dot entries. Both are built from the listed folder's own
    // info, so ".." does not carry the parent's dates.
    if (pattern == "*" || pattern == "?") {
        FSCatalogInfo info {};
        FSGetCatalogInfo(&ref, kFSCatInfoGettableInfo, &info, nullptr, nullptr, nullptr);
        list->entries.push_back(MakeEntry(info, "."));
        list->entries.push_back(MakeEntry(info, ".."));
    }
    constexpr ItemCount kBatch = 64;
    std::vector<FSCatalogInfo> infos(kBatch);
    std::vector<HFSUniStr255> names(kBatch);
    for (;;) {
        ItemCount count = 0;
        if (FSGetCatalogInfoBulk(iterator, kBatch, &count, nullptr, kFSCatInfoGettableInfo, infos.data(), nullptr,
                                 nullptr, names.data()) != noErr)
            break;
        for (ItemCount i = 0; i < count; ++i) {
            std::string name = ToMacRoman(names[i]);
            // Dot names are dropped before the filter, so no wildcard finds them; an exact path in
            // FindFirstFileA still can.
            if (name.empty() || name[0] == '.')
                continue;
            // "*.*" takes every remaining name, with or without a dot, such as "README".
            if (pattern != "*.*" && !Matches(name.c_str(), pattern.c_str()))
                continue;
            list->entries.push_back(MakeEntry(infos[i], std::move(name)));
        }
    }
    FSCloseIterator(iterator);
    return true;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    std::string system;
    if (pattern == nullptr || data == nullptr || !QEL::ConvertPath(pattern, &system, kCFStringEncodingMacRoman,
                                                                   kCFStringEncodingUTF8)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* list = new FindList;
    if (system.find_first_of("*?") != std::string::npos) {
        const size_t slash = system.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "./" : system.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? system : system.substr(slash + 1);
        // Matches folds only the name, so a capital left in the pattern would never compare equal.
        for (char& c : name)
            c = Lower(c);
        if (!ListFolder(folder, name, list)) {
            list->Release();
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    } else {
        FSRef ref {};
        const OSStatus found = FSPathMakeRef(reinterpret_cast<const UInt8*>(system.c_str()), &ref, nullptr);
        if (found != noErr) {
            list->Release();
            // dirNFErr means that a folder along the path is missing; other failures are reported
            // as a missing file.
            SetLastError(found == dirNFErr ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        FSCatalogInfo info {};
        HFSUniStr255 name {};
        FSGetCatalogInfo(&ref, kFSCatInfoGettableInfo, &info, &name, nullptr, nullptr);
        list->entries.push_back(MakeEntry(info, ToMacRoman(name)));
    }
    // Reached when the folder exists but nothing in it matches.
    if (list->entries.empty()) {
        list->Release();
        SetLastError(ERROR_NO_MORE_FILES);
        return INVALID_HANDLE_VALUE;
    }
    Fill(list->entries[0], data);
    // Entry 0 is handed out here, so FindNextFileA continues with entry 1.
    list->cursor = 1;
    ++gOpenFinds;
    return list;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data)
{
    FindList* list = AsFindList(find);
    if (list == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (list->cursor >= list->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Fill(list->entries[list->cursor++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    FindList* list = AsFindList(find);
    if (list == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    list->Release();
    --gOpenFinds;
    return TRUE;
}

HANDLE FindFirstFileExA(LPCSTR name, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS searchOp,
                        LPVOID filter, DWORD flags)
{
    // Only a plain name search without filter or flags corresponds to FindFirstFileA; other
    // requests are refused.
    if (level != FindExInfoStandard || searchOp != FindExSearchNameMatch || filter != nullptr || flags != 0)
        return nullptr;
    return FindFirstFileA(name, static_cast<LPWIN32_FIND_DATAA>(data));
}
