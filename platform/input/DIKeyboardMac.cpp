/*
 * Answers DirectInput keyboard calls from the Mac key map, a 128-bit snapshot with one bit per
 * key. State reads and buffered reads each take a fresh snapshot and work apart: the first merges
 * it with the shell's record and fills a 256-byte table, the second compares it with mPrevious and
 * turns the differences into press and release records. State reads need a successful Acquire
 * first, and Unacquire ends them.
 */
#include "platform/input/DIKeyboardMac.h"

#include "platform/win32/Clocks.h"
#include "platform/win32/InputTranslation.h"
#include "platform/win32/KeyTables.h"
#include "platform/win32/ShellBridge.h"

#include <Carbon/Events.h>

#include <cstdio>
#include <cstring>

namespace {

IDirectInputDeviceA_MacKeyboard* gKeyboard = nullptr;
constexpr BYTE kCapsLock = 0x3A;
constexpr DWORD kDataRecordSize = sizeof(DIDEVICEOBJECTDATA);

// KeyMap is an array of 32-bit words, so its bytes are copied as they lie in memory: key n is then
// bit n % 8 of byte n / 8 whatever the machine's byte order.
void ReadKeyMap(BYTE bytes[16])
{
    KeyMap keys;
    GetKeys(keys);
    std::memcpy(bytes, keys, 16);
}

}  // namespace

IDirectInputDeviceA_MacKeyboard::IDirectInputDeviceA_MacKeyboard() { gKeyboard = this; }

IDirectInputDeviceA_MacKeyboard::~IDirectInputDeviceA_MacKeyboard()
{
    // A keyboard created later may have taken the pointer over, so only the current one clears it.
    if (gKeyboard == this)
        gKeyboard = nullptr;
}

IDirectInputDeviceA_MacKeyboard* IDirectInputDeviceA_MacKeyboard::Singleton() { return gKeyboard; }

HRESULT IDirectInputDeviceA_MacKeyboard::GetProperty(DIPROPERTY property, LPDIPROPHEADER header)
{
    if (property != DIPROP_KEYNAME || !header || header->dwSize != sizeof(DIPROPSTRING) || header->dwHow != DIPH_BYOFFSET)
        return E_INVALIDARG;
    auto* text = reinterpret_cast<DIPROPSTRING*>(header);
    // GetKeyNameTextW takes the scan code in bits 16 to 23, so offset 0x1E is passed as 0x1E0000.
    GetKeyNameTextW(static_cast<LONG>(header->dwObj << 16), text->wsz, MAX_PATH);
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacKeyboard::SetProperty(DIPROPERTY, LPCDIPROPHEADER) { return S_OK; }

HRESULT IDirectInputDeviceA_MacKeyboard::Acquire()
{
    if (LostToBackground())
        return DIERR_NOTACQUIRED;
    mAcquired = true;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacKeyboard::Unacquire()
{
    mAcquired = false;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacKeyboard::GetDeviceState(DWORD size, LPVOID data)
{
    if (LostToBackground() || !mAcquired)
        return DIERR_NOTACQUIRED;
    if (size != 256 || !data)
        return E_INVALIDARG;
    BYTE keys[16];
    ReadKeyMap(keys);
    // The key map is a snapshot: the shell's record of each change since the
    // last read keeps a key that went down and up again in between.
    bool current[128], shown[128];
    // Key 10, for example, is bit 2 of byte 1.
    for (int key = 0; key < 128; ++key)
        current[key] = (keys[key / 8] & (1u << (key % 8))) != 0;
    QEL::ReadShellKeyPresses(current, shown);
    auto* state = static_cast<BYTE*>(data);
    std::memset(state, 0, 256);
    // Entries are set and not cleared in this loop, so if two Mac keys share a DIK code, one that
    // is up cannot hide one that is down.
    for (int key = 0; key < 128; ++key)
        if (shown[key])
            state[QEL::MacKeyCodeToDIK(static_cast<uint16_t>(key))] = 0x80;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacKeyboard::GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD count, DWORD)
{
    if (recordSize == 0 || !count || *count == 0)
        return E_INVALIDARG;
    if (records && recordSize < kDataRecordSize)
        return E_INVALIDARG;
    const DWORD wanted = *count;
    if (records)
        std::memset(records, 0, static_cast<size_t>(recordSize) * wanted);
    ReadKeyMap(mCurrent);
    ++mSequence;
    DWORD produced = 0;
    // Without a record buffer a change is still counted and marked as read, so such a call empties
    // the backlog up to the count.
    auto emit = [&](DWORD offset, DWORD data) {
        if (records) {
            auto* record = reinterpret_cast<DIDEVICEOBJECTDATA*>(reinterpret_cast<BYTE*>(records) + static_cast<size_t>(produced) * recordSize);
            record->dwOfs = offset;
            record->dwData = data;
            record->dwTimeStamp = GetTickCount();
            record->dwSequence = mSequence;
        }
        ++produced;
    };
    // A change is reported only when all of its records fit; the rest stay
    // pending in the previous snapshot for the next read.
    for (int byte = 0; byte < 16 && produced < wanted; ++byte) {
        for (int bit = 7; bit >= 0 && produced < wanted; --bit) {
            const BYTE mask = static_cast<BYTE>(1u << bit);
            if (((mPrevious[byte] ^ mCurrent[byte]) & mask) == 0)
                continue;
            const BYTE code = QEL::MacKeyToScanCode(static_cast<uint16_t>(byte * 8 + bit));
            const bool wasDown = (mPrevious[byte] & mask) != 0;
            if (code == kCapsLock) {
                // Every toggle of Caps Lock reads as a press and a release.
                if (wanted - produced < 2)
                    break;
                emit(code, 0x80);
                emit(code, 0);
            } else {
                emit(code, wasDown ? 0 : 0x80);
            }
            // Only the bit just reported is copied. With a count of 1, previous 0x05 and current
            // 0x03, the release of bit 2 goes out first and previous becomes 0x01, so the next
            // read still finds the press of bit 1.
            mPrevious[byte] = static_cast<BYTE>((mPrevious[byte] & ~mask) | (mCurrent[byte] & mask));
        }
    }
    *count = produced;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacKeyboard::SetDataFormat(LPCDIDATAFORMAT format)
{
    // The address is compared, not the contents: a game must pass the library's own format object,
    // and an equal copy is refused.
    return format == &c_dfDIKeyboard ? S_OK : E_INVALIDARG;
}

HRESULT IDirectInputDeviceA_MacKeyboard::GetDeviceInfo(LPDIDEVICEINSTANCEA instance)
{
    if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEA))
        return E_INVALIDARG;
    *instance = DeviceInstance({0xD0BB196B, 0x129C, 0x4C98, {0xA5, 0x95, 0xC7, 0x06, 0xF5, 0xF8, 0xA4, 0xF0}},
                               {0xA57C0D66, 0xDFAE, 0x45D6, {0x86, 0x92, 0x31, 0xC7, 0xF4, 0xD6, 0xC4, 0x78}}, 0x13, "Keyboard",
                               "Keyboard", 7, 0);
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacKeyboard::EnumCreatedEffectObjects(void*, LPVOID, DWORD) { return E_NOTIMPL; }
