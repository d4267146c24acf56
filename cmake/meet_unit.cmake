# Writes the meeting point's systemd unit while installing, with the program's full path in
# ExecStart: a package and `cmake --install --prefix` put it in different places.
# Set before including: KLAVIX_MEET_UNIT_IN (the template) and KLAVIX_STARTER_DIR, the folder
# below the prefix that holds the program.
set(exec "${CMAKE_INSTALL_PREFIX}/${KLAVIX_STARTER_DIR}/klavix-meet")
if(NOT exec MATCHES "^[A-Za-z0-9/._+-]+$")
  # systemd reads a quoted word with C's escapes, and expands % specifiers even inside it.
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(KLAVIX_MEET_PATH "${exec}")
set(unit "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system/klavix-meet.service")
message(STATUS "Installing: ${unit}")
configure_file("${KLAVIX_MEET_UNIT_IN}" "${unit}" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit}")
