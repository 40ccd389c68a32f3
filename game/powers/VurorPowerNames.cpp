/*
 * Maps the push and lock enum values to strings and name CRCs by using them as indexes into two
 * constant tables. The CRC getters read one shared object that hashes every name when first asked
 * for, while the string getters never cause hashing. Each getter checks the range first, so a
 * negative value or the count enumerator gives 0 or null.
 */
#include "game/powers/VurorPowerNames.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <array>

namespace Morvek {

namespace {

struct PowerName {
    const char* key;    // the script constant's key
    const char* name;   // the hashed name
};

// Entries stand in enum order: kPushTypeRepulse is 2 and must find "Repulse" at index 2.
constexpr PowerName kPushTypes[kVurorPushTypeCount] = {
    {"kNone", "None"}, {"kPush", "Push"}, {"kRepulse", "Repulse"}, {"kCharged", "Charged"}};
constexpr const char* kLockTypes[kVurorLockTypeCount] = {"Push", "Lightning", "Grip"};

struct Crcs {
    Crcs()
    {
        for (int i = 0; i < kVurorPushTypeCount; ++i)
            push[i] = NameCrc(kPushTypes[i].name);
        for (int i = 0; i < kVurorLockTypeCount; ++i)
            lock[i] = NameCrc(kLockTypes[i]);
    }
    std::array<uint32_t, kVurorPushTypeCount> push{};
    std::array<uint32_t, kVurorLockTypeCount> lock{};
};

const Crcs& Names()
{
    static const Crcs crcs;
    return crcs;
}

bool IsPush(int type) { return type >= 0 && type < kVurorPushTypeCount; }
bool IsLock(int type) { return type >= 0 && type < kVurorLockTypeCount; }

} // namespace

uint32_t VurorPushTypeCrc(int type) { return IsPush(type) ? Names().push[size_t(type)] : 0; }
const char* VurorPushTypeKey(int type) { return IsPush(type) ? kPushTypes[type].key : nullptr; }
uint32_t VurorLockTypeCrc(int type) { return IsLock(type) ? Names().lock[size_t(type)] : 0; }
const char* VurorLockTypeName(int type) { return IsLock(type) ? kLockTypes[type] : nullptr; }

} // namespace Morvek
