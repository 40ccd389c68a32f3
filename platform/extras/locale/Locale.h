// The Win32 national-language calls: the user's locale, locale information
// and number, currency and date formatting, answered from the game's language
// and the system's international resources. Strings are 8-bit Mac Roman.
#pragma once

#include "platform/win32/WinTypes.h"

typedef DWORD LCID;
typedef DWORD LCTYPE;

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_NOUSEROVERRIDE 0x80000000

#define LOCALE_ILANGUAGE 0x0001
#define LOCALE_SLANGUAGE 0x0002
#define LOCALE_SABBREVLANGNAME 0x0003
#define LOCALE_IMEASURE 0x000D
#define LOCALE_SDECIMAL 0x000E
#define LOCALE_STHOUSAND 0x000F
#define LOCALE_SGROUPING 0x0010
#define LOCALE_IDIGITS 0x0011
#define LOCALE_ILZERO 0x0012
#define LOCALE_SCURRENCY 0x0014
#define LOCALE_SMONDECIMALSEP 0x0016
#define LOCALE_SMONTHOUSANDSEP 0x0017
#define LOCALE_SMONGROUPING 0x0018
#define LOCALE_ICURRENCY 0x001B
#define LOCALE_INEGCURR 0x001C
#define LOCALE_SDATE 0x001D
#define LOCALE_SSHORTDATE 0x001F
#define LOCALE_SLONGDATE 0x0020
#define LOCALE_S1159 0x0028
#define LOCALE_S2359 0x0029
#define LOCALE_SDAYNAME1 0x002A
#define LOCALE_SABBREVDAYNAME1 0x0031
#define LOCALE_SMONTHNAME1 0x0038
#define LOCALE_SABBREVMONTHNAME1 0x0044
#define LOCALE_SNEGATIVESIGN 0x0051
#define LOCALE_STIMEFORMAT 0x1003
#define LOCALE_IDEFAULTANSICODEPAGE 0x1004
#define LOCALE_INEGNUMBER 0x1010

#define DATE_SHORTDATE 0x0001
#define DATE_LONGDATE 0x0002
#define DATE_LTRREADING 0x0010
#define DATE_RTLREADING 0x0020

#define ERROR_INVALID_FLAGS 1004u   // 87 and 122 come with the common types

struct NUMBERFMTA {
    UINT NumDigits;     // at most 9
    UINT LeadingZero;
    UINT Grouping;      // group sizes as decimal digits, 32 for 3 then 2 repeated
    LPSTR lpDecimalSep; // at most 11 characters
    LPSTR lpThousandSep; // at most 4 characters
    UINT NegativeOrder;
};

struct CURRENCYFMTA {
    UINT NumDigits;
    UINT LeadingZero;
    UINT Grouping;
    LPSTR lpDecimalSep;
    LPSTR lpThousandSep;
    UINT NegativeOrder;   // 0 to 15
    UINT PositiveOrder;   // 0 to 3
    LPSTR lpCurrencySymbol; // at most 15 characters
};

LCID GetUserDefaultLCID();
// Characters written with the terminator; a buffer too small takes what fits
// and the size is returned, so size 0 gives 0. Sets no error.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size);
// The next three give the length with the terminator (the needed length for
// size 0), or 0 with the reason in GetLastError.
int GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format, LPSTR buffer, int size);
int GetCurrencyFormatA(LCID locale, DWORD flags, LPCSTR value, const CURRENCYFMTA* format, LPSTR buffer, int size);
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR picture, LPSTR buffer, int size);
