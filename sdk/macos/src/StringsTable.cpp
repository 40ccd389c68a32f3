/*
 * Parses the text of a strings table into a map, in one pass and without building a token list. A
 * cursor walks the text and counts lines, the token reader takes quoted strings or bare words from
 * it, and the parse loop checks the punctuation between them. Space and comments are skipped
 * before each token and each mark, so they may stand anywhere between them. The first fault ends
 * the parse with the line the cursor has reached.
 */
#include "sdk/macos/src/StringsTable.h"

#include <cctype>

namespace MacStandIn {

namespace {

// Refers to the text without owning it, so the text must outlive it. A copy costs little and
// serves as lookahead.
struct Cursor {
    const std::string& text;
    size_t at = 0;
    int line = 1;

    bool AtEnd() const { return at >= text.size(); }
    // Gives '\0' at the end, so a comparison with an expected character simply fails there. A NUL
    // in the text looks the same, which is why loops test AtEnd as well.
    char Peek() const { return at < text.size() ? text[at] : '\0'; }
    // Does no bounds check: the caller must know that a character is left. Characters that may be
    // newlines have to be passed through here, or the line in error messages falls behind.
    char Take()
    {
        const char c = text[at++];
        if (c == '\n')
            ++line;
        return c;
    }

    // Skips blanks and comments; false for an unterminated comment.
    bool SkipSpace()
    {
        while (!AtEnd()) {
            if (std::isspace(static_cast<unsigned char>(Peek()))) {
                Take();
            } else if (text.compare(at, 2, "//") == 0) {
                while (!AtEnd() && Peek() != '\n')
                    Take();
            } else if (text.compare(at, 2, "/*") == 0) {
                const size_t end = text.find("*/", at + 2);
                if (end == std::string::npos)
                    return false;
                // Stepping by Take rather than setting the position keeps the newlines inside the
                // comment counted.
                while (at < end + 2)
                    Take();
            } else {
                break;
            }
        }
        return true;
    }
};

// Example: 0xE9 takes the two-byte form, 0xC0 | 3 and 0x80 | 0x29, which gives C3 A9. ReadToken
// replaces lone surrogates before it calls this.
void AppendUTF8(unsigned code, std::string* out)
{
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (code >> 18));
        *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(unsigned code) { return code >= 0xD800 && code <= 0xDBFF; }
bool IsLowSurrogate(unsigned code) { return code >= 0xDC00 && code <= 0xDFFF; }

// Reads the four hex digits of a "\u" escape; false when they are not there.
bool ReadHex4(Cursor& c, unsigned* code)
{
    *code = 0;
    // On failure the digits read so far stay consumed; ReadToken then gives up, and the lookahead
    // works on a copy.
    for (int i = 0; i < 4; ++i) {
        if (c.AtEnd() || !std::isxdigit(static_cast<unsigned char>(c.Peek())))
            return false;
        const char h = c.Take();
        *code = *code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
    }
    return true;
}

// Whether a "\u" or "\U" escape of a low surrogate follows.
bool LowSurrogateEscapeFollows(const Cursor& c)
{
    // A copy, so looking ahead moves neither the caller's position nor its line count.
    Cursor ahead = c;
    if (ahead.Peek() != '\\')
        return false;
    ahead.Take();
    if (ahead.Peek() != 'u' && ahead.Peek() != 'U')
        return false;
    ahead.Take();
    unsigned code = 0;
    return ReadHex4(ahead, &code) && IsLowSurrogate(code);
}

bool ReadToken(Cursor& c, std::string* out)
{
    out->clear();
    if (c.Peek() != '"') {
        while (!c.AtEnd() && (std::isalnum(static_cast<unsigned char>(c.Peek())) || c.Peek() == '_' || c.Peek() == '.'))
            *out += c.Take();
        return !out->empty();
    }
    c.Take();
    while (!c.AtEnd()) {
        const char ch = c.Take();
        if (ch == '"')
            return true;
        if (ch != '\\') {
            *out += ch;
            continue;
        }
        if (c.AtEnd())
            return false;
        const char escaped = c.Take();
        switch (escaped) {
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case 'r': *out += '\r'; break;
        case 'U':
        case 'u': {
            unsigned code = 0;
            if (!ReadHex4(c, &code))
                return false;
            // Characters past 0xFFFF come as an escaped surrogate pair; a
            // lone half stands for no character.
            if (IsHighSurrogate(code) && LowSurrogateEscapeFollows(c)) {
                // Passes the backslash and the 'u'; the lookahead has already proved that four
                // digits follow, so ReadHex4 cannot fail here.
                c.Take();
                c.Take();
                unsigned low = 0;
                ReadHex4(c, &low);
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (IsHighSurrogate(code) || IsLowSurrogate(code)) {
                code = 0xFFFD;
            }
            AppendUTF8(code, out);
            break;
        }
        // Covers \" and \\; any other escaped character also stands for itself, without its
        // backslash.
        default: *out += escaped; break;
        }
    }
    return false;
}

} // namespace

bool ParseStringsTable(const std::string& text, const std::string& fileName, std::map<std::string, std::string>* out,
                       std::string* error)
{
    Cursor c{text};
    // Steps over a UTF-8 byte order mark, which would otherwise fail as the start of the first
    // key.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        c.at = 3;
    const auto fail = [&](const char* what) {
        if (error)
            *error = fileName + ":" + std::to_string(c.line) + ": " + what;
        return false;
    };
    std::string key, value;
    for (;;) {
        if (!c.SkipSpace())
            return fail("unterminated comment");
        // The text may end only between entries, so an empty text, or one of comments alone,
        // succeeds and adds nothing.
        if (c.AtEnd())
            return true;
        if (!ReadToken(c, &key))
            return fail("expected a quoted key");
        if (!c.SkipSpace())
            return fail("unterminated comment");
        if (c.Peek() == ';') { // "key"; maps the key to itself
            c.Take();
            (*out)[key] = key;
            continue;
        }
        if (c.Peek() != '=')
            return fail("expected '='");
        c.Take();
        if (!c.SkipSpace())
            return fail("unterminated comment");
        if (!ReadToken(c, &value))
            return fail("expected a quoted value");
        if (!c.SkipSpace())
            return fail("unterminated comment");
        // SkipSpace has already moved on, so a missing ';' is reported at the line of whatever
        // comes next. The entry is stored only after this check, and a repeated key takes the
        // later value.
        if (c.Peek() != ';')
            return fail("expected ';'");
        c.Take();
        (*out)[key] = value;
    }
}

} // namespace MacStandIn
