// The XML packfile container in plain C++: a tab-indented writer and a small
// checked reader for the packfile's own elements.
#include "hkXmlPackfile.h"

#include "PackfileMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>

namespace {

using hkPackfileDetail::setMessage;

// Pads to four digits as a minimum, not a limit: 7 becomes "#0007" and 12345 becomes "#12345".
// parseId reads both forms back to the same number.
std::string formatId(int id)
{
    char text[32];
    std::snprintf(text, sizeof(text), "#%04i", id);
    return text;
}

// "#" and decimal digits; the number in id.
bool parseId(const std::string& text, int& id)
{
    // At most nine digits follow the '#', so the largest result is 999999999 and the
    // multiplication below cannot overflow an int. The caller's id is written after the last digit
    // has passed, so a failed parse leaves it as it was.
    if (text.size() < 2 || text.size() > 10 || text[0] != '#')
        return false;
    int value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    id = value;
    return true;
}

// Elements of a value: parenthesised groups count once, other tokens once each.
// Counted unsigned: a value may hold more tokens than an int can number.
size_t countElements(const std::string& text)
{
    // An opening parenthesis ends a token although no space stands before it, so "a(1 2)" counts
    // as two elements.
    auto separates = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '('; };
    size_t count = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (c == '(') {
            const size_t close = text.find(')', i);
            // The group runs to the first ')'. Without one it swallows the rest of the text and
            // still counts once, which also ends the loop.
            i = close == std::string::npos ? text.size() : close + 1;
            ++count;
        } else {
            // The token's first character always belongs to it, so every turn moves on.
            for (++i; i < text.size() && !separates(text[i]); ++i) {}
            ++count;
        }
    }
    return count;
}

void tabs(std::string& out, int depth) { out.append(size_t(depth), '\t'); }

// Declared ahead because writeParam and writeObject call each other for nested objects.
void writeObject(std::string& out, const hkXmlPackfileObject& o, int depth);

// Zero members leave only a comment as their trace; Parser::object recognises those comments and
// turns them back into parameters, so their wording is part of the format and must change on both
// sides together.
void writeParam(std::string& out, const hkXmlPackfileParam& p, int depth)
{
    tabs(out, depth);
    if (p.m_kind == hkXmlPackfileParam::ZERO) {
        out += "<!-- zero " + p.m_name + " -->\n";
        return;
    }
    if (p.m_kind == hkXmlPackfileParam::ZERO_ARRAY) {
        out += "<!-- zero array " + p.m_name + " -->\n";
        return;
    }
    out += "<hkparam name=\"" + hkXmlPackfile::escape(p.m_name) + "\"";
    // A negative count means the member states none, so the attribute is left out; zero is a real
    // count and is written.
    if (p.m_numElements >= 0)
        out += " numelements=\"" + std::to_string(p.m_numElements) + "\"";
    out += ">";
    switch (p.m_kind) {
    case hkXmlPackfileParam::VALUE:
        // The value goes directly between the tags with no line break or indent, because the
        // reader keeps surrounding whitespace as part of a value.
        out += hkXmlPackfile::escape(p.m_value);
        break;
    case hkXmlPackfileParam::STRINGS:
        out += "\n";
        for (const std::string& s : p.m_strings) {
            tabs(out, depth + 1);
            out += "<hkcstring>" + hkXmlPackfile::escape(s) + "</hkcstring>\n";
        }
        tabs(out, depth);
        break;
    case hkXmlPackfileParam::OBJECTS:
        out += "\n";
        for (const hkXmlPackfileObject& o : p.m_objects)
            writeObject(out, o, depth + 1);
        tabs(out, depth);
        break;
    case hkXmlPackfileParam::RAW: {
        out += "\n";
        tabs(out, depth + 1);
        // The size is that of the original bytes, taken before the splitting below lengthens the
        // text. The reader joins the blocks again and compares their total with this number.
        out += "<hkrawdata size=\"" + std::to_string(p.m_raw.size()) + "\"><![CDATA[";
        // A "]]>" inside the bytes is split across two blocks.
        std::string bytes(p.m_raw.begin(), p.m_raw.end());
        // The replacement is 15 characters long and itself contains the terminator. Searching on
        // from at + 15 steps over it; starting any earlier would find the terminator just inserted
        // and split it again without end.
        for (size_t at = bytes.find("]]>"); at != std::string::npos; at = bytes.find("]]>", at + 15))
            bytes.replace(at, 3, "]]]]><![CDATA[>");
        out += bytes + "]]></hkrawdata>\n";
        tabs(out, depth);
        break;
    }
    default:
        break;
    }
    out += "</hkparam>\n";
}

// Writes the object at the given depth and its parameters one level deeper. A nested object may
// lack an id and then gets no name attribute; write() has already refused top-level objects
// without one.
void writeObject(std::string& out, const hkXmlPackfileObject& o, int depth)
{
    char signature[16];
    // The width of 8 includes the "0x" prefix, so 0x1234 is written as "0x001234" while a full
    // 0x12345678 simply grows to ten characters. The reader parses base 16 and does not depend on
    // the padding.
    std::snprintf(signature, sizeof(signature), "%#08x", static_cast<unsigned>(o.m_signature));
    tabs(out, depth);
    out += "<hkobject";
    if (o.m_id > 0)
        out += " name=\"" + formatId(o.m_id) + "\"";
    out += " class=\"" + hkXmlPackfile::escape(o.m_className) + "\" signature=\"" + signature + "\"";
    if (o.m_exported)
        out += " export=\"true\"";
    out += ">\n";
    for (const hkXmlPackfileParam& p : o.m_params)
        writeParam(out, p, depth + 1);
    tabs(out, depth);
    out += "</hkobject>\n";
}

// One start tag with its attribute values already unescaped. When an attribute is repeated, the
// last one replaces the earlier ones. With selfClosing set there is no content and no end tag to
// read.
struct Tag {
    std::string name;
    std::map<std::string, std::string> attributes;
    bool selfClosing = false;
};

// A reader over the whole text; the first fault stops it.
class Parser {
public:
    explicit Parser(const std::string& text) : m_text(text) {}

    // Holds the reason once document() has returned false.
    std::string error;

    bool document(hkXmlPackfile& out)
    {
        skipSpace();
        if (startsWith("<?")) {
            const size_t end = m_text.find("?>", m_at);
            if (end == std::string::npos)
                return fail("unterminated XML declaration");
            m_at = end + 2;
        }
        Tag root;
        if (!nextTag(root))
            return false;
        if (root.name != "hkpackfile")
            return fail("the root element is not hkpackfile");
        if (root.attributes.count("contentsversion"))
            out.m_contentsVersion = root.attributes["contentsversion"];
        // Looking up a missing attribute creates an empty string, so a root without a classversion
        // fails here like one with a wrong value.
        if (root.attributes["classversion"] != "5")
            return fail("class version \"" + root.attributes["classversion"] + "\" is not supported");
        if (!root.selfClosing) {
            while (true) {
                if (closing("hkpackfile"))
                    break;
                Tag t;
                if (!nextTag(t))
                    return false;
                if (t.name != "hksection")
                    return fail("element " + t.name + " outside a section");
                hkXmlPackfileSection section;
                section.m_name = t.attributes["name"];
                if (!t.selfClosing && !objects(section.m_objects, "hksection", true))
                    return false;
                out.m_sections.push_back(std::move(section));
            }
        }
        // The result can be ignored: an unterminated comment leaves m_at in front of it, so the
        // check below fails, and fail() keeps the more precise message already recorded.
        skipSpaceAndComments();
        if (m_at != m_text.size())
            return fail("text after the packfile element");
        return true;
    }

private:
    // A reference, not a copy: the string given to the constructor must outlive the parser.
    const std::string& m_text;
    // Never moves beyond the end of the text. startsWith() relies on this, because compare()
    // throws for a start position past the end but accepts one equal to it.
    size_t m_at = 0;
    int m_depth = 0;

    // Keeps the first reason and ignores later ones, so callers may add a general message on the
    // way out without hiding the precise one. It returns false so that a failing step can be
    // written as a single return.
    bool fail(const std::string& why)
    {
        if (error.empty())
            error = why;
        return false;
    }
    bool startsWith(const char* s) const { return m_text.compare(m_at, std::strlen(s), s) == 0; }
    void skipSpace()
    {
        // Not strchr: it finds the terminator, and a NUL is no space.
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r' || m_text[m_at] == '\n'))
            ++m_at;
    }
    // Skips space and comments; answers the text of the last comment skipped in *comment.
    bool skipSpaceAndComments(std::vector<std::string>* comments = nullptr)
    {
        while (true) {
            skipSpace();
            if (!startsWith("<!--"))
                return true;
            const size_t end = m_text.find("-->", m_at + 4);
            if (end == std::string::npos)
                return fail("unterminated comment");
            if (comments)
                comments->push_back(m_text.substr(m_at + 4, end - m_at - 4));
            m_at = end + 3;
        }
    }
    // Consumes "</name>" when it is next (after space and comments).
    bool closing(const char* name)
    {
        skipSpaceAndComments();
        const std::string close = std::string("</") + name;
        if (!startsWith(close.c_str()))
            return false;
        const size_t at = m_at + close.size();
        size_t end = at;
        while (end < m_text.size() && std::strchr(" \t\r\n", m_text[end]))
            ++end;
        // After the name only whitespace may come before '>', so a longer name that merely begins
        // with this one is not taken for it.
        if (end >= m_text.size() || m_text[end] != '>')
            return false;
        m_at = end + 1;
        return true;
    }
    // Reads a start tag of one of the packfile's elements.
    bool nextTag(Tag& t)
    {
        skipSpaceAndComments();
        if (m_at >= m_text.size())
            return fail("the file ends inside an element");
        if (m_text[m_at] != '<' || startsWith("</") || startsWith("<!"))
            return fail("unexpected text at byte " + std::to_string(m_at));
        ++m_at;
        const size_t nameStart = m_at;
        while (m_at < m_text.size() && !std::strchr(" \t\r\n/>", m_text[m_at]))
            ++m_at;
        t.name = m_text.substr(nameStart, m_at - nameStart);
        static const char* const known[] = {"hkpackfile", "hksection", "hkobject", "hkparam", "hkcstring", "hkrawdata"};
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return t.name == k; }) == std::end(known))
            return fail("Unhandled tag in XML");
        while (true) {
            skipSpace();
            if (m_at >= m_text.size())
                return fail("the file ends inside a tag");
            if (m_text[m_at] == '>') {
                ++m_at;
                return true;
            }
            if (startsWith("/>")) {
                m_at += 2;
                t.selfClosing = true;
                return true;
            }
            const size_t keyStart = m_at;
            while (m_at < m_text.size() && !std::strchr(" \t\r\n=/>", m_text[m_at]))
                ++m_at;
            const std::string key = m_text.substr(keyStart, m_at - keyStart);
            skipSpace();
            // An empty key covers stray characters such as a '/' that is not followed by '>'.
            // Refusing it also guarantees that each turn of the loop either moves on or returns.
            if (key.empty() || m_at + 1 >= m_text.size() || m_text[m_at] != '=')
                return fail("bad attribute in " + t.name);
            ++m_at;
            skipSpace();
            const char quote = m_at < m_text.size() ? m_text[m_at] : 0;
            if (quote != '"' && quote != '\'')
                return fail("unquoted attribute " + key);
            // The value ends at the same kind of quote that opened it, so the other kind may stand
            // inside unescaped.
            const size_t end = m_text.find(quote, m_at + 1);
            if (end == std::string::npos)
                return fail("unterminated attribute " + key);
            std::string value;
            if (!hkXmlPackfile::unescape(m_text.substr(m_at + 1, end - m_at - 1), value))
                return fail("bad escape in attribute " + key);
            t.attributes[key] = value;
            m_at = end + 1;
        }
    }
    // Text up to the next '<', unescaped.
    bool text(std::string& out)
    {
        const size_t end = m_text.find('<', m_at);
        if (end == std::string::npos)
            return fail("the file ends inside a value");
        // Only raw data (CDATA) may hold a NUL; in a value one is damage.
        if (const auto nul = std::find(m_text.begin() + long(m_at), m_text.begin() + long(end), '\0'); nul != m_text.begin() + long(end))
            return fail("a NUL byte at byte " + std::to_string(nul - m_text.begin()));
        // The NUL check above sees the text before unescaping, so a NUL written as "&#0;" passes
        // it and is decoded here.
        const bool ok = hkXmlPackfile::unescape(m_text.substr(m_at, end - m_at), out);
        m_at = end;
        return ok || fail("bad escape in a value");
    }

    // Reads objects until the parent's end tag. With named set, each of them must carry a positive
    // id, as the objects directly in a section do.
    bool objects(std::vector<hkXmlPackfileObject>& out, const char* parent, bool named)
    {
        while (true) {
            if (closing(parent))
                return true;
            Tag t;
            if (!nextTag(t))
                return false;
            if (t.name != "hkobject")
                return fail("element " + t.name + " inside " + parent);
            // The object is filled in place after being appended, so a failure leaves a partial
            // entry in the list. That does no harm because read() parses into a local packfile and
            // drops it on error.
            if (!object(t, out.emplace_back(), named))
                return false;
        }
    }

    bool object(Tag& t, hkXmlPackfileObject& o, bool named)
    {
        // Lowers the depth on each way out of the function, early returns included, so siblings do
        // not add up as if they were nested.
        struct Depth {
            int& d;
            ~Depth() { --d; }
        } depth{++m_depth};
        // object() and param() call each other for nested objects, so this bounds the recursion on
        // the stack. Sixty-four levels are accepted and the 65th is refused.
        if (m_depth > 64)
            return fail("objects are nested too deeply");
        o.m_className = t.attributes["class"];
        o.m_exported = t.attributes.count("export") != 0;
        // The reference stays valid although later lookups may add attributes, since inserting
        // into a std::map does not move its existing entries.
        const std::string& signature = t.attributes["signature"];
        char* end = nullptr;
        o.m_signature = static_cast<hkUint32>(std::strtoul(signature.c_str(), &end, 16));
        // strtoul reports 0 for text it cannot read, which is also a possible signature. The end
        // pointer tells them apart: it must have reached the end of a text that is not empty.
        if (signature.empty() || *end)
            return fail("object of class " + o.m_className + " has a bad signature");
        if (t.attributes.count("name") && !parseId(t.attributes["name"], o.m_id))
            return fail("bad object name \"" + t.attributes["name"] + "\"");
        if (named && o.m_id <= 0)
            return fail("an object of class " + o.m_className + " has no name");
        if (t.selfClosing)
            return true;
        while (true) {
            std::vector<std::string> comments;
            // The comments have to be collected before closing() and nextTag() run, because those
            // skip comments without keeping them and the zero members would be lost. Handling them
            // here also keeps them in file order among the other parameters.
            if (!skipSpaceAndComments(&comments))
                return false;
            for (const std::string& c : comments) {
                hkXmlPackfileParam zero;
                std::string body = c;
                while (!body.empty() && body.front() == ' ')
                    body.erase(body.begin());
                while (!body.empty() && body.back() == ' ')
                    body.pop_back();
                // The longer prefix is tested first because "zero array x" also begins with "zero
                // ". In the other order it would become a plain zero member named "array x". The
                // 11 and 5 below are the lengths of the two prefixes.
                if (body.rfind("zero array ", 0) == 0) {
                    zero.m_kind = hkXmlPackfileParam::ZERO_ARRAY;
                    zero.m_name = body.substr(11);
                } else if (body.rfind("zero ", 0) == 0) {
                    zero.m_kind = hkXmlPackfileParam::ZERO;
                    zero.m_name = body.substr(5);
                } else {
                    continue;  // members not serialised, and remarks
                }
                o.m_params.push_back(std::move(zero));
            }
            if (closing("hkobject"))
                return true;
            Tag p;
            if (!nextTag(p))
                return false;
            if (p.name != "hkparam")
                return fail("element " + p.name + " inside hkobject");
            // The reference to the new parameter remains good during the call: nested objects are
            // appended to the parameter's own list, not to this object's.
            if (!param(p, o.m_params.emplace_back()))
                return false;
        }
    }

    // Reads one member up to its end tag and settles its kind from the content. An element with no
    // content, or nothing but whitespace, keeps an empty value and the kind it was constructed
    // with.
    bool param(Tag& t, hkXmlPackfileParam& p)
    {
        p.m_name = t.attributes["name"];
        if (t.attributes.count("numelements")) {
            const std::string& n = t.attributes["numelements"];
            char* end = nullptr;
            const long count = std::strtol(n.c_str(), &end, 10);
            // The upper bound of 100000000 keeps the conversion to int below exact.
            if (n.empty() || *end || count < 0 || count > 100000000)
                return fail("member " + p.m_name + " has a bad numelements \"" + n + "\"");
            p.m_numElements = static_cast<int>(count);
        }
        if (!t.selfClosing) {
            // A value is text; otherwise the children decide the kind.
            const size_t start = m_at;
            skipSpace();
            if (m_at < m_text.size() && m_text[m_at] != '<') {
                // Going back to the start keeps leading whitespace in the value; the skip above
                // was only a look at what comes next.
                m_at = start;
                if (!text(p.m_value))
                    return false;
                if (!closing("hkparam"))
                    return fail("member " + p.m_name + " is not closed");
            } else {
                m_at = start;
                bool any = false;
                while (!closing("hkparam")) {
                    Tag c;
                    if (!nextTag(c))
                        return false;
                    const hkXmlPackfileParam::Kind kind = c.name == "hkobject" ? hkXmlPackfileParam::OBJECTS
                        : c.name == "hkcstring"                                 ? hkXmlPackfileParam::STRINGS
                        : c.name == "hkrawdata"                                 ? hkXmlPackfileParam::RAW
                                                                                : hkXmlPackfileParam::VALUE;
                    // VALUE here stands for a tag that cannot be a child of a member. The children
                    // must all be of one kind, and raw data may appear once, while strings and
                    // nested objects may repeat.
                    if (kind == hkXmlPackfileParam::VALUE || (any && kind != p.m_kind)
                        || (any && kind == hkXmlPackfileParam::RAW))
                        return fail("member " + p.m_name + " mixes values of different kinds");
                    p.m_kind = kind;
                    any = true;
                    if (kind == hkXmlPackfileParam::OBJECTS) {
                        if (!object(c, p.m_objects.emplace_back(), false))
                            return false;
                    } else if (kind == hkXmlPackfileParam::STRINGS) {
                        std::string s;
                        // If text() failed, its own reason is already recorded and this message is
                        // ignored; it is seen when the end tag is what is wanting.
                        if (!c.selfClosing && (!text(s) || !closing("hkcstring")))
                            return fail("string of member " + p.m_name + " is not closed");
                        p.m_strings.push_back(std::move(s));
                    } else if (!raw(c, p)) {
                        return false;
                    }
                }
            }
        }
        // An array holds as many elements as it says.
        if (p.m_numElements >= 0) {
            const size_t held = p.m_kind == hkXmlPackfileParam::STRINGS ? p.m_strings.size()
                : p.m_kind == hkXmlPackfileParam::OBJECTS              ? p.m_objects.size()
                : p.m_kind == hkXmlPackfileParam::RAW                  ? size_t(p.m_numElements)
                                                                       : countElements(p.m_value);
            if (held != size_t(p.m_numElements))
                return fail("member " + p.m_name + " says numelements=\"" + std::to_string(p.m_numElements)
                            + "\" but holds " + std::to_string(held));
        }
        return true;
    }

    // Joins consecutive CDATA blocks into one run of bytes, which undoes the splitting done by
    // writeParam. Size 0 is valid with no block at all or with a self-closing tag.
    bool raw(Tag& t, hkXmlPackfileParam& p)
    {
        const std::string& sizeText = t.attributes["size"];
        char* end = nullptr;
        const long size = std::strtol(sizeText.c_str(), &end, 10);
        if (sizeText.empty() || *end || size < 0)
            return fail("raw data of member " + p.m_name + " has a bad size");
        if (!t.selfClosing) {
            while (true) {
                skipSpace();
                if (!startsWith("<![CDATA["))
                    break;
                const size_t stop = m_text.find("]]>", m_at + 9);
                if (stop == std::string::npos)
                    return fail("unclosed CDATA in member " + p.m_name);
                // The 9 is the length of the CDATA opener. The bytes are copied as they stand,
                // without unescaping, so a NUL or '&' is plain data here.
                p.m_raw.insert(p.m_raw.end(), m_text.begin() + long(m_at + 9), m_text.begin() + long(stop));
                m_at = stop + 3;
            }
            if (!closing("hkrawdata"))
                return fail("raw data of member " + p.m_name + " is not closed");
        }
        if (p.m_raw.size() != static_cast<size_t>(size))
            return fail("raw data of member " + p.m_name + " holds " + std::to_string(p.m_raw.size())
                        + " bytes, not " + sizeText);
        return true;
    }
};

// Object references in values must name objects of the file.
bool checkReferences(const std::vector<hkXmlPackfileObject>& objects, const std::set<int>& ids, std::string& error)
{
    for (const hkXmlPackfileObject& o : objects)
        for (const hkXmlPackfileParam& p : o.m_params) {
            if (!checkReferences(p.m_objects, ids, error))
                return false;
            if (p.m_kind != hkXmlPackfileParam::VALUE)
                continue;
            size_t i = 0;
            while ((i = p.m_value.find('#', i)) != std::string::npos) {
                size_t end = i + 1;
                while (end < p.m_value.size() && !std::strchr(" \t\r\n()", p.m_value[end]))
                    ++end;
                const std::string token = p.m_value.substr(i, end - i);
                int id = 0;
                // Ids are compared as numbers, so "#12" and "#0012" name the same object. A '#' in
                // a value that does not begin such an id is refused, even in the middle of a word.
                if (!parseId(token, id) || !ids.count(id)) {
                    error = "member " + p.m_name + " refers to \"" + token + "\", which is no object of the file";
                    return false;
                }
                i = end;
            }
        }
    return true;
}

} // namespace

// The stated count takes part, so two parameters with the same value differ if just one of them
// carries a numelements.
bool hkXmlPackfileParam::operator==(const hkXmlPackfileParam& o) const
{
    return m_name == o.m_name && m_kind == o.m_kind && m_numElements == o.m_numElements && m_value == o.m_value
        && m_strings == o.m_strings && m_objects == o.m_objects && m_raw == o.m_raw;
}

// Searches the objects directly in the sections, not those nested in parameters, and gives null
// when none matches. The pointer refers into this packfile's own vectors and does not survive
// changes to them or another read().
const hkXmlPackfileObject* hkXmlPackfile::findObject(int id) const
{
    for (const auto& s : m_sections)
        for (const auto& o : s.m_objects)
            if (o.m_id == id)
                return &o;
    return nullptr;
}

std::string hkXmlPackfile::escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Works byte by byte and leaves pure ASCII, as the XML declaration promises. A line
            // feed becomes "&#10;", and a two-byte UTF-8 character such as 195, 169 becomes
            // "&#195;&#169;", which unescape() joins back into the same bytes.
            if (u < 32 || u > 126) {
                char code[16];
                std::snprintf(code, sizeof(code), "&#%u;", u);
                out += code;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// The inverse of escape() for the five named entities and decimal codes; hexadecimal codes are
// refused. On false, out holds what was decoded up to the fault.
bool hkXmlPackfile::unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const size_t end = text.find(';', i);
        // The distance from '&' to ';' may be at most 8, leaving seven characters for the name.
        // "&#255;" needs 5. This stops a lone '&' from pairing with a distant semicolon and keeps
        // the number small enough for strtoul.
        if (end == std::string::npos || end - i > 8)
            return false;
        const std::string name = text.substr(i + 1, end - i - 1);
        if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "amp") out += '&';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else {
            if (name.size() < 2 || name[0] != '#' || name.find_first_not_of("0123456789", 1) != std::string::npos)
                return false;
            const unsigned long code = std::strtoul(name.c_str() + 1, nullptr, 10);
            // A code stands for one byte, not a Unicode character, so 255 is the highest that
            // fits.
            if (code > 255)
                return false;
            out += static_cast<char>(code);
        }
        i = end;
    }
    return true;
}

// The whole text is built in memory first, so an object without an id is reported before anything
// reaches the stream. A stream failure can still leave part of it written.
bool hkXmlPackfile::write(std::ostream& out, std::string* message) const
{
    std::string text = "<?xml version=\"1.0\" encoding=\"ascii\"?>\n";
    text += "<hkpackfile classversion=\"5\" contentsversion=\"" + escape(m_contentsVersion) + "\">\n";
    for (const auto& s : m_sections) {
        text += "\t<hksection name=\"" + escape(s.m_name) + "\">\n";
        for (const auto& o : s.m_objects) {
            if (o.m_id <= 0) {
                setMessage(message, "an object of class " + o.m_className + " has no id");
                return false;
            }
            writeObject(text, o, 2);
        }
        text += "\t</hksection>\n";
    }
    text += "</hkpackfile>\n";
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing before the test lets errors that buffering would otherwise hide show up in the
    // stream state.
    out.flush();
    if (!out) {
        setMessage(message, "XML packfile stream failed while writing");
        return false;
    }
    return true;
}

bool hkXmlPackfile::read(std::istream& in, const char* fileName, std::string* message)
{
    *this = hkXmlPackfile{};
    const std::string name = fileName ? fileName : "(unnamed)";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsing goes into a local packfile that replaces this one after the last check. As the old
    // content was dropped at the start, a failed read leaves an empty packfile, not a partial one.
    hkXmlPackfile file;
    Parser parser(text);
    std::string error;
    if (!parser.document(file)) {
        error = parser.error;
    } else {
        std::set<int> ids;
        for (const auto& s : file.m_sections)
            for (const auto& o : s.m_objects)
                if (!ids.insert(o.m_id).second && error.empty())
                    error = "two objects are named " + formatId(o.m_id);
        if (error.empty())
            for (const auto& s : file.m_sections)
                if (!checkReferences(s.m_objects, ids, error))
                    break;
    }
    if (!error.empty()) {
        setMessage(message, "XML packfile \"" + name + "\": " + error);
        return false;
    }
    *this = std::move(file);
    return true;
}
