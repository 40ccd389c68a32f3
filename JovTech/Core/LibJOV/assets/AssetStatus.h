#pragma once
// Status codes of the catalog's name and lookup operations.

enum AssetStatus : int {
    kAssetStatusSuccess = 0,
    kAssetStatusUnknown = 1,
    kAssetStatusUnknownExtension = 2,
    kAssetStatusMissingExtension = 3,   // no '.' in the name
    kAssetStatusUnknownType = 4,
    kAssetStatusNoExtension = 5,
    kAssetStatusAddFailed = 6,
    kAssetStatusKeyNotFound = 7,
    kAssetStatusFileNotFound = 8,
    kAssetStatusBufferTooSmall = 9,
    kAssetStatusPathEmpty = 10,
    kAssetStatusItemLocked = 11,        // RemoveItem of a locked item; has no text of its own
};
