// The packfile readers' and writers' one way of reporting why they failed:
// the reason goes to the caller's message string when the caller passed one.
// Only the layer's sources include this header.
#pragma once

#include <string>

namespace hkPackfileDetail {

inline void setMessage(std::string* message, const std::string& text)
{
    if (message)
        *message = text;
}

} // namespace hkPackfileDetail
