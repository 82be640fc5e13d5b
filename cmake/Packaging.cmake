# Debian packages with CPack: "vedra" (the client, vedra-cli, the shipped files and modules) and
# "vedra-tools" (the gateway simulator). `cpack -G DEB` in a build tree writes
# vedra_VERSION_ARCH.deb and vedra-tools_VERSION_ARCH.deb; scripts/package does it for the
# release preset. Dependencies are computed by dpkg-shlibdeps from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vedra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vedra developers")
set(CPACK_PACKAGE_CONTACT "Vedra developers <vedra@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vedra tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's private library (libvedra_core.so) is found in the build tree; it is no
# dependency of its own (vedra-tools depends on vedra, which holds it).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vedra.example.org/")
# Files and folders are root's, whatever the building user's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_VEDRA_PACKAGE_NAME vedra)
set(CPACK_DEBIAN_VEDRA_PACKAGE_SECTION net)
# Opening an update: xdg-open (the desktop's association of .deb files), else pkexec and apt-get.
set(CPACK_DEBIAN_VEDRA_PACKAGE_RECOMMENDS "xdg-utils, pkexec | policykit-1")
# CPack indents every line after the first by one blank itself.
set(CPACK_COMPONENT_VEDRA_DESCRIPTION "desktop client for a mobile operator's short-message service
Vedra signs a subscriber in with a mobile number and password, keeps the
contact groups and contacts in step with the operator's gateway, keeps a local
copy, shows a searchable contacts tree and opens the message functions in
windows of their own. It lives in the tray, imports and exports contacts and
updates itself. Its text is Simplified Chinese.
.
This package holds the client, vedra-cli and the shipped modules.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vedra-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION net)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "vedra (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "gateway simulator for trying out the Vedra client
vedra-gwsim serves the gateway and file transfer protocols of the Vedra
short-message client from an SQLite database, with demonstration data, fault
switches for testing, and an HTTP server for update installers.")

include(CPack)
