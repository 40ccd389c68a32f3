// The Script Manager's international resources ('itl0' numbers and times,
// 'itl1' day and month names), built-in records in our stand-in; only the
// fields the Win32 locale calls read are filled, the rest are zero.
#pragma once

#include <CoreServices/MacTypes.h>

typedef unsigned char Str15[16];

enum {
    currSymLead = 16,   // currFmt: the symbol comes before the amount
    currNegSym = 32,    // currFmt: a minus sign for negative amounts (else parentheses)
    currTrailingZ = 64, // currFmt: trailing decimal zeros
    currLeadingZ = 128, // currFmt: a zero before the decimal point
};

enum {
    mdy = 0, // dateOrder values
    dmy = 1,
    ymd = 2,
    myd = 3,
    dym = 4,
    ydm = 5,
};

enum {
    dayLdingZ = 32,  // shrtDateFmt: two-digit days
    mntLdingZ = 64,  // shrtDateFmt: two-digit months
    century = 128,   // shrtDateFmt: four-digit years
};

struct Intl0Rec {
    char decimalPt;
    char thousSep;
    char listSep;
    char currSym1;
    char currSym2;
    char currSym3;
    UInt8 currFmt;
    UInt8 dateOrder;
    UInt8 shrtDateFmt;
    char dateSep;
    UInt8 timeCycle;
    UInt8 timeFmt;
    char mornStr[4];
    char eveStr[4];
    char timeSep;
    char time1Suff, time2Suff, time3Suff, time4Suff, time5Suff, time6Suff, time7Suff, time8Suff;
    UInt8 metricSys; // 255 metric, 0 not
    SInt16 intl0Vers;
};
typedef Intl0Rec* Intl0Ptr;
typedef Intl0Ptr* Intl0Hndl;

struct Intl1Rec {
    Str15 days[7];    // Pascal strings from Sunday
    Str15 months[12]; // Pascal strings from January
    UInt8 suppressDay;
    UInt8 lngDateFmt;
    UInt8 dayLeading0;
    UInt8 abbrLen;
    char st0[4], st1[4], st2[4], st3[4], st4[4];
    SInt16 intl1Vers;
    SInt16 localRtn[1];
};
typedef Intl1Rec* Intl1Ptr;
typedef Intl1Ptr* Intl1Hndl;
