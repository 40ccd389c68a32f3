/*
 * Checks the locale calls, and the international resources, against fixed expected texts, one game
 * language at a time. Most tests walk a table in which a row gives the input of one call and the
 * text, length or error it must produce. The game language and the last error are state outside
 * the tests, so they are set before the calls that depend on them, and the fixture puts the
 * language back when a test ends. The formatting tests take two paths: a format or picture given
 * by the caller, and a null one that falls back on the conventions of the locale. The resource
 * test stands outside the fixture and resets the language itself.
 */
#include "platform/extras/locale/Locale.h"

#include "platform/shell/LocalizedStrings.h"
#include "platform/win32/LastError.h"

#include <Carbon/Events.h>
#include <CoreServices/Script.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The codes handed to SetLanguageCode. They start at 1 because 0 is the code the tests pass to
// give the choice back to the bundle. The resource test at the end uses the bare numbers 2 and 1
// for German and English.
enum { kEnglish = 1, kGerman = 2, kFrench = 3, kJapanese = 4, kItalian = 5, kSpanish = 6 };

// Every case names the game language it runs under; the language goes back to
// the bundle's afterwards.
class LocaleTest : public ::testing::Test {
protected:
    // Runs after each test of the fixture, also after one with failed expectations, so a language
    // chosen here does not leak into the next test.
    void TearDown() override { QEL::SetLanguageCode(0); }
    // Clears the last error as well as setting the language, so whatever GetLastError gives
    // afterwards was set by the call under test. Tests that make several calls under one language
    // clear the error again themselves before a call whose error they read.
    static void Speak(int language)
    {
        QEL::SetLanguageCode(language);
        SetLastError(0);
    }
};

TEST_F(LocaleTest, TheUserLocaleIsTheLanguagesIdentifier)
{
    // The last row uses a code outside the six named languages and expects the plain default
    // identifier 0x0400, not the identifier of some fallback language.
    const struct {
        int language;
        LCID locale;
    } cases[] = {{kEnglish, 1033}, {kGerman, 1031}, {kFrench, 1036}, {kJapanese, 1041},
                 {kItalian, 1040}, {kSpanish, 1034}, {9, LOCALE_USER_DEFAULT}};
    for (const auto& c : cases) {
        Speak(c.language);
        EXPECT_EQ(c.locale, GetUserDefaultLCID()) << c.language;
    }
}

TEST_F(LocaleTest, LocaleInformationAnswersFromTheLanguageAndItsRecords)
{
    // The type is often a base plus an offset: LOCALE_SDAYNAME1 + 6 is Sunday because the day
    // names run from Monday, and LOCALE_SABBREVMONTHNAME1 + 11 is December. A result counts the
    // terminator, so "0409" gives 5. With size 3 only "04" and its terminator fit, and 3 comes
    // back. The locale 0x10407 is accepted for German because its low 16 bits are 0x0407, which is
    // 1031.
    const struct {
        int language;
        LCID locale;
        LCTYPE type;
        int size;
        const char* text;   // null: nothing is checked in the buffer
        int result;
    } cases[] = {
        {kEnglish, 1033, LOCALE_ILANGUAGE, 16, "0409", 5},
        {kGerman, 1033, LOCALE_ILANGUAGE, 16, nullptr, 0},   // not the current locale
        {kGerman, LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, 16, "0407", 5},
        {kGerman, LOCALE_SYSTEM_DEFAULT | 0x10000, LOCALE_ILANGUAGE, 16, nullptr, 0},
        {kGerman, 0x10407, LOCALE_SLANGUAGE, 16, "Deutsch", 8},   // the low 16 bits decide
        {kEnglish, 1033, LOCALE_ILANGUAGE, 0, nullptr, 0},
        {kEnglish, 1033, LOCALE_ILANGUAGE, 3, "04", 3},          // cut to the buffer, its size returned
        {kEnglish, 1033, 0x9999, 16, nullptr, 0},
        {kJapanese, 1041, LOCALE_SLANGUAGE, 16, "English", 8},
        {kFrench, 1036, LOCALE_SABBREVLANGNAME, 16, "FRA", 4},
        {kEnglish, 1033, LOCALE_IMEASURE, 16, "1", 2},
        {kGerman, 1031, LOCALE_IMEASURE, 16, "0", 2},
        {kEnglish, 1033, LOCALE_SDECIMAL, 16, ".", 2},
        {kEnglish, 1033, LOCALE_STHOUSAND, 16, ",", 2},
        {kGerman, 1031, LOCALE_SMONDECIMALSEP, 16, ",", 2},
        {kGerman, 1031, LOCALE_SMONTHOUSANDSEP, 16, ".", 2},
        {kFrench, 1036, LOCALE_SDECIMAL, 16, ",", 2},
        {kFrench, 1036, LOCALE_STHOUSAND, 16, " ", 2},
        {kFrench, 1036, LOCALE_SGROUPING, 16, "3;0", 4},
        {kEnglish, 1033, LOCALE_IDIGITS, 16, "2", 2},
        {kEnglish, 1033, LOCALE_ILZERO, 16, "1", 2},
        {kEnglish, 1033, LOCALE_SCURRENCY, 16, "$", 2},
        {kEnglish, 1033, LOCALE_ICURRENCY, 16, "0", 2},
        {kEnglish, 1033, LOCALE_INEGCURR, 16, "1", 2},
        {kGerman, 1031, LOCALE_SCURRENCY, 16, "\xdb", 2},
        {kGerman, 1031, LOCALE_ICURRENCY, 16, "1", 2},
        {kGerman, 1031, LOCALE_INEGCURR, 16, "5", 2},
        {kItalian, 1040, LOCALE_INEGCURR, 16, "1", 2},
        {kEnglish, 1033, LOCALE_INEGNUMBER, 16, "1", 2},
        {kJapanese, 1041, LOCALE_INEGNUMBER, 16, "1", 2},
        {kGerman, 1031, LOCALE_INEGNUMBER, 16, "1", 2},
        {kEnglish, 1033, LOCALE_SDATE, 16, "/", 2},
        {kEnglish, 1033, LOCALE_SSHORTDATE, 16, "M/d/yyyy", 9},
        {kGerman, 1031, LOCALE_SSHORTDATE, 16, "dd.MM.yyyy", 11},
        {kJapanese, 1041, LOCALE_SSHORTDATE, 16, "yyyy/MM/dd", 11},
        {kEnglish, 1033, LOCALE_SLONGDATE, 16, nullptr, 0},
        {kEnglish, 1033, LOCALE_S1159, 16, "AM", 3},
        {kEnglish, 1033, LOCALE_S2359, 16, "PM", 3},
        {kEnglish, 1033, LOCALE_SDAYNAME1, 16, "Monday", 7},
        {kEnglish, 1033, LOCALE_SDAYNAME1 + 6, 16, "Sunday", 7},
        {kEnglish, 1033, LOCALE_SABBREVDAYNAME1 + 5, 16, "Sat", 4},
        {kEnglish, 1033, LOCALE_SMONTHNAME1, 16, "January", 8},
        {kEnglish, 1033, LOCALE_SABBREVMONTHNAME1 + 11, 16, "Dec", 4},
        {kGerman, 1031, LOCALE_SMONTHNAME1 + 2, 16, "M\x8arz", 5},
        {kFrench, 1036, LOCALE_SABBREVMONTHNAME1 + 1, 16, "f\x8evr", 5},   // four letters in French
        {kEnglish, 1033, LOCALE_SNEGATIVESIGN, 16, "-", 2},
        {kEnglish, 1033, LOCALE_STIMEFORMAT, 32, "hh':'mm':'sstt", 15},
        {kEnglish, 1033, LOCALE_IDEFAULTANSICODEPAGE, 16, "1252", 5},
    };
    for (const auto& c : cases) {
        Speak(c.language);
        // A size in the table must not pass these 32 bytes, since it is handed to the call as the
        // room available. The longest text, the time format, needs 15. The filler only gives the
        // buffer a defined content, as rows without a text do not look at it.
        char buffer[32] = "untouched";
        EXPECT_EQ(c.result, GetLocaleInfoA(c.locale, c.type, buffer, c.size)) << std::hex << c.type;
        if (c.text) {
            EXPECT_STREQ(c.text, buffer) << std::hex << c.type;
        }
        // Holds for the rows that return 0 too: an unknown type or a foreign locale is reported by
        // the result alone, unlike in the three formatting calls.
        EXPECT_EQ(0u, GetLastError()) << "sets no error";
    }
}

// The format structures hold pointers to writable characters while the tests pass literals, hence
// the casts. This is sound only as long as the formatting call does no more than read the
// separators.
NUMBERFMTA Numbers(UINT digits, UINT leadingZero, UINT grouping, const char* decimal, const char* thousand,
                   UINT negativeOrder)
{
    return NUMBERFMTA{digits, leadingZero, grouping, const_cast<LPSTR>(decimal), const_cast<LPSTR>(thousand),
                      negativeOrder};
}

TEST_F(LocaleTest, NumbersAreGroupedTruncatedAndSignedByTheFormat)
{
    // Grouping is read as a row of decimal digits from the decimal point leftwards, the last one
    // repeating. With 32, "1234567890" loses 890 first and then pairs, 67, 45 and 23, which leaves
    // 1 and gives "1,23,45,67,890". The rows for "-5" go through the negative orders 0 and 2 to 5,
    // and order 1 is covered by the first row. The failing rows each break one limit, with the
    // rest of the format valid.
    const struct {
        const char* value;
        NUMBERFMTA format;
        const char* text;   // null: the call fails with the error
        DWORD error;
    } cases[] = {
        {"-1234567.891", Numbers(2, 1, 3, ".", ",", 1), "-1,234,567.89", 0},   // truncated, not rounded
        {"1234567890", Numbers(0, 1, 32, ".", ",", 1), "1,23,45,67,890", 0},
        {"1234567", Numbers(0, 1, 0, ".", ",", 1), "1234567", 0},                 // one group
        {"0.5", Numbers(2, 0, 3, ".", ",", 1), ".50", 0},
        {"0.5", Numbers(2, 1, 3, ".", ",", 1), "0.50", 0},
        {"000.5", Numbers(1, 1, 3, ".", ",", 1), "0.5", 0},
        {"0007", Numbers(0, 1, 3, ".", ",", 1), "0,007", 0},                      // leading zeros stay
        {"1234", Numbers(0, 1, 3, ".", "ab", 1), "1ab234", 0},                    // every separator character
        {"12.5", Numbers(3, 1, 3, "::", ",", 1), "12::500", 0},
        {"-5", Numbers(0, 1, 3, ".", ",", 0), "(5)", 0},
        {"-5", Numbers(0, 1, 3, ".", ",", 2), "- 5", 0},
        {"-5", Numbers(0, 1, 3, ".", ",", 3), "5-", 0},
        {"-5", Numbers(0, 1, 3, ".", ",", 4), "5 -", 0},
        {"-5", Numbers(0, 1, 3, ".", ",", 5), "5", 0},
        {"12a", Numbers(2, 1, 3, ".", ",", 1), nullptr, ERROR_INVALID_PARAMETER},
        {"1.2.3", Numbers(2, 1, 3, ".", ",", 1), nullptr, ERROR_INVALID_PARAMETER},
        {"--1", Numbers(2, 1, 3, ".", ",", 1), nullptr, ERROR_INVALID_PARAMETER},
        {"1", Numbers(10, 1, 3, ".", ",", 1), nullptr, ERROR_INVALID_PARAMETER},          // more than 9 digits
        {"1", Numbers(2, 1, 3, "123456789012", ",", 1), nullptr, ERROR_INVALID_PARAMETER}, // decimal above 11
        {"1", Numbers(2, 1, 3, ".", "12345", 1), nullptr, ERROR_INVALID_PARAMETER},        // thousands above 4
        {"1", Numbers(2, 1, 3, nullptr, ",", 1), nullptr, ERROR_INVALID_PARAMETER},
    };
    Speak(kEnglish);
    for (const auto& c : cases) {
        // Needed for each row, as a failing row leaves its error behind and the next failing row
        // must show that it set its own.
        SetLastError(0);
        char buffer[64] = "";
        const int result = GetNumberFormatA(1033, 0, c.value, &c.format, buffer, sizeof buffer);
        if (c.text) {
            EXPECT_STREQ(c.text, buffer) << c.value;
            EXPECT_EQ(int(std::string(c.text).size()) + 1, result) << c.value;
        } else {
            EXPECT_EQ(0, result) << c.value;
            EXPECT_EQ(c.error, GetLastError()) << c.value;
        }
    }
}

TEST_F(LocaleTest, NumbersWithoutAFormatTakeTheLocalesConventions)
{
    // The third row shows that the default path truncates as well: 1234567.125 with two digits
    // ends in 12. The last row passes an identifier that belongs to no language here, and the
    // German separators still appear.
    const struct {
        int language;
        LCID locale;
        DWORD flags;
        const char* value;
        const char* text;
    } cases[] = {
        {kEnglish, 1033, 0, "-1234.5", "-1,234.50"},
        {kGerman, 1031, 0, "-1234.5", "-1.234,50"},
        {kFrench, 1036, 0, "1234567.125", "1 234 567,12"},
        {kGerman, 0x9999, LOCALE_NOUSEROVERRIDE, "1234", "1.234,00"},   // the current language's, not the given
    };
    for (const auto& c : cases) {
        Speak(c.language);
        char buffer[64] = "";
        EXPECT_EQ(int(std::string(c.text).size()) + 1,
                  GetNumberFormatA(c.locale, c.flags, c.value, nullptr, buffer, sizeof buffer));
        EXPECT_STREQ(c.text, buffer);
    }
}

TEST_F(LocaleTest, FormattingReportsTheNeededSizeAndRefusesAShortBuffer)
{
    Speak(kEnglish);
    const NUMBERFMTA format = Numbers(2, 1, 3, ".", ",", 1);
    // "-1,234,567.89" has 13 characters, so the query with size 0 gives 14. A buffer of 13 is
    // refused outright instead of being filled in part, and 14 is the smallest size that works.
    EXPECT_EQ(14, GetNumberFormatA(1033, 0, "-1234567.891", &format, nullptr, 0));
    char buffer[16] = "";
    EXPECT_EQ(0, GetNumberFormatA(1033, 0, "-1234567.891", &format, buffer, 13));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(14, GetNumberFormatA(1033, 0, "-1234567.891", &format, buffer, 14));

    SetLastError(0);
    EXPECT_EQ(0, GetNumberFormatA(1033, 1, "1", &format, buffer, sizeof buffer));   // flags with a format
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    SetLastError(0);
    // A null buffer is accepted only together with size 0, as in the query above. With a size of 8
    // it is an invalid parameter and not a request for the length.
    EXPECT_EQ(0, GetNumberFormatA(1033, 0, "1", &format, nullptr, 8));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    SetLastError(0);
    EXPECT_EQ(0, GetNumberFormatA(1033, 0, std::string(128, '1').c_str(), &format, buffer, sizeof buffer));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());   // longer than the value's 127 characters

    const SYSTEMTIME march7{2026, 3, 0, 7, 0, 0, 0, 0};
    // The same boundary for dates: "07.03.2026" is 10 characters and needs 11, so 10 is one short.
    EXPECT_EQ(11, GetDateFormatA(1033, 0, &march7, "dd'.'MM'.'yyyy", nullptr, 0));
    SetLastError(0);
    EXPECT_EQ(0, GetDateFormatA(1033, 0, &march7, "dd'.'MM'.'yyyy", buffer, 10));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());

    const CURRENCYFMTA money{2, 1, 3, const_cast<LPSTR>("."), const_cast<LPSTR>(","), 0, 0, const_cast<LPSTR>("$")};
    // "($5.00)" is 7 characters and needs 8, so a size of 7 must fail.
    EXPECT_EQ(8, GetCurrencyFormatA(1033, 0, "-5", &money, nullptr, 0));
    SetLastError(0);
    EXPECT_EQ(0, GetCurrencyFormatA(1033, 0, "-5", &money, buffer, 7));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

TEST_F(LocaleTest, CurrencyJoinsSymbolAndNumberInEveryPublishedOrder)
{
    // The index in this table is the NegativeOrder that gives the text, and in the next one the
    // PositiveOrder, so the entries must stay in this sequence.
    const char* const negative[16] = {"($5.00)", "-$5.00",  "$-5.00",  "$5.00-",  "(5.00$)",  "-5.00$",
                                      "5.00-$",  "5.00$-",  "-5.00 $", "-$ 5.00", "5.00 $-",  "$ 5.00-",
                                      "$ -5.00", "5.00- $", "($ 5.00)", "(5.00 $)"};
    const char* const positive[4] = {"$5.00", "5.00$", "$ 5.00", "5.00 $"};
    Speak(kEnglish);
    // Runs two steps past the last valid order, so 16 and 17 must be refused. Taking the positive
    // order modulo 4 keeps that field valid, which leaves the negative order as the only reason
    // for the failure.
    for (UINT order = 0; order < 18; ++order) {
        const CURRENCYFMTA format{2, 1, 3, const_cast<LPSTR>("."), const_cast<LPSTR>(","), order, order % 4,
                                  const_cast<LPSTR>("$")};
        char buffer[32] = "";
        SetLastError(0);
        const int result = GetCurrencyFormatA(1033, 0, "-5", &format, buffer, sizeof buffer);
        if (order < 16) {
            EXPECT_STREQ(negative[order], buffer) << order;
            EXPECT_EQ(int(std::string(negative[order]).size()) + 1, result);
        } else {
            EXPECT_EQ(0, result) << order;
            EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
        }
    }
    // The mirror case: the negative order stays at a valid 0 while the positive one runs to 4, the
    // first value that must fail.
    for (UINT order = 0; order < 5; ++order) {
        const CURRENCYFMTA format{2, 1, 3, const_cast<LPSTR>("."), const_cast<LPSTR>(","), 0, order,
                                  const_cast<LPSTR>("$")};
        char buffer[32] = "";
        const int result = GetCurrencyFormatA(1033, 0, "5", &format, buffer, sizeof buffer);
        if (order < 4) {
            EXPECT_STREQ(positive[order], buffer) << order;
        } else {
            EXPECT_EQ(0, result);
        }
    }
}

TEST_F(LocaleTest, CurrencyWithoutAFormatTakesTheLocalesSymbolAndOrders)
{
    // The Italian text is written as two literals because a hexadecimal escape takes in every
    // hexadecimal digit that follows. In one literal the 5 would become part of the escape. The
    // Spanish day name further down is split for the same reason, as b is such a digit.
    const struct {
        int language;
        LCID locale;
        const char* value;
        const char* text;   // null: fails with 87
    } cases[] = {
        {kEnglish, 1033, "1234.5", "$1,234.50"},
        {kEnglish, 1033, "-5", "-$5.00"},
        {kGerman, 1031, "-1234.5", "-1.234,50\xdb"},
        {kItalian, 1040, "-5", "-\xdb" "5,00"},
        {kEnglish, 1033, "5x", nullptr},
    };
    for (const auto& c : cases) {
        Speak(c.language);
        char buffer[32] = "";
        const int result = GetCurrencyFormatA(c.locale, 0, c.value, nullptr, buffer, sizeof buffer);
        if (c.text) {
            EXPECT_STREQ(c.text, buffer) << c.value;
        } else {
            EXPECT_EQ(0, result);
            EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
        }
    }
    // The symbol has 16 characters, one more than the 15 allowed, and the other fields are valid.
    const CURRENCYFMTA longSymbol{2, 1, 3, const_cast<LPSTR>("."), const_cast<LPSTR>(","), 0, 0,
                                  const_cast<LPSTR>("SixteenCharacter")};
    char buffer[64];
    SetLastError(0);
    EXPECT_EQ(0, GetCurrencyFormatA(1033, 0, "5", &longSymbol, buffer, sizeof buffer));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(LocaleTest, DatePicturesExpandFieldsQuotesAndNames)
{
    // The day-of-week field is 0, which means Sunday, although the date is a Saturday. The rows
    // that expect "Saturday" and "Sat" therefore prove that the name is worked out from the year,
    // month and day and not taken from that field.
    const SYSTEMTIME march7{2026, 3, 0, 7, 10, 20, 30, 0};   // a Saturday
    const struct {
        int language;
        DWORD flags;
        const char* picture;
        const char* text;
    } cases[] = {
        {kEnglish, 0, "dd'.'MM'.'yyyy", "07.03.2026"},
        {kEnglish, 0, "d MMMM yy", "7 March 26"},
        {kGerman, 0, "d MMMM yy", "7 M\x8arz 26"},
        {kFrench, 0, "d MMMM yy", "7 mars 26"},
        {kEnglish, 0, "dddd, MMM d y", "Saturday, Mar 7 26"},
        {kEnglish, 0, "ddd yyy", "Sat 26"},
        {kSpanish, 0, "dddd", "s\x87" "bado"},
        {kEnglish, 0, "'It''s' gg g", "It's AD g"},
        {kEnglish, 0, "yy/'open", "26/open"},      // the picture's end closes a quote
        {kEnglish, 0, "hh:mm", "hh:mm"},           // other letters are copied
        {kEnglish, 0, nullptr, "3/7/2026"},
        {kGerman, 0, nullptr, "07.03.2026"},
        {kEnglish, DATE_LONGDATE, nullptr, ""},    // no long date to read
    };
    for (const auto& c : cases) {
        Speak(c.language);
        char buffer[64] = "untouched";
        // An empty text still counts its terminator, so the long date row expects 1, which sets it
        // apart from the 0 of a failure.
        EXPECT_EQ(int(std::string(c.text).size()) + 1,
                  GetDateFormatA(LOCALE_USER_DEFAULT, c.flags, &march7, c.picture, buffer, sizeof buffer));
        EXPECT_STREQ(c.text, buffer);
    }
    char buffer[16];
    // A null date stands for the current time. Only the length is checked, four digits and the
    // terminator, because the text depends on when the test runs.
    EXPECT_EQ(5, GetDateFormatA(0, 0, nullptr, "yyyy", buffer, sizeof buffer));   // now
}

TEST_F(LocaleTest, DatesRefuseBadFlagsDatesAndBuffers)
{
    // The first two rows expect the error for flags, the others the one for parameters. The date
    // rows step just outside a range, with day 32 and months 13 and 0, or far below it, with the
    // year 1500. In the last row the size stays 16 while the buffer is null.
    const struct {
        DWORD flags;
        SYSTEMTIME date;
        const char* picture;
        bool buffer;
        DWORD error;
    } cases[] = {
        {DATE_SHORTDATE, {2026, 3, 0, 7, 0, 0, 0, 0}, "d", true, ERROR_INVALID_FLAGS},   // flags together with a picture
        {DATE_LTRREADING | DATE_RTLREADING, {2026, 3, 0, 7, 0, 0, 0, 0}, nullptr, true, ERROR_INVALID_FLAGS},
        {0, {2026, 3, 0, 32, 0, 0, 0, 0}, "d", true, ERROR_INVALID_PARAMETER},
        {0, {2026, 13, 0, 7, 0, 0, 0, 0}, "d", true, ERROR_INVALID_PARAMETER},
        {0, {2026, 0, 0, 7, 0, 0, 0, 0}, "d", true, ERROR_INVALID_PARAMETER},
        {0, {1500, 3, 0, 7, 0, 0, 0, 0}, "d", true, ERROR_INVALID_PARAMETER},
        {0, {2026, 3, 0, 7, 0, 0, 0, 0}, "d", false, ERROR_INVALID_PARAMETER},   // a size without a buffer
    };
    Speak(kEnglish);
    for (const auto& c : cases) {
        SetLastError(0);
        char buffer[16] = "";
        EXPECT_EQ(0, GetDateFormatA(1033, c.flags, &c.date, c.picture, c.buffer ? buffer : nullptr, sizeof buffer));
        EXPECT_EQ(c.error, GetLastError());
    }
}

TEST(IntlResources, TheRegionChoosesTheRecordsAndFollowsTheLanguage)
{
    QEL::SetLanguageCode(2);
    EXPECT_EQ(verGermany, GetScriptManagerVariable(smRegionCode));
    // The handle leads to a pointer and the pointer to the record, hence the two dereferences.
    const Intl0Rec& german = **reinterpret_cast<Intl0Hndl>(GetIntlResource(0));
    EXPECT_EQ(',', german.decimalPt);
    EXPECT_EQ(dmy, german.dateOrder);
    QEL::SetLanguageCode(1);
    const Intl1Rec& english = **reinterpret_cast<Intl1Hndl>(GetIntlResource(1));
    // The day names are Pascal strings: a length byte of 6 and then the six letters, so seven
    // bytes are compared. Index 1 is Monday because the record begins its week with Sunday.
    EXPECT_EQ(std::string("\x06Monday"), std::string(reinterpret_cast<const char*>(english.days[1]), 7));
    EXPECT_EQ(nullptr, GetIntlResource(2));
    EXPECT_EQ(paramErr, SetScriptManagerVariable(41, 0));
    // An expectation that fails does not leave the test, so this reset is reached in that case
    // too.
    QEL::SetLanguageCode(0);
}

} // namespace
