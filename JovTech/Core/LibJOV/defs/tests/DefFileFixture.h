#pragma once
// The definition file of the file, fold and path tests, and the block it
// describes built by hand.

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/defs/tests/DefFileTestTypes.h"

namespace filetest {

// Every value kind: enumeration and flag names, base64, "E" items, a
// polymorphic block array with an unknown item, a tag value, the compact
// attribute-map form with an unknown tag, pairs with an unknown tag.
inline const char kSampleXml[] = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- written by hand -->
<Sample project="demo" timestamp="2026-12-16" ver="2">
  <mode>Fast</mode>
  <bits>Red|Blue</bits>
  <speed>2.5</speed>
  <on>1</on>
  <short>-7</short>
  <byte>200</byte>
  <crc>hello</crc>
  <asset>Shared/Textures/rock.dds</asset>
  <label>Hello &amp; bye</label>
  <dir>1, 2,3</dir>
  <color>0.1,0.2,0.3,0.4</color>
  <counts base64count="3">AQAA
AAIAAAADAAAA</counts>
  <parts count="2"><E><name>1</name><value>0x10</value></E><E ver="0"><name>a</name></E></parts>
  <fixed><Float>1</Float><Float>2</Float><Float>3</Float></fixed>
  <items><Part><name>p</name></Part><Unknown><x>1</x></Unknown><BigPart><name>q</name><extra>4.5</extra></BigPart></items>
  <tag name="FTHealth" num="1">55</tag>
  <attribs><FTGroup><FTName>bob</FTName><Nope>1</Nope><FTPos>1,2,3</FTPos></FTGroup></attribs>
  <inner><b>16</b></inner>
  <unknownField><deep>1</deep></unknownField>
  <pairs><E><tag name="FTHealth">9</tag></E><E><tag name="Missing">1</tag></E><E><tag name="FTOn">1</tag></E></pairs>
</Sample>
)";

inline void SetString(char** slot, const char* text) { DefDeepCopyString(slot, text); }

inline Sample* BuildSampleByHand(FileTypes& t)
{
    const DefTypeHandle type = t.SampleType();
    auto* s = static_cast<Sample*>(DefinitionNewBlock(type, false));
    const DEF_MAP_FIELD* f = t.sampleFields;
    s->mMode = 1;
    s->mBits = 5;
    s->mSpeed = 2.5f;
    s->mOn = 1;
    s->mShort = -7;
    s->mByte = 200;
    s->mCrc = NameCrc("hello");
    s->mAsset = AssetCatalog::AssetNameCrc("Shared/Textures/rock.dds", false);
    SetString(&s->mLabel, "Hello & bye");
    const float dir[4] = {1, 2, 3, 0};  // a Vec3 value block may be read whole
    std::memcpy(s->mDir, dir, sizeof s->mDir);
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::memcpy(s->mColor, color, sizeof color);
    DefinitionVariableArrayInitToSize(s, &f[11], 3);
    for (int i = 0; i < 3; ++i)
        s->mCounts[i] = i + 1;
    DefinitionVariableArrayAddItem(s, &f[12], -1);
    DefinitionVariableArrayAddItem(s, &f[12], -1);
    SetString(&s->mParts[0].mName, "1");
    s->mParts[0].mValue = 16;
    SetString(&s->mParts[1].mName, "a");
    s->mFixed[0] = 1;
    s->mFixed[1] = 2;
    s->mFixed[2] = 3;
    DefinitionBlockArrayAddItem(s, &f[14], -1, DefHandle(&t.part), nullptr);
    SetString(&static_cast<Part*>(s->mItems[0].mBlock)->mName, "p");
    DefinitionBlockArrayAddItem(s, &f[14], -1, DefHandle(&t.big), nullptr);
    SetString(&static_cast<BigPart*>(s->mItems[1].mBlock)->mName, "q");
    static_cast<BigPart*>(s->mItems[1].mBlock)->mExtra = 4.5f;
    s->mTag = NameCrc("FTHealth");
    s->mTagFlags = kAttribValueOwned;
    s->mTagValue = 55;
    AttribMapSetValue(s->mAttribs, DT_BOOL, NameCrc("FTGroupKey"), 1, true);
    AttribMapSetValue(s->mAttribs, DT_STRING, NameCrc("FTName"), DefPtrValue("bob"), true);
    AttribMapSetValue(s->mAttribs, DT_VEC3, NameCrc("FTPos"), DefPtrValue(dir), true);
    s->mInner.mB = 16;
    DefinitionVariableArrayAddItem(s, &f[18], -1);
    DefinitionVariableArrayAddItem(s, &f[18], -1);
    s->mPairs[0] = AttribTagValuePair{NameCrc("FTHealth"), kAttribValueOwned, 9};
    s->mPairs[1] = AttribTagValuePair{NameCrc("FTOn"), kAttribValueOwned, 1};
    return s;
}

} // namespace filetest
