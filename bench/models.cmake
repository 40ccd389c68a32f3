# Model loading: a 50,000-vertex model read from memory and from plain and
# gzip-compressed files, with the schema checks and the layout completion.
qo_add_benchmark(bench_models SOURCES ${CMAKE_CURRENT_LIST_DIR}/models.cpp LIBS morvek_renderer qo_test_gto_writer)
