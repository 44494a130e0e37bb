# The Debian package. In a build folder, `cpack` writes
# quorel_<version>_<architecture>.deb holding what `cmake --install` installs,
# under /usr (and the app-defaults file in its own folder, /etc/X11/app-defaults).
set(CPACK_GENERATOR DEB)
# Write the values below into CPackConfig.cmake as they are (the description
# holds quotes).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME quorel)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(QUOREL_MAINTAINER "quorel project team <quorel@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_PACKAGE_CONTACT ${QUOREL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching viewer for Fortune's sweep-line Voronoi algorithm")
# One string: dpkg wants the long description as lines of at most 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "quorel shows Fortune's sweep-line algorithm for Voronoi diagrams (\"the\n"
       "cone method\") at work. Place sites with the mouse, load them from a file\n"
       "or draw random ones, then move the sweep line back and forth with the\n"
       "scrollbar: at every position the picture is the algorithm's exact state\n"
       "there, with the Voronoi edges traced so far, the parabolic front and the\n"
       "pending circle events. It is an X Toolkit (Athena widgets) program.\n"
       "\n"
       "webspawn is a CGI gateway that starts quorel on display 0 of the host\n"
       "that requested it, so that a course web page can open the viewer on a\n"
       "student's screen.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# The libraries come from dpkg-shlibdeps; the menu buttons' bitmap "menu12" is
# read at run time from the standard bitmap folder, which xbitmaps fills.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET quorel)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS xbitmaps)
  # A site's edits of the app-defaults file survive upgrades.
  file(WRITE ${CMAKE_BINARY_DIR}/deb/conffiles "${QUOREL_APP_DEFAULTS_DIR}/Quorel\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb/conffiles)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
endif()
include(CPack)
