#include "JovTech/Core/LibJOV/XMLInput.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

struct CharTables {
    bool space[256] = {};
    bool name[256] = {};
    constexpr CharTables()
    {
        space[9] = space[10] = space[13] = space[32] = true;
        for (int c = 'A'; c <= 'Z'; ++c)
            name[c] = true;
        for (int c = 'a'; c <= 'z'; ++c)
            name[c] = true;
        for (int c = '0'; c <= '9'; ++c)
            name[c] = true;
        name[int('-')] = name[int('.')] = name[int(':')] = name[int('_')] = true;
    }
};
constexpr CharTables kChars;

bool IsSpace(char c) { return kChars.space[static_cast<unsigned char>(c)]; }
bool IsNameChar(char c) { return kChars.name[static_cast<unsigned char>(c)]; }

struct Entity {
    const char* name;
    char value;
};
constexpr Entity kEntities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};

} // namespace

XMLInput::XMLInput()
{
    mName[0] = 0;
    mValue[0] = 0;
    mNonNumber[0] = 0;
    std::strcpy(mSourceName, "String input");
}

XMLInput::~XMLInput() = default;

void XMLInput::Open(const char* text, size_t length, const char* sourceName)
{
    mStackTop = 0;
    mText = text;
    mLength = text ? length : 0;
    mPos = 0;
    mLine = 1;
    mTagStart = 0;
    mToken = kXMLNone;
    mStartTagOpen = false;
    mName[0] = 0;
    mValue[0] = 0;
    mNonNumber[0] = 0;
    mSyntax = false;
    mFailed = false;
    mConsumed = std::string();
    mConsumedTagStart = 0;
    mConsumed.reserve(1024);
    mError.clear();
    std::snprintf(mSourceName, sizeof mSourceName, "%s", sourceName ? sourceName : "String input");
    if (mLength >= 3 && static_cast<unsigned char>(mText[0]) == 0xEF && static_cast<unsigned char>(mText[1]) == 0xBB &&
        static_cast<unsigned char>(mText[2]) == 0xBF)
        mPos = 3;
    Advance();
}

bool XMLInput::IsElement(const char* name) const { return mToken == kXMLStartTag && std::strcmp(mName, name) == 0; }
bool XMLInput::IsAttribute(const char* name) const { return mToken == kXMLAttribute && std::strcmp(mName, name) == 0; }


void XMLInput::LimitError(const char* what)
{
    mSyntax = true;
    mFailed = true;
    if (!mError.empty())
        return;
    char line[1400];
    std::snprintf(line, sizeof line, "%s at line %d of %s\n", what, LineNumber(), mSourceName);
    mError = line;
}

bool XMLInput::FailRequest()
{
    mFailed = true;
    return false;
}

void XMLInput::Consume()
{
    if (mPos < mLength) {
        mConsumed.push_back(mText[mPos]);
        mLine += mText[mPos] == '\n';
        ++mPos;
    }
}

void XMLInput::SkipWhitespace()
{
    while (IsSpace(Cur()))
        Consume();
}

void XMLInput::SkipThrough(char c)
{
    while (!AtEnd()) {
        const char here = Cur();
        Consume();
        if (here == c)
            return;
    }
}

void XMLInput::ReadName()
{
    int n = 0;
    while (IsNameChar(Cur())) {
        if (n == kMaxNameLength) {
            LimitError("XML name longer than 252 characters");
            while (IsNameChar(Cur()))  // stay in step with the markup
                Consume();
            break;
        }
        mName[n++] = Cur();
        Consume();
    }
    mName[n] = 0;
    if (n == 0)
        mSyntax = true;
}

void XMLInput::ReadQuotedValue()
{
    int n = 0;
    const char quote = Cur();
    if (quote == '"' || quote == '\'') {
        Consume();
        while (!AtEnd() && Cur() != quote) {
            if (n == kMaxValueLength) {
                LimitError("XML attribute value longer than 1020 characters");
                while (!AtEnd() && Cur() != quote)
                    Consume();
                break;
            }
            mValue[n++] = Cur();
            Consume();
        }
        if (AtEnd())
            mSyntax = true;  // the value runs to the end of the input
        else
            Consume();
    }
    mValue[n] = 0;
}

void XMLInput::Advance()
{
    SkipWhitespace();
    if (mToken == kXMLText) {
        while (!AtEnd() && Cur() != '<')
            Consume();
        mToken = kXMLNone;
    }
    if (mStartTagOpen) {
        const char c = Cur();
        if (c == '/') {
            Consume();
            if (Cur() == '>') {
                Consume();
            } else {
                mSyntax = true;
                SkipThrough('>');
            }
            mStartTagOpen = false;
            mToken = kXMLEndTag;
            mName[0] = 0;
            return;
        }
        if (c == '>') {
            Consume();
            mStartTagOpen = false;
            SkipWhitespace();
        } else {
            ReadName();
            SkipWhitespace();
            if (Cur() == '=') {
                Consume();
                SkipWhitespace();
                ReadQuotedValue();
                mToken = kXMLAttribute;
                return;
            }
            mSyntax = true;
            SkipThrough('>');
            SkipWhitespace();
            mStartTagOpen = false;
        }
    }
    if (Cur() != '<') {
        mToken = AtEnd() ? kXMLNone : kXMLText;
        return;
    }
    mTagStart = mPos;
    mConsumedTagStart = mConsumed.size();
    Consume();
    ChooseMarkup();
}

// The character after a consumed '<' decides what the markup is. Skipped
// constructs may lead to the next '<', and the choice is made again there.
void XMLInput::ChooseMarkup()
{
    for (;;) {
        const char c = Cur();
        if (c == '!' || c == '?') {
            Consume();
            bool endGivesText = true;
            if (c == '?') {
                while (!AtEnd() && Cur() != '?')
                    Consume();
                if (!AtEnd())
                    Consume();  // the '?'
                if (Cur() != '>') {
                    mSyntax = true;
                    continue;
                }
                Consume();
            } else if (Cur() == '-') {
                Consume();
                if (Cur() != '-') {
                    mSyntax = true;
                    continue;
                }
                Consume();
                int state = 0;
                while (!AtEnd()) {
                    const char d = Cur();
                    Consume();
                    if (d == '-' && state < 2)
                        ++state;
                    else if (d == '>' && state == 2)
                        break;
                    else
                        state = 0;
                }
                endGivesText = false;
            } else {
                SkipThrough('>');
            }
            SkipWhitespace();
            if (AtEnd()) {
                // After a processing instruction or declaration the end reads
                // as text, which the next step passes over.
                mToken = endGivesText ? kXMLText : kXMLNone;
                return;
            }
            if (Cur() == '<') {
                mTagStart = mPos;
                mConsumedTagStart = mConsumed.size();
                Consume();
                continue;
            }
            mToken = kXMLText;
            return;
        }
        if (c == '/') {
            Consume();
            ReadName();
            SkipWhitespace();
            if (Cur() == '>') {
                Consume();
            } else {
                mSyntax = true;
                SkipThrough('>');
            }
            SkipWhitespace();
            mToken = kXMLEndTag;
            return;
        }
        if (AtEnd()) {
            mSyntax = true;  // the text ends right after '<'
            mToken = kXMLNone;
            return;
        }
        ReadName();
        mStartTagOpen = true;
        mToken = kXMLStartTag;
        return;
    }
}

bool XMLInput::PushElement(const char* name)
{
    const int length = int(std::strlen(name)) + 1;
    const int padded = (length + 3) & ~3;
    if (mStackTop + padded + 4 > kElementStackBytes) {
        LimitError("XML elements nested too deeply");
        return false;
    }
    const int32_t start = mStackTop;
    std::memset(mStack + start, 0, size_t(padded));
    std::memcpy(mStack + start, name, size_t(length));
    std::memcpy(mStack + start + padded, &start, 4);
    mStackTop = start + padded + 4;
    return true;
}

bool XMLInput::PopElement(char* popped)
{
    if (mStackTop == 0)
        return false;
    int32_t start;
    std::memcpy(&start, mStack + mStackTop - 4, 4);
    std::memcpy(popped, mStack + start, std::strlen(mStack + start) + 1);
    mStackTop = start;
    return true;
}

bool XMLInput::EnterElement(const char* name)
{
    if (!IsElement(name))
        return FailRequest();
    if (!PushElement(mName))
        return false;
    Advance();
    return true;
}

bool XMLInput::LeaveElement(const char* name)
{
    if (mToken != kXMLEndTag || (mName[0] && std::strcmp(mName, name) != 0) || mStackTop == 0)
        return FailRequest();
    char popped[256];
    PopElement(popped);
    if (name[0] && std::strcmp(popped, name) != 0)
        return FailRequest();
    Advance();
    return true;
}

bool XMLInput::ReadAttribute(const char* name, char* buffer, int size)
{
    if (!IsAttribute(name) || (size != -1 && size < 2))
        return FailRequest();
    const size_t limit = size == -1 ? size_t(kMaxValueLength) + 1 : size_t(size) - 2;
    size_t stored = 0;
    for (const char* s = mValue; *s;) {
        char c = *s++;
        if (c == '&') {
            for (const Entity& e : kEntities) {
                const size_t n = std::strlen(e.name);
                if (std::strncmp(s, e.name, n) == 0 && s[n] == ';') {
                    c = e.value;
                    s += n + 1;
                    break;
                }
            }
        }
        if (stored == limit) {
            buffer[stored] = 0;
            return FailRequest();
        }
        buffer[stored++] = c;
    }
    buffer[stored] = 0;
    Advance();
    return true;
}

bool XMLInput::RawAttributeValue(const char* name, const char** value)
{
    if (!IsAttribute(name))
        return FailRequest();
    *value = mValue;
    return true;
}

bool XMLInput::ReadNumberAttribute(const char* name, int& value) { return ReadAttributeGeneral(name, value, *this); }
bool XMLInput::ReadNumberAttribute(const char* name, unsigned& value) { return ReadAttributeGeneral(name, value, *this); }

bool XMLInput::ReadText(char* buffer, int size)
{
    if (size < 1)
        return FailRequest();
    if (mToken != kXMLText) {
        buffer[0] = 0;
        return true;
    }
    const size_t limit = size >= 2 ? size_t(size) - 2 : 0;
    size_t stored = 0;
    bool ok = true;
    while (Cur() != '<') {
        if (AtEnd() || Cur() == 0) {
            ok = false;
            break;
        }
        char c = Cur();
        Consume();
        if (c == '&') {
            char ref[64];
            int n = 0;
            bool tooLong = false;
            while (!AtEnd() && Cur() != ';' && Cur() != '<') {
                if (n == 63)
                    tooLong = true;
                else
                    ref[n++] = Cur();
                Consume();
            }
            ref[n] = 0;
            c = ' ';
            if (Cur() == ';') {
                Consume();
                if (!tooLong)
                    for (const Entity& e : kEntities)
                        if (std::strcmp(ref, e.name) == 0)
                            c = e.value;
            }
        }
        if (stored == limit) {
            ok = false;
            break;
        }
        buffer[stored++] = c;
    }
    SkipWhitespace();
    Advance();
    buffer[stored] = 0;
    if (!ok)
        return FailRequest();
    return true;
}

bool XMLInput::CollectArrayItem(char* item, int capacity)
{
    if (mToken != kXMLText)
        return false;
    int n = 0;
    for (;;) {
        const auto c = static_cast<unsigned char>(Cur());
        if (n == capacity - 1 || c == '<' || c == ',' || c <= 32 || c >= 0x80)
            break;
        item[n++] = char(c);
        Consume();
    }
    item[n] = 0;
    SkipWhitespace();
    if (Cur() == ',') {
        Consume();
        SkipWhitespace();
    }
    return true;
}

void XMLInput::NoteNonNumberItem(const char* item)
{
    if (!item)
        mNonNumber[0] = 0;
    else if (!mNonNumber[0])
        std::snprintf(mNonNumber, sizeof mNonNumber, "%s", item);
}

bool XMLInput::ReadArray(char* values, int count) { return ReadArrayGeneral(values, count, *this); }
bool XMLInput::ReadArray(short* values, int count) { return ReadArrayGeneral(values, count, *this); }
bool XMLInput::ReadArray(int* values, int count) { return ReadArrayGeneral(values, count, *this); }
bool XMLInput::ReadArray(float* values, int count) { return ReadArrayGeneral(values, count, *this); }

void XMLInput::SkipAttributes()
{
    while (mStartTagOpen && mToken == kXMLAttribute)
        Advance();
}

bool XMLInput::SkipElement()
{
    if (mToken != kXMLStartTag)
        return FailRequest();
    if (!PushElement(mName))
        return false;
    Advance();
    SkipRestOfElement();
    return true;
}

void XMLInput::SkipRestOfElement()
{
    SkipAttributes();
    for (;;) {
        if (mToken == kXMLStartTag) {
            if (!SkipElement() || mFailed)
                break;
        } else if (mToken == kXMLText) {
            Advance();
        } else {
            break;
        }
    }
    if (mToken != kXMLEndTag) {
        mSyntax = true;
        return;
    }
    char name[256];
    std::memcpy(name, mName, sizeof name);
    if (!LeaveElement(name))
        mSyntax = true;
}

std::string XMLInput::GetElementText(bool quote)
{
    if (mToken != kXMLStartTag)
        return std::string();
    const size_t start = mTagStart;
    char element[256];
    std::memcpy(element, mName, sizeof element);
    int depth = 0;
    for (;;) {
        if (mSyntax || mFailed || mToken == kXMLNone)
            return std::string();
        if (std::strcmp(mName, element) == 0) {
            if (mToken == kXMLStartTag)
                ++depth;
            else if (mToken == kXMLEndTag)
                --depth;
        }
        if (depth == 0)
            break;
        Advance();
    }
    std::string raw(mText + start, mPos - start);
    Advance();
    if (!quote)
        return raw;
    std::string out = "\"";
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
            out += "\\r\\n";
            ++i;
        } else if (c == '\n')
            out += "\\r\\n";
        else
            out += c;
    }
    out += '"';
    return out;
}

bool XMLInput::CaptureElementText(const char* name)
{
    const size_t n = std::strlen(name);
    size_t found = std::string::npos;
    // A start tag that is already the current token belongs to a child.
    const size_t searchEnd = mToken == kXMLStartTag ? mConsumedTagStart : mConsumed.size();
    for (size_t i = searchEnd; i-- > 0;) {
        if (mConsumed[i] == '<' && mConsumed.compare(i + 1, n, name) == 0) {
            found = i;
            break;
        }
    }
    if (found == std::string::npos)
        return false;
    mConsumed.erase(0, found);
    // The current tag's '<' moves with the text; a tag before the dropped
    // front is no longer in it.
    mConsumedTagStart = mConsumedTagStart >= found ? mConsumedTagStart - found : 0;
    int depth = 1;
    for (;;) {
        if (std::strcmp(mName, name) == 0) {
            if (mToken == kXMLStartTag)
                ++depth;
            else if (mToken == kXMLEndTag)
                --depth;
        }
        if (depth == 0)
            return true;
        if (mSyntax || mFailed || mToken == kXMLNone)
            return false;
        Advance();
    }
}

int atoi32(const char* text)
{
    if (!text || !*text)
        return 0;
    uint32_t value = 0;
    if (text[0] == '0' && text[1] == 'x') {
        for (const char* s = text + 2;; ++s) {
            uint32_t digit;
            if (*s >= '0' && *s <= '9')
                digit = uint32_t(*s - '0');
            else if (*s >= 'a' && *s <= 'f')
                digit = uint32_t(*s - 'a' + 10);
            else if (*s >= 'A' && *s <= 'F')
                digit = uint32_t(*s - 'A' + 10);
            else
                break;
            value = value * 16u + digit;
        }
        return int(value);
    }
    const bool negative = text[0] == '-';
    for (const char* s = text + (negative ? 1 : 0); *s >= '0' && *s <= '9'; ++s)
        value = value * 10u + uint32_t(*s - '0');
    return int(negative ? 0u - value : value);
}

bool IsIntegerText(const char* text)
{
    if (!text || !*text)
        return false;
    const char* s = text;
    if (s[0] == '0' && s[1] == 'x') {
        s += 2;
        if (!*s)
            return false;
        for (; *s; ++s)
            if (!std::isxdigit(static_cast<unsigned char>(*s)))
                return false;
        return true;
    }
    if (*s == '-')
        ++s;
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

bool IsFloatText(const char* text)
{
    if (!text || !*text || static_cast<unsigned char>(*text) <= 32)
        return false;
    char* end = nullptr;
    std::strtod(text, &end);
    return end != text && *end == 0;
}

template <class T>
bool ReadArrayGeneral(T* values, int count, XMLInput& reader)
{
    reader.NoteNonNumberItem(nullptr);
    if (!reader.IsToken(kXMLText)) {
        reader.SetFailed(true);
        return false;
    }
    char item[63];
    for (int i = 0; i < count; ++i) {
        reader.CollectArrayItem(item, int(sizeof item));
        if constexpr (std::is_same_v<T, float>) {
            values[i] = item[0] ? float(std::strtod(item, nullptr)) : 0.0f;
            if (item[0] && !IsFloatText(item))
                reader.NoteNonNumberItem(item);
        } else {
            values[i] = static_cast<T>(atoi32(item));
            if (item[0] && !IsIntegerText(item))
                reader.NoteNonNumberItem(item);
        }
    }
    reader.Advance();
    return true;
}

template <class T>
bool ReadAttributeGeneral(const char* name, T& value, XMLInput& reader)
{
    const char* raw = nullptr;
    if (!reader.RawAttributeValue(name, &raw))
        return false;
    value = static_cast<T>(atoi32(raw));
    reader.Advance();
    return true;
}

template bool ReadArrayGeneral<char>(char*, int, XMLInput&);
template bool ReadArrayGeneral<short>(short*, int, XMLInput&);
template bool ReadArrayGeneral<int>(int*, int, XMLInput&);
template bool ReadArrayGeneral<float>(float*, int, XMLInput&);
template bool ReadAttributeGeneral<int>(const char*, int&, XMLInput&);
template bool ReadAttributeGeneral<unsigned>(const char*, unsigned&, XMLInput&);
