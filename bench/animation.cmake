# Animation clips: sampling every track of a 60-track clip, raw and packed;
# one character's pose from two clips through to its skinning transforms.
qo_add_benchmark(bench_animation SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation_clip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/animation_pose.cpp
  LIBS anim_core qo_test_anim_writer)
