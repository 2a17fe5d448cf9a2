# Installing and packaging both tools: a zip for 32-bit Windows (the executables side by side with the
# README, the language reference, the page of the codes and a short note), a Debian package for Linux (the commands, a manual
# page each, the package's documents). `cpack` in a build folder makes its package.

if(WIN32)
  set(EVCONV_BIN_DIR .)
  set(EVCONV_DOC_DIR .)
else()
  include(GNUInstallDirs)
  set(EVCONV_BIN_DIR ${CMAKE_INSTALL_BINDIR})
  set(EVCONV_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/evconv)
endif()

install(TARGETS evconv evkit RUNTIME DESTINATION ${EVCONV_BIN_DIR})
install(FILES README.md DESTINATION ${EVCONV_DOC_DIR})
install(FILES docs/language.md DESTINATION ${EVCONV_DOC_DIR} OPTIONAL)
# The page of the codes, which SARIF's rules and the language server's diagnostics link to.
install(FILES docs/codes.html DESTINATION ${EVCONV_DOC_DIR})

if(WIN32)
  install(FILES packaging/how-to-use.txt DESTINATION .)
  # The editor extension, when it has been packaged (editors/vscode/test/run) before this install.
  install(CODE "file(GLOB vsix \"${PROJECT_SOURCE_DIR}/build/vscode/*.vsix\")
                if(vsix)
                  file(INSTALL \${vsix} DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
                endif()")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME evconv-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # Manual pages, compressed as Debian wants them: evconv's is written by hand (its only argument is a
  # path, so it has no --help), evkit's is made from its --help.
  find_program(EVCONV_HELP2MAN help2man)
  if(NOT EVCONV_HELP2MAN)
    message(WARNING "help2man is missing (scripts/setup installs it): the package has no manual page for evkit")
  endif()
  set(man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
  set(man_pages ${man_dir}/evconv.1.gz)
  add_custom_command(OUTPUT ${man_dir}/evconv.1.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
                     COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/evconv.1 > ${man_dir}/evconv.1.gz
                     DEPENDS packaging/evconv.1 VERBATIM)
  if(EVCONV_HELP2MAN)
    list(APPEND man_pages ${man_dir}/evkit.1.gz)
    add_custom_command(OUTPUT ${man_dir}/evkit.1.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
                       COMMAND ${CMAKE_COMMAND} -DEVKIT=$<TARGET_FILE:evkit> -DHELP2MAN=${EVCONV_HELP2MAN}
                               -DOUTPUT=${man_dir}/evkit.1 -P ${PROJECT_SOURCE_DIR}/cmake/evkit_man.cmake
                       COMMAND gzip -9 -n -f ${man_dir}/evkit.1
                       DEPENDS evkit cmake/evkit_man.cmake VERBATIM)
  endif()
  add_custom_target(evconv_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
                     COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
                     DEPENDS packaging/changelog VERBATIM)
  add_custom_target(evconv_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${EVCONV_DOC_DIR})
  # evconv is linked statically on purpose (a run starts without the dynamic loader): the override says so.
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME evconv)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

set(CPACK_PACKAGE_NAME evconv)
set(CPACK_PACKAGE_VENDOR "evconv maintainers")
set(CPACK_PACKAGE_CONTACT "evconv maintainers <maintainers@evconv.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler of a game's event scripts and trigger-filter tables")
set(CPACK_PACKAGE_DESCRIPTION
    "evconv compiles one event script (Shift-JIS text) into the compiled script\nfile the game loads, or one trigger-filter table (CSV) into its area filter\nfile. evkit builds whole folders of them at once, only what changed, and\nagain whenever a file changes.")
set(CPACK_STRIP_FILES ON)
include(CPack)
