// The macro preprocessor: the character source and its comments, the
// scanners, macro expansion with arguments, concatenation and stringising,
// the #if evaluator, the directives, and the fatal errors that end a run.
#include "platform/extras/preprocessor/Preprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// The output's non-empty lines, each trimmed, joined by '|'.
std::string Lines(const std::string& out)
{
    // Lines that are blank after trimming vanish, so a row need not count the newlines that
    // directives leave behind. Spaces inside a line are kept, which is why some expectations hold
    // two in a row, as in "x  y".
    std::string joined, line;
    auto flush = [&] {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos) {
            // This cannot be npos: the line is already known to hold a character that is neither
            // space nor tab.
            const size_t last = line.find_last_not_of(" \t");
            if (!joined.empty())
                joined += '|';
            joined += line.substr(first, last - first + 1);
        }
        line.clear();
    };
    for (char c : out) {
        if (c == '\n')
            flush();
        else
            line += c;
    }
    // Text after the last newline has had no flush yet; without this call an unterminated last
    // line would be lost.
    flush();
    return joined;
}

// Counts occurrences of part in text. The search resumes one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// An include handler that serves files from memory and records its calls. The data pointers it
// hands out point straight into the strings in files, so an entry must not be changed or erased
// while a run may still read it.
class TextInclude : public ID3DXInclude {
public:
    std::map<std::string, std::string> files;
    // Names in the order they were asked for, including those that were not found. Nothing resets
    // the list between runs that share one handler.
    std::vector<std::string> opened;
    int closed = 0;
    HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override
    {
        // Recorded before the lookup, so a failing open shows up in the list as well.
        opened.push_back(name);
        const auto file = files.find(name);
        // A missing file leaves *data and *bytes unset; the caller must look at the result before
        // using them.
        if (file == files.end())
            return E_FAIL;
        *data = file->second.data();
        *bytes = UINT(file->second.size());
        return S_OK;
    }
    // There is nothing to free, since the handler still owns the text; the count lets a test match
    // closes against successful opens.
    HRESULT Close(LPCVOID) override
    {
        ++closed;
        return S_OK;
    }
    // The overload with a path buffer forwards to the one above and leaves the buffer unwritten,
    // so both ways of opening record the name once.
    HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parent, LPCVOID* data, UINT* bytes, LPSTR, ULONG) override
    {
        return Open(type, name, parent, data, bytes);
    }
};

// One row of a table test: a source text, the output it must give and the messages it must cause.
struct PpCase {
    const char* name;
    std::string text;
    std::string expected;                                // Lines() of the output
    // A count of 0 demands that the part be absent, as in the "by zero" rows.
    std::vector<std::pair<std::string, size_t>> messages; // each part and how often it appears
};

const std::string kLong40 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
// 26 small letters and ABCDE make the 31 shared characters; the 32nd is z here and F in kLong40,
// so a lookup by the whole name would miss.
const std::string kOther40 = "abcdefghijklmnopqrstuvwxyzABCDEzzzzzzzz"; // the same first 31

} // namespace

TEST(Preprocessor, TheCoresEdgeCases)
{
    // Rows with a malformed #if expect "yes": the error is reported and the condition then counts
    // as true. Division by zero differs, as it yields 0 and takes the #else. The row with -(1 <<
    // 31) holds only with 32-bit wrapping, where negating 0x80000000 gives 0x80000000 again; in 64
    // bits the two sides would differ.
    const std::vector<PpCase> cases = {
        {"an identifier of 40 letters is looked up by its first 31", "#define " + kLong40 + " found\n" + kOther40 + "\n", "found", {}},
        {"an empty block comment between a and b reads as a space", "a/**/b\n", "a b", {}},
        {"a block comment before a newline yields the newline; a line comment keeps its newline", "a/* x */\nb // tail\nc\n", "a|b|c", {}},
        {"a nested comment opener warns once", "x /* one /* two */ y\n", "x  y", {{"Warning: Nested comments", 1}}},
        {"a 2-argument macro used with 3 warns and expands the collected texts", "#define f(a, b) a+b\nf(1, 2, 3)\n", "1+2",
         {{"Wrong number of macro arguments for \"f\"", 1}}},
        {"a function-like name without ( is written unchanged with a warning", "#define f(a) a\nf;\n", "f;", {{"Macro \"f\" needs arguments", 1}}},
        {"the 1000th nested self-expansion reports once and goes on with the next line", "#define r r\nr\nnext\n", "next",
         {{"Recursive macro definition of \"r\"", 1}, {"(Defined by \"r\")", 1}}},
        {"7 / 0 warns and yields 0", "#if 7 / 0\nyes\n#else\nno\n#endif\n", "no", {{"divide by zero in #if, zero result assumed", 1}}},
        {"1 || 7 / 0 does not warn", "#if 1 || 7 / 0\nyes\n#endif\n", "yes", {{"by zero", 0}}},
        {"0 && 7 % 0 does not warn either; 7 % 0 does", "#if 0 && 7 % 0\n#endif\n#if 7 % 0\n#endif\n", "", {{"mod by zero in #if", 1}}},
        {"~0 is -1 and !0 is 1", "#if ~0 == -1 && !0 == 1 && -(1 << 31) == 0x80000000\nyes\n#endif\n", "yes", {}},
        {"sizeof long double is an illegal combination", "#if sizeof(long double)\nyes\n#endif\n", "yes",
         {{"#if ... sizeof: illegal type combination", 1}}},
        {"sizeof a char pointer is 4, of char 1, of double 8", "#if sizeof(char *) == 4 && sizeof(char) == 1 && sizeof(double) == 8\nyes\n#endif\n", "yes", {}},
        {"an octal 09 warns", "#if 09\n#endif\n", "", {{"Illegal digit in octal number", 1}}},
        {"the ternary operator takes one branch", "#if 0 ? 1/0 : 2 == 2\nyes\n#endif\n", "yes", {{"by zero", 0}}},
        {"character constants and defined()", "#define D\n#if 'A' == 65 && '\\n' == 10 && defined(D) && defined D && !defined(E)\nyes\n#endif\n", "yes",
         {}},
        {"a string in an #if is an error and counts as true", "#if \"s\"\nyes\n#endif\n", "yes", {{"Can't use a string in an #if", 1}}},
        {"= alone is refused", "#if 1 = 1\nyes\n#endif\n", "yes", {{"= not allowed in #if", 1}}},
        {"an unbalanced parenthesis is an error", "#if (1\nyes\n#endif\n", "yes", {{"unbalanced paren's", 1}}},
        {"nesting past the expression stack is an error, not a crash", "#if " + std::string(300, '(') + "0" + std::string(300, ')') + "\nyes\n#endif\n",
         "yes", {{"expression stack overflow at op", 1}}},
    };
    for (const PpCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::string out, messages;
        // True is expected even for rows that report errors, because only a fatal error makes the
        // call return false.
        EXPECT_TRUE(QEL::PreprocessText(row.text.c_str(), nullptr, nullptr, &out, &messages));
        EXPECT_EQ(Lines(out), row.expected);
        // Only the listed parts are checked. A message that a row doesn't list goes unnoticed, so
        // a row with an empty list says nothing about messages.
        for (const auto& [part, times] : row.messages)
            EXPECT_EQ(Count(messages, part), times) << part << " in:\n" << messages;
    }
}

TEST(Preprocessor, ConcatenationStringisingAndArguments)
{
    // A joined name goes through the scan again: cat(x, y) gives xy, and where xy is itself a
    // macro the result is its text, done. Commas within parentheses or quotes don't split
    // arguments, so first((1, 2), "3, 4") has two.
    const std::vector<PpCase> cases = {
        {"## joins two identifiers", "#define cat(a, b) a ## b\ncat(x, y)\n", "xy", {}},
        {"## joins an identifier and a number", "#define cat(a, b) a##b\ncat(reg, 12)\n", "reg12", {}},
        {"a joined name is expanded again", "#define cat(a, b) a##b\n#define xy done\ncat(x, y)\n", "done", {}},
        {"# makes a string of the argument", "#define str(x) #x\nstr(hi there)\n", "\"hi there\"", {}},
        {"a quoted argument does not double its quotes", "#define str(x) #x\nstr(\"q\")\n", "\"q\"", {}},
        {"nested parentheses and strings stay in one argument", "#define first(a, b) a\nfirst((1, 2), \"3, 4\")\n", "(1, 2)", {}},
        {"macros expand inside the expansion", "#define ONE 1\n#define TWICE(x) x + x\nTWICE(ONE)\n", "1 + 1", {}},
        {"__LINE__ counts the file's lines", "a\nb __LINE__\n", "a|b 2", {}},
        {"identifiers longer than 31 are written whole", kLong40 + "\n", kLong40, {}},
    };
    for (const PpCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::string out, messages;
        EXPECT_TRUE(QEL::PreprocessText(row.text.c_str(), nullptr, nullptr, &out, &messages));
        EXPECT_EQ(Lines(out), row.expected);
        // Stricter than the edge case test: these texts are all valid, so even a single warning
        // fails the row.
        EXPECT_EQ(messages, "");
    }
}

TEST(Preprocessor, DirectivesDriveTheCore)
{
    // Most rows after the first four are errors that don't end the run. The last one fixes the
    // whole message format: line number, severity, text, and then the offending source line on a
    // line of its own.
    const std::vector<PpCase> cases = {
        {"#ifdef, #ifndef, #elif and #else pick one branch",
         "#define A 1\n#ifdef A\na\n#endif\n#ifndef A\nnot\n#endif\n#if 0\nzero\n#elif A\nelif\n#else\nelse\n#endif\n", "a|elif", {}},
        {"nested conditions inside a skipped one stay skipped", "#if 0\n#if 1\ninner\n#else\nother\n#endif\n#else\nouter\n#endif\n", "outer", {}},
        {"#undef forgets a macro", "#define A x\n#undef A\nA\n", "A", {}},
        {"#line sets the next line's number", "#line 40\n__LINE__\n", "40", {}},
        {"#else after #else", "#if 1\n#else\n#else\n#endif\n", "", {{"#else may not follow #else", 1}}},
        {"#endif outside an #if", "#endif\n", "", {{"#endif must be in an #if", 1}}},
        {"an unknown directive", "#pragma once\n", "", {{"Illegal # command \"pragma\"", 1}}},
        {"a strange character after #", "#1\n", "", {{"Strange character after # (49.)", 1}}},
        {"an open #if at the end", "#ifdef X\n", "", {{"Inside #ifdef block at end of input, depth = 1", 1}}},
        {"#ifdef without a name", "#ifdef\n#endif\n", "", {{"#if, #ifdef, or #ifndef without an argument", 1}}},
        {"#define without a name", "#define 3\n", "", {{"#define syntax error", 1}}},
        {"#undef without a name", "#undef \"x\"\n", "", {{"Illegal #undef argument", 1}}},
        {"an error names its line and text", "a\n#bogus here\n", "a", {{"cpp: line 2, Error: Illegal # command \"bogus\"\n#bogus here\n", 1}}},
    };
    for (const PpCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::string out, messages;
        EXPECT_TRUE(QEL::PreprocessText(row.text.c_str(), nullptr, nullptr, &out, &messages));
        EXPECT_EQ(Lines(out), row.expected);
        for (const auto& [part, times] : row.messages)
            EXPECT_EQ(Count(messages, part), times) << part << " in:\n" << messages;
    }
}

TEST(Preprocessor, IncludesAndCallerMacros)
{
    TextInclude include;
    include.files["common.h"] = "#define SCALE 2\nincluded"; // no newline at its end: the file's end ends the line
    // A null definition makes a macro with empty text. EMPTY therefore disappears from the output
    // but the spaces on both sides of it remain, giving the two blanks in "2 5  3.".
    const D3DXMACRO macros[] = {{"K", "5"}, {"EMPTY", nullptr}, {nullptr, nullptr}};
    std::string out, messages;
    EXPECT_TRUE(QEL::PreprocessText("#include \"common.h\"\n#define AFTER 3\nSCALE K EMPTY AFTER.\n#include <missing.h>\nend\n", macros, &include, &out, &messages));
    // SCALE is defined inside the included file and used after it, so definitions outlive the file
    // that made them. The line "end" shows that a failed include doesn't stop the run.
    EXPECT_EQ(Lines(out), "included|2 5  3.|end");
    // Directive lines also leave a newline, so the total doesn't depend on what a line held.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 7); // one per line of the text (5) and of the included file (2)
    EXPECT_EQ(include.opened, (std::vector<std::string>{"common.h", "missing.h"}));
    // Two opens but one close: the open of missing.h failed and gave no data to release.
    EXPECT_EQ(include.closed, 1);
    EXPECT_EQ(Count(messages, "Can't open include file \"missing.h\""), 1u);

    // A file that includes itself stops at the nesting limit.
    include.files["self.h"] = "#include \"self.h\"\n";
    // The count below must cover the second run alone.
    messages.clear();
    EXPECT_TRUE(QEL::PreprocessText("#include \"self.h\"\n", nullptr, &include, &out, &messages));
    // Exactly one report, since each level holds a single #include and so the limit is met once.
    EXPECT_EQ(Count(messages, "nested too deeply"), 1u);
}

// A fatal error ends the run with false and its message; the process (this
// test) goes on, and the next run starts clean.
TEST(Preprocessor, AFatalErrorEndsTheRunNotTheProcess)
{
    // Forty times "x," and a final x make 41 arguments. A few too many, such as three for two
    // parameters, only bring a warning; this many is fatal.
    std::string manyArguments = "#define f(a) a\nf(";
    for (int i = 0; i < 40; ++i)
        manyArguments += "x,";
    manyArguments += "x)\n";
    // The argument of 400 characters is below 511 by itself, but the body uses it twice: 400 + 1 +
    // 400 = 801.
    const std::string longArgument = "#define f(a) a a\nf(" + std::string(400, 'z') + ")\n";
    struct Row {
        const char* name;
        std::string text;
        const char* message;
    };
    for (const Row& row : {Row{"32 arguments", manyArguments, "Fatal error: Too many arguments in macro expansion"},
                           Row{"an expansion past 511 characters", longArgument, "Fatal error: Out of space in macro \"f\" arg expansion"}}) {
        SCOPED_TRACE(row.name);
        std::string out, messages;
        EXPECT_FALSE(QEL::PreprocessText(row.text.c_str(), nullptr, nullptr, &out, &messages));
        EXPECT_EQ(Count(messages, row.message), 1u) << messages;
    }
    std::string out, messages;
    // Both failed runs had defined f, so "left over" would appear if the macro table survived
    // them.
    EXPECT_TRUE(QEL::PreprocessText("#ifdef f\nleft over\n#endif\nclean\n", nullptr, nullptr, &out, &messages));
    EXPECT_EQ(Lines(out), "clean");
    EXPECT_EQ(messages, "");
}

// Texts whose expansion or inclusion would not end: each run stops with an
// error, within bounds of depth and of text, and the process goes on.
TEST(Preprocessor, RunawayExpansionsAndIncludesEndWithAnError)
{
    struct Row {
        const char* name;
        std::string text;
        std::map<std::string, std::string> files;
        bool result;
        // Must appear at least once; how often is not checked.
        const char* message;
        size_t opened; // files opened in the run
    };
    // Seven levels of sixteen times the level below: 16^7 x 4 bytes of output.
    std::string doubling = "#define L0 abc\n";
    // The input stays tiny, 431 bytes in all, because each level is one line naming the level
    // below sixteen times. Only the expansion is huge.
    for (int level = 1; level <= 7; ++level) {
        doubling += "#define L" + std::to_string(level);
        for (int i = 0; i < 16; ++i)
            doubling += " L" + std::to_string(level - 1);
        doubling += "\n";
    }
    doubling += "L7\n";
    // The opened counts follow from the limits. One #include per file gives a chain of 32 opens,
    // and the next is refused without asking the handler. With two per file the walk branches,
    // each file at the deepest level adds two errors, and 1026 opens is where the 501st such file
    // has been entered, just past 1000 errors. Changing either limit changes these numbers.
    const Row rows[] = {
        {"an expansion of a billion bytes", doubling, {}, false, "Fatal error: Out of space", 0},
        {"a concatenation whose right operand expands its own macro", "#define A (d##A\nA(", {}, false, "Fatal error: Too many errors",
         0},
        {"a function-like macro concatenated with its own call", "#define F(x) x##F(x)\nF(1)\n", {}, true,
         "Recursive macro definition of \"F\"", 0},
        {"a file including itself on a last line ending in a form feed", "#include \"self.h\"\n",
         {{"self.h", "#include \"self.h\"\f"}}, true, "#include nested too deeply", 32},
        {"the same without a newline or form feed", "#include \"self.h\"\n", {{"self.h", "#include \"self.h\""}}, true,
         "#include nested too deeply", 32},
        {"a file including itself twice", "#include \"twice.h\"\n",
         {{"twice.h", "#include \"twice.h\"\n#include \"twice.h\"\n"}}, false, "Fatal error: Too many errors", 1026},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new handler for each row, so the opened list starts empty.
        TextInclude include;
        include.files = row.files;
        std::string out, messages;
        EXPECT_EQ(QEL::PreprocessText(row.text.c_str(), nullptr, &include, &out, &messages), row.result);
        // The printed text is cut to 2000 characters because a run may write a message for each of
        // many hundred errors.
        EXPECT_NE(messages.find(row.message), std::string::npos) << messages.substr(0, 2000);
        // 4 MiB, far below the gigabyte that the first row would otherwise write.
        EXPECT_LE(out.size(), size_t(4) << 20);
        // Has to come before the run below, which uses the same handler and adds its own opens to
        // the list.
        EXPECT_EQ(include.opened.size(), row.opened);
        // The limits must hold without sinks too, so they cannot rest on the size of the caller's
        // strings.
        EXPECT_EQ(QEL::PreprocessText(row.text.c_str(), nullptr, &include, nullptr, nullptr), row.result) << "without sinks";
    }
}

// A text using every part of the preprocessor, cut at every position: each
// run ends (with or without an error) and stays within its input; under the
// address sanitizer this is the test that shows it.
TEST(Preprocessor, TextsCutAnywhereEndCleanly)
{
    TextInclude include;
    // The open comment makes the included file end inside a comment whenever the cut keeps the
    // first line.
    include.files["inc.h"] = "#define FROM_INCLUDE(x) (x * 2)\n/* unterminated";
    // Even the full text stops in the middle of things: its last #if has no #endif and the call
    // F(1 is never closed.
    const std::string text =
        "#include \"inc.h\"\n"
        "#define CAT(a, b) a ## b\n#define STR(x) #x\n#define SELF SELF\n#define F(a, b) a + \"b\" + b\n"
        "#if defined(CAT) && (sizeof(int) == 4 || 1 / 0) ? 'ab' : ~0\n"
        "CAT(x, 1) STR(\"q\" 'c') F((1, 2), 3) SELF __LINE__ __FILE__ FROM_INCLUDE(4)\n"
        "#elif 0x1F >> 33 % 7\n#else\n#endif\n"
        "a/* c */b // line\\\ncontinued \"str\\\"ing\" 0x12uL 1.5e+3 09 .5 \v\f\n"
        "#line 7 \"other.fx\"\n#ifdef X\n#undef X\n#endif\n#bad\n# \n#if (((((1)))))\nF(1\n";
    // Both ends are included: length 0 is the empty text and the last round runs the text whole.
    for (size_t length = 0; length <= text.size(); ++length) {
        // A separate string, so that reading past its end doesn't quietly land in the rest of the
        // full text.
        const std::string cut = text.substr(0, length);
        std::string out, messages;
        // The result is ignored because a cut may or may not be fatal; returning at all is what
        // counts.
        QEL::PreprocessText(cut.c_str(), nullptr, &include, &out, &messages);
        // Without a handler the #include fails, so FROM_INCLUDE stays undefined and the later
        // lines take another path than in the run above.
        QEL::PreprocessText(cut.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
}
