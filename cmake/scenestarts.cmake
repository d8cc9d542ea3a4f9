# Writes the show's chapters for the page into OUT (scenes.js) from a bench run of the native
# program, which plays the whole show on the virtual clock as the page does:
#   cmake -DNORDLYS=<native program> -DDATA=<asset set> -DOUT=site/scenes.js -P this
# scenestarts: for scenes 1 to 10, the frame (70 a second, as --from reckons) of the scene's first
# picture: a scene begins where the picture before it left the clock, and its first picture is
# presented in the next refresh slot. showframes: the show's length in frames, the final
# picture's start plus the 10 s hold a recording gives it.
execute_process(COMMAND ${NORDLYS} --data ${DATA} --bench --json --final-seconds 10
                OUTPUT_VARIABLE json ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the bench run for the page's chapters failed (${status}): ${errors}")
endif()

# A bench time in seconds ("30.728572") to the nearest frame.
function(toframe seconds out)
  if(NOT seconds MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    message(FATAL_ERROR "the bench gave a time of ${seconds}")
  endif()
  set(whole ${CMAKE_MATCH_1})
  string(SUBSTRING "${CMAKE_MATCH_3}000000" 0 6 micro)
  string(REGEX REPLACE "^0+([0-9])" "\\1" micro ${micro})
  math(EXPR frame "((${whole} * 1000000 + ${micro}) * 70 + 500000) / 1000000")
  set(${out} ${frame} PARENT_SCOPE)
endfunction()

set(starts)
foreach(i RANGE 9)
  string(JSON begin GET "${json}" scenes ${i} begin_s)
  toframe(${begin} frame)
  math(EXPR frame "${frame} + 1")
  list(APPEND starts ${frame})
endforeach()
string(JSON end GET "${json}" scenes 9 end_s)
toframe(${end} length)
list(JOIN starts ", " starts)
set(text "// Made by the build from a bench run of the program (cmake/scenestarts.cmake): do not edit.
'use strict';
const scenestarts = [${starts}];  // scenes 1 to 10: the frame of each one's first picture
const showframes = ${length};  // the show's length in frames (70 a second)
")
include(${CMAKE_CURRENT_LIST_DIR}/writechanged.cmake)
nordlys_writechanged(${OUT} "${text}")
