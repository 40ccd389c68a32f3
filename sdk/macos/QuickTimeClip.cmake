# qo_movie_clip(<target> <output.mov> [ALL]): a target that makes a one-second
# 64x48 QuickTime clip with the ffmpeg tool from a test pattern, so no movie is
# ever checked in. Frame n (10 per second, lossless RGB) has red 255 left of
# x = 32, green 255 above y = 24, and blue 25 n everywhere; two sound tracks
# (22,050 Hz mono) play 440 Hz and 660 Hz.
include_guard(GLOBAL)
find_program(QO_FFMPEG_TOOL ffmpeg REQUIRED)

function(qo_movie_clip target output)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${QO_FFMPEG_TOOL} -hide_banner -loglevel error -nostdin -y
      -f lavfi -i "color=c=black:s=64x48:r=10:d=1,format=rgb24,geq=r='if(lt(X,32),255,0)':g='if(lt(Y,24),255,0)':b='25*N'"
      -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=1"
      -f lavfi -i "sine=frequency=660:sample_rate=22050:duration=1"
      -map 0:v -map 1:a -map 2:a -c:v qtrle -pix_fmt rgb24 -c:a pcm_s16le ${output}
    COMMENT "Making the movie clip ${output}"
    VERBATIM)
  if("${ARGN}" STREQUAL "ALL")
    add_custom_target(${target} ALL DEPENDS ${output})
  else()
    add_custom_target(${target} DEPENDS ${output})
  endif()
endfunction()
