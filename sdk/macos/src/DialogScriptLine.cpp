// Lines of scripted sessions: words, quotes and comments.
#include "sdk/macos/src/DialogScriptLine.h"

#include <cctype>

namespace {

std::string TrimText(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (text[i] == '"') {
            const size_t end = text.find('"', i + 1);
            words.push_back(text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? text.size() : end + 1;
        } else {
            size_t end = i;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
                ++end;
            words.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

bool ParseLineInto(const std::string& raw, int number, MacStandIn::DialogScriptLine* action)
{
    std::string text = raw;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) { // '#' outside quotes starts a comment
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '#' && !quoted) {
            text.resize(i);
            break;
        }
    }
    text = TrimText(text);
    if (text.empty())
        return false;
    action->line = number;
    const size_t colon = text.find(':');
    const size_t quote = text.find('"');
    if (colon != std::string::npos && (quote == std::string::npos || colon < quote) && text.compare(0, 7, "answer ") != 0) {
        action->window = TrimText(text.substr(0, colon));
        text = text.substr(colon + 1);
    }
    action->words = Words(text);
    if (!action->words.empty()) {
        action->verb = action->words.front();
        action->words.erase(action->words.begin());
    }
    return true;
}

} // namespace

namespace MacStandIn {

bool ParseDialogScriptLine(const std::string& raw, int number, DialogScriptLine* out) { return ParseLineInto(raw, number, out); }

std::string TrimDialogScriptText(const std::string& text) { return TrimText(text); }

} // namespace MacStandIn
