// Reading and writing physics packfiles as real kit objects: the binary and
// XML readers turn a file into a root-level container with physics data,
// systems, rigid bodies, shapes and constraints (see hkPackfileReflection.h
// for what each class carries); the writers turn such a container back into
// a file. The loaded objects live as long as the reader's packfile data.
//
//   hkIstream stream("crate.hkx");
//   hkBinaryPackfileReader reader;
//   if (stream.isOk() && reader.loadEntireFile(stream.getStreamReader(), "crate.hkx") == HK_SUCCESS) {
//       auto* root = static_cast<hkRootLevelContainer*>(reader.getContents("hkRootLevelContainer"));
//       auto* data = static_cast<hkpPhysicsData*>(root->findObjectByType("hkpPhysicsData"));
//       ...
//   }
#pragma once

#include "hkPackfileContainer.h"
#include "hkpPhysicsSystem.h"

#include <deque>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

class hkPackfileDocument;

// Objects loaded from one packfile: the root-level container and one
// reference on every object made from the file; names of bodies and
// constraints point into it.
class hkPackfileData : public hkReferencedObject {
public:
    hkPackfileData();
    ~hkPackfileData() override;
    hkPackfileData(const hkPackfileData&) = delete;
    hkPackfileData& operator=(const hkPackfileData&) = delete;

    hkRootLevelContainer* getContents() const { return m_contents.get(); }
    const std::vector<hkReferencedObject*>& getObjects() const { return m_objects; }

    // Makes the objects of a checked document; null (and a message) when a
    // value cannot make its object.
    static hkPackfileData* build(const hkPackfileDocument& doc, std::string* message);

private:
    std::unique_ptr<hkRootLevelContainer> m_contents;
    std::vector<hkReferencedObject*> m_objects;
    std::deque<std::string> m_names;
};

// The kit's file streams with their ok test.
class hkIstream {
public:
    explicit hkIstream(const char* fileName);
    hkIstream(const void* data, int size);  // reads a copy of the bytes
    bool isOk() const;
    std::istream& getStreamReader() { return *m_stream; }

private:
    std::unique_ptr<std::istream> m_stream;
};

class hkOstream {
public:
    explicit hkOstream(const char* fileName);
    bool isOk() const;
    std::ostream& getStreamWriter() { return m_stream; }

private:
    std::ofstream m_stream;
};

class hkPackfileReader {
public:
    virtual ~hkPackfileReader();

    // Reads a whole file from the stream; HK_FAILURE leaves nothing loaded and
    // a message naming the file.
    virtual hkResult loadEntireFile(std::istream& in, const char* fileName = nullptr) = 0;

    // The contents when they are of that class ("hkRootLevelContainer"), else null.
    void* getContents(const char* className) const;
    // The loaded objects (null before a successful load); callers that keep
    // objects past the reader take a reference on it.
    hkPackfileData* getPackfileData() const { return m_data; }
    const std::string& getMessage() const { return m_message; }

protected:
    hkResult finish(const hkPackfileDocument& doc, const char* fileName);
    hkResult failed(const char* fileName, const std::string& why);

    hkPackfileData* m_data = nullptr;
    std::string m_message;
};

class hkBinaryPackfileReader : public hkPackfileReader {
public:
    hkResult loadEntireFile(std::istream& in, const char* fileName = nullptr) override;
    hkResult loadEntireFileInplace(const void* data, int size, const char* fileName = nullptr);
};

class hkXmlPackfileReader : public hkPackfileReader {
public:
    hkResult loadEntireFile(std::istream& in, const char* fileName = nullptr) override;
};

class hkPackfileWriter {
public:
    struct Options {
        hkPackfileLayoutRules m_layout;
        hkUint32 m_userTag = 0;
        std::string m_contentsVersion = "Havok-5.5.0-r1";
    };

    virtual ~hkPackfileWriter() = default;
    // The object to write: a root-level container, described by its class.
    void setContents(const void* object, const hkClass& cls);
    // HK_FAILURE (with a message) when the contents hold an object without a
    // packfile form or the stream fails.
    virtual hkResult save(std::ostream& out, const Options& options) = 0;
    const std::string& getMessage() const { return m_message; }

    // The document of a root-level container's objects; false (with a message) for an object without a packfile form.
    static bool describe(const hkRootLevelContainer& root, hkPackfileDocument& out, std::string* message);

protected:
    bool document(hkPackfileDocument& out);

    const void* m_contents = nullptr;
    const hkClass* m_class = nullptr;
    std::string m_message;
};

class hkBinaryPackfileWriter : public hkPackfileWriter {
public:
    hkResult save(std::ostream& out, const Options& options) override;
};

class hkXmlPackfileWriter : public hkPackfileWriter {
public:
    hkResult save(std::ostream& out, const Options& options) override;
};

// The classes and versions the readers know; files are always current.
class hkVersionRegistry {
public:
    static hkVersionRegistry& getInstance();
};

namespace hkVersionUtil {
// Brings loaded data to the current version: files this kit reads are current, so nothing changes.
hkResult updateToCurrentVersion(hkPackfileReader& reader, hkVersionRegistry& registry);
}
