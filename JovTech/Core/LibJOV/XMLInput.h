#pragma once
// XMLInput: a pull reader over one XML text held in memory. The caller says
// what it expects next (enter this element, read this attribute, read the
// text, leave this element); a request that meets anything else fails and
// raises the failure flag, which callers test to stop. Comments, processing
// instructions and declarations are skipped; a UTF-8 byte-order mark and the
// five predefined entity references are understood. No tree is built.
//
// Limits: element and attribute names hold at most 252 characters,
// attribute values 1,020, and the element stack 1,024 bytes of names. Going
// past any of them is an error: the failure and syntax flags are raised and
// ErrorText() holds "<what> at line <n> of <source>\n". The reader itself
// prints nothing. A number list keeps the values the rules give (an item
// that is not a number reads as what its leading digits say, often 0) and
// notes its first such item in NonNumberItem(), for callers that report it.

#include <cstddef>
#include <cstdint>
#include <string>

enum XMLTokenType : uint32_t {
    kXMLStartTag = 0,
    kXMLEndTag = 1,
    kXMLAttribute = 2,
    kXMLText = 3,
    kXMLNone = 4,  // end of input, or nothing read yet
};

class XMLInput {
public:
    static constexpr int kMaxNameLength = 252;
    static constexpr int kMaxValueLength = 1020;
    static constexpr int kElementStackBytes = 1024;
    static constexpr int kMaxSourceNameLength = 1023;

    XMLInput();
    ~XMLInput();
    XMLInput(const XMLInput&) = delete;
    XMLInput& operator=(const XMLInput&) = delete;

    void Open(const char* text, size_t length, const char* sourceName);  // resets everything; the text must outlive the reader

    bool IsToken(uint32_t type) const { return mToken == type; }
    bool IsElement(const char* name) const;                   // a start tag of that name
    bool IsAttribute(const char* name) const;                 // an attribute of that name
    uint32_t TokenType() const { return mToken; }
    const char* TokenName() const { return mName; }           // element or attribute name ("" for "/>")
    bool HasFailed() const { return mFailed; }
    void SetFailed(bool failed) { mFailed = failed; }
    bool HasSyntaxError() const { return mSyntax; }           // malformed markup was met
    bool AtEndOfText() const { return AtEnd(); }              // the whole text is consumed

    bool EnterElement(const char* name);                      // pushes the element; false (failed) on another token or a full stack
    bool LeaveElement(const char* name);                      // empty name matches any element
    bool ReadAttribute(const char* name, char* buffer, int size);  // size -1: no limit; else at most size - 2 characters
    bool ReadNumberAttribute(const char* name, int& value);   // atoi32 of the value as written
    bool ReadNumberAttribute(const char* name, unsigned& value);
    bool ReadText(char* buffer, int size);                    // at most size - 2 characters; no text reads as ""
    bool ReadArray(char* values, int count);                  // comma- or blank-separated numbers; missing ones read 0
    bool ReadArray(short* values, int count);
    bool ReadArray(int* values, int count);
    bool ReadArray(float* values, int count);
    const char* NonNumberItem() const { return mNonNumber; }  // first item of the last number list that is not a number as written; "" none
    void SkipAttributes();
    bool SkipElement();                                       // skips the current start tag's whole element
    void SkipRestOfElement();                                 // after EnterElement: skips to and leaves its end tag
    std::string GetElementText(bool quote);                   // the current element's raw text, consumed whole; "" on failure
    bool CaptureElementText(const char* name);                // after EnterElement: consumed text becomes the element's raw text
    const char* ConsumedText() const { return mConsumed.c_str(); }
    const char* SourceName() const { return mSourceName; }

    int LineNumber() const { return mLine; }                  // 1-based line of the current position
    const char* ErrorText() const { return mError.c_str(); }  // first limit error, or ""

    // Used by ReadArrayGeneral and ReadAttributeGeneral.
    void Advance();
    bool CollectArrayItem(char* item, int capacity);          // one item of a number list; false when the token is not text
    bool RawAttributeValue(const char* name, const char** value);  // value as written, when the token is that attribute
    void NoteNonNumberItem(const char* item);                 // keeps the first item of a list; null starts a new list

private:
    char Cur() const { return mPos < mLength ? mText[mPos] : kEndMark; }
    bool AtEnd() const { return Cur() == kEndMark; }
    void Consume();
    void SkipWhitespace();
    void SkipThrough(char c);
    void ReadName();
    void ReadQuotedValue();
    void ChooseMarkup();
    bool PushElement(const char* name);
    bool PopElement(char* popped);
    void LimitError(const char* what);
    bool FailRequest();

    static constexpr char kEndMark = 0x03;

    char mStack[kElementStackBytes];
    int mStackTop = 0;
    const char* mText = nullptr;
    size_t mLength = 0;
    size_t mPos = 0;
    int mLine = 1;                                            // newlines before mPos, plus one; kept by Consume
    size_t mTagStart = 0;                                     // position of the current tag's '<'
    size_t mConsumedTagStart = 0;                             // the same '<' in the consumed text
    uint32_t mToken = kXMLNone;
    bool mStartTagOpen = false;
    char mName[256];
    char mValue[1024];
    char mNonNumber[64];
    bool mSyntax = false;
    bool mFailed = false;
    std::string mConsumed;
    char mSourceName[1024];
    std::string mError;
};

int atoi32(const char* text);  // decimal with optional '-', or "0x" hexadecimal; 32-bit arithmetic
bool IsIntegerText(const char* text);  // the whole text is a number atoi32 reads: "-12", "0x1F"
bool IsFloatText(const char* text);    // the whole text is a number the C library's conversion reads

template <class T>
bool ReadArrayGeneral(T* values, int count, XMLInput& reader);        // char, short, int, float

template <class T>
bool ReadAttributeGeneral(const char* name, T& value, XMLInput& reader);  // int, unsigned
