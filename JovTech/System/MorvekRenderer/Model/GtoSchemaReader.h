#pragma once
// MorvekGto::GtoSchemaReader: a Gto reader that recognises the properties of
// a model file, checks each one's type, count and width against the schema
// (one warning per mismatching value, and the property is skipped) and asks
// the schema where its data goes. Running counters tie properties to their
// material, mesh, geometry, stream, vertex element and tetrahedral mesh:
// each MaterialCrc starts a new mesh, each NumVerts a new geometry, and so on.

#include "JovTech/System/MorvekRenderer/Model/GtoReader.h"
#include "JovTech/System/MorvekRenderer/Model/GtoSchema.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MorvekGto {

class GtoSchemaReader : public Gto::Reader {
public:
    explicit GtoSchemaReader(GtoSchema* schema);

    Request OnObject(const std::string& name, const std::string& protocol, unsigned protocolVersion,
                     const ObjectInfo& info) override;
    Request OnComponentInterp(const std::string& name, const std::string& interp, const ComponentInfo& info) override;
    Request OnPropertyInterp(const std::string& name, const std::string& interp, const PropertyInfo& info) override;
    void* DataBuffer(const PropertyInfo& info, size_t bytes) override;
    void OnDataRead(const PropertyInfo& info, void* data) override;

    bool IsObject(const PropertyInfo& info, const char* protocol);  // by the object's protocol
    bool IsComponent(const PropertyInfo& info, const char* name);
    bool IsProperty(const PropertyInfo& info, const char* name);
    bool IsStreamComponent(const PropertyInfo& info);  // the name contains "Stream" or "stream"
    std::string PropertyPath(const PropertyInfo& info);  // protocol:component:property
    GtoSchema* Schema() const { return m_schema; }

private:
    const char* ComponentGroup(const PropertyInfo& info);

    std::vector<uint8_t> m_scratch;  // string indexes of String properties
    GtoSchema* m_schema;
    int m_material = -1;
    int m_mesh = -1;
    int m_geometry = -1;
    int m_stream = -1;
    int m_element = -1;
    int m_tet = -1;
};

// Each returns true when the property matches and otherwise passes one
// message per mismatching value to the schema's warning.
bool CheckTypeCountWidth(GtoSchemaReader& reader, const Gto::Reader::PropertyInfo& info, int type, uint32_t count,
                         int width);
bool CheckTypeSize(GtoSchemaReader& reader, const Gto::Reader::PropertyInfo& info, int type, uint64_t unit);
bool CheckWidth(GtoSchemaReader& reader, const Gto::Reader::PropertyInfo& info, int width);
bool CheckCountWidth(GtoSchemaReader& reader, const Gto::Reader::PropertyInfo& info, uint32_t count, int width);
bool CheckTypeWidth(GtoSchemaReader& reader, const Gto::Reader::PropertyInfo& info, int type, int width);

bool ReadGtoFile(GtoSchema* schema, const char* path);
bool ReadGtoMemory(GtoSchema* schema, const void* data, int length, const char* name);

}  // namespace MorvekGto
