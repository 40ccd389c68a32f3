// Text components: the text an element's attributes resolve to, its extent
// on the screens the game runs on, and the string changes they hear of.
#include "JovTech/System/UI/KivraCompText.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/KivraRender.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "ui_runtime/kernel/ElementHub.h"
#include "ui_runtime/kernel/ElementKinds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kivra::CElement;
using Morvek::GetKivraAttributeId;
using Morvek::KivraCompText;

// Installs a region manager as the global one for the length of each test and provides the hub
// that creates its elements. TearDown clears the global before the region member is destroyed, so
// it never points at a dead object.
class TextElementTest : public testing::Test {
protected:
    void SetUp() override { Morvek::gpRegionManager = &region; }
    void TearDown() override { Morvek::gpRegionManager = nullptr; }
    CElement* Text(const char* text)
    {
        CElement* element = hub.CreateElement(Kivra::Attr::Kind::Text, nullptr, 0);
        element->SetStringAttribute(Kivra::Attr::Text::textstring, text);
        return element;
    }
    Morvek::RegionManager region;
    Kivra::CElementHub hub;
};

TEST_F(TextElementTest, TheTextResolvesItsIdArgumentsAndCase)
{
    ASSERT_TRUE(region.AddString("HUD_LIVES", L"Lives: $1"));
    const struct {
        const char* name;
        const char* source;
        bool keepCase;
        std::wstring expected;
    } cases[] = {
        {"integer argument", "count $1", false, L"count 7"},
        {"float argument", "$2 left", false, L"0.50 left"},
        {"boolean argument, uppercased by default", "on: $4", true, L"ON: TRUE"},
        {"string argument shown as it is", "[$5]", false, L"[$1 x]"},
        {"missing argument removed with its digit", "a$3b", false, L"ab"},
        {"two dollars show one", "5$$ each", false, L"5$ each"},
        {"a dollar at the end stays", "cost$", false, L"cost$"},
        {"a dollar before a letter stays", "$a", false, L"$a"},
        {"a localised id", "HUD_LIVES", false, L"Lives: 7"},
        {"an unknown id is the text itself, glyph tokens replaced", "Press $(A)", false, L"Press \x80"},
        {"the press-start prompt draws nothing", "MENU_FRONTEND_PRESSSTART", false, L""},
    };
    for (const auto& c : cases) {
        CElement* element = Text(c.source);
        // arg3 stays unset for the missing-argument case, where "a$3b" must lose both the dollar
        // and the digit. The value of arg5 contains $1 itself, which must not be expanded a second
        // time.
        element->SetAttribute<int32_t>(GetKivraAttributeId("arg1"), 7);
        element->SetFloatAttribute(GetKivraAttributeId("arg2"), 0.5f);
        element->SetBoolAttribute(GetKivraAttributeId("arg4"), true);
        element->SetStringAttribute(GetKivraAttributeId("arg5"), "$1 x");
        // Text is uppercased unless this attribute is 0, so the cases that expect mixed or lower
        // case set it. With keepCase true the attribute is left out, and "on: $4" becomes "ON:
        // TRUE".
        if (!c.keepCase)
            element->SetFloatAttribute(GetKivraAttributeId("uppercase"), 0.0f);
        KivraCompText text;
        text.UpdateText(element);
        EXPECT_EQ(text.text, c.expected) << c.name;
        // The layout flag is expected even for the press-start prompt, whose text ends up empty.
        EXPECT_TRUE(text.dirty & KivraCompText::kDirtyLayout) << c.name;
    }
}

TEST(TextExtent, NarrowerScreensWidenTheExtent)
{
    // The factors are relative to 1280 by 720, with an extra width factor for each narrower shape.
    // For 640 by 480 the width takes 0.5 * 1.1 * 1.15 = 0.6325, so 100 becomes 63.25; the height
    // takes 2/3 * 1.2 = 0.8, so 50 becomes 40.
    const struct {
        const char* name;
        int width, height;
        float scaleX, scaleY;
    } cases[] = {
        {"16:9", 1280, 720, 1.0f, 1.0f},
        {"16:10", 1280, 800, 1.1f, 800.0f / 720.0f},
        {"4:3", 640, 480, 0.5f * 1.1f * 1.15f, (480.0f / 720.0f) * 1.2f},
        {"5:4", 1280, 1024, 1.1f * 1.15f * 1.15f, (1024.0f / 720.0f) * 1.2f},
    };
    for (const auto& c : cases) {
        float w = 0.0f, h = 0.0f;
        KivraCompText::ScaleExtent(100.0f, 50.0f, c.width, c.height, &w, &h);
        EXPECT_FLOAT_EQ(w, 100.0f * c.scaleX) << c.name;
        EXPECT_FLOAT_EQ(h, 50.0f * c.scaleY) << c.name;
    }
}

// The UI manager hears of every string-table load: its text components
// resolve their texts again, so none keeps a text of the old tables.
TEST_F(TextElementTest, AStringTableLoadMakesEveryTextResolveAgain)
{
    Morvek::KivraManager ui;
    Morvek::KivraRender* render = ui.GetRenderAdapter();
    ASSERT_NE(render, nullptr);
    auto* text = new KivraCompText;
    CElement* element = Text("HUD_LATER");
    // Filed under the element's handle in the manager's own adapter, which is how the table load
    // below reaches this component.
    render->InsertTextComp(element->GetElementID(), text);
    text->UpdateText(element);
    // The id has no string yet, so it is shown as the text itself.
    EXPECT_EQ(text->text, L"HUD_LATER");
    EXPECT_FALSE(text->textStale);
    region.AddStringTable("Plenk/Assets/UI/Absent.utf16", 1);
    region.LoadStringTables(true);
    // The load marks the text as stale, and the next UpdateText resolves it and clears the mark.
    // By then the id has a string; "Later" comes out as "LATER" because this element leaves
    // uppercase at its default.
    EXPECT_TRUE(text->textStale);
    ASSERT_TRUE(region.AddString("HUD_LATER", L"Later"));
    text->UpdateText(element);
    EXPECT_EQ(text->text, L"LATER");
    EXPECT_FALSE(text->textStale);
}

} // namespace
