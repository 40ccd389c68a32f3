/*
 * Turns schema text files into the records of a SchemaData and proves that they fit together.
 * Tokenize cuts a file into statements, ParseStatement picks a parser by the first word, and that
 * parser eats the tokens in order and appends to the data. Check runs once after the last file,
 * because records may name others that come later, and it also fills in the links between units,
 * maps and assets. A problem at any stage is thrown as a Failure and comes out of ReadSchemaData
 * as false with a message. DefaultWord serves both the checks here and callers that need a default
 * as a 32-bit word.
 */
#include "tools/defgen/SchemaData.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace defgen {

namespace {

enum class Tok { String, Number, Word, Punct, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    int line = 0;
};

// Thrown by the tokenizer, the parsers and the checks, and caught in ReadSchemaData. The message
// already carries its file and line.
struct Failure {
    std::string message;
};

// One statement: its tokens, the file and the line it starts on.
class Statement {
public:
    // The token list must not be empty, since At and Fail read its first and last token. The flush
    // in Tokenize keeps this by skipping empty lists.
    Statement(std::string file, std::vector<Token> tokens) : mFile(std::move(file)), mTokens(std::move(tokens)) {}

    // Gives the line of the next token, so a record spread over several lines is located where its
    // own text starts. After the last token it falls back to the statement's first line.
    Where At() const { return Where{mFile, Peek().line ? Peek().line : mTokens.front().line}; }
    // Past the end this returns mEnd, whose kind matches no expected kind. The methods below can
    // therefore test Peek first and then index mTokens[mPos++] without a bounds check of their
    // own.
    const Token& Peek() const { return mPos < mTokens.size() ? mTokens[mPos] : mEnd; }
    bool AtEnd() const { return mPos >= mTokens.size(); }
    bool IsPunct(const char* p) const { return Peek().kind == Tok::Punct && Peek().text == p; }
    bool IsWord(const char* w) const { return Peek().kind == Tok::Word && Peek().text == w; }

    [[noreturn]] void Fail(const std::string& what) const
    {
        // A statement that stops too early has no next token, so the error points to the line of
        // its last one.
        const int line = Peek().line ? Peek().line : mTokens.back().line;
        throw Failure{mFile + ":" + std::to_string(line) + ": " + what};
    }
    std::string String(const char* what)
    {
        if (Peek().kind != Tok::String)
            Fail(std::string("expected ") + what + " in quotes");
        return mTokens[mPos++].text;
    }
    std::string Word(const char* what)
    {
        if (Peek().kind != Tok::Word)
            Fail(std::string("expected ") + what);
        return mTokens[mPos++].text;
    }
    void Keyword(const char* w)
    {
        if (!IsWord(w))
            Fail(std::string("expected '") + w + "'");
        ++mPos;
    }
    void Punct(const char* p)
    {
        if (!IsPunct(p))
            Fail(std::string("expected '") + p + "'");
        ++mPos;
    }
    // Consumes the mark only when it is there. The list loops below use it as their condition: a
    // separator means one more element must follow.
    bool TakePunct(const char* p)
    {
        if (!IsPunct(p))
            return false;
        ++mPos;
        return true;
    }
    // Leaves the number as text, because whether a default is a float or a whole number depends on
    // the field's type, which DefaultWord looks at later.
    std::string NumberText(const char* what)
    {
        if (Peek().kind != Tok::Number)
            Fail(std::string("expected ") + what);
        return mTokens[mPos++].text;
    }
    int64_t Integer(const char* what)
    {
        const std::string text = NumberText(what);
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // otherwise be taken for a new one.
        errno = 0;
        char* end = nullptr;
        // Base 0 lets the prefix choose: 0x10 is 16, 010 is octal 8 and 10 is ten.
        const long long v = std::strtoll(text.c_str(), &end, 0);
        // The tokenizer lets letters and dots into a number, so text such as 1.5 or 12ab arrives
        // here whole and is refused because *end is not the terminator.
        if (errno || *end)
            Fail("'" + text + "' is not a whole number");
        return v;
    }
    std::vector<std::string> StringList(const char* what)
    {
        std::vector<std::string> list;
        // No text at all is a valid, empty list. After a comma, however, String insists on another
        // entry, so a trailing comma fails.
        if (Peek().kind != Tok::String)
            return list;
        do
            list.push_back(String(what));
        while (TakePunct(","));
        return list;
    }
    // Parsers whose grammar has a fixed end call this, so that leftover tokens are reported
    // instead of dropped.
    void EndOfStatement()
    {
        if (!AtEnd())
            Fail("unexpected '" + Peek().text + "'");
    }

private:
    std::string mFile;
    std::vector<Token> mTokens;
    size_t mPos = 0;
    Token mEnd;
};

// The cast matters: isalpha and isalnum are undefined for negative values, which a plain char can
// hold for bytes above 127.
bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits one file into statements and each statement into tokens.
std::vector<Statement> Tokenize(const std::string& file, const std::string& text)
{
    std::vector<Statement> statements;
    std::vector<Token> tokens;
    // Ends the statement being collected. The clear after the move puts the moved-from vector back
    // into a known empty state before it is filled again.
    auto flush = [&] {
        if (!tokens.empty())
            statements.emplace_back(file, std::move(tokens));
        tokens.clear();
    };
    int line = 0;
    std::istringstream lines(text);
    std::string s;
    while (std::getline(lines, s)) {
        ++line;
        size_t i = 0;
        // Indentation decides whether a line belongs to the statement above, so it is noted before
        // the blanks are skipped.
        const bool continues = !s.empty() && (s[0] == ' ' || s[0] == '\t');
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r'))
            ++i;
        // Blank and comment lines are passed over before the flush, so they do not end a
        // statement: an indented line after a comment in column one still continues it.
        if (i == s.size() || s[i] == '#')
            continue;
        // Text in column one starts a new statement and thereby closes the previous one. Only
        // before the first statement can an indented line find no tokens to continue.
        if (!continues)
            flush();
        else if (tokens.empty())
            throw Failure{file + ":" + std::to_string(line) + ": an indented line continues no statement"};
        while (i < s.size()) {
            const char c = s[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                // A text runs to the very next quote. There is no escape, so a text cannot hold a
                // quote, but a # inside it is kept because this branch consumes it.
                const size_t close = s.find('"', i + 1);
                if (close == std::string::npos)
                    throw Failure{file + ":" + std::to_string(line) + ": a text is not closed on its line"};
                tokens.push_back(Token{Tok::String, s.substr(i + 1, close - i - 1), line});
                i = close + 1;
            } else if (IsDigit(c) || ((c == '-' || c == '+') && i + 1 < s.size() && IsDigit(s[i + 1]))) {
                // A sign belongs to the number only if a digit follows it. A number also has to
                // begin with a digit: .5 would be read as a dot and then a 5.
                size_t j = i + 1;
                // Letters are taken for prefixes and exponents, and a sign only right after an e,
                // so 0x1F and 1.5e-3 are one token each. A dot directly after the digits joins the
                // number too; a closing dot needs a space before it.
                while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.' ||
                                        ((s[j] == '+' || s[j] == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E'))))
                    ++j;
                tokens.push_back(Token{Tok::Number, s.substr(i, j - i), line});
                i = j;
            } else if (IsWordStart(c)) {
                size_t j = i;
                while (j < s.size() && IsWordChar(s[j]))
                    ++j;
                tokens.push_back(Token{Tok::Word, s.substr(i, j - i), line});
                i = j;
            } else if (std::string("():,;.=").find(c) != std::string::npos) {
                // Each mark becomes its own token, which is why Punct and TakePunct compare
                // against one-character strings.
                tokens.push_back(Token{Tok::Punct, std::string(1, c), line});
                ++i;
            } else {
                throw Failure{file + ":" + std::to_string(line) + ": unexpected character '" + std::string(1, c) + "'"};
            }
        }
    }
    // The last statement has no following line in column one to close it.
    flush();
    return statements;
}

const char* const kUnitLists[] = {"assets", "classes", "groups", "relationships", "parts", "types"};

// Reads clauses until the tokens run out. A key followed by ":" gives a list of names, and a key
// followed by a number gives a count, so a unit may state 'types 2' and also list both names;
// Check compares the two.
void ParseUnit(Statement& st, SchemaData& data)
{
    UnitDef unit;
    unit.where = st.At();
    unit.name = st.Word("the unit's routine name");
    while (!st.AtEnd()) {
        const std::string key = st.Word("a unit clause");
        if (key == "stamp") {
            unit.hasStamp = true;
            unit.stamp = uint32_t(st.Integer("the schema stamp"));
            continue;
        }
        // Stays null for "maps", the one key that can have a count but no list. The names of a
        // unit's maps are collected in Check from the maps themselves.
        std::vector<std::string>* list = nullptr;
        if (key == "assets") list = &unit.assets;
        else if (key == "classes") list = &unit.classes;
        else if (key == "groups") list = &unit.groups;
        else if (key == "relationships") list = &unit.relationships;
        else if (key == "parts") list = &unit.parts;
        else if (key == "types") list = &unit.types;
        else if (key != "maps")
            st.Fail("unknown unit clause '" + key + "'");
        if (st.TakePunct(":")) {
            // Fail does not return, so the assignment below it has a list to write to.
            if (!list)
                st.Fail("the maps of a unit are given by 'maps of'");
            *list = st.StringList("a record name");
        } else {
            unit.declared[key] = int(st.Integer("a count"));
        }
    }
    data.units.push_back(std::move(unit));
}

// Reads a form like: map "M" (2) sequential: "a", "b". The number in parentheses is only stored
// here; Check compares it with the symbols listed.
void ParseMap(Statement& st, SchemaData& data, const std::string& unit)
{
    SymbolMapDef map;
    map.where = st.At();
    map.unit = unit;
    map.name = st.String("the map name");
    st.Punct("(");
    map.declaredCount = int(st.Integer("the entry count"));
    st.Punct(")");
    // Word both consumes the token and returns it, so the comparison also moves past the numbering
    // word.
    if (st.IsWord("sequential") || st.IsWord("namecrc"))
        map.numbering = st.Word("numbering") == "sequential" ? Numbering::Sequential : Numbering::NameCrc;
    st.Punct(":");
    do {
        SymbolDef symbol;
        symbol.name = st.String("a symbol");
        if (map.numbering == Numbering::Explicit) {
            const int64_t v = st.Integer("the symbol's value");
            // Integer returns 64 bits, so the range is tested before the value is narrowed.
            if (v < INT32_MIN || v > INT32_MAX)
                st.Fail("value out of the 32-bit range");
            symbol.value = int32_t(v);
            // The identifier is a bare word without quotes, which is how it is told apart from the
            // comma or the end that may come here instead.
            if (st.Peek().kind == Tok::Word)
                symbol.identifier = st.Word("the symbol's identifier");
        } else if (map.numbering == Numbering::Sequential) {
            // The symbol is not in the list yet, so the size is its own index: the first gets 0,
            // the second 1.
            symbol.value = int32_t(map.symbols.size());
        } else {
            // The checksum is kept in the signed value field. DefaultWord casts it back to
            // uint32_t, which restores the same 32 bits.
            symbol.value = int32_t(NameCrc(symbol.name.c_str()));
        }
        map.symbols.push_back(symbol);
    } while (st.TakePunct(","));
    st.EndOfStatement();
    // The unit comes from the latest 'maps of' statement in the same file. Whether a unit of that
    // name exists is left to Check, as it may be defined further on.
    if (unit.empty())
        st.Fail("map \"" + map.name + "\" comes before any 'maps of'");
    data.maps.push_back(std::move(map));
}

// Reads one tag: name, type, default and optional attributes in parentheses. It leaves the token
// after the tag alone, because ParseGroup needs the ";" or "." to know whether more tags follow.
TagDef ParseTag(Statement& st)
{
    TagDef tag;
    tag.where = st.At();
    tag.name = st.String("the tag name");
    tag.type = st.String("the tag type");
    const Token& t = st.Peek();
    if (t.kind == Tok::Number) {
        tag.kind = DefaultKind::Number;
        tag.text = st.NumberText("a default");
    } else if (t.kind == Tok::String) {
        tag.kind = DefaultKind::Text;
        tag.text = st.String("a default");
    } else {
        const std::string w = st.Word("a default");
        // null and 'empty string' both end up as word 0 in DefaultWord, so the kind is what keeps
        // them apart.
        if (w == "true") tag.kind = DefaultKind::True;
        else if (w == "false") tag.kind = DefaultKind::False;
        else if (w == "null") tag.kind = DefaultKind::Null;
        else if (w == "empty") {
            st.Keyword("string");
            tag.kind = DefaultKind::EmptyString;
        } else
            st.Fail("unknown default '" + w + "'");
    }
    // The parentheses may be left out, but when present they need at least one attribute.
    // Attributes may come in any order, and a repeated one replaces the earlier value.
    if (st.TakePunct("(")) {
        do {
            const std::string key = st.Word("a tag attribute");
            if (key == "asset") tag.asset = st.String("the asset type");
            else if (key == "enum") tag.enumName = st.String("the enum map");
            else if (key == "hint") tag.hint = st.String("the editor hint");
            else if (key == "flags") tag.flags = uint32_t(st.Integer("the flags"));
            else st.Fail("unknown tag attribute '" + key + "'");
        } while (st.TakePunct(","));
        st.Punct(")");
    }
    return tag;
}

// Reads a form like: group "g" "Name" classes "c": "t" "DT_INT" 0; "u" "DT_BOOL" true . with the
// final dot optional.
void ParseGroup(Statement& st, SchemaData& data)
{
    GroupDef group;
    group.where = st.At();
    group.id = st.String("the group id");
    group.display = st.String("the display name");
    st.Keyword("classes");
    // This list may come back empty; Check is what insists on one to four classes.
    group.classes = st.StringList("a class id");
    st.Punct(":");
    do
        group.tags.push_back(ParseTag(st));
    while (st.TakePunct(";"));
    st.TakePunct(".");
    st.EndOfStatement();
    data.groups.push_back(std::move(group));
}

// "(" number, number, number, number ")" as written.
std::vector<std::string> ParseVector(Statement& st)
{
    // The elements stay text, so they can be checked by DefaultWord and keep the spelling of the
    // source.
    std::vector<std::string> v;
    st.Punct("(");
    do
        v.push_back(st.NumberText("a vector element"));
    while (st.TakePunct(","));
    st.Punct(")");
    // The count is four whatever the field's type is, so a DT_VEC3 or DT_RGB default is written
    // with four numbers too.
    if (v.size() != 4)
        st.Fail("a vector default has four numbers");
    return v;
}

// The offset is passed in because ParseType has to read it before it can tell a field from a
// runtime word.
FieldDef ParseField(Statement& st, int offset32)
{
    FieldDef field;
    field.where = st.At();
    field.offset32 = offset32;
    field.name = st.String("the field name");
    field.type = st.String("the field type");
    // After name and type the clauses may come in any order. The loop stops in front of the ";"
    // and leaves it for ParseType, which uses it to go on to the next entry.
    while (!st.AtEnd() && !st.IsPunct(";")) {
        // The form is (count at N), where N is the offset of the array's count. CheckField later
        // ties N to the array's own offset.
        if (st.TakePunct("(")) {
            st.Keyword("count");
            st.Keyword("at");
            field.countAt = int(st.Integer("the count's offset"));
            st.Punct(")");
            continue;
        }
        if (st.TakePunct("=")) {
            const Token& t = st.Peek();
            if (t.kind == Tok::Number) {
                field.kind = DefaultKind::Number;
                field.text = st.NumberText("a default");
            } else if (t.kind == Tok::String) {
                field.kind = DefaultKind::Text;
                field.text = st.String("a default");
            } else if (st.IsPunct("(")) {
                // Only looked at here, not consumed, since ParseVector expects to take the opening
                // parenthesis itself.
                field.kind = DefaultKind::Vector;
                field.vector = ParseVector(st);
            } else {
                // Unlike a tag, a field does not accept null as a default; it falls through to the
                // failure below.
                const std::string w = st.Word("a default");
                if (w == "true") field.kind = DefaultKind::True;
                else if (w == "false") field.kind = DefaultKind::False;
                else if (w == "empty") {
                    st.Keyword("string");
                    field.kind = DefaultKind::EmptyString;
                } else if (w == "element") {
                    // 'element' before the vector makes it the default of an array's elements
                    // instead of the field itself, which is why CheckField looks at the element
                    // type for this kind.
                    field.kind = DefaultKind::ElementVector;
                    field.vector = ParseVector(st);
                } else
                    st.Fail("unknown default '" + w + "'");
            }
            continue;
        }
        const std::string key = st.Word("a field attribute");
        if (key == "of") field.of = st.String("the element type");
        else if (key == "class") field.attribClass = st.String("the attribute class");
        else if (key == "enum") field.enumName = st.String("the enum map");
        else if (key == "asset") field.asset = st.String("the asset type");
        else if (key == "flags") field.flags = uint32_t(st.Integer("the flags"));
        else st.Fail("unknown field attribute '" + key + "'");
    }
    return field;
}

// Reads a form like: type "T" (16 bytes, struct "S"): 0 "a" "DT_INT"; 4 runtime "mWord"; 8 "b"
// "DT_FLOAT". The type is added to the data only after the whole statement has been read.
void ParseType(Statement& st, SchemaData& data)
{
    TypeDef type;
    type.where = st.At();
    type.name = st.String("the type name");
    st.Punct("(");
    type.size32 = int(st.Integer("the type's size"));
    st.Keyword("bytes");
    while (st.TakePunct(",")) {
        const std::string key = st.Word("a type attribute");
        if (key == "struct") type.structName = st.String("the struct name");
        else if (key == "accessor") type.accessor = st.String("the accessor name");
        else if (key == "base") type.base = st.String("the base type");
        else if (key == "flags") type.flags = uint32_t(st.Integer("the type flags"));
        else if (key == "asset") {
            st.Keyword("type");
            type.asset = st.String("the asset type");
        } else if (key == "tool") {
            st.Keyword("class");
            type.toolClass = st.String("the tool class");
        } else if (key == "XML") {
            st.Keyword("version");
            type.xmlVersion = int(st.Integer("the XML version"));
            // The full phrase 'with an upgrade routine' has to follow the version number; leaving
            // out a word is an error.
            for (const char* w : {"with", "an", "upgrade", "routine"})
                st.Keyword(w);
        } else
            st.Fail("unknown type attribute '" + key + "'");
    }
    st.Punct(")");
    st.Punct(":");
    // A type without fields must say so. A bare end after the colon would fail on the missing
    // offset.
    if (st.IsWord("no")) {
        st.Word("no");
        st.Keyword("fields");
    } else {
        do {
            // Taken before the offset is consumed, so a runtime word is located at the line where
            // its entry begins.
            const Where where = st.At();
            const int offset32 = int(st.Integer("the field's offset"));
            if (st.IsWord("runtime")) {
                st.Word("runtime");
                // The number of fields read so far records where the word sits between them. In
                // the form above one field precedes mWord, so it gets 1: after fields[0] and
                // before fields[1].
                type.runtimeWords.push_back(RuntimeWordDef{offset32, st.String("the runtime member"), type.fields.size(), where});
            } else {
                type.fields.push_back(ParseField(st, offset32));
            }
        } while (st.TakePunct(";"));
    }
    st.EndOfStatement();
    data.types.push_back(std::move(type));
}

// Adds to a type that already exists instead of making a record. The types are searched right
// away, so the type must come earlier in this file or in a file read before it.
void ParseSelector(Statement& st, SchemaData& data)
{
    const std::string name = st.String("the type name");
    TypeDef* type = nullptr;
    for (TypeDef& t : data.types)
        if (t.name == name)
            type = &t;
    if (!type)
        st.Fail("the selector's type \"" + name + "\" is not given above it");
    // A filled selectorField is the sign that a type has a selector; Check uses the same sign to
    // decide whether to run CheckSelector.
    if (!type->selectorField.empty())
        st.Fail("type \"" + name + "\" has a selector already");
    type->selectorField = st.String("the selector field");
    type->selectorAttrib = st.String("the attribute-map field");
    st.Punct(":");
    do {
        SelectDef select;
        select.symbol = st.String("a selector symbol");
        st.Keyword("selects");
        select.tag = st.String("a tag name");
        type->selects.push_back(select);
    } while (st.TakePunct(","));
    st.EndOfStatement();
}

// mapsUnit is carried from one statement to the next by the caller: 'maps of' sets it, and each
// later 'map' of that file is given to that unit.
void ParseStatement(Statement& st, SchemaData& data, std::string& mapsUnit)
{
    const std::string keyword = st.Word("a statement");
    if (keyword == "unit") {
        ParseUnit(st, data);
    } else if (keyword == "maps") {
        st.Keyword("of");
        mapsUnit = st.Word("a unit name");
        st.EndOfStatement();
    } else if (keyword == "map") {
        ParseMap(st, data, mapsUnit);
    } else if (keyword == "foreign") {
        st.Keyword("map");
        SymbolMapDef map;
        map.where = st.At();
        map.name = st.String("the map name");
        if (st.IsWord("namecrc")) {
            st.Word("namecrc");
            map.numbering = Numbering::NameCrc;
        }
        // A foreign map has a name and perhaps a numbering, but no unit and no symbols. The flag
        // exempts it from the count and unit checks, and lets DefaultWord hash names it cannot
        // look up.
        map.foreign = true;
        st.EndOfStatement();
        data.maps.push_back(std::move(map));
    } else if (keyword == "asset") {
        AssetDef a;
        a.where = st.At();
        a.name = st.String("the asset type name");
        a.display = st.String("the display name");
        a.flags = uint32_t(st.Integer("the flags"));
        a.extension = st.String("the extension");
        // The bare word none differs from a quoted text, and hasFailure keeps that difference, so
        // an asset without a failure asset is not confused with one whose text is empty.
        if (st.IsWord("none"))
            st.Word("none");
        else {
            a.hasFailure = true;
            a.failure = st.String("the failure asset");
        }
        a.rootType = st.String("the root definition type");
        st.EndOfStatement();
        data.assets.push_back(std::move(a));
    } else if (keyword == "class") {
        ClassDef c;
        c.where = st.At();
        c.id = st.String("the class id");
        c.display = st.String("the display name");
        st.EndOfStatement();
        data.classes.push_back(std::move(c));
    } else if (keyword == "group") {
        ParseGroup(st, data);
    } else if (keyword == "part") {
        PartDef p;
        p.where = st.At();
        p.id = st.String("the part id");
        p.display = st.String("the display name");
        p.type = st.String("the definition type");
        p.field = st.String("the field");
        p.group = st.String("the tag group");
        st.EndOfStatement();
        data.parts.push_back(std::move(p));
    } else if (keyword == "type") {
        ParseType(st, data);
    } else if (keyword == "selector") {
        ParseSelector(st, data);
    } else if (keyword == "relationship") {
        RelationshipDef r;
        r.where = st.At();
        r.id = st.String("the relationship id");
        r.type = st.String("the cardinality");
        r.verb = st.String("the verb");
        r.doc = st.String("the description");
        st.EndOfStatement();
        data.relationships.push_back(std::move(r));
    } else {
        st.Fail("unknown statement '" + keyword + "'");
    }
}

std::string Loc(const Where& w) { return w.file + ":" + std::to_string(w.line) + ": "; }

// The key is a pointer to a string member, so one template serves every record type that has a
// where. The error is placed at the second record, the one that repeats the name.
template <class T, class Key>
void CheckUnique(const std::vector<T>& records, Key key, const char* what)
{
    std::set<std::string> seen;
    for (const T& r : records)
        if (!seen.insert(r.*key).second)
            throw Failure{Loc(r.where) + what + " \"" + r.*key + "\" is defined twice"};
}

// DT_FIXED_ARRAY is left out on purpose of the checks: CheckField refuses that kind before it asks
// this question.
bool IsArrayKind(const std::string& type) { return type == "DT_VARIABLE_ARRAY" || type == "DT_BLOCK_ARRAY"; }

// last and names belong to the type being checked and are passed from field to field, so fields
// must be checked in their listed order. names is handed on to the runtime words afterwards.
template <class NeedType>
void CheckField(const SchemaData& data, const TypeDef& type, const FieldDef& field, NeedType needType, int& last, std::set<std::string>& names)
{
    auto fail = [&](const std::string& what) { throw Failure{Loc(field.where) + type.name + " \"" + field.name + "\": " + what}; };
    if (!names.insert(field.name).second)
        fail("the field is given twice");
    // Offsets may not go down and must lie inside the type. In a type of 16 bytes, 15 is the
    // highest offset that passes.
    if (field.offset32 < last || field.offset32 >= type.size32)
        fail("offset " + std::to_string(field.offset32) + " is out of order or past the type's size");
    last = field.offset32;
    needType(field.type, field.where);
    if (field.type == "DT_FIXED_ARRAY" || field.type == "DT_TAG_VALUE" || field.type == "DT_ATTRIB_TAG_VALUE_PAIR")
        fail("fields of kind " + field.type + " are not generated");
    if (IsArrayKind(field.type)) {
        // A negative countAt means that no count was given.
        if (field.of.empty() || field.countAt < 0)
            fail("an array needs its element type and its count");
        // The count takes the four bytes in front of the array: an array at offset 8 needs its
        // count at 4.
        if (field.countAt != field.offset32 - 4)
            fail("the count of an array comes right before it");
        needType(field.of, field.where);
        // For a variable array of a registered type, registration alone is not enough; the
        // element's fields must be described as well. Other element types only need to pass
        // needType.
        if (field.type == "DT_VARIABLE_ARRAY" && !IsBuiltinKindName(field.of) && !data.FindType(field.of))
            fail("the element type " + field.of + " has no fields given");
        if (IsArrayKind(field.of) || field.of == "DT_ATTRIB_MAP")
            fail("arrays of " + field.of + " are not generated");
    } else if (!field.of.empty() || field.countAt >= 0) {
        fail("only arrays have an element type and a count");
    }
    if (!IsBuiltinKindName(field.type) && !data.FindType(field.type))
        fail("the embedded type " + field.type + " has no fields given");
    // The two sides differ when exactly one of the conditions holds: an attribute map without a
    // class, or a class on some other type.
    if ((field.type == "DT_ATTRIB_MAP") != !field.attribClass.empty())
        fail("an attribute map, and only one, names its class");
    if (!field.attribClass.empty() && !data.FindClass(field.attribClass))
        fail("unknown class \"" + field.attribClass + "\"");
    if (!field.enumName.empty() && (field.type != "DT_INT" || !data.FindMap(field.enumName)))
        fail("an enum needs a DT_INT field and a known map");
    // The word is thrown away. The conversion is run here only to learn whether the default suits
    // the type, so that a bad one is reported with its line.
    uint32_t word = 0;
    std::string error;
    if (!DefaultWord(data, field.type, field.enumName, field.kind, field.text, field.vector, &word, error))
        fail(error);
    // DefaultWord is not given the element type, so this part of the rule is checked here.
    if (field.kind == DefaultKind::ElementVector && field.of != "DT_RGBA" && field.of != "DT_VEC3")
        fail("an element default needs an array of vectors");
}

// Expects the type's fields to have passed CheckField, since it compares offsets with the
// neighbours only. It shares their set of names, so a word cannot repeat a field's name.
void CheckRuntimeWord(const TypeDef& type, const RuntimeWordDef& word, std::set<std::string>& names)
{
    auto fail = [&](const std::string& what) { throw Failure{Loc(word.where) + type.name + " runtime \"" + word.name + "\": " + what}; };
    if (!names.insert(word.name).second)
        fail("the name is given twice");
    // An empty name fails at once, and the test keeps name[0] from being read as a character of
    // it. The loop then requires the remaining characters to fit too.
    bool identifier = !word.name.empty() && IsWordStart(word.name[0]);
    for (char c : word.name)
        identifier = identifier && IsWordChar(c);
    if (!identifier)
        fail("a runtime word is named by a C++ identifier");
    // before is an index into the fields: with 1 and fields at 4 and 12, the word must start after
    // 4 and before 12. The tests for 0 and for the size come first, so no field outside the list
    // is read.
    const bool afterPrevious = word.before == 0 || type.fields[word.before - 1].offset32 < word.offset32;
    const bool beforeNext = word.before == type.fields.size() || word.offset32 < type.fields[word.before].offset32;
    if (!afterPrevious || !beforeNext || word.offset32 + 4 > type.size32)
        fail("offset " + std::to_string(word.offset32) + " is out of order or past the type's size");
}

// Runs after the type's fields have been checked. The selector field must have an enum, and the
// attribute field must be a DT_ATTRIB_MAP.
void CheckSelector(const SchemaData& data, const TypeDef& type)
{
    auto fail = [&](const std::string& what) { throw Failure{Loc(type.where) + type.name + " selector: " + what}; };
    const FieldDef* selector = nullptr;
    const FieldDef* attribs = nullptr;
    for (const FieldDef& f : type.fields) {
        if (f.name == type.selectorField)
            selector = &f;
        if (f.name == type.selectorAttrib)
            attribs = &f;
    }
    if (!selector || selector->enumName.empty() || !attribs || attribs->type != "DT_ATTRIB_MAP")
        fail("needs an enum field and an attribute-map field of the type");
    // Not null here, because CheckField has already refused a field whose enum map is unknown.
    const SymbolMapDef* map = data.FindMap(selector->enumName);
    for (const SelectDef& select : type.selects) {
        bool known = false;
        // A foreign map lists no symbols, so a selector needs an enum whose map is spelled out.
        for (const SymbolDef& s : map->symbols)
            known = known || s.name == select.symbol;
        if (!known)
            fail("\"" + select.symbol + "\" is no symbol of " + map->name);
        bool tagged = false;
        // The tag is searched by name through all groups, and one match is enough.
        for (const GroupDef& g : data.groups)
            for (const TagDef& t : g.tags)
                tagged = tagged || t.name == select.tag;
        if (!tagged)
            fail("no group has the tag \"" + select.tag + "\"");
    }
}

// Besides checking, this writes to the data: unit.maps and asset.unit are filled in here. Names
// are tested for duplicates first, so that later lookups by name have a single answer. The first
// problem ends the run.
void Check(SchemaData& data)
{
    CheckUnique(data.maps, &SymbolMapDef::name, "map");
    CheckUnique(data.assets, &AssetDef::name, "asset type");
    CheckUnique(data.classes, &ClassDef::id, "class");
    CheckUnique(data.groups, &GroupDef::id, "group");
    CheckUnique(data.parts, &PartDef::id, "part");
    CheckUnique(data.relationships, &RelationshipDef::id, "relationship");
    CheckUnique(data.units, &UnitDef::name, "unit");

    for (const SymbolMapDef& map : data.maps)
        if (!map.foreign && int(map.symbols.size()) != map.declaredCount)
            throw Failure{Loc(map.where) + "map \"" + map.name + "\" declares " + std::to_string(map.declaredCount) + " entries and lists " +
                          std::to_string(map.symbols.size())};

    // The names from all units are gathered before needType is used, so a type may be registered
    // by a different unit than the one that uses it. Two units may list the same type.
    std::set<std::string> types;
    for (const UnitDef& unit : data.units)
        types.insert(unit.types.begin(), unit.types.end());
    auto needType = [&](const std::string& name, const Where& where) {
        if (!IsBuiltinKindName(name) && !types.count(name))
            throw Failure{Loc(where) + "no unit registers the definition type \"" + name + "\""};
    };

    for (UnitDef& unit : data.units) {
        for (const SymbolMapDef& map : data.maps)
            if (map.unit == unit.name)
                unit.maps.push_back(map.name);
        // Counts are optional, and only a declared one is compared. A unit with 'types 3' and two
        // names fails with "declares 3 types and lists 2".
        auto count = [&](const char* key, size_t listed) {
            auto it = unit.declared.find(key);
            if (it != unit.declared.end() && size_t(it->second) != listed)
                throw Failure{Loc(unit.where) + unit.name + " declares " + std::to_string(it->second) + " " + key + " and lists " +
                              std::to_string(listed)};
        };
        count("maps", unit.maps.size());
        count("classes", unit.classes.size());
        count("groups", unit.groups.size());
        count("parts", unit.parts.size());
        count("types", unit.types.size());
        if (!unit.assets.empty() && !unit.hasStamp)
            throw Failure{Loc(unit.where) + unit.name + " registers asset types but has no stamp"};
        for (const std::string& a : unit.assets) {
            // Searched by hand because FindAsset returns a const pointer and the asset's unit has
            // to be set below.
            AssetDef* asset = nullptr;
            for (AssetDef& candidate : data.assets)
                if (candidate.name == a)
                    asset = &candidate;
            if (!asset)
                throw Failure{Loc(unit.where) + "unknown asset type \"" + a + "\""};
            // A unit already set means the asset was listed before, so an asset belongs to one
            // unit, and listing it twice in the same unit fails as well.
            if (!asset->unit.empty())
                throw Failure{Loc(unit.where) + "asset type \"" + a + "\" is listed by " + asset->unit + " already"};
            asset->unit = unit.name;
        }
        for (const std::string& c : unit.classes)
            if (!data.FindClass(c))
                throw Failure{Loc(unit.where) + "unknown class \"" + c + "\""};
        for (const std::string& g : unit.groups)
            if (!data.FindGroup(g))
                throw Failure{Loc(unit.where) + "unknown group \"" + g + "\""};
        for (const std::string& r : unit.relationships)
            if (!data.FindRelationship(r))
                throw Failure{Loc(unit.where) + "unknown relationship \"" + r + "\""};
        for (const std::string& p : unit.parts)
            if (!data.FindPart(p))
                throw Failure{Loc(unit.where) + "unknown part \"" + p + "\""};
    }
    for (const SymbolMapDef& map : data.maps) {
        bool found = map.foreign;
        for (const UnitDef& unit : data.units)
            found = found || unit.name == map.unit;
        if (!found)
            throw Failure{Loc(map.where) + "map \"" + map.name + "\" names the unknown unit " + map.unit};
    }
    for (const AssetDef& asset : data.assets) {
        // Relies on the loop over the units above, which sets unit on every asset that is listed;
        // an empty one was listed nowhere.
        if (asset.unit.empty())
            throw Failure{Loc(asset.where) + "no unit registers the asset type \"" + asset.name + "\""};
        needType(asset.rootType, asset.where);
    }
    for (const GroupDef& group : data.groups) {
        if (group.classes.empty() || group.classes.size() > 4)
            throw Failure{Loc(group.where) + "a group belongs to one to four classes"};
        for (const std::string& c : group.classes)
            if (!data.FindClass(c))
                throw Failure{Loc(group.where) + "unknown class \"" + c + "\""};
        for (const TagDef& tag : group.tags) {
            needType(tag.type, tag.where);
            if (!tag.enumName.empty() && !data.FindMap(tag.enumName))
                throw Failure{Loc(tag.where) + "unknown enum \"" + tag.enumName + "\""};
            // As with fields, only the success of the conversion counts, and the word is dropped.
            uint32_t word = 0;
            std::string error;
            if (!TagDefaultWord(data, tag, &word, error))
                throw Failure{Loc(tag.where) + error};
        }
    }
    for (const PartDef& part : data.parts) {
        needType(part.type, part.where);
        if (!data.FindGroup(part.group))
            throw Failure{Loc(part.where) + "unknown group \"" + part.group + "\""};
    }
    CheckUnique(data.types, &TypeDef::name, "type");
    std::set<std::string> accessors;
    for (const TypeDef& type : data.types) {
        needType(type.name, type.where);
        if (!type.base.empty())
            needType(type.base, type.where);
        if (!accessors.insert(type.Accessor()).second)
            throw Failure{Loc(type.where) + "a second type is accessed as " + type.Accessor()};
        // Starting below zero lets the first field sit at offset 0.
        int last = -1;
        std::set<std::string> names;
        for (const FieldDef& field : type.fields)
            CheckField(data, type, field, needType, last, names);
        // Comes after the fields because CheckRuntimeWord trusts their order and adds to the names
        // they have left behind.
        for (const RuntimeWordDef& word : type.runtimeWords)
            CheckRuntimeWord(type, word, names);
        if (!type.selectorField.empty())
            CheckSelector(data, type);
    }
}

// Searches from the front and returns the first match, or null. The pointer leads into the vector
// itself, so it must not be kept while records are still being added.
template <class T, class Key>
const T* FindIn(const std::vector<T>& records, Key key, const std::string& name)
{
    for (const T& r : records)
        if (r.*key == name)
            return &r;
    return nullptr;
}

} // namespace

const SymbolMapDef* SchemaData::FindMap(const std::string& name) const { return FindIn(maps, &SymbolMapDef::name, name); }
const AssetDef* SchemaData::FindAsset(const std::string& name) const { return FindIn(assets, &AssetDef::name, name); }
const ClassDef* SchemaData::FindClass(const std::string& id) const { return FindIn(classes, &ClassDef::id, id); }
const GroupDef* SchemaData::FindGroup(const std::string& id) const { return FindIn(groups, &GroupDef::id, id); }
const PartDef* SchemaData::FindPart(const std::string& id) const { return FindIn(parts, &PartDef::id, id); }
const RelationshipDef* SchemaData::FindRelationship(const std::string& id) const
{
    return FindIn(relationships, &RelationshipDef::id, id);
}

const TypeDef* SchemaData::FindType(const std::string& name) const { return FindIn(types, &TypeDef::name, name); }

// Gives each registered type once, in the order of first listing: units with A, B and B, C yield
// A, B, C. The set only answers whether a name was seen, as its own order would be alphabetical.
std::vector<std::string> SchemaData::TypeNames() const
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const UnitDef& unit : units)
        for (const std::string& t : unit.types)
            if (seen.insert(t).second)
                names.push_back(t);
    return names;
}

// These names need no unit to register them and no field list, which is why the checks ask here
// before they search the types. The set is built on the first call and then reused.
bool IsBuiltinKindName(const std::string& name)
{
    static const std::set<std::string> kNames = {"DT_INT",   "DT_FLOAT",        "DT_VARIABLE_ARRAY", "DT_FIXED_ARRAY", "DT_ASSET",
                                                 "DT_STRING", "DT_TAG_VALUE",   "DT_BOOL",           "DT_BLOCK_ARRAY", "DT_SHORT",
                                                 "DT_BYTE",   "DT_CRC",         "DT_VEC3",           "DT_RGBA",        "DT_POSITION",
                                                 "DT_RGB",    "DT_ATTRIB_TAG_VALUE_PAIR", "DT_ATTRIB_MAP"};
    return kNames.count(name) != 0;
}

bool DefaultWord(const SchemaData& data, const std::string& type, const std::string& enumName, DefaultKind kind, const std::string& text,
                 const std::vector<std::string>& vector, uint32_t* word, std::string& error)
{
    *word = 0;
    // The word starts as 0 and stays 0 for kinds that do not fit in one, such as texts and
    // vectors. A false return comes with a reason in error, and the word is then not to be used,
    // as it may already have been set.
    switch (kind) {
    case DefaultKind::None: return true;
    // When the type does not match, the comma expression stores the message and yields false, so
    // the return value and the error are set together.
    case DefaultKind::True: *word = 1; return type == "DT_BOOL" || (error = "true is a default for DT_BOOL only", false);
    case DefaultKind::False: return type == "DT_BOOL" || (error = "false is a default for DT_BOOL only", false);
    case DefaultKind::Null:
    case DefaultKind::EmptyString: return type == "DT_STRING" || (error = "a text default needs DT_STRING", false);
    case DefaultKind::Vector:
    case DefaultKind::ElementVector:
        // The elements are only validated, not converted into the word. The suffix in 1.0f makes
        // *end nonzero and is refused, and errno catches values outside the float range.
        for (const std::string& element : vector) {
            char* end = nullptr;
            errno = 0;
            const float f = std::strtof(element.c_str(), &end);
            if (errno || *end || !std::isfinite(f)) {
                error = "'" + element + "' is not a float";
                return false;
            }
        }
        if (kind == DefaultKind::ElementVector)
            return type == "DT_VARIABLE_ARRAY" || (error = "an element default needs an array", false);
        return type == "DT_VEC3" || type == "DT_RGBA" || type == "DT_RGB" || type == "DT_POSITION" ||
               (error = "a vector default needs a vector type", false);
    case DefaultKind::Text:
        if (type == "DT_STRING")
            return true;
        if (type == "DT_INT" && !enumName.empty()) {
            const SymbolMapDef* map = data.FindMap(enumName);
            // The symbols of such a map are not listed, so any text is accepted and its checksum
            // computed directly.
            if (map && map->foreign && map->numbering == Numbering::NameCrc) {
                *word = NameCrc(text.c_str());
                return true;
            }
            // An unknown map is treated as one without symbols, so it ends in the same error as a
            // text that is not found. The same happens for a foreign map that is not numbered by
            // namecrc.
            for (const SymbolDef& s : map ? map->symbols : std::vector<SymbolDef>{})
                if (s.name == text) {
                    *word = uint32_t(s.value);
                    return true;
                }
            error = "\"" + text + "\" is no symbol of \"" + enumName + "\"";
            return false;
        }
        error = "a symbol default needs a DT_INT with an enum";
        return false;
    case DefaultKind::Number: break;
    }
    errno = 0;
    char* end = nullptr;
    if (type == "DT_FLOAT") {
        // The bits of the float become the word: 1.5 gives 0x3FC00000.
        const float f = std::strtof(text.c_str(), &end);
        if (errno || *end || !std::isfinite(f)) {
            error = "'" + text + "' is not a float";
            return false;
        }
        *word = std::bit_cast<uint32_t>(f);
        return true;
    }
    const long long v = std::strtoll(text.c_str(), &end, 0);
    // The range covers signed and unsigned spellings alike, from -2147483648 to 4294967295. Both
    // -1 and 0xFFFFFFFF give the word 0xFFFFFFFF.
    if (errno || *end || v < INT32_MIN || v > int64_t(UINT32_MAX)) {
        error = "'" + text + "' is not a 32-bit whole number";
        return false;
    }
    // Zero is accepted for any type, since its word is simply 0; other numbers need one of these
    // types.
    if (v != 0 && type != "DT_INT" && type != "DT_ASSET" && type != "DT_CRC" && type != "DT_SHORT" && type != "DT_BYTE") {
        error = "a number default other than 0 needs a whole-number type";
        return false;
    }
    *word = uint32_t(v);
    return true;
}

// Appends to data and reads the files in the order given, which matters for selectors. On failure
// the records read up to that point stay in data, so it should be used only after a true return.
bool ReadSchemaData(const std::vector<std::string>& files, SchemaData& data, std::string& error)
{
    try {
        for (const std::string& file : files) {
            // Binary mode may leave a carriage return at the end of each line; Tokenize skips it
            // as a blank.
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                error = file + ": cannot be read";
                return false;
            }
            std::stringstream text;
            // An empty file adds nothing to the stream and so simply yields no statements.
            text << in.rdbuf();
            // Created anew for each file, so a 'maps of' does not reach into the next one.
            std::string mapsUnit;
            for (Statement& st : Tokenize(file, text.str()))
                ParseStatement(st, data, mapsUnit);
        }
        // Has to wait for the last file, as a unit in one file may list records that another
        // defines.
        Check(data);
    } catch (const Failure& f) {
        error = f.message;
        return false;
    }
    return true;
}

} // namespace defgen
