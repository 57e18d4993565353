# The Windows setup program, quillet-setup-<version>.exe in the build folder (scripts/package
# windows): NSIS's makensis packs the built program with share/windows/setup.nsi, whose name,
# version, identifier and publisher come from the program's identity (cmake/app_identity.cmake).
find_program(QUILLET_MAKENSIS makensis REQUIRED)
set(QUILLET_SETUP_FILE ${CMAKE_BINARY_DIR}/quillet-setup-${QUILLET_VERSION}.exe)
set(setup_script ${PROJECT_SOURCE_DIR}/share/windows/setup.nsi)
set(setup_icon ${PROJECT_SOURCE_DIR}/icons/icon.ico)
add_custom_command(OUTPUT ${QUILLET_SETUP_FILE}
  COMMAND ${QUILLET_MAKENSIS} -V2 -WX
          "-DPRODUCT_NAME=${QUILLET_PRODUCT_NAME}" "-DVERSION=${QUILLET_VERSION}"
          "-DIDENTIFIER=${QUILLET_IDENTIFIER}" "-DPUBLISHER=${QUILLET_COMPANY_NAME}"
          "-DPROGRAM=$<TARGET_FILE:quillet>" "-DICON=${setup_icon}"
          "-DOUTFILE=${QUILLET_SETUP_FILE}" ${setup_script}
  DEPENDS quillet ${setup_script} ${setup_icon}
  COMMENT "Building the setup program ${QUILLET_SETUP_FILE}"
  VERBATIM)
add_custom_target(quillet_setup ALL DEPENDS ${QUILLET_SETUP_FILE})
