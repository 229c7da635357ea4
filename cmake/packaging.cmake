# A Debian package of the installed system: cpack -G DEB in the build directory. The
# programs' shared-library dependencies are worked out by dpkg-shlibdeps; the sound library is
# loaded only when present, so it is recommended, not required.
set(CPACK_PACKAGE_NAME tallimo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Personal calendar and event reminders for the text terminal")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A month calendar with an event panel, a list of all events and a big calendar (TAL_CAL),\n"
    "a notice program for the login that shows the events due today or within their notice\n"
    "days (Tal_Sys), and the tallimo command that runs and connects them.")
set(CPACK_PACKAGE_CONTACT "Tallimo maintainers <tallimo@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No terminal library is linked, but the terminal descriptions are read from the system's
# database at every start.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ncurses-base")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2")
set(CPACK_GENERATOR DEB)
include(CPack)
