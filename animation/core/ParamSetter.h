#pragma once
// Parameter setters: what writes a block's parameters while it plays, or
// computes them once for a block started without a playback node. The
// engine defines the base only; the game's setters come from creators
// registered under the name CRC of the type the chore-set file gives.

#include "animation/core/AnimTypeInfo.h"

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Morvek::Animation {

class Block;
class BlockNode;
class Params;
class PlaybackUpdateContext;
class StaticUpdateContext;

// When a block node runs its block's setter (the definition's mDefaultWhenActive).
enum ParamSetterWhenActive : int32_t {
    kDefOfflineOnly = 0,
    kDefFirstUpdateOnly = 1,
    kDefAlways = 2,
    kDefIfFadingIn = 3,
    kDefIfNotFadingOut = 4,
};

class ParamSetter : public Def::DefinitionWrapper<DefRAnimParamSetter, ParamSetter>, public TypedObject {
public:
    using DefinitionWrapper::DefinitionWrapper;
    ParamSetter(int32_t whenActive, const char* typeName);
    MORVEK_ANIM_TYPE_INFO(AnimTypes::ParamSetter)

    int32_t GetDefaultWhenActive() const { return Block()->mDefaultWhenActive; }
    // Writes the playing block's parameters for this evaluation.
    virtual void Update(BlockNode& blockNode, PlaybackUpdateContext& context) = 0;
    // A new parameter block (the caller deletes it) for a block started
    // without a node; null when the setter has nothing to say.
    virtual Params* ComputeStaticParams(Animation::Block const& block, StaticUpdateContext& context);
};

// Makes one setter class from a setter element: its attributes (name/value
// pairs ending at a null name), the activation mode and the block it is for.
class ParamSetterCreator {
public:
    virtual ~ParamSetterCreator() = default;
    virtual ParamSetter* Create(const char* const* attributes, int32_t whenActive, Animation::Block& block) = 0;
};

using ParamSetterCreators = std::map<uint32_t, std::unique_ptr<ParamSetterCreator>>;
ParamSetterCreators& GetParamSetterCreators();
void RegisterParamSetterCreator(uint32_t typeCrc, ParamSetterCreator* creator);  // replaces (and deletes) an earlier one
ParamSetterCreator* FindParamSetterCreator(uint32_t typeCrc);                     // null when absent

} // namespace Morvek::Animation
