#pragma once
// A string of fixed capacity stored inside its owner: a length followed by
// N characters, zero-terminated, so at most N - 1 characters. Every write is
// bounded: text that does not fit is cut at N - 1 characters.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

template <uint32_t N>
class FixedSizeString {
    static_assert(N >= 1, "room for the terminator");

public:
    FixedSizeString() { mText[0] = '\0'; }

    void set(const char* text);                     // null clears the whole string
    void safeset(const char* text);                 // copies at most N - 1 characters; null gives the empty text
    void sprintf(const char* format, ...);          // formatted, cut to the capacity
    FixedSizeString& operator+=(const char* text);  // appends; null is ignored

    const char* c_str() const { return mText; }
    uint32_t length() const { return mLength; }
    static constexpr uint32_t capacity() { return N; }

private:
    uint32_t mLength = 0;
    char mText[N];
};

// A 256-byte buffer filled at construction; longer output is cut.
class StringSprintf {
public:
    explicit StringSprintf(const char* format, ...);
    const char* c_str() const { return mText; }
    operator const char*() const { return mText; }

private:
    char mText[256];
};

// ---------------------------------------------------------------------------

template <uint32_t N>
void FixedSizeString<N>::set(const char* text)
{
    if (!text) {
        mLength = 0;
        std::memset(mText, 0, N);
        return;
    }
    safeset(text);
}

template <uint32_t N>
void FixedSizeString<N>::safeset(const char* text)
{
    if (!text)
        text = "";
    std::strncpy(mText, text, N);
    mText[N - 1] = '\0';
    mLength = uint32_t(std::strlen(mText));
}

template <uint32_t N>
void FixedSizeString<N>::sprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(mText, N, format, args);
    va_end(args);
    if (written < 0) {
        mText[0] = '\0';
        mLength = 0;
        return;
    }
    mLength = uint32_t(std::strlen(mText));
}

template <uint32_t N>
FixedSizeString<N>& FixedSizeString<N>::operator+=(const char* text)
{
    if (!text)
        return *this;
    const size_t room = N - 1 - mLength;
    const size_t add = strnlen(text, room);
    std::memcpy(mText + mLength, text, add);
    mLength += uint32_t(add);
    mText[mLength] = '\0';
    return *this;
}
