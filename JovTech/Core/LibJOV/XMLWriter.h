#pragma once
// XMLWriter: a streaming XML writer. Every element goes on its own line,
// indented by one tab per open element, lines end with CR LF, and the five
// XML special characters are escaped in attribute values, texts and
// comments (names are written as given). Output is collected in a 1024-byte
// buffer and handed to the write callback when the buffer is full or on
// Flush; output that is never flushed is lost.
//
// The writer never stops: a short write, an attribute outside a start tag,
// an end without an open element, more than 123 open elements and names
// beyond 960 bytes in total raise the error flag, which only Init clears.

#include <cstddef>
#include <cstdint>

class XMLWriter {
public:
    using WriteFn = size_t (*)(const void* data, size_t size, size_t count, void* user);  // fwrite fits

    static constexpr int kBufferSize = 1024;
    static constexpr int kNameStorage = 960;
    static constexpr int kMaxDepth = 124;

    XMLWriter() = default;
    ~XMLWriter() = default;  // does not flush
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    void Init(WriteFn write, void* user);
    void BeginElement(const char* name);
    void WriteAttribute(const char* name, const char* value, bool newLine);
    void WriteText(const char* text);                       // closes an open start tag; no new line
    void WriteComment(const char* text);
    void EndElement(bool newLine, bool allowEmpty);          // allowEmpty: "/>" while the start tag is open
    void Flush();
    bool HasError() const { return mError; }
    int Depth() const { return mDepth; }

private:
    void Put(const char* text, bool escape);
    void PutChar(char c);
    void NewLine();
    void CloseStartTag();

    WriteFn mWrite = nullptr;
    void* mUser = nullptr;
    bool mError = false;
    bool mStartTagOpen = false;
    char mNames[kNameStorage] = {};
    int mNameFree = 0;
    int mNameStack[128] = {};
    int mDepth = 0;
    bool mAtLineStart = true;
    char mBuffer[kBufferSize] = {};
    int mBufferUsed = 0;
};
