/*
 * Turns the XML text of a chore-set file into a definition record, driven by expat's start and end
 * callbacks. Two parallel stacks hold the handlers: the start handler of an element pushes one
 * pair, which serves its children and its own end tag and is popped there. Attributes collect in
 * builders and lists that live in the parser, and the end handler of an element turns them into
 * objects for the enclosing block, chore or file. A block is put together only at its end tag,
 * because its events, constraints and time warp are worked out from everything read in between.
 * Objects still pending belong to the parser until they are handed on, so each hand-over also
 * empties the place they came from.
 */
#include "animation/core/ChoreSetParser.h"

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/BlockConnection.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/BlockSelecter.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/core/ChoreSetText.h"
#include "animation/core/Constraint.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/ParamSetter.h"
#include "animation/core/TimewarpCurve.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLParser.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Morvek::Animation {

namespace {

// Times in the file are frame numbers at 30 frames per second, while the definitions hold seconds:
// frame 15 becomes 0.5.
constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr const char* kFailureAnimation = "ma_failureasset";

using ChoreSetText::Is;
bool IsTrueOrOne(const char* v) { return Is(v, "true") || Is(v, "1"); }

// Walks an attribute list's (name, value) pairs in document order.
template <class F>
void ForEachAttribute(const char* const* attributes, F&& f)
{
    // Expat ends the list with a null name, which stops the loop; a null list gives no pairs at
    // all.
    for (int i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2)
        f(attributes[i], attributes[i + 1]);
}

// Reads a decimal number from the front of the text: "12abc" gives 12, and text without a number
// gives 0, as null does.
int ParseInt(const char* text)
{
    if (text == nullptr)
        return 0;
    errno = 0;
    const long v = std::strtol(text, nullptr, 10);
    // A long may be wider than an int, so the value is clamped before the cast: where long has 64
    // bits, "3000000000" gives INT_MAX instead of a wrapped negative number.
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

using ChoreSetText::CrcOrZero;

// The kind id of the registered parameter block called `name`; 0 for none.
int32_t ParamKindNamed(std::string const& name)
{
    // The lookup by name yields the entry but not its kind, which is the key of the registry. The
    // loop finds the key by comparing addresses, so e must stay a reference to the stored entry; a
    // copy would never match. When the name is unknown, entry is null, nothing matches and the
    // result is 0.
    ParamRegistry& registry = GetParamRegistry();
    ParamRegistryEntry const* entry = FindParamRegistryEntryByName(registry, name.c_str());
    for (auto const& [kind, e] : registry)
        if (&e == entry)
            return int32_t(kind);
    return 0;
}

// A kind that is not registered counts as having no values, so a loop up to this count does
// nothing.
int ParamValueCount(int32_t kind)
{
    ParamRegistryEntry const* entry = FindParamRegistryEntry(GetParamRegistry(), uint32_t(kind));
    return entry ? int(entry->valueNames.size()) : 0;
}

} // namespace

ChoreSetParser::~ChoreSetParser()
{
    // Pending objects exist here only if something was left open; Parse discards its own leftovers
    // before it returns.
    DiscardPending();
    if (mParser)
        XML_ParserFree(mParser);
}

// --- attribute readers ---------------------------------------------------------------

const char* ChoreSetParser::FindAttribute(const char* const* attributes, const char* name)
{
    // The result points at the value inside expat's attribute list, so it holds only during the
    // start callback. Null means the attribute is absent, which callers use to tell it from an
    // empty value.
    const char* found = nullptr;
    for (int i = 0; attributes && attributes[i] && attributes[i + 1] && !found; i += 2)
        if (Is(attributes[i], name))
            found = attributes[i + 1];
    return found;
}

// Text that does not start with a number gives 0, the same as null, so a caller cannot tell the
// two from a written zero.
float ChoreSetParser::ParseFloat(const char* text) { return text ? std::strtof(text, nullptr) : 0.0f; }

// Reads up to n numbers separated by white space and returns the place where reading stopped, so a
// caller can go on from there. Elements of out past the count read keep their old values. With n =
// 3, "1 2 x" stores 1 and 2, sets read to 2 and returns the text from the blank before x.
const char* ChoreSetParser::ParseFloats(const char* text, int n, float* out, int* read)
{
    int count = 0;
    const char* p = text;
    while (p && out && count < n) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p)
            break;
        out[count++] = v;
        p = end;
    }
    if (read)
        *read = count;
    return p;
}

void ChoreSetParser::ParseVec3(const char* text, float* xyz)
{
    // ParseFloats leaves unread elements alone, so they are zeroed first: "1 2" gives 1, 2, 0, and
    // null gives three zeros.
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    ParseFloats(text, 3, xyz);
}

// Collects numbers separated by white space up to the first text that is not one: "0.5 1 x 2"
// gives 0.5 and 1. A comma is such text too, so these lists are not comma-separated as name lists
// are.
std::vector<float> ChoreSetParser::ParseFloatList(const char* text)
{
    std::vector<float> values;
    for (const char* p = text; p;) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // When nothing could be converted, strtof sets end to its start. This is also how the loop
        // ends at the end of the text, since p never becomes null in the loop.
        if (end == p)
            break;
        values.push_back(v);
        p = end;
    }
    return values;
}

std::vector<int> ChoreSetParser::ParseIntList(const char* text)
{
    std::vector<int> values;
    for (const char* p = text; p;) {
        char* end = nullptr;
        // Base 0 takes the base from the prefix, unlike ParseInt: "0x10" is 16 and "010" is 8.
        const long v = std::strtol(p, &end, 0);
        if (end == p)
            break;
        values.push_back(v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v)));
        p = end;
    }
    return values;
}

// Splits the text at commas and hashes each piece. Blanks before a name are skipped, while blanks
// after it stay part of the hashed text. Empty pieces are left out, so "walk,,run" gives two
// names.
std::vector<uint32_t> ChoreSetParser::ParseNameList(const char* text)
{
    std::vector<uint32_t> names;
    const char* p = text;
    while (p && *p) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        const char* comma = std::strchr(p, ',');
        const std::string name(p, comma ? size_t(comma - p) : std::strlen(p));
        if (!name.empty())
            names.push_back(NameCrc(name.c_str()));
        // Null after the last piece ends the loop; a comma at the very end leaves p at the
        // terminating zero, which ends it as well.
        p = comma ? comma + 1 : nullptr;
    }
    return names;
}

// A negative frame gives a negative time, which StartEventElement reads as no time given.
float ChoreSetParser::ParseFrame(const char* text) { return ParseFloat(text) * kFrameSeconds; }

// Gives the crc of an animation only if the catalog has an item for it, and otherwise the crc of
// the failure animation. Callers therefore store the result without a check of their own, and a
// misspelt or empty name does not stop the parse.
uint32_t ChoreSetParser::AnimationCrc(const char* name)
{
    if (name && name[0]) {
        const uint32_t crc = AssetCatalog::AssetNameCrc(name, false);
        // The context covers this one lookup and is cleared before the result is tested, so that
        // it is reset whether the item was found or not.
        AssetCatalog::SetLoadContext(name);
        AssetCatalogItem* item = crc ? AssetCatalog::GetAssetItem(crc, ASSET_TYPE_ANIMATION, true) : nullptr;
        AssetCatalog::SetLoadContext(nullptr);
        if (item)
            return crc;
    }
    // The failure animation is looked up as well, but its crc is returned whatever that lookup
    // gives.
    const uint32_t failure = AssetCatalog::AssetNameCrc(kFailureAnimation, false);
    AssetCatalog::GetAssetItem(failure, ASSET_TYPE_ANIMATION, true);
    return failure;
}

// --- parsing -------------------------------------------------------------------------

Def::Definition* ChoreSetParser::ParseAssetToDef(AssetCatalogItem* item)
{
    return ParseItemToDefinition(item, [this](const void* bytes, size_t size, const char* name) {
        return ParseBytesToDef(bytes, size, name);
    });
}

// Parses the bytes and moves the finished chores and connections into a new record. The record
// lists their definition blocks, so the chore and connection objects are not deleted once they are
// listed. Null comes back when the type is not registered or the parse failed.
Def::Definition* ChoreSetParser::ParseBytesToDef(const void* bytes, size_t size, const char* fileName)
{
    const Def::DefTypeHandle type = Def::DefTypeFromName("DT_RANIM_CHORE_SET_FILE");
    mFileName = fileName ? fileName : "";
    // Null or empty input counts as a failed parse without starting the XML parser. The file name
    // is kept only around this call, because the message for a refused document needs it.
    const bool parsed = bytes != nullptr && size > 0 && Parse(static_cast<const char*>(bytes), size);
    mFileName.clear();
    Def::Definition* record = nullptr;
    if (type) {
        record = static_cast<Def::Definition*>(
            Def::DefAlloc(sizeof(Def::Definition), alignof(Def::Definition), "ParseAssetToDef", nullptr));
        Def::DefinitionInit(record);
        record->mType = type;
        // The record's data is a block of the file type. The handle made on it next finds the
        // array fields by name, so those names must match the registered type.
        record->mData = Def::DefinitionNewBlock(type, true);
        Def::BlockHandle file{type, record->mData};
        Def::FieldHandle chores = file.find("mChores");
        for (Chore* chore : mChores)
            chores.addItem(chore->mDefType, chore->mDefBlock);
        Def::FieldHandle connections = file.find("mBlockConnections");
        for (BlockConnection* connection : mConnections)
            connections.addItem(connection->mDefType, connection->mDefBlock);
    } else {
        // Without the type there is no record to take the objects over, and clearing the lists
        // below would only forget the pointers, so they are deleted here.
        for (Chore* chore : mChores)
            delete chore;
        for (BlockConnection* connection : mConnections)
            delete connection;
    }
    mChores.clear();
    mConnections.clear();
    // Chores finished before an error are already in the record at this point. The record is freed
    // together with its block, so that the caller gets null and not a file read halfway.
    if (record && !parsed) {
        Def::DefinitionFreeBlock(record->mData, type, true);
        Def::DefFreeUnlessFolded(record);
        record = nullptr;
    }
    return record;
}

bool ChoreSetParser::Parse(const char* buffer, size_t length)
{
    // The lists are emptied without deleting anything. Whoever called Parse before must have taken
    // their contents already, as ParseBytesToDef does.
    mChores.clear();
    mConnections.clear();
    mStartHandlers.clear();
    mEndHandlers.clear();
    // This bottom pair handles the document element. No end tag pops it, since each end tag pops
    // the pair its own start tag pushed, so the stacks stay non-empty for the whole document.
    Push(&ChoreSetParser::RootHandler, nullptr);
    std::string error;
    const bool ok = XMLParseDocument(mParser, this, &ChoreSetParser::OnStartElement, &ChoreSetParser::OnEndElement,
                                     buffer, length, &error);
    if (!ok && !mFileName.empty())
        std::fprintf(stderr, "chore-set file \"%s\" is refused: %s\n", mFileName.c_str(), error.c_str());
    DiscardPending();   // what a document cut short left open
    mStartHandlers.clear();
    mEndHandlers.clear();
    return ok;
}

void XMLCALL ChoreSetParser::OnStartElement(void* user, const XML_Char* name, const XML_Char** attributes)
{
    auto* self = static_cast<ChoreSetParser*>(user);
    // The top handler was chosen by the parent element, so the same tag name can mean different
    // things in different places: EVENT under a block and EVENT under a constraint go to different
    // handlers.
    const StartHandler handler = self->mStartHandlers.empty() ? &ChoreSetParser::SkipHandler : self->mStartHandlers.back();
    (self->*handler)(name, attributes);
}

void XMLCALL ChoreSetParser::OnEndElement(void* user, const XML_Char* name)
{
    auto* self = static_cast<ChoreSetParser*>(user);
    if (self->mEndHandlers.empty())
        return;
    // A null end handler means there is nothing to finish, but the pair is popped all the same.
    // The handler runs before the pop, while the stacks still describe its own element.
    if (const EndHandler handler = self->mEndHandlers.back())
        (self->*handler)(name);
    self->mStartHandlers.pop_back();
    self->mEndHandlers.pop_back();
}

// Has to be called exactly once for each start tag, directly or through SkipHandler. A handler
// that pushed nothing, or pushed twice, would leave every later end tag running the handler of
// another element.
void ChoreSetParser::Push(StartHandler start, EndHandler end)
{
    mStartHandlers.push_back(start);
    mEndHandlers.push_back(end);
}

// Expat's current line means something only during a parse; it is used to mark events with the
// place they came from.
int ChoreSetParser::LineNumber() const { return mParser ? int(XML_GetCurrentLineNumber(mParser)) : 0; }

// Deletes what the lists of the current block still hold. EndBlockGroupElement empties each list
// as it hands the objects to the block, so that they are not deleted a second time here. The block
// itself is not touched.
void ChoreSetParser::ClearBlockState()
{
    mAnimInfos.clear();
    for (BlockSelecter* s : mBlockSelecters)
        delete s;
    mBlockSelecters.clear();
    for (BlockModifier* m : mModifiers)
        delete m;
    mModifiers.clear();
    for (EventInfo& info : mEventInfos)
        delete info.event;
    mEventInfos.clear();
    mConstraintBuilders.clear();
    for (ParamComputer* c : mParamComputerBuilder.computers)
        delete c;
    mParamComputerBuilder.Clear();
    mTimewarpBuilder.Clear();
}

void ChoreSetParser::DiscardPending()
{
    // The order runs from the inside out: the block and the group were tied to the chore when they
    // were made, so both go before it. Each pointer is set to null after its delete, which lets
    // the destructor call this again after Parse did.
    ClearBlockState();
    delete mEventInfo.event;
    mEventInfo.Clear();
    mConstraintBuilder.Clear();
    delete mBlock;
    mBlock = nullptr;
    delete mGroup;
    mGroup = nullptr;
    for (BlockSelecter* s : mChoreSelecters)
        delete s;
    mChoreSelecters.clear();
    delete mChore;
    mChore = nullptr;
    mConnectionBuilder.Destroy();
    mSelecterBuilder.Clear();
    mAutoTransitionBuilder.Clear();
}

// --- contexts ------------------------------------------------------------------------

void ChoreSetParser::SkipHandler(const char*, const char**) { Push(&ChoreSetParser::SkipHandler, nullptr); }

void ChoreSetParser::RootHandler(const char* name, const char**)
{
    // A chore set is found at any depth.
    Push(Is(name, "CHORESET") ? &ChoreSetParser::ChoreSetContext : &ChoreSetParser::RootHandler, nullptr);
}

void ChoreSetParser::ChoreSetContext(const char* name, const char** attributes)
{
    if (Is(name, "CHOREDATA")) {
        // EndChore empties this list, so selecters are found here only if they never reached a
        // chore; they must not pass to the next one.
        for (BlockSelecter* s : mChoreSelecters)
            delete s;
        mChoreSelecters.clear();
        mChore = new Chore();
        ReadChoreAttributes(attributes);
        Push(&ChoreSetParser::ChoreContext, &ChoreSetParser::EndChore);
    } else if (Is(name, "BLOCKCONNECTION")) {
        // Destroy is used where the builder may still own its registration and initializer; Clear
        // only lets go of them, after a connection took them over.
        mConnectionBuilder.Destroy();
        ReadConnectionAttributes(attributes);
        Push(&ChoreSetParser::ConnectionContext, &ChoreSetParser::EndConnection);
    } else {
        SkipHandler(name, attributes);
    }
}

void ChoreSetParser::ChoreContext(const char* name, const char** attributes)
{
    if (Is(name, "CHOREDATABLOCK")) {
        // The state is emptied before the block is made, and the chore is set before the
        // attributes are read. Settings left from the block before would otherwise mix with those
        // of this one.
        ClearBlockState();
        mBlock = CreateBlock();
        mBlock->SetChore(*mChore);
        StartBlockElement(attributes);
        Push(&ChoreSetParser::BlockContext, &ChoreSetParser::EndBlock);
    } else if (Is(name, "CHOREBLOCKGROUP")) {
        // The group joins the chore only at its end tag. Until then mGroup owns it and
        // DiscardPending deletes it if the document breaks off.
        mGroup = new BlockGroup(mChore);
        ReadGroupAttributes(attributes);
        Push(&ChoreSetParser::GroupContext, &ChoreSetParser::EndGroup);
    } else if (Is(name, "BLOCKSELECTER")) {
        mSelecterBuilder.Clear();
        ReadSelecterAttributes(attributes);
        Push(&ChoreSetParser::SelecterContext, &ChoreSetParser::EndSelecter);
    } else {
        SkipHandler(name, attributes);
    }
}

void ChoreSetParser::ConnectionContext(const char* name, const char** attributes)
{
    // An initializer is read only when the attributes of the connection gave a registration,
    // because EndConnection drops a connection without one.
    if (Is(name, "BLOCKINITIALIZER") && mConnectionBuilder.registration)
        ReadInitializerAttributes(attributes);
    SkipHandler(name, attributes);
}

// Branches that need their children or an end handler push their own pair and return. The others
// read their attributes at once and fall through to SkipHandler, which pushes the pair for them. A
// new branch must do one or the other, not both.
void ChoreSetParser::BlockContext(const char* name, const char** attributes)
{
    if (Is(name, "CHOREANIMDATA")) {
        ReadAnimDataAttributes(attributes);
    } else if (Is(name, "EVENT")) {
        mEventInfo.Clear();
        StartFadeEventElement(attributes);
        Push(&ChoreSetParser::EventContext, &ChoreSetParser::EndBlockEvent);
        return;
    } else if (Is(name, "CONSTRAINT")) {
        mConstraintBuilder.Clear();
        ReadConstraintAttributes(attributes);
        Push(&ChoreSetParser::ConstraintContext, &ChoreSetParser::EndConstraint);
        // Returning here keeps SkipHandler below from pushing a second pair for the same element.
        return;
    } else if (Is(name, "PARAMMAP")) {
        ReadParamMapAttributes(attributes);
    } else if (Is(name, "PARAMCOMPUTER")) {
        ReadParamComputerAttributes(attributes);
    } else if (Is(name, "PARAMSETTER")) {
        ReadParamSetterAttributes(attributes);
    } else if (Is(name, "MODIFIER")) {
        ReadModifierAttributes(attributes);
    } else if (Is(name, "AUTOLAYER")) {
        ReadAutoLayerAttributes(attributes);
    } else if (Is(name, "AUTOTRANSITION") || Is(name, "BLOCKCONNECTER")) {
        mAutoTransitionBuilder.Clear();
        ReadAutoTransitionAttributes(attributes);
        Push(&ChoreSetParser::SkipHandler, &ChoreSetParser::EndAutoTransition);
        return;
    } else if (Is(name, "BLOCKSELECTER")) {
        mSelecterBuilder.Clear();
        ReadSelecterAttributes(attributes);
        Push(&ChoreSetParser::SelecterContext, &ChoreSetParser::EndSelecter);
        return;
    }
    SkipHandler(name, attributes);
}

void ChoreSetParser::GroupContext(const char* name, const char** attributes)
{
    if (Is(name, "BLOCK"))
        ReadGroupElementAttributes(attributes);
    SkipHandler(name, attributes);
}

void ChoreSetParser::SelecterContext(const char* name, const char** attributes)
{
    if (Is(name, "BS_GRIDDIMENSION"))
        ReadGridDimensionAttributes(attributes);
    else if (Is(name, "BS_GRIDCELL"))
        ReadGridCellAttributes(attributes);
    else if (Is(name, "RANDOMBLOCK"))
        ReadRandomBlockAttributes(attributes);
    SkipHandler(name, attributes);
}

void ChoreSetParser::EventContext(const char* name, const char** attributes)
{
    if (Is(name, "EVENTANIM"))
        ReadEventAnimAttributes(attributes);
    SkipHandler(name, attributes);
}

void ChoreSetParser::ConstraintContext(const char* name, const char** attributes)
{
    if (!Is(name, "EVENT")) {
        SkipHandler(name, attributes);
        return;
    }
    // Block events and constraint events share mEventInfo. That works because a block event skips
    // its children and a constraint is not an event, so the two are never open at once.
    mEventInfo.Clear();
    // A constraint's event is a plain one whatever its Type says; only its window type decides its
    // role, at the end tag.
    mEventInfo.event = new BlockEvent("DT_RANIM_BLOCK_EVENT");
    StartEventElement(attributes);
    Push(&ChoreSetParser::ConstraintEventContext, &ChoreSetParser::EndConstraintEvent);
}

void ChoreSetParser::ConstraintEventContext(const char* name, const char** attributes) { EventContext(name, attributes); }

// --- element ends --------------------------------------------------------------------

void ChoreSetParser::EndChore(const char*)
{
    // The chore takes the selecters over, so the list is cleared without deleting them. Setting
    // mChore to null below likewise keeps DiscardPending off a finished chore.
    mChore->AddBlockSelecters(mChoreSelecters.data(), int(mChoreSelecters.size()));
    mChoreSelecters.clear();
    mChores.push_back(mChore);
    mChore = nullptr;
}

void ChoreSetParser::EndConnection(const char*)
{
    BlockConnectionBuilder& b = mConnectionBuilder;
    // Both block names and a registration are required, while the chore names may be empty. A
    // connection that lacks one of the three is dropped without failing the file.
    if (b.startBlock.empty() || b.endBlock.empty() || b.registration == nullptr) {
        b.Destroy();
        return;
    }
    DefRAnimFullBlockNameCrc start{int32_t(CrcOrZero(b.startChore)), int32_t(CrcOrZero(b.startBlock))};
    DefRAnimFullBlockNameCrc end{int32_t(CrcOrZero(b.endChore)), int32_t(CrcOrZero(b.endBlock))};
    auto* connection = new BlockConnection(start, end, b.registration, "DT_RANIM_BLOCK_CONNECTION");
    connection->SetTransitionDuration(b.transitionDuration);
    connection->SetTransitionType(b.transitionType);
    connection->SetConstraintMergeType(b.constraintMergeType);
    connection->SetBlockInitializer(b.initializer);
    mConnections.push_back(connection);
    b.Clear();   // the connection holds them now
}

void ChoreSetParser::EndBlock(const char*)
{
    EndBlockGroupElement();
    mBlock = nullptr;
}

void ChoreSetParser::EndGroup(const char*)
{
    mChore->AddBlockGroup(mGroup);
    mGroup = nullptr;
}

void ChoreSetParser::EndAutoTransition(const char*)
{
    DefRAnimFullBlockNameCrc out{};
    out.mChoreCrc = int32_t(CrcOrZero(mAutoTransitionBuilder.outChore));
    out.mBlockCrc = int32_t(CrcOrZero(mAutoTransitionBuilder.outBlock));
    // The transition goes to the block at once instead of waiting for the block's end tag. An
    // empty target chore has already been replaced by the current chore's name when the attributes
    // were read.
    mBlock->SetAutoTransition(new AutoTransitionFromU(out, "DT_RANIM_AUTO_TRANSITION_FROM_U"));
    mAutoTransitionBuilder.Clear();
}

void ChoreSetParser::EndSelecter(const char*)
{
    // mBlock is set only between the tags of a block, so it tells whose selecter this is: inside a
    // block it goes to the block, directly under the chore to the chore. A builder that yields no
    // selecter adds nothing.
    if (BlockSelecter* selecter = BuildBlockSelecter(mSelecterBuilder))
        (mBlock ? mBlockSelecters : mChoreSelecters).push_back(selecter);
    mSelecterBuilder.Clear();
}

void ChoreSetParser::EndBlockEvent(const char*)
{
    // There is no event if Type was missing or nothing could be created for it, and its settings
    // are then dropped. Moving copies the raw event pointer, so the Clear after it is needed:
    // otherwise both mEventInfo and the list would own the event.
    if (mEventInfo.event)
        mEventInfos.push_back(std::move(mEventInfo));
    mEventInfo.Clear();
}

void ChoreSetParser::EndConstraint(const char*)
{
    if (mConstraintBuilder.kind != ConstraintBuilder::kNone)
        mConstraintBuilders.push_back(std::move(mConstraintBuilder));
    mConstraintBuilder.Clear();
}

void ChoreSetParser::EndConstraintEvent(const char*)
{
    BlockEvent* event = mEventInfo.event;
    ConstraintBuilder& b = mConstraintBuilder;
    // A constraint has one event for its beginning and one for its end. If a second one of the
    // same window type comes, the earlier is deleted and the later one counts.
    if (event && event->WindowType() == kWindowPreBegin) {
        delete b.begin.event;
        b.begin = mEventInfo;
    } else if (event && event->WindowType() == kWindowPreEnd) {
        delete b.end.event;
        b.end = mEventInfo;
    } else {
        // An event that marks neither the beginning nor the end voids what the constraint has
        // gathered so far, and the event itself is deleted because nothing holds it.
        b.Clear();
        delete event;
    }
    mEventInfo.Clear();
}

// --- the block -----------------------------------------------------------------------

Block* ChoreSetParser::CreateBlock() { return new Block("DT_RANIM_BLOCK"); }

// Only settings that stand on the block's own tag are read here. Children rely on some of them:
// parameter maps and computers use the parameter type, and modifiers use the overlay key.
void ChoreSetParser::StartBlockElement(const char** attributes)
{
    DefRAnimBlock* d = mBlock->Def();
    if (const char* name = FindAttribute(attributes, "Name"))
        mBlock->SetName(name);
    ForEachAttribute(attributes, [&](const char* name, const char* value) {
        // Text other than these two leaves the flag at its former value, so a misspelt value keeps
        // the default.
        auto readBool = [value](bool& flag) {
            if (Is(value, "True"))
                flag = true;
            else if (Is(value, "False"))
                flag = false;
        };
        if (Is(name, "LoopCount")) {
            d->mLoopCount = ParseInt(value);
        } else if (Is(name, "Param")) {
            // The file gives the name without its suffix: "Turn" is looked up as "TurnParams". An
            // unregistered name gives kind 0.
            d->mParamType = ParamKindNamed(std::string(value) + "Params");
        } else if (Is(name, "Descriptors")) {
            const std::vector<uint32_t> names = ParseNameList(value);
            if (!names.empty())
                mBlock->SetDescriptors(reinterpret_cast<const int32_t*>(names.data()), int(names.size()));
        } else if (Is(name, "TimeAlignBeginnings")) {
            readBool(mTimewarpBuilder.alignBeginnings);
        } else if (Is(name, "TimeAlignEnds")) {
            readBool(mTimewarpBuilder.alignEnds);
        } else if (Is(name, "TimeAlignBoundaries")) {
            // One attribute sets both flags. As attributes are taken in document order, a
            // single-sided one that follows it still overrides its side.
            readBool(mTimewarpBuilder.alignBeginnings);
            readBool(mTimewarpBuilder.alignEnds);
        } else if (Is(name, "Overlay")) {
            mBlock->SetOverlayKey(int32_t(AssetCatalog::AssetNameCrc(value, false)));
        } else if (Is(name, "OverlayClass")) {
            d->mOverlayClass = int32_t(NameCrc(value));
        } else if (Is(name, "TransitionType")) {
            if (Is(value, "Blend"))
                mBlock->SetDefaultTransitionType(0);
            else if (Is(value, "Splice"))
                mBlock->SetDefaultTransitionType(1);
        }
    });
}

// Hands everything gathered between the block's tags to the block, then adds the block to the
// chore or deletes it. The animations go in first, since the steps after them work on the block or
// on the same list of animations.
void ChoreSetParser::EndBlockGroupElement()
{
    Block* block = mBlock;
    const int anims = int(mAnimInfos.size());
    if (anims > 0)
        block->SetAnimInfos(mAnimInfos.data(), anims);
    if (!mBlockSelecters.empty())
        block->SetBlockSelecters(mBlockSelecters.data(), int(mBlockSelecters.size()));
    // The block has the selecters now. Clearing the list keeps ClearBlockState at the end from
    // deleting them; the same holds for the modifiers and computers below.
    mBlockSelecters.clear();
    if (!mModifiers.empty())
        block->SetModifiers(mModifiers.data(), int(mModifiers.size()));
    mModifiers.clear();
    if (TimewarpCurve* curve = BuildTimewarpCurve(mTimewarpBuilder, mAnimInfos))
        block->SetTimewarpCurve(curve);
    std::vector<ParamComputer*>& computers = mParamComputerBuilder.computers;
    // Fixed values can be turned into a computer only here, when the values of all animations are
    // known. It is appended after the computers the file listed one by one.
    if (ParamComputer* fixed = BuildFixedParamComputer(mParamComputerBuilder, anims, block->Def()->mParamType))
        computers.push_back(fixed);
    if (!computers.empty())
        block->SetParamComputers(computers.data(), int(computers.size()));
    computers.clear();

    std::vector<BlockEvent*> events;
    for (EventInfo& info : mEventInfos) {
        BlockEvent* event = info.event;
        // The timing must be settled before IsValid is asked, so the order of the two tests
        // matters. An event that fails either is deleted, and the block goes on without it.
        const bool timed = SetEventTiming(*block, info) && event->IsValid();
        // From here on only the local pointer owns the event. Each branch below deletes it or
        // passes it on, and clearing the list must not reach it again.
        info.event = nullptr;
        if (!timed) {
            delete event;
        } else if (auto* fadeIn = dynamic_cast<BlockEventFadeIn*>(event)) {
            block->SetFadeInEvent(fadeIn);
        } else if (auto* fadeOut = dynamic_cast<BlockEventFadeOut*>(event)) {
            block->SetFadeOutEvent(fadeOut);
        } else {
            events.push_back(event);
        }
    }
    mEventInfos.clear();
    if (!events.empty()) {
        // Pairing works on the events the block holds, so it comes after they are set. Fades are
        // not among them, as the block keeps those apart.
        block->SetEvents(events.data(), int(events.size()));
        block->PairWindowEvents();
    }

    std::vector<Constraint*> constraints;
    for (ConstraintBuilder& builder : mConstraintBuilders)
        if (Constraint* constraint = BuildConstraint(builder, *block))
            constraints.push_back(constraint);
    mConstraintBuilders.clear();
    if (!constraints.empty())
        block->SetConstraints(constraints.data(), int(constraints.size()));

    // A block without a name may get one here, so the test for a name has to come after this call.
    block->NameFromAnimation();
    DefRAnimBlock const* d = block->Def();
    const bool named = d->mName && d->mName[0];
    // A block is kept only if it has a name, at least one animation and a name crc not yet in the
    // chore. Of two blocks with the same name, the first in the file stays and the later one is
    // deleted.
    if (named && anims > 0 && mChore->FindBlock(uint32_t(d->mNameCrc)) == nullptr)
        mChore->AddBlock(block);
    else
        delete block;
    mBlock = nullptr;
    ClearBlockState();
}

// --- element attributes --------------------------------------------------------------

void ChoreSetParser::ReadChoreAttributes(const char** attributes)
{
    if (const char* name = FindAttribute(attributes, "Name"))
        mChore->SetName(name);
}

void ChoreSetParser::ReadGroupAttributes(const char** attributes)
{
    if (const char* name = FindAttribute(attributes, "Name"))
        mGroup->SetName(name);
}

void ChoreSetParser::ReadGroupElementAttributes(const char** attributes)
{
    if (const char* name = FindAttribute(attributes, "Name"))
        mGroup->AddElementName(NameCrc(name));
}

void ChoreSetParser::ReadAnimDataAttributes(const char** attributes)
{
    // The braces zero every field, and the two lines below set the defaults that are not zero.
    // Without AnimID the id stays 0.
    DefRAnimAnimInfo info{};
    info.mLengthOverride = -1.0f;
    info.mTranslationScale = 1.0f;
    const char* correspondences = nullptr;
    const char* fixedParams = nullptr;
    ForEachAttribute(attributes, [&](const char* name, const char* value) {
        if (Is(name, "AnimID"))
            info.mAnimID = int32_t(AnimationCrc(value));
        else if (Is(name, "Length"))
            info.mLengthOverride = ParseFloat(value);
        else if (Is(name, "TranslationScale"))
            info.mTranslationScale = ParseFloat(value);
        else if (Is(name, "Correspondences"))
            correspondences = value;
        else if (Is(name, "FixedParams"))
            fixedParams = value;
    });
    // Only animations with the attribute add a list, in document order.
    if (correspondences)
        mTimewarpBuilder.correspondences.push_back(ParseFloatList(correspondences));
    if (fixedParams) {
        const std::vector<float> values = ParseFloatList(fixedParams);
        // The values of all animations form one flat run in document order: "1 2" on the first and
        // "3 4" on the second give 1 2 3 4. Each animation should therefore carry the same number
        // of values.
        mParamComputerBuilder.fixedValues.insert(mParamComputerBuilder.fixedValues.end(), values.begin(), values.end());
    }
    mAnimInfos.push_back(info);
}

void ChoreSetParser::StartFadeEventElement(const char** attributes)
{
    BlockEvent* event = nullptr;
    if (const char* type = FindAttribute(attributes, "Type")) {
        if (Is(type, "FadeIn"))
            event = new BlockEventFadeIn("DT_RANIM_BLOCK_EVENT_FADE_IN");
        else if (Is(type, "FadeOut"))
            event = new BlockEventFadeOut("DT_RANIM_BLOCK_EVENT_FADE_OUT");
        else
            event = BlockEventFactoryRegistry::Instance().Create(attributes, "EVENT", LineNumber());
    }
    // The line number is set after creation, so that it is there for each kind of event, including
    // those the factory makes.
    if (event)
        event->Block()->mDebugLineNumber = LineNumber();
    // Must come before StartEventElement, which writes the common settings into the block of this
    // event.
    mEventInfo.event = event;
    StartEventElement(attributes);
}

void ChoreSetParser::StartEventElement(const char** attributes)
{
    EventInfo& info = mEventInfo;
    DefRAnimBlockEvent scratch{};   // takes the settings when no event was made
    DefRAnimBlockEvent* d = info.event ? info.event->Block() : &scratch;
    // This is a plain loop and not ForEachAttribute, because an unknown timing has to leave the
    // whole method; a return inside a callback would end only one pair.
    for (int i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2) {
        const char* name = attributes[i];
        const char* value = attributes[i + 1];
        if (Is(name, "Timing")) {
            if (Is(value, "Variable"))
                info.timing = EventInfo::kVariable;
            else if (Is(value, "AlwaysAtFrame"))
                info.timing = EventInfo::kAlwaysAtFrame;
            else if (Is(value, "TiedToAnim"))
                info.timing = EventInfo::kTiedToAnim;
            else if (Is(value, "Fixed"))
                info.timing = EventInfo::kFixed;
            else
                return;   // an unknown timing ends the reading, completion included
        } else if (Is(name, "AnimID")) {
            info.anim = AnimationCrc(value);
        } else if (Is(name, "Frame")) {
            info.time = ParseFrame(value);
        } else if (Is(name, "OnBegin")) {
            if (IsTrueOrOne(value))
                d->mIsOnBegin = true;
        } else if (Is(name, "OnEnd")) {
            if (IsTrueOrOne(value))
                d->mIsOnEnd = true;
        } else if (Is(name, "OnBeginIgnoringLoop")) {
            if (IsTrueOrOne(value)) {
                // This sets two things at once, where to fire and to fire once. A PlayEachLoop
                // that comes later in the tag replaces the trigger type again.
                d->mIsOnBegin = true;
                d->mTriggerType = kTriggerOnce;
            }
        } else if (Is(name, "OnEndIgnoringLoop")) {
            if (IsTrueOrOne(value)) {
                d->mIsOnEnd = true;
                d->mTriggerType = kTriggerOnce;
            }
        } else if (Is(name, "PlayEachLoop")) {
            if (Is(value, "true"))
                d->mTriggerType = kTriggerEachLoop;
            else if (Is(value, "false"))
                d->mTriggerType = kTriggerOnce;
        } else if (Is(name, "WindowBegin")) {
            if (IsTrueOrOne(value))
                d->mWindowType = kWindowPreBegin;
        } else if (Is(name, "WindowEnd")) {
            if (IsTrueOrOne(value))
                d->mWindowType = kWindowPreEnd;
        } else if (Is(name, "WindowID")) {
            d->mWindowID = int32_t(NameCrc(value));
        }
    }
    // With variable timing the times come from the EVENTANIM children, which have not been read
    // yet, so there is nothing to complete here.
    if (info.timing == EventInfo::kVariable)
        return;
    // The negated comparison also catches a NaN, which strtof can produce and which a plain "less
    // than 0" would let through. Frame -1 gives about -0.033 and lands here, so the event is tied
    // to the beginning or end of the block.
    if (!(info.time >= 0.0f)) {
        info.timing = EventInfo::kAtBeginOrEnd;
        if (!d->mIsOnBegin && !d->mIsOnEnd)
            d->mIsOnEnd = true;   // the event fires at the end of the block
    }
    // For a fade-in the frame is its length and not a moment: frame 6 gives a fixed duration of
    // 0.2 seconds. The cast gives null for other events and when no event was made.
    if (auto* fadeIn = dynamic_cast<BlockEventFadeIn*>(info.event)) {
        fadeIn->FadeInBlock()->mIsFixedDuration = true;
        fadeIn->FadeInBlock()->mFixedDuration = info.time;
    }
}

void ChoreSetParser::ReadEventAnimAttributes(const char** attributes)
{
    // An entry is added even if an attribute is missing, with animation 0 or time -1 in its place.
    uint32_t anim = 0;
    float time = -1.0f;
    ForEachAttribute(attributes, [&](const char* name, const char* value) {
        if (Is(name, "AnimID"))
            anim = AnimationCrc(value);
        else if (Is(name, "Frame"))
            time = ParseFrame(value);
    });
    mEventInfo.animTimes.emplace_back(anim, time);
}

void ChoreSetParser::ReadConstraintAttributes(const char** attributes)
{
    ConstraintBuilder& b = mConstraintBuilder;
    ForEachAttribute(attributes, [&](const char* name, const char* value) {
        // The kind follows the order of the attributes: Type "Plant" chooses the ground plant, and
        // VurorOnGround "False" after it changes that to the other plant kind.
        if (Is(name, "Type"))
            b.kind = Is(value, "Plant") ? ConstraintBuilder::kGroundPlant : ConstraintBuilder::kNone;
        else if (Is(name, "VurorOnGround") && Is(value, "False"))
            b.kind = ConstraintBuilder::kPlant;
        else if (Is(name, "Bone"))
            b.bone = NameCrc(value);
        else if (Is(name, "EndEffector"))
            b.endEffector = NameCrc(value);
        else if (Is(name, "Target"))
            b.target = NameCrc(value);
        else if (Is(name, "PositionVotes"))
            b.positionVotes = ParseFloatList(value);
        else if (Is(name, "BoneOffset"))
            ParseVec3(value, b.boneOffset);
    });
    // Without a kind the remaining settings are of no use; EndConstraint drops such a constraint.
    if (b.kind == ConstraintBuilder::kNone)
        b.Clear();
}

void ChoreSetParser::ReadParamMapAttributes(const char** attributes)
{
    const char* type = nullptr;
    std::vector<int> indices;
    std::vector<float> extrapolations;
    // A stride that is not given reaches the grid as -1.
    int rowStride = -1, dim0Stride = -1, dim1Stride = -1;
    float abortSpacing = 0.0f;
    ForEachAttribute(attributes, [&](const char* name, const char* value) {
        if (Is(name, "Type"))
            type = value;
        else if (Is(name, "Indices"))
            indices = ParseIntList(value);
        else if (Is(name, "Extrapolation"))
            extrapolations = ParseFloatList(value);
        else if (Is(name, "RowStride"))
            rowStride = ParseInt(value);
        else if (Is(name, "Dim0Stride"))
            dim0Stride = ParseInt(value);
        else if (Is(name, "Dim1Stride"))
            dim1Stride = ParseInt(value);
        else if (Is(name, "AbortSpacing"))
            abortSpacing = ParseFloat(value);
    });
    if (type == nullptr)
        return;
    // The map is built for the parameter kind of the block, which was settled by the attributes of
    // its start tag.
    const int32_t kind = mBlock->Def()->mParamType;
    // The first n indices and extrapolations when that many are given, else 0, 1, 2 and zeros.
    auto firstIndices = [&](size_t n) {
        std::vector<int> out(n);
        // The given indices count only if there are enough of them: for a 2D grid "4 2 7" gives 4
        // and 2, but "4" alone gives 0 and 1.
        for (size_t i = 0; i < n; ++i)
            out[i] = indices.size() >= n ? indices[i] : int(i);
        return out;
    };
    auto firstExtrapolations = [&](size_t n) {
        std::vector<float> out(n, 0.0f);
        for (size_t i = 0; i < n && extrapolations.size() >= n; ++i)
            out[i] = extrapolations[i];
        return out;
    };
    ParamMap* map = nullptr;
    if (std::strcmp(type, "1DGrid") == 0) {
        auto* grid = new ParamMapGrid1D(kind, indices.empty() ? 0 : indices[0],
                                        extrapolations.empty() ? 0.0f : extrapolations[0]);
        // The spacing is no constructor argument, so it is written into the grid's block
        // afterwards. The half-uniform grid below has its own field for it, and the other two
        // grids do not use it.
        grid->GridBlock()->mAbortSpacing = abortSpacing;
        map = grid;
    } else if (std::strcmp(type, "2DGrid") == 0) {
        const auto i = firstIndices(2);
        const auto e = firstExtrapolations(2);
        map = new ParamMapGrid2D(kind, i[0], i[1], rowStride, e[0], e[1]);
    } else if (std::strcmp(type, "2DHalfUniformGrid") == 0) {
        const auto i = firstIndices(2);
        const auto e = firstExtrapolations(2);
        auto* grid = new ParamMapHalfUniformGrid2D(kind, i[0], i[1], rowStride, e[0], e[1]);
        grid->GridBlock()->mNonuniformAbortSpacing = abortSpacing;
        map = grid;
    } else if (std::strcmp(type, "3DGrid") == 0) {
        const auto i = firstIndices(3);
        const auto e = firstExtrapolations(3);
        map = new ParamMapGrid3D(kind, i.data(), dim0Stride, dim1Stride, e.data());
    }
    // An unknown type leaves map null, and the block keeps what it had.
    if (map)
        mBlock->SetParamMap(map);
}

void ChoreSetParser::ReadParamComputerAttributes(const char** attributes)
{
    const char* type = nullptr;
    const char* indexText = nullptr;
    int32_t turn = kTurnEither;
    ForEachAttribute(attributes, [&](const char* name, const char* value) {
        if (Is(name, "Type"))
            type = value;
        else if (Is(name, "Indices"))
            indexText = value;
        else if (Is(name, "Data"))
            turn = std::strcmp(value, "TurnLeft") == 0 ? kTurnLeft
                                                      : (std::strcmp(value, "TurnRight") == 0 ? kTurnRight : kTurnEither);
    });
    if (type == nullptr)
        return;
    const int32_t kind = mBlock->Def()->mParamType;
    std::vector<int> indices;
    if (indexText) {
        indices = ParseIntList(indexText);
    } else {
        // Without Indices the computer covers every value of the kind: one with three value names
        // gives 0, 1, 2.
        for (int i = 0; i < ParamValueCount(kind); ++i)
            indices.push_back(i);
    }
    // For the fixed type only the indices are noted. The values stand on the animations, which may
    // follow later, so the computer is made at the block's end tag.
    if (std::strcmp(type, "Fixed") == 0)
        mParamComputerBuilder.fixedIndices = indices;
    else if (std::strcmp(type, "TurnAngle") == 0 && indices.size() == 1)
        mParamComputerBuilder.computers.push_back(new ParamCompTurnAngle(kind, indices[0], turn));
}

void ChoreSetParser::ReadParamSetterAttributes(const char** attributes)
{
    const char* when = FindAttribute(attributes, "DefaultWhenActive");
    // Stays in force when the attribute is missing or has none of the texts below.
    int32_t whenActive = kDefOfflineOnly;
    if (Is(when, "Always"))
        whenActive = kDefAlways;
    else if (Is(when, "FirstUpdateOnly"))
        whenActive = kDefFirstUpdateOnly;
    else if (Is(when, "IfFadingIn"))
        whenActive = kDefIfFadingIn;
    else if (Is(when, "IfNotFadingOut"))
        whenActive = kDefIfNotFadingOut;
    const char* type = FindAttribute(attributes, "Type");
    ParamSetterCreator* creator = type ? FindParamSetterCreator(NameCrc(type)) : nullptr;
    // The creator gets the raw attributes, from which it can read the settings of its own type.
    // With no type, or none registered under that name, null is passed on.
    mBlock->SetParamSetter(creator ? creator->Create(attributes, whenActive, *mBlock) : nullptr);
}

void ChoreSetParser::ReadModifierAttributes(const char** attributes)
{
    // The position in this table is the number that is stored, so "IfFadingIn" is 3. Reordering
    // the texts would change the meaning of every file.
    static const char* const kWhenActive[] = {"Never", "IfParamSetterIsActive", "FirstUpdateOnly",
                                              "IfFadingIn", "IfNotFadingOut", "Always"};
    // Placements count from 1; the null keeps slot 0 unused, and the loop over the table starts
    // past it.
    static const char* const kPlacement[] = {nullptr, "AboveBlock", "AboveBlockSequence", "AboveOverlay", "AtRoot"};
    const char* when = FindAttribute(attributes, "WhenActive");
    if (when == nullptr)
        when = FindAttribute(attributes, "DefaultWhenActive");
    int32_t whenActive = 0;
    for (int i = 0; i < 6; ++i)
        if (Is(when, kWhenActive[i]))
            whenActive = i;
    const char* placementText = FindAttribute(attributes, "NodePlacement");
    // By default a modifier sits above the overlay (3) if the block has an overlay key, else above
    // the block (1). The key comes from the block's start tag and is therefore known here.
    int32_t placement = mBlock->Def()->mOverlayKey != 0 ? 3 : 1;
    for (int i = 1; i < 5; ++i)
        if (Is(placementText, kPlacement[i]))
            placement = i;
    const char* type = FindAttribute(attributes, "Type");
    BlockModifierCreator* creator = type ? FindCreator(NameCrc(type)) : nullptr;
    DefRAnimBlock const* d = mBlock->Def();
    BlockModifier* modifier = creator ? creator->Create(whenActive, placement, attributes, d->mName ? d->mName : "") : nullptr;
    // With no creator, or one that makes nothing, the modifier is left out and the block stays
    // usable.
    if (modifier == nullptr)
        return;
    modifier->Block()->mPreventDuplicates = Is(FindAttribute(attributes, "PreventDuplicates"), "true");
    mModifiers.push_back(modifier);
}

void ChoreSetParser::ReadAutoLayerAttributes(const char** attributes)
{
    const char* chore = FindAttribute(attributes, "ChoreName");
    const char* block = FindAttribute(attributes, "BlockName");
    if (block == nullptr || block[0] == '\0')
        return;
    DefRAnimBlock* d = mBlock->Def();
    // Without a chore name the layer is sought in the chore being read, whose crc is already in
    // its block.
    d->mAutoLayerName.mChoreCrc = chore ? int32_t(NameCrc(chore)) : mChore->Block()->mNameCrc;
    d->mAutoLayerName.mBlockCrc = int32_t(NameCrc(block));
}

void ChoreSetParser::ReadAutoTransitionAttributes(const char** attributes)
{
    AutoTransitionBuilder& b = mAutoTransitionBuilder;
    ForEachAttribute(attributes, [&](const char* name, const char* value) {
        if (Is(name, "OutChoreName"))
            b.outChore = value;
        else if (Is(name, "OutBlockName"))
            b.outBlock = value;
    });
    // The name and not the crc is filled in, because EndAutoTransition hashes the text itself.
    if (b.outChore.empty() && mChore->Block()->mName)
        b.outChore = mChore->Block()->mName;
}

void ChoreSetParser::ReadConnectionAttributes(const char** attributes)
{
    BlockConnectionBuilder& b = mConnectionBuilder;
    // The default is set before the attributes are read, so that a Duration in the tag replaces
    // it.
    b.transitionDuration = GetAnimSystemOptions().mDefaultTransitionDuration;
    std::vector<float> correspondences;
    ForEachAttribute(attributes, [&](const char* name, const char* value) {
        if (Is(name, "StartChore"))
            b.startChore = value;
        else if (Is(name, "StartBlock"))
            b.startBlock = value;
        else if (Is(name, "EndChore"))
            b.endChore = value;
        else if (Is(name, "EndBlock"))
            b.endBlock = value;
        else if (Is(name, "Correspondences"))
            correspondences = ParseFloatList(value);
        else if (Is(name, "Duration"))
            b.transitionDuration = ParseFloat(value);
        else if (Is(name, "TransitionType")) {
            if (Is(value, "Blend"))
                b.transitionType = 0;
            else if (Is(value, "Splice"))
                b.transitionType = 1;
        } else if (Is(name, "ConstraintMergeType")) {
            if (Is(value, "Vazid"))
                b.constraintMergeType = 0;
            else if (Is(value, "Disallow"))
                b.constraintMergeType = 1;
            else if (Is(value, "Default"))
                b.constraintMergeType = 2;
        }
    });
    const size_t n = correspondences.size();
    // The numbers are pairs, one position in each of the two blocks: "0 0 1 1" makes two pairs. An
    // odd count or no pair at all makes no registration, and the cleared builder then leads
    // EndConnection to drop the connection.
    if (n >= 2 && n % 2 == 0 && !b.startBlock.empty() && !b.endBlock.empty())
        b.registration = new BlockRegistration(2, correspondences.data(), int(n / 2), "DT_RANIM_BLOCK_REGISTRATION");
    else
        b.Clear();
}

void ChoreSetParser::ReadInitializerAttributes(const char** attributes)
{
    std::vector<DefRAnimParamInitInfo> entries;
    ForEachAttribute(attributes, [&](const char* name, const char* value) {
        if (Is(name, "DefaultValues")) {
            const std::vector<float> values = ParseFloatList(value);
            // The values are pairs of an index and its default: "2 0.5" gives the entry 2, -1,
            // 0.5. With an odd count the test fails at once and none of the list is used.
            for (size_t i = 0; values.size() % 2 == 0 && i < values.size(); i += 2) {
                const float index = values[i];
                // float(INT_MAX) rounds up to 2^31, which no int holds: the bound is exclusive.
                const int out = index >= -2147483648.0f && index < 2147483648.0f ? int(index) : -1;
                entries.push_back(DefRAnimParamInitInfo{out, -1, values[i + 1]});
            }
        } else if (Is(name, "CopiedValues")) {
            const std::vector<int> values = ParseIntList(value);
            // Here a pair holds two indices: "0 3" gives 0, 3 and FLT_MAX. The last field has no
            // default to hold in this form, just as the second is -1 in the other.
            for (size_t i = 0; values.size() % 2 == 0 && i < values.size(); i += 2)
                entries.push_back(DefRAnimParamInitInfo{values[i], values[i + 1], FLT_MAX});
        }
    });
    if (entries.empty())
        return;
    // If a connection has several initializers, the last one with entries counts, and the one
    // before it is deleted here. Deleting null on the first is harmless.
    delete mConnectionBuilder.initializer;
    mConnectionBuilder.initializer =
        new BlockInitCopyParams(entries.data(), int(entries.size()), "DT_RANIM_BLOCK_INIT_COPY_PARAMS");
}

void ChoreSetParser::ReadSelecterAttributes(const char** attributes)
{
    BlockSelecterBuilder& b = mSelecterBuilder;
    for (int i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2) {
        const char* name = attributes[i];
        const char* value = attributes[i + 1];
        if (Is(name, "OutBlockName")) {
            b.outBlock = value;
        } else if (Is(name, "OutChoreName")) {
            b.outChore = value;
        } else if (Is(name, "DefaultBlock")) {
            b.defaultBlock = value;
        } else if (Is(name, "Type")) {
            if (Is(value, "Default"))
                b.kind = BlockSelecterBuilder::kDefault;
            else if (Is(value, "Grid"))
                b.kind = BlockSelecterBuilder::kGrid;
            else if (Is(value, "FromDescriptors"))
                b.kind = BlockSelecterBuilder::kFromDescriptors;
            else if (Is(value, "Random"))
                b.kind = BlockSelecterBuilder::kRandom;
            else {
                // The return also skips the fallback for the chore name below, so the builder
                // stays empty.
                b.Clear();   // no selecter is made
                return;
            }
        }
    }
    // A selecter that names no chore means the chore being read.
    if (b.outChore.empty() && mChore->Block()->mName)
        b.outChore = mChore->Block()->mName;
}

void ChoreSetParser::ReadGridDimensionAttributes(const char** attributes)
{
    DefRAnimBlockSelecterGridDimension dimension{};
    // Without a Type the dimension runs over U.
    dimension.mType = kGridUValue;
    for (int i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2) {
        const char* name = attributes[i];
        const char* value = attributes[i + 1];
        if (Is(name, "Type")) {
            if (Is(value, "U"))
                dimension.mType = kGridUValue;
            else if (Is(value, "ParamsIn"))
                dimension.mType = kGridParamsIn;
            else if (Is(value, "ParamsOut"))
                dimension.mType = kGridParamsOut;
            else
                return;   // the dimension is dropped
        } else if (Is(name, "Index")) {
            dimension.mIndex = ParseInt(value);
        }
    }
    mSelecterBuilder.dimensions.push_back(dimension);
}

void ChoreSetParser::ReadGridCellAttributes(const char** attributes)
{
    BlockSelecterBuilder::Cell cell;
    bool usable = true;
    ForEachAttribute(attributes, [&](const char* name, const char* value) {
        if (Is(name, "Bounds")) {
            const std::vector<float> bounds = ParseFloatList(value);
            // Each dimension needs a lower and an upper bound, so with two dimensions a cell must
            // give four numbers. The count is taken from the dimensions read so far, which is why
            // they have to stand before the cells in the file.
            usable = bounds.size() == 2 * mSelecterBuilder.dimensions.size();
            cell.bounds.clear();
            for (size_t i = 0; usable && i < bounds.size(); i += 2)
                cell.bounds.push_back(DefRAnimInterval{bounds[i], bounds[i + 1]});
        } else if (Is(name, "Value")) {
            cell.blockName = NameCrc(value);
        }
    });
    // A cell whose bounds do not match is left out by itself, and the other cells stay.
    if (usable)
        mSelecterBuilder.cells.push_back(std::move(cell));
}

void ChoreSetParser::ReadRandomBlockAttributes(const char** attributes)
{
    const char* weight = FindAttribute(attributes, "Weight");
    const char* value = FindAttribute(attributes, "Value");
    if (weight == nullptr || value == nullptr) {
        mSelecterBuilder.Clear();   // the whole selecter goes
        return;
    }
    // Weights and names are parallel lists, so both are appended together and only once both
    // attributes are known to be there.
    mSelecterBuilder.weights.push_back(ParseFloat(weight));
    mSelecterBuilder.names.push_back(NameCrc(value));
}

} // namespace Morvek::Animation
