/*
 * Turns a sequence of begin, attribute, text, comment and end calls into indented XML text. A
 * start tag stays open after BeginElement so that attributes can follow; the next child, text,
 * comment or end closes it. Put feeds characters one at a time through PutChar into the buffer,
 * and a stack of name offsets lets EndElement write the matching closing tag. Init comes first and
 * Flush last.
 */
#include "JovTech/Core/LibJOV/XMLWriter.h"

#include <cstring>

void XMLWriter::Init(WriteFn write, void* user)
{
    mWrite = write;
    mUser = user;
    mError = false;
    mStartTagOpen = false;
    mNameFree = 0;
    mDepth = 0;
    mAtLineStart = true;
    mBufferUsed = 0;
}

void XMLWriter::PutChar(char c)
{
    if (mBufferUsed == kBufferSize) {
        // A full buffer is emptied only when another character arrives, so 1024 bytes wait until
        // the 1025th. A missing callback counts as a short write, and on failure the bytes are
        // dropped.
        if (!mWrite || mWrite(mBuffer, 1, size_t(kBufferSize), mUser) != size_t(kBufferSize))
            mError = true;
        mBufferUsed = 0;
    }
    mBuffer[mBufferUsed++] = c;
}

void XMLWriter::Put(const char* text, bool escape)
{
    for (const char* s = text; *s; ++s) {
        const char* entity = nullptr;
        if (escape) {
            switch (*s) {
            case '"': entity = "&quot;"; break;
            case '&': entity = "&amp;"; break;
            case '\'': entity = "&apos;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            default: break;
            }
        }
        if (entity)
            for (const char* e = entity; *e; ++e)
                PutChar(*e);
        else
            PutChar(*s);
    }
    mAtLineStart = false;
}

void XMLWriter::NewLine()
{
    if (mAtLineStart)
        return;
    Put("\r\n", false);
    for (int i = 0; i < mDepth; ++i)
        Put("\t", false);
    // Set last, because Put clears the flag even for the tabs written here.
    mAtLineStart = true;
}

void XMLWriter::CloseStartTag()
{
    if (mStartTagOpen) {
        Put(">", false);
        mStartTagOpen = false;
    }
    NewLine();
}

void XMLWriter::BeginElement(const char* name)
{
    if (mStartTagOpen) {
        Put(">", false);
        mStartTagOpen = false;
    }
    // The depth still counts only the parents here, so the root gets no tab and its child one.
    NewLine();
    Put("<", false);
    Put(name, false);
    mNameStack[mDepth] = mNameFree;
    const size_t room = size_t(kNameStorage - mNameFree);
    const size_t length = std::strlen(name);
    if (length + 1 <= room) {
        std::memcpy(mNames + mNameFree, name, length + 1);
        mNameFree += int(length) + 1;
    } else {
        // A name that does not fit is stored cut short. With no room at all its offset equals
        // kNameStorage, which EndElement reads as an empty name.
        if (room > 0) {
            std::memcpy(mNames + mNameFree, name, room - 1);
            mNames[kNameStorage - 1] = 0;
        }
        mNameFree = kNameStorage;
        mError = true;
    }
    ++mDepth;
    if (mDepth > kMaxDepth - 1) {
        mError = true;
        mDepth = kMaxDepth;
    }
    mStartTagOpen = true;
}

void XMLWriter::WriteAttribute(const char* name, const char* value, bool newLine)
{
    if (!mStartTagOpen) {
        mError = true;
        return;
    }
    Put(" ", false);
    Put(name, false);
    Put("=\"", false);
    Put(value, true);
    Put("\"", false);
    if (newLine)
        NewLine();
}

void XMLWriter::WriteText(const char* text)
{
    if (mStartTagOpen) {
        Put(">", false);
        mStartTagOpen = false;
    }
    Put(text, true);
}

void XMLWriter::WriteComment(const char* text)
{
    CloseStartTag();
    Put("<!-- ", false);
    Put(text, true);
    Put(" -->", false);
}

void XMLWriter::EndElement(bool newLine, bool allowEmpty)
{
    if (mDepth == 0) {
        mError = true;
        return;
    }
    --mDepth;
    const int nameAt = mNameStack[mDepth];
    char name[kNameStorage];
    if (nameAt < kNameStorage)
        std::memcpy(name, mNames + nameAt, std::strlen(mNames + nameAt) + 1);
    else
        name[0] = 0;
    // The names form a stack, so going back to this offset frees the name just closed.
    mNameFree = nameAt;
    if (mStartTagOpen) {
        mStartTagOpen = false;
        if (allowEmpty) {
            Put("/>", false);
            return;
        }
        Put(">", false);
    }
    if (newLine)
        NewLine();
    Put("</", false);
    Put(name, false);
    Put(">", false);
}

void XMLWriter::Flush()
{
    if (mBufferUsed > 0 && (!mWrite || mWrite(mBuffer, 1, size_t(mBufferUsed), mUser) != size_t(mBufferUsed)))
        mError = true;
    mBufferUsed = 0;
}
