// Edges bound to destructible objects: an end point of such an edge is four
// weights over the corners of one tet of its owner's object, so the edge
// follows the object as it bends and breaks. What the edge record has no room
// for (the rectangle the edge tree files it under, its tet record) lives in
// one global map keyed by the edge's address; bit 31 of the edge's flags says
// that an entry exists.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <map>

class MorvekPhysicsEntity_Base;

namespace Morvek {

class Edge;

// The tet an edge bound to a destructible object lies in; the edge owns it
// from the moment the edge system takes the edge.
struct DMMTetUserData {
    explicit DMMTetUserData(int32_t tetIndex) : tet(tetIndex) {}
    ~DMMTetUserData();   // deletes the grab body
    DMMTetUserData(const DMMTetUserData&) = delete;
    DMMTetUserData& operator=(const DMMTetUserData&) = delete;

    // 16-byte aligned, from the engine allocator's category 3.
    static void* operator new(size_t size);
    static void operator delete(void* p);

    int32_t tet;                                  // in the object's tet buffer
    uint32_t words[3] = {0, 0, 0};
    int32_t firstId = -1;                         // the edge's id
    int32_t secondId = -1;
    MorvekPhysicsEntity_Base* grabBody = nullptr; // owned; made when a hand first grabs the edge
    uint32_t lastWord = 0;
};

struct DMMEdgeInfo {
    DMMEdgeInfo() = default;
    // The rectangle (ground plane) spanned by a and b.
    DMMEdgeInfo(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const void* userData);
    void SetRect(const VintraMath::Vec4& a, const VintraMath::Vec4& b);

    float rect[4] = {0, 0, 0, 0};                 // min x, min z, max x, max z
    const DMMTetUserData* userData = nullptr;
};

class DMMInfoManager {
public:
    // The edge's record, null when it has none; a hit stays cached, so a test
    // for a record followed by its read searches the map once.
    DMMEdgeInfo* GetDMMInfo(const Edge* edge);
    void InsertDMMInfo(const Edge* edge, const DMMEdgeInfo& info);  // a new entry or the old one overwritten
    void EraseDMMInfo(const Edge* edge);          // and empties the cache
    size_t Count() const { return infos.size(); }
    uint32_t MapSearches() const { return searches; }

    const Edge* lastEdge = nullptr;
    DMMEdgeInfo* lastInfo = nullptr;
    std::map<const Edge*, DMMEdgeInfo> infos;

private:
    uint32_t searches = 0;
};

extern DMMInfoManager gDMMInfoManager;  // lives for the whole run

} // namespace Morvek
