# The web build (emcmake, driven by scripts/web.sh): the same C++ as the native program with the
# page's host (host/hostweb.cpp, host/hostwebaudio.cpp) in place of the SDL one, linked into nordlys.js and nordlys.wasm,
# and the site folder: the page (web/), the program and the asset set, one file per asset.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
set(NORDLYS_XMP_ROOT "" CACHE PATH "libxmp built for WebAssembly (include/xmp.h, lib/libxmp.a)")
set(NORDLYS_DATA "" CACHE PATH "the asset set the forge made (the native build's data folder)")
set(NORDLYS_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "where the page goes")
set(NORDLYS_NATIVE "" CACHE FILEPATH "the native program, whose bench run gives the page its chapters")
if(NOT EXISTS ${NORDLYS_NATIVE})
  message(FATAL_ERROR "NORDLYS_NATIVE must name the native program (scripts/web.sh builds it)")
endif()
if(NOT EXISTS ${NORDLYS_XMP_ROOT}/lib/libxmp.a)
  message(FATAL_ERROR "NORDLYS_XMP_ROOT must name a libxmp built for WebAssembly (scripts/web.sh builds one)")
endif()

add_compile_options(-Wall -Wextra -msimd128)

set(web_folders pc host video image fx engine music demo)
set(web_srcs)
foreach(folder ${web_folders})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND web_srcs ${srcs})
endforeach()
# The host's headers have a side per build (host/hostshared.h): host/host.h and host/keyboard.h are
# host/hostweb.cpp's here, not host/host.cpp's (the SDL window); host/hostaudio.h is
# host/hostwebaudio.cpp's, not host/hostaudio.cpp's (the SDL sound device). host/hostshared.cpp is
# in both. The PNG writer (libpng) is the recordings'; the render mode's set is made by the asset
# forge, which the page does not carry (app/webrenderset.cpp stands in for demo/renderset.cpp and
# says so).
list(REMOVE_ITEM web_srcs ${CMAKE_SOURCE_DIR}/host/host.cpp ${CMAKE_SOURCE_DIR}/host/hostaudio.cpp
     ${CMAKE_SOURCE_DIR}/host/hostwatch.cpp
     ${CMAKE_SOURCE_DIR}/image/png.cpp ${CMAKE_SOURCE_DIR}/demo/renderset.cpp
     ${CMAKE_SOURCE_DIR}/image/renderpic.cpp ${CMAKE_SOURCE_DIR}/demo/rendercache.cpp)
# Of the recordings, the recorded run itself and the scene names.
list(APPEND web_srcs ${CMAKE_SOURCE_DIR}/record/recordedrun.cpp ${CMAKE_SOURCE_DIR}/record/progress.cpp
     ${CMAKE_SOURCE_DIR}/app/webmain.cpp ${CMAKE_SOURCE_DIR}/app/webrenderset.cpp)

# libxmp's xmp.h includes emscripten.h inside its extern "C" block, where emscripten.h's C++
# templates cannot be: included before it, it is not included again.
set_source_files_properties(${CMAKE_SOURCE_DIR}/music/player.cpp PROPERTIES COMPILE_OPTIONS "-include;emscripten.h")

# An exception carries a fatal exit of the demo (pc/pcexit.h) to the recorded run, which catches it.
# Only that catch is compiled for catching: elsewhere a call under a destructor would go through
# JavaScript (emscripten's invoke_*), which makes the whole program several times slower. On those
# paths nothing is released, as on a fatal exit of the native program.
set_source_files_properties(${CMAKE_SOURCE_DIR}/record/recordedrun.cpp PROPERTIES COMPILE_OPTIONS "-fexceptions")

add_executable(nordlys ${web_srcs})
target_include_directories(nordlys PRIVATE ${CMAKE_SOURCE_DIR} ${NORDLYS_XMP_ROOT}/include)
target_compile_definitions(nordlys PRIVATE LIBXMP_STATIC)
target_link_libraries(nordlys PRIVATE ${NORDLYS_XMP_ROOT}/lib/libxmp.a)
set_target_properties(nordlys PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${NORDLYS_SITE})
target_link_options(nordlys PRIVATE
  -fexceptions
  # The show's frame loop waits for the browser (host/hostweb.h) on direct calls only.
  # Calls that exceptions route through JavaScript (invoke_*) are on that road too.
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 "-sASYNCIFY_IMPORTS=['invoke_*']" -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency']")

# The chapters (scene starts and the length), from a bench run of the native program when it or
# its asset set changes.
file(GLOB assets CONFIGURE_DEPENDS ${NORDLYS_DATA}/*)
add_custom_command(OUTPUT ${NORDLYS_SITE}/scenes.js
  COMMAND ${CMAKE_COMMAND} -DNORDLYS=${NORDLYS_NATIVE} -DDATA=${NORDLYS_DATA} -DOUT=${NORDLYS_SITE}/scenes.js
          -P ${CMAKE_SOURCE_DIR}/cmake/scenestarts.cmake
  DEPENDS ${NORDLYS_NATIVE} ${assets} ${CMAKE_SOURCE_DIR}/cmake/scenestarts.cmake
  COMMENT "Timing the show's scenes for the page's chapters")

# The page's files and the asset set, copied when changed, with data/files.txt listing the assets
# and their sizes for the page's loader; constants.js holds the numbers and names the page shares
# with the program (the sound's rate, the commands' kinds, the clock, the scene titles), written
# from the C++ headers; scenes.js the chapters.
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web -DDATA=${NORDLYS_DATA} -DSITE=${NORDLYS_SITE}
          -P ${CMAKE_SOURCE_DIR}/cmake/website.cmake
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${NORDLYS_SITE}/constants.js
          -P ${CMAKE_SOURCE_DIR}/cmake/pageconstants.cmake
  DEPENDS ${NORDLYS_SITE}/scenes.js
  COMMENT "Laying out the page in ${NORDLYS_SITE}")
