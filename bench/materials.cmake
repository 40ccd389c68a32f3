# The material system per draw: choosing the vertex and pixel variations of
# a pack by a draw's shader flags, and uploading a wired pass's attributes.
qo_add_benchmark(bench_materials SOURCES ${CMAKE_CURRENT_LIST_DIR}/materials.cpp LIBS morvek_renderer qo_test_gl_support)
