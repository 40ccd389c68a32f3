// The framing mode's offsets per framed Ren: where the eye stands from it and
// where the view looks, one program-wide table. Entries are only ever added,
// with the defaults below, so a Ren framed once keeps its entry for the run.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <vector>

namespace Morvek {

struct FramingDataMap {
    // Offset spaces: the Ren's own axes (turned by its world matrix) or the world's.
    enum Space : int { kRenSpace = 0, kWorldSpace = 2 };

    RenID key = kNoRen;
    VintraMath::Vec4 positionOffset{-3.0f, 2.0f, 6.0f, 0.0f};   // of the eye
    VintraMath::Vec4 lookAtOffset{1.0f, 2.0f, 0.0f, 0.0f};
    float unused = 45.0f;
    int positionOffsetSpace = kRenSpace;
    int lookAtOffsetSpace = kRenSpace;
};

class FramingDataTable {
public:
    FramingDataTable() { mEntries.reserve(10); }
    FramingDataMap* Find(RenID key);               // the first entry of the key, or null
    FramingDataMap& FindOrAdd(RenID key);          // a new entry with the defaults when there is none
    size_t Size() const { return mEntries.size(); }
    void Clear() { mEntries.clear(); }             // every entry forgotten

private:
    std::vector<FramingDataMap> mEntries;
};

FramingDataTable& GetFramingDataMap();

// The entry's offset (found or added) in world axes; false when its space
// cannot be used or the Ren has no world matrix.
bool GetFramingPosOffset(RenID key, VintraMath::Vec4& out);
bool GetFramingLookAtOffset(RenID key, VintraMath::Vec4& out);
// Space 2: the offset as it stands; space 0: turned by the Ren's world
// matrix (false without one); any other space: false, out untouched.
bool TransformOffset(RenID ren, const VintraMath::Vec4& offset, int space, VintraMath::Vec4& out);

} // namespace Morvek
