# The web build (emcmake, driven by scripts/web.sh): the same C++ as the native program with the
# page's host (host/hostweb.cpp, host/hostwebaudio.cpp) in place of the SDL one and the forge's
# generators (forge/gen) for the render mode's pictures, linked twice: nordlys.js/.wasm without
# threads (one core, waits through ASYNCIFY) and nordlys-mt.js/.wasm with them (the worker pool on
# the browser's workers, the program itself on one of them: PROXY_TO_PTHREAD), for pages that are
# cross-origin isolated; the page loads one or the other (web/page.js). Then the site folder: the
# page (web/), the asset set, one file per asset, and the fonts the generators set type in.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
set(NORDLYS_WEBLIBS "" CACHE PATH "libxmp, FreeType and zstd built for WebAssembly: st/ and mt/ (-pthread), each include/ and lib/")
set(NORDLYS_DATA "" CACHE PATH "the asset set the forge made (the native build's data folder)")
set(NORDLYS_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "where the page goes")
foreach(variant st mt)
  foreach(lib xmp freetype zstd)
    if(NOT EXISTS ${NORDLYS_WEBLIBS}/${variant}/lib/lib${lib}.a)
      message(FATAL_ERROR "NORDLYS_WEBLIBS must hold lib${lib}.a built for WebAssembly in ${variant}/lib (scripts/web.sh builds them)")
    endif()
  endforeach()
endforeach()
set(NORDLYS_NATIVE "" CACHE FILEPATH "the native program, whose bench run gives the page its chapters")
if(NOT EXISTS ${NORDLYS_NATIVE})
  message(FATAL_ERROR "NORDLYS_NATIVE must name the native program (scripts/web.sh builds it)")
endif()

add_compile_options(-Wall -Wextra -O3 -msimd128)

set(web_folders pc host video image fx engine music demo forge/gen)
set(web_srcs)
foreach(folder ${web_folders})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND web_srcs ${srcs})
endforeach()
# The host's headers have a side per build (host/hostshared.h): host/host.h and host/keyboard.h are
# host/hostweb.cpp's here, not host/host.cpp's (the SDL window); host/hostaudio.h is
# host/hostwebaudio.cpp's, not host/hostaudio.cpp's (the SDL sound device). host/hostshared.cpp is
# in both. The PNG writer (libpng) is the recordings' and the forge's files': app/webpng.cpp
# stands in for it.
list(REMOVE_ITEM web_srcs ${CMAKE_SOURCE_DIR}/host/host.cpp ${CMAKE_SOURCE_DIR}/host/hostaudio.cpp
     ${CMAKE_SOURCE_DIR}/host/hostwatch.cpp ${CMAKE_SOURCE_DIR}/image/png.cpp)
# The object and track writers: the render sets' object sets for their size (forge/gen/objsets.h).
list(APPEND web_srcs ${CMAKE_SOURCE_DIR}/forge/lib/objwriter.cpp ${CMAKE_SOURCE_DIR}/forge/lib/trackwriter.cpp)
# Of the recordings, the recorded run itself and the scene names.
list(APPEND web_srcs ${CMAKE_SOURCE_DIR}/record/recordedrun.cpp ${CMAKE_SOURCE_DIR}/record/progress.cpp
     ${CMAKE_SOURCE_DIR}/app/webmain.cpp ${CMAKE_SOURCE_DIR}/app/webpng.cpp)

# The generators' version, a hash of their sources, as in the native build (forge/CMakeLists.txt).
file(GLOB forge_gen CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/forge/gen/*.cpp ${CMAKE_SOURCE_DIR}/forge/gen/*.h)
set(forge_genversion ${CMAKE_BINARY_DIR}/generated/forge/gen/genversion.h)
add_custom_command(
  OUTPUT ${forge_genversion}
  COMMAND ${CMAKE_COMMAND} -DOUT=${forge_genversion} -DSRC=${CMAKE_SOURCE_DIR}/forge/gen
          -P ${CMAKE_SOURCE_DIR}/cmake/genversion.cmake
  DEPENDS ${forge_gen} ${CMAKE_SOURCE_DIR}/cmake/genversion.cmake
  COMMENT "Hashing the forge's generators")
list(APPEND web_srcs ${forge_genversion})

# libxmp's xmp.h includes emscripten.h inside its extern "C" block, where emscripten.h's C++
# templates cannot be: included before it, it is not included again.
set_source_files_properties(${CMAKE_SOURCE_DIR}/music/player.cpp PROPERTIES COMPILE_OPTIONS "-include;emscripten.h")

# An exception carries a fatal exit of the demo (pc/pcexit.h) to the recorded run, which catches it.
# Only that catch is compiled for catching: elsewhere a call under a destructor would go through
# JavaScript (emscripten's invoke_*), which makes the whole program several times slower. On those
# paths nothing is released, as on a fatal exit of the native program.
set_source_files_properties(${CMAKE_SOURCE_DIR}/record/recordedrun.cpp PROPERTIES COMPILE_OPTIONS "-fexceptions")

# Both: the heap grows (to 4 GB with threads: a 3840 x 2160 scene holds about 500 MB; to 2 GB
# without, where ASYNCIFY's rewinds fail above it); the render sets live in
# /cache, which the page keeps in IndexedDB (IDBFS).
set(web_link
  -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sENVIRONMENT=web,worker -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency']")

function(nordlys_web target variant srcs)
  add_executable(${target} ${srcs})
  set(libs ${NORDLYS_WEBLIBS}/${variant})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated ${libs}/include
                             ${libs}/include/freetype2)
  target_compile_definitions(${target} PRIVATE LIBXMP_STATIC)
  target_link_libraries(${target} PRIVATE ${libs}/lib/libxmp.a ${libs}/lib/libfreetype.a ${libs}/lib/libzstd.a)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${NORDLYS_SITE})
  target_link_options(${target} PRIVATE ${web_link} ${ARGN})
endfunction()

# Without threads: the show's frame loop waits for the browser (host/hostweb.h) on direct calls
# only. Calls that exceptions route through JavaScript (invoke_*) are on that road too.
nordlys_web(nordlys st "${web_srcs}"
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 "-sASYNCIFY_IMPORTS=['invoke_*']" -sASYNCIFY_STACK_SIZE=65536
  -sMAXIMUM_MEMORY=2GB)
# With threads: eight workers made at start-up (the pool takes up to seven, the render set's
# fetch one), the program on a worker of its own, where it may block.
nordlys_web(nordlys-mt mt "${web_srcs}" -sMAXIMUM_MEMORY=4GB -pthread -sPTHREAD_POOL_SIZE=9 -sPROXY_TO_PTHREAD)
target_compile_options(nordlys-mt PRIVATE -pthread)

# The chapters (scene starts and the length), from a bench run of the native program when it or
# its asset set changes.
file(GLOB assets CONFIGURE_DEPENDS ${NORDLYS_DATA}/*)
add_custom_command(OUTPUT ${NORDLYS_SITE}/scenes.js
  COMMAND ${CMAKE_COMMAND} -DNORDLYS=${NORDLYS_NATIVE} -DDATA=${NORDLYS_DATA} -DOUT=${NORDLYS_SITE}/scenes.js
          -P ${CMAKE_SOURCE_DIR}/cmake/scenestarts.cmake
  DEPENDS ${NORDLYS_NATIVE} ${assets} ${CMAKE_SOURCE_DIR}/cmake/scenestarts.cmake
  COMMENT "Timing the show's scenes for the page's chapters")

# The page's files, the asset set and the fonts, copied when changed, with data/files.txt and
# fonts/files.txt listing them and their sizes for the page's loader; constants.js holds the
# numbers and names the page shares with the program (the sound's rate, the commands' kinds, the
# clock, the scene titles), written from the C++ headers; scenes.js the chapters.
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DDATA=${NORDLYS_DATA} -DSITE=${NORDLYS_SITE}
          -P ${CMAKE_SOURCE_DIR}/cmake/website.cmake
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${NORDLYS_SITE}/constants.js
          -P ${CMAKE_SOURCE_DIR}/cmake/pageconstants.cmake
  DEPENDS ${NORDLYS_SITE}/scenes.js
  COMMENT "Laying out the page in ${NORDLYS_SITE}")
