# The Debian package, made by CPack from the install rules in the build folder:
#   cd build/<preset> && cpack --config CPackConfig.cmake   (scripts/package.sh does it all)
# It is named quorlin_<version>_<arch>.deb; its dependencies are the shared libraries the
# program links (dpkg-shlibdeps) and the packages of the Qt modules and plugins it loads
# while it runs, which tests/package/check_package.py checks by running the installed program.

set(QUORLIN_MAINTAINER "Quorlin developers <packages@quorlin.app>")

include(GNUInstallDirs)

# The changelog and copyright file every Debian package carries, and the manual page,
# written by help2man from the program's own --help and --version.
execute_process(COMMAND date -u -R -d "${QUORLIN_RELEASE_DATE}"
  OUTPUT_VARIABLE QUORLIN_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/host/resources/debian/changelog.in
  ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
find_program(HELP2MAN help2man)
set(quorlin_package_docs ${PROJECT_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND ${GZIP} -9nf -k ${PROJECT_BINARY_DIR}/package/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog
  VERBATIM)
if(HELP2MAN AND NOT QUORLIN_SANITIZE AND NOT QUORLIN_SANITIZE_THREAD)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/quorlin.1.gz
    COMMAND ${HELP2MAN} --no-info --section=1 "--name=live AI dubbing of the computer's sound"
      --output=${PROJECT_BINARY_DIR}/package/quorlin.1 $<TARGET_FILE:quorlin>
    COMMAND ${GZIP} -9nf ${PROJECT_BINARY_DIR}/package/quorlin.1
    DEPENDS quorlin
    VERBATIM)
  list(APPEND quorlin_package_docs ${PROJECT_BINARY_DIR}/package/quorlin.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/package/quorlin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "No manual page: help2man is missing, or the program is built with a sanitizer")
endif()
add_custom_target(quorlin_package_docs ALL DEPENDS ${quorlin_package_docs})
install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz host/resources/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorlin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorlin)
set(CPACK_PACKAGE_VENDOR Quorlin)
set(CPACK_PACKAGE_CONTACT "${QUORLIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live AI dubbing of the computer's sound")
set(CPACK_PACKAGE_HOMEPAGE_URL https://quorlin.app)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, where dpkg-shlibdeps cannot see them; found by running the installed
# program (tests/package/check_package.py fails while one is missing): the X11 platform
# plugin and the cursor library it loads, and the QML modules the views import. Besides,
# the certificate authorities that verify Google's servers, read at the first HTTPS
# connection (a start alone makes none; the system tests give the program its own store).
# The transcript's save dialog is Qt's own where the desktop offers none, and lists folders
# through Qt.labs.folderlistmodel.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libxcursor1, qml6-module-qtquick-controls, \
qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtqml-workerscript, \
qml6-module-qtquick-dialogs, qml6-module-qt-labs-folderlistmodel, ca-certificates")
# The fonts the views ask for first; without them fontconfig's default (DejaVu) is used.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-core)
# Below the summary line:
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Quorlin listens to the sound the computer plays (a video, a call, a stream),
recognises the speech in it, translates it into your language and speaks the
translation with a synthetic voice, while the original keeps playing at a lower
volume. It shows live captions and keeps a transcript of what was said.

It uses Google's speech services (Cloud Speech-to-Text, Gemini, the Gemini Live
API) with your own API keys, kept in the desktop's secret store. The interface
speaks Persian and English.]=])
include(CPack)
