# Writes the desktop entry while installing, with the starter's full path in its Exec lines: a
# package and `cmake --install --prefix` put the starter in different places.
# Set before including: KLAVIX_DESKTOP_IN (the template), KLAVIX_DESKTOP_NAME, and the folders
# below the prefix KLAVIX_APPLICATIONS_DIR and KLAVIX_STARTER_DIR.
set(exec "${CMAKE_INSTALL_PREFIX}/${KLAVIX_STARTER_DIR}/klavix")
if(NOT exec MATCHES "^[A-Za-z0-9/._+-]+$")
  # Any other character needs the entry's quoting: a backslash before " ` $ and \ inside the
  # quotes, then every backslash doubled as in any of its strings, and % doubled for Exec.
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(KLAVIX_EXEC "${exec}")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KLAVIX_APPLICATIONS_DIR}/${KLAVIX_DESKTOP_NAME}")
message(STATUS "Installing: ${entry}")
configure_file("${KLAVIX_DESKTOP_IN}" "${entry}" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
