# The player's own frame: one player's think, control, character movement
# and react passes, without the move set, animation and physics they call.
qo_add_benchmark(bench_player_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_frame.cpp LIBS game_systems engine_root)
target_include_directories(bench_player_frame PRIVATE ${PROJECT_SOURCE_DIR})
