# Character proxies: 100 capsules walking on a floor among 200 boxes, each
# checking its support and integrating once per step.
qo_add_benchmark(bench_physics_character SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_character.cpp LIBS qo_havok qo::bullet)
