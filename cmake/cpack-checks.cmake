# Read by cpack before each generator (CPACK_PROJECT_CONFIG_FILE). For the
# Debian package: stops with what to set or install, rather than make a
# package that lintian rejects (a made-up maintainer) or that declares no
# dependencies (no dpkg-shlibdeps: CPack then leaves Depends out silently).
# The tools are looked for on PATH, where the Debian generator finds them
# on a machine that has them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(talvenor_missing "")
  if(CPACK_PACKAGE_CONTACT STREQUAL "")
    string(APPEND talvenor_missing
           "\n  a maintainer: export DEBFULLNAME=\"Your Name\" DEBEMAIL=you@example.org "
           "(or -DTALVENOR_MAINTAINER=\"Name <address>\") and configure the build folder again")
  endif()
  find_program(TALVENOR_FILE_PROGRAM file NO_CMAKE_SYSTEM_PATH)
  if(NOT TALVENOR_FILE_PROGRAM)
    string(APPEND talvenor_missing "\n  the program 'file': apt-get install file")
  endif()
  find_program(TALVENOR_SHLIBDEPS_PROGRAM dpkg-shlibdeps NO_CMAKE_SYSTEM_PATH)
  if(NOT TALVENOR_SHLIBDEPS_PROGRAM)
    string(APPEND talvenor_missing
           "\n  the program 'dpkg-shlibdeps' (for the package's Depends): apt-get install dpkg-dev")
  endif()
  if(NOT talvenor_missing STREQUAL "")
    message(FATAL_ERROR "cpack -G DEB needs:${talvenor_missing}")
  endif()
endif()
