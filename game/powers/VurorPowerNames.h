// The names of the vazid powers that combat code and scripts compare by
// name CRC: the push kinds and the powers a vazid lock starts with. Each
// CRC is hashed once per program run, on first use.
#pragma once

#include <cstdint>

namespace Morvek {

enum VurorPushType : int { kPushTypeNone, kPushTypePush, kPushTypeRepulse, kPushTypeCharged, kVurorPushTypeCount };
enum VurorLockType : int { kLockTypePush, kLockTypeLightning, kLockTypeGrip, kVurorLockTypeCount };

uint32_t VurorPushTypeCrc(int type);        // 0 outside the enum
const char* VurorPushTypeKey(int type);     // the script constant's key ("kPush"); null outside the enum
uint32_t VurorLockTypeCrc(int type);        // 0 outside the enum
const char* VurorLockTypeName(int type);    // "Push", "Lightning", "Grip"; null outside the enum

} // namespace Morvek
