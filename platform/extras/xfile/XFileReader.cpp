/*
 * Turns the bytes of a binary .x stream into top-level data objects. XFileCursor makes the bounded
 * little-endian reads, and DXFileParseBinary loops over token ids, picks a class from a type name
 * and lets that object's Parse consume the tokens that follow from the same cursor. The first read
 * that does not fit ends the cursor for good, so loops at each level stop at their next Id call
 * without passing an error up.
 */
#include "platform/extras/xfile/XFileReader.h"

#include "platform/extras/xfile/XFileTemplates.h"

#include <cstring>

bool XFileCursor::Id(uint16_t* id)
{
    // mPosition never exceeds mSize, so the subtraction cannot wrap. Low byte first: 1F 00 reads
    // as 31, kXFileTemplate.
    if (mEnded || mSize - mPosition < 2)
        return End();
    *id = uint16_t(mBytes[mPosition] | mBytes[mPosition + 1] << 8);
    mPosition += 2;
    return true;
}

bool XFileCursor::U32(uint32_t* value)
{
    if (mEnded || mSize - mPosition < 4)
        return End();
    *value = uint32_t(mBytes[mPosition]) | uint32_t(mBytes[mPosition + 1]) << 8 | uint32_t(mBytes[mPosition + 2]) << 16 |
        uint32_t(mBytes[mPosition + 3]) << 24;
    mPosition += 4;
    return true;
}

bool XFileCursor::F32(float* value)
{
    uint32_t bits = 0;
    if (!U32(&bits))
        return false;
    // Copies the bit pattern unconverted. When the read fails, the caller's value keeps what it
    // had.
    std::memcpy(value, &bits, 4);
    return true;
}

bool XFileCursor::Skip(size_t bytes)
{
    // Comparing with the bytes left, rather than adding to the position, keeps a huge length from
    // overflowing the test.
    if (mEnded || mSize - mPosition < bytes)
        return End();
    mPosition += bytes;
    return true;
}

bool XFileCursor::Text(char* buffer, size_t bufferSize, size_t* length)
{
    uint32_t n = 0;
    if (!U32(&n) || mSize - mPosition < n)
        return End();
    // bufferSize must be at least 1, or the subtraction wraps. A 300-byte name in a 256-byte
    // buffer keeps 255 bytes and the terminator, yet the position moves 300, so the next read
    // starts on a token.
    const size_t kept = n < bufferSize - 1 ? n : bufferSize - 1;
    std::memcpy(buffer, mBytes + mPosition, kept);
    buffer[kept] = 0;
    if (length)
        *length = kept;
    mPosition += n;
    return true;
}

bool XFileCursor::String(std::string* text)
{
    uint32_t n = 0;
    if (!U32(&n) || mSize - mPosition < n)
        return End();
    text->assign(reinterpret_cast<const char*>(mBytes + mPosition), n);
    mPosition += n;
    return true;
}

bool XFileCursor::ListCount(uint32_t* count)
{
    // Dividing avoids overflow in count * 4. With 10 bytes left, 10 / 4 is 2, so a count of 3 ends
    // the read.
    if (!U32(count) || (mSize - mPosition) / 4 < *count)
        return End();
    return true;
}

int DXFileParseBinary(DXFileDocument* document, const void* bytes, size_t length)
{
    if (!document || !bytes)
        return 0;
    XFileCursor cursor(static_cast<const uint8_t*>(bytes), length);
    char name[256];
    bool inTemplate = false, objectOpen = false;
    uint16_t id = 0;
    while (cursor.Id(&id)) {
        switch (id) {
        case kXFileName: {
            if (!cursor.Text(name, sizeof name))
                break;
            // Names inside a template declaration or an open object are not type names to act on.
            // This break leaves the switch, not the loop.
            if (inTemplate || objectOpen)
                break;
            objectOpen = true;
            XFileTemplateData* object = nullptr;
            if (std::strcmp(name, "Mesh") == 0)
                object = new IDirectXFileData_Mesh(document);
            else if (std::strcmp(name, "Frame") == 0)
                object = new IDirectXFileData_Frame(document);
            else if (std::strcmp(name, "AnimationSet") == 0)
                object = new IDirectXFileData_AnimationSet(document);
            if (object) {
                object->Parse(cursor);
                // Appended only after Parse, so a name looked up during the parse finds objects in
                // trees finished earlier. The document's last-first deletion relies on that.
                document->topLevel.push_back(object);
                // Only a frame closes what it opened; after a mesh or an
                // animation set the next top-level name waits for a brace.
                if (std::strcmp(name, "Frame") == 0)
                    objectOpen = false;
            }
            break;
        }
        case kXFileGuid:
            // The payload has to be stepped over, or its bytes would be read as token ids.
            cursor.Skip(16);
            break;
        case kXFileCloseBrace:
            inTemplate = false;
            objectOpen = false;
            break;
        case kXFileTemplate:
            inTemplate = true;
            break;
        default:
            break;
        }
    }
    return 0;
}
