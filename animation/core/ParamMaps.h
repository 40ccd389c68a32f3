#pragma once
// The runtime objects that map a block's parameters onto its animations'
// weights (parameter maps) and that compute parameters (parameter
// computers). The two bases are never made themselves.

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek::Animation {

class Block;
class Params;
struct BlockAnimWeights;

class ParamMap : public Def::DefinitionWrapper<DefRAnimParamMap, ParamMap> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    // The map's weights for the parameters at block time u, when the
    // parameters are of both the map's and the block's kind; otherwise the
    // set is left as it was.
    void GetBlendWeights(Animation::Block const& block, float u, Params const& params, BlockAnimWeights& blendSet) const;

protected:
    virtual void ComputeBlendWeights(Animation::Block const&, float, Params const&, BlockAnimWeights&) const {}
};

class ParamMapGrid1D : public ParamMap {
public:
    using ParamMap::ParamMap;
    DefRAnimParamMapGrid1D* GridBlock() const { return static_cast<DefRAnimParamMapGrid1D*>(mDefBlock); }
};

class ParamMapGrid2D : public ParamMap {
public:
    using ParamMap::ParamMap;
    DefRAnimParamMapGrid2D* GridBlock() const { return static_cast<DefRAnimParamMapGrid2D*>(mDefBlock); }
};

class ParamMapGrid3D : public ParamMap {
public:
    using ParamMap::ParamMap;
    DefRAnimParamMapGrid3D* GridBlock() const { return static_cast<DefRAnimParamMapGrid3D*>(mDefBlock); }
};

class ParamMapHalfUniformGrid2D : public ParamMap {
public:
    using ParamMap::ParamMap;
    DefRAnimParamMapHalfUniformGrid2D* GridBlock() const { return static_cast<DefRAnimParamMapHalfUniformGrid2D*>(mDefBlock); }
};

class ParamComputer : public Def::DefinitionWrapper<DefRAnimParamComputer, ParamComputer> {
public:
    using DefinitionWrapper::DefinitionWrapper;
};

class ParamCompFixed : public ParamComputer {
public:
    using ParamComputer::ParamComputer;
    DefRAnimParamCompFixed* FixedBlock() const { return static_cast<DefRAnimParamCompFixed*>(mDefBlock); }
};

class ParamCompTurnAngle : public ParamComputer {
public:
    using ParamComputer::ParamComputer;
    DefRAnimParamCompTurnAngle* TurnAngleBlock() const { return static_cast<DefRAnimParamCompTurnAngle*>(mDefBlock); }
};

} // namespace Morvek::Animation
