// The DirectInput 8 interface as the game calls it: the DirectInput object,
// device interfaces, data formats, records and result codes.
#pragma once

#include "platform/win32/ComBase.h"
#include "platform/win32/WinUser.h"

#define DIRECTINPUT_VERSION 0x0800

#define DI_OK S_OK
// This code and the next are positive, so they count as success: a caller that tests only for
// failure won't notice a buffer overflow and must compare with the code itself.
#define DI_BUFFEROVERFLOW (static_cast<HRESULT>(1))
#define DI_POLLEDDEVICE (static_cast<HRESULT>(2))
#define DIERR_NOTACQUIRED (static_cast<HRESULT>(0x8007000Cu))
#define DIERR_NOTINITIALIZED (static_cast<HRESULT>(0x80070015u))
#define DIERR_INVALIDPARAM E_INVALIDARG

#define DIENUM_STOP 0
#define DIENUM_CONTINUE 1

#define DI8DEVCLASS_ALL 0
#define DI8DEVCLASS_POINTER 2
#define DI8DEVCLASS_KEYBOARD 3
#define DI8DEVCLASS_GAMECTRL 4

// A cooperative level joins one of the first two bits with one of the last two: nonexclusive and
// foreground together make 2 | 4 = 6.
#define DISCL_EXCLUSIVE 0x00000001
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008

#define DIGDD_PEEK 0x00000001
// These values go into dwHow of a property header and say how dwObj is to be read: not at all for
// the whole device, as an offset into the data format, or as an object id.
#define DIPH_DEVICE 0
#define DIPH_BYOFFSET 1
#define DIPH_BYID 2

#define DIDFT_ALL 0x00000000
#define DIDFT_RELAXIS 0x00000001
#define DIDFT_ABSAXIS 0x00000002
// Both axis bits together (1 | 2), as DIDFT_BUTTON below is both button bits (4 | 8). Test an
// object's type with a bitwise and, since one object carries just one bit of the pair.
#define DIDFT_AXIS 0x00000003
#define DIDFT_PSHBUTTON 0x00000004
#define DIDFT_TGLBUTTON 0x00000008
#define DIDFT_BUTTON 0x0000000C
#define DIDFT_POV 0x00000010
#define DIDOI_POLLED 0x00008000
#define DIDC_ATTACHED 0x00000001

// Byte offsets of the fields in DIMOUSESTATE and DIMOUSESTATE2, which buffered records carry in
// dwOfs. Button n is at DIMOFS_BUTTON0 + n, so the second button is 13. Moving a field in those
// structs breaks the match.
#define DIMOFS_X 0
#define DIMOFS_Y 4
#define DIMOFS_Z 8
#define DIMOFS_BUTTON0 12

// Properties are named by small numbers passed where a GUID reference would
// be; compared by value, never dereferenced.
typedef const GUID* DIPROPERTY;
#define MAKEDIPROP(p) (reinterpret_cast<DIPROPERTY>(static_cast<uintptr_t>(p)))
#define DIPROP_BUFFERSIZE MAKEDIPROP(1)
#define DIPROP_GRANULARITY MAKEDIPROP(3)
#define DIPROP_RANGE MAKEDIPROP(4)
#define DIPROP_KEYNAME MAKEDIPROP(20)

struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    void* rgodf;
};
typedef const DIDATAFORMAT* LPCDIDATAFORMAT;

extern const DIDATAFORMAT c_dfDIMouse;
extern const DIDATAFORMAT c_dfDIMouse2;
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIJoystick;
extern const DIDATAFORMAT c_dfDIJoystick2;

struct DIDEVICEINSTANCEA {
    // The caller fills in the size before the call, and a device may refuse a record whose size it
    // does not know.
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    CHAR tszInstanceName[MAX_PATH];
    CHAR tszProductName[MAX_PATH];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
typedef DIDEVICEINSTANCEA* LPDIDEVICEINSTANCEA;
typedef const DIDEVICEINSTANCEA* LPCDIDEVICEINSTANCEA;
// 4 + 16 + 16 + 4 + 260 + 260 + 16 + 2 + 2 = 580. The sum holds only while DWORD has 4 bytes and
// MAX_PATH is 260, so a wrong base type stops the build here.
static_assert(sizeof(DIDEVICEINSTANCEA) == 580, "the published record size");

struct DIDEVICEOBJECTINSTANCEA {
    DWORD dwSize;
    GUID guidType;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
    CHAR tszName[MAX_PATH];
    DWORD dwFFMaxForce;
    DWORD dwFFForceResolution;
    WORD wCollectionNumber;
    WORD wDesignatorIndex;
    WORD wUsagePage;
    WORD wUsage;
    DWORD dwDimension;
    WORD wExponent;
    WORD wReportId;
};
typedef DIDEVICEOBJECTINSTANCEA* LPDIDEVICEOBJECTINSTANCEA;
typedef const DIDEVICEOBJECTINSTANCEA* LPCDIDEVICEOBJECTINSTANCEA;
static_assert(sizeof(DIDEVICEOBJECTINSTANCEA) == 316, "the published record size");

// The 20-byte buffered-data record of DirectInput 7 (no application data).
struct DIDEVICEOBJECTDATA {
    DWORD dwOfs;
    // For a button, 0x80 is down and 0 is up. For a relative axis it is the signed movement stored
    // unsigned, so cast it to LONG before use: -20 arrives as 0xFFFFFFEC.
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
    DWORD uAppData;
};
typedef DIDEVICEOBJECTDATA* LPDIDEVICEOBJECTDATA;
static_assert(sizeof(DIDEVICEOBJECTDATA) == 20, "the published record size");

struct DIDEVCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};
typedef DIDEVCAPS* LPDIDEVCAPS;

// Must stay the first member of every property record. GetProperty and SetProperty take only a
// pointer to this header, and the property named in the call tells which record surrounds it.
// dwSize holds the size of the whole record, 20 for DIPROPDWORD, while dwHeaderSize holds the 16
// bytes of the header alone.
struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
typedef DIPROPHEADER* LPDIPROPHEADER;
typedef const DIPROPHEADER* LPCDIPROPHEADER;

struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};

struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};

// The key-name property: 260 wide characters of 4 bytes.
struct DIPROPSTRING {
    DIPROPHEADER diph;
    WCHAR wsz[MAX_PATH];
};
// 16 header bytes and 260 * 4 for the text. With 2-byte wide characters the record would have 536
// bytes and the build would stop.
static_assert(sizeof(DIPROPSTRING) == 1056, "the record size the layer checks");

struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};

// Same layout as DIMOUSESTATE up to the fourth button, with four more after it. The size passed to
// GetDeviceState, 16 or 20, tells the two records apart.
struct DIMOUSESTATE2 {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[8];
};

struct DIJOYSTATE {
    LONG lX, lY, lZ;
    LONG lRx, lRy, lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80, "the published record size");

// Begins with the same 48 bytes as DIJOYSTATE. The 128 buttons end at 176, and three blocks of 32
// bytes for velocity, acceleration and force bring it to 272.
struct DIJOYSTATE2 {
    LONG lX, lY, lZ;
    LONG lRx, lRy, lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[128];
    LONG lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    LONG rglVSlider[2];
    LONG lAX, lAY, lAZ, lARx, lARy, lARz;
    LONG rglASlider[2];
    LONG lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    LONG rglFSlider[2];
};
static_assert(sizeof(DIJOYSTATE2) == 272, "the published record size");

// Returns DIENUM_CONTINUE to go on or DIENUM_STOP to end the enumeration. The reference is the
// caller's own pointer handed through, and the record must be copied if it is needed after the
// callback returns.
typedef BOOL (*LPDIENUMDEVICESCALLBACKA)(LPCDIDEVICEINSTANCEA instance, LPVOID reference);
typedef BOOL (*LPDIENUMDEVICEOBJECTSCALLBACKA)(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID reference);

extern const IID IID_IDirectInputA;
extern const IID IID_IDirectInput8A;
extern const GUID GUID_SysMouse;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_Joystick;
extern const GUID GUID_XAxis;
extern const GUID GUID_YAxis;
extern const GUID GUID_ZAxis;
extern const GUID GUID_RxAxis;
extern const GUID GUID_RyAxis;
extern const GUID GUID_RzAxis;
extern const GUID GUID_Slider;
extern const GUID GUID_Button;
extern const GUID GUID_POV;
extern const GUID GUID_Unknown;

// The device interface, in the published slot order. The effect operations
// take their records as opaque pointers (no effects exist here).
struct IDirectInputDevice7A : public IUnknown {
    virtual HRESULT GetCapabilities(LPDIDEVCAPS caps) = 0;
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID reference, DWORD flags) = 0;
    virtual HRESULT GetProperty(DIPROPERTY property, LPDIPROPHEADER header) = 0;
    virtual HRESULT SetProperty(DIPROPERTY property, LPCDIPROPHEADER header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
    // The count goes in as the room in records and comes out as the number delivered. recordSize
    // is also the step from one record to the next. Records are taken out of the buffer unless
    // flags holds DIGDD_PEEK.
    virtual HRESULT GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD count, DWORD flags) = 0;
    // Comes before Acquire, as a device has no layout to report in until a format is set.
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
    virtual HRESULT SetEventNotification(HANDLE event) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA object, DWORD objectId, DWORD how) = 0;
    virtual HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) = 0;
    virtual HRESULT RunControlPanel(HWND owner, DWORD flags) = 0;
    virtual HRESULT Initialize(HINSTANCE instance, DWORD version, REFGUID guid) = 0;
    virtual HRESULT CreateEffect(REFGUID effect, const void* parameters, void** created, LPUNKNOWN outer) = 0;
    virtual HRESULT EnumEffects(void* callback, LPVOID reference, DWORD type) = 0;
    virtual HRESULT GetEffectInfo(void* info, REFGUID effect) = 0;
    virtual HRESULT GetVurorFeedbackState(LPDWORD state) = 0;
    virtual HRESULT SendVurorFeedbackCommand(DWORD command) = 0;
    virtual HRESULT EnumCreatedEffectObjects(void* callback, LPVOID reference, DWORD flags) = 0;
    virtual HRESULT Escape(void* escape) = 0;
    virtual HRESULT Poll() = 0;
    virtual HRESULT SendDeviceData(DWORD recordSize, const DIDEVICEOBJECTDATA* records, LPDWORD count, DWORD flags) = 0;
    virtual HRESULT EnumEffectsInFile(LPCSTR fileName, void* callback, LPVOID reference, DWORD flags) = 0;
    virtual HRESULT WriteEffectToFile(LPCSTR fileName, DWORD count, void* effects, DWORD flags) = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile: a
    // holder gives up its reference with Release.
    ~IDirectInputDevice7A() = default;
};
// One type serves under both version names, so a pointer declared with either name fits
// CreateDevice without a cast.
typedef IDirectInputDevice7A IDirectInputDevice8A;
typedef IDirectInputDevice7A* LPDIRECTINPUTDEVICEA;
typedef IDirectInputDevice7A* LPDIRECTINPUTDEVICE8A;

struct IDirectInputA : public IUnknown {
    virtual HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICEA* device, LPUNKNOWN outer) = 0;
    virtual HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, LPVOID reference, DWORD flags) = 0;
    virtual HRESULT GetDeviceStatus(REFGUID instance) = 0;
    virtual HRESULT RunControlPanel(HWND owner, DWORD flags) = 0;
    virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;

protected:
    ~IDirectInputA() = default;
};
typedef IDirectInputA IDirectInput8A;
typedef IDirectInputA* LPDIRECTINPUT8A;

// On success the caller owns a reference to the object in out and must release it.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID interfaceId, LPVOID* out, LPUNKNOWN outer);
