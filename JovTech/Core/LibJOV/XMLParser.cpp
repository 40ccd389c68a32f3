#include "JovTech/Core/LibJOV/XMLParser.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <atomic>
#include <climits>

namespace {

constexpr jov::AllocCategory kXMLCategory = 5;
std::atomic<int64_t> gLiveBlocks{0};

void* ParserMalloc(size_t size)
{
    if (size == 0)
        return nullptr;
    void* p = jov_alloc_untracked(4, size, kXMLCategory);
    gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void* ParserRealloc(void* p, size_t size)
{
    if (!p)
        return ParserMalloc(size);
    void* fresh = jov_realloc(p, 4, size, kXMLCategory);
    if (!fresh)
        gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);  // size 0 released the block
    return fresh;
}

void ParserFree(void* p)
{
    if (!p)
        return;
    gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    jov_free_raw(p);
}

const XML_Memory_Handling_Suite kSuite = {ParserMalloc, ParserRealloc, ParserFree};

} // namespace

XML_Parser XMLParserCreate() { return XML_ParserCreate_MM(nullptr, &kSuite, nullptr); }

int64_t XMLParserLiveAllocations() { return gLiveBlocks.load(std::memory_order_relaxed); }

bool XMLParseDocument(XML_Parser& slot, void* user, XML_StartElementHandler start, XML_EndElementHandler end,
                      const char* buffer, size_t length, std::string* error)
{
    if (slot)
        XML_ParserFree(slot);
    slot = length <= size_t(INT_MAX) ? XMLParserCreate() : nullptr;
    if (slot == nullptr) {
        if (error)
            *error = "the document cannot be parsed";
        return false;
    }
    XML_SetUserData(slot, user);
    XML_SetElementHandler(slot, start, end);
    const bool ok = XML_Parse(slot, buffer, int(length), 1) == XML_STATUS_OK;
    if (!ok && error)
        *error = std::string(XML_ErrorString(XML_GetErrorCode(slot))) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(slot));
    XML_ParserFree(slot);
    slot = nullptr;
    return ok;
}
