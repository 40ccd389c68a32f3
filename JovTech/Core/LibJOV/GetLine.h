#pragma once
// Text lines from a byte source: a line feed ends a line (consumed, not
// stored), carriage returns are dropped, and a last line without a line feed
// is still a line. A line longer than the buffer keeps its first size - 1
// characters; the character that did not fit is consumed and the rest of
// the line is read as the next line.

#include <cstddef>
#include <cstdint>

namespace jov {

// Reads lines out of a memory buffer.
struct ByteBufferReader {
    const char* data = nullptr;
    size_t position = 0;
    size_t size = 0;

    ByteBufferReader() = default;
    ByteBufferReader(const void* bytes, size_t count) : data(static_cast<const char*>(bytes)), size(count) {}

    bool AtEnd() const { return position >= size; }
    char Next() { return data[position++]; }
};

// Reader: bool AtEnd() const; char Next().
template <class Reader>
bool GetLine(char* buffer, size_t size, Reader& reader);  // false at the end of the data (nothing written)

template <class Reader>
bool GetLine(char* buffer, size_t size, Reader& reader)
{
    if (size == 0 || reader.AtEnd())
        return false;
    size_t stored = 0;
    while (!reader.AtEnd()) {
        const char c = reader.Next();
        if (c == '\n')
            break;
        if (c == '\r')
            continue;
        if (stored == size - 1)
            break;
        buffer[stored++] = c;
    }
    buffer[stored] = '\0';
    return true;
}

} // namespace jov
