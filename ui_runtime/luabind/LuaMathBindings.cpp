// The value classes scripts compute with: Vector, Rotation and Matrix. A
// vector or rotation a node handed out writes each change through to the
// node; one made by "new" or "copy" belongs to Lua alone.
#include "ui_runtime/luabind/LuaBindings.h"

#include "ui_runtime/luabind/LuaBindingSupport.h"
#include "ui_runtime/luabind/LuaObjectFactory.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Kivra {

namespace {

constexpr const char* kMathUnit = "Source/Framework/AKLuaBindings";
constexpr const char* kMatrixType = "CMatrix";

// Vector and Rotation share their operations under two distinct script types.
struct SVectorClass {
    using Type = CVector3;
    // Registering a type with tolua also makes its "const" form, and a plain value counts as a
    // const one too. Functions that only read ask for constType and take both; functions that
    // change the value ask for type, so a const object is refused.
    static constexpr const char* type = "CVector3";
    static constexpr const char* constType = "const CVector3";
    static constexpr const char* textPrefix = "Vector";
    static constexpr const char* toStringOperation = "CLuaBindings::VectorToString";
};
struct SRotationClass {
    using Type = CRotation;
    static constexpr const char* type = "CRotation";
    static constexpr const char* constType = "const CRotation";
    static constexpr const char* textPrefix = "Rotation";
    static constexpr const char* toStringOperation = "CLuaBindings::RotationToString";
};

float MathNumber(lua_State* L, int index) { return float(lua_tonumber(L, index)); }

// Checks numbers at the indexes [first, first + count) and nothing after them.
bool MathNumbersFit(lua_State* L, int first, int count, tolua_Error& err)
{
    // VectorSet passes first 2 and count 3: the indexes 2, 3 and 4 must hold numbers and index 5
    // must not exist. Strings that read as numbers pass as well, while an extra trailing nil
    // counts as an argument and fails. The mismatch is left in err for the caller.
    for (int i = first; i < first + count; ++i)
        if (!tolua_isnumber(L, i, 0, &err))
            return false;
    return tolua_isnoobj(L, first + count, &err) != 0;
}

// Makes a value and hands it to Lua, which releases it through the collector registered with the
// class. The constructor is given no w, so w is set afterwards; copies carry it over, while fresh
// values get 0.
template <class C>
void PushNewVector(lua_State* L, float x, float y, float z, float w, const char* function)
{
    auto* made = LuaObjectNew<typename C::Type>(C::type, kMathUnit, function, x, y, z);
    made->w = w;
    tolua_pushusertype_and_takeownership(L, made, C::type);
}

// ---- Vector and Rotation ----------------------------------------------------------------------

// Vector.new(Vector), else Vector.new(x, y, z), else Vector.new(); a nil argument fits none.
int VectorNew(lua_State* L)
{
    tolua_Error err;
    // nil is ruled out first because tolua's type check accepts it for a class type and the
    // pointer would then be null. Vector.new(1, 2) fails this test, fails the three-number test at
    // index 3 and ends as an error at the last check, which allows no argument at all.
    if (!lua_isnoneornil(L, 1) && tolua_isusertype(L, 1, "const CVector3", 0, &err) && tolua_isnoobj(L, 2, &err)) {
        const auto* other = static_cast<const CVector3*>(tolua_tousertype(L, 1, nullptr));
        PushNewVector<SVectorClass>(L, other->x, other->y, other->z, other->w, "new");
        return 1;
    }
    if (MathNumbersFit(L, 1, 3, err)) {
        PushNewVector<SVectorClass>(L, MathNumber(L, 1), MathNumber(L, 2), MathNumber(L, 3), 0, "new");
        return 1;
    }
    LuaBind::CheckArgument(L, tolua_isnoobj(L, 1, &err) != 0, err, "new");
    PushNewVector<SVectorClass>(L, 0, 0, 0, 0, "new");
    return 1;
}

int RotationNew(lua_State* L)
{
    LuaBind::CheckNoMore(L, 1, "new");
    PushNewVector<SRotationClass>(L, 0, 0, 0, 0, "new");
    return 1;
}

// Runs for == with the left object at index 1 and the right one at index 2. The shared functions
// read a rotation through a CVector3 pointer that tolua hands over as void, so a CRotation has to
// begin with its CVector3 part.
template <class C>
int VectorEq(lua_State* L)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isusertype(L, 2, C::constType, 0, &err) != 0, err, ".eq");
    const auto* self = LuaBind::BoundSelf<CVector3>(L, C::constType, ".eq", "operator==");
    LuaBind::CheckNoMore(L, 3, ".eq");
    const auto* other = static_cast<const CVector3*>(tolua_tousertype(L, 2, nullptr));
    // A nil argument passes the type check above and arrives as a null pointer, so it is caught
    // here before it is dereferenced. The same test recurs wherever nil is not ruled out earlier.
    if (!other)
        LuaBind::RaiseNilArgument(L, 1);
    lua_pushboolean(L, self->Equals(*other));
    return 1;
}

template <class C>
int VectorSet(lua_State* L)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, MathNumbersFit(L, 2, 3, err), err, "set");
    auto* self = LuaBind::BoundSelf<CVector3>(L, C::type, "set", "Set");
    self->Set(MathNumber(L, 2), MathNumber(L, 3), MathNumber(L, 4));
    // Returning the object itself lets calls be chained, as in v:set(1, 2, 3):scale(2), which
    // works on one object and makes no new one.
    lua_pushvalue(L, 1);
    return 1;
}

// setVector / setRotation: copies x, y and z of another value of the class.
template <class C>
int VectorSetFrom(lua_State* L, const char* function, const char* operation)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isusertype(L, 2, C::constType, 0, &err) != 0, err, function);
    auto* self = LuaBind::BoundSelf<CVector3>(L, C::type, function, operation);
    LuaBind::CheckNoMore(L, 3, function);
    const auto* other = static_cast<const CVector3*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        LuaBind::RaiseNilArgument(L, 1);
    self->Assign(*other);
    lua_pushvalue(L, 1);
    return 1;
}

int VectorSetVector(lua_State* L) { return VectorSetFrom<SVectorClass>(L, "setVector", "Set"); }
int RotationSetRotation(lua_State* L) { return VectorSetFrom<SRotationClass>(L, "setRotation", "SetRotation"); }

template <class C>
int VectorToString(lua_State* L)
{
    const auto* self = LuaBind::BoundSelf<CVector3>(L, C::constType, "tostring", C::toStringOperation);
    LuaBind::CheckNoMore(L, 2, "tostring");
    // lua_pushstring copies the text, so the next call can reuse this buffer, of which each class
    // has its own. The longest result is 50 characters: 10 for "Rotation: ", three numbers of up
    // to 12 such as -1.17549e-38, and 4 for the separators.
    static char text[80];
    std::snprintf(text, sizeof text, "%s: %1.6g, %1.6g, %1.6g", C::textPrefix, double(self->x), double(self->y),
                  double(self->z));
    lua_pushstring(L, text);
    return 1;
}

template <class C>
int VectorCopy(lua_State* L)
{
    const auto* self = LuaBind::BoundSelf<CVector3>(L, C::constType, "copy", "CLuaBindings::VectorCopy");
    LuaBind::CheckNoMore(L, 2, "copy");
    CLuaBindings::NotifyCopyDeprecated(L, "Vector:copy( )");   // rotations too
    PushNewVector<C>(L, self->x, self->y, self->z, self->w, "VectorCopy");
    return 1;
}

// The values index the two name tables in VectorCombine, so the order must stay the same in all
// three places: kCross is 2 and picks "cross" and "CrossProduct".
enum class EVectorOp { kAdd, kSubtract, kCross, kMinimize, kMaximize };

// The operations of one other value that change this one and return it.
template <class C, EVectorOp Op>
int VectorCombine(lua_State* L)
{
    static constexpr const char* kFunctions[] = {"add", "subtract", "cross", "minVector", "maxVector"};
    static constexpr const char* kOperations[] = {"CLuaBindings::VectorAdd", "CLuaBindings::VectorSubtract",
                                                  "CrossProduct", "Minimize", "Maximize"};
    const char* function = kFunctions[int(Op)];
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isusertype(L, 2, C::constType, 0, &err) != 0, err, function);
    auto* self = LuaBind::BoundSelf<CVector3>(L, C::type, function, kOperations[int(Op)]);
    LuaBind::CheckNoMore(L, 3, function);
    const auto* other = static_cast<const CVector3*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        LuaBind::RaiseNilArgument(L, 1);
    // Op is a template argument, so each registered function carries out a single operation. Both
    // pointers may name the same object, as in v:add(v).
    switch (Op) {
    case EVectorOp::kAdd: self->Add(*other); break;
    case EVectorOp::kSubtract: self->Subtract(*other); break;
    case EVectorOp::kCross: self->Cross(*other); break;
    case EVectorOp::kMinimize: self->Minimize(*other); break;
    case EVectorOp::kMaximize: self->Maximize(*other); break;
    }
    lua_pushvalue(L, 1);
    return 1;
}

template <class C>
int VectorScale(lua_State* L)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, MathNumbersFit(L, 2, 1, err), err, "scale");
    auto* self = LuaBind::BoundSelf<CVector3>(L, C::type, "scale", "CLuaBindings::VectorScale");
    self->Scale(MathNumber(L, 2));
    lua_pushvalue(L, 1);
    return 1;
}

template <class C>
int VectorEquals(lua_State* L)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isusertype(L, 2, C::constType, 0, &err) != 0, err, "equals");
    const auto* self = LuaBind::BoundSelf<CVector3>(L, C::constType, "equals", "CLuaBindings::VectorEquals");
    LuaBind::CheckNoMore(L, 3, "equals");
    const auto* other = static_cast<const CVector3*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        LuaBind::RaiseNilArgument(L, 1);
    lua_pushboolean(L, self->Equals(*other));
    return 1;
}

// The order must match both name tables in VectorMeasure: kDot is 2, which picks "dot" and
// "DotProduct".
enum class EVectorMeasure { kDistanceSquared, kDistance, kDot };

template <EVectorMeasure M>
int VectorMeasure(lua_State* L)
{
    static constexpr const char* kFunctions[] = {"distanceSquared", "distance", "dot"};
    static constexpr const char* kOperations[] = {"DistanceSquared", "Distance", "DotProduct"};
    const char* function = kFunctions[int(M)];
    const auto* other = LuaBind::TypedArgument<const CVector3>(L, 2, "const CVector3", function);
    const auto* self = LuaBind::BoundSelf<CVector3>(L, "const CVector3", function, kOperations[int(M)]);
    LuaBind::CheckNoMore(L, 3, function);
    if (!other)
        LuaBind::RaiseNilArgument(L, 1);
    switch (M) {
    case EVectorMeasure::kDistanceSquared: lua_pushnumber(L, self->DistanceSquared(*other)); break;
    case EVectorMeasure::kDistance: lua_pushnumber(L, self->Distance(*other)); break;
    case EVectorMeasure::kDot: lua_pushnumber(L, self->Dot(*other)); break;
    }
    return 1;
}

int VectorLengthSquared(lua_State* L)
{
    const auto* self = LuaBind::BoundSelf<CVector3>(L, "const CVector3", "lengthSquared", "LengthSquared");
    LuaBind::CheckNoMore(L, 2, "lengthSquared");
    lua_pushnumber(L, self->LengthSquared());
    return 1;
}

int VectorLength(lua_State* L)
{
    const auto* self = LuaBind::BoundSelf<CVector3>(L, "const CVector3", "length", "Length");
    LuaBind::CheckNoMore(L, 2, "length");
    lua_pushnumber(L, self->Length());
    return 1;
}

int VectorNormalize(lua_State* L)
{
    auto* self = LuaBind::BoundSelf<CVector3>(L, "CVector3", "normalize", "Normalize");
    LuaBind::CheckNoMore(L, 2, "normalize");
    self->Normalize();
    lua_pushvalue(L, 1);
    return 1;
}

int VectorLinear(lua_State* L)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isusertype(L, 2, "const CVector3", 0, &err) && tolua_isnumber(L, 3, 0, &err), err,
                           "linear");
    auto* self = LuaBind::BoundSelf<CVector3>(L, "CVector3", "linear", "InterpolateLinear");
    LuaBind::CheckNoMore(L, 4, "linear");
    const auto* other = static_cast<const CVector3*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        LuaBind::RaiseNilArgument(L, 1);
    self->InterpolateLinear(*other, MathNumber(L, 3));
    lua_pushvalue(L, 1);
    return 1;
}

int VectorTransform(lua_State* L)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isusertype(L, 2, "const CMatrix", 0, &err) && tolua_isboolean(L, 3, 1, &err), err,
                           "transform");
    auto* self = LuaBind::BoundSelf<CVector3>(L, "CVector3", "transform", "Transform");
    LuaBind::CheckNoMore(L, 4, "transform");
    const auto* matrix = static_cast<const CMatrix*>(tolua_tousertype(L, 2, nullptr));
    if (!matrix)
        LuaBind::RaiseNilArgument(L, 1);
    // A missing third argument means true, and the argument count tells it from a given one:
    // v:transform(m) passes true, v:transform(m, false) passes false, and v:transform(m, nil) has
    // three values on the stack, so it passes false too.
    self->Transform(*matrix, lua_gettop(L) < 3 || lua_toboolean(L, 3));
    lua_pushvalue(L, 1);
    return 1;
}

int RotationLookAt(lua_State* L)
{
    tolua_Error err;
    // The argument is a vector while self is a rotation, so the script type CVector3 must exist
    // even if only Rotation has been opened; BeginMathClass sees to that.
    LuaBind::CheckArgument(L, tolua_isusertype(L, 2, "const CVector3", 0, &err) != 0, err, "lookAt");
    auto* self = LuaBind::BoundSelf<CRotation>(L, "CRotation", "lookAt", "LookAt");
    LuaBind::CheckNoMore(L, 3, "lookAt");
    const auto* direction = static_cast<const CVector3*>(tolua_tousertype(L, 2, nullptr));
    if (!direction)
        LuaBind::RaiseNilArgument(L, 1);
    self->LookAt(*direction);
    lua_pushvalue(L, 1);
    return 1;
}

template <int Component>
int VectorGetComponent(lua_State* L)
{
    static constexpr const char* kNames[] = {"x", "y", "z"};
    const auto* self = LuaBind::PropertySelf<CVector3>(L, kNames[Component]);
    const float components[] = {self->x, self->y, self->z};
    lua_pushnumber(L, components[Component]);
    return 1;
}

template <int Component>
int VectorSetComponent(lua_State* L)
{
    static constexpr const char* kNames[] = {"x", "y", "z"};
    auto* self = LuaBind::PropertySelf<CVector3>(L, kNames[Component]);
    tolua_Error err;
    // For v.x = 5 tolua calls this with the object at index 1 and the new value at index 2. The
    // change goes through SetComponent instead of a plain write to the field, because a vector
    // that belongs to a node has to pass each change on to it.
    LuaBind::CheckAssignment(L, tolua_isnumber(L, 2, 0, &err) != 0, err);
    self->SetComponent(Component, MathNumber(L, 2));
    return 0;
}

// Registers what both classes have in common into the class table BeginMathClass left open, so it
// must run between that call and EndMathClass. The component accessors do not depend on C; one
// pair per component serves vectors and rotations alike.
template <class C>
void RegisterVectorShared(lua_State* L)
{
    tolua_function(L, "tostring", &VectorToString<C>);
    tolua_function(L, "add", &VectorCombine<C, EVectorOp::kAdd>);
    tolua_function(L, "subtract", &VectorCombine<C, EVectorOp::kSubtract>);
    tolua_function(L, "scale", &VectorScale<C>);
    tolua_function(L, "equals", &VectorEquals<C>);
    tolua_function(L, "copy", &VectorCopy<C>);
    tolua_variable(L, "x", &VectorGetComponent<0>, &VectorSetComponent<0>);
    tolua_variable(L, "y", &VectorGetComponent<1>, &VectorSetComponent<1>);
    tolua_variable(L, "z", &VectorGetComponent<2>, &VectorSetComponent<2>);
}

// ---- Matrix -----------------------------------------------------------------------------------

CMatrix* MatrixSelf(lua_State* L, bool isConst, const char* function, const char* operation)
{
    return LuaBind::BoundSelf<CMatrix>(L, isConst ? "const CMatrix" : kMatrixType, function, operation);
}

void PushNewMatrix(lua_State* L, const CMatrix& value, const char* function)
{
    // The value is copied into a new object that Lua owns, so the caller may pass a temporary, as
    // MatrixNew does, or a matrix owned elsewhere, as MatrixCopy does.
    auto* made = LuaObjectNew<CMatrix>("CMatrix", kMathUnit, function, value);
    tolua_pushusertype_and_takeownership(L, made, kMatrixType);
}

int MatrixNew(lua_State* L)
{
    LuaBind::CheckNoMore(L, 1, "new");
    PushNewMatrix(L, CMatrix{}, "new");
    return 1;
}

int MatrixIsIdentity(lua_State* L)
{
    const CMatrix* self = MatrixSelf(L, true, "isIdentity", "IsIdentity");
    LuaBind::CheckNoMore(L, 2, "isIdentity");
    lua_pushboolean(L, self->IsIdentity());
    return 1;
}

int MatrixMultiply(lua_State* L)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isusertype(L, 2, "const CMatrix", 0, &err) != 0, err, "multiply");
    CMatrix* self = MatrixSelf(L, false, "multiply", "MultiplyAffine");
    LuaBind::CheckNoMore(L, 3, "multiply");
    const auto* other = static_cast<const CMatrix*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        LuaBind::RaiseNilArgument(L, 1);
    self->MultiplyAffine(*other);
    lua_pushvalue(L, 1);
    return 1;
}

// One body for three functions that take no arguments. Operation and FunctionIndex are paired by
// hand at registration and must agree: &CMatrix::Invert goes with 2, which selects "invert" and
// its operation name.
template <void (CMatrix::*Operation)(), int FunctionIndex>
int MatrixInPlace(lua_State* L)
{
    static constexpr const char* kFunctions[] = {"transpose", "identity", "invert"};
    static constexpr const char* kOperations[] = {"Transpose", "Identity", "CLuaBindings::MatrixInvert"};
    CMatrix* self = MatrixSelf(L, false, kFunctions[FunctionIndex], kOperations[FunctionIndex]);
    LuaBind::CheckNoMore(L, 2, kFunctions[FunctionIndex]);
    (self->*Operation)();
    lua_pushvalue(L, 1);
    return 1;
}

int MatrixToString(lua_State* L)
{
    const CMatrix* self = MatrixSelf(L, true, "tostring", "CLuaBindings::MatrixToString");
    LuaBind::CheckNoMore(L, 2, "tostring");
    static char text[256];
    size_t used = size_t(std::snprintf(text, sizeof text, "Matrix:"));
    // snprintf returns the length it wanted to write, so used can pass 256 when the values are
    // large. The loop test then stops before the remaining size wraps around, and the text ends
    // cut short at 255 characters. An identity matrix takes 7 + 16 * 5 = 87 characters.
    for (int i = 0; i < 16 && used < sizeof text; ++i)
        used += size_t(std::snprintf(text + used, sizeof text - used, " %.2f", double(self->m[i / 4][i % 4])));
    lua_pushstring(L, text);
    return 1;
}

// set(16 numbers): the matrix, then the sixteen numbers.
int MatrixSetData(lua_State* L)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, MathNumbersFit(L, 2, 16, err), err, "set");
    CMatrix* self = MatrixSelf(L, false, "set", "CLuaBindings::MatrixSetData");
    for (int i = 0; i < 16; ++i)
        self->m[i / 4][i % 4] = MathNumber(L, 2 + i);
    lua_pushvalue(L, 1);
    // The results are read back from the matrix, so they are rounded to float: 0.1 comes back as
    // about 0.100000001. The seventeen pushes fit the 20 slots (LUA_MINSTACK) Lua grants a C
    // function beyond its arguments.
    for (int i = 0; i < 16; ++i)
        lua_pushnumber(L, self->m[i / 4][i % 4]);
    return 17;
}

// set(Matrix), registered after the sixteen-number form: anything else (nil too) goes there.
int MatrixSet(lua_State* L)
{
    tolua_Error err;
    // nil has to be turned away before the type check, which would accept it; that is why no null
    // test follows below. A call such as m:set(5) goes on to MatrixSetData and fails there for
    // want of a second number.
    if (lua_isnoneornil(L, 2) || !tolua_isusertype(L, 2, "const CMatrix", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return MatrixSetData(L);
    CMatrix* self = MatrixSelf(L, false, "set", "CLuaBindings::MatrixSet");
    *self = *static_cast<const CMatrix*>(tolua_tousertype(L, 2, nullptr));
    // This form returns nothing, where the number form returns seventeen values, so a call with a
    // matrix cannot be chained.
    return 0;
}

int MatrixSetMatrix(lua_State* L)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isusertype(L, 2, "const CMatrix", 0, &err) != 0, err, "setMatrix");
    CMatrix* self = MatrixSelf(L, false, "setMatrix", "CLuaBindings::MatrixSet");
    LuaBind::CheckNoMore(L, 3, "setMatrix");
    const auto* other = static_cast<const CMatrix*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        LuaBind::RaiseNilArgument(L, 1);
    *self = *other;
    return 0;
}

int MatrixCopy(lua_State* L)
{
    const CMatrix* self = MatrixSelf(L, true, "copy", "CLuaBindings::MatrixCopy");
    LuaBind::CheckNoMore(L, 2, "copy");
    CLuaBindings::NotifyCopyDeprecated(L, "Matrix:copy( )");
    PushNewMatrix(L, *self, "MatrixCopy");
    return 1;
}

// scale, translate, rotate (x, y, z): the matrix, then x, y and z.
template <void (CMatrix::*Operation)(float, float, float), int FunctionIndex>
int MatrixThreeNumbers(lua_State* L)
{
    static constexpr const char* kFunctions[] = {"scale", "translate", "rotate"};
    static constexpr const char* kOperations[] = {"CLuaBindings::MatrixScale", "CLuaBindings::MatrixTranslate",
                                                  "CLuaBindings::MatrixRotate"};
    const char* function = kFunctions[FunctionIndex];
    tolua_Error err;
    LuaBind::CheckArgument(L, MathNumbersFit(L, 2, 3, err), err, function);
    CMatrix* self = MatrixSelf(L, false, function, kOperations[FunctionIndex]);
    // The numbers are taken before anything is pushed and are returned after the matrix as floats.
    // "local a = m:scale(1, 2, 3)" keeps just the matrix, while print(m:scale(1, 2, 3)) gets four
    // values.
    const float x = MathNumber(L, 2), y = MathNumber(L, 3), z = MathNumber(L, 4);
    (self->*Operation)(x, y, z);
    lua_pushvalue(L, 1);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    lua_pushnumber(L, z);
    return 4;
}

int MatrixCompare(lua_State* L, const char* function, const char* operation)
{
    tolua_Error err;
    LuaBind::CheckArgument(L, tolua_isusertype(L, 2, "const CMatrix", 0, &err) != 0, err, function);
    const CMatrix* self = MatrixSelf(L, true, function, operation);
    LuaBind::CheckNoMore(L, 3, function);
    const auto* other = static_cast<const CMatrix*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        LuaBind::RaiseNilArgument(L, 1);
    lua_pushboolean(L, self->Equals(*other));
    return 1;
}

int MatrixEquals(lua_State* L) { return MatrixCompare(L, "equals", "CLuaBindings::MatrixEquals"); }
int MatrixEq(lua_State* L) { return MatrixCompare(L, ".eq", "operator=="); }

// The name at position i belongs to m[i / 4][i % 4], with both digits counted from 1: position 6
// is "_23" and stands for m[1][2]. The order must not change, since the accessors and their
// registration use the position as a template argument.
constexpr const char* kMatrixEntryNames[16] = {"_11", "_12", "_13", "_14", "_21", "_22", "_23", "_24",
                                               "_31", "_32", "_33", "_34", "_41", "_42", "_43", "_44"};

template <int Entry>
int MatrixGetEntry(lua_State* L)
{
    const CMatrix* self = LuaBind::PropertySelf<CMatrix>(L, kMatrixEntryNames[Entry]);
    lua_pushnumber(L, self->m[Entry / 4][Entry % 4]);
    return 1;
}

template <int Entry>
int MatrixSetEntry(lua_State* L)
{
    CMatrix* self = LuaBind::PropertySelf<CMatrix>(L, kMatrixEntryNames[Entry]);
    tolua_Error err;
    LuaBind::CheckAssignment(L, tolua_isnumber(L, 2, 0, &err) != 0, err);
    // The entry is written straight into m, unlike a vector's component, which goes through a
    // method: only vectors and rotations pass their changes on to a node.
    self->m[Entry / 4][Entry % 4] = MathNumber(L, 2);
    return 0;
}

// The fold makes one tolua_variable call per index, in rising order. The index is a template
// argument of both accessors, so a run-time loop could not choose them; the sequence 0 to 15 gives
// sixteen getters and sixteen setters.
template <int... E>
void RegisterMatrixEntries(lua_State* L, std::integer_sequence<int, E...>)
{
    (tolua_variable(L, kMatrixEntryNames[E], &MatrixGetEntry<E>, &MatrixSetEntry<E>), ...);
}

// Leaves two modules open, the global one and inside it the class table, so that the
// tolua_function calls that follow land in the class; EndMathClass must then close both. CMatrix
// and CVector3 are declared each time because transform and lookAt name a type of another class.
// The Open functions therefore do not depend on which of them ran first, and declaring a type
// again changes nothing.
void BeginMathClass(lua_State* L, const char* luaName, const char* type, lua_CFunction collector)
{
    tolua_usertype(L, type);
    tolua_usertype(L, kMatrixType);
    tolua_usertype(L, "CVector3");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, luaName, type, "", collector);
    tolua_beginmodule(L, luaName);
}

void EndMathClass(lua_State* L)
{
    tolua_endmodule(L);
    tolua_endmodule(L);
}

} // namespace

// Builds the global Vector class. Length, distance, dot, cross and interpolation are registered
// here and not in RegisterVectorShared, so a rotation does not have them.
void OpenVectorBinding(lua_State* L)
{
    BeginMathClass(L, "Vector", "CVector3", &CollectVector);
    tolua_function(L, "new", &VectorNew);
    tolua_function(L, ".eq", &VectorEq<SVectorClass>);
    tolua_function(L, "set", &VectorSet<SVectorClass>);
    tolua_function(L, "setVector", &VectorSetVector);
    tolua_function(L, "distanceSquared", &VectorMeasure<EVectorMeasure::kDistanceSquared>);
    tolua_function(L, "distance", &VectorMeasure<EVectorMeasure::kDistance>);
    tolua_function(L, "lengthSquared", &VectorLengthSquared);
    tolua_function(L, "length", &VectorLength);
    tolua_function(L, "dot", &VectorMeasure<EVectorMeasure::kDot>);
    tolua_function(L, "cross", &VectorCombine<SVectorClass, EVectorOp::kCross>);
    tolua_function(L, "normalize", &VectorNormalize);
    tolua_function(L, "minVector", &VectorCombine<SVectorClass, EVectorOp::kMinimize>);
    tolua_function(L, "maxVector", &VectorCombine<SVectorClass, EVectorOp::kMaximize>);
    tolua_function(L, "linear", &VectorLinear);
    tolua_function(L, "transform", &VectorTransform);
    RegisterVectorShared<SVectorClass>(L);
    EndMathClass(L);
}

void OpenRotationBinding(lua_State* L)
{
    // Rotations name the same collector as vectors, so CollectVector has to be able to release
    // objects created as CRotation.
    BeginMathClass(L, "Rotation", "CRotation", &CollectVector);
    tolua_function(L, "new", &RotationNew);
    tolua_function(L, ".eq", &VectorEq<SRotationClass>);
    tolua_function(L, "set", &VectorSet<SRotationClass>);
    tolua_function(L, "setRotation", &RotationSetRotation);
    tolua_function(L, "lookAt", &RotationLookAt);
    RegisterVectorShared<SRotationClass>(L);
    EndMathClass(L);
}

void OpenMatrixBinding(lua_State* L)
{
    BeginMathClass(L, "Matrix", kMatrixType, &CollectMatrix);
    tolua_function(L, "new", &MatrixNew);
    tolua_function(L, "isIdentity", &MatrixIsIdentity);
    tolua_function(L, "multiply", &MatrixMultiply);
    tolua_function(L, "transpose", &MatrixInPlace<&CMatrix::Transpose, 0>);
    tolua_function(L, "identity", &MatrixInPlace<&CMatrix::Identity, 1>);
    tolua_function(L, "tostring", &MatrixToString);
    tolua_function(L, "set", &MatrixSetData);
    // Both calls register "set" and the later one is what scripts reach, so the order matters:
    // MatrixSet handles a matrix itself and passes sixteen numbers on to MatrixSetData, which
    // takes no matrix.
    tolua_function(L, "set", &MatrixSet);
    tolua_function(L, "setMatrix", &MatrixSetMatrix);
    tolua_function(L, "copy", &MatrixCopy);
    tolua_function(L, "scale", &MatrixThreeNumbers<&CMatrix::Scale, 0>);
    tolua_function(L, "translate", &MatrixThreeNumbers<&CMatrix::Translate, 1>);
    tolua_function(L, "rotate", &MatrixThreeNumbers<&CMatrix::Rotate, 2>);
    tolua_function(L, "invert", &MatrixInPlace<&CMatrix::Invert, 2>);
    tolua_function(L, "equals", &MatrixEquals);
    tolua_function(L, ".eq", &MatrixEq);
    RegisterMatrixEntries(L, std::make_integer_sequence<int, 16>{});
    EndMathClass(L);
}

} // namespace Kivra
