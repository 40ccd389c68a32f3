// Material file text for the material-system tests: definition elements and
// their properties.
#pragma once

#include <string>

namespace matsys_test {

// A material file: a definition element around the given body.
inline std::string MaterialText(const std::string& name, const std::string& body, const std::string& definition = "")
{
    std::string head = "<materialDefinition name=\"" + name + "\"";
    if (!definition.empty())
        head += " definition=\"" + definition + "\"";
    return head + ">" + body + "</materialDefinition>";
}

inline std::string Property(const std::string& name, const std::string& type, const std::string& value,
                            const std::string& extra = "")
{
    return "<property name=\"" + name + "\" type=\"" + type + "\" default=\"" + value + "\" " + extra + "/>";
}

} // namespace matsys_test
