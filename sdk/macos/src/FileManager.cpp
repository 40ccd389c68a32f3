// Over POSIX (realpath, stat, statx, open, mkdir, unlink, opendir, extended attributes): File Manager refs, catalog information and iteration.
#include <CoreFoundation/CFString.h>
#include <CoreServices/Files.h>

#include "sdk/macos/src/FSRefTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace QEL::FS {
namespace {

// Implements File Manager calls on POSIX paths. An FSRef holds no file state, only an id into a
// process-wide path table: MakeRef interns a path and writes its id, RefPath turns the id back
// into the path, and calls that take a ref start there before they touch the disk. Calls that name
// a child go through ChildPath, which joins the parent's path and one UTF-8 name. A ref therefore
// follows a path and not the item: after a rename it still points at the old place.
constexpr UInt32 kRefMagic = 0x51465352;  // 'QFSR'
constexpr long long kSecondsFrom1904To1970 = 2082844800LL;
constexpr const char* kFinderInfoAttribute = "user.finderinfo";

// Entries are only added, never removed or reordered, so an id stays good for the life of the
// process. The id is the index in paths plus one, which keeps 0 free to mean no ref.
struct PathTable {
    std::mutex lock;
    std::vector<std::string> paths;
    std::unordered_map<std::string, UInt64> ids;
};

// The table is allocated once and never freed, so code that runs during static destruction can
// still resolve refs.
PathTable& Paths()
{
    static auto* table = new PathTable;
    return *table;
}

// Splits a 48-bit count of seconds since 1904 into 16 high and 32 low bits. Unix second 2212122496
// becomes 4294967296, so highSeconds is 1 and lowSeconds is 0.
UTCDateTime ToUTCDateTime(const timespec& time)
{
    const UInt64 seconds = UInt64(time.tv_sec + kSecondsFrom1904To1970);
    UTCDateTime out {};
    out.highSeconds = UInt16(seconds >> 32);
    out.lowSeconds = UInt32(seconds);
    // Nanoseconds become 65536ths of a second: 500000000 gives 32768.
    out.fraction = UInt16((UInt64(time.tv_nsec) << 16) / 1000000000ull);
    return out;
}

}  // namespace

// Ids go by the exact text, so a path has to be canonical already if two refs to one file are to
// compare equal; FSPathMakeRef calls realpath for that.
void MakeRef(const std::string& absolutePath, FSRef* ref)
{
    PathTable& table = Paths();
    UInt64 id = 0;
    {
        std::lock_guard<std::mutex> held(table.lock);
        auto found = table.ids.find(absolutePath);
        if (found != table.ids.end()) {
            id = found->second;
        } else {
            id = table.paths.size() + 1;
            table.paths.push_back(absolutePath);
            table.ids.emplace(absolutePath, id);
        }
    }
    // Clearing the whole block first leaves no stray bytes, so two refs to one path are identical
    // byte for byte.
    std::memset(ref, 0, sizeof(*ref));
    std::memcpy(ref->hidden, &kRefMagic, sizeof(kRefMagic));
    std::memcpy(ref->hidden + 8, &id, sizeof(id));
}

bool RefPath(const FSRef* ref, std::string* path)
{
    if (ref == nullptr)
        return false;
    UInt32 magic = 0;
    UInt64 id = 0;
    std::memcpy(&magic, ref->hidden, sizeof(magic));
    std::memcpy(&id, ref->hidden + 8, sizeof(id));
    if (magic != kRefMagic)
        return false;
    PathTable& table = Paths();
    std::lock_guard<std::mutex> held(table.lock);
    if (id == 0 || id > table.paths.size())
        return false;
    *path = table.paths[id - 1];
    return true;
}

bool NameToUtf8(const UniChar* name, UniCharCount length, std::string* utf8)
{
    CFStringRef text = CFStringCreateWithCharacters(nullptr, name, CFIndex(length));
    if (text == nullptr)
        return false;
    // Three bytes per UTF-16 unit is the worst case: a single unit needs at most 3, and a
    // surrogate pair needs 4 for its two units. The extra byte holds the terminator.
    std::vector<char> buffer(size_t(length) * 3 + 1);
    const bool ok = CFStringGetCString(text, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingUTF8);
    CFRelease(text);
    if (ok)
        utf8->assign(buffer.data());
    return ok;
}

void Utf8ToName(const std::string& utf8, HFSUniStr255* name)
{
    name->length = 0;
    CFStringRef text = CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
    // File names on disk need not be valid UTF-8. Latin-1 is the fallback because it maps every
    // byte to a character.
    if (text == nullptr)
        text = CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingISOLatin1);
    const CFIndex length = CFStringGetLength(text);
    const CFIndex kept = length < 255 ? length : 255;
    CFStringGetCharacters(text, CFRangeMake(0, kept), name->unicode);
    name->length = UInt16(kept);
    CFRelease(text);
}

OSErr ErrnoToOSErr(int error)
{
    switch (error) {
    case 0: return noErr;
    case ENOENT: return fnfErr;
    case ENOTDIR: return dirNFErr;
    case EEXIST: return dupFNErr;
    case EACCES:
    case EPERM: return afpAccessDenied;
    case EROFS: return wPrErr;
    case ENOSPC: return dskFulErr;
    case ENAMETOOLONG: return bdNamErr;
    case EISDIR: return notAFileErr;
    case EMFILE:
    case ENFILE: return tmfoErr;
    case ENOMEM: return memFullErr;
    default: return ioErr;
    }
}

std::string LeafName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The caller passes its own stat result, so one stat serves the existence check and these fields.
// whichInfo gates only the parts that need more system calls; the rest is filled regardless.
void FillCatalogInfo(const std::string& path, const struct stat& st, FSCatalogInfoBitmap whichInfo,
                     FSCatalogInfo* info)
{
    std::memset(info, 0, sizeof(*info));
    const bool folder = S_ISDIR(st.st_mode);
    if (folder)
        info->nodeFlags |= kFSNodeIsDirectoryMask;
    if ((st.st_mode & S_IWUSR) == 0)
        info->nodeFlags |= kFSNodeLockedMask;
    // Not every file system records a birth time, so the modification time is used unless statx
    // reports one in its mask.
    timespec created = st.st_mtim;
    if (whichInfo & kFSCatInfoCreateDate) {
        struct statx extended {};
        if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &extended) == 0 && (extended.stx_mask & STATX_BTIME))
            created = timespec { time_t(extended.stx_btime.tv_sec), long(extended.stx_btime.tv_nsec) };
    }
    info->createDate = ToUTCDateTime(created);
    info->contentModDate = ToUTCDateTime(st.st_mtim);
    info->accessDate = ToUTCDateTime(st.st_atim);
    info->permissions[0] = UInt32(st.st_uid);
    info->permissions[1] = UInt32(st.st_gid);
    info->permissions[2] = UInt32(st.st_mode);
    if (!folder) {
        info->dataLogicalSize = UInt64(st.st_size);
        info->dataPhysicalSize = UInt64(st.st_blocks) * 512;
    }
    if (whichInfo & kFSCatInfoFinderInfo) {
        FileInfo finder {};
        if (!folder)
            getxattr(path.c_str(), kFinderInfoAttribute, &finder, sizeof(finder));
        if (LeafName(path).starts_with("."))
            finder.finderFlags |= kIsInvisible;
        std::memcpy(info->finderInfo, &finder, sizeof(finder));
    }
}

bool MakeFolderChain(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Creates the parents from the top down: for /a/b/c the loop makes /a and /a/b, and the last
    // mkdir makes the leaf. The search starts at 1 to skip the root slash. EEXIST is accepted,
    // since a parent may be there already or another process may have made it first.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace QEL::FS

using namespace QEL::FS;

// Owns the open directory stream until FSCloseIterator. The path is kept to build full child paths
// from the bare names readdir gives.
struct OpaqueFSIterator {
    DIR* folder;
    std::string path;
};

namespace {

OSErr ChildPath(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name, std::string* child)
{
    std::string parent;
    std::string leaf;
    if (!RefPath(parentRef, &parent))
        return errFSBadFSRef;
    // A slash in the name is refused because it would reach more than one level below the parent.
    if (name == nullptr || nameLength == 0 || !NameToUtf8(name, nameLength, &leaf) || leaf.find('/') != std::string::npos)
        return bdNamErr;
    *child = parent == "/" ? "/" + leaf : parent + "/" + leaf;
    return noErr;
}

}  // namespace

OSErr FSGetDataForkName(HFSUniStr255* dataForkName)
{
    if (dataForkName == nullptr)
        return paramErr;
    // The data fork's name is empty, which matches FSOpenFork accepting only a zero name length.
    dataForkName->length = 0;
    return noErr;
}

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory)
{
    if (path == nullptr || ref == nullptr)
        return paramErr;
    char resolved[PATH_MAX];
    // realpath resolves links, dots and doubled slashes, so different spellings of a path intern
    // as one id. It also fails for a missing item, so this call cannot make a ref to a file yet to
    // be created.
    if (realpath(reinterpret_cast<const char*>(path), resolved) == nullptr)
        return ErrnoToOSErr(errno);
    struct stat st {};
    if (stat(resolved, &st) != 0)
        return ErrnoToOSErr(errno);
    MakeRef(resolved, ref);
    if (isDirectory != nullptr)
        *isDirectory = S_ISDIR(st.st_mode);
    return noErr;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize)
{
    std::string known;
    if (path == nullptr || maxPathSize == 0)
        return paramErr;
    if (!RefPath(ref, &known))
        return errFSBadFSRef;
    if (known.size() + 1 > maxPathSize)
        return bdNamErr;
    std::memcpy(path, known.c_str(), known.size() + 1);
    return noErr;
}

OSErr FSCompareFSRefs(const FSRef* a, const FSRef* b)
{
    std::string left;
    std::string right;
    // Paths are compared, not inodes, so two hard links to one file count as different.
    if (!RefPath(a, &left) || !RefPath(b, &right))
        return errFSBadFSRef;
    return left == right ? OSErr(noErr) : OSErr(-1420);  // diffVolErr-style "not the same"
}

OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name, UInt32,
                         FSRef* newRef)
{
    std::string child;
    if (const OSErr error = ChildPath(parentRef, nameLength, name, &child))
        return error;
    return OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(child.c_str()), newRef, nullptr));
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, void*, FSRef* parentRef)
{
    std::string path;
    if (!RefPath(ref, &path))
        return errFSBadFSRef;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    if (catalogInfo != nullptr)
        FillCatalogInfo(path, st, whichInfo, catalogInfo);
    if (outName != nullptr)
        Utf8ToName(LeafName(path), outName);
    if (parentRef != nullptr) {
        const size_t slash = path.find_last_of('/');
        // /usr/lib gives /usr, while /usr and the root itself both give /. The path was copied out
        // earlier, so parentRef may be the same block as ref.
        MakeRef(slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash), parentRef);
    }
    return noErr;
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo)
{
    std::string path;
    if (catalogInfo == nullptr)
        return paramErr;
    if (!RefPath(ref, &path))
        return errFSBadFSRef;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    // Finder info goes first because writing a user attribute needs write permission, which the
    // steps below can take away. Folders are skipped without an error.
    if (whichInfo & kFSCatInfoFinderInfo) {
        if (!S_ISDIR(st.st_mode) &&
            setxattr(path.c_str(), kFinderInfoAttribute, catalogInfo->finderInfo, sizeof(FileInfo), 0) != 0)
            return ErrnoToOSErr(errno);
    }
    if (whichInfo & kFSCatInfoPermissions) {
        if (chmod(path.c_str(), mode_t(catalogInfo->permissions[2] & 07777)) != 0)
            return ErrnoToOSErr(errno);
        // Carried into the node flags step, which would otherwise bring back the old bits:
        // permissions 0664 with the lock flag end as 0444.
        st.st_mode = mode_t((st.st_mode & ~07777) | (catalogInfo->permissions[2] & 07777));
    }
    if (whichInfo & kFSCatInfoNodeFlags) {
        const bool lock = (catalogInfo->nodeFlags & kFSNodeLockedMask) != 0;
        // Locking clears write for everyone, but unlocking gives it back to the owner only: 0664
        // goes to 0444 and then to 0644.
        const mode_t mode = lock ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
        if (chmod(path.c_str(), mode & 07777) != 0)
            return ErrnoToOSErr(errno);
    }
    return noErr;
}

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef, void*)
{
    std::string child;
    if (const OSErr error = ChildPath(parentRef, nameLength, name, &child))
        return error;
    mode_t mode = 0666;
    if (catalogInfo != nullptr && (whichInfo & kFSCatInfoPermissions))
        mode = mode_t(catalogInfo->permissions[2] & 07777);
    // O_EXCL makes an existing item fail with dupFNErr instead of being opened. The umask still
    // trims the mode. The descriptor is closed at once, as FSOpenFork opens its own.
    const int fd = open(child.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return ErrnoToOSErr(errno);
    close(fd);
    FSRef made;
    MakeRef(child, &made);
    if (catalogInfo != nullptr && (whichInfo & kFSCatInfoFinderInfo))
        FSSetCatalogInfo(&made, kFSCatInfoFinderInfo, catalogInfo);
    if (newRef != nullptr)
        *newRef = made;
    return noErr;
}

OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap, const FSCatalogInfo*, FSRef* newRef, void*, UInt32* newDirID)
{
    std::string child;
    if (const OSErr error = ChildPath(parentRef, nameLength, name, &child))
        return error;
    if (mkdir(child.c_str(), 0777) != 0)
        return ErrnoToOSErr(errno);
    if (newRef != nullptr)
        MakeRef(child, newRef);
    if (newDirID != nullptr)
        *newDirID = 0;
    return noErr;
}

OSErr FSDeleteObject(const FSRef* ref)
{
    std::string path;
    if (!RefPath(ref, &path))
        return errFSBadFSRef;
    struct stat st {};
    // lstat looks at the link itself, so a link to a folder is unlinked and its target stays.
    if (lstat(path.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    if ((S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) != 0)
        return errno == ENOTEMPTY ? OSErr(-47) /* fBsyErr */ : ErrnoToOSErr(errno);
    return noErr;
}

OSErr FSOpenIterator(const FSRef* container, OptionBits, FSIterator* iterator)
{
    std::string path;
    if (iterator == nullptr)
        return paramErr;
    if (!RefPath(container, &path))
        return errFSBadFSRef;
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr)
        return errno == ENOTDIR ? OSErr(errFSNotAFolder) : ErrnoToOSErr(errno);
    *iterator = new OpaqueFSIterator { folder, path };
    return noErr;
}

OSErr FSCloseIterator(FSIterator iterator)
{
    if (iterator == nullptr)
        return errFSIteratorNotFound;
    closedir(iterator->folder);
    delete iterator;
    return noErr;
}

// Each call goes on where the last one stopped, since the position lives in the directory stream.
// A folder of 5 items read 2 at a time gives 2, 2 and 1 with noErr, then 0 with errFSNoMoreItems,
// so a short batch is not yet the end signal.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                           FSRef* refs, void*, HFSUniStr255* names)
{
    if (iterator == nullptr)
        return errFSIteratorNotFound;
    if (actualObjects == nullptr || maximumObjects == 0)
        return errFSBadItemCount;
    if (containerChanged != nullptr)
        *containerChanged = false;
    ItemCount count = 0;
    while (count < maximumObjects) {
        errno = 0;
        const dirent* entry = readdir(iterator->folder);
        if (entry == nullptr)
            break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = iterator->path == "/" ? "/" + name : iterator->path + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            continue;  // a dangling link or an item removed meanwhile
        if (catalogInfos != nullptr)
            FillCatalogInfo(path, st, whichInfo, &catalogInfos[count]);
        if (refs != nullptr)
            MakeRef(path, &refs[count]);
        if (names != nullptr)
            Utf8ToName(name, &names[count]);
        // Skipped entries do not advance count, so the output arrays have no gaps.
        ++count;
    }
    *actualObjects = count;
    return count == 0 ? OSErr(errFSNoMoreItems) : OSErr(noErr);
}
