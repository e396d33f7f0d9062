# Run at install time: writes the desktop entry for the prefix being installed into, naming the
# installed executable. Expects CORVANE_APPLICATION_ID, CORVANE_DESKTOP_TEMPLATE, CORVANE_BINDIR and
# CORVANE_DATADIR.
set(CORVANE_INSTALLED_EXECUTABLE "${CMAKE_INSTALL_PREFIX}/${CORVANE_BINDIR}/corvane")
# Quoted only where it must be (xdg-open's own reader of entries takes no quotes): inside quotes
# ", `, $ and \ take a backslash, and every backslash is doubled once more for the entry's value.
if(CORVANE_INSTALLED_EXECUTABLE MATCHES "[ \t\"'\\$`]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\\\\\1" escaped "${CORVANE_INSTALLED_EXECUTABLE}")
  set(CORVANE_INSTALLED_EXECUTABLE "\"${escaped}\"")
endif()
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${CORVANE_DATADIR}/applications/${CORVANE_APPLICATION_ID}.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${CORVANE_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
