# What an installed Quillet is: the program, its desktop entry and its icons in the hicolor theme.
# The page and the window icon are inside the program, so nothing else is needed at run time.
include(GNUInstallDirs)

if(TARGET quillet)
  install(TARGETS quillet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/share/applications/com.quillet.app.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(icon IN ITEMS "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
    list(GET icon 0 file)
    list(GET icon 1 size)
    install(FILES ${PROJECT_SOURCE_DIR}/icons/${file}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
            RENAME com.quillet.app.png)
  endforeach()
endif()

# The Debian package (scripts/package). Its library dependencies are found by dpkg-shlibdeps;
# the rest are what the program loads or shows without linking to it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR quillet)
set(CPACK_PACKAGE_CONTACT "Quillet developers <quillet@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Snippet expander for X11 desktops")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Snippet expander for X11 desktops\n Type a trigger word in any application and end it with Tab, /, End or Page Down:\n Quillet erases it and pastes the snippet's rich-text content in its place.\n It lives in the tray; its snippets are managed in its own window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Mesa's drivers: WebKit cannot draw without them. A CJK font for the program's Chinese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
set(CPACK_STRIP_FILES ON)
include(CPack)
