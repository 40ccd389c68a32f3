// What scripts compute with and how they move the tree: vectors, rotations and
// matrices (with their write-through to nodes), time contexts, module
// akscenegraph, the presentation's members, and the conversions behind typed
// writes. Each table row is a script that leaves its answer in "r", or the
// error it must raise.
#include "ui_runtime/luabind/tests/LuaContextFixture.h"

#include "ui_runtime/kernel/SceneGraph.h"
#include "ui_runtime/luabind/LuaBindings.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace Kivra;
using ::testing::HasSubstr;

// Each row is run as one script, and its outcome is compared either with the global "r" or with
// the error text. The tests below feed such rows through a shared fixture, which also builds the
// elements the scripts act on and reads attributes back directly, so a write is checked from both
// sides. Rows of one test share one Lua state and run in order, so a later row may rely on globals
// and element changes left by an earlier one.
struct ScriptCase {
    const char* script;
    const char* expected;   // the text of "r"; with a leading '!' an error that must contain the rest
};

// Adds the row checks and a few element helpers to the script fixture it extends. Check handles
// one row, CheckAll a list of them in order.
class LuaSceneAndMath : public KivraTest::LuaObjectScriptTest {
public:
    void Check(const ScriptCase& c)
    {
        // Clears the answer of the previous row; otherwise a script that forgot to set "r" could
        // pass on a stale value.
        lua_pushnil(L());
        lua_setglobal(L(), "r");
        const std::string error = Run(c.script);
        // An error row ends here without looking at "r". The text after '!' needs only to occur
        // somewhere in the message, so the script position before it doesn't matter.
        if (c.expected[0] == '!') {
            EXPECT_THAT(error, HasSubstr(c.expected + 1)) << c.script;
            return;
        }
        EXPECT_EQ(error, "") << c.script;
        lua_getglobal(L(), "r");
        // Numbers are converted to text here, but a boolean, nil or userdata gives a null pointer
        // and reads as "(nil)", so rows wrap such answers in tostring. The pointer is valid only
        // while the value is on the stack, hence the pop at the very end.
        const char* text = lua_tostring(L(), -1);
        EXPECT_EQ(std::string(text ? text : "(nil)"), c.expected) << c.script;
        lua_pop(L(), 1);
    }
    void CheckAll(std::initializer_list<ScriptCase> cases)
    {
        for (const ScriptCase& c : cases)
            Check(c);
    }
    // Gives the node an identity transform: zero position and rotation, and scale one. The
    // expected coordinates in the tests then come only from what a test sets itself.
    CElement* MakeNode(const char* kind, CElement* parent = nullptr, const char* name = nullptr)
    {
        CElement* node = Make(kind, parent, name);
        node->SetVectorAttribute(Slot::Node::position, SVector3Value{0, 0, 0, 0});
        node->SetVectorAttribute(Slot::Node::rotation, SVector3Value{0, 0, 0, 0});
        node->SetVectorAttribute(Slot::Node::scale, SVector3Value{1, 1, 1, 0});
        return node;
    }
    // Reads the attribute from the element directly, past any vector object the script may hold.
    SVector3Value Vector(const CElement& element, AttributeId slot)
    {
        SVector3Value value;
        EXPECT_TRUE(element.ReadVectorAttribute(slot, value, true));
        return value;
    }
};

TEST_F(LuaSceneAndMath, VectorsAndRotationsComputeInPlace)
{
    // Methods such as add, subtract and scale change the vector and return it, which allows the
    // chained calls: (1,2,3) less (1,1,1) is (0,1,2), and scaled by 2 it is (0,2,4). For a and b
    // the dot product is 4 + 10 + 18 = 32 and the squared distance 9 + 9 + 9 = 27. Equality has a
    // tolerance that takes 0.00001 but not 0.01. The "+ 0" in the lookAt rows turns a negative
    // zero into a plain one, which would otherwise print as "-0.00000".
    CheckAll({
        {"r = Vector.new():tostring()", "Vector: 0, 0, 0"},
        {"r = Vector.new(Vector.new(1, 2.5, -3)):tostring()", "Vector: 1, 2.5, -3"},
        {"Vector.new(nil)", "!error in function 'new'."},
        {"Vector.new(1, 2)", "!error in function 'new'."},
        {"v = Vector.new(1, 2, 3) w = v:add(Vector.new(1, 1, 1)) r = tostring(rawequal(v, w)) .. ' ' .. v:tostring()",
         "true Vector: 2, 3, 4"},
        {"r = Vector.new(1, 2, 3):subtract(Vector.new(1, 1, 1)):scale(2):tostring()", "Vector: 0, 2, 4"},
        {"r = Vector.new(1, 0, 0):cross(Vector.new(0, 1, 0)):tostring()", "Vector: 0, 0, 1"},
        {"r = Vector.new(0, 0, 0):normalize():tostring()", "Vector: 0, 0, 0"},
        {"r = Vector.new(2, 0, 0):normalize():tostring()", "Vector: 1, 0, 0"},
        {"a = Vector.new(1, 5, 3) b = Vector.new(4, 2, 6) r = a:dot(b) .. ',' .. a:distanceSquared(b) .. ',' .. "
         "Vector.new(3, 4, 0):length() .. ',' .. Vector.new(3, 4, 0):lengthSquared()",
         "32,27,5,25"},
        {"r = Vector.new(1, 5, 3):minVector(Vector.new(4, 2, 6)):tostring() .. '|' .. "
         "Vector.new(1, 5, 3):maxVector(Vector.new(4, 2, 6)):tostring()",
         "Vector: 1, 2, 3|Vector: 4, 5, 6"},
        {"r = Vector.new(0, 0, 0):linear(Vector.new(2, 4, 8), 0.25):tostring()", "Vector: 0.5, 1, 2"},
        {"r = tostring(Vector.new(1, 2, 3) == Vector.new(1.00001, 2, 3)) .. tostring(Vector.new(1, 2, 3):equals(Vector.new(1.01, 2, 3)))",
         "truefalse"},
        {"q = Rotation.new():lookAt(Vector.new(0, 0, 1)) r = string.format('%.5f %.5f %.5f', q.x + 0, q.y + 0, q.z + 0)",
         "0.00000 0.00000 0.00000"},
        {"q = Rotation.new():lookAt(Vector.new(1, 0, 0)) r = string.format('%.5f %.5f %.5f', q.x + 0, q.y, q.z)",
         "0.00000 1.57080 0.00000"},
        {"q = Rotation.new() q:set(1, 2, 3) c = q:copy() q.x = 9 r = c:tostring() .. '|' .. q:tostring()",
         "Rotation: 1, 2, 3|Rotation: 9, 2, 3"},
        {"r = Rotation.new():add(Vector.new(1, 1, 1))", "!error in function 'add'."},
        {"Vector.new():add(nil)", "!argument #1 cannot be nil"},
        {"Vector.new():transform(nil)", "!argument #1 cannot be nil"},
        {"Rotation.new():lookAt(nil)", "!argument #1 cannot be nil"},
        {"Vector.new().x = 'east'", "!invalid type in variable assignment."},
        {"Vector.set(nil, 1, 2, 3)", "!invalid 'self' in function 'Set'"},
    });
    // Both copies send the one notice; a rotation's names the vector's method.
    observer.outputs.clear();
    Check({"Rotation.new():copy() Vector.new():copy() r = 'ok'", "ok"});
    // The lines below index the list, so a wrong count has to stop the test here.
    ASSERT_EQ(observer.outputs.size(), 2u);
    EXPECT_THAT(observer.outputs[0], HasSubstr("NOTICE: The method Vector:copy( ) is being deprecated."));
    EXPECT_EQ(observer.outputs[0], observer.outputs[1]);
}

TEST_F(LuaSceneAndMath, MatricesInvertScaleAndRotateAsAffineTransforms)
{
    // Translation sits in _41 to _43, so inverting a translation by (1,2,3) gives -1, -2, -3. A
    // matrix whose upper 3x3 part is all zero has no inverse and is left unchanged. After
    // transpose, _12 holds the old _21, which is 5, and _41 the old _14, which is 4. The scale and
    // translation in the multiply row are powers of two, so their inverses are exact in floating
    // point. With false as second argument, transform leaves the translation out, and (1,1,1)
    // stays as it is.
    CheckAll({
        {"r = tostring(Matrix.new():isIdentity())", "true"},
        {"m = Matrix.new() a, x, y, z = m:scale(2, 3, 4) r = tostring(rawequal(a, m)) .. x .. y .. z .. ',' .. m._11 .. "
         "m._22 .. m._33 .. m._44",
         "true234,2341"},
        {"m = Matrix.new() m:set(0,0,0,0, 0,0,0,0, 0,0,0,0, 5,6,7,1) m:invert() r = m:tostring()",
         "Matrix: 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 5.00 6.00 7.00 1.00"},
        {"m = Matrix.new() m:translate(1, 2, 3) m:invert() r = m._41 .. ',' .. m._42 .. ',' .. m._43 .. ',' .. "
         "tostring(m:equals(Matrix.new()))",
         "-1,-2,-3,false"},
        {"m = Matrix.new() m:scale(2, 4, 8) m:translate(2, 4, 8) n = m:copy() n:invert() m:multiply(n) "
         "r = tostring(m:isIdentity())",
         "true"},
        {"m = Matrix.new() m:set(1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16) m:transpose() r = m._12 .. ',' .. m._41",
         "5,4"},
        {"m = Matrix.new() r = select('#', m:set(1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1)) .. ',' .. select('#', m:set(Matrix.new()))",
         "17,0"},
        {"m = Matrix.new() m:translate(3, 0, 0) v = Vector.new(1, 1, 1) v:transform(m) w = Vector.new(1, 1, 1) "
         "w:transform(m, false) r = v:tostring() .. '|' .. w:tostring()",
         "Vector: 4, 1, 1|Vector: 1, 1, 1"},
        {"Matrix.new():set(nil)", "!error in function 'set'."},
        {"Matrix.new():setMatrix(nil)", "!argument #1 cannot be nil"},
        {"Matrix.new():multiply(nil)", "!argument #1 cannot be nil"},
        {"Matrix.new()._23 = {}", "!invalid type in variable assignment."},
    });
}

TEST_F(LuaSceneAndMath, NodeVectorsWriteThroughAndTransformsAreCopies)
{
    CElement* group = MakeNode("group");
    CElement* node = MakeNode("group", group);   // a plain "node" kind gets an element object
    CElement* text = MakeNode("text", group);
    // Everything below the group is shifted by 10 in x, which the global transform and the
    // bounding box rows depend on.
    group->SetVectorAttribute(Slot::Node::position, SVector3Value{10, 0, 0, 0});
    // The text box starts at its origin in x and is centred in y, so a 4 by 2 box under the group
    // spans 10 to 14 and -1 to 1.
    text->SetFloatAttribute(Slot::Text::boxwidth, 4);
    text->SetFloatAttribute(Slot::Text::boxheight, 2);
    Bind("g", group->GetElementID());
    Bind("n", node->GetElementID());
    Bind("t", text->GetElementID());
    // The second row puts n at (1,2,3), and the transform rows build on that: the global x is 10 +
    // 1 = 11. Writing 99 into a fetched localTransform changes only that copy, so the next read
    // still gives 1. A group has no extent of its own, so calcBBoxSelf leaves both vectors at 7.
    CheckAll({
        {"n.position.x = 5 r = tostring(rawequal(n.position, n.position))", "true"},
        {"n.position = Vector.new(1, 2, 3) r = n.position:tostring()", "Vector: 1, 2, 3"},
        {"n.rotation = Vector.new(1, 2, 3)", "!invalid type in variable assignment."},
        {"n.position = Rotation.new()", "!invalid type in variable assignment."},
        {"n.rotation:set(0, math.pi / 2, 0) m = Matrix.new() m:rotate(0, math.pi / 2, 0) m:translate(1, 2, 3) "
         "r = tostring(m:equals(n.localTransform))",
         "true"},
        {"m = n.lastGlobalTransform r = string.format('%.0f %.0f %.0f', m._41, m._42, m._43)", "11 2 3"},
        {"m = n.localTransform m._41 = 99 r = n.localTransform._41", "1"},
        {"lo, hi = Vector.new(7, 7, 7), Vector.new(7, 7, 7) g:calcBBoxSelf(lo, hi) r = lo:tostring()", "Vector: 7, 7, 7"},
        {"lo, hi = Vector.new(), Vector.new() g:calcBBox(lo, hi) r = lo:tostring() .. '|' .. hi:tostring()",
         "Vector: 10, -1, 0|Vector: 14, 1, 0"},
        {"g:calcBBox(nil, Vector.new())", "!argument #1 cannot be nil"},
        {"g:calcBBox(Vector.new(), nil)", "!argument #2 cannot be nil"},
    });
    // The script's rotation:set has to arrive in the element's attribute. The attribute holds
    // floats, so the expected value is narrowed before the exact comparison.
    EXPECT_EQ(Vector(*node, Slot::Node::rotation).y, float(M_PI / 2));

    // A cached vector tells its node of every change, normalizing a zero vector too.
    Check({"p = n.position p:set(0, 0, 0) r = p:tostring()", "Vector: 0, 0, 0"});
    // Makes element and cached vector differ on purpose: the node now has 4, while p still holds
    // zeros.
    node->SetVectorAttribute(Slot::Node::position, SVector3Value{4, 4, 4, 0});   // p is not refreshed
    Check({"p:normalize() r = 'normalized'", "normalized"});
    // Normalizing left p at zero, yet the 4 is gone, so p wrote its value out even though that
    // value had not changed.
    EXPECT_EQ(Vector(*node, Slot::Node::position).x, 0.0f);

    // Without the attribute the property is nil and a write does nothing.
    node->RemoveAttribute(Slot::Node::pivot, -1);
    Check({"n.pivot = Vector.new(1, 1, 1) r = tostring(n.pivot)", "nil"});
    // The assignment must not create the missing attribute behind the script's back.
    EXPECT_FALSE(node->HasAttribute(Slot::Node::pivot, true));
}

TEST_F(LuaSceneAndMath, TimeContextsGovernByTheNearestClock)
{
    // Three cases of finding a clock: the scene has its own, inner is governed by the component
    // above it, and loose has no parent and falls back to the presentation's root.
    CElement* scene = MakeNode("scene", nullptr, "Main");
    p->SetRootElement(scene->GetElementID());
    CElement* component = MakeNode("component", scene);
    CElement* inner = MakeNode("node", component);
    CElement* loose = MakeNode("node");
    Bind("s", scene->GetElementID());
    Bind("inner", inner->GetElementID());
    Bind("loose", loose->GetElementID());
    // The time is given in seconds and stored in whole milliseconds: 1.2345 is 1234.5 milliseconds
    // and ends up as 1234, while the script gets its own number back.
    Check({"r = s:getTimeContext():goToTime(1.2345)", "1.2345"});
    int32_t reset = 0;
    ASSERT_TRUE(scene->ReadInt32Attribute(Slot::TimeContext::resettime, reset, true));
    EXPECT_EQ(reset, 1234);
    CheckAll({
        {"r = tostring(rawequal(s:getTimeContext(), s:getTimeContext()))", "true"},
        {"tc = inner:getTimeContext() tc:pause() r = tostring(tc.paused)", "true"},
        {"inner:getTimeContext():play() r = tostring(inner:getTimeContext().paused)", "false"},
        {"loose:getTimeContext():goToTime(2) r = 'moved'", "moved"},
        {"s:getTimeContext():goToTime('soon')", "!error in function 'goToTime'."},
        {"s:getTimeContext():goToTime(1e30) r = 'refused'", "refused"},
    });
    ASSERT_TRUE(scene->ReadInt32Attribute(Slot::TimeContext::resettime, reset, true));
    EXPECT_EQ(reset, 2000);   // the loose node fell back to the root; 1e30 moved nothing
    // Inner's pause and play acted on the component, the nearest clock above it; the play came
    // last, so the component must be running.
    EXPECT_FALSE(IsPaused(*component));

    // Time and pause are set on the element itself here, to show that a time context reads the
    // current attributes and keeps no copy: 2500 milliseconds reads as 2.5.
    scene->SetInt32Attribute(Slot::TimeContext::time, 2500);
    Pause(*scene);
    Check({"r = s:getTimeContext():tostring() .. ' ' .. s:getTimeContext().time", "TimeContext: time: 2.500, paused: TRUE 2.5"});

    // A time context kept past its elements reads nothing and moves nothing.
    Check({"kept = inner:getTimeContext() inner = nil r = 'kept'", "kept"});
    // The script has dropped inner by now and holds only the time context, which must cope with
    // its elements being gone.
    kernel.GetElementHub().DeleteElement(component);
    // Collected twice because Lua frees a userdata that has a finalizer only in the cycle after
    // the finalizer has run.
    Check({"collectgarbage() collectgarbage() kept:play() kept:goToTime(3) r = kept:tostring()",
           "TimeContext: time: 0.000, paused: FALSE"});
}

TEST_F(LuaSceneAndMath, SceneGraphFunctionsMoveChildrenOnlyWhereTheyBelong)
{
    // Two separate parents are needed: a, whose children are moved about, and other, whose child
    // stranger serves as a reference that doesn't belong to a.
    CElement* a = MakeNode("group");
    CElement* b = MakeNode("node");
    CElement* c = MakeNode("node");
    CElement* other = MakeNode("group");
    CElement* stranger = MakeNode("node", other);
    Bind("a", a->GetElementID());
    Bind("b", b->GetElementID());
    Bind("c", c->GetElementID());
    Bind("other", other->GetElementID());
    Bind("stranger", stranger->GetElementID());
    // The rows follow the children of a step by step: b is attached, c goes before it, which makes
    // two, detaching b from other does nothing because b belongs to a, then c is detached, leaving
    // one. With a nil reference attachBefore appends, so c comes back at index 2, as indices start
    // at 1. Argument numbers in the messages are one higher than the script's own count: a nil
    // first argument is reported as #2.
    CheckAll({
        {"akscenegraph.attach(a, b) r = tostring(rawequal(b.parent, a))", "true"},
        {"akscenegraph.attachBefore(a, c, b) r = tostring(rawequal(a:getChildByIndex(1), c)) .. a:getNumChildren()", "true2"},
        {"akscenegraph.detach(other, b) r = tostring(rawequal(b.parent, a))", "true"},
        {"akscenegraph.detach(a, c) r = tostring(c.parent) .. a:getNumChildren()", "nil1"},
        {"akscenegraph.attachBefore(a, c, nil) r = tostring(rawequal(a:getChildByIndex(2), c))", "true"},
        {"akscenegraph.attachBefore(a, c, stranger)", "!:1: Reference child does not belong to this node."},
        {"akscenegraph.attach(nil, b)", "!argument #2 cannot be nil"},
        {"akscenegraph.detach(a, nil)", "!argument #3 cannot be nil"},
        {"akscenegraph.attach(a, 5)", "!error in function 'attach'."},
    });
    // The refused attachBefore must not have moved the reference child either.
    EXPECT_EQ(stranger->GetParentRef(), other->GetElementID());
}

TEST_F(LuaSceneAndMath, ThePresentationFindsElementsOnlyByLiveHandles)
{
    CElement* scene = MakeNode("scene", nullptr, "Main");
    p->SetRootElement(scene->GetElementID());
    CElement* gone = MakeNode("node", scene);
    Bind("s", scene->GetElementID());
    // The handle is saved as a plain number before the element is deleted, so the script can ask
    // for an id that was once valid.
    lua_pushnumber(L(), lua_Number(HandleValue(gone->GetElementID())));
    lua_setglobal(L(), "goneId");
    kernel.GetElementHub().DeleteElement(gone);
    // A number that names no live element gives nil and no error: the deleted id, a fraction, a
    // negative value, 1e30, not-a-number and 2^24. Only an argument of the wrong type raises.
    CheckAll({
        {"r = Presentation:tostring()", "Presentation"},
        {"r = tostring(rawequal(Presentation.scene, s)) .. tostring(rawequal(Presentation:getByID(s.id), s)) .. "
         "tostring(rawequal(Presentation:getById(s.id), s))",
         "truetruetrue"},
        {"r = type(Presentation.root)", "userdata"},
        {"r = tostring(Presentation:getByID(goneId))", "nil"},
        {"r = tostring(Presentation:getByID(s.id + 0.5)) .. tostring(Presentation:getByID(-1)) .. "
         "tostring(Presentation:getByID(1e30)) .. tostring(Presentation:getByID(0/0)) .. tostring(Presentation:getByID(2^24))",
         "nilnilnilnilnil"},
        {"Presentation:getByID('x')", "!error in function 'getByID'."},
    });
    // The run time is zero until the presentation is updated; the expected 0.016 depends on the
    // time step the fixture's Update takes.
    Update();
    Check({"r = Presentation.runTime", "0.016"});
}

TEST_F(LuaSceneAndMath, ConversionsPushTheAttributeTypesValue)
{
    struct Case {
        int (*push)(lua_State*, double, uint32_t);
        double value;
        uint32_t type;
        const char* expected;   // tostring of what was pushed; null: nothing
    };
    // Neither lambda captures anything, so both convert to the plain function pointer in Case. The
    // boolean one turns the double into a bool first, so one table can serve both conversions.
    const auto asFloat = [](lua_State* L, double v, uint32_t t) { return CLuaBindings::PushFloatAs(L, v, t); };
    const auto asBool = [](lua_State* L, double v, uint32_t t) { return CLuaBindings::PushBoolAs(L, v != 0, t); };
    // Conversion to an integer rounds halves upwards: 2.5 becomes 3 and -2.5 becomes -2. A null
    // expectation marks a target type for which the conversion pushes nothing.
    const Case cases[] = {
        {asFloat, 2.5, INT32, "3"},      {asFloat, -2.5, INT32, "-2"},   {asFloat, 0, BOOLEAN, "false"},
        {asFloat, 0.25, STRING, "0.25"}, {asFloat, 7, FLOAT, "7"},       {asFloat, 1, UINT8, nullptr},
        {asBool, 1, STRING, "true"},     {asBool, 0, FLOAT, "0"},        {asBool, 1, INT32, "1"},
        {asBool, 1, VECTOR3, nullptr},
    };
    for (const Case& c : cases) {
        const int top = lua_gettop(L());
        const int result = c.push(L(), c.value, c.type);
        // An unsupported type must return 0 and leave the stack at its old height, or callers
        // would take some other value for the result.
        if (!c.expected) {
            EXPECT_EQ(result, 0) << c.value;
            EXPECT_EQ(lua_gettop(L()), top);
            continue;
        }
        // On success the return value is the stack index of the pushed value, not a count.
        EXPECT_EQ(result, top + 1);
        lua_getglobal(L(), "tostring");
        // The function now lies on top, so the value to convert is one below it, at -2.
        lua_pushvalue(L(), -2);
        lua_call(L(), 1, 1);
        EXPECT_STREQ(lua_tostring(L(), -1), c.expected) << c.value << " as " << c.type;
        // Drops the converted value and its text together, so each case starts from the same
        // height.
        lua_settop(L(), top);
    }
    for (const char* text : {"12.7", "12.7x"}) {
        ASSERT_NE(CLuaBindings::PushStringAs(L(), text, INT32), 0);
        // The character at index 4 tells the texts apart: "12.7" ends there and rounds to 13,
        // while "12.7x" has a letter there. Trailing characters make the whole conversion 0, not
        // 12.
        EXPECT_EQ(lua_tonumber(L(), -1), text[4] ? 0.0f : 13.0f) << text;
        lua_pop(L(), 1);
    }
}

TEST_F(LuaSceneAndMath, ValuesKeptPastTheirElementsStaySafe)
{
    CElement* node = MakeNode("model");
    CElement* child = MakeNode("text", node);
    child->SetColorAttribute(Slot::Text::textcolor, SColorValue{1, 2, 3, 4});
    Bind("n", node->GetElementID());
    Bind("c", child->GetElementID());
    lua_pushnumber(L(), lua_Number(HandleValue(node->GetElementID())));
    lua_setglobal(L(), "oldId");
    // Takes hold of one object of each kind while the elements are alive: two vectors, a matrix, a
    // time context and a colour.
    Check({"pos, rot, m, tc = n.position, n.rotation, n.localTransform, n:getTimeContext() col = c.textColor r = 'held'",
           "held"});
    // The child goes first, while its parent still exists.
    kernel.GetElementHub().DeleteElement(child);
    kernel.GetElementHub().DeleteElement(node);
    // Properties of a dead element read nil and writes to it are ignored, but the held objects go
    // on working on their own values: pos becomes (3,0,0) and normalizes to (1,0,0). The long text
    // is 1 from the identity matrix, 3 from rot.z, and 255 because a colour channel of 300 is
    // capped. The last row tries 4097 ids up to 16789504 and only has to finish without an error.
    CheckAll({
        {"r = tostring(n.position) .. tostring(n.localTransform) .. tostring(c.rotation)", "nilnilnil"},
        {"n.position = Vector.new(1, 1, 1) pos.x = 3 rot:set(1, 2, 3) pos:normalize() r = pos:tostring()",
         "Vector: 1, 0, 0"},
        {"lo, hi = Vector.new(), Vector.new() n:calcBBox(lo, hi) c:calcBBoxSelf(lo, hi) r = lo:tostring()",
         "Vector: 0, 0, 0"},
        {"n = nil c = nil collectgarbage() collectgarbage() m:invert() tc:pause() col.r = 300 "
         "r = m._11 .. rot.z .. col.r .. tc:tostring()",
         "13255TimeContext: time: 0.000, paused: FALSE"},
        {"r = tostring(Presentation:getByID(oldId))", "nil"},
        {"for i = 0, 4096 do Presentation:getByID(i * 4099) end r = 'looked'", "looked"},
    });
}

} // namespace
