#pragma once
// Entity attributes. An entity reads an attribute from its own map, else from
// the actor definition it was made from and that definition's base actors,
// else the tag's default. Only instance tags (bit 0 of the tag's field
// flags) are copied into an entity's own map. The by-handle forms do nothing
// and read 0 for a stale handle.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <cstdint>

namespace Morvek {

Def::DefValue RenAttribLookup(Ren* ren, uint32_t tag, Def::DefTypeHandle kind, bool requireValue);

int32_t RenRecordAttribGetInt(Ren* ren, uint32_t tag);
float RenRecordAttribGetFloat(Ren* ren, uint32_t tag);
bool RenRecordAttribGetBoolean(Ren* ren, uint32_t tag);
const char* RenRecordAttribGetString(Ren* ren, uint32_t tag);
int32_t RenAttribGetInt(RenID h, uint32_t tag);
float RenAttribGetFloat(RenID h, uint32_t tag);
bool RenAttribGetBoolean(RenID h, uint32_t tag);
const char* RenAttribGetString(RenID h, uint32_t tag);
uint32_t RenAttribGetAssetKey(RenID h, uint32_t tag);      // an own 0 counts as present
uint32_t RenAttribGetAsset(RenID h, uint32_t tag);         // an own 0 falls through to the actor
Def::DefValue RenAttribGet(RenID h, uint32_t tag, Def::DefTypeHandle kind);
bool RenRecordAttribGetOwnBoolean(Ren* ren, uint32_t tag);  // an instance tag held by the entity itself
bool RenAttribGetOwnBoolean(RenID h, uint32_t tag);
bool RenRecordHasAttribOfClass(Ren* ren, uint32_t tagClass);  // own map, else the actor chain
bool RenHasAttribOfClass(RenID h, uint32_t tagClass);
bool RenRecordHasAttribGroup(Ren* ren, uint32_t groupCrc);  // a tag of the group in the own map or the actor chain
bool RenHasAttribGroup(RenID h, uint32_t groupCrc);

void RenAttribSetInt(RenID h, uint32_t tag, int32_t value);
void RenAttribSetFloat(RenID h, uint32_t tag, float value);
void RenAttribSetString(RenID h, uint32_t tag, const char* value);
void RenAttribSetBoolean(RenID h, uint32_t tag, bool value);
void RenAttribSetValue(RenID h, uint32_t tag, Def::DefTypeHandle kind, Def::DefValue value);
void RenRecordAttribSetBoolean(Ren* ren, uint32_t tag, bool value);
void RenCopyAttribs(Ren* ren, const Def::AttribMap* source);      // instance tags only
void RenCopyAttribsById(RenID h, const Def::AttribMap* source);

bool AttribTagIsInstanceTag(uint32_t tag);

} // namespace Morvek
