# The directly drawn HUD: 30 enemy status bars and 5 target-bracket statuses
# updated and recorded each frame, beside an empty frame.
qo_add_benchmark(bench_hud_bars SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_bars.cpp LIBS game_ui engine_root)
target_include_directories(bench_hud_bars PRIVATE ${PROJECT_SOURCE_DIR})
