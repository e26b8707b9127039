# The stand-in of the add-on's GDL extension, built where the add-on looks for it: beside the add-on
# module, as Tervalon.gdx/Contents/MacOS/Tervalon.
if(NOT TARGET tervalon_gdx_standin)
  add_library(tervalon_gdx_standin MODULE ${CMAKE_CURRENT_LIST_DIR}/GdxStandIn.cpp)
  target_link_libraries(tervalon_gdx_standin PRIVATE tervalon_host tervalon_host_control)
  set_target_properties(tervalon_gdx_standin PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME Tervalon
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/addon/Tervalon.gdx/Contents/MacOS)
  if(TARGET Tervalon)
    add_dependencies(Tervalon tervalon_gdx_standin)
  endif()
  if(TARGET tervalon-host)
    add_dependencies(tervalon-host tervalon_gdx_standin)
  endif()
endif()

# A variant that exports only SetCategoryName, in a folder of its own, for tests of an add-on placed
# beside an incomplete extension (the add-on file itself need not exist there).
if(NOT TARGET tervalon_gdx_setonly)
  add_library(tervalon_gdx_setonly MODULE ${CMAKE_CURRENT_LIST_DIR}/GdxSetOnly.cpp)
  target_link_libraries(tervalon_gdx_setonly PRIVATE tervalon_host tervalon_host_control)
  set_target_properties(tervalon_gdx_setonly PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME Tervalon
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/gdx_setonly/Tervalon.gdx/Contents/MacOS)
endif()
if(TARGET test_core)
  add_dependencies(test_core tervalon_gdx_standin tervalon_gdx_setonly)
  target_compile_definitions(test_core PRIVATE
    TERVALON_GDX_SETONLY_ADDON_PATH="${CMAKE_BINARY_DIR}/gdx_setonly/Tervalon.so")
endif()
