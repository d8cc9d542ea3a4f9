# Writes the numbers and names the page (web/page.js) shares with the program into OUT as
# JavaScript constants of the same names, read from the C++ headers that define them, so that the
# two never disagree: cmake -DSOURCE=<project root> -DOUT=site/constants.js -P this.
# Each entry: the header, then the names of its integer constants (constexpr or enumerators); a
# name ending in [] is an array of string literals, written as an array of strings.
set(shared
  "host/hostaudio.h:hostaudiorate"
  "host/hostweb.h:hostwebplay,hostwebstill"
  "pc/clock.h:pcclockrate,pcrefreshrate"
  "demo/scenetitles.h:scenetitles[]")
set(text "// Made by the build from the program's headers (cmake/pageconstants.cmake): do not edit.\n'use strict';\n")
foreach(entry ${shared})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 header)
  list(GET parts 1 names)
  string(REPLACE "," ";" names ${names})
  file(READ ${SOURCE}/${header} code)
  string(REGEX REPLACE "//[^\n]*" "" code "${code}")
  foreach(name ${names})
    if(name MATCHES "^(.*)\\[\\]$")
      set(array ${CMAKE_MATCH_1})
      if(NOT code MATCHES "[^a-z0-9_]${array}\\[[0-9]*\\] = {([^}]*)}")
        message(FATAL_ERROR "${header} defines no array ${array} for the page")
      endif()
      string(REGEX MATCHALL "\"[^\"]*\"" strings "${CMAKE_MATCH_1}")
      list(JOIN strings ", " strings)
      string(APPEND text "const ${array} = [${strings}];  // ${header}\n")
      continue()
    endif()
    if(NOT code MATCHES "[^a-z0-9_]${name} = ([0-9]+)[,;} ]")
      message(FATAL_ERROR "${header} defines no integer ${name} for the page")
    endif()
    string(APPEND text "const ${name} = ${CMAKE_MATCH_1};  // ${header}\n")
  endforeach()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/writechanged.cmake)
nordlys_writechanged(${OUT} "${text}")
