/*
 * Checks that attribute names hash to fixed ids, that constants repeated in several kinds agree,
 * and that no two of the runtime's names collide. Ids carry the top bit, which is what tells a
 * name from a slot index.
 */
#include "ui_runtime/kernel/ElementKinds.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using Kivra::HashAttributeName;

TEST(UiAttributeIds, NamesHashAsTheFormatsAndScriptsExpect)
{
    const std::string hundred(100, 'q');
    const std::string longer = hundred + "tail";
    struct Case {
        std::string name;
        uint32_t id;
    };
    // One character gives its own value with the top bit set: 'a' is 0x61, so its id is
    // 0x80000061. Only the first 100 characters count, so the longer name has the id of its first
    // hundred.
    const Case cases[] = {
        {"", 0x80000000u},
        {"a", 0x80000061u},
        {"name", 0xAE1EAD2Bu},
        {"element", 0xA77BB59Cu},
        {"x", 0x80000078u},
        {"\xE9", 0xFFFFFFE9u},   // the byte counts as -23
        {longer, HashAttributeName(hundred.c_str())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashAttributeName(c.name.c_str()), c.id) << '"' << c.name << '"';
    EXPECT_NE(HashAttributeName("x"), 0x78u) << "a name id is never a slot index";
    EXPECT_TRUE(Kivra::IsNameId(HashAttributeName("x")));
    EXPECT_FALSE(Kivra::IsNameId(0x78u));
    // The second argument limits the characters read, here to the first four.
    EXPECT_EQ(HashAttributeName("namespace", 4), HashAttributeName("name"));
    EXPECT_EQ(uint32_t(Kivra::SAttributeId("name")), 0xAE1EAD2Bu);
}

TEST(UiAttributeIds, ANameSeveralKindsAddHasOneIdInEachOfItsConstants)
{
    using namespace Kivra::Attr;
    EXPECT_EQ(Light::diffuse, Material::diffuse);
    EXPECT_EQ(Light::ambient, Material::ambient);
    EXPECT_EQ(Light::specular, Material::specular);
    EXPECT_EQ(SoundBase::volume, Video::volume);
    EXPECT_EQ(SoundBase::loop, Video::loop);
    EXPECT_EQ(SoundBase::balance, Video::balance);
    EXPECT_EQ(ImageBase::remotesource, SoundBase::remotesource);
    EXPECT_EQ(Asset::name, Event::name);
    EXPECT_EQ(Asset::name, CustomEvent::name);
    EXPECT_EQ(TimeContext::time, Event::time);
    EXPECT_EQ(Event::global, Kind::Global);
    EXPECT_EQ(Asset::name, 0xAE1EAD2Bu);
}

TEST(UiAttributeIds, TheRuntimesNamesHaveDistinctIds)
{
    std::map<uint32_t, std::string> names;
    int constants = 0;
    // The same name may come from several kinds; only two different names under one id fail.
    auto add = [&](const char* name) {
        ++constants;
        const auto [it, inserted] = names.emplace(HashAttributeName(name), name);
        EXPECT_TRUE(inserted || it->second == name) << name << " and " << it->second << " share an id";
    };
#define TEST_SLOT_NAME(identifier, text, type) add(text);
#define TEST_KIND_NAMES(bit, Class, text, Base) KIVRA_SLOTS_##Class(TEST_SLOT_NAME)
    KIVRA_ELEMENT_KINDS(TEST_KIND_NAMES)
#define TEST_LEVEL_NAME(identifier, text) add(text);
    KIVRA_ELEMENT_LEVEL_NAMES(TEST_LEVEL_NAME)
#define TEST_KIND_NAME(bit, Class, text, Base) add(text);
    KIVRA_ELEMENT_KINDS(TEST_KIND_NAME)
    add("global");
    add("AnimationTrackContext");
    // A new name changes these totals: 223 names are added and 207 are distinct, so 16 repeat an
    // earlier one.
    EXPECT_EQ(constants, 223);
    EXPECT_EQ(names.size(), 207u);
}

} // namespace
