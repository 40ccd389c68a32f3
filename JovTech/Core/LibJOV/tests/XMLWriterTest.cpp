#include "JovTech/Core/LibJOV/XMLWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Sink {
    std::string out;
    std::vector<size_t> calls;
    size_t accept = size_t(-1);  // bytes accepted per call
    static size_t Write(const void* data, size_t size, size_t count, void* user)
    {
        auto* sink = static_cast<Sink*>(user);
        const size_t n = count < sink->accept ? count : sink->accept;
        sink->out.append(static_cast<const char*>(data), size * n);
        sink->calls.push_back(count);
        return n;
    }
};

TEST(XMLWriter, OutputIsByteExact)
{
    struct Case {
        const char* name;
        void (*write)(XMLWriter&);
        const char* expect;
    } cases[] = {
        {"attribute and empty child",
         [](XMLWriter& w) {
             w.BeginElement("a");
             w.WriteAttribute("x", "1<2", false);
             w.BeginElement("b");
             w.EndElement(true, true);
             w.EndElement(true, true);
         },
         "<a x=\"1&lt;2\">\r\n\t<b/>\r\n</a>"},
        {"end on the same line",
         [](XMLWriter& w) {
             w.BeginElement("a");
             w.EndElement(false, false);
         },
         "<a></a>"},
        {"text, comment and attribute lines",
         [](XMLWriter& w) {
             w.WriteComment("made by \"tool\" & co");
             w.BeginElement("root");
             w.WriteAttribute("p", "'q'", true);
             w.WriteAttribute("r", ">", true);
             w.BeginElement("t");
             w.WriteText("x & y");
             w.EndElement(false, false);
             w.BeginElement("u");
             w.BeginElement("v");
             w.EndElement(true, false);
             w.EndElement(true, true);
             w.EndElement(true, true);
         },
         "<!-- made by &quot;tool&quot; &amp; co -->\r\n<root p=\"&apos;q&apos;\"\r\n\t r=\"&gt;\"\r\n\t>\r\n\t<t>x &amp; y</t>\r\n\t<u>"
         "\r\n\t\t<v>\r\n\t\t</v>\r\n\t</u>\r\n</root>"},
    };
    for (const Case& c : cases) {
        Sink sink;
        XMLWriter w;
        w.Init(&Sink::Write, &sink);
        c.write(w);
        w.Flush();
        EXPECT_EQ(sink.out, c.expect) << c.name;
        EXPECT_FALSE(w.HasError()) << c.name;
    }
}

TEST(XMLWriter, ErrorsAreFlaggedAndWritingGoesOn)
{
    Sink sink;
    XMLWriter w;
    w.Init(&Sink::Write, &sink);
    w.WriteAttribute("x", "1", false);  // no start tag
    EXPECT_TRUE(w.HasError());
    w.Init(&Sink::Write, &sink);
    w.EndElement(false, false);  // nothing open
    EXPECT_TRUE(w.HasError());
    w.Init(&Sink::Write, &sink);
    for (int i = 0; i < 123; ++i)
        w.BeginElement("e");
    EXPECT_FALSE(w.HasError());
    w.BeginElement("e");  // the 124th
    EXPECT_TRUE(w.HasError());
    EXPECT_EQ(w.Depth(), 124);
    w.Init(&Sink::Write, &sink);
    const std::string name(500, 'n');
    w.BeginElement(name.c_str());
    EXPECT_FALSE(w.HasError());
    w.BeginElement(name.c_str());  // 1002 bytes of names
    EXPECT_TRUE(w.HasError());
}

TEST(XMLWriter, FullBuffersGoToTheCallbackAndTheRestOnFlush)
{
    Sink sink;
    XMLWriter w;
    w.Init(&Sink::Write, &sink);
    w.BeginElement("a");
    const std::string text(2500, 't');
    w.WriteText(text.c_str());
    EXPECT_EQ(sink.calls, (std::vector<size_t>{1024, 1024}));
    w.EndElement(false, false);
    w.Flush();
    EXPECT_EQ(sink.calls.size(), 3u);
    EXPECT_EQ(sink.out, "<a>" + text + "</a>");
    EXPECT_FALSE(w.HasError());

    Sink shortSink;
    shortSink.accept = 2;
    w.Init(&Sink::Write, &shortSink);
    w.BeginElement("abc");
    w.Flush();
    EXPECT_TRUE(w.HasError());
}

} // namespace
