// The render adapter's bookkeeping: which components an attribute change
// reaches and when, and the draw order of elements below layers.
#include "JovTech/System/UI/KivraRender.h"

#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/tests/ElementTree.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "ui_runtime/kernel/ModelUtils.h"
#include "ui_runtime/kernel/Presentation.h"
#include "ui_runtime/kernel/ElementHub.h"
#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/Kernel.h"

#include <gtest/gtest.h>

namespace {

using Kivra::CElement;
using Morvek::KivraComp;
namespace Kind = Kivra::Attr::Kind;

class KivraRenderTest : public testing::Test {
protected:
    CElement* Make(uint32_t kind, CElement* parent = nullptr)
    {
        return UITest::NewElement(ui.GetKernel()->GetElementHub(), kind, parent);
    }
    KivraComp* CompOf(CElement* element)
    {
        auto* component = new KivraComp;
        component->flags = 0;
        render().InsertComp(element->GetElementID(), component);
        return component;
    }
    Morvek::KivraRender& render() { return *ui.GetRenderAdapter(); }
    Morvek::KivraManager ui;
};

// Moving a group reaches the components of every model below it; turning
// or scaling it also marks their rotation and scale.
TEST_F(KivraRenderTest, MovingAGroupMarksTheModelsBelowIt)
{
    CElement* group = Make(Kind::Group);
    CElement* first = Make(Kind::Model, group);
    CElement* inner = Make(Kind::Group, group);
    CElement* second = Make(Kind::Model, inner);
    KivraComp* a = CompOf(first);
    KivraComp* b = CompOf(second);
    const struct {
        const char* name;
        CElement* moved;
        const char* attribute;
        uint32_t first, second;
    } cases[] = {
        {"group moved", group, "position", KivraComp::kPosition, KivraComp::kPosition},
        {"group turned", group, "rotation", KivraComp::kTransform, KivraComp::kTransform},
        {"group scaled", group, "scale", KivraComp::kTransform, KivraComp::kTransform},
        {"one model turned", first, "rotation", KivraComp::kRotation, 0},
        {"inner group moved", inner, "position", 0, KivraComp::kPosition},
    };
    for (const auto& c : cases) {
        a->flags = b->flags = 0;
        c.moved->SetVectorAttribute(Morvek::GetKivraAttributeId(c.attribute), Kivra::SVector3Value{1, 2, 3, 0});
        EXPECT_EQ(a->flags, c.first) << c.name;
        EXPECT_EQ(b->flags, c.second) << c.name;
    }
}

// A blend mode applies as it changes; a colour waits for the end of the
// frame's UI rendering.
TEST_F(KivraRenderTest, ABlendModeAppliesAtOnceAColourAtTheFramesEnd)
{
    CElement* model = Make(Kind::Model);
    CElement* material = Make(Kind::Material, model);
    render().InsertElementMaterial(material->GetElementID(), Morvek::MaterialAssignment{});
    material->SetUInt8Attribute(Kivra::Attr::Material::blendmode, 7);
    EXPECT_EQ(render().GetElementMaterial(material->GetElementID())->blendMode, 7);
    EXPECT_FALSE(render().IsDirty(material->GetElementID()));
    material->SetColorAttribute(Kivra::Attr::Material::diffuse, Kivra::SColorValue{255, 0, 0, 255});
    EXPECT_TRUE(render().IsDirty(material->GetElementID()));
    render().OnRenderEnd(nullptr);
    EXPECT_FALSE(render().IsDirty(material->GetElementID()));
}

TEST_F(KivraRenderTest, ATextChangeReachesItsComponentAtOnce)
{
    CElement* element = Make(Kind::Text);
    element->SetStringAttribute(Kivra::Attr::Text::textstring, "first");
    auto* text = new Morvek::KivraCompText;
    render().InsertTextComp(element->GetElementID(), text);
    text->UpdateText(element);
    EXPECT_EQ(text->text, L"FIRST");
    element->SetStringAttribute(Kivra::Attr::Text::textstring, "second");
    EXPECT_EQ(text->text, L"SECOND");
    text->layout.tracking = 0.0f;
    element->SetFloatAttribute(Kivra::Attr::Text::tracking, 2.0f);
    EXPECT_FLOAT_EQ(text->layout.tracking, 2.0f);
}

// The draw order: the nearest "layer" attribute, else the index of the
// nearest layer element among its parent's layers, else -1.
TEST_F(KivraRenderTest, ModelsBelowNestedLayersTakeTheNearerLayersIndex)
{
    CElement* root = Make(Kind::Scene);
    Make(Kind::Layer, root);
    Make(Kind::Group, root);
    CElement* outer = Make(Kind::Layer, root);   // the second layer of the root
    Make(Kind::Layer, outer);
    Make(Kind::Layer, outer);
    CElement* inner = Make(Kind::Layer, outer);  // the third layer of the outer one
    CElement* model = Make(Kind::Model, inner);
    CElement* loose = Make(Kind::Model, root);
    EXPECT_EQ(render().DrawOrderOf(model), 2);
    EXPECT_EQ(render().DrawOrderOf(outer), 1);
    EXPECT_EQ(render().DrawOrderOf(loose), -1);
    outer->SetAttribute<int32_t>(Morvek::GetKivraAttributeId("layer"), 9);
    EXPECT_EQ(render().DrawOrderOf(model), 9);
}

// An element going inactive hides its model at once, without waiting for a
// frame; going active again, the next frame shows the same component (the
// model is neither destroyed nor loaded anew).
TEST_F(KivraRenderTest, AnInactiveModelHidesAtOnceAndReturnsWithTheSameComponent)
{
    CElement* root = Make(Kind::Scene);
    CElement* model = Make(Kind::Model, root);
    Morvek::RenderItemHeader items[2];
    Morvek::RenderItemHeader* itemList[2] = {&items[0], &items[1]};
    Morvek::ModelInstanceHeader header;
    header.itemHeaders = itemList;
    header.itemCount = 2;
    Morvek::ModelInstance instance;
    instance.header = &header;
    KivraComp* component = CompOf(model);
    component->instance = &instance;
    for (auto& item : items)
        item.itemFlags = Morvek::kItemHidden;

    Kivra::CPresentation presentation(&ui.GetKernel()->GetElementHub(), "active");
    presentation.SetRootElement(root->GetElementID());
    const auto frame = [&] {
        render().OnRenderBegin(&presentation);
        presentation.GetSceneGraph().BuildRenderList();
        render().OnRenderPresentation(&presentation);
        render().OnRenderEnd(&presentation);
    };
    const auto shownItems = [&] {
        int shown = 0;
        for (const auto& item : items)
            shown += (item.itemFlags & Morvek::kItemHidden) == 0;
        return shown;
    };
    const auto setActive = [&](bool active) {
        model->SetBoolAttribute(Kivra::Slot::Element::active, active);
        Kivra::CacheGActive(*model);
    };

    frame();
    ASSERT_EQ(shownItems(), 2);
    ASSERT_EQ(render().DrawListSize(), 1u);

    setActive(false);
    EXPECT_EQ(shownItems(), 0) << "hidden as it goes inactive, before any frame";
    EXPECT_EQ(render().DrawListSize(), 0u);
    EXPECT_EQ(render().GetComp(model->GetElementID()), component);
    frame();
    EXPECT_EQ(shownItems(), 0) << "an inactive element's frame leaves it hidden";

    setActive(true);
    frame();
    EXPECT_EQ(render().GetComp(model->GetElementID()), component);
    EXPECT_EQ(component->instance, &instance);
    EXPECT_EQ(shownItems(), 2);
    EXPECT_EQ(render().DrawListSize(), 1u);

    component->instance = nullptr;   // the test's own instance leaves with the test
    instance.header = nullptr;
}

} // namespace
