#pragma once
// Expat parsers whose memory comes from the engine's allocator (category 5).
// The expat-based readers of other subsystems create their parsers here.

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <string>

XML_Parser XMLParserCreate();          // no encoding name, no namespace separator; free with XML_ParserFree
int64_t XMLParserLiveAllocations();    // blocks handed to expat and not yet released (all threads)
// Parses a whole document as one final piece with the element handlers and
// user data; true when expat accepted all of it. The slot holds the live
// parser while the handlers run (so that they can ask it for the line) and
// is null again afterwards; a parser left in it is freed first. A refused
// document puts expat's reason and the line into `error` when given.
bool XMLParseDocument(XML_Parser& slot, void* user, XML_StartElementHandler start, XML_EndElementHandler end,
                      const char* buffer, size_t length, std::string* error = nullptr);
