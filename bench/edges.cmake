# Climbable edges: 2,000 FindEdges queries of radius 2 over a full pool of
# 8,192 edges, and the recompute of 200 moved entities' edges, a frame each.
qo_add_benchmark(bench_edges SOURCES ${CMAKE_CURRENT_LIST_DIR}/edges.cpp LIBS simulation)
target_include_directories(bench_edges PRIVATE ${PROJECT_SOURCE_DIR})
