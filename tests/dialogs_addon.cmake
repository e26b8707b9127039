# The dialog framework's scenarios (tests/scenarios/dialogs/*.tvs) run with a test add-on whose
# windows are built from the test resources of tests/unit/foundation.
set(DIALOGS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/unit/foundation)
set(DIALOGS_FOUNDATION ${TERVALON_SOURCE_DIR}/Src/foundation)
add_library(tervalon_dialogs_test_addon MODULE
  ${DIALOGS_TEST_DIR}/dialogs_addon/dialogs_addon.cc ${DIALOGS_TEST_DIR}/TestWindows.cpp
  ${DIALOGS_FOUNDATION}/CDialogBase.cpp ${DIALOGS_FOUNDATION}/CRollDownDialog.cpp
  ${DIALOGS_FOUNDATION}/CDataRecorder.cpp ${DIALOGS_FOUNDATION}/CDataRecorderHostFile.cpp)
target_include_directories(tervalon_dialogs_test_addon PRIVATE ${TERVALON_SOURCE_DIR}/Src ${DIALOGS_TEST_DIR})
target_compile_definitions(tervalon_dialogs_test_addon PRIVATE
  DIALOGS_TEST_RESOURCES="${DIALOGS_TEST_DIR}/dialogs_resources")
target_link_libraries(tervalon_dialogs_test_addon PRIVATE tervalon_host tervalon_host_control)
set_target_properties(tervalon_dialogs_test_addon PROPERTIES PREFIX "" OUTPUT_NAME DialogsTestAddOn
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/addon)
if(TARGET tervalon-host)
  file(GLOB DIALOGS_SCENARIOS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/scenarios/dialogs/*.tvs)
  foreach(script ${DIALOGS_SCENARIOS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME scenario.${name}
      COMMAND tervalon-host --strict --addon $<TARGET_FILE:tervalon_dialogs_test_addon>
              --workdir ${CMAKE_CURRENT_BINARY_DIR}/scenario_work/${name} ${script}
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/scenarios/dialogs)
  endforeach()
endif()
