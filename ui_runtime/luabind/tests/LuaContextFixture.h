// A kernel with a Lua context and one pushed presentation; an observer that
// records the texts the context hands out; Lua functions made from source.
#pragma once

#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/tests/KernelFixture.h"
#include "ui_runtime/luabind/LuaContext.h"

#include <lauxlib.h>

namespace KivraTest {

struct RecordingObserver : Kivra::CLuaContext::IEvents {
    std::vector<std::string> prints, outputs, errors;
    void OnPrint(const char* text) override { prints.emplace_back(text); }
    void OnOutput(const char* text) override { outputs.emplace_back(text); }
    void OnError(const char* text) override { errors.emplace_back(text); }
};

class LuaContextTest : public KernelTest {
public:
    LuaContextTest()
    {
        context.AddObserver(&observer);
        p = kernel.CreatePresentation("lua");
        kernel.PushPresentation(p);
    }
    ~LuaContextTest() override { context.RemoveObserver(&observer); }

    Kivra::CLuaState& State() const { return *context.GetCurrentData()->GetState(); }
    lua_State* L() const { return context.GetCurrentLuaState(); }
    // A function made from an expression such as "function(a, b) ... end".
    Kivra::CLuaFunction Function(const std::string& expression)
    {
        const std::string chunk = "return " + expression;
        EXPECT_EQ(luaL_loadstring(L(), chunk.c_str()), 0) << lua_tostring(L(), -1);
        EXPECT_EQ(lua_pcall(L(), 0, 1, 0), 0);
        Kivra::CLuaFunction function(&State(), -1);
        lua_pop(L(), 1);
        return function;
    }
    // A global of the presentation's state as a number (-1 when not a number).
    float Global(const char* name)
    {
        lua_getglobal(L(), name);
        const float value = lua_isnumber(L(), -1) ? float(lua_tonumber(L(), -1)) : -1.0f;
        lua_pop(L(), 1);
        return value;
    }
    std::string GlobalText(const char* name)
    {
        lua_getglobal(L(), name);
        const std::string value = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "";
        lua_pop(L(), 1);
        return value;
    }
    Kivra::ElementRef Node() { return p->CreateElement("node", nullptr)->GetElementID(); }
    Kivra::ElementRef ScriptBuffer(const char* source, const char* type = "Lua")
    {
        Kivra::CElement* buffer = p->CreateElement("scriptbuffer", nullptr);
        buffer->SetStringAttribute(Kivra::Slot::ScriptBuffer::scripttype, type);
        buffer->SetStringAttribute(Kivra::Slot::ScriptBuffer::scriptdata, source);
        buffer->SetStringAttribute(Kivra::Slot::ScriptBuffer::scriptname, "behaviour chunk");
        return buffer->GetElementID();
    }
    Kivra::ElementRef Behaviour(Kivra::ElementRef buffer)
    {
        Kivra::CElement* behaviour = p->CreateElement("behavior", nullptr);
        behaviour->SetElementRefAttribute(Kivra::Slot::Behavior::scriptbufref, buffer);
        return behaviour->GetElementID();
    }
    void Traverse(std::vector<Kivra::ElementRef> elements)
    {
        kernel.GetElementTraverser().Traverse(1, elements.data(), uint32_t(elements.size()));
    }
    void Update()
    {
        Kivra::CPresentation* list[] = {p, nullptr};
        kernel.Update(16, list);
    }
    Kivra::ElementRef Fire(Kivra::ElementRef target, const char* name)
    {
        Kivra::CElement* event = kernel.CreateEvent(target, name, nullptr, p->GetID());
        p->AddEvent(event->GetElementID());
        return event->GetElementID();
    }

    Kivra::CLuaContext context{&kernel};
    RecordingObserver observer;
    Kivra::CPresentation* p = nullptr;
};

// Scripts run against elements the test makes and binds to globals.
class LuaObjectScriptTest : public LuaContextTest {
public:
    Kivra::CElement* Make(const char* kind, Kivra::CElement* parent = nullptr, const char* name = nullptr)
    {
        Kivra::CElement* element = p->CreateElement(kind, nullptr);
        if (name)
            element->SetStringAttribute(Kivra::Attr::Asset::name, name);
        if (parent) {
            Kivra::CElement::AppendChild(*parent, *element);
            Kivra::CElement::SetParentField(*element, parent->GetElementID());
        }
        return element;
    }
    void Bind(const char* global, Kivra::ElementRef element)
    {
        context.PushElementObject(element);
        lua_setglobal(L(), global);
    }
    // Runs the chunk; the error text when it fails, else "".
    std::string Run(const char* source)
    {
        Kivra::AK_STRING result;
        const bool ran = context.RunChunk("wrapper test", source, {}, result);
        return ran ? "" : std::string(result.c_str());
    }
};

} // namespace KivraTest
