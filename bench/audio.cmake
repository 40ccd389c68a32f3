# The audio library: one frame's update with all 500 cue slots live.
qo_add_benchmark(bench_audio SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_update.cpp LIBS tonvel platform_audio qo_test_audio_writer)
target_include_directories(bench_audio PRIVATE ${PROJECT_SOURCE_DIR})
