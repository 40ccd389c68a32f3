// The XML packfile container: sections of objects, each object a list of
// members. Values stay text as written ("%i", "%f", "(%f %f %f %f)", object
// references "#%04i" or "null"); strings, embedded objects and raw blocks have
// their own forms. Members that are zero are written as comments and come back
// as zero members.
//
// The reader checks every array's "numelements" against what it holds, every
// object reference against the objects of the file and every raw block's size
// against its bytes; any element other than the packfile's own gives
// "Unhandled tag in XML". A damaged file gives no contents and a message naming it.
#pragma once

#include "hkBase.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

struct hkXmlPackfileObject;

struct hkXmlPackfileParam {
    enum Kind { VALUE, STRINGS, OBJECTS, RAW, ZERO, ZERO_ARRAY };

    std::string m_name;
    Kind m_kind = VALUE;
    int m_numElements = -1;                     // -1 for a member that is not an array
    std::string m_value;                        // VALUE: the text as written
    std::vector<std::string> m_strings;         // STRINGS: each "hkcstring", unescaped
    std::vector<hkXmlPackfileObject> m_objects; // OBJECTS: embedded structures
    std::vector<hkUint8> m_raw;                 // RAW: the bytes of an "hkrawdata" block

    bool operator==(const hkXmlPackfileParam&) const;
};

struct hkXmlPackfileObject {
    int m_id = 0;  // written "#%04i"; 0 for embedded structures, which have no name
    std::string m_className;
    hkUint32 m_signature = 0;
    bool m_exported = false;
    std::vector<hkXmlPackfileParam> m_params;

    bool operator==(const hkXmlPackfileObject&) const = default;
};

struct hkXmlPackfileSection {
    std::string m_name;
    std::vector<hkXmlPackfileObject> m_objects;

    bool operator==(const hkXmlPackfileSection&) const = default;
};

class hkXmlPackfile {
public:
    std::string m_contentsVersion = "Havok-5.5.0-r1";
    std::vector<hkXmlPackfileSection> m_sections;

    // The object with this id, searched through every section; null when there is none.
    const hkXmlPackfileObject* findObject(int id) const;

    bool write(std::ostream& out, std::string* message = nullptr) const;
    // Reads a whole file from the stream; on failure the packfile is left empty.
    bool read(std::istream& in, const char* fileName, std::string* message = nullptr);

    // Replaces the five markup characters and every byte outside printable
    // ASCII by their escapes, and back; a bad escape makes unescape answer false.
    static std::string escape(const std::string& text);
    static bool unescape(const std::string& text, std::string& out);
};
