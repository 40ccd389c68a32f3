/*
 * Answers Win32 locale queries and formats numbers, amounts and dates from the Mac's international
 * resources and a small language table. LocaleAnswer finds the text for a query and GetLocaleInfoA
 * copies it; the formatting calls fetch their settings by the same route, through LocaleValue,
 * unless the caller passes a format or picture. Currency text wraps a number made by
 * GetNumberFormatA. The formatting calls deliver through PutResult and report failure as 0 with
 * SetLastError, while GetLocaleInfoA returns 0 without setting an error itself.
 */
#include "platform/extras/locale/Locale.h"

#include "platform/shell/LocalizedStrings.h"
#include "platform/win32/Clocks.h"
#include "platform/win32/LastError.h"
#include "platform/win32/ShellSupport.h"

#include <CoreFoundation/CFString.h>
#include <CoreServices/Script.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct LanguageRow {
    LCID id;
    const char* name;
    const char* abbreviation;
};

// Index 0 answers for a language code outside 1 to 6.
const LanguageRow kLanguageRows[7] = {
    {1033, "English", "ENU"},  {1033, "English", "ENU"},  {1031, "Deutsch", "DEU"}, {1036, "Francais", "FRA"},
    {1041, "English", "ENU"},  {1040, "Italiano", "ITA"}, {1034, "Espanol", "ESP"},
};

// With its terminator this fills the 128 byte buffer of LocaleValue exactly.
constexpr size_t kLongestAnswer = 127;
constexpr size_t kLongestValue = 127;
constexpr UINT kMostFractionDigits = 9;
// Matches the size 5 that SettingsFromLocale asks for: four characters and a terminator.
constexpr size_t kLongestThousandSep = 4;
constexpr size_t kLongestDecimalSep = 11;
constexpr size_t kLongestCurrencySymbol = 15;

bool LanguageKnown(int code) { return code >= 1 && code <= 6; }

const LanguageRow& CurrentLanguage()
{
    const int code = QEL::GetLanguageCode();
    return kLanguageRows[LanguageKnown(code) ? code : 0];
}

// The identifier the formatting calls use for the current language.
LCID CurrentFormattingLocale()
{
    return LanguageKnown(QEL::GetLanguageCode()) ? CurrentLanguage().id : LCID(LOCALE_USER_DEFAULT);
}

int Fail(DWORD code)
{
    SetLastError(code);
    return 0;
}

// A Str15 holds up to 15 characters, so 17 bytes leave room for the terminator. `most` shortens
// the name afterwards: with 3, Monday becomes Mon.
std::string NameOf(const Str15 pascal, size_t most)
{
    char text[17];
    QEL::PascalToCString(text, pascal, sizeof text, kCFStringEncodingMacRoman, kCFStringEncodingMacRoman);
    std::string name(text);
    if (name.size() > most)
        name.resize(most);
    return name;
}

// The resource fields need not end in a null character, so the count bounds the read and a null
// ends it early: a symbol of '$', 0, 0 gives "$".
std::string Chars(const char* field, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count && field[i]; ++i)
        out += field[i];
    return out;
}

// Builds the picture from the resource's order and flags: month, day, year with '/' and no flags
// gives M/d/yy, and with the three flags MM/dd/yyyy. An order outside the six gives an empty
// picture.
std::string ShortDatePicture(const Intl0Rec& r)
{
    const char* year = (r.shrtDateFmt & century) ? "yyyy" : "yy";
    const char* month = (r.shrtDateFmt & mntLdingZ) ? "MM" : "M";
    const char* day = (r.shrtDateFmt & dayLdingZ) ? "dd" : "d";
    const char* order[3];
    switch (r.dateOrder) {
    case mdy: order[0] = month, order[1] = day, order[2] = year; break;
    case dmy: order[0] = day, order[1] = month, order[2] = year; break;
    case ymd: order[0] = year, order[1] = month, order[2] = day; break;
    case myd: order[0] = month, order[1] = year, order[2] = day; break;
    case dym: order[0] = day, order[1] = year, order[2] = month; break;
    case ydm: order[0] = year, order[1] = day, order[2] = month; break;
    default: return "";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%s%c%s%c%s", order[0], r.dateSep, order[1], r.dateSep, order[2]);
    return text;
}

// The answer of GetLocaleInfoA before it is copied; false where the call gives 0.
bool LocaleAnswer(LCID locale, LCTYPE type, std::string* answer)
{
    const LanguageRow& language = CurrentLanguage();
    // A locale is answered if its low 16 bits are the current language's identifier or if it is
    // one of the two default values. Other languages are refused, and so is 0, which
    // GetDateFormatA therefore replaces beforehand.
    if ((locale & 0xFFFF) != language.id && locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT)
        return false;
    // Resource 0 holds the number and short date formats, 1 the day and month names. Both are
    // required whatever the query, and a handle can be valid while its master pointer is null, so
    // both levels are checked.
    const Handle numbersHandle = GetIntlResource(0);
    const Handle namesHandle = GetIntlResource(1);
    if (!numbersHandle || !*numbersHandle || !namesHandle || !*namesHandle)
        return false;
    const Intl0Rec& n = *reinterpret_cast<const Intl0Rec*>(*numbersHandle);
    const Intl1Rec& names = *reinterpret_cast<const Intl1Rec*>(*namesHandle);
    const bool symbolLeads = (n.currFmt & currSymLead) != 0;
    const bool minusSign = (n.currFmt & currNegSym) != 0;
    char text[32];

    // days[] starts with Sunday and LOCALE_SDAYNAME1 means Monday, so the index moves on by one:
    // offset 0 reads days[1] and offset 6 wraps to days[0].
    if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) {
        *answer = NameOf(names.days[(type - LOCALE_SDAYNAME1 + 1) % 7], 15);   // Monday first, Sunday last
        return true;
    }
    if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) {
        *answer = NameOf(names.days[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7], names.abbrLen);
        return true;
    }
    if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
        *answer = NameOf(names.months[type - LOCALE_SMONTHNAME1], 15);
        return true;
    }
    if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
        *answer = NameOf(names.months[type - LOCALE_SABBREVMONTHNAME1], names.abbrLen);
        return true;
    }
    switch (type) {
    case LOCALE_ILANGUAGE: std::snprintf(text, sizeof text, "%04x", unsigned(language.id)); *answer = text; return true;
    case LOCALE_SLANGUAGE: *answer = language.name; return true;
    case LOCALE_SABBREVLANGNAME: *answer = language.abbreviation; return true;
    // The digits run against the resource's flag: 0 stands for metric and 1 for the U.S. system.
    case LOCALE_IMEASURE: *answer = n.metricSys == 0 ? "1" : "0"; return true;
    case LOCALE_SDECIMAL:
    case LOCALE_SMONDECIMALSEP: *answer = Chars(&n.decimalPt, 1); return true;
    case LOCALE_STHOUSAND:
    case LOCALE_SMONTHOUSANDSEP: *answer = Chars(&n.thousSep, 1); return true;
    case LOCALE_SGROUPING:
    case LOCALE_SMONGROUPING: *answer = "3;0"; return true;
    case LOCALE_IDIGITS: *answer = "2"; return true;
    case LOCALE_ILZERO: *answer = (n.currFmt & currLeadingZ) ? "1" : "0"; return true;
    case LOCALE_SCURRENCY: {
        const char symbol[3] = {n.currSym1, n.currSym2, n.currSym3};
        *answer = Chars(symbol, 3);
        return true;
    }
    case LOCALE_ICURRENCY: *answer = symbolLeads ? "0" : "1"; return true;
    // The digits index kNegativeCurrency: 0 is ($n), 1 is -$n, 4 is (n$) and 5 is -n$.
    case LOCALE_INEGCURR: *answer = symbolLeads ? (minusSign ? "1" : "0") : (minusSign ? "5" : "4"); return true;
    case LOCALE_SDATE: *answer = Chars(&n.dateSep, 1); return true;
    case LOCALE_SSHORTDATE: *answer = ShortDatePicture(n); return true;
    case LOCALE_S1159: *answer = Chars(n.mornStr, 4); return true;
    case LOCALE_S2359: *answer = Chars(n.eveStr, 4); return true;
    case LOCALE_SNEGATIVESIGN: *answer = "-"; return true;
    case LOCALE_STIMEFORMAT:
        // The separators are quoted so that they count as literal text in the picture, as in
        // hh':'mm':'sstt.
        std::snprintf(text, sizeof text, "hh'%c'mm'%c'sstt", n.timeSep, n.timeSep);
        *answer = text;
        return true;
    case LOCALE_IDEFAULTANSICODEPAGE: *answer = "1252"; return true;
    case LOCALE_INEGNUMBER: *answer = minusSign ? "1" : "0"; return true;
    default: return false;
    }
}

// What GetLocaleInfoA leaves in a buffer of the given size; empty where it gives 0.
std::string LocaleValue(LCID locale, LCTYPE type, int size)
{
    // size must not exceed this buffer; the callers ask for at most 128. A text that is too long
    // arrives cut off, because GetLocaleInfoA then still returns a positive number.
    char buffer[128];
    return GetLocaleInfoA(locale, type, buffer, size) > 0 ? std::string(buffer) : std::string();
}

// The formatting calls' output step: the length with the terminator, or 122
// when a non-zero size cannot hold it.
int PutResult(const std::string& result, LPSTR buffer, int size)
{
    // For "1,234" the need is 6. A size of 0 asks just for that number; a size of 4 leaves "1,2"
    // and fails. Callers have ruled out negative sizes with ValidOutput, without which size - 1
    // would become a huge count.
    const int needed = int(result.size()) + 1;
    if (size == 0)
        return needed;
    if (size < needed) {
        std::memcpy(buffer, result.data(), size_t(size - 1));
        buffer[size - 1] = '\0';
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, result.c_str(), size_t(needed));
    return needed;
}

// grouping uses the locale's text form, such as 3;0, also when the caller gave a number.
// negativeOrder has the meanings of the switch in FormatNumber, 0 to 4.
struct NumberSettings {
    UINT digits = 0;
    UINT leadingZero = 0;
    std::string grouping;
    std::string decimalSep;
    std::string thousandSep;
    UINT negativeOrder = 0;
};

// Fills the settings from a format the caller gives; false (with 87) for one
// that cannot be used.
bool SettingsFromFormat(UINT digits, UINT leadingZero, UINT grouping, LPCSTR decimalSep, LPCSTR thousandSep,
                        UINT negativeOrder, NumberSettings* out)
{
    if (digits > kMostFractionDigits || !decimalSep || !thousandSep || std::strlen(decimalSep) > kLongestDecimalSep ||
        std::strlen(thousandSep) > kLongestThousandSep) {
        Fail(ERROR_INVALID_PARAMETER);
        return false;
    }
    // GroupedInteger reads this text digit by digit, so 3 becomes "3;0" for threes, 32 becomes
    // "32;0" for one group of three and then twos, and 0 becomes "0;0" for no groups.
    char text[24];
    std::snprintf(text, sizeof text, "%u;0", grouping);
    *out = NumberSettings{digits, leadingZero, text, decimalSep, thousandSep, negativeOrder};
    return true;
}

NumberSettings SettingsFromLocale(LCID locale)
{
    NumberSettings s;
    // A query that fails yields an empty string, and atoi turns that into 0. For a refused locale
    // this means no fraction, no groups and no separators, so 1234.5 comes out as 1234.
    s.digits = UINT(std::atoi(LocaleValue(locale, LOCALE_IDIGITS, 3).c_str()));
    s.decimalSep = LocaleValue(locale, LOCALE_SDECIMAL, 5);
    s.grouping = LocaleValue(locale, LOCALE_SGROUPING, 11);
    s.thousandSep = LocaleValue(locale, LOCALE_STHOUSAND, 5);
    s.leadingZero = UINT(std::atoi(LocaleValue(locale, LOCALE_ILZERO, 2).c_str()));
    s.negativeOrder = UINT(std::atoi(LocaleValue(locale, LOCALE_INEGNUMBER, 2).c_str()));
    return s;
}

std::string GroupedInteger(const std::string& digits, const std::string& grouping, const std::string& separator)
{
    std::vector<size_t> sizes;
    for (char c : grouping) {
        if (c == ';')
            continue;
        if (c < '1' || c > '9')
            break;   // the final 0, or a first 0 for no grouping at all
        sizes.push_back(size_t(c - '0'));
    }
    if (sizes.empty())
        return digits;
    std::vector<std::string> groups;   // from the right
    size_t end = digits.size(), next = 0;
    while (end > 0) {
        // The last size repeats for the remaining digits, and the leftmost group takes what is
        // left. With 3;0, 1234567 splits into 567, 234 and 1; with sizes 3 and 2 it gives
        // 12,34,567.
        const size_t n = std::min(end, sizes[std::min(next, sizes.size() - 1)]);
        groups.push_back(digits.substr(end - n, n));
        end -= n;
        ++next;
    }
    std::string out;
    for (size_t i = groups.size(); i-- > 0;) {
        out += groups[i];
        if (i > 0)
            out += separator;
    }
    return out;
}

// The number part of GetNumberFormatA; false with 87 for a value that is not a number.
bool FormatNumber(const char* value, const NumberSettings& s, std::string* out)
{
    if (std::strlen(value) > kLongestValue) {
        Fail(ERROR_INVALID_PARAMETER);
        return false;
    }
    // One minus sign in front is accepted, then digits with at most one point. The input point is
    // '.' whatever separator the output uses; a space, a plus sign or a second point fails.
    const bool negative = value[0] == '-';
    std::string integer, fraction;
    bool point = false;
    for (const char* p = value + (negative ? 1 : 0); *p; ++p) {
        if (*p == '.' && !point) {
            point = true;
        } else if (*p >= '0' && *p <= '9') {
            (point ? fraction : integer) += *p;
        } else {
            Fail(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    std::string number;
    // An integer part that is empty or all zeros shows as a single 0 or as nothing, depending on
    // leadingZero: 0.5 with two digits gives 0.50 or .50.
    if (!integer.empty() && integer.find_first_not_of('0') != std::string::npos)
        number = GroupedInteger(integer, s.grouping, s.thousandSep);
    else if (s.leadingZero != 0)
        number = "0";
    if (s.digits > 0) {
        std::string kept = fraction.substr(0, std::min<size_t>(fraction.size(), s.digits));
        kept.resize(s.digits, '0');
        number += s.decimalSep + kept;
    }
    if (negative) {
        switch (s.negativeOrder) {
        case 0: number = "(" + number + ")"; break;
        case 1: number = "-" + number; break;
        case 2: number = "- " + number; break;
        case 3: number += "-"; break;
        case 4: number += " -"; break;
        default: break;
        }
    }
    *out = number;
    return true;
}

// A null buffer is allowed with size 0, where the call just measures.
bool ValidOutput(LPSTR buffer, int size) { return size >= 0 && (size == 0 || buffer != nullptr); }

// The sixteen negative and four positive currency orders; $ stands for the symbol, n for the number.
const char* const kNegativeCurrency[16] = {"($n)", "-$n",  "$-n",  "$n-",  "(n$)",  "-n$",   "n-$",  "n$-",
                                           "-n $", "-$ n", "n $-", "$ n-", "$ -n", "n- $", "($ n)", "(n $)"};
const char* const kPositiveCurrency[4] = {"$n", "n$", "$ n", "n $"};

// One pass over the pattern, so a '$' or 'n' inside the symbol itself is not replaced again. Entry
// 8 of the negative table, -n $, gives -5.00 kr for the symbol kr.
std::string Fill(const char* pattern, const std::string& symbol, const std::string& number)
{
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '$')
            out += symbol;
        else if (*p == 'n')
            out += number;
        else
            out += *p;
    }
    return out;
}

// count is a minimum width: 7 with 2 gives 07, and 12 with 1 stays 12.
std::string Digits(int value, int count)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.*d", count, value);
    return text;
}

} // namespace

LCID GetUserDefaultLCID()
{
    return CurrentFormattingLocale();
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size)
{
    std::string answer;
    if (!LocaleAnswer(locale, type, &answer))
        return 0;
    if (answer.size() > kLongestAnswer)
        answer.resize(kLongestAnswer);
    const int needed = int(answer.size()) + 1;
    if (buffer && size > 0) {
        // Cutting is not an error here: with 3 bytes, "ENU" leaves "EN" and the call returns 3.
        const size_t copied = std::min(answer.size(), size_t(size - 1));
        std::memcpy(buffer, answer.data(), copied);
        buffer[copied] = '\0';
    }
    return size >= needed ? needed : std::max(size, 0);
}

int GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format, LPSTR buffer, int size)
{
    if (!value || !ValidOutput(buffer, size))
        return Fail(ERROR_INVALID_PARAMETER);
    NumberSettings settings;
    // A format from the caller replaces the locale's settings entirely, so flags that would steer
    // the lookup are refused with it.
    if (format) {
        if (flags != 0)
            return Fail(ERROR_INVALID_PARAMETER);
        if (!SettingsFromFormat(format->NumDigits, format->LeadingZero, format->Grouping, format->lpDecimalSep,
                                format->lpThousandSep, format->NegativeOrder, &settings))
            return 0;
    } else {
        settings = SettingsFromLocale((flags & LOCALE_NOUSEROVERRIDE) ? CurrentFormattingLocale() : locale);
    }
    std::string number;
    if (!FormatNumber(value, settings, &number))
        return 0;
    return PutResult(number, buffer, size);
}

int GetCurrencyFormatA(LCID locale, DWORD flags, LPCSTR value, const CURRENCYFMTA* format, LPSTR buffer, int size)
{
    if (!value || !ValidOutput(buffer, size))
        return Fail(ERROR_INVALID_PARAMETER);
    UINT negativeOrder = 0, positiveOrder = 0;
    std::string symbol;
    NUMBERFMTA numberFormat{};
    if (format) {
        if (flags != 0 || !format->lpCurrencySymbol || std::strlen(format->lpCurrencySymbol) > kLongestCurrencySymbol)
            return Fail(ERROR_INVALID_PARAMETER);
        negativeOrder = format->NegativeOrder;
        positiveOrder = format->PositiveOrder;
        symbol = format->lpCurrencySymbol;
        numberFormat = NUMBERFMTA{format->NumDigits,    format->LeadingZero,   format->Grouping,
                                  format->lpDecimalSep, format->lpThousandSep, format->NegativeOrder};
    } else {
        const LCID chosen = (flags & LOCALE_NOUSEROVERRIDE) ? CurrentFormattingLocale() : locale;
        negativeOrder = UINT(std::atoi(LocaleValue(chosen, LOCALE_INEGCURR, 8).c_str()));
        positiveOrder = UINT(std::atoi(LocaleValue(chosen, LOCALE_ICURRENCY, 8).c_str()));
        symbol = LocaleValue(chosen, LOCALE_SCURRENCY, 8);
    }
    // The minus sign is taken off before the number is formatted and comes back through the
    // currency pattern. For a value with one sign the number's own negative order is therefore not
    // used, which matters because currency orders run to 15 and FormatNumber knows 0 to 4.
    const bool negative = value[0] == '-';
    // A formatted number longer than 127 characters fails here with 122, before the symbol is
    // added.
    char number[128];
    if (GetNumberFormatA(locale, 0, value + (negative ? 1 : 0), format ? &numberFormat : nullptr, number,
                         sizeof number) == 0)
        return 0;
    // The orders index the two tables, so the one about to be used is checked first.
    if ((negative && negativeOrder > 15) || (!negative && positiveOrder > 3))
        return Fail(ERROR_INVALID_PARAMETER);
    const char* pattern = negative ? kNegativeCurrency[negativeOrder] : kPositiveCurrency[positiveOrder];
    return PutResult(Fill(pattern, symbol, number), buffer, size);
}

int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR picture, LPSTR buffer, int size)
{
    if (flags != 0 && picture)
        return Fail(ERROR_INVALID_FLAGS);
    if (!ValidOutput(buffer, size))
        return Fail(ERROR_INVALID_PARAMETER);
    if (locale == 0 || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT)
        locale = CurrentFormattingLocale();
    if ((flags & (DATE_LTRREADING | DATE_RTLREADING)) == (DATE_LTRREADING | DATE_RTLREADING))
        return Fail(ERROR_INVALID_FLAGS);

    SYSTEMTIME when{};
    if (date) {
        if (date->wDay >= 32 || date->wMonth > 12)
            return Fail(ERROR_INVALID_PARAMETER);
        // The conversion there and back rejects what the check above lets through, such as 30
        // February, and fills in the weekday, so the caller's wDayOfWeek is not used.
        FILETIME asFileTime{};
        if (!SystemTimeToFileTime(date, &asFileTime) || !FileTimeToSystemTime(&asFileTime, &when))
            return Fail(ERROR_INVALID_PARAMETER);
    } else {
        GetLocalTime(&when);
    }
    const std::string pictureText =
        picture ? std::string(picture)
                : LocaleValue(locale, (flags & DATE_LONGDATE) ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE, 40);

    std::string out;
    // wDayOfWeek counts from Sunday, the name constants from Monday: Sunday 0 becomes 6 and Monday
    // 1 becomes 0.
    const int weekday = (when.wDayOfWeek + 6) % 7;
    for (size_t i = 0; i < pictureText.size();) {
        const char c = pictureText[i];
        // Inside quotes letters are plain text and a doubled quote stands for one: 'o''clock'
        // gives o'clock.
        if (c == '\'') {
            size_t j = i + 1;
            bool closed = false;
            while (j < pictureText.size()) {
                if (pictureText[j] == '\'') {
                    if (j + 1 < pictureText.size() && pictureText[j + 1] == '\'') {
                        out += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                out += pictureText[j++];
            }
            if (!closed)
                break;   // an unterminated quote ends the picture
            i = j + 1;
            continue;
        }
        // A run of one letter is one field, and its length picks the form: for the 5th, d gives 5,
        // dd 05, ddd the short weekday name and dddd or longer the full one.
        size_t run = 1;
        while (i + run < pictureText.size() && pictureText[i + run] == c)
            ++run;
        const int count = int(run);
        switch (c) {
        case 'd':
            if (count <= 2)
                out += Digits(when.wDay, count);
            else
                out += LocaleValue(locale, (count == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + weekday, 128);
            break;
        case 'M':
            if (count <= 2)
                out += Digits(when.wMonth, count);
            else
                out += LocaleValue(locale, (count == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + when.wMonth - 1,
                                   128);
            break;
        case 'y':
            // For 2005, y gives 5, yy and yyy give 05, and four or more give 2005.
            out += count >= 4 ? Digits(when.wYear, 4) : Digits(when.wYear % 100, count == 1 ? 1 : 2);
            break;
        case 'g':
            out += count == 2 ? "AD" : "g";
            break;
        default:
            out.append(run, c);
            break;
        }
        i += run;
    }
    return PutResult(out, buffer, size);
}
