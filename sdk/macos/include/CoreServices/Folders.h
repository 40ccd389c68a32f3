// Folder Manager: FSFindFolder over the XDG base folders (stand-in).
//
// Folder types map to: Documents → $XDG_DOCUMENTS_DIR (else ~/Documents);
// Application Support and shared user data → $XDG_DATA_HOME (else
// ~/.local/share); Preferences → $XDG_CONFIG_HOME (else ~/.config); Caches →
// $XDG_CACHE_HOME (else ~/.cache); Logs → $XDG_STATE_HOME (else
// ~/.local/state); temporary items → $TMPDIR (else /tmp); Desktop →
// $XDG_DESKTOP_DIR (else ~/Desktop). When QEL_FOLDER_ROOT is set, every
// folder is instead the subfolder of that name ("Documents", "Application
// Support", "Preferences", "Caches", "Logs", "Temporary Items", "Desktop",
// "Shared"), which is how tests keep away from the user's real folders.
#pragma once

#include <CoreServices/Files.h>

enum : OSType {
    kDocumentsFolderType = 0x646F6373,           // 'docs'
    kApplicationSupportFolderType = 0x61737570,  // 'asup'
    kPreferencesFolderType = 0x70726566,         // 'pref'
    kTemporaryFolderType = 0x74656D70,           // 'temp'
    kChewableItemsFolderType = 0x666C6E74,       // 'flnt': the temporary folder too
    kSharedUserDataFolderType = 0x73646174,      // 'sdat'
    kCachedDataFolderType = 0x63616368,          // 'cach'
    kLogsFolderType = 0x6C6F6773,                // 'logs'
    kDesktopFolderType = 0x6465736B,             // 'desk'
    kPictureDocumentsFolderType = 0x70646F63,    // 'pdoc': the user's pictures
};

enum : SInt16 {
    kOnSystemDisk = -32768,
    kOnAppropriateDisk = -32767,
    kSystemDomain = -32766,
    kLocalDomain = -32765,
    kNetworkDomain = -32764,
    kUserDomain = -32763
};

enum : Boolean {
    kDontCreateFolder = 0,
    kCreateFolder = 1
};

OSErr FSFindFolder(SInt16 domain, OSType folderType, Boolean createFolder, FSRef* foundRef);  // fnfErr when missing
