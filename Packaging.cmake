# The Debian package (scripts/package.sh): `cpack -G DEB` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr, so that the install-location check accepts /usr/bin. CPack comes with
# CMake; dpkg-shlibdeps (dpkg-dev) reads the libraries' packages off the executables.
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_CONTACT "The Corvane developers <packages@corvane.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop assistant in the system tray")
set(CPACK_PACKAGE_DESCRIPTION "Corvane lives in the system tray. Its floating chat panel talks to a
server-hosted AI assistant: a message can carry screenshots and what the user
is working on, and replies stream in as Markdown with highlighted code. It
also records a window, an application or a display with system audio and
microphone into an MP4, offers a one-click capture of video meetings and
turns speech into chat input.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvane.app")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library link shows: the QML modules and Qt's platform plugins that the views load at run
# time, the speech model, and xdg-open, which opens the account link page in the browser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qml6-module-qtqml, qml6-module-qtqml-workerscript, \
qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-templates, \
qml6-module-qtquick-window, pocketsphinx-en-us, xdg-utils")
# The access token lives in a Secret Service; the portals and the wayland plugin serve Wayland desktops.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager | keepassxc, xdg-desktop-portal, qt6-wayland")
# No maintainer scripts: the desktop, MIME and icon databases are refreshed by the triggers of
# desktop-file-utils, shared-mime-info and the icon theme.

# Debian's copyright file and changelog, where lintian looks for them.
set(corvane_package_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
execute_process(COMMAND date -u -R -d "${CORVANE_RELEASE_DATE}" OUTPUT_VARIABLE CORVANE_RELEASE_DATE_RFC2822
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(resources/packaging/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
# The changelog and the manual pages of the three commands, compressed as Debian ships them.
set(corvane_compressed_files "")
function(corvane_compressed source output)
  configure_file(${source} ${CMAKE_CURRENT_BINARY_DIR}/packaging/${output} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/packaging/${output}.gz
    COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/packaging/${output} > ${CMAKE_CURRENT_BINARY_DIR}/packaging/${output}.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/packaging/${output} VERBATIM)
  set(corvane_compressed_files ${corvane_compressed_files} ${CMAKE_CURRENT_BINARY_DIR}/packaging/${output}.gz PARENT_SCOPE)
endfunction()
corvane_compressed(resources/packaging/changelog.in changelog)
foreach(command IN ITEMS corvane corvane-screenshot corvane-devserver)
  corvane_compressed(resources/man/${command}.1 ${command}.1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${command}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(corvane_compressed_documents ALL DEPENDS ${corvane_compressed_files})
install(FILES resources/packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${corvane_package_doc_dir})

include(CPack)
