// Whole-file reads over std::ifstream.
#include "sdk/macos/src/FileBytes.h"

#include <fstream>
#include <sstream>

namespace MacStandIn {

// Copies the stream buffer in binary mode, so bytes arrive unchanged; *out is left alone when the
// file cannot be opened.
bool ReadWholeFile(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *out = bytes.str();
    return true;
}

}  // namespace MacStandIn
