# The Debian package: `cmake --build build/release --target package` makes
# talvek_VERSION_ARCH.deb from the install rules, with the shared-library dependencies worked
# out from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvek)
set(CPACK_PACKAGE_VENDOR "the TALVEK authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find where the space on a disk went")
set(CPACK_PACKAGE_DESCRIPTION
    "TALVEK walks a directory tree and measures, for every directory, the bytes\n"
    "of the files directly in it and of its whole subtree, then lists the\n"
    "directories largest first. It comes as a window (talvek), with actions on\n"
    "the listed directories, and as a command-line program (talvek-cli).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
# Directories in the package are 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the TALVEK authors")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(TARGET talvek)
  # The window asks for Liberation Sans; Explore and Console use xdg-open and a terminal. Qt's X
  # platform plugin comes with libqt6gui6, which the libraries already name.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, xdg-utils")
endif()
include(CPack)
