# The product's identity as the program has it (src/app/app_config.hpp), for what the build makes
# beside the code: the executable's resources and the Windows setup program. Sets
# QUILLET_PRODUCT_NAME, QUILLET_VERSION, QUILLET_IDENTIFIER and QUILLET_COMPANY_NAME.
set(identity_header ${PROJECT_SOURCE_DIR}/src/app/app_config.hpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${identity_header})
file(READ ${identity_header} identity_text)
foreach(pair IN ITEMS "kProductName;QUILLET_PRODUCT_NAME" "kVersion;QUILLET_VERSION"
                      "kIdentifier;QUILLET_IDENTIFIER" "kCompanyName;QUILLET_COMPANY_NAME")
  list(GET pair 0 constant)
  list(GET pair 1 variable)
  if(NOT identity_text MATCHES "${constant} = \"([^\"]*)\";")
    message(FATAL_ERROR "${identity_header} has no ${constant}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}")
endforeach()
if(NOT QUILLET_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR
          "the version in ${identity_header} (${QUILLET_VERSION}) is not the project's (${PROJECT_VERSION})")
endif()
