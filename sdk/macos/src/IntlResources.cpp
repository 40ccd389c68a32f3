// Built-in international resources per region (plain records in memory, no
// Resource Manager): the number, currency and date conventions and the day
// and month names, in Mac Roman.
#include <CoreServices/MacErrors.h>
#include <CoreServices/Script.h>

#include "sdk/macos/src/ScriptRegion.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Serves number, date and name conventions for six regions from static records, handed out as
// classic Mac handles. SetScriptManagerVariable stores the region number, and GetIntlResource has
// Records find its row, with the US row standing in for an unknown region. Records builds the
// table on its first call through Numbers and Names, then points each row's master pointers at its
// own records. A handle is the address of such a pointer, so callers share one copy per region and
// must not dispose of it.
struct RegionRecords {
    long region;
    Intl0Rec numbers;
    Intl1Rec names;
    Ptr numbersMaster = nullptr; // what the handles point at, set once
    Ptr namesMaster = nullptr;
};

Intl0Rec Numbers(char decimalPt, char thousSep, const char* currency, UInt8 currFmt, UInt8 dateOrder,
                 UInt8 shrtDateFmt, char dateSep, const char* morning, const char* evening, bool metric)
{
    Intl0Rec r{};
    r.decimalPt = decimalPt;
    r.thousSep = thousSep;
    r.listSep = ';';
    r.currSym1 = currency[0];
    // Each character is read only when those before it are non-zero, so a short string is not
    // overrun: "$" gives '$', 0, 0.
    r.currSym2 = currency[0] ? currency[1] : '\0';
    r.currSym3 = currency[0] && currency[1] ? currency[2] : '\0';
    r.currFmt = currFmt;
    r.dateOrder = dateOrder;
    r.shrtDateFmt = shrtDateFmt;
    r.dateSep = dateSep;
    // strncpy zero-fills the rest of the fixed field; a text as long as the field would have no
    // closing zero.
    std::strncpy(r.mornStr, morning, sizeof r.mornStr);
    std::strncpy(r.eveStr, evening, sizeof r.eveStr);
    r.timeSep = ':';
    r.metricSys = metric ? 255 : 0;
    r.intl0Vers = 1;
    return r;
}

// Writes a length byte and then the characters, without a closing zero: "Monday" starts with 6.
// Longer texts are cut to 15, which with the length byte fills a Str15.
void SetPascal(Str15 out, const char* text)
{
    const size_t n = std::min<size_t>(std::strlen(text), 15);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text, n);
}

// The array references make the compiler insist on exactly 7 days and 12 months; days must start
// with Sunday, as in the tables below.
Intl1Rec Names(const char* const (&days)[7], const char* const (&months)[12], UInt8 abbrLen)
{
    Intl1Rec r{};
    for (int i = 0; i < 7; ++i)
        SetPascal(r.days[i], days[i]);
    for (int i = 0; i < 12; ++i)
        SetPascal(r.months[i], months[i]);
    // The number of letters in a shortened name. French uses 4, since "juin" and "juillet" would
    // both be "jui" at 3.
    r.abbrLen = abbrLen;
    r.intl1Vers = 1;
    return r;
}

// Mac Roman: \x8a a-umlaut, \x8e e-acute, \x93 i-grave, \x87 a-acute, \x9e u-circumflex, \xdb euro, \xb4 yen.
const char* const kEnglishDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kEnglishMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
const char* const kGermanDays[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
const char* const kGermanMonths[12] = {"Januar", "Februar", "M\x8arz",    "April",   "Mai",      "Juni",
                                       "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char* const kFrenchDays[7] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
// The last name is split because a hex escape takes in every hex digit that follows, and "ce"
// would become part of \x8e.
const char* const kFrenchMonths[12] = {"janvier", "f\x8evrier", "mars",      "avril",   "mai",      "juin",
                                       "juillet", "ao\x9et",     "septembre", "octobre", "novembre", "d\x8e" "cembre"};
const char* const kItalianDays[7] = {"domenica", "luned\x93", "marted\x93", "mercoled\x93", "gioved\x93", "venerd\x93",
                                     "sabato"};
const char* const kItalianMonths[12] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                        "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
// Split for the same reason: b, a and d are hex digits too.
const char* const kSpanishDays[7] = {"domingo", "lunes", "martes", "mi\x8ercoles", "jueves", "viernes", "s\x87" "bado"};
const char* const kSpanishMonths[12] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                        "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};

RegionRecords& Records(long region)
{
    // Day and month with leading zeros and a full year, so 5 January 2024 is 05.01.2024 in the
    // German row; the US row sets just century, giving 1/5/2024.
    constexpr UInt8 kShortDay = century | mntLdingZ | dayLdingZ;
    static RegionRecords kRecords[] = {
        {verUS, Numbers('.', ',', "$", currLeadingZ | currTrailingZ | currNegSym | currSymLead, mdy, century, '/', "AM", "PM", false),
         Names(kEnglishDays, kEnglishMonths, 3)},
        {verGermany, Numbers(',', '.', "\xdb", currLeadingZ | currTrailingZ | currNegSym, dmy, kShortDay, '.', "", "", true),
         Names(kGermanDays, kGermanMonths, 3)},
        {verFrance, Numbers(',', ' ', "\xdb", currLeadingZ | currTrailingZ | currNegSym, dmy, kShortDay, '/', "", "", true),
         Names(kFrenchDays, kFrenchMonths, 4)},
        {verItaly, Numbers(',', '.', "\xdb", currLeadingZ | currTrailingZ | currNegSym | currSymLead, dmy, kShortDay, '/',
                           "", "", true),
         Names(kItalianDays, kItalianMonths, 3)},
        {verSpain, Numbers(',', '.', "\xdb", currLeadingZ | currTrailingZ | currNegSym, dmy, kShortDay, '/', "", "", true),
         Names(kSpanishDays, kSpanishMonths, 3)},
        {verJapan, Numbers('.', ',', "\xb4", currLeadingZ | currNegSym | currSymLead, ymd, kShortDay, '/', "AM", "PM", true),
         Names(kEnglishDays, kEnglishMonths, 3)},
    };
    // Runs once, after the table is in its final place, since the pointers must refer to the
    // static rows and not to temporaries. C++ makes other threads wait for both static
    // initialisations.
    static const bool kMastersSet = [] {
        for (RegionRecords& r : kRecords) {
            r.numbersMaster = reinterpret_cast<Ptr>(&r.numbers);
            r.namesMaster = reinterpret_cast<Ptr>(&r.names);
        }
        return true;
    }();
    (void)kMastersSet;
    for (RegionRecords& r : kRecords)
        if (r.region == region)
            return r;
    // An unlisted region falls back to the first row, so the US row must stay first.
    return kRecords[0];
}

// Atomic, so the region can be set on one thread while another asks for a resource.
std::atomic<long> gRegion{verUS};

} // namespace

// Handles fetched before a change of region keep pointing at the old region's records, so callers
// must ask again afterwards. IDs other than 0 and 1 give null.
Handle GetIntlResource(short theID)
{
    RegionRecords& records = Records(gRegion.load());
    switch (theID) {
    case 0:
        return &records.numbersMaster;
    case 1:
        return &records.namesMaster;
    default:
        return nullptr;
    }
}

long MacStandIn::CurrentRegion()
{
    return gRegion.load();
}

OSErr SetScriptManagerVariable(short selector, long param)
{
    if (selector != smRegionCode)
        return paramErr;
    // The number is stored unchecked: an unlisted region is still what CurrentRegion returns,
    // although the records are then the US ones.
    gRegion.store(param);
    return noErr;
}
