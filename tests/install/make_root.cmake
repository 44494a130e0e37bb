# Builds the Debian package with CPack and unpacks it into a scratch root, as
# dpkg would lay it out, for the installation tests.
#
#   cmake -DCPACK=... -DCPACK_CONFIG=... -DDPKG_DEB=... -DWORK=... -P make_root.cmake
#
# Leaves WORK/quorel.deb and WORK/root.
foreach(var CPACK CPACK_CONFIG DPKG_DEB WORK)
  if(NOT ${var})
    message(FATAL_ERROR "make_root.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/package)
execute_process(COMMAND ${CPACK} -G DEB --config ${CPACK_CONFIG} -B ${WORK}/package
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${status}")
endif()

# The file's name carries the version and the architecture.
file(GLOB debs ${WORK}/package/quorel_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one quorel_*.deb from cpack, found: ${debs}")
endif()
file(RENAME ${debs} ${WORK}/quorel.deb)

execute_process(COMMAND ${DPKG_DEB} -x ${WORK}/quorel.deb ${WORK}/root RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed: ${status}")
endif()
