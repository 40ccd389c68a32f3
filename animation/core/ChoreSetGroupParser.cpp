/*
 * Reads chore-set-group XML into a definition record and loads the chore-set files such a record
 * lists. While parsing, a stack of handlers follows the open elements and the entry handler
 * gathers paths into two lists; ParseBytesToDef then turns these into reference blocks, autoload
 * entries first. On the loading side, ChoreSetGroupDefParser keeps the group's asset locked while
 * LoadChoreSetsByName walks its references. The handler stack stays in step only if each start
 * handler pushes exactly one pair, since each closing element pops one.
 */
#include "animation/core/ChoreSetGroupParser.h"

#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetText.h"

#include "JovTech/Core/LibJOV/XMLParser.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Morvek::Animation {

namespace {

using ChoreSetText::Is;

const char* Attribute(const char** attributes, const char* name)
{
    // Expat passes attributes as alternating names and values ended by a null pointer, hence the
    // step of two.
    for (int i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2)
        if (Is(attributes[i], name))
            return attributes[i + 1];
    return nullptr;
}

void EntryHandler(BaseParser& base, const char* name, const char** attributes)
{
    auto& parser = static_cast<ChoreSetGroupParser&>(base);
    if (Is(name, "CHORESET")) {
        if (const char* path = Attribute(attributes, "Path")) {
            // Only a value that matches "false" moves an entry to the second list; any other value
            // leaves it among the autoload paths. An entry without a Path is dropped.
            if (Is(Attribute(attributes, "Autoload"), "false")) {
                const char* condition = Attribute(attributes, "LoadCondition");
                parser.mNonAutoload.push_back({path, condition ? condition : ""});
            } else {
                parser.mAutoloadPaths.emplace_back(path);
            }
        }
    }
    // Runs for every element, CHORESET or not. It pushes the one pair the closing tag will pop and
    // makes the reader ignore whatever is nested inside.
    BaseParser::SkipHandler(base, name, attributes);
}

void RootHandler(BaseParser& parser, const char* name, const char** attributes)
{
    // A document with another root element is skipped but still counts as parsed, so it gives a
    // group record with no files, not a null one.
    if (Is(name, "CHORESETGROUP"))
        parser.Push(&EntryHandler, nullptr);
    else
        BaseParser::SkipHandler(parser, name, attributes);
}

} // namespace

// --- the reader machine --------------------------------------------------------------

BaseParser::~BaseParser()
{
    if (mParser)
        XML_ParserFree(mParser);
}

void BaseParser::Push(StartFn start, EndFn end)
{
    mStartHandlers.push_back(start);
    mEndHandlers.push_back(end);
}

// Pushes itself as the handler for the children, so the skipping carries down to any depth and
// ends when the element's own pair is popped.
void BaseParser::SkipHandler(BaseParser& parser, const char*, const char**) { parser.Push(&SkipHandler, nullptr); }

bool BaseParser::Run(const char* buffer, size_t length, StartFn root)
{
    mStartHandlers.clear();
    mEndHandlers.clear();
    // The bottom pair belongs to the document itself: its start handler receives the root element,
    // and no closing tag pops it.
    Push(root, nullptr);
    std::string error;
    const bool ok = XMLParseDocument(mParser, this, &BaseParser::OnStartElement, &BaseParser::OnEndElement, buffer,
                                     length, &error);
    // The message needs a file name, which ParseBytesToDef sets; a document given straight to
    // Parse is refused silently.
    if (!ok && !mFileName.empty())
        std::fprintf(stderr, "chore-set group file \"%s\" is refused: %s\n", mFileName.c_str(), error.c_str());
    mStartHandlers.clear();
    mEndHandlers.clear();
    return ok;
}

void XMLCALL BaseParser::OnStartElement(void* user, const XML_Char* name, const XML_Char** attributes)
{
    auto* self = static_cast<BaseParser*>(user);
    const StartFn handler = self->mStartHandlers.empty() ? &SkipHandler : self->mStartHandlers.back();
    handler(*self, name, attributes);
}

void XMLCALL BaseParser::OnEndElement(void* user, const XML_Char* name)
{
    auto* self = static_cast<BaseParser*>(user);
    if (self->mEndHandlers.empty())
        return;
    // The end handler runs before the pops, so it still sees the stack as it was inside its
    // element. A null handler means nothing to do at the close, but the pair is popped all the
    // same.
    if (const EndFn handler = self->mEndHandlers.back())
        handler(*self, name);
    self->mStartHandlers.pop_back();
    self->mEndHandlers.pop_back();
}

// --- group files ---------------------------------------------------------------------

bool ChoreSetGroupParser::Parse(const char* buffer, size_t length) { return Run(buffer, length, &RootHandler); }

Def::Definition* ParseItemToDefinition(AssetCatalogItem* item,
                                       std::function<Def::Definition*(const void*, size_t, const char*)> const& read)
{
    if (item == nullptr)
        return nullptr;
    uint32_t size = 0;
    void* bytes = item->mData ? item->mData : AssetCatalog::ReadAssetData(item, kAssetLoadFromPacks, &size);
    size = bytes ? item->mSize : 0;
    // The reader is called even when there are no bytes, with null and size 0, and has to cope
    // with that. The bytes are freed right after it returns, so its record must not point into
    // them.
    Def::Definition* record = read(bytes, size, item->mName);
    if (bytes)
        AssetCatalog::FreeAssetData(bytes);
    // The record replaces the raw bytes, and a null record is stored too, so the item is not left
    // pointing at freed memory.
    item->mData = record;
    item->mSize = 0;
    return record;
}

Def::Definition* ChoreSetGroupParser::ParseAssetToDef(AssetCatalogItem* item)
{
    return ParseItemToDefinition(item, [this](const void* bytes, size_t size, const char* name) {
        return ParseBytesToDef(bytes, size, name);
    });
}

Def::Definition* ChoreSetGroupParser::ParseBytesToDef(const void* bytes, size_t size, const char* fileName)
{
    // The lists are emptied here and not in Parse, so calling Parse directly several times adds to
    // what is already there.
    mAutoloadPaths.clear();
    mNonAutoload.clear();
    mFileName = fileName ? fileName : "";
    const bool parsed = bytes != nullptr && size > 0 && Parse(static_cast<const char*>(bytes), size);
    const Def::DefTypeHandle type = Def::DefTypeFromName("DT_RANIM_CHORE_SET_GROUP_FILE");
    Def::Definition* record = nullptr;
    // A document that breaks off midway may already have filled the lists; testing parsed keeps
    // such a partial result out of the record.
    if (parsed && type) {
        record = static_cast<Def::Definition*>(
            Def::DefAlloc(sizeof(Def::Definition), alignof(Def::Definition), "ParseAssetToDef", nullptr));
        Def::DefinitionInit(record);
        record->mType = type;
        record->mData = Def::DefinitionNewBlock(type, true);
        Def::FieldHandle files = Def::BlockHandle{type, record->mData}.find("mChoreSetFiles");
        // Makes one reference block for a path and appends it to the group's file list. The
        // alternate flag and set name are written only for entries of the second list.
        auto add = [&](std::string const& path, bool alternate, std::string const& set) {
            const Def::DefTypeHandle refType = Def::DefTypeFromName("DT_RANIM_CHORE_SET_REF");
            void* ref = Def::DefinitionNewBlock(refType, true);
            Def::BlockHandle h{refType, ref};
            Def::DefSetStringField(&static_cast<DefRAnimChoreSetRef*>(ref)->mChoreSetFile, 0xFFFFFFFFu,
                                   h.find("mChoreSetFile").mField, path.c_str());
            if (alternate) {
                static_cast<DefRAnimChoreSetRef*>(ref)->mLoadToAlternateGroup = true;
                Def::DefSetStringField(&static_cast<DefRAnimChoreSetRef*>(ref)->mAlternateGroup, 0xFFFFFFFFu,
                                       h.find("mAlternateGroup").mField, set.c_str());
            }
            files.addItem(refType, ref);
        };
        for (std::string const& path : mAutoloadPaths)
            add(path, false, "");
        // An entry without a LoadCondition is given the group's file name as its set. This is why
        // mFileName is cleared only after the loop.
        for (NonAutoloadRecord const& entry : mNonAutoload)
            add(entry.path, true, entry.loadCondition.empty() ? mFileName : entry.loadCondition);
    }
    mFileName.clear();
    return record;
}

// --- loading ---------------------------------------------------------------------------

ChoreSetGroupDefParser::~ChoreSetGroupDefParser() { Release(); }

void ChoreSetGroupDefParser::Release()
{
    AssetCatalog::UnlockAsset(mItem);
    mItem = nullptr;
    mDefinition = nullptr;
}

bool ChoreSetGroupDefParser::Load(const char* groupFileName)
{
    // The earlier lock goes first, even if the new name turns out to be unusable. After a failed
    // Load the object therefore holds nothing, not the previous group.
    Release();
    if (groupFileName == nullptr || groupFileName[0] == '\0')
        return false;
    AssetCatalogItem* item = nullptr;
    void* data = nullptr;
    if (!AssetCatalog::LockAssetData(AssetCatalog::AssetNameCrc(groupFileName, false), ASSET_TYPE_CHORE_SET_GROUP,
                                     &item, &data, nullptr))
        return false;
    // The item is stored before the definition is checked so that Release can unlock it if the
    // definition is null.
    mItem = item;
    mDefinition = static_cast<DefRAnimChoreGroupFile*>(static_cast<Def::Definition*>(data)->mData);
    if (mDefinition == nullptr) {
        Release();
        return false;
    }
    return true;
}

bool LoadChoreSetsByName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    ChoreSetDefParser files;
    // The test is a case-sensitive search for the text anywhere in the name, not just at its end.
    if (std::strstr(name, ".choresetgroup.xml") == nullptr)
        return ChoreSet::Load(files, name, nullptr);
    // The lock lasts until this object goes out of scope, which covers the whole loop; the
    // references and strings read below belong to the locked definition.
    ChoreSetGroupDefParser group;
    if (!group.Load(name))
        return false;
    DefRAnimChoreGroupFile const* d = group.mDefinition;
    for (uint32_t i = 0; i < d->mChoreSetFilesCount; ++i) {
        auto const* ref = static_cast<DefRAnimChoreSetRef const*>(d->mChoreSetFiles[i].mBlock);
        if (ref == nullptr || ref->mChoreSetFile == nullptr)
            continue;
        // The alternate set is used only when the flag is set and the name is not empty; otherwise
        // the file goes into the set named after the group.
        const bool alternate = ref->mLoadToAlternateGroup && ref->mAlternateGroup && ref->mAlternateGroup[0];
        // The result is not looked at, so one file that fails does not keep the later ones from
        // loading.
        ChoreSet::Load(files, ref->mChoreSetFile, alternate ? ref->mAlternateGroup : name);
    }
    return true;
}

} // namespace Morvek::Animation
