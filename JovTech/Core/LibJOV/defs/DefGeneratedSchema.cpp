/*
 * Feeds one schema's static tables to the registries, list by list. Tag classes go in before the
 * groups, and parts and types come last.
 */
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

namespace Def {

void RegisterGeneratedSchema(const DefGeneratedSchema& schema)
{
    for (DEF_ASSET* const* a = schema.mAssets; a && *a; ++a) {
        (*a)->mSchemaStamp = schema.mHash;
        RegisterDefAsset(*a);
    }
    for (const DefSchemaSymbols* s = schema.mSymbols; s && s->mEnumName; ++s)
        RegisterSymbolMap(s->mEnumName, s->mMap);
    for (AttribTagClass* const* c = schema.mClasses; c && *c; ++c)
        RegisterAttribTagClass(*c);
    for (AttribTagGroup* const* g = schema.mGroups; g && *g; ++g)
        RegisterAttribTagGroup(*g);
    for (DEF_Relationship* const* r = schema.mRelationships; r && *r; ++r)
        RegisterDefRelationship(*r);
    for (DEF_Part* const* p = schema.mParts; p && *p; ++p) {
        if (FindDefPart((*p)->mId))
            continue;  // the first schema that registers a part wins
        // A part without a type takes the schema's default, looked up by name. Parts registered
        // before were skipped above, so their records stay untouched.
        if ((*p)->mDef == 0 && schema.mPartTypeName)
            (*p)->mDef = DefTypeFromName(schema.mPartTypeName);
        RegisterDefPart(*p);
    }
    for (DEF_MAP* const* t = schema.mTypes; t && *t; ++t)
        RegisterDefinitionType(DefHandle(*t));
    // A name that resolves to no type, or to a built-in kind, is passed over.
    for (const char* const* name = schema.mSharedTypes; name && *name; ++name)
        if (const DefTypeHandle shared = DefTypeFromName(*name); shared > kDefLastBuiltinKind)
            RegisterDefinitionType(shared);
}

} // namespace Def
