// File Manager: FSRefs, catalog information, data forks, asynchronous fork reads and folder iteration (stand-in over POSIX files).
//
// An FSRef names one existing file or folder by its absolute path (interned
// for the process); the Finder type and creator live in the extended
// attribute "user.finderinfo"; a locked item is one without write
// permission; an invisible item is one whose name begins with '.'.
#pragma once

#include <CoreServices/MacErrors.h>
#include <CoreServices/MacTypes.h>

struct FSRef {
    UInt8 hidden[80];
};
typedef FSRef* FSRefPtr;

struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};

// Seconds since 1904-01-01 GMT in the high 48 bits, fractions in the low 16.
struct UTCDateTime {
    UInt16 highSeconds;
    UInt32 lowSeconds;
    UInt16 fraction;
};

struct FileInfo {
    OSType fileType;
    OSType fileCreator;
    UInt16 finderFlags;
    SInt16 location[2];
    UInt16 reservedField;
};

enum : UInt16 { kIsInvisible = 0x4000 };

typedef UInt32 FSCatalogInfoBitmap;
enum : FSCatalogInfoBitmap {
    kFSCatInfoNone = 0,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoCreateDate = 0x00000020,
    kFSCatInfoContentMod = 0x00000040,
    kFSCatInfoAccessDate = 0x00000100,
    kFSCatInfoPermissions = 0x00000400,
    kFSCatInfoFinderInfo = 0x00000800,
    kFSCatInfoDataSizes = 0x00004000,
    kFSCatInfoGettableInfo = 0x0003FFFF,
    kFSCatInfoSettableInfo = 0x00001FE3
};

enum : UInt16 {
    kFSNodeLockedMask = 0x0001,
    kFSNodeIsDirectoryMask = 0x0010
};

struct FSCatalogInfo {
    UInt16 nodeFlags;
    UTCDateTime createDate;
    UTCDateTime contentModDate;
    UTCDateTime accessDate;
    UInt32 permissions[4];  // [2] holds the POSIX mode
    UInt8 finderInfo[16];   // a FileInfo
    UInt64 dataLogicalSize;
    UInt64 dataPhysicalSize;
};

// Fork access and positioning.
enum : SInt8 {
    fsCurPerm = 0,
    fsRdPerm = 1,
    fsWrPerm = 2,
    fsRdWrPerm = 3
};
enum : UInt16 {
    fsAtMark = 0,
    fsFromStart = 1,
    fsFromLEOF = 2,
    fsFromMark = 3
};
typedef SInt16 FSIORefNum;

OSErr FSGetDataForkName(HFSUniStr255* dataForkName);  // the empty name

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);  // fnfErr when missing
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);
OSErr FSCompareFSRefs(const FSRef* a, const FSRef* b);                          // noErr when the same item
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         UInt32 textEncodingHint, FSRef* newRef);
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, void* fsSpec, FSRef* parentRef);
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo);
OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                          void* newSpec);                                        // dupFNErr when it exists
OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                               void* newSpec, UInt32* newDirID);
OSErr FSDeleteObject(const FSRef* ref);

OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName, SInt8 permissions,
                 FSIORefNum* forkRefNum);                                        // data fork only
OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                 void* buffer, ByteCount* actualCount);                          // eofErr when short
OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                  const void* buffer, ByteCount* actualCount);
OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position);
OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize);
OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSCloseFork(FSIORefNum forkRefNum);

// Asynchronous fork reads: the read runs on the File Manager's own thread,
// which stores the result and then calls ioCompletion with the block.
enum : OSErr { ioInProgress = 1 };
struct FSForkIOParam;
typedef void (*IOCompletionUPP)(FSForkIOParam* paramBlock);
struct FSForkIOParam {
    FSForkIOParam* qLink;   // the File Manager's queue link while the request waits
    IOCompletionUPP ioCompletion;
    volatile OSErr ioResult;
    FSIORefNum forkRefNum;
    UInt16 positionMode;
    SInt64 positionOffset;
    Ptr buffer;
    ByteCount requestCount;
    ByteCount actualCount;
};
void PBReadForkAsync(FSForkIOParam* paramBlock);

// Folder iteration (flat only).
typedef struct OpaqueFSIterator* FSIterator;
enum : OptionBits { kFSIterateFlat = 0 };
OSErr FSOpenIterator(const FSRef* container, OptionBits iteratorFlags, FSIterator* iterator);
OSErr FSCloseIterator(FSIterator iterator);
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                           FSRef* refs, void* specs, HFSUniStr255* names);  // errFSNoMoreItems at the end
