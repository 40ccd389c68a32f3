# One frame of 200 characters blending between two three-clip blocks through
# their playback managers, serially and through task lists on the scheduler.
qo_add_benchmark(bench_animation_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation_playback.cpp
  LIBS anim_core jov_core qo_test_anim_writer GTest::gtest)
