# cmake --install and the Debian package (scripts/package.sh): the programs, the asset set the
# forge made, the icons it draws, the menu entry, the AppStream metainfo, the man pages and the
# documents. The program looks for its installed asset set at NORDLYS_INSTALLED_DATA.
include(GNUInstallDirs)

set(nordlys_appid io.github.nordlys_demo.Nordlys)
set(nordlys_installeddata ${CMAKE_INSTALL_FULL_DATADIR}/nordlys)
# Only the files that read it: a change of prefix rebuilds two or three files, not the tests.
foreach(target nordlys_app nordlys)
  target_compile_definitions(${target} PRIVATE "NORDLYS_INSTALLED_DATA=\"${nordlys_installeddata}\"")
endforeach()

# The icons (hicolor layout), drawn by the forge; the man pages and the changelog compressed as
# Debian keeps them (gzip -n: no name or time in the header, the same bytes on every build).
set(nordlys_iconsdir ${CMAKE_BINARY_DIR}/icons)
add_custom_command(
  OUTPUT ${nordlys_iconsdir}/icons.stamp
  COMMAND nordlys-forge --icons ${nordlys_iconsdir}
  COMMAND ${CMAKE_COMMAND} -E touch ${nordlys_iconsdir}/icons.stamp
  DEPENDS nordlys-forge
  COMMENT "Drawing the icons into ${nordlys_iconsdir}"
  VERBATIM)
find_program(NORDLYS_GZIP gzip REQUIRED)
set(nordlys_packdir ${CMAKE_BINARY_DIR}/packaging)
file(GLOB nordlys_manpages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/man/*.1)
set(nordlys_packed)
foreach(src ${nordlys_manpages} ${CMAKE_SOURCE_DIR}/packaging/changelog)
  get_filename_component(name ${src} NAME)
  set(out ${nordlys_packdir}/${name}.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${nordlys_packdir}
    COMMAND sh -c "'${NORDLYS_GZIP}' -9nc '${src}' > '${out}'"
    DEPENDS ${src}
    VERBATIM)
  list(APPEND nordlys_packed ${out})
endforeach()
add_custom_target(nordlys-installfiles ALL DEPENDS ${nordlys_iconsdir}/icons.stamp ${nordlys_packed})

install(TARGETS nordlys nordlys-view nordlys-vmode nordlys-forge nordlys-testpicture
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The asset set as the forge made it: no render sets (those go to the user's cache), no stamp.
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nordlys
        PATTERN render EXCLUDE PATTERN "*.stamp" EXCLUDE PATTERN ".*" EXCLUDE)
install(DIRECTORY ${nordlys_iconsdir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        PATTERN "*.stamp" EXCLUDE)
install(FILES packaging/${nordlys_appid}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${nordlys_appid}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(page ${nordlys_manpages})
  get_filename_component(name ${page} NAME)
  install(FILES ${nordlys_packdir}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES README.md packaging/copyright ${nordlys_packdir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: nordlys_<version>_amd64.deb. dpkg-shlibdeps finds the libraries; the font
# (render sets set their type at run time) and ffmpeg (recording) it cannot see.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nordlys)
set(CPACK_PACKAGE_VENDOR "The Nordlys developers")
set(CPACK_PACKAGE_CONTACT "The Nordlys developers <nordlys@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual demo")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Nordlys is a real-time audiovisual demo: three tracker modules and ten scenes\n"
    "in time with them. Camera flights through textured, lit 3D objects drawn by\n"
    "its own software rasterizer alternate with full-screen 2D effects. It plays\n"
    "as designed at 320x200 or drawn natively at the size of the screen, and\n"
    "records itself to video. Every picture, object, track and module is made by\n"
    "its own asset forge, which is included.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/nordlys-demo/nordlys)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
