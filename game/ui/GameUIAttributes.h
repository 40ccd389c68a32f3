// The attribute ids more than one of the game's screens and notices write.
#pragma once

#include "JovTech/System/UI/UIElementAccess.h"

namespace Morvek::UIAttr {

inline constexpr uint32_t kStrShow = GetKivraAttributeId("strShow");   // a tag the UI contract shows
inline constexpr uint32_t kStrHide = GetKivraAttributeId("strHide");
inline constexpr uint32_t kFinishMove = GetKivraAttributeId("bFinishMove");
inline constexpr uint32_t kSuccess = GetKivraAttributeId("success");
inline constexpr uint32_t kFail = GetKivraAttributeId("fail");
inline constexpr uint32_t kMessage = GetKivraAttributeId("message");   // an event's argument
inline constexpr uint32_t kRequestRefresh = GetKivraAttributeId("requestRefresh");

} // namespace Morvek::UIAttr
