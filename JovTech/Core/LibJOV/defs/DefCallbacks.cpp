/*
 * Lets runtime code fill the callback slots of a type record and registers the definition types
 * that other registries refer to. The setters all go through SetSlot, and the two registration
 * routines walk the asset registry and the attribute tag groups.
 */
#include "JovTech/Core/LibJOV/defs/DefCallbacks.h"

#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

namespace Def {

namespace {

// The slot is a pointer to member, so one body serves the six setters. A later call for the same
// slot replaces the earlier callback.
template <class Fn>
void SetSlot(DefTypeHandle type, Fn DEF_MAP::*slot, Fn fn)
{
    if (DEF_MAP* m = DefGetType(type))
        m->*slot = fn;
}

} // namespace

void DefSetCreateCallback(DefTypeHandle type, DefBlockCallback fn) { SetSlot(type, &DEF_MAP::mCreate, fn); }
void DefSetDeleteCallback(DefTypeHandle type, DefBlockCallback fn) { SetSlot(type, &DEF_MAP::mDelete, fn); }
void DefSetAddItemCallback(DefTypeHandle type, DefItemCallback fn) { SetSlot(type, &DEF_MAP::mAddItem, fn); }
void DefSetRemoveItemCallback(DefTypeHandle type, DefItemCallback fn) { SetSlot(type, &DEF_MAP::mRemoveItem, fn); }
void DefSetFoldCallback(DefTypeHandle type, DefBlockCallback fn) { SetSlot(type, &DEF_MAP::mFold, fn); }
void DefSetUnfoldCallback(DefTypeHandle type, DefBlockCallback fn) { SetSlot(type, &DEF_MAP::mUnfold, fn); }

void RegisterAssetDefinitionTypes()
{
    // Asset types that name no definition type are skipped.
    for (int i = 0; i < DefAssetRegistryCount(); ++i)
        if (const DEF_ASSET* record = DefAssetRegistryAt(i); record && record->mDefType != 0)
            RegisterDefinitionType(record->mDefType);
}

void RegisterAttribTagTypes()
{
    ForEachAttribTagGroup([](AttribTagGroup* group) {
        // A spec with tag 0 ends the list, and a null list is empty. Kinds below DT_VEC3 are not
        // registered.
        for (const AttribTagSpec* tagSpec = group->mTagSpecs; tagSpec && tagSpec->mTag != 0; ++tagSpec)
            if (tagSpec->mhDefinitionType >= DT_VEC3)
                RegisterDefinitionType(tagSpec->mhDefinitionType);
    });
}

} // namespace Def
