# A small add-on (shared library) that the host-services tests load through dlopen, built beside the
# real add-on so that the extension stand-in lies where both look for it.
add_library(tervalon_stub_addon MODULE ${CMAKE_CURRENT_LIST_DIR}/unit/host/services/stub/stub_addon.cc)
target_link_libraries(tervalon_stub_addon PRIVATE tervalon_host tervalon_host_control)
set_target_properties(tervalon_stub_addon PROPERTIES PREFIX "" OUTPUT_NAME StubAddOn
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/addon)
include(${CMAKE_CURRENT_LIST_DIR}/../host/gdx/gdx.cmake)
if(TARGET test_host_services)
  add_dependencies(test_host_services tervalon_stub_addon tervalon_gdx_standin)
  target_compile_definitions(test_host_services PRIVATE
    TERVALON_STUB_ADDON_PATH="$<TARGET_FILE:tervalon_stub_addon>")
endif()
# The services script commands, run with the stub add-on: every script of the stub's folder.
if(TARGET tervalon-host)
  file(GLOB STUB_SCENARIOS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/unit/host/services/stub/*.tvs)
  foreach(script ${STUB_SCENARIOS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME scenario.stub_${name}
      COMMAND tervalon-host --strict --addon $<TARGET_FILE:tervalon_stub_addon>
              --workdir ${CMAKE_CURRENT_BINARY_DIR}/scenario_work/stub_${name} ${script}
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/unit/host/services/stub)
  endforeach()
endif()
