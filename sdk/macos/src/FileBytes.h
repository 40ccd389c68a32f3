// Whole-file reads for the stand-ins that load property lists, bundle files
// and nib descriptions (std::ifstream).
#pragma once

#include <string>

namespace MacStandIn {

bool ReadWholeFile(const std::string& path, std::string* out);  // false when the file cannot be opened

}  // namespace MacStandIn
