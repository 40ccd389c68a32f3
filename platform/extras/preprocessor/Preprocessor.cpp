/*
 * Expands C-style preprocessor text. PreprocessText sets up a Preprocessor, defines the built-in
 * macros and the caller's, and Run then copies the text to the output while it carries out
 * directives and expands macros. Input comes from a stack of frames, the main text, its includes
 * and the pushed expansions, so an expansion is read again by the same scanners that led to it.
 * The scanners share that stack, the pushback state and the last identifier in mToken and
 * mFullToken, so a caller must use an identifier before the next one is scanned. Ordinary errors
 * become messages and the run goes on, while a fatal one is thrown as PpFatal and makes
 * PreprocessText fail.
 */
#include "platform/extras/preprocessor/Preprocessor.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace QEL {

namespace {

// Two names that agree in their first 31 characters are therefore one macro. Names that are not
// macros are still written out in full from mFullToken.
constexpr size_t kTokenChars = 31;     // identifiers are looked up and defined by these
constexpr size_t kLineChars = 511;     // a line of a file, an expansion
constexpr size_t kWorkBufferSize = 512; // concatenated tokens, built-in macro texts
constexpr size_t kWorkAreaSize = 16384; // the collected arguments of one expansion
constexpr size_t kMaxArguments = 31;
constexpr int kRecursionLimit = 999;
constexpr size_t kIncludeDepth = 32;
constexpr size_t kIfDepth = 127;
// However the recursion count goes (it is lowered as expansions are read
// out, and concatenation expands its right operand again), a run never
// nests more sources than the recursion and include limits allow, and never
// writes or expands more text than this in all.
constexpr size_t kFrameLimit = size_t(kRecursionLimit) + kIncludeDepth + 2;
// 4 << 20 is 4,194,304 bytes. CountText measures the output, the pushed expansions and the
// included sources against it together, so included text counts once when it is pushed and again
// as it is written out.
constexpr size_t kTextLimit = size_t(4) << 20;
// A text that makes the same error again and again (an expansion that feeds
// itself a bad token) ends the run after this many.
constexpr int kErrorLimit = 1000;
constexpr char kNoExpand = 0x1D; // text that must not be expanded again
// DefineDirective stores it for ##, and ConcatenateTokens acts on it when it directly follows an
// identifier. Run and the collecting of arguments drop it elsewhere, which joins the neighbours
// simply because nothing stands between them.
constexpr char kJoin = 0x1E;     // joins the tokens on either side
// In a stored body the byte 0x7F + n stands for parameter n, so CAT(a,b) defined as a##b is kept
// as 7F 1E 80. With at most 31 parameters the marks end at 0x9D. The byte 0x9F says that the next
// byte is such a mark inside quotes. More than 32 parameters would make a mark collide with it.
constexpr unsigned char kArgumentMark = 0x7F, kArgumentInString = 0x9F;

enum PpClass : uint8_t { kPpNone, kPpDigit, kPpLetter, kPpOperator, kPpQuote, kPpDot, kPpSpace, kPpBackslash, kPpEnd };

constexpr std::array<uint8_t, 256> MakeClasses()
{
    // Characters not set below stay kPpNone, among them '#', the comma and the newline. That the
    // newline is no space matters: SkipSpaces relies on it to stop at the end of a directive's
    // line.
    std::array<uint8_t, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[c] = kPpDigit;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = kPpLetter;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = kPpLetter;
    // The no-expand byte counts as a letter so that a name marked with it enters ScanIdentifier,
    // which then skips the macro lookup.
    t['_'] = t[0x1D] = kPpLetter;
    for (char c : {'+', '-', '*', '/', '%', '&', '|', '^', '=', '<', '>', '?', ':', '!', '~', '(', ')'})
        t[uint8_t(c)] = kPpOperator;
    t['"'] = t['\''] = kPpQuote;
    t['.'] = kPpDot;
    t['\t'] = t['\f'] = t[0x1F] = t[' '] = kPpSpace;
    t['\\'] = kPpBackslash;
    t[0] = kPpEnd;
    return t;
}
constexpr std::array<uint8_t, 256> kPpClasses = MakeClasses();

// The cast keeps the index within 0 to 255 when a plain char with its high bit set arrives as a
// negative number.
inline uint8_t ClassOf(int c) { return kPpClasses[uint8_t(c)]; }
inline bool IsLetter(int c) { return c && ClassOf(c) == kPpLetter; }
inline bool IsIdentChar(int c) { return c && (ClassOf(c) == kPpLetter || ClassOf(c) == kPpDigit); }

// Carries no data, because Fatal has written the message before it throws. It unwinds out of
// whatever scanner or directive is running, up to PreprocessText.
struct PpFatal {};

// The name is already cut to 31 characters. The body is not source text but the encoded form
// DefineDirective builds, with argument marks and join bytes that ExpandMacro and
// ConcatenateTokens resolve.
struct PpMacro {
    std::string name;
    std::string body;
    int arguments; // -1 none, -2 the line, -3 the file, 0 or more
    unsigned sum;
};

// One level of input. A file-like frame keeps its whole text in source and has the buffer refilled
// line by line, while an expansion has its complete text in the buffer and ends at the first zero.
// The line number lives in mLine while a frame is innermost and is parked in savedLine when
// another frame is pushed on top.
struct PpFrame {
    std::vector<char> buffer; // [0] the spare byte, then the line and its zero
    size_t position = 1;
    int savedLine = 0;
    bool hasSource = false; // a file-like input
    std::string source;
    size_t sourcePosition = 0;
    std::string name, realName;
    int pending = 0; // expansion levels to restore
};

// The spare byte, the text and its terminating zero.
void FillLineBuffer(PpFrame& frame, const std::string& text)
{
    // "ab" becomes the bytes 0, a, b, 0, and reading starts at index 1.
    frame.buffer.assign(text.size() + 2, 0);
    std::memcpy(frame.buffer.data() + 1, text.data(), text.size());
    frame.position = 1;
}

// State of one open #if. For #if 0, #elif 1, #else it starts with neither active nor taken. The
// #elif sets both, and the #else then finds taken set and stays inactive. The value of outerActive
// is fixed when the #if opens, so no branch of an #if inside skipped text can become active.
struct PpCondition {
    bool active;    // this branch's text is read
    bool taken;     // a branch of this #if was taken
    bool elseSeen;
    bool outerActive;
};

// Serves a single run, as Run does not reset the macros, conditions and counters. The include
// handler and the two strings are borrowed and must outlive it. Any of the three may be null:
// includes then fail to open, and output or messages are dropped but the output is still counted.
class Preprocessor {
public:
    Preprocessor(ID3DXInclude* include, std::string* out, std::string* messages) : mInclude(include), mOut(out), mMessages(messages) {}

    void Define(const std::string& name, const std::string& body, int arguments);
    void Run(const char* text);

private:
    // The character source.
    int NextRaw();
    int GetChar();
    void UngetChar();
    void PushFrame(std::unique_ptr<PpFrame> frame);
    void PushText(const std::string& text);
    bool Refill(PpFrame& frame);
    PpFrame* Innermost() { return mFrames.empty() ? nullptr : mFrames.back().get(); }
    bool InnermostIsFile() { return Innermost() && Innermost()->hasSource; }

    // Scanners and macros.
    const PpMacro* ScanIdentifier(int first);
    const PpMacro* Lookup(const std::string& name) const;
    void ScanNumber(int first, std::string* sink);
    bool ScanString(int delimiter, std::string* sink);
    void ExpandMacro(const PpMacro& macro);
    int ExpandMacroIdentifiers(int c);
    bool ConcatenateTokens();
    int32_t EvaluateIfExpression();

    // Messages.
    void Report(const char* severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
    [[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void VReport(const char* severity, const char* format, va_list arguments);
    void Out(const std::string& text)
    {
        CountText(text.size());
        if (mOut)
            mOut->append(text);
    }
    void Out(char c)
    {
        CountText(1);
        if (mOut)
            mOut->push_back(c);
    }
    // Called before the bytes are appended or the frame is pushed, so the text that would pass the
    // limit is never stored.
    void CountText(size_t bytes)
    {
        mText += bytes;
        if (mText > kTextLimit)
            Fatal("Out of space: the run's output and expansions passed %zu bytes", kTextLimit);
    }

    // Directives.
    void Directive();
    void DefineDirective();
    void IncludeDirective();
    void LineDirective();
    int SkipSpaces();
    void SkipLine();
    bool AtFileEnd() const; // the innermost source is a file with nothing left to read
    // Looking at the innermost condition is enough, because a branch is made active only when the
    // text around its #if was active too.
    bool Skipping() const { return !mConditions.empty() && !mConditions.back().active; }

    ID3DXInclude* mInclude;
    std::string* mOut;
    std::string* mMessages;
    std::vector<std::unique_ptr<PpFrame>> mFrames; // innermost last
    int mLine = 1;
    bool mLineChanged = false;
    int mErrors = 0;
    bool mInString = false;
    bool mPassComments = false;
    int mPoppedThisRead = 0;
    bool mLastWasSpaceForComment = false; // the last GetChar gave a space no byte holds
    bool mPushedSpace = false;            // that space was pushed back
    bool mFileEnded = false;              // a file-like input ended during the last reads
    std::string mToken;     // at most 31 characters
    std::string mFullToken; // the whole identifier as written
    std::array<std::vector<PpMacro>, 64> mMacros;
    int mRecursion = 0;
    std::string mOutermostMacro;
    std::vector<PpCondition> mConditions;
    size_t mIncludes = 0;
    int mQuiet = 0; // messages of #if parts that are not evaluated are dropped
    size_t mText = 0; // bytes written out and pushed as expansions
};

// ---- Messages.

void Preprocessor::VReport(const char* severity, const char* format, va_list arguments)
{
    // The error after the thousandth becomes the fatal one. The test against "Fatal error" stops
    // Fatal, which reports through here, from calling itself without end. Errors are counted even
    // when the caller wants no messages.
    if (std::strcmp(severity, "Warning") != 0 && ++mErrors > kErrorLimit && std::strcmp(severity, "Fatal error") != 0)
        Fatal("Too many errors (%d)", kErrorLimit);
    if (!mMessages)
        return;
    char text[2048];
    std::snprintf(text, sizeof text, "%sline %d, %s: ", "cpp: ", mLine, severity);
    mMessages->append(text);
    std::vsnprintf(text, sizeof text, format, arguments);
    mMessages->append(text);
    mMessages->push_back('\n');
    // Gives the line a frame is at, from index 1 to the zero. A newline is added when the buffer
    // holds a piece of a long line or a last line without one, so that messages do not run
    // together.
    auto lineText = [](const PpFrame& frame) {
        std::string line(frame.buffer.data() + 1);
        if (line.empty() || line.back() != '\n')
            line.push_back('\n');
        return line;
    };
    if (InnermostIsFile())
        mMessages->append(lineText(*Innermost()));
    // Walks outwards from the frame below the innermost one, so the reader sees through which
    // macros and files the position was reached. The size is tested first because subtracting 1
    // from an empty stack would wrap around.
    for (size_t i = mFrames.size() >= 1 ? mFrames.size() - 1 : 0; i-- > 0;) {
        const PpFrame& frame = *mFrames[i];
        if (!frame.hasSource) {
            mMessages->append("from macro " + frame.name + "\n");
        } else {
            std::snprintf(text, sizeof text, "from file %s, line %d:\n", (frame.realName.empty() ? frame.name : frame.realName).c_str(), frame.savedLine);
            mMessages->append(text);
            mMessages->append(lineText(frame));
        }
    }
}

void Preprocessor::Report(const char* severity, const char* format, ...)
{
    if (mQuiet)
        return;
    va_list arguments;
    va_start(arguments, format);
    VReport(severity, format, arguments);
    va_end(arguments);
}

void Preprocessor::Fatal(const char* format, ...)
{
    // Does not return, and callers rely on that: they carry on after the call as if the limit they
    // tested had held.
    va_list arguments;
    va_start(arguments, format);
    VReport("Fatal error", format, arguments);
    va_end(arguments);
    throw PpFatal{};
}

// ---- The character source.

void Preprocessor::PushFrame(std::unique_ptr<PpFrame> frame)
{
    // Guards against nesting that the recursion count alone does not stop, since that count is
    // lowered and reset along the way.
    if (mFrames.size() >= kFrameLimit)
        Fatal("Macro expansions and includes nested too deeply (%zu)", mFrames.size());
    CountText(frame->buffer.size() + frame->source.size());
    // Line counting starts at 1 in the new frame. NextRaw restores the outer number when the frame
    // ends.
    if (PpFrame* outer = Innermost())
        outer->savedLine = mLine;
    mLine = 1;
    mFrames.push_back(std::move(frame));
}

void Preprocessor::PushText(const std::string& text)
{
    auto frame = std::make_unique<PpFrame>();
    FillLineBuffer(*frame, text);
    // The frame takes its name from the last scanned identifier, and messages show it as "from
    // macro". A caller that has scanned something else in between must set mToken first, as
    // ConcatenateTokens does.
    frame->name = mToken;
    PushFrame(std::move(frame));
}

// Loads the next line of a file-like frame, or the next 511 characters of a longer one: 1200
// characters come as pieces of 511, 511 and 178. The line number does not suffer, since it rises
// only at a newline. Carriage returns are dropped. A result of false, with nothing loaded, tells
// NextRaw that the source is used up.
bool Preprocessor::Refill(PpFrame& frame)
{
    // The last character of the old buffer is kept because two characters may be pushed back
    // across a refill. When a piece ends in '/', GetChar reads on into the next piece to look for
    // a comment and pushes that character back, and its caller may then push back the '/' as well.
    const char last = frame.buffer.size() > 2 ? frame.buffer[frame.buffer.size() - 2] : 0;
    frame.buffer.assign(1, last); // one step back past the line start reads the last line's end
    frame.position = 1;
    size_t taken = 0;
    while (frame.sourcePosition < frame.source.size() && taken < kLineChars) {
        const char c = frame.source[frame.sourcePosition++];
        if (c == '\r')
            continue;
        if (c == char(0xFF))
            break;
        frame.buffer.push_back(c);
        ++taken;
        if (c == '\n')
            break;
    }
    frame.buffer.push_back(0);
    return taken > 0;
}

int Preprocessor::NextRaw()
{
    // Returns the next byte of the innermost frame, leaving frames that have ended on the way, so
    // callers read across the end of an expansion or an include without noticing. The result is 0
    // only when the whole stack is used up.
    mPoppedThisRead = 0;
    for (;;) {
        PpFrame* frame = Innermost();
        if (!frame)
            return 0;
        const char c = frame->buffer[frame->position];
        if (c == 0) {
            if (frame->hasSource && Refill(*frame))
                continue;
            if (!frame->hasSource)
                mRecursion = std::max(0, mRecursion - frame->pending);
            else if (mIncludes)
                --mIncludes;
            // Stays set until Run has seen it, because the end of a file may be met deep inside a
            // scanner that only looked one character ahead.
            mFileEnded = mFileEnded || frame->hasSource;
            ++mPoppedThisRead;
            mFrames.pop_back();
            if (PpFrame* outer = Innermost()) {
                mLine = outer->savedLine;
                mLineChanged = true;
            }
            continue;
        }
        ++frame->position;
        // The levels of ended expansions are not given back at once but noted on the frame below,
        // and come off the count at the next read that ends no frame. ScanIdentifier reads one
        // character past a name, so a macro whose expansion ends in its own name has already left
        // its frame when it expands again. If its level were freed right then, the count would
        // never reach the limit.
        if (mFrames.size() > 1) {
            PpFrame& outer = *mFrames[mFrames.size() - 2];
            if (mPoppedThisRead) {
                outer.pending += mPoppedThisRead;
            } else {
                mRecursion = std::max(0, mRecursion - outer.pending);
                outer.pending = 0;
            }
        }
        // The marker has a meaning only in pushed text, so one that stands in a source file is
        // ignored.
        if (c == kNoExpand && frame->hasSource)
            continue;
        if (c == '\n')
            ++mLine;
        return uint8_t(c);
    }
}

void Preprocessor::UngetChar()
{
    // A space that stood for a comment (or a vertical tab or form feed) has
    // no byte of its own to step back to.
    if (mLastWasSpaceForComment) {
        if (mPushedSpace)
            Fatal("Too much pushback");
        mPushedSpace = true;
        mLastWasSpaceForComment = false;
        return;
    }
    // Steps back in the innermost frame, which must be the one the character came from: push back
    // before pushing a frame, not after. Callers test for 0 first, because the end of input used
    // up no byte.
    PpFrame* frame = Innermost();
    if (!frame)
        return;
    if (frame->position == 0)
        Fatal("Too much pushback");
    --frame->position;
    // Undoes the count NextRaw made for this newline, which it will make again when the character
    // is read once more.
    if (frame->buffer[frame->position] == '\n')
        --mLine;
}

int Preprocessor::GetChar()
{
    // Delivers the pushed-back space and marks it as byteless again, so that it can be pushed back
    // a second time.
    if (mPushedSpace) {
        mPushedSpace = false;
        mLastWasSpaceForComment = true;
        return ' ';
    }
    mLastWasSpaceForComment = false;
    for (;;) {
        // Inside a string or an include name the bytes come through untouched. That keeps "//" in
        // a path or text from starting a comment, and it is why the scanners switch mInString on
        // before they read the contents and off on each way out.
        const int c = NextRaw();
        if (mInString || c == 0)
            return c;
        if (c == '/') {
            const int next = NextRaw();
            if (next == '*') {
                if (mPassComments)
                    Out("/*");
                int previous = 0;
                for (;;) {
                    const int d = NextRaw();
                    if (d == 0) {
                        Report("Error", "EOF in comment");
                        return 0;
                    }
                    if (mPassComments)
                        Out(char(d));
                    if (previous == '*' && d == '/')
                        break;
                    if (previous == '/' && d == '*')
                        Report("Warning", "Nested comments");
                    if (d == '\n' && !mPassComments)
                        mLineChanged = true;
                    previous = d == '*' && previous == '/' ? 0 : d;
                }
                const int after = NextRaw();
                if (after)
                    UngetChar();
                if (after == '\n' || (after && ClassOf(after) == kPpSpace))
                    continue;
                mLastWasSpaceForComment = true;
                return ' ';
            }
            if (next == '/') {
                if (mPassComments)
                    Out("//");
                int d;
                while ((d = NextRaw()) != 0 && d != '\n')
                    if (mPassComments)
                        Out(char(d));
                // The newline is not part of the comment. It goes back so that the line, and a
                // directive on it, still ends.
                if (d == '\n')
                    UngetChar();
                continue;
            }
            if (next)
                UngetChar();
            return '/';
        }
        if (c == '\\') {
            // A backslash directly before a newline removes both, which lets a directive run over
            // several lines. Before another character it is returned as it is.
            const int next = NextRaw();
            if (next == '\n') {
                mLineChanged = true;
                continue;
            }
            if (next)
                UngetChar();
            return c;
        }
        if (c == '\v' || c == '\f') {
            mLastWasSpaceForComment = true;
            return ' ';
        }
        return c;
    }
}

// ---- Scanners.

const PpMacro* Preprocessor::Lookup(const std::string& name) const
{
    // The bucket is the sum of the bytes plus the length, modulo 64: "AB" gives 65 + 66 + 2 = 133
    // and so bucket 5. Define and #undef compute it the same way and must change together with it.
    // The name has to be cut to 31 characters already, as stored names are.
    unsigned sum = 0;
    for (char c : name)
        sum += uint8_t(c);
    for (const PpMacro& macro : mMacros[(sum + name.size()) % 64])
        if (macro.name == name)
            return &macro;
    return nullptr;
}

const PpMacro* Preprocessor::ScanIdentifier(int first)
{
    // Reads an identifier that starts with the character already taken, leaves it in mToken and
    // mFullToken, and pushes the character after it back. The whole name is consumed even past 31
    // characters. The result is the macro of that name, or null.
    mToken.clear();
    mFullToken.clear();
    int c = first;
    while (IsIdentChar(c)) {
        if (mToken.size() < kTokenChars)
            mToken.push_back(char(c));
        if (c != kNoExpand)
            mFullToken.push_back(char(c));
        c = GetChar();
    }
    if (c)
        UngetChar();
    if (first == kNoExpand)
        return nullptr;
    return Lookup(mToken);
}

void Preprocessor::ScanNumber(int first, std::string* sink)
{
    // Appends a number to the sink in its written form, without computing a value, and pushes the
    // first character that does not belong to it back. A '.' without a digit after it goes out
    // alone, so ".5" is a number and ".x" is a dot followed by a name.
    int c = first;
    if (c == '.') {
        const int next = GetChar();
        if (next)
            UngetChar();
        if (ClassOf(next) != kPpDigit) {
            sink->push_back('.');
            return;
        }
    }
    // "0x" switches to hexadecimal, where letters a to f are digits and no dot or exponent is
    // accepted. Another leading zero only suggests octal, since "09.5" turns out to be a fraction
    // at its dot.
    bool hex = false, octal = false, dot = false, exponent = false, badOctal = false;
    if (c == '0') {
        sink->push_back('0');
        c = GetChar();
        if (c == 'x' || c == 'X') {
            hex = true;
            sink->push_back(char(c));
            c = GetChar();
        } else {
            octal = true;
        }
    }
    for (;; c = GetChar()) {
        if (ClassOf(c) == kPpDigit) {
            if (octal && !dot && !exponent && (c == '8' || c == '9'))
                badOctal = true;
        } else if (hex && std::strchr("abcdefABCDEF", c) && c) {
        } else if (c == '.' && !dot && !exponent && !hex) {
            dot = true;
        } else if ((c == 'e' || c == 'E') && !exponent && !hex) {
            exponent = true;
            octal = false;
            sink->push_back(char(c));
            c = GetChar();
            // A sign belongs to the number only right after the exponent letter, as in "1e+5". Any
            // other character goes back, and the loop reads it again as an ordinary digit or as
            // the end.
            if (c != '+' && c != '-') {
                if (c)
                    UngetChar();
                continue;
            }
        } else {
            break;
        }
        sink->push_back(char(c));
    }
    // Suffixes: one l after a fraction or exponent, else one l and one u in either order.
    bool l = false, u = false;
    while (c == 'l' || c == 'L' || ((c == 'u' || c == 'U') && !dot && !exponent)) {
        bool& seen = (c == 'l' || c == 'L') ? l : u;
        if (seen)
            break;
        seen = true;
        sink->push_back(char(c));
        c = GetChar();
    }
    if (c)
        UngetChar();
    // Decided only now because a dot or an exponent may follow the 8 or 9: "089" warns and "089.5"
    // does not.
    if (badOctal && !dot && !exponent)
        Report("Warning", "Illegal digit in octal number");
}

bool Preprocessor::ScanString(int delimiter, std::string* sink)
{
    // Copies a quoted text with both delimiters into the sink. A backslash takes the next
    // character along unchecked, so an escaped quote does not end the text. On a newline or the
    // end of input it reports, pushes the newline back so that the line still ends, and returns
    // false with what was read left in the sink.
    mInString = true;
    sink->push_back(char(delimiter));
    for (;;) {
        const int c = GetChar();
        if (c == 0 || c == '\n') {
            mInString = false;
            Report("Error", "Unterminated string");
            if (c)
                UngetChar();
            return false;
        }
        sink->push_back(char(c));
        if (c == '\\') {
            const int next = GetChar();
            if (next)
                sink->push_back(char(next));
            continue;
        }
        if (c == delimiter)
            break;
    }
    mInString = false;
    return true;
}

// ---- Macros.

void Preprocessor::Define(const std::string& name, const std::string& body, int arguments)
{
    // Cuts the name just as ScanIdentifier does, or a longer one could never be found.
    const std::string key = name.substr(0, kTokenChars);
    unsigned sum = 0;
    for (char c : key)
        sum += uint8_t(c);
    std::vector<PpMacro>& bucket = mMacros[(sum + key.size()) % 64];
    // An earlier macro of this name is removed first, so a redefinition replaces it without a
    // message. The built-in names are ordinary entries and can be replaced as well.
    std::erase_if(bucket, [&](const PpMacro& m) { return m.name == key; });
    PpMacro macro{key, body, arguments, sum};
    const auto at = std::lower_bound(bucket.begin(), bucket.end(), macro,
                                     [](const PpMacro& a, const PpMacro& b) { return a.sum != b.sum ? a.sum < b.sum : a.name < b.name; });
    bucket.insert(at, std::move(macro));
}

void Preprocessor::ExpandMacro(const PpMacro& macro)
{
    // Reads the arguments if the macro takes them, puts them into the body and pushes the result
    // as a new frame. Nothing is returned or written: the caller goes on reading and gets the
    // expansion, in which further macros are found.
    ++mRecursion;
    if (mRecursion == 1)
        mOutermostMacro = macro.name;
    // A macro that meets its own name is expanded again rather than left alone, so "#define f f"
    // runs until the count reaches 1000 and this error stops it.
    if (mRecursion > kRecursionLimit) {
        Report("Error", "Recursive macro definition of \"%s\"", macro.name.c_str());
        if (mMessages)
            mMessages->append("(Defined by \"" + mOutermostMacro + "\")\n");
        // Abandons the expansions still on the stack by reading until a character comes from a
        // file again. That character goes back and the count starts anew, so the run can continue
        // behind the faulty macro.
        int c;
        do
            c = GetChar();
        while (c && !InnermostIsFile());
        if (c)
            UngetChar();
        mRecursion = 0;
        return;
    }
    const std::string name = macro.name, body = macro.body; // the table may change under an include
    const int wanted = macro.arguments;
    if (wanted == -2) {
        PushText(std::to_string(mLine));
        return;
    }
    if (wanted == -3) {
        std::string file;
        // Finds the innermost file and passes over expansions. A name set by #line is preferred to
        // the one the file was opened with.
        for (size_t i = mFrames.size(); i-- > 0;)
            if (mFrames[i]->hasSource) {
                file = mFrames[i]->realName.empty() ? mFrames[i]->name : mFrames[i]->realName;
                break;
            }
        PushText("\"" + file + "\"");
        return;
    }
    if (wanted < -1)
        Fatal("Bug: Illegal __ macro \"%s\"", name.c_str());

    std::vector<std::string> arguments;
    if (wanted >= 0) {
        int c;
        while ((c = GetChar()) != 0 && (ClassOf(c) == kPpSpace || c == '\n'))
            if (c == '\n')
                mLineChanged = true;
        // The parenthesis may stand after spaces or on a later line. Without one the name is
        // written out as plain text and not expanded, and the character found goes back.
        if (c != '(') {
            if (c)
                UngetChar();
            Report("Warning", "Macro \"%s\" needs arguments", name.c_str());
            Out(name);
            return;
        }
        // Counts the finished arguments with one extra byte each, against the work area limit
        // tested below for every character.
        size_t stored = 0;
        bool done = false;
        while (!done) {
            while ((c = GetChar()) != 0 && (ClassOf(c) == kPpSpace || c == '\n'))
                if (c == '\n')
                    mLineChanged = true;
            if (c)
                UngetChar();
            if (arguments.size() == kMaxArguments)
                Fatal("Too many arguments in macro expansion");
            // Arguments are kept as written and not expanded here. Macros in them are found when
            // the finished expansion is read. Commas count only outside nested parentheses, so
            // F(a,(b,c)) has the two arguments "a" and "(b,c)".
            std::string argument;
            int nesting = 0;
            for (;;) {
                c = GetChar();
                if (c == 0) {
                    Report("Error", "end of file within macro argument");
                    done = true;
                    break;
                }
                if (c == '\\') {
                    argument.push_back(char(c));
                    int next;
                    while ((next = GetChar()) == kJoin) {
                    }
                    if (next)
                        argument.push_back(char(next));
                } else if (ClassOf(c) == kPpQuote) {
                    // Taking the whole quoted text in one step keeps commas and parentheses inside
                    // it from splitting or ending the argument.
                    ScanString(c, &argument);
                } else if (c == '(') {
                    ++nesting;
                    argument.push_back('(');
                } else if (c == ')' && nesting == 0) {
                    done = true;
                    break;
                } else if (c == ')') {
                    --nesting;
                    argument.push_back(')');
                } else if (c == ',' && nesting == 0) {
                    break;
                } else if (c != kJoin) {
                    argument.push_back(char(c));
                }
                if (stored + argument.size() > kWorkAreaSize)
                    Fatal("Macro work area overflow");
            }
            while (!argument.empty() && (ClassOf(argument.back()) == kPpSpace || argument.back() == '\n'))
                argument.pop_back();
            stored += argument.size() + 1;
            arguments.push_back(std::move(argument));
        }
        // An empty pair of parentheses has been read as one empty argument, which is right for a
        // macro with one parameter but must not count for a macro with none.
        if (wanted == 0 && arguments.size() == 1 && arguments[0].empty())
            arguments.clear();
        // A wrong count is only a warning. Parameters without an argument are replaced by nothing
        // and surplus arguments are ignored.
        if (int(arguments.size()) != wanted)
            Report("Warning", "Wrong number of macro arguments for \"%s\"", name.c_str());
    }

    std::string expansion;
    // Rebuilds the text from the encoded body. A plain mark is replaced by its argument, 0x9F and
    // a mark by an argument inside quotes, and other bytes are copied, join bytes included, since
    // they are resolved when the expansion is read.
    for (size_t i = 0; i < body.size(); ++i) {
        const unsigned char b = uint8_t(body[i]);
        if (b >= kArgumentMark && b < kArgumentInString) {
            if (size_t(b - kArgumentMark) < arguments.size())
                expansion += arguments[b - kArgumentMark];
        } else if (b == kArgumentInString && i + 1 < body.size()) {
            const size_t n = uint8_t(body[++i]) - kArgumentMark;
            if (n < arguments.size() && !arguments[n].empty()) {
                const std::string& argument = arguments[n];
                // Avoids doubled quotes. For #x the body holds a quote, the argument and a quote.
                // With abc the result is "abc" in quotes. With an argument that is itself quoted,
                // the quote just written is taken back and the argument added without its last
                // character, so the body's closing quote completes it and only one pair remains.
                if (!expansion.empty() && expansion.back() == argument[0]) {
                    expansion.pop_back();
                    expansion.append(argument, 0, argument.size() - 1);
                } else {
                    expansion += argument;
                }
            }
        } else {
            expansion.push_back(char(b));
        }
        if (expansion.size() > kLineChars)
            Fatal("Out of space in macro \"%s\" arg expansion", name.c_str());
    }
    auto frame = std::make_unique<PpFrame>();
    FillLineBuffer(*frame, expansion);
    frame->name = name;
    PushFrame(std::move(frame));
}

int Preprocessor::ExpandMacroIdentifiers(int c)
{
    // A name read from a file starts a new chain of expansions. The count is not touched inside
    // the loop, so a macro that keeps producing itself there still runs into the limit.
    if (InnermostIsFile())
        mRecursion = 0;
    // Expands as long as the input starts with a macro name. A returned letter means that mToken
    // and mFullToken hold a name that is no macro and has been consumed. Any other character was
    // read but not handled, so the caller must treat it or push it back.
    while (IsLetter(c)) {
        const PpMacro* macro = ScanIdentifier(c);
        if (!macro)
            return c;
        ExpandMacro(*macro);
        c = GetChar();
    }
    return c;
}

bool Preprocessor::ConcatenateTokens()
{
    // To be called right after an identifier was scanned, while mFullToken still holds it as the
    // left operand. False means that no join byte followed and nothing was consumed. True means
    // that the joined text was pushed and the caller must not write the identifier itself.
    int c = GetChar();
    if (c != kJoin) {
        if (c)
            UngetChar();
        return false;
    }
    // Copied first, because expanding the right operand overwrites mFullToken.
    const std::string first = mFullToken;
    c = ExpandMacroIdentifiers(GetChar());
    std::string joined = first;
    if (IsLetter(c)) {
        if (first.size() + mFullToken.size() >= kWorkBufferSize)
            Fatal("work buffer overflow doing %s #", first.c_str());
        joined += mFullToken;
    } else if (c && ClassOf(c) == kPpDigit) {
        joined.push_back(char(c));
        // A right operand that begins with a digit takes letters and digits alike, so joining x
        // and 1a gives the name x1a.
        while (IsIdentChar(c = GetChar())) {
            joined.push_back(char(c));
            if (joined.size() >= kWorkBufferSize)
                Fatal("Work buffer overflow");
        }
        if (c)
            UngetChar();
    } else {
        if (c > ' ' && c < 0x7F)
            Report("Error", "Strange character '%c' after #", c);
        else
            Report("Error", "Strange character (%d.) after #", c);
        if (c)
            UngetChar();
    }
    // Sets the frame name for PushText. As the joined text is read again from the input, a name
    // built this way can itself be a macro. After a strange character the left operand alone is
    // pushed, so it is not lost.
    mToken = first.substr(0, kTokenChars);
    PushText(joined);
    return true;
}

// ---- #if expressions.

struct IfToken {
    // The value matters for kValue and the op for kOperator. A single kEnd closes the list.
    enum Kind { kValue, kOperator, kEnd } kind;
    int32_t value = 0;
    std::string op;
};

// Evaluates the token list by recursive descent while it parses, with 32-bit signed results. The
// live flag is false for operands whose value does not count. They are still parsed, to move past
// their tokens, but give no warning about a division by zero. The token list is held by reference
// and must outlive the parser.
class IfParser {
public:
    IfParser(const std::vector<IfToken>& tokens, Preprocessor& owner, std::function<void(const char*, const char*)> warn)
        : mTokens(tokens), mWarn(std::move(warn)), mOwner(owner)
    {
    }
    bool Parse(int32_t* result)
    {
        // Only the end token is present, so the directive had no expression.
        if (mTokens.size() == 1) {
            mError = "Illegal #if line";
            return false;
        }
        *result = Conditional(true);
        if (!mError.empty())
            return false;
        if (Peek().kind != IfToken::kEnd) {
            if (Peek().op == ")")
                mError = "unbalanced paren's, op is \")\"";
            else
                mError = "Operator " + Name(Peek()) + " in incorrect context";
            return false;
        }
        return true;
    }
    const std::string& Error() const { return mError; }

private:
    // Clamped to the end token, so looking ahead after the last operand cannot leave the list.
    const IfToken& Peek() const { return mTokens[std::min(mAt, mTokens.size() - 1)]; }
    bool IsOp(const char* op) const { return Peek().kind == IfToken::kOperator && Peek().op == op; }
    static std::string Name(const IfToken& t) { return t.kind == IfToken::kEnd ? "end of expression" : t.kind == IfToken::kValue ? "val" : t.op; }
    void Fail(const std::string& message)
    {
        // The first failure is kept, as later ones tend to follow from it. Parsing goes on with 0
        // as the value, and Parse tests the error at the end.
        if (mError.empty())
            mError = message;
    }

    int32_t Conditional(bool live)
    {
        // Each parenthesis recurses through here, so the limit of 127 bounds the stack a nested
        // expression can use.
        if (++mDepth > kIfDepth) {
            Fail("expression stack overflow at op \"" + Name(Peek()) + "\"");
            --mDepth;
            return 0;
        }
        const int32_t condition = Binary(0, live);
        int32_t result = condition;
        if (IsOp("?")) {
            ++mAt;
            const int32_t a = Conditional(live && condition);
            if (!IsOp(":")) {
                Fail("Misplaced '?' or ':', previous operator is ?");
                --mDepth;
                return 0;
            }
            ++mAt;
            const int32_t b = Conditional(live && !condition);
            result = condition ? a : b;
        } else if (IsOp(":")) {
            Fail("Misplaced '?' or ':', previous operator is " + (mAt > 0 ? Name(mTokens[mAt - 1]) : std::string("(none)")));
        }
        --mDepth;
        return result;
    }

    static int Precedence(const std::string& op)
    {
        // Ordered from the loosest to the tightest binding, so the index is the level Binary works
        // with. The shorter rows are filled up with null, which the search skips. A new row needs
        // the loop bound here and the level 10 in Binary changed with it.
        static const char* const levels[][4] = {{"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", "<=", ">", ">="}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        for (int level = 0; level < 10; ++level)
            for (const char* name : levels[level])
                if (name && op == name)
                    return level;
        return -1;
    }

    int32_t Binary(int level, bool live)
    {
        if (level == 10)
            return Unary(live);
        // Operands come from the next tighter level, and the loop makes equal operators group to
        // the left: 8 - 3 - 2 is 3. In 1 + 2 * 3 the level of + asks for its right operand one
        // level down, which returns 6, and the result is 7.
        int32_t left = Binary(level + 1, live);
        while (Peek().kind == IfToken::kOperator && Precedence(Peek().op) == level) {
            const std::string op = Peek().op;
            ++mAt;
            // In "0 && 1 / 0" the left side settles the result, so the division is parsed as not
            // live and raises no warning.
            const bool rightLive = live && !(op == "||" && left) && !(op == "&&" && !left);
            const int32_t right = Binary(level + 1, rightLive);
            // Sums, products and left shifts are done unsigned, because signed overflow is
            // undefined in C++ while unsigned arithmetic wraps. Shift counts are taken modulo 32
            // for the same reason, so 1 << 33 is 2. Comparisons stay signed.
            const uint32_t a = uint32_t(left), b = uint32_t(right);
            if (op == "||") left = left || right;
            else if (op == "&&") left = left && right;
            else if (op == "|") left = int32_t(a | b);
            else if (op == "^") left = int32_t(a ^ b);
            else if (op == "&") left = int32_t(a & b);
            else if (op == "==") left = left == right;
            else if (op == "!=") left = left != right;
            else if (op == "<") left = left < right;
            else if (op == "<=") left = left <= right;
            else if (op == ">") left = left > right;
            else if (op == ">=") left = left >= right;
            else if (op == "<<") left = int32_t(a << (b % 32));
            else if (op == ">>") left = left >> (b % 32);
            else if (op == "+") left = int32_t(a + b);
            else if (op == "-") left = int32_t(a - b);
            else if (op == "*") left = int32_t(a * b);
            else if (right == 0) {
                // Division by zero is not an error: the result is 0 and parsing goes on.
                if (live)
                    mWarn(op == "/" ? "divide" : "mod", nullptr);
                left = 0;
            } else if (right == -1) {
                // Dividing the smallest 32-bit number by -1 overflows, so this divisor is handled
                // apart: the quotient is a wrapping negation and the remainder is 0.
                left = op == "/" ? int32_t(0u - a) : 0;
            } else {
                left = op == "/" ? left / right : left % right;
            }
        }
        return left;
    }

    int32_t Unary(bool live)
    {
        const IfToken& t = Peek();
        if (t.kind == IfToken::kValue) {
            ++mAt;
            // Two values in a row, as in "1 2", have no operator between them.
            if (Peek().kind == IfToken::kValue)
                Fail("misplaced constant in #if");
            return t.value;
        }
        if (t.kind == IfToken::kOperator) {
            if (t.op == "(") {
                ++mAt;
                const int32_t value = Conditional(live);
                if (!IsOp(")"))
                    Fail("unbalanced paren's, op is \"(\"");
                else
                    ++mAt;
                return value;
            }
            if (t.op == "+" || t.op == "-" || t.op == "~" || t.op == "!") {
                const std::string op = t.op;
                ++mAt;
                if (++mDepth > kIfDepth) {
                    Fail("expression stack overflow at op \"unary " + op + "\"");
                    return 0;
                }
                const int32_t value = Unary(live);
                --mDepth;
                if (op == "-")
                    return int32_t(0u - uint32_t(value));
                if (op == "~")
                    return int32_t(~uint32_t(value));
                if (op == "!")
                    return !value;
                return value;
            }
        }
        Fail("Operator " + Name(t) + " in incorrect context");
        return 0;
    }

    const std::vector<IfToken>& mTokens;
    size_t mAt = 0;
    size_t mDepth = 0;
    std::string mError;
    std::function<void(const char*, const char*)> mWarn;
    Preprocessor& mOwner;
};

int32_t Preprocessor::EvaluateIfExpression()
{
    // Reads the rest of the line into tokens, including its newline, and has IfParser evaluate
    // them. A faulty expression yields 1, so the text under it is read and not skipped.
    std::vector<IfToken> tokens;
    bool failed = false;
    // Reports only the first fault of the line. Reading still continues to the newline, so that
    // the next line starts where it should.
    auto error = [&](const char* format, const std::string& argument) {
        if (!failed)
            Report("Error", format, argument.c_str());
        failed = true;
    };
    for (;;) {
        int c = GetChar();
        if (c == 0 || c == '\n')
            break;
        if (ClassOf(c) == kPpSpace)
            continue;
        if (IsLetter(c)) {
            c = ExpandMacroIdentifiers(c);
            // The name was a macro and its expansion starts with something else, such as a digit.
            // That character goes back and is read as a new token.
            if (!IsLetter(c)) {
                if (c)
                    UngetChar();
                continue;
            }
            if (ConcatenateTokens())
                continue;
            // The name that follows is scanned without being expanded. With A defined as 3,
            // "defined(A) && A > 2" becomes 1 && 3 > 2, although the second A is replaced.
            if (mToken == "defined") {
                int d = SkipSpaces();
                const bool paren = d == '(';
                if (paren)
                    d = SkipSpaces();
                if (!IsLetter(d)) {
                    error("Bad #if ... defined() syntax", "");
                    if (d)
                        UngetChar();
                    continue;
                }
                const bool known = ScanIdentifier(d) != nullptr;
                if (paren && SkipSpaces() != ')')
                    error("Bad #if ... defined() syntax", "");
                tokens.push_back({IfToken::kValue, known ? 1 : 0, {}});
                continue;
            }
            if (mToken == "sizeof") {
                int d = SkipSpaces();
                if (d != '(') {
                    error("#if ... sizeof() syntax error", "");
                    if (d)
                        UngetChar();
                    continue;
                }
                static const char* const kWords[] = {"char", "int", "float", "double", "short", "long", "signed", "unsigned"};
                int counts[8] = {};
                bool pointer = false, any = false, bad = false;
                for (;;) {
                    d = SkipSpaces();
                    if (d == ')')
                        break;
                    if (d == '*') {
                        pointer = any = true;
                        continue;
                    }
                    if (!IsLetter(d)) {
                        error("#if ... sizeof() syntax error", "");
                        bad = true;
                        if (d)
                            UngetChar();
                        break;
                    }
                    ScanIdentifier(d);
                    // The words are only counted, so their order does not matter: "unsigned short"
                    // and "short unsigned" are the same.
                    const auto word = std::find_if(std::begin(kWords), std::end(kWords), [&](const char* w) { return mToken == w; });
                    if (word == std::end(kWords)) {
                        error("#if sizeof, unknown type \"%s\"", mToken);
                        bad = true;
                        continue;
                    }
                    ++counts[word - std::begin(kWords)];
                    any = true;
                }
                if (bad)
                    continue;
                if (!any) {
                    error("#if sizeof() error, no type specified", "");
                    continue;
                }
                auto group = [&](std::initializer_list<int> members) {
                    int n = 0;
                    for (int m : members)
                        n += counts[m];
                    return n;
                };
                enum { kChar, kIntWord, kFloat, kDouble, kShort, kLong, kSigned, kUnsigned };
                // Refuses combinations that name no single type here. "long double" is among them,
                // as it counts two of the first group, and so is "long long".
                if (group({kFloat, kDouble, kLong, kShort}) > 1 || group({kFloat, kDouble, kChar, kIntWord}) > 1 ||
                    (group({kFloat, kDouble}) && group({kSigned, kUnsigned})) || group({kLong, kShort, kChar}) > 1) {
                    error("#if ... sizeof: illegal type combination", "");
                    continue;
                }
                // int, long, float, pointers and a bare signed or unsigned are 4 bytes. A star
                // wins over the type before it, so "double *" gives 4 and not 8.
                int32_t size = 4;
                if (pointer)
                    size = 4;
                else if (counts[kDouble])
                    size = 8;
                else if (counts[kChar])
                    size = 1;
                else if (counts[kShort])
                    size = 2;
                tokens.push_back({IfToken::kValue, size, {}});
                continue;
            }
            // A name that is still no macro after expansion counts as 0, so "#if FOO" is false
            // when FOO is not defined.
            tokens.push_back({IfToken::kValue, 0, {}});
            continue;
        }
        if (ClassOf(c) == kPpDigit) {
            std::string number;
            // The suffix letters are stripped because the value does not depend on them.
            ScanNumber(c, &number);
            while (!number.empty() && std::strchr("uUlL", number.back()))
                number.pop_back();
            uint32_t value = 0;
            int base = 10;
            size_t i = 0;
            // "0x1F" is read in base 16 as 31 and "010" in base 8 as 8, while a lone "0" stays
            // decimal.
            if (number.size() > 1 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X'))
                base = 16, i = 2;
            else if (number.size() > 1 && number[0] == '0')
                base = 8, i = 1;
            for (; i < number.size(); ++i) {
                const char d = number[i];
                const int digit = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : 99;
                if (digit == 99) {
                    error("illegal character '%s' in #if", std::string(1, d));
                    break;
                }
                // Wraps at 32 bits, so 0xFFFFFFFF becomes -1 in the signed result. A dot is not a
                // digit and raises the error above, which rules out fractions.
                value = value * uint32_t(base) + uint32_t(digit);
            }
            tokens.push_back({IfToken::kValue, int32_t(value), {}});
            continue;
        }
        if (c == '\'') {
            // Raw reading, so that '/' and the backslash reach this loop and are not taken for a
            // comment or a joined line.
            mInString = true;
            uint32_t value = 0;
            int count = 0;
            int d;
            while ((d = GetChar()) != 0 && d != '\'' && d != '\n') {
                if (d == '\\') {
                    d = GetChar();
                    switch (d) {
                    case 'a': d = 7; break;
                    case 'b': d = 8; break;
                    case 'f': d = 12; break;
                    case 'n': d = 10; break;
                    case 'r': d = 13; break;
                    case 't': d = 9; break;
                    case 'v': d = 11; break;
                    case 'x': {
                        int v = 0, digits = 0, h;
                        // At most three digits are read and the low 8 bits kept. The first
                        // character that is no digit goes back, unless the third digit ended the
                        // loop before one was read.
                        while (digits < 3 && (h = GetChar()) && std::isxdigit(h)) {
                            v = v * 16 + (std::isdigit(h) ? h - '0' : (std::tolower(h) - 'a' + 10));
                            ++digits;
                        }
                        if (digits < 3 && h)
                            UngetChar();
                        d = v & 0xFF;
                        break;
                    }
                    default:
                        if (d >= '0' && d <= '7') {
                            int v = d - '0', digits = 1, o = 0;
                            // Up to three octal digits in all, so '\\101' is 1 * 64 + 0 * 8 + 1 =
                            // 65.
                            while (digits < 3 && (o = GetChar()) >= '0' && o <= '7') {
                                v = v * 8 + (o - '0');
                                ++digits;
                            }
                            if (digits < 3 && o)
                                UngetChar();
                            d = v & 0xFF;
                        }
                        break;
                    }
                }
                // Several characters are packed with the first one highest: 'ab' is 97 * 256 + 98
                // = 24930. The warning comes once, at the second character.
                if (++count == 2)
                    Report("Warning", "multi-byte constant '%c' isn't portable", d);
                value = value * 256 + uint32_t(uint8_t(d));
            }
            mInString = false;
            // The newline goes back because the outer loop needs it to find the end of the
            // directive.
            if (d == '\n')
                UngetChar();
            tokens.push_back({IfToken::kValue, int32_t(value), {}});
            continue;
        }
        if (c == '"') {
            std::string ignored;
            ScanString(c, &ignored);
            error("Can't use a string in an #if", "");
            continue;
        }
        if (c == '\\') {
            error("Unexpected \\ in #if", "");
            continue;
        }
        if (ClassOf(c) == kPpOperator) {
            std::string op(1, char(c));
            const int next = GetChar();
            // Two-character operators are tried first, otherwise "<=" would be read as "<" and a
            // stray "=". If the pair is none of them, the second character goes back.
            const std::string two = op + char(next);
            if (next && (two == "<<" || two == ">>" || two == "<=" || two == ">=" || two == "==" || two == "!=" || two == "&&" || two == "||"))
                op = two;
            else if (next)
                UngetChar();
            if (op == "=") {
                error("= not allowed in #if", "");
                continue;
            }
            tokens.push_back({IfToken::kOperator, 0, op});
            continue;
        }
        if (c > ' ' && c < 0x7F)
            error("illegal character '%s' in #if", std::string(1, char(c)));
        else
            error("illegal character (%s decimal) in #if", std::to_string(c));
    }
    if (failed)
        return 1;
    // IfParser needs this last token: it is where Peek stops.
    tokens.push_back({IfToken::kEnd, 0, {}});
    IfParser parser(tokens, *this, [this](const char* kind, const char*) { Report("Warning", "%s by zero in #if, zero result assumed", kind); });
    int32_t value = 0;
    if (!parser.Parse(&value)) {
        Report("Error", "%s", parser.Error().c_str());
        return 1;
    }
    return value;
}

// ---- Directives and the driver.

int Preprocessor::SkipSpaces()
{
    // Returns the first character that is no space, already consumed. That may be the newline, so
    // callers must not call SkipLine after receiving one, or the following line would be lost.
    int c;
    while ((c = GetChar()) != 0 && ClassOf(c) == kPpSpace) {
    }
    return c;
}

// A directive's line ends with its file: what follows belongs to the file
// that included it (and a file that includes itself on its last line,
// without a newline, nests as deeply as one with it).
void Preprocessor::SkipLine()
{
    int c;
    while (!AtFileEnd() && (c = GetChar()) != 0 && c != '\n') {
    }
}

bool Preprocessor::AtFileEnd() const
{
    // Tests without reading, since a read would leave the file and take a character of the one
    // that included it. A waiting pushed-back space still counts as something to read.
    const PpFrame* frame = mFrames.empty() ? nullptr : mFrames.back().get();
    return frame && frame->hasSource && !mPushedSpace && frame->buffer[frame->position] == 0 &&
           frame->sourcePosition >= frame->source.size();
}

void Preprocessor::DefineDirective()
{
    // Reads a definition through its newline and stores the body in encoded form. With arguments
    // at -1 the macro takes no parentheses, while 0 means that it must be called with an empty
    // pair.
    int c = SkipSpaces();
    if (!IsLetter(c)) {
        Report("Error", "#define syntax error");
        if (c != '\n')
            SkipLine();
        return;
    }
    ScanIdentifier(c);
    const std::string name = mToken;
    int arguments = -1;
    std::vector<std::string> parameters;
    // Only a parenthesis that touches the name opens a parameter list. "#define A (1)" has the
    // body "(1)" and no parameters.
    c = GetChar();
    if (c == '(') {
        arguments = 0;
        for (;;) {
            c = SkipSpaces();
            // Accepted only before the first parameter, so "F()" is valid and "F(a,)" is a syntax
            // error.
            if (c == ')' && parameters.empty())
                break;
            if (!IsLetter(c) || parameters.size() == kMaxArguments) {
                Report("Error", "#define syntax error");
                if (c != '\n')
                    SkipLine();
                return;
            }
            ScanIdentifier(c);
            parameters.push_back(mToken);
            c = SkipSpaces();
            if (c == ')')
                break;
            if (c != ',') {
                Report("Error", "#define syntax error");
                if (c != '\n')
                    SkipLine();
                return;
            }
        }
        arguments = int(parameters.size());
    } else if (c) {
        UngetChar();
    }
    // Gives the position of a parameter, which becomes the offset of its mark, or -1. Parameter
    // names were stored cut to 31 characters, so the word must be cut too.
    auto parameterIndex = [&](const std::string& word) {
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i] == word)
                return int(i);
        return -1;
    };
    std::string body;
    auto trimEnd = [&body] {
        while (!body.empty() && ClassOf(body.back()) == kPpSpace)
            body.pop_back();
    };
    // Leading spaces are dropped here and trailing ones at the end. Spaces within the body stay.
    c = SkipSpaces();
    while (c && c != '\n') {
        if (IsLetter(c)) {
            ScanIdentifier(c);
            const int n = parameterIndex(mToken);
            if (n >= 0)
                body.push_back(char(kArgumentMark + n));
            else
                body += mFullToken;
        } else if (ClassOf(c) == kPpQuote) {
            // Parameter names written inside a string of the body are replaced too.
            const int delimiter = c;
            body.push_back(char(c));
            mInString = true;
            while ((c = GetChar()) != 0 && c != '\n' && c != delimiter) {
                if (c == '\\') {
                    body.push_back('\\');
                    if ((c = GetChar()) == 0 || c == '\n')
                        break;
                    body.push_back(char(c));
                } else if (IsLetter(c)) {
                    std::string word;
                    // Gathers the word by hand instead of with ScanIdentifier, and leaves mToken
                    // alone. Whole words are compared, so a parameter x is replaced in "x y" but
                    // not in "xy".
                    for (; IsIdentChar(c); c = GetChar())
                        word.push_back(char(c));
                    const int n = parameterIndex(word.substr(0, kTokenChars));
                    if (n >= 0) {
                        body.push_back(char(kArgumentInString));
                        body.push_back(char(kArgumentMark + n));
                    } else {
                        body += word;
                    }
                    if (c)
                        UngetChar();
                } else {
                    body.push_back(char(c));
                }
            }
            mInString = false;
            if (c == delimiter)
                body.push_back(char(c));
            else if (c == '\n')
                break;
        } else if (c == '#') {
            const int next = GetChar();
            if (next == '#') {
                // The spaces on both sides of ## are removed, because ConcatenateTokens expects
                // the join byte directly after the left name and its operand directly after the
                // byte.
                trimEnd();
                body.push_back(kJoin);
                c = SkipSpaces();
                continue;
            }
            if (next)
                UngetChar();
            // Turning a parameter into a string applies only to macros with a parameter list. In
            // others, and before anything that is no parameter, the # stays in the body as a
            // character.
            const int d = arguments >= 0 ? SkipSpaces() : 0;
            if (IsLetter(d)) {
                ScanIdentifier(d);
                const int n = parameterIndex(mToken);
                if (n >= 0) {
                    body += '"';
                    body.push_back(char(kArgumentInString));
                    body.push_back(char(kArgumentMark + n));
                    body += '"';
                } else {
                    body += "#" + mFullToken;
                }
            } else {
                body.push_back('#');
                if (d)
                    UngetChar();
            }
        } else {
            body.push_back(char(c));
        }
        c = GetChar();
    }
    trimEnd();
    Define(name, body, arguments);
}

void Preprocessor::IncludeDirective()
{
    Out('\n'); // the directive's own line, before any included text
    // Opens the named source through the caller's handler and pushes it as a frame. Nothing of it
    // is read here: Run simply goes on reading and finds the included text first.
    const int c = SkipSpaces();
    if (c != '"' && c != '<') {
        Report("Error", "#include syntax error");
        if (c && c != '\n')
            SkipLine();
        return;
    }
    const int close = c == '"' ? '"' : '>';
    std::string name;
    mInString = true;
    int d;
    while ((d = GetChar()) != 0 && d != close && d != '\n')
        name.push_back(char(d));
    mInString = false;
    if (d != close || name.empty()) {
        Report("Error", "#include syntax error");
        if (d && d != '\n')
            SkipLine();
        return;
    }
    // The rest of the line has to be consumed before the new frame is pushed, or it would be read
    // after the included text. Reading it first also puts mLine on the next line, which PushFrame
    // then saves.
    SkipLine();
    if (mIncludes >= kIncludeDepth) {
        Report("Error", "#include nested too deeply: \"%s\"", name.c_str());
        return;
    }
    LPCVOID data = nullptr;
    UINT bytes = 0;
    // The handler is asked with a null parent for nested includes too. A success that gives a null
    // pointer with a non-zero size counts as a failure, since there is nothing to copy from.
    if (!mInclude || FAILED(mInclude->Open(close == '"' ? D3DXINC_LOCAL : D3DXINC_SYSTEM, name.c_str(), nullptr, &data, &bytes)) || (!data && bytes)) {
        Report("Error", "Can't open include file \"%s\"", name.c_str());
        return;
    }
    auto frame = std::make_unique<PpFrame>();
    frame->hasSource = true;
    // The frame takes its own copy, so the handler's data can be closed right away and need not
    // live as long as the frame.
    frame->source.assign(static_cast<const char*>(data), bytes);
    frame->name = name;
    // A spare byte and a zero: the first read finds the zero and has Refill load the first line.
    frame->buffer.assign(2, 0);
    mInclude->Close(data);
    ++mIncludes;
    PushFrame(std::move(frame));
}

void Preprocessor::LineDirective()
{
    // Reads a number and an optional quoted name. Both apply to the innermost file, the name
    // through realName, which messages and __FILE__ prefer.
    int c = SkipSpaces();
    if (ClassOf(c) != kPpDigit) {
        Report("Error", "Illegal # command \"%s\"", "line");
        if (c && c != '\n')
            SkipLine();
        return;
    }
    std::string number;
    ScanNumber(c, &number);
    c = SkipSpaces();
    std::string file;
    if (c == '"') {
        mInString = true;
        while ((c = GetChar()) != 0 && c != '"' && c != '\n')
            file.push_back(char(c));
        mInString = false;
        if (c == '"')
            c = SkipSpaces();
    }
    if (c && c != '\n')
        SkipLine();
    mLine = std::atoi(number.c_str());
    if (!file.empty())
        for (size_t i = mFrames.size(); i-- > 0;)
            if (mFrames[i]->hasSource) {
                mFrames[i]->realName = file;
                break;
            }
}

void Preprocessor::Directive()
{
    // Entered with the # already consumed, it takes the rest of the line and writes one newline in
    // its place. IncludeDirective writes its own, because the newline must come before the
    // included text.
    int c = SkipSpaces();
    if (c == '\n' || c == 0) {
        Out('\n');
        return;
    }
    if (!IsLetter(c)) {
        if (!Skipping())
            Report("Error", "Strange character after # (%d.)", c);
        SkipLine();
        Out('\n');
        return;
    }
    std::string word;
    for (; IsIdentChar(c); c = GetChar())
        if (word.size() < kTokenChars)
            word.push_back(char(c));
    if (c)
        UngetChar();

    // Conditionals are handled in skipped text too, to keep the nesting right. The other
    // directives are passed over there without a message, even when unknown.
    const bool outer = !Skipping();
    if (word == "if" || word == "ifdef" || word == "ifndef") {
        bool value = false;
        if (outer) {
            if (word == "if") {
                value = EvaluateIfExpression() != 0;
            } else {
                const int d = SkipSpaces();
                if (!IsLetter(d)) {
                    Report("Error", "#if, #ifdef, or #ifndef without an argument");
                    if (d && d != '\n')
                        SkipLine();
                } else {
                    const bool known = ScanIdentifier(d) != nullptr;
                    value = word == "ifdef" ? known : !known;
                    SkipLine();
                }
            }
        } else {
            SkipLine();
        }
        // An #if inside skipped text is entered as already taken and its expression is not
        // evaluated. It is pushed all the same, so that its #endif closes it and not the outer
        // one.
        mConditions.push_back({outer && value, !outer || value, false, outer});
    } else if (word == "elif" || word == "else" || word == "endif") {
        if (mConditions.empty()) {
            Report("Error", "#%s must be in an #if", word.c_str());
            SkipLine();
        } else if (word == "endif") {
            mConditions.pop_back();
            SkipLine();
        } else {
            // The order of the tests matters. After #else nothing but #endif is accepted, and an
            // #elif is evaluated only if the surrounding text is read and no earlier branch was
            // taken, so a fault in a later #elif goes unreported.
            PpCondition& top = mConditions.back();
            if (top.elseSeen) {
                Report("Error", "#%s may not follow #else", word.c_str());
                SkipLine();
            } else if (word == "else") {
                top.elseSeen = true;
                top.active = top.outerActive && !top.taken;
                top.taken = true;
                SkipLine();
            } else if (!top.outerActive || top.taken) {
                top.active = false;
                SkipLine();
            } else {
                top.active = EvaluateIfExpression() != 0;
                top.taken = top.active;
            }
        }
    } else if (!outer) {
        SkipLine();
    } else if (word == "define") {
        DefineDirective();
    } else if (word == "undef") {
        const int d = SkipSpaces();
        if (!IsLetter(d)) {
            Report("Error", "Illegal #undef argument");
        } else {
            ScanIdentifier(d);
            // The same bucket formula as in Lookup. Removing a name that is not defined does
            // nothing and gives no message.
            unsigned sum = 0;
            for (char ch : mToken)
                sum += uint8_t(ch);
            std::erase_if(mMacros[(sum + mToken.size()) % 64], [&](const PpMacro& m) { return m.name == mToken; });
        }
        if (d && d != '\n')
            SkipLine();
    } else if (word == "include") {
        IncludeDirective();
        return; // it wrote the line's end itself
    } else if (word == "line") {
        LineDirective();
    } else {
        Report("Error", "Illegal # command \"%s\"", word.c_str());
        SkipLine();
    }
    Out('\n');
}

void Preprocessor::Run(const char* text)
{
    // Each pass takes one token and writes it, expands it or carries out a directive. The main
    // text is an ordinary file-like frame at the bottom of the stack, and a null text counts as
    // empty.
    auto frame = std::make_unique<PpFrame>();
    frame->hasSource = true;
    frame->source = text ? text : "";
    frame->name = "<input>";
    frame->buffer.assign(2, 0);
    PushFrame(std::move(frame));
    bool lineStart = true;
    for (;;) {
        int c = GetChar();
        if (c == 0)
            break;
        // Tested after the read because NextRaw leaves a file only when a further character is
        // asked for. Without the added newline, the last line of an include would run into the
        // next line of the file around it.
        if (mFileEnded) {
            // An included file's last line ends with the file, newline or not.
            mFileEnded = false;
            if (!lineStart) {
                Out('\n');
                lineStart = true;
            }
        }
        // The spaces at the start of a line are held back until it is known what the line is. They
        // go out before ordinary text and are dropped before a directive or in skipped text.
        if (lineStart) {
            std::string lead;
            while (c && ClassOf(c) == kPpSpace) {
                lead.push_back(char(c));
                c = GetChar();
            }
            // Only a # that comes from a file starts a directive. One produced by an expansion is
            // ordinary text, even at the start of a line.
            if (c == '#' && InnermostIsFile()) {
                const size_t depth = mFrames.size();
                Directive();
                if (mFrames.size() > depth)
                    lineStart = true; // an included file begins
                continue;
            }
            // A skipped line leaves an empty line in the output.
            if (Skipping()) {
                if (c && c != '\n')
                    SkipLine();
                if (c)
                    Out('\n');
                continue;
            }
            Out(lead);
            lineStart = false;
            if (c == 0)
                break;
        }
        if (c == '\n') {
            Out('\n');
            lineStart = true;
        } else if (IsLetter(c)) {
            // If a name is left that is no macro, it is either the left side of a join or written
            // in full. If an expansion led to another character, that goes back and the next pass
            // classifies it.
            c = ExpandMacroIdentifiers(c);
            if (IsLetter(c)) {
                if (!ConcatenateTokens())
                    Out(mFullToken);
            } else if (c) {
                UngetChar();
            }
        } else if (ClassOf(c) == kPpDigit || c == '.') {
            std::string number;
            ScanNumber(c, &number);
            Out(number);
        } else if (ClassOf(c) == kPpQuote) {
            std::string text;
            ScanString(c, &text);
            Out(text);
        } else if (c != kJoin && c != kNoExpand) {
            Out(char(c));
        }
    }
    // Tested only here, over the whole run, so an #if may be opened in an include and closed
    // outside it.
    if (!mConditions.empty())
        Report("Error", "Inside #ifdef block at end of input, depth = %d", int(mConditions.size()));
}

} // namespace

bool PreprocessText(const char* text, const D3DXMACRO* macros, ID3DXInclude* include, std::string* out, std::string* messages)
{
    // The result is false only when the run was cut short by a fatal error or a lack of memory.
    // Ordinary errors show up just in the messages, so a caller that cares must look there. Output
    // written before a fatal error stays in the string.
    try {
        auto preprocessor = std::make_unique<Preprocessor>(include, out, messages);
        preprocessor->Define("__LINE__", "", -2);
        preprocessor->Define("__FILE__", "", -3);
        // The list ends at the first entry with a null name. A null definition counts as empty,
        // and these macros take no arguments. They come after the built-in ones, so an entry named
        // __LINE__ or __FILE__ replaces it.
        for (const D3DXMACRO* m = macros; m && m->Name; ++m)
            preprocessor->Define(m->Name, m->Definition ? m->Definition : "", -1);
        preprocessor->Run(text);
        return true;
    } catch (const PpFatal&) {
        return false;
    } catch (const std::bad_alloc&) {
        if (messages)
            messages->append("cpp: Fatal error: Out of memory\n");
        return false;
    }
}

} // namespace QEL
