// The binary packfile container: a 64-byte file header, one 48-byte header per
// section, then each section's bytes (objects, then its local, global and
// virtual fixup tables, exports and imports). Every integer is 32-bit in the
// byte order the layout rules name; pointer slots in the objects are 4 bytes.
//
// The reader takes the file front to back from a stream that need not seek (a
// pipe will do), checks every offset, position, section index, class name,
// export and import against the section it names, and resolves the fixups into
// addresses inside the loaded section data. File bytes are never cast onto
// structures: objects are read member by member through the resolved pointer
// table. A damaged file gives no contents and a message naming the file.
#pragma once

#include "hkBase.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Pointer size, then three flags: little-endian, reuse of padding in derived
// classes, empty base class optimisation.
struct hkPackfileLayoutRules {
    hkUint8 m_bytesInPointer = 4;
    hkUint8 m_littleEndian = 1;
    hkUint8 m_reusePaddingOptimization = 0;
    hkUint8 m_emptyBaseClassOptimization = 1;

    bool operator==(const hkPackfileLayoutRules&) const = default;
};

struct hkPackfileSection {
    // A pointer slot at m_pointer set to the address of m_target in the same section.
    struct LocalFixup {
        hkUint32 m_pointer;
        hkUint32 m_target;
        bool operator==(const LocalFixup&) const = default;
    };
    // A pointer slot at m_pointer set to the address of m_target in section m_section.
    struct GlobalFixup {
        hkUint32 m_pointer;
        hkUint32 m_section;
        hkUint32 m_target;
        bool operator==(const GlobalFixup&) const = default;
    };
    // The object at m_object is of the class named at m_className in section m_classSection.
    struct VirtualFixup {
        hkUint32 m_object;
        hkUint32 m_classSection;
        hkUint32 m_className;
        bool operator==(const VirtualFixup&) const = default;
    };
    // An export names the object at m_position; an import names the pointer slot there.
    struct Named {
        hkUint32 m_position;
        std::string m_name;
        bool operator==(const Named&) const = default;
    };
    // A resolved pointer slot: where it is, and what it points to.
    struct Pointer {
        hkUint32 m_position;
        hkUint32 m_targetSection;
        hkUint32 m_targetOffset;
    };

    std::string m_tag;                  // up to 19 characters
    std::vector<hkUint8> m_data;        // the objects
    std::vector<LocalFixup> m_localFixups;
    std::vector<GlobalFixup> m_globalFixups;
    std::vector<VirtualFixup> m_virtualFixups;
    std::vector<Named> m_exports;
    std::vector<Named> m_imports;

    // Filled by the reader: every pointer slot of the section (local, global
    // and imported), sorted by position, and each virtual fixup's class name.
    std::vector<Pointer> m_pointers;
    std::vector<std::string> m_objectClassNames;

    // Appends a class-name entry (signature, 0x09, the zero-terminated name) and
    // answers the position of the name, the one virtual fixups point to. The
    // signature is stored in the byte order of the file the section goes into.
    hkUint32 addClassName(hkUint32 signature, const std::string& name, bool littleEndian = true);
};

class hkPackfileContainer {
public:
    static constexpr hkUint32 MAGIC0 = 0x57e0e057u;
    static constexpr hkUint32 MAGIC1 = 0x10c0c010u;
    static constexpr hkUint32 HEADER_SIZE = 64;
    static constexpr hkUint32 SECTION_HEADER_SIZE = 48;
    static constexpr hkUint32 MAX_SECTIONS = 1024;
    static constexpr hkUint32 MAX_SECTION_SIZE = 256u << 20;

    hkUint32 m_userTag = 0;
    hkUint32 m_fileVersion = 5;
    hkPackfileLayoutRules m_layoutRules;
    hkUint32 m_contentsSectionIndex = 0;
    hkUint32 m_contentsSectionOffset = 0;
    hkUint32 m_contentsClassNameSectionIndex = 0;
    hkUint32 m_contentsClassNameSectionOffset = 0;
    std::string m_contentsVersion = "Havok-5.5.0-r1";  // at most 15 characters are kept
    std::vector<hkPackfileSection> m_sections;

    // Index of the first section with this tag, -1 when there is none.
    int findSection(const char* tag) const;

    // The address a resolved pointer slot holds, null when the slot has no fixup.
    const hkUint8* getPointer(int section, hkUint32 position) const;
    // The class name of the object at a position (from the virtual fixups), null when unlisted.
    const char* getObjectClassName(int section, hkUint32 position) const;
    // The section and offset of an address inside the loaded data; false when outside it.
    bool locate(const hkUint8* address, int& section, hkUint32& offset) const;

    // Writes the whole container; false (with a message) when the stream fails
    // or a table names a position outside its section.
    bool write(std::ostream& out, std::string* message = nullptr) const;

    // Reads a whole container from the stream front to back. On failure the
    // container is left empty and the message names the file and the fault.
    bool read(std::istream& in, const char* fileName, std::string* message = nullptr);

    // Class names the reader accepts in virtual fixups and the header; empty accepts any.
    std::vector<std::string> m_knownClassNames;
};
