// What scripts see of the tree and its clocks: module akscenegraph, time
// contexts, the presentation's members, and the node members that hand out
// vectors, rotations, transforms and boxes.
#include "ui_runtime/luabind/LuaBindings.h"

#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/ModelUtils.h"
#include "ui_runtime/luabind/LuaBindingSupport.h"
#include "ui_runtime/luabind/LuaObjectFactory.h"

#include <cmath>
#include <utility>

namespace Kivra {

namespace {

constexpr const char* kSceneElementType = "CLuaObjectElement";
constexpr const char* kTimeContextType = "CLuaTimeContext";

// ---- module akscenegraph ----------------------------------------------------------------------

// The parent and the child of a scene-graph function; module functions count nil arguments from 2.
std::pair<CLuaObjectElement*, CLuaObjectElement*> SceneGraphPair(lua_State* L, const char* function)
{
    auto* parent = LuaBind::TypedArgument<CLuaObjectElement>(L, 1, kSceneElementType, function);
    auto* child = LuaBind::TypedArgument<CLuaObjectElement>(L, 2, kSceneElementType, function);
    if (!parent)
        LuaBind::RaiseNilArgument(L, 2);
    if (!child)
        LuaBind::RaiseNilArgument(L, 3);
    return {parent, child};
}

int SceneGraphAttach(lua_State* L)
{
    const auto [parent, child] = SceneGraphPair(L, "attach");
    LuaBind::CheckNoMore(L, 3, "attach");
    if (CLuaContext* context = LuaBind::ContextOf(L))
        CLuaBindings::NodeAppendChild(*context, parent->GetElement(), child->GetElement());
    return 0;
}

int SceneGraphDetach(lua_State* L)
{
    const auto [parent, child] = SceneGraphPair(L, "detach");
    LuaBind::CheckNoMore(L, 3, "detach");
    if (CLuaContext* context = LuaBind::ContextOf(L))
        CLuaBindings::NodeRemoveChild(*context, parent->GetElement(), child->GetElement());
    return 0;
}

int SceneGraphAttachBefore(lua_State* L)
{
    const auto [parent, child] = SceneGraphPair(L, "attachBefore");
    auto* before = LuaBind::TypedArgument<CLuaObjectElement>(L, 3, kSceneElementType, "attachBefore");
    LuaBind::CheckNoMore(L, 4, "attachBefore");
    if (CLuaContext* context = LuaBind::ContextOf(L))
        CLuaBindings::NodeInsertBefore(*context, parent->GetElement(), child->GetElement(),
                                       before ? before->GetElement() : kNoElement);
    return 0;
}

// ---- TimeContext --------------------------------------------------------------------------------

CLuaTimeContext* TimeSelf(lua_State* L, bool isConst, const char* function, const char* operation)
{
    return LuaBind::BoundSelf<CLuaTimeContext>(L, isConst ? "const CLuaTimeContext" : kTimeContextType, function,
                                               operation);
}

int TimeGetPaused(lua_State* L)
{
    lua_pushboolean(L, LuaBind::PropertySelf<CLuaTimeContext>(L, "paused")->IsPaused());
    return 1;
}

int TimeGetTime(lua_State* L)
{
    lua_pushnumber(L, LuaBind::PropertySelf<CLuaTimeContext>(L, "time")->GetTime());
    return 1;
}

int TimeToString(lua_State* L)
{
    CLuaTimeContext* self = TimeSelf(L, false, "tostring", "ToString");
    LuaBind::CheckNoMore(L, 2, "tostring");
    lua_pushstring(L, self->ToString());
    return 1;
}

int TimePlay(lua_State* L)
{
    CLuaTimeContext* self = TimeSelf(L, false, "play", "Play");
    LuaBind::CheckNoMore(L, 2, "play");
    self->Play();
    return 0;
}

int TimePause(lua_State* L)
{
    CLuaTimeContext* self = TimeSelf(L, false, "pause", "Pause");
    LuaBind::CheckNoMore(L, 2, "pause");
    self->Pause();
    return 0;
}

// goToTime(seconds): the milliseconds truncated toward zero; returns the seconds. A time
// past the clock's 32-bit milliseconds (or not a number at all) moves nothing.
int TimeGoToTime(lua_State* L)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isnumber(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err), err, "goToTime");
    CLuaTimeContext* self = TimeSelf(L, false, "goToTime", "GoToTime");
    const double seconds = lua_tonumber(L, 2);
    const double milliseconds = std::trunc(seconds * 1000.0);
    if (milliseconds >= -2147483648.0 && milliseconds <= 2147483647.0)
        self->GoToTime(int32_t(milliseconds));
    lua_pushnumber(L, lua_Number(seconds));
    return 1;
}

// ---- Presentation ---------------------------------------------------------------------------

CPresentation* PresentationProperty(lua_State* L, const char* property)
{
    return LuaBind::PropertySelf<CPresentation>(L, property);
}

ElementRef PresentationRoot(CPresentation& presentation)
{
    const ElementRef* root = presentation.GetRootElement();
    return root ? *root : kNoElement;
}

int PresentationGetRoot(lua_State* L)
{
    CPresentation* self = PresentationProperty(L, "root");
    CElement* root = self->GetElementHub()->Resolve(PresentationRoot(*self));
    if (!root) {
        lua_pushnil(L);
        return 1;
    }
    // Opaque (CElement has no class table), and boxed apart from the runtime's table of
    // pushed objects: an element Lua does not own may go while a script keeps the box,
    // and a later object at its address must not come back as this box.
    *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = root;
    luaL_getmetatable(L, "CElement");
    lua_setmetatable(L, -2);
    return 1;
}

int PresentationToString(lua_State* L)
{
    LuaBind::BoundSelf<CPresentation>(L, "CPresentation", "tostring", "ToString");
    LuaBind::CheckNoMore(L, 2, "tostring");
    lua_pushstring(L, "Presentation");
    return 1;
}

int PresentationGetRunTime(lua_State* L)
{
    PresentationProperty(L, "runTime");
    CLuaContext* context = LuaBind::ContextOf(L);
    lua_pushnumber(L, context ? lua_Number(double(context->GetKernel().GetUpdateTime()) / 1000.0) : 0);
    return 1;
}

int PresentationGetScene(lua_State* L)
{
    CPresentation* self = PresentationProperty(L, "scene");
    LuaBind::PushElementOf(L, LuaBind::ContextOf(L), PresentationRoot(*self));
    return 1;
}

// getByID(number): the number names an element only when it is a whole handle value in
// the table's range; anything else (a fraction, a negative, a stale or unknown handle) is nil.
int PresentationGetByIdAs(lua_State* L, const char* function)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isnumber(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err), err, function);
    LuaBind::BoundSelf<CPresentation>(L, "CPresentation", function, "CLuaBindings::GetByID");
    const double number = lua_tonumber(L, 2);
    constexpr double kHandleLimit = 16777216.0;   // 2^24
    if (!(number >= 0 && number < kHandleLimit) || std::trunc(number) != number) {
        lua_pushnil(L);
        return 1;
    }
    LuaBind::PushElementOf(L, LuaBind::ContextOf(L), ElementRef(int32_t(number)));
    return 1;
}

int PresentationGetByID(lua_State* L) { return PresentationGetByIdAs(L, "getByID"); }
int PresentationGetById(lua_State* L) { return PresentationGetByIdAs(L, "getById"); }

// ---- Node members ---------------------------------------------------------------------------

CLuaObjectNode* NodeProperty(lua_State* L, const char* property)
{
    auto* self = LuaBind::PropertySelf<CLuaObjectElement>(L, property);
    auto* node = dynamic_cast<CLuaObjectNode*>(self);
    if (!node)
        luaL_error(L, "invalid 'self' in accessing variable '%s'", property);
    return node;
}

constexpr const char* kNodeVectorNames[CLuaObjectNode::kVectorCount] = {
    "position", "rotation", "scale", "pivot", "positionVelocity", "rotationVelocity"};

template <int Index>
int NodeGetVector(lua_State* L)
{
    NodeProperty(L, kNodeVectorNames[Index])->PushVector(Index);
    return 1;
}

// A whole value into the node's vector: the cached one takes it and writes it through.
// A vector does not fit a rotation, nor a rotation a vector.
template <int Index>
int NodeSetVector(lua_State* L)
{
    CLuaObjectNode* self = NodeProperty(L, kNodeVectorNames[Index]);
    tolua_Error err;
    const char* type = CLuaObjectNode::IsRotation(Index) ? "const CRotation" : "const CVector3";
    LuaBind::CheckAssignment(L, tolua_isusertype(L, 2, type, 0, &err) != 0, err);
    const auto* given = static_cast<const CVector3*>(tolua_tousertype(L, 2, nullptr));
    CVector3* cached = self->PushVector(Index);
    lua_pop(L, 1);
    if (cached && given)
        cached->Assign(*given);
    return 0;
}

template <bool Global>
int NodeGetTransform(lua_State* L)
{
    NodeProperty(L, Global ? "lastGlobalTransform" : "localTransform")->PushTransform(Global);
    return 1;
}

// calcBBox / calcBBoxSelf (min, max): the corners of the node's box, when it has one.
template <bool WithChildren>
int NodeCalcBBox(lua_State* L)
{
    const char* function = WithChildren ? "calcBBox" : "calcBBoxSelf";
    auto* minimum = LuaBind::TypedArgument<CVector3>(L, 2, "CVector3", function);
    auto* maximum = LuaBind::TypedArgument<CVector3>(L, 3, "CVector3", function);
    auto* self = LuaBind::BoundSelf<CLuaObjectElement>(L, "CLuaObjectNode", function, function);
    LuaBind::CheckNoMore(L, 4, function);
    if (!minimum)
        LuaBind::RaiseNilArgument(L, 1);
    if (!maximum)
        LuaBind::RaiseNilArgument(L, 2);
    CElement* element = self->Resolve();
    CBBox box;
    if (!element || !GetHierarchyBBox(*element, WithChildren, box))
        return 0;
    minimum->Assign(CVector3(box.minimum.x, box.minimum.y, box.minimum.z));
    maximum->Assign(CVector3(box.maximum.x, box.maximum.y, box.maximum.z));
    return 0;
}

template <int... I>
void RegisterNodeVectors(lua_State* L, std::integer_sequence<int, I...>)
{
    (tolua_variable(L, kNodeVectorNames[I], &NodeGetVector<I>, &NodeSetVector<I>), ...);
}

} // namespace

int ElementGetTimeContext(lua_State* L)
{
    auto* self = LuaBind::BoundSelf<CLuaObjectElement>(L, "CLuaObjectElement", "getTimeContext", "getTimeContext");
    LuaBind::CheckNoMore(L, 2, "getTimeContext");
    self->PushTimeContext();
    return 1;
}

void RegisterNodeMembers(lua_State* L)
{
    tolua_function(L, "calcBBox", &NodeCalcBBox<true>);
    tolua_function(L, "calcBBoxSelf", &NodeCalcBBox<false>);
    RegisterNodeVectors(L, std::make_integer_sequence<int, CLuaObjectNode::kVectorCount>{});
    tolua_variable(L, "lastGlobalTransform", &NodeGetTransform<true>, nullptr);
    tolua_variable(L, "localTransform", &NodeGetTransform<false>, nullptr);
}

void OpenPresentationBinding(lua_State* L)
{
    tolua_usertype(L, "CPresentation");
    tolua_usertype(L, "CElement");
    tolua_usertype(L, kSceneElementType);
    tolua_usertype(L, "CLuaObjectScene");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CPresentation", "CPresentation", "", nullptr);
    tolua_beginmodule(L, "CPresentation");
    tolua_variable(L, "root", &PresentationGetRoot, nullptr);
    tolua_function(L, "tostring", &PresentationToString);
    tolua_variable(L, "runTime", &PresentationGetRunTime, nullptr);
    tolua_variable(L, "scene", &PresentationGetScene, nullptr);
    tolua_function(L, "getByID", &PresentationGetByID);
    tolua_function(L, "getById", &PresentationGetById);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

void OpenSceneGraphBinding(lua_State* L)
{
    tolua_usertype(L, kSceneElementType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "akscenegraph", 0);
    tolua_beginmodule(L, "akscenegraph");
    tolua_function(L, "attach", &SceneGraphAttach);
    tolua_function(L, "detach", &SceneGraphDetach);
    tolua_function(L, "attachBefore", &SceneGraphAttachBefore);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

void OpenTimeContextBinding(lua_State* L)
{
    tolua_usertype(L, kTimeContextType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "TimeContext", kTimeContextType, "", &CollectTimeContext);
    tolua_beginmodule(L, "TimeContext");
    tolua_variable(L, "paused", &TimeGetPaused, nullptr);
    tolua_variable(L, "time", &TimeGetTime, nullptr);
    tolua_function(L, "tostring", &TimeToString);
    tolua_function(L, "play", &TimePlay);
    tolua_function(L, "pause", &TimePause);
    tolua_function(L, "goToTime", &TimeGoToTime);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

} // namespace Kivra
