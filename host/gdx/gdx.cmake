# The stand-in of the add-on's GDL extension, built where the add-on looks for it: beside the add-on
# module, as Tervalon.gdx/Contents/MacOS/Tervalon.
if(NOT TARGET tervalon_gdx_standin)
  add_library(tervalon_gdx_standin MODULE ${CMAKE_CURRENT_LIST_DIR}/GdxStandIn.cpp)
  target_link_libraries(tervalon_gdx_standin PRIVATE tervalon_host)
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
