# What `cmake --install` puts where, and the packages CPack makes from it.
# The game reads its music and background from the folder it starts in, so both profiles keep
# the data files in one folder and start the game there.
include(GNUInstallDirs)

set(KLAVIX_DATA_FILES ${CMAKE_BINARY_DIR}/data/background.png ${CMAKE_BINARY_DIR}/data/klavix.mus)

set(CPACK_PACKAGE_NAME klavix)
set(CPACK_PACKAGE_VENDOR "Klavix developers")
set(CPACK_PACKAGE_CONTACT "Klavix developers <klavix-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player trail game for one keyboard")
set(CPACK_PACKAGE_DESCRIPTION
  "Two players share one keyboard, each steering a point that leaves a trail. Running into a\n\
trail or off the field costs a life; the one who keeps a life longest wins the match.")
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(KLAVIX_HANDHELD)
  # The handheld's menu runs klavix.gpe from its own folder, where the data files lie beside it.
  install(PROGRAMS $<TARGET_FILE:klavix> DESTINATION klavix RENAME klavix.gpe)
  install(FILES ${KLAVIX_DATA_FILES} DESTINATION klavix)
  set(CPACK_GENERATOR TGZ ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME klavix-${PROJECT_VERSION}-handheld)
else()
  # The executable lives with the libraries' helpers; bin/klavix starts it in the data folder.
  set(KLAVIX_EXE_DIR ${CMAKE_INSTALL_LIBEXECDIR}/klavix)
  set(KLAVIX_DATA_DIR ${CMAKE_INSTALL_DATADIR}/klavix)
  install(TARGETS klavix RUNTIME DESTINATION ${KLAVIX_EXE_DIR})
  install(FILES ${KLAVIX_DATA_FILES} DESTINATION ${KLAVIX_DATA_DIR})

  file(RELATIVE_PATH KLAVIX_BIN_TO_DATA /${CMAKE_INSTALL_BINDIR} /${KLAVIX_DATA_DIR})
  file(RELATIVE_PATH KLAVIX_BIN_TO_EXE /${CMAKE_INSTALL_BINDIR} /${KLAVIX_EXE_DIR}/klavix)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/klavix-launcher.sh.in ${CMAKE_BINARY_DIR}/desktop/klavix @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/desktop/klavix DESTINATION ${CMAKE_INSTALL_BINDIR})

  configure_file(${PROJECT_SOURCE_DIR}/cmake/klavix.desktop.in ${CMAKE_BINARY_DIR}/desktop/klavix.desktop @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/desktop/klavix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The icon is painted by a tool of ours at build time, like the default background.
  find_package(ZLIB REQUIRED)
  add_executable(make_icon ${PROJECT_SOURCE_DIR}/tools/make_icon.cpp
    ${PROJECT_SOURCE_DIR}/tools/png_encode.cpp ${PROJECT_SOURCE_DIR}/tools/file_out.cpp)
  target_include_directories(make_icon PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(make_icon PRIVATE ZLIB::ZLIB)
  set(KLAVIX_ICON ${CMAKE_BINARY_DIR}/desktop/klavix.png)
  add_custom_command(OUTPUT ${KLAVIX_ICON}
    COMMAND make_icon ${KLAVIX_ICON}
    DEPENDS make_icon
    COMMENT "Painting desktop/klavix.png" VERBATIM)
  add_custom_target(klavix_icon ALL DEPENDS ${KLAVIX_ICON})
  install(FILES ${KLAVIX_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps names the packages of every library the game links: the SDL 1.2 runtime
  # with its gfx, mixer and image libraries, and the C and C++ runtimes.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
