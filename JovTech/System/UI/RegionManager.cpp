/*
 * Turns tab-separated string tables into one pool of zero-terminated wide texts that are looked up
 * by the CRC of their id. AddStringTable queues asset names, and LoadStringTables passes each one
 * through LoadStringTable and ReadStringTable, which picks the column of the current language,
 * swaps button tokens for glyphs and stores the text with AddString. The language therefore has to
 * be set before a load, because only the chosen column is kept. Listeners are told when pointers
 * into the pool may have gone stale. The remaining functions uppercase wide text and expand
 * language tokens in paths.
 */
#include "JovTech/System/UI/RegionManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <strings.h>

// Table data is read as uint32_t and cast to wchar_t one for one, so a narrower wchar_t would cut
// characters.
static_assert(sizeof(wchar_t) == 4, "the string pool holds 32-bit characters");

namespace Morvek {

RegionManager* gpRegionManager = nullptr;

namespace {

// Pool sizes count characters, terminators included, not bytes: 16384 characters take 65536 bytes.
constexpr size_t kRegionPoolReserve = 16384;
constexpr size_t kRegionPoolGrowth = 8192;
constexpr size_t kRegionMaxIdLength = 127;
constexpr size_t kRegionMaxCodeLength = 31;

const uint32_t kRegionDefaultLanguageCrc = NameCrc("en");

// There is no end marker, so a caller walking GetLanguageTable has to stop at GetLanguageCount.
const RegionManager::Language kRegionLanguages[] = {
    {"en", "English"}, {"jp", "Japanese"}, {"de", "German"},  {"fr", "French"},
    {"es", "Spanish"}, {"it", "Italian"},  {"kr", "Korean"},  {"cht", "Chinese (traditional)"},
    {"pt", "Portuguese"}, {"chs", "Chinese (simplified)"}, {"pl", "Polish"}, {"ru", "Russian"},
};

// Several tokens may share one glyph: CHOOSE, A and CROSS all give 0x80. The tokens are hashed
// when a manager is constructed, and a later SetGlyph for the same name replaces the entry.
const struct {
    const char* token;
    wchar_t glyph;
} kRegionGlyphs[] = {
    {"CHOOSE", 0x80},      {"CANCEL", 0x81},       {"A", 0x80},           {"B", 0x81},
    {"X", 0x82},           {"Y", 0x83},            {"CROSS", 0x80},       {"CIRCLE", 0x81},
    {"SQUARE", 0x82},      {"TRIANGLE", 0x83},     {"L1", 0x84},          {"R1", 0x85},
    {"L2", 0x86},          {"R2", 0x87},           {"L3", 0x88},          {"R3", 0x89},
    {"START", 0x8A},       {"BACK", 0x8B},         {"SELECT", 0x8B},      {"DPAD_LEFT", 0x8C},
    {"DPAD_RIGHT", 0x8D},  {"DPAD_DOWN", 0x8E},    {"DPAD_UP", 0x8F},     {"ANALOG_LEFT", 0x90},
    {"ANALOG_RIGHT", 0x91}, {"CONSOLE", 0x92},     {"EXTRA_ICON1", 0x93}, {"EXTRA_ICON2", 0x94},
    {"EXTRA_ICON3", 0x95}, {"EXTRA_ICON4", 0x96},  {"EXTRA_ICON5", 0x97}, {"ESC_KEY", 0xCC98},
    {"TAB_KEY", 0xCCA0},   {"V_KEY", 0xCCA2},      {"PUSH_FUNC", 0xCC99}, {"LIGHTNG_FUNC", 0xCC9A},
    {"GRIP_FUNC", 0xCC9B}, {"DASH_FUNC", 0xCC9C},  {"JUMP_FUNC", 0xCC9D}, {"LOCK_FUNC", 0xCC9E},
    {"BLOCK_FUNC", 0xCC9F}, {"GLAIVE_FUNC", 0xCCA1}, {"SCROLL_FUNC", 0xCCA3},
};

// The low bytes of wide characters as an 8-bit text of at most max characters.
std::string RegionNarrow(const std::wstring& text, size_t max)
{
    // Only the low byte survives, so a character above 0xFF turns into another one: 0x141 becomes
    // 0x41, 'A'. Ids and language codes in a table should therefore be plain ASCII.
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < max; ++i)
        out.push_back(char(text[i] & 0xFF));
    return out;
}

// Reads the fields of a string table: TAB goes on in the row, CR (with an LF
// right after it) or a lone LF ends the row, 0 or the end of the data ends
// everything. Tables saved with LF line ends read as those with CRLF.
class RegionTableReader {
public:
    RegionTableReader(const uint32_t* text, size_t count) : mText(text), mCount(count) {}

    enum class End { Field, Row, Data };
    // The next field and how it ended.
    End Next(std::wstring& field)
    {
        // A leading quote is skipped, each doubled quote inside becomes one, and the closing quote
        // is dropped at the end. For example "a ""b""" reads as a "b". Quotes do not protect
        // separators: a tab or line end finishes the field even inside them.
        field.clear();
        bool quoted = false;
        if (Peek() == '"') {
            quoted = true;
            ++mAt;
        }
        for (;;) {
            const uint32_t c = Peek();
            if (c == 0 || c == '\t' || c == '\r' || c == '\n')
                break;
            // This pairing applies to unquoted fields as well.
            if (c == '"' && Peek(1) == '"') {
                field.push_back(L'"');
                mAt += 2;
                continue;
            }
            field.push_back(wchar_t(c));
            ++mAt;
        }
        // The closing quote was stored like any other character and is removed here. Without one,
        // the leading quote was ordinary text and is put back.
        if (quoted) {
            if (!field.empty() && field.back() == L'"')
                field.pop_back();
            else
                field.insert(field.begin(), L'"');
        }
        const uint32_t end = Peek();
        // The position stays on the end of the data, so further calls keep returning an empty
        // field and End::Data.
        if (end == 0)
            return End::Data;
        ++mAt;
        if (end == '\r' && Peek() == '\n')
            ++mAt;
        if (end == '\r' || end == '\n')
            return End::Row;
        return End::Field;
    }
    // Skips the rest of the row; false when the data ended.
    bool SkipRow(End end)
    {
        // Takes the result of the last Next call. If that field already ended its row, nothing is
        // read; otherwise the following row would be lost.
        std::wstring scratch;
        while (end == End::Field)
            end = Next(scratch);
        return end == End::Row;
    }

private:
    // Reading past the end yields 0, the same as a stored terminator, so the parser needs no
    // bounds checks of its own, even for an empty table.
    uint32_t Peek(size_t ahead = 0) const { return mAt + ahead < mCount ? mText[mAt + ahead] : 0; }

    const uint32_t* mText;
    size_t mCount;
    size_t mAt = 1;  // past the byte-order mark
};

} // namespace

RegionManager::RegionManager() : m_languageCrc(kRegionDefaultLanguageCrc)
{
    m_pool.reserve(kRegionPoolReserve);
    InitGlyphTable();
}

RegionManager::~RegionManager() = default;

void RegionManager::SetLanguage(const char* code, bool markTablesDirty)
{
    if (!code)
        code = "en";
    if (std::strcmp(code, "ja") == 0)
        code = "jp";
    size_t length = 0;
    // The CRC below is taken from the shortened copy, so the text and its CRC always describe the
    // same code.
    while (length < sizeof m_language - 1 && code[length] != '\0') {
        m_language[length] = code[length];
        ++length;
    }
    m_language[length] = '\0';
    m_languageCrc = NameCrc(m_language);
    if (markTablesDirty)
        m_tablesDirty = true;
}

bool RegionManager::IsDefaultLanguage() const { return m_languageCrc == kRegionDefaultLanguageCrc; }

const RegionManager::Language* RegionManager::GetLanguageTable() { return kRegionLanguages; }

int RegionManager::GetLanguageCount() { return int(std::size(kRegionLanguages)); }

const char* RegionManager::LanguageName(const char* code)
{
    if (!code)
        return nullptr;
    for (const Language& language : kRegionLanguages)
        if (strcasecmp(language.code, code) == 0)
            return language.name;
    return nullptr;
}

uint32_t RegionManager::StringId(const char* id) { return NameCrc(id); }

bool RegionManager::AddString(const char* id, const wchar_t* text)
{
    if (!id || !text)
        return false;
    const uint32_t crc = StringId(id);
    // The first text stored for an id wins. LoadStringTables depends on this to let non-global
    // tables override global ones. The test sees only the CRC, so two ids with equal CRCs count as
    // the same id.
    if (m_ids.count(crc))
        return false;
    const size_t length = std::wcslen(text);
    const wchar_t* before = m_pool.data();
    const size_t need = m_pool.size() + length + 1;
    // Grows by at least 8192 characters so that not every new string moves the pool. With 16380
    // used, a capacity of 16384 and a text of 9, need is 16390 and the new capacity is at least
    // 24572.
    if (m_pool.capacity() < need)
        m_pool.reserve(std::max(need, m_pool.size() + kRegionPoolGrowth));
    // The map keeps an index rather than a pointer, so its entries stay correct when the pool
    // moves.
    const uint32_t index = uint32_t(m_pool.size());
    m_pool.insert(m_pool.end(), text, text + length);
    m_pool.push_back(L'\0');
    m_ids.emplace(crc, index);
    // Pointers handed out before now point into the old block; a table load
    // tells everyone once at its end.
    if (before != m_pool.data() && before != nullptr && !m_loading)
        TellDependencies();
    return true;
}

const wchar_t* RegionManager::LookupString(uint32_t idCrc, const wchar_t* fallback) const
{
    const auto found = m_ids.find(idCrc);
    return found == m_ids.end() ? fallback : m_pool.data() + found->second;
}

void RegionManager::AddStringTable(const char* assetName, int kind)
{
    if (!assetName)
        return;
    m_tables.push_back({assetName, kind});
    m_tablesDirty = true;
}

bool RegionManager::ReadStringTable(const uint32_t* text, size_t count)
{
    if (!text)
        return false;
    RegionTableReader reader(text, count);
    std::wstring field;
    // The header row: the language codes number the columns from 0.
    for (;;) {
        // Rows before the one that starts with LOCALE_BEGIN are skipped; if the data ends without
        // such a row, the result is false.
        RegionTableReader::End end = reader.Next(field);
        if (field == L"LOCALE_BEGIN") {
            int column = -1;
            for (int i = 0; end == RegionTableReader::End::Field; ++i) {
                end = reader.Next(field);
                // The comparison is case-sensitive, and if a code occurs twice the last column
                // wins.
                if (RegionNarrow(field, kRegionMaxCodeLength) == m_language)
                    column = i;
            }
            // When the table lacks the current language, the manager itself switches to "en" and
            // the first column is read, whatever its code. Tables read afterwards look for "en"
            // too.
            if (column < 0) {
                SetLanguage(nullptr, true);
                column = 0;
            }
            if (end == RegionTableReader::End::Data)
                return true;
            // One string a row: the id, then the value of every column.
            for (;;) {
                end = reader.Next(field);
                const std::string id = RegionNarrow(field, kRegionMaxIdLength);
                // An id with no tab after it also ends the table, so a blank row between strings
                // stops the reading there.
                if (id == "LOCALE_END" || end != RegionTableReader::End::Field)
                    return true;
                std::wstring first;
                std::wstring value;
                bool found = false;
                for (int i = 0; end == RegionTableReader::End::Field && !found; ++i) {
                    end = reader.Next(field);
                    if (i == 0)
                        first = field;
                    if (i == column) {
                        value = field;
                        found = true;
                    }
                }
                // The row ended before the wanted column. With column 2 and a row holding only
                // "Hello", the stored text is "##Hello". A column that is present but empty counts
                // as found and stores an empty text.
                if (!found)
                    value = L"##" + first;
                ReplaceGlyphTokens(value);
                AddString(id.c_str(), value.c_str());
                // The string is stored before this check, so a last row without a line end is
                // still kept.
                if (!reader.SkipRow(end))
                    return true;
            }
        }
        if (!reader.SkipRow(end))
            return false;
    }
}

bool RegionManager::LoadStringTable(const char* assetName)
{
    if (!assetName)
        return false;
    AssetCatalogItem* item =
        AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc(assetName, false), ASSET_TYPE_UNICODETEXT, true);
    if (!item)
        return false;
    const auto* text = static_cast<const uint32_t*>(AssetCatalog::LockAsset(item));
    if (!text)
        return false;
    // Holds the asset while it is parsed. The strings are copied into the pool, so nothing points
    // into the asset after the return.
    const AutoLockAsset held(item, kAutoLockUnloadOnRelease);
    return ReadStringTable(text, item->mSize / sizeof(uint32_t));
}

bool RegionManager::LoadStringTables(bool force)
{
    if (force)
        m_tablesDirty = true;
    if (!m_tablesDirty)
        return true;
    // Holds back the notices from AddString during the load. It is cleared before
    // TellDependencies, so that strings added by a listener can raise a notice again.
    m_loading = true;
    bool all = true;
    for (const int global : {0, 1})
        for (const StringTable& table : m_tables)
            if ((table.kind != 0) == (global != 0))
                all = LoadStringTable(table.assetName.c_str()) && all;
    m_loading = false;
    m_tables.clear();
    m_tablesDirty = false;
    TellDependencies();
    return all;
}

void RegionManager::AddStringDependency(StringDependency* listener)
{
    // The pointer is not owned, and a listener registered twice is told twice. It has to be
    // removed before it is destroyed.
    if (listener)
        m_dependencies.push_back(listener);
}

void RegionManager::RemoveStringDependency(StringDependency* listener)
{
    m_dependencies.erase(std::remove(m_dependencies.begin(), m_dependencies.end(), listener), m_dependencies.end());
}

void RegionManager::TellDependencies()
{
    // A listener may add strings while it re-fetches; it is told on the next change.
    const std::vector<StringDependency*> listeners = m_dependencies;
    for (StringDependency* listener : listeners)
        listener->OnStringLookupsChanged();
}

void RegionManager::InitGlyphTable()
{
    for (const auto& entry : kRegionGlyphs)
        SetGlyph(NameCrc(entry.token), std::wstring(1, entry.glyph));
}

const std::wstring* RegionManager::FindGlyph(uint32_t nameCrc) const
{
    const auto found = m_glyphs.find(nameCrc);
    return found == m_glyphs.end() ? nullptr : &found->second;
}

void RegionManager::ReplaceGlyphTokens(std::wstring& text) const
{
    size_t at = 0;
    for (;;) {
        const size_t open = text.find(L"$(", at);
        if (open == std::wstring::npos)
            return;
        const size_t close = text.find(L')', open + 2);
        if (close == std::wstring::npos)
            return;
        const std::string name = RegionNarrow(text.substr(open + 2, close - open - 2), kRegionMaxIdLength);
        const std::wstring* glyph = FindGlyph(NameCrc(name.c_str()));
        text.replace(open, close + 1 - open, glyph ? *glyph : std::wstring());
        // Continues after the inserted glyph, so glyph text is never scanned for tokens. In "Press
        // $(A)!" the token at 6 to 9 becomes one character and the search resumes at 7.
        at = open + (glyph ? glyph->size() : 0);
    }
}

wchar_t RegionManager::WideToUpper(wchar_t c)
{
    // wchar_t can be signed, so the lower bound keeps negative values away from toupper.
    if (c >= 0 && c <= 0x7F)
        return wchar_t(std::toupper(int(c)));
    // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign,
    // 0xD7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs: upper at the even code, except 0x139..0x148 and 0x179..0x17E
        // where the upper form is the odd code; 0x131, 0x138, 0x149 have none.
        if (c == 0x131 || c == 0x138 || c == 0x149)
            return c;
        if (c == 0x17F)
            return 0x53;
        // For example 0x13A becomes 0x139 here, while 0x101 becomes 0x100 by the rule below.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c : c - 1;
        return (c & 1) ? c - 1 : c;
    }
    if (c >= 0x1A0 && c <= 0x1FF) {
        // Upper and lower forms do not alternate regularly in this range, so the lowercase codes
        // are listed one by one.
        switch (c) {
        case 0x1A1: case 0x1A3: case 0x1A5: case 0x1A8: case 0x1AD: case 0x1B0: case 0x1B4: case 0x1B6:
        case 0x1B9: case 0x1BD: case 0x1CE: case 0x1D0: case 0x1D2: case 0x1D4: case 0x1D6: case 0x1D8:
        case 0x1DA: case 0x1DC: case 0x1DF: case 0x1E1: case 0x1E3: case 0x1E5: case 0x1E7: case 0x1E9:
        case 0x1EB: case 0x1ED: case 0x1EF: case 0x1F5: case 0x1F9: case 0x1FB: case 0x1FD: case 0x1FF:
            return c - 1;
        case 0x1BF: return 0x1F7;
        // These are title-case digraphs, placed between the upper and lower forms: 0x1C5 and 0x1C6
        // both become 0x1C4.
        case 0x1C5: case 0x1C8: case 0x1CB: case 0x1F2: return c - 1;
        case 0x1C6: case 0x1C9: case 0x1CC: case 0x1F3: return c - 2;
        case 0x1DD: return 0x18E;
        default: return c;
        }
    }
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c == 0x451)
        return 0x401;
    return c;
}

void RegionManager::WideStringToUpper(wchar_t* text)
{
    for (; text && *text; ++text)
        *text = WideToUpper(*text);
}

void RegionManager::WideStringToUpper(std::wstring& text)
{
    for (wchar_t& c : text)
        c = WideToUpper(c);
}

wchar_t* RegionManager::WideCopyUpper(wchar_t* destination, size_t n, const wchar_t* source)
{
    if (!destination || n == 0)
        return destination;
    // A null source gives an empty text. The returned end lets a caller append another piece with
    // the space that is left.
    size_t i = 0;
    for (; source && i + 1 < n && source[i]; ++i)
        destination[i] = WideToUpper(source[i]);
    destination[i] = L'\0';
    return destination + i;
}

int RegionManager::ExpandLanguageTokens(char* out, size_t size, const char* text, bool noLanguage) const
{
    if (!out || size == 0)
        return 0;
    static const char* const kSpelled[] = {"fr", "de", "it", "es", "ru", "pl"};
    bool spelled = false;
    for (const char* code : kSpelled)
        spelled = spelled || std::strcmp(m_language, code) == 0;
    spelled = spelled && !noLanguage;
    size_t length = 0;
    const auto put = [&](char c) {
        // Characters that do not fit are dropped, and the returned length counts only those
        // written: size 4 and "abcdef" give "abc" and 3.
        if (length + 1 < size)
            out[length++] = c;
    };
    for (const char* p = text ? text : ""; *p;) {
        // With language "de", "snd$(_L).bin" becomes "snd_de.bin"; with "en" or noLanguage it
        // becomes "snd.bin". An unclosed "$(" is copied as ordinary text.
        const char* close = p[0] == '$' && p[1] == '(' ? std::strchr(p + 2, ')') : nullptr;
        if (!close) {
            put(*p++);
            continue;
        }
        if (spelled)
            for (const char* q = p + 2; q < close; ++q) {
                if (*q == 'L')
                    for (const char* c = m_language; *c; ++c)
                        put(*c);
                else
                    put(*q);
            }
        p = close + 1;
    }
    out[length] = '\0';
    return int(length);
}

} // namespace Morvek
