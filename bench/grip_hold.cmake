# Hit reactions of gripped characters: one frame of 20 held characters'
# hold reactions (reaching, firing, electrocuted in turn) over the behaviour
# glue's stand-in.
qo_add_benchmark(bench_grip_hold SOURCES ${CMAKE_CURRENT_LIST_DIR}/grip_hold.cpp LIBS game_systems engine_root)
target_include_directories(bench_grip_hold PRIVATE ${PROJECT_SOURCE_DIR})
