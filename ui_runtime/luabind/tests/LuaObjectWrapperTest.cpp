// The element objects scripts see: one userdata per element, the class by
// the element's kind, event objects held weakly, custom properties (attribute,
// child by name, handlers assigned as functions), typed writes, script-made
// events, and objects whose element has gone.
#include "ui_runtime/luabind/tests/LuaContextFixture.h"

#include "ui_runtime/kernel/ElementKinds.h"

#include <gmock/gmock.h>

namespace {

using namespace Kivra;
using KivraTest::LuaContextTest;
using ::testing::HasSubstr;

using LuaObjectWrapper = KivraTest::LuaObjectScriptTest;

// Each element is pushed twice. The second push must find the object made by the first, so that
// scripts can compare elements by identity and use them as table keys. Kinds without a class of
// their own, such as video or scriptbuffer, get the general element class.
TEST_F(LuaObjectWrapper, OneUserdataPerElementOfTheClassItsKindChooses)
{
    struct Case {
        const char* kind;
        const char* typeName;
    };
    const Case cases[] = {
        {"scene", "CLuaObjectNode"},   {"camera", "CLuaObjectNode"},       {"behavior", "CLuaObjectNode"},
        {"group", "CLuaObjectNode"},   {"model", "CLuaObjectModel"},       {"text", "CLuaObjectText"},
        {"image", "CLuaObjectImage"},  {"material", "CLuaObjectMaterial"}, {"imagebase", "CLuaObjectElement"},
        {"video", "CLuaObjectElement"}, {"scriptbuffer", "CLuaObjectElement"},
    };
    for (const Case& c : cases) {
        const ElementRef element = Make(c.kind)->GetElementID();
        context.PushElementObject(element);
        context.PushElementObject(element);
        // A raw comparison skips the __eq metamethod, so it proves that both stack entries are one
        // userdata and not two wrappers that merely compare equal.
        EXPECT_TRUE(lua_rawequal(L(), -1, -2)) << c.kind;
        EXPECT_STREQ(tolua_typename(L(), -1), c.typeName) << c.kind;
        lua_pop(L(), 2);
    }
    // The script sees the same: equal wrappers, and the type name of the kind.
    CElement* scene = Make("scene", nullptr, "Main");
    Bind("a", scene->GetElementID());
    Bind("b", scene->GetElementID());
    // The helper returns the error text, so an empty string means that the script ran to its end.
    EXPECT_EQ(Run("same = rawequal(a, b) and a == b kind = a.type"), "");
    EXPECT_EQ(GlobalText("kind"), "scene");
    lua_getglobal(L(), "same");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_pop(L(), 1);
}

// The event is not delivered in this test, so its element outlives the first object and a second
// one can be made for it. While a script holds the object, pushing the event again must give the
// same userdata.
TEST_F(LuaObjectWrapper, AnEventObjectIsTheSameWhileHeldAndNewAfterItWasCollected)
{
    const ElementRef event = Fire(Node(), "custom");
    Bind("held", event);
    context.PushElementObject(event);
    lua_getglobal(L(), "held");
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    lua_pop(L(), 2);

    // The weak-keyed table observes the object without keeping it alive. Two collections are
    // needed: a userdata with a finalizer is first finalized, and it leaves a weak key only in a
    // later cycle. If the factory held a strong reference, the entry would survive both.
    EXPECT_EQ(Run("watch = setmetatable({}, {__mode = 'k'}) watch[held] = true held = nil collectgarbage() "
                  "collectgarbage() gone = next(watch) == nil"),
              "");
    lua_getglobal(L(), "gone");
    EXPECT_TRUE(lua_toboolean(L(), -1));   // the factory did not keep it
    lua_pop(L(), 1);

    Bind("again", event);
    EXPECT_EQ(Run("n = again.name"), "");
    EXPECT_EQ(GlobalText("n"), "custom");
}

// Three nodes cover the order of the lookup. The first has both an attribute and a child named
// title, and the attribute "Chapter" wins; the second has just the child and gives that child's
// own object; the third has neither and gives nil.
TEST_F(LuaObjectWrapper, ACustomPropertyIsTheAttributeElseTheChildOfThatNameElseNil)
{
    CElement* withAttribute = Make("node");
    withAttribute->SetStringAttribute(HashAttributeName("title"), "Chapter");
    Make("node", withAttribute, "title");
    CElement* withChild = Make("node");
    CElement* child = Make("text", withChild, "title");
    Bind("a", withAttribute->GetElementID());
    Bind("b", withChild->GetElementID());
    Bind("c", Make("node")->GetElementID());
    Bind("child", child->GetElementID());
    EXPECT_EQ(Run("ta = a.title tb = rawequal(b.title, child) tc = c.title == nil"), "");
    EXPECT_EQ(GlobalText("ta"), "Chapter");
    for (const char* name : {"tb", "tc"}) {
        lua_getglobal(L(), name);
        EXPECT_TRUE(lua_toboolean(L(), -1)) << name;
        lua_pop(L(), 1);
    }
}

TEST_F(LuaObjectWrapper, AFunctionAssignedToAPropertyHandlesTheEventOfThatName)
{
    CElement* node = Make("node");
    // The node starts with a text attribute of the event's name, so the last check can show that
    // assigning nil removes the attribute as well as the handler.
    node->SetStringAttribute(HashAttributeName("onPing"), "text");
    Bind("n", node->GetElementID());
    EXPECT_EQ(Run("n.onPing = function() log = (log or '') .. 'first;' end"), "");
    Fire(node->GetElementID(), "onPing");
    Update();
    // This handler appends to log without a fallback, which works because the first one has
    // already set it. If both were still registered, the second firing would add "first;" once
    // more.
    EXPECT_EQ(Run("n.onPing = function() log = log .. 'second;' end"), "");
    Fire(node->GetElementID(), "onPing");
    Update();
    EXPECT_EQ(GlobalText("log"), "first;second;");   // the second replaced the first
    EXPECT_EQ(Run("n.onPing = nil"), "");
    Fire(node->GetElementID(), "onPing");
    Update();
    EXPECT_EQ(GlobalText("log"), "first;second;");
    EXPECT_FALSE(node->HasAttribute(HashAttributeName("onPing"), true));   // nil cleared the attribute too
}

// A typed write converts to the named type: '12.7' as long is rounded to 13, not cut to 12; 0 as
// boolean becomes false, although a Lua condition takes 0 as true; 2.5 as string becomes "2.5". A
// write without a type picks the attribute's type from the value.
TEST_F(LuaObjectWrapper, TypedAndPlainWritesConvertOrRefuseTheValue)
{
    CElement* node = Make("node");
    Bind("n", node->GetElementID());
    EXPECT_EQ(Run("n:setAsType('count', '12.7', 'long') n:setAsType('flag', 0, 'boolean') "
                  "n:setAsType('label', 2.5, 'string') n:set('width', 3.25) n.word = 'hi'"),
              "");
    // The starting values differ from the expected ones, so a read that left its output untouched
    // would be noticed.
    int32_t count = 0;
    bool flag = true;
    float width = 0;
    EXPECT_TRUE(node->ReadInt32Attribute(HashAttributeName("count"), count, true));
    EXPECT_EQ(count, 13);
    EXPECT_TRUE(node->ReadBoolAttribute(HashAttributeName("flag"), flag, true));
    EXPECT_FALSE(flag);
    EXPECT_STREQ(node->GetStringAttribute(HashAttributeName("label"), nullptr, true)->c_str(), "2.5");
    EXPECT_TRUE(node->ReadFloatAttribute(HashAttributeName("width"), width, true));
    EXPECT_EQ(width, 3.25f);
    EXPECT_STREQ(node->GetStringAttribute(HashAttributeName("word"), nullptr, true)->c_str(), "hi");

    struct Case {
        const char* script;
        const char* error;
    };
    // The type name must be one that is known: 'int' is refused although 'long' is accepted. A
    // table as the value or as the property name gives the same message. An element object is
    // refused as a value both through set and through plain assignment.
    const Case refused[] = {
        {"n:setAsType('count', 1, 'int')", "Unsupported type string"},
        {"n:setAsType('count', {}, 'long')", "Unsupported type string"},
        {"n:set({}, 1)", "Unsupported type string"},
        {"n:set('other', n)", "Value should be a number or a string"},
        {"n.other = n", "Value should be a number or a string"},
        {"n:get({})", "Unsupported type string"},
    };
    for (const Case& c : refused)
        EXPECT_THAT(Run(c.script), HasSubstr(c.error)) << c.script;
}

// Children are counted from 1, as Lua lists are: with two children, index 2 is the last, and 0 and
// 3 both give nil without an error.
TEST_F(LuaObjectWrapper, ChildrenTextsAndEventsReadAsScriptsExpect)
{
    CElement* scene = Make("scene", nullptr, "Main");
    Make("node", scene, "one");
    Make("node", scene, "two");
    CElement* buffer = Make("scriptbuffer");
    Bind("s", scene->GetElementID());
    Bind("buffer", buffer->GetElementID());
    EXPECT_EQ(Run("count = s:getNumChildren() zero = s:getChildByIndex(0) == nil "
                  "past = s:getChildByIndex(3) == nil second = s:getChildByIndex(2).get(s:getChildByIndex(2), 'name') "
                  "up = rawequal(s:getChildByIndex(1).parent, s) text = s:tostring() btext = buffer:tostring()"),
              "");
    EXPECT_EQ(Global("count"), 2);
    EXPECT_EQ(GlobalText("second"), "two");
    for (const char* name : {"zero", "past", "up"}) {
        lua_getglobal(L(), name);
        EXPECT_TRUE(lua_toboolean(L(), -1)) << name;
        lua_pop(L(), 1);
    }
    char expected[64];
    // The text is the kind, the name and the element number in hexadecimal. An element without a
    // name leaves that place blank, as the script buffer below shows.
    std::snprintf(expected, sizeof expected, "scene: Main(%x)", uint32_t(scene->GetElementID()));
    EXPECT_EQ(GlobalText("text"), expected);
    std::snprintf(expected, sizeof expected, "scriptbuffer: (%x)", uint32_t(buffer->GetElementID()));
    EXPECT_EQ(GlobalText("btext"), expected);

    // A script-made event: its name written as nil is empty, and it goes with its object.
    const uint32_t elements = kernel.GetElementHub().GetElementCount();
    // Making the event adds one element to the hub. The script's variable e is what holds the
    // object, so setting it to nil and collecting brings the count back to where it was.
    EXPECT_EQ(Run("e = Event.new('made', 'cls') e.name = nil named = e.name notarget = e.target == nil"), "");
    EXPECT_EQ(kernel.GetElementHub().GetElementCount(), elements + 1);
    EXPECT_EQ(GlobalText("named"), "");
    EXPECT_EQ(Run("e = nil collectgarbage()"), "");
    EXPECT_EQ(kernel.GetElementHub().GetElementCount(), elements);
}

// The script still holds its object after the host deleted the element. Reads must give nil, the
// child count 0 and the text an empty string, and the writes must pass without an error, so one
// script can go through all of them in a row.
TEST_F(LuaObjectWrapper, AnObjectWhoseElementWentAnswersNilAndIgnoresWrites)
{
    CElement* node = Make("node", nullptr);
    // The node is given a child and a title before it goes, so the 0 and the nil below come from
    // the missing element and not from a node that was empty anyway.
    Make("node", node, "child");
    node->SetStringAttribute(HashAttributeName("title"), "x");
    // The number has to be taken while the element exists, because the pointer is not usable after
    // the deletion.
    const ElementRef gone = node->GetElementID();
    Bind("n", gone);
    kernel.GetElementHub().DeleteElement(node);
    EXPECT_EQ(Run("t = n.title k = n.type c = n:getNumChildren() n.title = 'y' n.opacity = 1 n.onGo = function() end "
                  "n:setAsType('v', 1, 'long') s = n:tostring() p = n.parent"),
              "");
    EXPECT_EQ(GlobalText("s"), "");
    EXPECT_EQ(Global("c"), 0);
    lua_getglobal(L(), "t");
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_pop(L(), 1);
    // Numbers naming no live element give no object.
    for (ElementRef stale : {gone, ElementRef(12345), ElementRef(0)}) {
        // Even when there is no object, one value is pushed: nil. Callers therefore pop one entry
        // in either case.
        EXPECT_EQ(context.PushElementObject(stale), nullptr);
        EXPECT_TRUE(lua_isnil(L(), -1));
        lua_pop(L(), 1);
    }
}

} // namespace

namespace {

using namespace Kivra;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using LuaElementMethods = LuaObjectWrapper;

// A search compares type as well as value: weight is the number 2, so the string '2' finds
// nothing. Where two children match, the first in child order is returned. The searches for
// several children fill the table that the script passes in, and without a table
// getChildrenWithValue gives nil.
TEST_F(LuaElementMethods, ChildSearchesMatchByTypeOrByTheValuesType)
{
    CElement* scene = Make("scene", nullptr, "Main");
    CElement* a = Make("node", scene, "a");
    CElement* b = Make("text", scene, "b");
    Make("logic", scene, "c");
    a->SetFloatAttribute(HashAttributeName("weight"), 2);
    b->SetFloatAttribute(HashAttributeName("weight"), 2);
    b->SetBoolAttribute(HashAttributeName("shown"), true);
    // This 8-bit attribute checks a type that the value list does not hand over: its entry is nil,
    // yet the list still reports a length of 3.
    a->SetUInt8Attribute(HashAttributeName("small"), 7);
    Bind("s", scene->GetElementID());
    EXPECT_EQ(Run("t = s:getChildWithValue('type', 'text').name w = s:getChildWithValue('weight', 2).name "
                  "none = s:getChildWithValue('weight', '2') == nil shown = s:getChildWithValue('shown', true).name "
                  "list = s:getChildrenWithValue('weight', 2, {}) n = table.getn(list) second = list[2].name "
                  "kept = s:getChildrenWithValue('weight', 2) == nil "
                  "names = s:getChildValuesFor('name', {}) kinds = s:getChildValuesFor('type', {}) "
                  "small = s:getChildValuesFor('small', {}) "
                  "joined = names[1] .. names[2] .. names[3] .. kinds[2] .. table.getn(small) .. tostring(small[1])"),
              "");
    EXPECT_EQ(GlobalText("t"), "b");
    EXPECT_EQ(GlobalText("w"), "a");
    EXPECT_EQ(GlobalText("shown"), "b");
    EXPECT_EQ(Global("n"), 2);
    EXPECT_EQ(GlobalText("second"), "b");
    // Traced: the names a, b and c, then the second child's kind text, then the length 3, then nil
    // for the first entry of small.
    EXPECT_EQ(GlobalText("joined"), "abctext3nil");   // an 8-bit attribute gives nil
    for (const char* name : {"none", "kept"}) {
        lua_getglobal(L(), name);
        EXPECT_TRUE(lua_toboolean(L(), -1)) << name;
        lua_pop(L(), 1);
    }
}

// With true as the first argument the copy stands alone, with no parent and no children. Without
// arguments it goes under the original's parent and takes the children along except the logic one,
// so three children become two.
TEST_F(LuaElementMethods, ACopyIsDetachedAloneOrAttachedWithItsChildrenButLogicOnes)
{
    CElement* scene = Make("scene", nullptr, "Main");
    p->SetParent(scene->GetElementID(), kNoElement);
    CElement* group = Make("group", nullptr, "g");
    p->SetParent(group->GetElementID(), scene->GetElementID());
    // The logic child sits between the other two, so the list of kinds also shows that the copies
    // keep their order and that the gap is closed.
    for (const char* kind : {"node", "logic", "text"}) {
        CElement* child = Make(kind, nullptr, kind);
        p->SetParent(child->GetElementID(), group->GetElementID());
    }
    Bind("g", group->GetElementID());
    Bind("s", scene->GetElementID());
    EXPECT_EQ(Run("alone = g:clone(true, nil) aloneParent = alone.parent == nil aloneChildren = alone:getNumChildren() "
                  "full = g:clone() fullUnder = rawequal(full.parent, s) fullChildren = full:getNumChildren() "
                  "kinds = full:getChildValuesFor('type', {}) k = kinds[1] .. ',' .. kinds[2]"),
              "");
    // Both flags are left on the stack and popped together after the second check.
    lua_getglobal(L(), "aloneParent");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_getglobal(L(), "fullUnder");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_pop(L(), 2);
    EXPECT_EQ(Global("aloneChildren"), 0);
    EXPECT_EQ(Global("fullChildren"), 2);
    EXPECT_EQ(GlobalText("k"), "node,text");
    // The wrong arguments fail in different ways: a parent and a reference element that are not
    // elements have messages of their own, while a first argument that is not a boolean is turned
    // down by the binding's type check.
    EXPECT_THAT(Run("g:clone(false, 5)"), HasSubstr("Reference parent is not a node"));
    EXPECT_THAT(Run("g:clone(false, nil, 'x')"), HasSubstr("Reference element is invalid"));
    EXPECT_THAT(Run("g:clone('yes')"), HasSubstr("error in function 'clone'."));
}

TEST_F(LuaElementMethods, RegistrationsAndEventsGoThroughTheContext)
{
    const ElementRef listener = Node(), source = Node();
    Bind("l", listener);
    Bind("src", source);
    // The second registration passes a number in place of a source element. Its event is then
    // heard from a node that the listener was not registered on. The function is kept in a global
    // because the withdrawal further down has to pass the same function value.
    EXPECT_EQ(Run("f = function(me, e) heard = (heard or '') .. e.name .. ';' end "
                  "l:registerForEvent(src, 'ping', f) l:registerForEvent(5, 'any', f)"),
              "");
    Fire(source, "ping");
    Fire(Node(), "any");
    Update();
    EXPECT_EQ(GlobalText("heard"), "ping;any;");
    // Withdrawing names the same source, event and function as the registration did. The ping
    // fired after it must leave the text unchanged.
    EXPECT_EQ(Run("l:unregisterForEvent(src, 'ping', f)"), "");
    Fire(source, "ping");
    Update();
    EXPECT_EQ(GlobalText("heard"), "ping;any;");

    // A script's own event, fired at an element: queued, or handled at once.
    EXPECT_EQ(Run("l:registerForEvent(l, 'made', f) e = Event.new('made') l:processEvent(e) now = heard"), "");
    // processEvent calls the handler before it returns, so the script sees "made;" on its very
    // next statement.
    EXPECT_EQ(GlobalText("now"), "ping;any;made;");
    // fireEvent only queues, so the text read in the same script is still the old one and the
    // second "made;" arrives with the update. The same event object serves for both calls, so
    // handling it once does not use it up.
    EXPECT_EQ(Run("l:fireEvent(e) queued = heard"), "");
    EXPECT_EQ(GlobalText("queued"), "ping;any;made;");
    Update();
    EXPECT_EQ(GlobalText("heard"), "ping;any;made;made;");

    struct Case {
        const char* script;
        const char* error;
    };
    // Nil arguments raise an error that names the argument. The position depends on the function:
    // fireEvent on an element speaks of argument #1, the one in module ak of #2. The last row
    // fires an event that has neither a name nor a target.
    const Case refused[] = {
        {"l:registerForEvent(nil, 'x', f)", "argument #1 cannot be nil"},
        {"l:registerForEvent(src, nil, f)", "EventName argument cannot be nil"},
        {"l:registerForChange(nil, 'opacity', f)", "argument #1 cannot be nil"},
        {"l:fireEvent(nil)", "argument #1 cannot be nil"},
        {"ak.fireEvent(nil)", "argument #2 cannot be nil"},
        {"ak.deleteElement(nil)", "error in function 'deleteElement'."},
        {"e2 = Event.new('x') e2:set('name', nil) ak.fireEvent(e2)", "Insufficient/incorrect event parameters"},
    };
    for (const Case& c : refused)
        EXPECT_THAT(Run(c.script), HasSubstr(c.error)) << c.script;
}

// The handler receives its own element, the changed element, the attribute's name and the new
// value. It runs during the assignment itself, so no update is needed before the check.
TEST_F(LuaElementMethods, ChangeRegistrationsHearTheAttributeAndWithdrawalsStopThem)
{
    CElement* watched = Make("node");
    Bind("l", Node());
    Bind("w", watched->GetElementID());
    EXPECT_EQ(Run("f = function(me, el, name, value) seen = name .. '=' .. value end l:registerForChange(w, 'opacity', f)"), "");
    // 0.5 and 0.25 are exact as floats, so the value turns back into the same text. A value such
    // as 0.1 would pick up extra digits on its way through a float attribute.
    EXPECT_EQ(Run("w.opacity = 0.5"), "");
    EXPECT_EQ(GlobalText("seen"), "opacity=0.5");
    // The withdrawal and the next write share one script, so it must take effect at once: opacity
    // becomes 0.25 while the recorded text stays at 0.5.
    EXPECT_EQ(Run("l:unregisterForChange(w, 'opacity', f) w.opacity = 0.25"), "");
    EXPECT_EQ(GlobalText("seen"), "opacity=0.5");
}

// Each argument of output reaches the observer as a separate string, with nil written out. A
// __tostring that returns a number raises an error, and a call with eleven arguments is refused.
TEST_F(LuaElementMethods, ModuleAkOutputsMakesAndDeletesElements)
{
    EXPECT_EQ(Run("ak.output(1, nil, 't')"), "");
    EXPECT_THAT(observer.outputs, ElementsAre("1", "nil", "t"));
    EXPECT_THAT(Run("ak.output(setmetatable({}, {__tostring = function() return 4 end}))"), HasSubstr("string expected"));
    EXPECT_THAT(Run("ak.output(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)"), HasSubstr("error in function 'output'."));

    const uint32_t elements = kernel.GetElementHub().GetElementCount();
    // Two kinds are asked for, but the count grows by one: an unknown kind gives nil and leaves no
    // element behind.
    EXPECT_EQ(Run("made = ak.createElement('text') kind = made.type unknown = ak.createElement('nothing') == nil"), "");
    EXPECT_EQ(GlobalText("kind"), "text");
    EXPECT_EQ(kernel.GetElementHub().GetElementCount(), elements + 1);
    // The script's object outlives the element it deleted, and reading from it gives nil instead
    // of failing.
    EXPECT_EQ(Run("ak.deleteElement(made) after = made.type == nil"), "");
    EXPECT_EQ(kernel.GetElementHub().GetElementCount(), elements);
    lua_getglobal(L(), "after");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_pop(L(), 1);
}

} // namespace

namespace {

using namespace Kivra;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using LuaColorsAndProperties = LuaObjectWrapper;

TEST_F(LuaColorsAndProperties, ColoursClampTheirChannelsAndCompareByValue)
{
    EXPECT_EQ(Run("w = Color.new() c = Color.new(300, -1, 12.9) "
                  "t1 = w:tostring() t2 = c:tostring() same = Color.new(255, 0, 12) == c "
                  "c.r = 17.9 c.g = -4 c.b = 300 t3 = c:tostring() "
                  "d = c:copy() d:set(1, 2, 3, 4) t4 = c:tostring() .. '|' .. d:tostring() "
                  "c:setColor(d) t5 = c:tostring()"),
              "");
    EXPECT_EQ(GlobalText("t1"), "Color: 255, 255, 255, 255");
    EXPECT_EQ(GlobalText("t2"), "Color: 255, 0, 12, 255");
    EXPECT_EQ(GlobalText("t3"), "Color: 17, 0, 255, 255");
    // Changing the copy leaves the original alone. Afterwards setColor takes over all four
    // channels, alpha included.
    EXPECT_EQ(GlobalText("t4"), "Color: 17, 0, 255, 255|Color: 1, 2, 3, 4");
    EXPECT_EQ(GlobalText("t5"), "Color: 1, 2, 3, 4");
    lua_getglobal(L(), "same");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_pop(L(), 1);
    // The size is asserted because the next line indexes the list.
    ASSERT_EQ(observer.outputs.size(), 1u);   // one notice per copy
    EXPECT_THAT(observer.outputs[0], HasSubstr("Color:copy( )"));
    // Unlike the constructor, set has no default for alpha: three numbers are refused.
    EXPECT_THAT(Run("Color.new():set(1, 2, 3)"), HasSubstr("error in function 'set'."));
    EXPECT_THAT(Run("Color.new():setColor(nil)"), HasSubstr("argument #1 cannot be nil"));
    EXPECT_THAT(Run("Color.new().r = 'x'"), HasSubstr("invalid type in variable assignment."));
}

// The colour read from a material is tied to the element: reading it twice gives the same object,
// and setting a channel on it changes the stored attribute. The 300 written to green therefore
// arrives in the element as 255.
TEST_F(LuaColorsAndProperties, AMaterialsColourWritesThroughAndIsNilWithoutTheAttribute)
{
    CElement* material = Make("material");
    material->SetColorAttribute(Slot::Material::diffuse, SColorValue{10, 20, 30, 40});
    Bind("m", material->GetElementID());
    EXPECT_EQ(Run("d = m.diffuse same = rawequal(d, m.diffuse) before = d:tostring() d.g = 300 "
                  "m.specular = Color.new(1, 2, 3, 4)"),
              "");
    EXPECT_EQ(GlobalText("before"), "Color: 10, 20, 30, 40");
    SColorValue stored;
    ASSERT_TRUE(material->ReadColorAttribute(Slot::Material::diffuse, stored, true));
    EXPECT_EQ(stored.g, 255);
    lua_getglobal(L(), "same");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_pop(L(), 1);
    // The colour follows the element: a change made by the host shows at the next read.
    material->SetColorAttribute(Slot::Material::diffuse, SColorValue{5, 6, 7, 8});
    // The element was changed behind the script's back, so a colour object that kept its first
    // values would still show 10, 20, 30, 40 with the green of 255.
    EXPECT_EQ(Run("after = m.diffuse:tostring()"), "");
    EXPECT_EQ(GlobalText("after"), "Color: 5, 6, 7, 8");

    // A material object on an element without the attribute: nil, and the write does nothing.
    CElement* plain = Make("material");
    // The attribute is removed so that the write below meets a material without it. That write
    // must not bring it back, and reading it gives nil and not a default colour.
    plain->RemoveAttribute(Slot::Material::diffuse, -1);
    Bind("p", plain->GetElementID());
    EXPECT_EQ(Run("p.diffuse = Color.new(1, 1, 1, 1) none = p.diffuse == nil"), "");
    EXPECT_FALSE(plain->HasAttribute(Slot::Material::diffuse, true));
    lua_getglobal(L(), "none");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_pop(L(), 1);
    EXPECT_THAT(Run("m.diffuse = 5"), HasSubstr("invalid type in variable assignment."));
}

// The script keeps the colour but lets go of the text object it came from. The colour must then
// stand on its own: it holds its last values 1, 2, 3, 4, and a write to red changes just the
// colour, giving 9, 2, 3, 4.
TEST_F(LuaColorsAndProperties, AColourKeptPastItsObjectIsAPlainColour)
{
    CElement* text = Make("text");
    text->SetColorAttribute(Slot::Text::textcolor, SColorValue{1, 2, 3, 4});
    Bind("t", text->GetElementID());
    EXPECT_EQ(Run("kept = t.textColor t = nil"), "");
    // The element goes before the collection runs, so the text object is collected when its
    // element no longer exists. The write to the colour comes after both.
    kernel.GetElementHub().DeleteElement(text);
    EXPECT_EQ(Run("collectgarbage() collectgarbage() kept.r = 9 k = kept:tostring()"), "");
    EXPECT_EQ(GlobalText("k"), "Color: 9, 2, 3, 4");
}

// Each property converts to the type its attribute stores. The 8-bit modes wrap and are not
// clamped as colour channels are: 300 becomes 300 - 256 = 44, and -1 becomes 255. The render style
// cuts 2.9 to 2.
TEST_F(LuaColorsAndProperties, ScalarPropertiesStoreTheirAttributesType)
{
    CElement* image = Make("image");
    CElement* text = Make("text");
    CElement* material = Make("material");
    Bind("i", image->GetElementID());
    Bind("t", text->GetElementID());
    Bind("m", material->GetElementID());
    EXPECT_EQ(Run("i.mappingMode = 300 i.scaleU = 1.5 i.remoteSource = nil t.textString = 'hello' t.renderStyle = 2.9 "
                  "t.boxWidth = 12 m.specularEnable = true m.blendMode = -1 "
                  "got = i.mappingMode .. ',' .. i.scaleU .. ',' .. i.remoteSource .. ',' .. t.textString .. ',' .. "
                  "t.renderStyle .. ',' .. t.boxWidth .. ',' .. tostring(m.specularEnable) .. ',' .. m.blendMode"),
              "");
    // The two commas in a row are remoteSource: nil written to a text property is stored as an
    // empty string, so it can still be joined without an error.
    EXPECT_EQ(GlobalText("got"), "44,1.5,,hello,2,12,true,255");
    EXPECT_THAT(Run("t.textString = {}"), HasSubstr("invalid type in variable assignment."));
    // A boolean property takes a boolean and nothing looser: the number 1 is refused here, whereas
    // setAsType with 'boolean' converts a number.
    EXPECT_THAT(Run("m.specularEnable = 1"), HasSubstr("invalid type in variable assignment."));
}

} // namespace
