// Stand-in internals (not a system header): one line of a scripted session
// (the format NibDialogs.h describes): "<window>: <verb> <words>" or
// "answer <button>", '#' starting a comment outside quotes, quoted words
// keeping their spaces.
#pragma once

#include <string>
#include <vector>

namespace MacStandIn {

struct DialogScriptLine {
    int line = 0;
    std::string window; // empty for an alert's answer
    std::string verb;
    std::vector<std::string> words; // without the quotes
};

bool ParseDialogScriptLine(const std::string& raw, int number, DialogScriptLine* out); // false for a blank or comment line
std::string TrimDialogScriptText(const std::string& text);

} // namespace MacStandIn
