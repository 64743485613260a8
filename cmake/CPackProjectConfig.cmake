# SPDX-License-Identifier: MIT
# Read by cpack for every generator. Debian packages need the layout of the
# deb preset (prefix /usr, multiarch library directory, copyright and
# changelog per package); a build of another preset would give packages that
# lintian rejects.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_ZEP_DEB)
  message(FATAL_ERROR "zep: Debian packages come from a build of the deb preset: "
                      "cmake --preset deb && cmake --build --preset deb && "
                      "(cd build/deb && cpack -G DEB)")
endif()
