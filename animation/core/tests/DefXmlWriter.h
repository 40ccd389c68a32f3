#pragma once
// Writes definition XML for tests: nested elements named by definition and
// field names, with escaped text values.

#include <string>
#include <vector>

namespace animtest {

class DefXmlWriter {
public:
    DefXmlWriter& Open(const std::string& element)
    {
        mText += "<" + element + ">";
        mOpen.push_back(element);
        return *this;
    }
    DefXmlWriter& Close()
    {
        mText += "</" + mOpen.back() + ">";
        mOpen.pop_back();
        return *this;
    }
    DefXmlWriter& Value(const std::string& field, const std::string& text)
    {
        mText += "<" + field + ">" + Escaped(text) + "</" + field + ">";
        return *this;
    }
    const std::string& Text() const { return mText; }  // complete once every element is closed

private:
    static std::string Escaped(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            if (c == '&') out += "&amp;";
            else if (c == '<') out += "&lt;";
            else if (c == '>') out += "&gt;";
            else out += c;
        }
        return out;
    }

    std::string mText;
    std::vector<std::string> mOpen;
};

} // namespace animtest
