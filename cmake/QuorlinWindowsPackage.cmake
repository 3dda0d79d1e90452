# The Windows installer (NSIS) and the portable zip, made by CPack from the deployed folder:
#   cmake --build <build> --target quorlin_deploy
#   cd <build> && cpack --config CPackConfig.cmake      (makensis: Debian's nsis package)
# The installer installs for the current user without administrator rights into
# %LOCALAPPDATA%\Programs\Quorlin, adds a Start-menu shortcut and an uninstaller listed in
# "Apps". Uninstalling removes the program's folder and shortcut; the user's settings
# (roaming AppData) and keys (Credential Manager) stay. The "start with Windows" setting is
# the program's own and left to it.

set(CPACK_GENERATOR NSIS ZIP)
# Packaging copies the deployed folder; it must not build everything first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME Quorlin)
set(CPACK_PACKAGE_VENDOR Quorlin)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Live AI dubbing of the computer's sound")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Quorlin-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quorlin)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quorlin)
set(CPACK_PACKAGE_EXECUTABLES Quorlin Quorlin) # the Start-menu shortcut
set(CPACK_NSIS_PACKAGE_NAME Quorlin)
set(CPACK_NSIS_DISPLAY_NAME Quorlin)
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/host/resources/icons/quorlin.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/host/resources/icons/quorlin.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME Quorlin.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)

# CMake's installer script asks for administrator rights and installs for all users when it
# gets them; this one installs for the current user only, is 64-bit and carries a version block.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in quorlin_nsis_template)
set(quorlin_file_version ${PROJECT_VERSION}.${QUORLIN_BUILD_NUMBER})
string(REPLACE "RequestExecutionLevel admin" "RequestExecutionLevel user
  VIProductVersion ${quorlin_file_version}
  VIFileVersion ${quorlin_file_version}
  VIAddVersionKey /LANG=0 ProductName \"Quorlin\"
  VIAddVersionKey /LANG=0 FileDescription \"Quorlin installer\"
  VIAddVersionKey /LANG=0 ProductVersion \"${PROJECT_VERSION}+${QUORLIN_BUILD_NUMBER}\"
  VIAddVersionKey /LANG=0 FileVersion \"${PROJECT_VERSION}+${QUORLIN_BUILD_NUMBER}\"
  VIAddVersionKey /LANG=0 LegalCopyright \"Quorlin developers\""
  quorlin_nsis_template "${quorlin_nsis_template}")
string(REPLACE "SetShellVarContext all" "SetShellVarContext current" quorlin_nsis_template "${quorlin_nsis_template}")
string(REPLACE "StrCpy $INSTDIR \"$DOCUMENTS\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\""
  "StrCpy $INSTDIR \"@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\""
  quorlin_nsis_template "${quorlin_nsis_template}")
# A 64-bit installer for the 64-bit program (and Wine without its 32-bit part runs it);
# first thing after the byte order mark.
string(REPLACE "; CPack install script" "Target amd64-unicode\n; CPack install script"
  quorlin_nsis_template "${quorlin_nsis_template}")
file(WRITE ${PROJECT_BINARY_DIR}/cpack/NSIS.template.in "${quorlin_nsis_template}")
set(CPACK_MODULE_PATH ${PROJECT_BINARY_DIR}/cpack)

include(CPack)
