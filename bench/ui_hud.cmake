# The heads-up display's updaters of four contracts over 1,000 frames of
# unchanged values: time per frame and attribute writes after the first.
qo_add_benchmark(bench_ui_hud SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_hud.cpp
  LIBS game_ui engine_root qo_test_bgf_writer GTest::gtest)
target_include_directories(bench_ui_hud PRIVATE ${PROJECT_SOURCE_DIR})
