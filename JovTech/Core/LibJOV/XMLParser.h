#pragma once
// Expat parsers whose memory comes from the engine's allocator (category 5).
// The expat-based readers of other subsystems create their parsers here.

#include <expat.h>

#include <cstdint>

XML_Parser XMLParserCreate();          // no encoding name, no namespace separator; free with XML_ParserFree
int64_t XMLParserLiveAllocations();    // blocks handed to expat and not yet released (all threads)
