// The reader of the binary .x encoding with 32-bit floats: the token stream
// turned into the data objects of DirectXFile.h. It knows fourteen templates
// by name and walks the tokens it knows, passing over the rest two bytes at a
// time (so a file's 16-byte header passes harmlessly). Every count, length
// and name is checked against the bytes left: a read that would pass the end
// ends the read, keeping what was built.
#pragma once

#include "platform/extras/xfile/DirectXFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Token ids the reader gives meaning to.
enum XFileToken : uint16_t {
    kXFileName = 1,
    kXFileString = 2,
    kXFileGuid = 5,
    kXFileIntegerList = 6,
    kXFileFloatList = 7,
    kXFileOpenBrace = 10,
    kXFileCloseBrace = 11,
    kXFileTemplate = 31,
};

// The read position over a stream, with reads that stop at its end.
class XFileCursor {
public:
    XFileCursor(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}

    bool Ended() const { return mEnded; }
    bool Id(uint16_t* id);               // false at the end
    bool U32(uint32_t* value);           // false (and the read ends) past the end
    bool F32(float* value);
    bool Skip(size_t bytes);
    // A name or string token's payload, cut to fit the buffer with its
    // terminator; the whole payload is consumed.
    bool Text(char* buffer, size_t bufferSize, size_t* length = nullptr);
    // A string token's payload as it stands.
    bool String(std::string* text);
    // A list's count, which must leave room for count 32-bit values.
    bool ListCount(uint32_t* count);

private:
    bool End()
    {
        mEnded = true;
        mPosition = mSize;
        return false;
    }

    const uint8_t* mBytes;
    size_t mSize;
    size_t mPosition = 0;
    bool mEnded = false;
};

// Reads the stream and appends every top-level object it makes to the
// document. Returns 0.
int DXFileParseBinary(DXFileDocument* document, const void* bytes, size_t length);
