// The creators of light, effect, trigger-volume, transform, audio-source
// and portal markers, and the lighting-group mask that lights, effects and
// actors take from their attributes.
#pragma once

#include "engine/entity/Ren.h"
#include "game/components/AttribSet.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct AudioSourceDef;
struct LightDef;
struct PortalDef;
struct VisualFXDef;
struct VolumeDef;
struct XformDef;

namespace Morvek {

// Bit i for each true "Group_<i>" of "ATTRIB_GROUP_LIGHTING_GROUPS_RUNTIME";
// the default when the map is null or lacks the group.
uint64_t GetLightingGroupMask(const Def::AttribMap* map, uint64_t defaultMask);
uint64_t GetRenLightingGroupMask(RenID ren, uint64_t defaultMask);

// A new entity in the folder with its location at the position and rotation
// (from the identity matrix when asked); null when the table is full.
Ren* CreateLocatedRen(const char* name, const char* path, bool identity, const VintraMath::Vec4& position,
                      const VintraMath::Quat& rotation);

// The child is attached to the parent's attachment component at its current
// relative transform; nothing when either is null.
void RenAttachToParent(Ren* parent, Ren* child);

RenID CreateXformRen(const char* name, const XformDef* block, const VintraMath::Vec4& position, const VintraMath::Quat& rotation,
                     const VintraMath::Vec4& scale, const char* path);  // scale not applied
RenID CreateVfxMarkerRen(const char* name, const VisualFXDef* block, const VintraMath::Vec4& position,
                         const VintraMath::Quat& rotation, const VintraMath::Vec4& scale, const char* path, const AttribSet* set);
RenID CreateVolumeRen(const char* name, const VolumeDef* block, const VintraMath::Vec4& position, const VintraMath::Quat& rotation,
                      const VintraMath::Vec4& scale, const char* path, const AttribSet* set);  // 0 without a volume
// A sector volume (attribute group "ATTRIB_GROUP_SECTOR_VOLUME") is also
// registered with the sector volume map being built; scale then holds the
// half extents.
Ren* CreateVolumeMarker(const VolumeDef* block, const VintraMath::Vec4& position, const VintraMath::Quat& rotation,
                        VintraMath::Vec4& scale, const char* path, const AttribSet* set, Ren* parent, const char* name);
Ren* CreateLightMarker(const LightDef* block, const VintraMath::Vec4& position, const VintraMath::Quat& rotation,
                       const char* path, const AttribSet* set);  // null for bake-only lights
RenID CreateLightFromMarker(const LightDef* block, const char* name, const char* path, const VintraMath::Vec4& position,
                            const VintraMath::Quat& rotation, uint64_t lightingGroups);
RenID CreateAudioSourceFromMarker(const char* name, const AudioSourceDef* block, const VintraMath::Vec4& position,
                                  const VintraMath::Quat& rotation, const char* path);  // 0 for cache-only markers
// The pair of portals between the marker's two sectors: the marker stands
// at the middle of the rectangle's lower edge.
void CreatePortalFromMarker(const char* name, const PortalDef* block, const VintraMath::Vec4& position,
                            const VintraMath::Quat& rotation, const char* path);

// The volume flags of a "VolumeFlags" text as a group mask: players only when none is set.
uint16_t VolumeGroupMaskFromFlags(const char* volumeFlags);

} // namespace Morvek
