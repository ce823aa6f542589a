# Installation (cmake --install) and the Debian package (cpack -G DEB).
#
#   bin/kestrelon, bin/kestrelon-cli
#   share/kestrelon/            the user guide, the script-interface text (Interface.txt) and the
#                               sample history; an installed program reads its data here
#   share/kestrelon/Scripts/    the default scripts, copied to the user's scripts folder on first start
#   share/applications/kestrelon.desktop, share/icons/hicolor/{scalable,256x256}/apps/kestrelon.*
#   share/man/man1/kestrelon-cli.1
#
# Where an installed program keeps the user's files is decided at start (core/settings/ProgramPaths.h).
include(GNUInstallDirs)
set(KESTRELON_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kestrelon)
set(KESTRELON_STAGE ${CMAKE_BINARY_DIR}/share)

install(TARGETS kestrelon-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The template of a new trading system, as the program holds it.
add_executable(kestrelon_write_template ${CMAKE_SOURCE_DIR}/cmake/WriteTemplateScript.cpp)
target_link_libraries(kestrelon_write_template PRIVATE kestrelon_core)
add_custom_command(OUTPUT ${KESTRELON_STAGE}/Scripts/Template.pas
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRELON_STAGE}/Scripts
  COMMAND kestrelon_write_template ${KESTRELON_STAGE}/Scripts/Template.pas
  DEPENDS kestrelon_write_template
  COMMENT "Template.pas")
# The script-interface text and the manual page, from the program's own texts.
add_custom_command(OUTPUT ${KESTRELON_STAGE}/Interface.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRELON_STAGE}
  COMMAND sh -c "\"$1\" interface > \"$2\"" sh $<TARGET_FILE:kestrelon-cli> ${KESTRELON_STAGE}/Interface.txt
  DEPENDS kestrelon-cli
  COMMENT "Interface.txt"
  VERBATIM)
add_custom_command(OUTPUT ${KESTRELON_STAGE}/man/kestrelon-cli.1
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRELON_STAGE}/man
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/make-manpage.sh $<TARGET_FILE:kestrelon-cli> ${KESTRELON_STAGE}/man/kestrelon-cli.1
  DEPENDS kestrelon-cli ${CMAKE_SOURCE_DIR}/tools/make-manpage.sh
  COMMENT "kestrelon-cli.1")
set(KESTRELON_STAGED ${KESTRELON_STAGE}/Scripts/Template.pas ${KESTRELON_STAGE}/Interface.txt
                     ${KESTRELON_STAGE}/man/kestrelon-cli.1)

file(GLOB KESTRELON_DEFAULT_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/samples/*.pas)
install(FILES ${KESTRELON_DEFAULT_SCRIPTS} ${KESTRELON_STAGE}/Scripts/Template.pas
        DESTINATION ${KESTRELON_DATA_DIR}/Scripts)
install(FILES ${KESTRELON_STAGE}/Interface.txt ${CMAKE_SOURCE_DIR}/samples/GBPUSD.txt
        DESTINATION ${KESTRELON_DATA_DIR})
# The user guide of the help action (kestrelon.html and what it shows) wherever it is kept.
file(GLOB KESTRELON_GUIDE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.html ${CMAKE_SOURCE_DIR}/docs/*.png
                                            ${CMAKE_SOURCE_DIR}/docs/*.svg ${CMAKE_SOURCE_DIR}/docs/*.css)
if(KESTRELON_GUIDE)
  install(FILES ${KESTRELON_GUIDE} DESTINATION ${KESTRELON_DATA_DIR})
endif()
install(FILES ${KESTRELON_STAGE}/man/kestrelon-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(KESTRELON_GUI)
  install(TARGETS kestrelon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/share/applications/kestrelon.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The 256 px picture is drawn from the SVG, so the two never differ.
  find_package(Qt6 REQUIRED COMPONENTS Svg Gui)
  add_executable(kestrelon_render_icon ${CMAKE_SOURCE_DIR}/cmake/RenderIcon.cpp)
  target_link_libraries(kestrelon_render_icon PRIVATE Qt6::Svg Qt6::Gui)
  add_custom_command(OUTPUT ${KESTRELON_STAGE}/icons/kestrelon.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRELON_STAGE}/icons
    COMMAND kestrelon_render_icon ${CMAKE_SOURCE_DIR}/share/icons/kestrelon.svg 256 ${KESTRELON_STAGE}/icons/kestrelon.png
    DEPENDS kestrelon_render_icon ${CMAKE_SOURCE_DIR}/share/icons/kestrelon.svg
    COMMENT "kestrelon.png (256 px)")
  list(APPEND KESTRELON_STAGED ${KESTRELON_STAGE}/icons/kestrelon.png)
  install(FILES ${CMAKE_SOURCE_DIR}/share/icons/kestrelon.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${KESTRELON_STAGE}/icons/kestrelon.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endif()
add_custom_target(kestrelon_share ALL DEPENDS ${KESTRELON_STAGED})

# Debian package: cpack -G DEB in the Release build folder.
set(CPACK_PACKAGE_NAME kestrelon)
set(CPACK_PACKAGE_VENDOR "Kestrelon")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workbench for writing, testing and tuning Forex trading systems")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Kestrelon opens a candle history of a currency pair, attaches a trading system (a script in "
  "PascalScript, C++Script, JScript or BasicScript) and plays the dealer candle by candle: pending "
  "orders, one net position, spread, swaps, leverage, margin calls and full trade statistics. It "
  "steps and loops through the history, shows the chart, the trade log and the debug monitor, "
  "collects runs in a statistics journal and optimises a system's external parameters. "
  "kestrelon-cli runs the same core without windows.")
set(CPACK_PACKAGE_CONTACT "Kestrelon developers <kestrelon@users.noreply.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestrelon developers <kestrelon@users.noreply.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Russian texts of Qt's own dialogs; the desktop's opener for the user guide and exported files;
# the Times, Arial and Courier widths the chart's labels are laid out for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils, fonts-liberation2")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
