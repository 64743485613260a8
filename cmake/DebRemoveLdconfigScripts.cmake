# SPDX-License-Identifier: MIT
# Run by cpack after it has built the packages (CPACK_POST_BUILD_SCRIPTS).
# CPack writes a postinst and a postrm that call ldconfig into every package
# that installs a library below /usr/lib, and offers no switch against it.
# libzep1 activates dpkg's ldconfig trigger instead (packaging/debian/triggers),
# and zep ships no maintainer scripts, so each package is rebuilt without them.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  if(EXISTS ${tree}/DEBIAN/postinst OR EXISTS ${tree}/DEBIAN/postrm)
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
    execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${deb}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
