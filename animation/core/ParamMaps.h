#pragma once
// The runtime objects that map a block's parameters onto its animations'
// weights (parameter maps) and that say where each animation lies in
// parameter space (parameter computers). The animations of a mapped block
// lie on a regular grid in animation order, increasing along every axis.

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

    virtual int GetMaxNumBlendedAnims() const { return 0; }
    virtual float GetMaxExtrapolation() const { return 0.0f; }
    virtual ParamMap* Clone() const { return nullptr; }

protected:
    // An unusable layout or parameter leaves the set as it was.
    virtual void ComputeBlendWeights(Animation::Block const&, float, Params const&, BlockAnimWeights&) const {}
};

class ParamMapGrid1D : public ParamMap {
public:
    using ParamMap::ParamMap;
    ParamMapGrid1D(int32_t kind, int index, float extrapolation);
    DefRAnimParamMapGrid1D* GridBlock() const { return static_cast<DefRAnimParamMapGrid1D*>(mDefBlock); }
    int GetMaxNumBlendedAnims() const override { return 2; }
    float GetMaxExtrapolation() const override { return GridBlock()->mExtrap; }
    ParamMap* Clone() const override;

protected:
    void ComputeBlendWeights(Animation::Block const& block, float u, Params const& params,
                             BlockAnimWeights& set) const override;
};

class ParamMapGrid2D : public ParamMap {
public:
    using ParamMap::ParamMap;
    ParamMapGrid2D(int32_t kind, int index1, int index2, int rowStride, float extrapolation1, float extrapolation2);
    DefRAnimParamMapGrid2D* GridBlock() const { return static_cast<DefRAnimParamMapGrid2D*>(mDefBlock); }
    int GetMaxNumBlendedAnims() const override { return 4; }
    float GetMaxExtrapolation() const override;
    ParamMap* Clone() const override;

protected:
    void ComputeBlendWeights(Animation::Block const& block, float u, Params const& params,
                             BlockAnimWeights& set) const override;
};

class ParamMapGrid3D : public ParamMap {
public:
    using ParamMap::ParamMap;
    ParamMapGrid3D(int32_t kind, const int* indices, int dim0Count, int dim1Count, const float* extrapolations);
    DefRAnimParamMapGrid3D* GridBlock() const { return static_cast<DefRAnimParamMapGrid3D*>(mDefBlock); }
    int GetMaxNumBlendedAnims() const override { return 8; }
    float GetMaxExtrapolation() const override;
    ParamMap* Clone() const override;

protected:
    void ComputeBlendWeights(Animation::Block const& block, float u, Params const& params,
                             BlockAnimWeights& set) const override;
};

class ParamMapHalfUniformGrid2D : public ParamMap {
public:
    using ParamMap::ParamMap;
    ParamMapHalfUniformGrid2D(int32_t kind, int uniformIndex, int nonuniformIndex, int rowStride,
                              float uniformExtrapolation, float nonuniformExtrapolation);
    DefRAnimParamMapHalfUniformGrid2D* GridBlock() const
    {
        return static_cast<DefRAnimParamMapHalfUniformGrid2D*>(mDefBlock);
    }
    int GetMaxNumBlendedAnims() const override { return 4; }
    float GetMaxExtrapolation() const override;
    ParamMap* Clone() const override;

protected:
    void ComputeBlendWeights(Animation::Block const& block, float u, Params const& params,
                             BlockAnimWeights& set) const override;
};

class ParamComputer : public Def::DefinitionWrapper<DefRAnimParamComputer, ParamComputer> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    ParamComputer(int32_t kind, const int* dimensions, int count, const char* typeName);
    // out[k] = parameter indices[k] of the animation at block time u; values
    // the computer does not provide stay as they are.
    virtual void Compute(Animation::Block const& block, int anim, const int* indices, int count, float u,
                         float* out) const;
};

class ParamCompFixed : public ParamComputer {
public:
    using ParamComputer::ParamComputer;
    ParamCompFixed(int32_t kind, const int* dimensions, int dimensionCount, const float* values, int animationCount);
    DefRAnimParamCompFixed* FixedBlock() const { return static_cast<DefRAnimParamCompFixed*>(mDefBlock); }
    void Compute(Animation::Block const& block, int anim, const int* indices, int count, float u,
                 float* out) const override;
};

enum TurnAngleType : int32_t { kTurnRight = 0, kTurnLeft = 1, kTurnEither = 2 };

// The root's turn still to come until the end of the clip, about the
// vertical axis (left positive); the forced direction takes up to three
// quarters of a turn.
class ParamCompTurnAngle : public ParamComputer {
public:
    using ParamComputer::ParamComputer;
    ParamCompTurnAngle(int32_t kind, int dimension, int32_t turnType);
    DefRAnimParamCompTurnAngle* TurnAngleBlock() const { return static_cast<DefRAnimParamCompTurnAngle*>(mDefBlock); }
    void Compute(Animation::Block const& block, int anim, const int* indices, int count, float u,
                 float* out) const override;
};

} // namespace Morvek::Animation
