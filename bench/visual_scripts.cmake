# The visual-script runtime: scripts parked on named messages while events are routed.
qo_add_benchmark(bench_visual_scripts SOURCES ${CMAKE_CURRENT_LIST_DIR}/visual_scripts.cpp LIBS script_engine jov_schemas)
target_include_directories(bench_visual_scripts PRIVATE ${PROJECT_SOURCE_DIR})
