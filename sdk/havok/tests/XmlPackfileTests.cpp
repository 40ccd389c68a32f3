// The XML packfile container: exact text of the writer, round trips of every
// member form, and refusal of damaged files.
#include "hkXmlPackfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <sstream>

namespace {

// Builds a sample packfile in memory, writes it to text and reads that text back, whole or
// damaged. The value and zero helpers make single members, samplePackfile puts them into linked
// objects, and written and readText wrap the writer and reader in string streams. The damage tests
// edit the writer's own output by searching for literal pieces of it, so a change to the sample or
// to the text format can break searches far from it.
hkXmlPackfileParam value(const char* name, const char* text, int numElements = -1)
{
    hkXmlPackfileParam p;
    p.m_name = name;
    p.m_value = text;
    p.m_numElements = numElements;
    return p;
}

hkXmlPackfileParam zero(const char* name, hkXmlPackfileParam::Kind kind)
{
    // Such a member has no value; its kind alone decides what is written, a comment reading "zero
    // worldCinfo" for ZERO or "zero array actions" for ZERO_ARRAY.
    hkXmlPackfileParam p;
    p.m_name = name;
    p.m_kind = kind;
    return p;
}

// Physics data holding one system of a floor, a ball and a door on a hinge.
hkXmlPackfile samplePackfile()
{
    // The objects refer to each other by id: 1 to the system 2, that to the bodies 3, 4 and 5 and
    // the hinge 6, and the hinge back to 5 and 3. Each reference in a value must match the id of
    // an object here, since the reader refuses a file with a dangling one.
    hkXmlPackfile f;
    hkXmlPackfileSection data;
    data.m_name = "__data__";

    // The fields are the id, class name, signature, export flag and members. Only the system below
    // sets the flag, which the writer turns into an export attribute.
    hkXmlPackfileObject physicsData{1, "hkpPhysicsData", 0xc2a461e4, false, {}};
    physicsData.m_params.push_back(value("systems", "#0002", 1));
    physicsData.m_params.push_back(zero("worldCinfo", hkXmlPackfileParam::ZERO));

    hkXmlPackfileObject system{2, "hkpPhysicsSystem", 0x4ec3b3d8, true, {}};
    // The count must agree with the number of references in the text, or the file would not read
    // back.
    system.m_params.push_back(value("rigidBodies", "#0003 #0004 #0005", 3));
    system.m_params.push_back(value("constraints", "#0006", 1));
    system.m_params.push_back(zero("actions", hkXmlPackfileParam::ZERO_ARRAY));
    hkXmlPackfileParam names;
    names.m_name = "names";
    names.m_kind = hkXmlPackfileParam::STRINGS;
    names.m_numElements = 4;
    // Between them the strings need every kind of escape: markup characters, both quotes, tab and
    // newline, a control byte and a byte above 127.
    names.m_strings = {"floor <fixed>", "ball & \"chain\"", "door's\ttab\n", std::string("\x01\xff", 2)};
    system.m_params.push_back(names);
    system.m_params.push_back(value("active", "true"));

    hkXmlPackfileObject floor{3, "hkpRigidBody", 0x75f8d805, false, {}};
    floor.m_params.push_back(value("motionType", "MOTION_FIXED"));
    floor.m_params.push_back(value("friction", "0.300000"));
    hkXmlPackfileParam shape;
    shape.m_name = "shape";
    shape.m_kind = hkXmlPackfileParam::OBJECTS;
    // An object held inside a member has id 0 and is written without a name, unlike the top-level
    // ones, which must have one.
    hkXmlPackfileObject box{0, "hkpBoxShape", 0x3444d2d5, false, {}};
    box.m_params.push_back(value("halfExtents", "(5.000000 0.500000 5.000000 0.000000)"));
    box.m_params.push_back(value("radius", "0.050000"));
    shape.m_objects.push_back(box);
    floor.m_params.push_back(shape);

    hkXmlPackfileObject ball{4, "hkpRigidBody", 0x75f8d805, false, {}};
    ball.m_params.push_back(value("mass", "2.000000"));
    ball.m_params.push_back(value("motionType", "MOTION_DYNAMIC|MOTION_SPHERE_INERTIA"));
    ball.m_params.push_back(value("inertia", "(0.320000 0.320000 0.320000)"));
    hkXmlPackfileParam raw;
    raw.m_name = "collisionFilterInfo";
    raw.m_kind = hkXmlPackfileParam::RAW;
    // Holds the sequence that ends a CDATA section, a NUL and a byte outside ASCII, so a writer
    // that copied the bytes plainly would not get them back.
    const char bytes[] = "a]]>b\0\xff<&";
    // sizeof counts the literal's closing NUL as well, which makes 10 bytes; the writer test and
    // the short hkrawdata case rely on that number.
    raw.m_raw.assign(bytes, bytes + sizeof(bytes));
    ball.m_params.push_back(raw);

    hkXmlPackfileObject door{5, "hkpRigidBody", 0x75f8d805, false, {}};
    door.m_params.push_back(value("mass", "20.000000"));
    // Larger than 32 bits can hold, but kept as text, so it must come back digit for digit.
    door.m_params.push_back(value("userData", "12345678901"));
    // This signature has only seven hex digits, so it shows that the writer does not pad to eight.
    hkXmlPackfileObject hinge{6, "hkpConstraintInstance", 0x34eba5f, false, {}};
    hinge.m_params.push_back(value("entities", "#0005 #0003", 2));
    hinge.m_params.push_back(value("points", "(0.000000 1.000000 0.000000 0.000000) (1.000000 0.000000 0.000000 0.000000)", 2));

    // The objects are copied here, so members added to the locals later would not reach the file.
    data.m_objects = {physicsData, system, floor, ball, door, hinge};
    // An empty section must survive as well; it is written as an opening and a closing line.
    f.m_sections.push_back(hkXmlPackfileSection{"__types__", {}});
    f.m_sections.push_back(data);
    return f;
}

std::string written(const hkXmlPackfile& f)
{
    std::ostringstream out;
    std::string message;
    // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function returning
    // void. After a failed write the caller gets whatever text there was.
    EXPECT_TRUE(f.write(out, &message)) << message;
    return out.str();
}

bool readText(const std::string& text, hkXmlPackfile& into, std::string* message)
{
    std::istringstream in(text);
    // The name opens no file, as the text comes from the stream; it is what the damage tests look
    // for in the messages.
    return into.read(in, "crate.hk.xml", message);
}

} // namespace

TEST(XmlPackfile, WrittenFileReadsBackMemberEqual)
{
    const hkXmlPackfile sample = samplePackfile();
    hkXmlPackfile back;
    std::string message;
    ASSERT_TRUE(readText(written(sample), back, &message)) << message;
    EXPECT_EQ(back.m_contentsVersion, sample.m_contentsVersion);
    // The sizes are asserted before the loops, which index both files with the sample's counts.
    ASSERT_EQ(back.m_sections.size(), sample.m_sections.size());
    for (size_t s = 0; s < sample.m_sections.size(); ++s) {
        EXPECT_EQ(back.m_sections[s].m_name, sample.m_sections[s].m_name);
        ASSERT_EQ(back.m_sections[s].m_objects.size(), sample.m_sections[s].m_objects.size());
        for (size_t o = 0; o < sample.m_sections[s].m_objects.size(); ++o) {
            SCOPED_TRACE(o);
            EXPECT_EQ(back.m_sections[s].m_objects[o], sample.m_sections[s].m_objects[o]);
        }
    }
    // findObject takes the bare id without naming a section and gives null for an unknown one, so
    // it is asserted before being followed.
    ASSERT_NE(back.findObject(6), nullptr);
    EXPECT_EQ(back.findObject(6)->m_className, "hkpConstraintInstance");
    EXPECT_EQ(back.findObject(99), nullptr);
    // Written again, the text is the same.
    EXPECT_EQ(written(back), written(sample));
}

TEST(XmlPackfile, WriterTextHasTheDeclarationRootIdsSignaturesCommentsAndTabs)
{
    const std::string text = written(samplePackfile());
    // Gives line n counted from 0 without its newline, by stepping over n newlines and cutting at
    // the next.
    const auto line = [&](int n) {
        size_t at = 0;
        for (int i = 0; i < n; ++i)
            at = text.find('\n', at) + 1;
        return text.substr(at, text.find('\n', at) - at);
    };
    // The declaration promises ASCII, which is why bytes above 127 have to appear as numeric
    // escapes further down.
    EXPECT_EQ(line(0), "<?xml version=\"1.0\" encoding=\"ascii\"?>");
    EXPECT_EQ(line(1), "<hkpackfile classversion=\"5\" contentsversion=\"Havok-5.5.0-r1\">");
    EXPECT_EQ(line(2), "\t<hksection name=\"__types__\">");
    EXPECT_EQ(line(3), "\t</hksection>");
    EXPECT_EQ(line(4), "\t<hksection name=\"__data__\">");
    EXPECT_EQ(line(5), "\t\t<hkobject name=\"#0001\" class=\"hkpPhysicsData\" signature=\"0xc2a461e4\">");
    EXPECT_EQ(line(6), "\t\t\t<hkparam name=\"systems\" numelements=\"1\">#0002</hkparam>");
    EXPECT_EQ(line(7), "\t\t\t<!-- zero worldCinfo -->");
    EXPECT_EQ(line(9), "\t\t<hkobject name=\"#0002\" class=\"hkpPhysicsSystem\" signature=\"0x4ec3b3d8\" export=\"true\">");
    // From here on the pieces are searched for instead of being tied to a line number; the leading
    // tabs in some of them still check the depth.
    EXPECT_NE(text.find("\t\t\t<!-- zero array actions -->\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t\t<hkcstring>floor &lt;fixed&gt;</hkcstring>\n"), std::string::npos);
    EXPECT_NE(text.find("<hkcstring>ball &amp; &quot;chain&quot;</hkcstring>"), std::string::npos);
    EXPECT_NE(text.find("<hkcstring>door&apos;s&#9;tab&#10;</hkcstring>"), std::string::npos);
    // Each byte is escaped by itself as a decimal number, so 0xff becomes 255.
    EXPECT_NE(text.find("<hkcstring>&#1;&#255;</hkcstring>"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t\t<hkobject class=\"hkpBoxShape\" signature=\"0x3444d2d5\">\n"), std::string::npos);
    EXPECT_NE(text.find("signature=\"0x34eba5f\""), std::string::npos);  // "%#08x" of a short word
    EXPECT_NE(text.find("<hkrawdata size=\"10\"><![CDATA["), std::string::npos);
    // The closing tag has 13 characters and the newline is the 14th, so nothing may follow it.
    EXPECT_EQ(text.substr(text.size() - 14), "</hkpackfile>\n");
}

TEST(XmlPackfile, EscapesRoundTripAndBadOnesAreRefused)
{
    // Text that already looks like an escape must come back as the same five characters, not as a
    // single ampersand. The explicit length of 5 keeps the leading NUL in the string.
    const std::string texts[] = {"", "plain", "<>&\"'", "&amp;", std::string("\0\x1f\x7f\x80\xff", 5), "a;b#c"};
    for (const std::string& t : texts) {
        std::string back;
        ASSERT_TRUE(hkXmlPackfile::unescape(hkXmlPackfile::escape(t), back));
        EXPECT_EQ(back, t);
    }
    // In order: an unknown name, a number above 255, a lone ampersand, no digits, the hex form, a
    // missing semicolon and a number too long for 32 bits.
    const char* bad[] = {"&bogus;", "&#256;", "&", "&#;", "&#x41;", "&lt", "a&#12345678901;"};
    for (const char* t : bad) {
        std::string out;
        EXPECT_FALSE(hkXmlPackfile::unescape(t, out)) << t;
    }
}

TEST(XmlPackfile, DamagedFilesGiveNoContentsAndAMessageNamingTheFile)
{
    const std::string good = written(samplePackfile());
    // Changes only the first match in a copy of the good text, so a search string must be long
    // enough to hit the intended place: the count "1" is looked up together with #0002 to reach
    // the systems member. A string that is not found is reported as a failure and the text stays
    // as it was.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    // Each case carries a fragment the message must contain, so a file refused for some other
    // reason fails the test too. The cut-off cases end inside the construct they name: the CDATA
    // one keeps the 9 characters of the opening and 3 more, the attribute one stops five letters
    // into the class name.
    const Case cases[] = {
        {"numelements above the count", replaced("numelements=\"3\"", "numelements=\"4\""), "numelements=\"4\""},
        {"numelements below the count", replaced("numelements=\"1\">#0002", "numelements=\"0\">#0002"),
         "numelements=\"0\""},
        {"numelements of strings", replaced("numelements=\"4\"", "numelements=\"5\""), "holds 4"},
        {"numelements not a number", replaced("numelements=\"3\"", "numelements=\"x3\""), "bad numelements"},
        {"reference to no object", replaced("#0004 #0005", "#9999 #0005"), "#9999"},
        {"malformed reference", replaced("#0004 #0005", "#00x4 #0005"), "#00x4"},
        {"short hkrawdata", replaced("size=\"10\"", "size=\"11\""), "holds 10 bytes"},
        {"unclosed CDATA", good.substr(0, good.find("<![CDATA[") + 12), "unclosed CDATA"},
        {"unknown element", replaced("<hkparam name=\"radius\">", "<hkfloat name=\"radius\">"), "Unhandled tag in XML"},
        {"unknown element in a value", replaced("MOTION_FIXED", "<b>MOTION_FIXED</b>"), "Unhandled tag in XML"},
        {"unknown root", replaced("<hkpackfile ", "<packfile "), "Unhandled tag in XML"},
        {"bad escape", replaced("&amp;", "&amq;"), "bad escape"},
        {"two objects with one name", replaced("name=\"#0004\"", "name=\"#0003\""), "two objects"},
        {"bad signature", replaced("0xc2a461e4", "0xc2a461g4"), "signature"},
        {"unnamed top-level object", replaced(" name=\"#0001\"", ""), "no name"},
        {"unclosed object", replaced("\t\t</hkobject>\n\t</hksection>", "\t</hksection>"), "unexpected text"},
        {"unterminated comment", good.substr(0, good.find("<!-- zero worldCinfo") + 10), "unterminated comment"},
        {"class version 4", replaced("classversion=\"5\"", "classversion=\"4\""), "class version"},
        {"text after the end", good + "<hkpackfile>", "after the packfile"},
        {"unterminated attribute", good.substr(0, good.find("class=\"hkpRigidBody") + 12), "attribute"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        hkXmlPackfile back;
        // Starts with one section in place, so the empty list at the end proves that a failed read
        // clears what was there before.
        back.m_sections.resize(1);
        std::string message;
        EXPECT_FALSE(readText(k.text, back, &message));
        EXPECT_NE(message.find("crate.hk.xml"), std::string::npos) << message;
        EXPECT_NE(message.find(k.expected), std::string::npos) << message;
        EXPECT_TRUE(back.m_sections.empty());
    }
}

TEST(XmlPackfile, ANulInsideACountedValueIsRefusedAtOnce)
{
    // The element count once stopped at a NUL without moving on.
    const std::string good = written(samplePackfile());
    std::string text = good;
    const size_t at = text.find("#0003 #0004");
    ASSERT_NE(at, std::string::npos);
    // The first reference is five characters long, so this overwrites the space between it and the
    // next one.
    text[at + 5] = '\0';
    // The read runs on a thread of its own so that the test can give up waiting. The text is
    // captured by value, which gives that thread its own copy.
    auto reading = std::async(std::launch::async, [text] {
        hkXmlPackfile back;
        std::string message;
        const bool read = readText(text, back, &message);
        return std::make_pair(read, message);
    });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the reader does not return";
        // Returning would not help: the destructor of a future from std::async waits for its
        // thread, so the test would hang there. _Exit ends the process without running
        // destructors.
        std::_Exit(1);  // the reading thread cannot be stopped
    }
    const auto [read, message] = reading.get();
    EXPECT_FALSE(read);
    EXPECT_NE(message.find("crate.hk.xml"), std::string::npos) << message;
    // The offset counts from the start of the whole text, not from the start of the value.
    EXPECT_NE(message.find("NUL byte at byte " + std::to_string(at + 5)), std::string::npos) << message;
}

TEST(XmlPackfile, TruncatedAndDeeplyNestedFilesAreRefused)
{
    const std::string good = written(samplePackfile());
    // Tries a cut at every 16th byte, beginning with an empty file. The bound leaves at least 17
    // characters off, more than the last line has, so the closing tag is missing or incomplete in
    // each cut.
    for (size_t length = 0; length + 16 < good.size(); length += 16) {
        SCOPED_TRACE(length);
        hkXmlPackfile back;
        EXPECT_FALSE(readText(good.substr(0, length), back, nullptr));
    }

    std::string nested = "<hkpackfile classversion=\"5\"><hksection name=\"__data__\">"
                         "<hkobject name=\"#0001\" class=\"A\" signature=\"0x1\">";
    // The 10000 levels are never closed, yet the message has to speak of the depth: the reader
    // must stop at its limit and not go on to the missing end.
    for (int i = 0; i < 10000; ++i)
        nested += "<hkparam name=\"m\"><hkobject class=\"A\" signature=\"0x1\">";
    hkXmlPackfile back;
    std::string message;
    EXPECT_FALSE(readText(nested, back, &message));
    EXPECT_NE(message.find("nested too deeply"), std::string::npos) << message;
}
