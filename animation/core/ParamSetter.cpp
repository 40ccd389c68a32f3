/*
 * Keeps the program's one table of setter creators, keyed by type CRC, and supplies the base
 * setter's constructor and its default of no static parameters.
 */
#include "animation/core/ParamSetter.h"

namespace Morvek::Animation {

ParamSetter::ParamSetter(int32_t whenActive, const char* typeName) : DefinitionWrapper(typeName)
{
    if (mDefBlock)
        Block()->mDefaultWhenActive = whenActive;
}

Params* ParamSetter::ComputeStaticParams(Animation::Block const&, StaticUpdateContext&) { return nullptr; }

ParamSetterCreators& GetParamSetterCreators()
{
    static ParamSetterCreators creators;
    return creators;
}

void RegisterParamSetterCreator(uint32_t typeCrc, ParamSetterCreator* creator)
{
    // For a new CRC, operator[] makes an empty slot. The slot then owns the creator, which must
    // therefore come from plain new.
    std::unique_ptr<ParamSetterCreator>& slot = GetParamSetterCreators()[typeCrc];
    if (slot.get() != creator)  // registering the same creator again must not delete it
        slot.reset(creator);
}

ParamSetterCreator* FindParamSetterCreator(uint32_t typeCrc)
{
    auto it = GetParamSetterCreators().find(typeCrc);
    return it == GetParamSetterCreators().end() ? nullptr : it->second.get();
}

} // namespace Morvek::Animation
