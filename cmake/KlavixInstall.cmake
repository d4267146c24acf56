# What `cmake --install` puts where, and the packages CPack makes from it.
# The game reads its music and background from the folder it starts in, so both profiles keep
# the data files in one folder and start the game there.
include(GNUInstallDirs)

set(KLAVIX_DATA_FILES ${CMAKE_BINARY_DIR}/data/background.png ${CMAKE_BINARY_DIR}/data/klavix.mus)
# The sound effects are the desktop's and the ports': the handheld plays none.
set(KLAVIX_SOUND_FILES ${CMAKE_BINARY_DIR}/data/crash.wav ${CMAKE_BINARY_DIR}/data/countdown.wav
  ${CMAKE_BINARY_DIR}/data/match_over.wav)

set(CPACK_PACKAGE_NAME klavix)
set(CPACK_PACKAGE_VENDOR "Klavix developers")
set(CPACK_PACKAGE_CONTACT "Klavix developers <klavix-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player trail game for one keyboard")
# Debian shows the description as it is, so its lines stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "Two players share one keyboard, each steering a point that leaves a trail.\n\
Running into a trail or off the field costs a life; the one who keeps a life\n\
longest wins the match.")
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(KLAVIX_HANDHELD)
  # The handheld's menu runs klavix.gpe from its own folder, where the data files lie beside it.
  install(PROGRAMS $<TARGET_FILE:klavix> DESTINATION klavix RENAME klavix.gpe)
  # The menu's entry for one person: the game against the computer.
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/cmake/klavix-computer.gpe DESTINATION klavix)
  install(FILES ${KLAVIX_DATA_FILES} DESTINATION klavix)
  set(CPACK_GENERATOR TGZ ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME klavix-${PROJECT_VERSION}-handheld)
else()
  # Debian's layout for games: the starter in games/, which runs the game in its data folder
  # below share/games/. The executable itself is no command of its own, so it sits in libexec/.
  set(KLAVIX_APP_ID org.example.klavix)
  set(KLAVIX_STARTER_DIR games)
  set(KLAVIX_EXE_DIR ${CMAKE_INSTALL_LIBEXECDIR}/klavix)
  set(KLAVIX_DATA_DIR ${CMAKE_INSTALL_DATADIR}/games/klavix)
  set(KLAVIX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/klavix)
  set(made ${CMAKE_BINARY_DIR}/desktop)
  install(TARGETS klavix RUNTIME DESTINATION ${KLAVIX_EXE_DIR})
  install(FILES ${KLAVIX_DATA_FILES} ${KLAVIX_SOUND_FILES} DESTINATION ${KLAVIX_DATA_DIR})

  file(RELATIVE_PATH KLAVIX_BIN_TO_DATA /${KLAVIX_STARTER_DIR} /${KLAVIX_DATA_DIR})
  file(RELATIVE_PATH KLAVIX_BIN_TO_EXE /${KLAVIX_STARTER_DIR} /${KLAVIX_EXE_DIR}/klavix)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/klavix-launcher.sh.in ${made}/klavix @ONLY)
  install(PROGRAMS ${made}/klavix DESTINATION ${KLAVIX_STARTER_DIR})

  # Menus do not search games/ everywhere, so the entry names the starter by its full path,
  # which is known only when installing.
  install(CODE "set(KLAVIX_DESKTOP_IN \"${PROJECT_SOURCE_DIR}/cmake/klavix.desktop.in\")
    set(KLAVIX_DESKTOP_NAME ${KLAVIX_APP_ID}.desktop)
    set(KLAVIX_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
    set(KLAVIX_STARTER_DIR ${KLAVIX_STARTER_DIR})
    include(\"${PROJECT_SOURCE_DIR}/cmake/desktop_entry.cmake\")")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/klavix.metainfo.xml.in ${made}/${KLAVIX_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${made}/${KLAVIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Icons painted by a tool of ours at build time for each size, like the default background.
  set(KLAVIX_ICON_SIZES 16 32 48 64 128 256)
  set(icons)
  foreach(size ${KLAVIX_ICON_SIZES})
    set(icon ${made}/icons/${size}/klavix.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons/${size}
      COMMAND make_icon ${size} ${icon}
      DEPENDS make_icon
      COMMENT "Painting the ${size} px icon" VERBATIM)
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    list(APPEND icons ${icon})
  endforeach()
  add_custom_target(klavix_icon ALL DEPENDS ${icons})

  # The manual page and the changelog go compressed as Debian wants them, with no time stamp
  # so that every build makes the same bytes.
  # The meeting point: a server beside the game, run as a service on a machine with a public
  # address.
  install(TARGETS klavix-meet RUNTIME DESTINATION ${KLAVIX_STARTER_DIR})
  install(CODE "set(KLAVIX_MEET_UNIT_IN \"${PROJECT_SOURCE_DIR}/cmake/klavix-meet.service\")
    set(KLAVIX_STARTER_DIR ${KLAVIX_STARTER_DIR})
    include(\"${PROJECT_SOURCE_DIR}/cmake/meet_unit.cmake\")")

  set(compressed)
  foreach(doc klavix.6 klavix-meet.6 changelog)
    add_custom_command(OUTPUT ${made}/${doc}.gz
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/cmake/${doc} -DOUT=${made}/${doc}.gz
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/cmake/${doc} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      COMMENT "Compressing ${doc}" VERBATIM)
    list(APPEND compressed ${made}/${doc}.gz)
  endforeach()
  add_custom_target(klavix_docs ALL DEPENDS ${compressed})
  install(FILES ${made}/klavix.6.gz ${made}/klavix-meet.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${made}/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/copyright DESTINATION ${KLAVIX_DOC_DIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps names the packages of every library the game links: the SDL 1.2 runtime
  # with its gfx, mixer and image libraries, and the C and C++ runtimes.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_STRIP_FILES ON)
  # CPack labels a package with the build machine's architecture; a cross-built one is for the
  # compiler's target.
  if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine
      OUTPUT_VARIABLE target OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND dpkg-architecture -t ${target} -q DEB_HOST_ARCH
      OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(arch)
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${arch})
    else()
      message(STATUS "No Debian architecture for ${target} (dpkg-architecture is in dpkg-dev): no Debian package")
      set(CPACK_GENERATOR TGZ)
    endif()
  endif()
endif()

include(CPack)
