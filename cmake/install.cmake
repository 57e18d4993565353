# What an installed Quillet is: the program, its desktop entry, its icons in the hicolor theme in
# the sizes panels and menus ask for, and the copyright and changelog every Debian package
# carries. The page and the window icon are inside the program, so nothing else is needed at run
# time.
include(GNUInstallDirs)

if(TARGET quillet)
  install(TARGETS quillet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/share/applications/com.quillet.app.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
    set(file ${size}x${size}.png)
    if(size EQUAL 256)
      set(file 128x128@2x.png)
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/icons/${file}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME com.quillet.app.png)
  endforeach()

  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quillet)
  install(FILES ${PROJECT_SOURCE_DIR}/share/doc/copyright DESTINATION ${doc_dir})
  # Compressed as Debian wants it: the most, and without a time stamp of its own.
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/share/doc/changelog)
  add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/share/doc/changelog ${changelog}
    COMMAND gzip -9nf ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/share/doc/changelog
    VERBATIM)
  add_custom_target(quillet_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${doc_dir})
endif()

# The Debian package (scripts/package). Its library dependencies are found by dpkg-shlibdeps;
# the rest are what the program loads or shows without linking to it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR quillet)
# Who answers for the package; one who publishes it sets a real address.
set(QUILLET_PACKAGE_CONTACT "Quillet developers <quillet@users.invalid>"
    CACHE STRING "The Debian package's maintainer, a name and mail address")
set(CPACK_PACKAGE_CONTACT "${QUILLET_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Snippet expander for X11 desktops")
# The lines below the summary, each indented by CPack.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Type a trigger word in any application and end it with Tab, /, End or Page\nDown: Quillet erases it and pastes the snippet's rich-text content in its\nplace. It lives in the tray; its snippets are kept in its own window, where\nthey can also be imported from and exported to CSV files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Mesa's drivers: WebKit cannot draw without them. A CJK font for the program's Chinese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
set(CPACK_STRIP_FILES ON)
include(CPack)
