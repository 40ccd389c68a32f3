#pragma once
// A block's timewarp curve: the runtime object of its definition, which maps
// the block's time onto its animations' time.

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek::Animation {

class TimewarpCurve : public Def::DefinitionWrapper<DefRAnimTimewarpCurve, TimewarpCurve> {
public:
    using DefinitionWrapper::DefinitionWrapper;
};

} // namespace Morvek::Animation
