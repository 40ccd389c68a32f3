// Stand-in internals (not a system header): the reader of ".strings" tables,
// lines of "key" = "value"; with C comments and the escapes \" \\ \n \t \r
// and \Uxxxx.
#pragma once

#include <map>
#include <string>

namespace MacStandIn {

// False (with a message naming the file and line in *error) when the text is
// malformed; entries before the fault are kept.
bool ParseStringsTable(const std::string& text, const std::string& fileName, std::map<std::string, std::string>* out,
                       std::string* error);

} // namespace MacStandIn
