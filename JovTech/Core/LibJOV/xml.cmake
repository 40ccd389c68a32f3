# jov_xml: the core library's XML reader (XMLInput), writer (XMLWriter) and
# expat parsers that allocate through the core allocator (XMLParserCreate).
qo_add_library(jov_xml
  SOURCES
    XMLInput.cpp
    XMLWriter.cpp
    XMLParser.cpp
  PUBLIC_LIBS jov_core qo::expat)

qo_add_test(jov_xml_tests
  SOURCES
    tests/XMLInputTest.cpp
    tests/XMLWriterTest.cpp
    LIBS jov_xml)
