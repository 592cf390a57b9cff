# The export module: one shared library built from the subsystem folders. Its static
# initialisers register its components with the platform's dictionary when it is loaded.
set(STEPEXPORT_MODULE_DIRS
    StepExport.m/src StepAssemblyExport.m/src entity_creators STEPPart42Export.m/src
    tessellated_output xml_foundation xml_export)
set(STEPEXPORT_MODULE_SOURCES)
foreach(dir IN LISTS STEPEXPORT_MODULE_DIRS)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  list(APPEND STEPEXPORT_MODULE_SOURCES ${_srcs})
endforeach()
add_library(QORStepExport SHARED ${STEPEXPORT_MODULE_SOURCES})
foreach(dir IN LISTS STEPEXPORT_MODULE_DIRS)
  target_include_directories(QORStepExport PUBLIC "$<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/${dir}>")
endforeach()
target_link_libraries(QORStepExport PUBLIC QORPlatform PRIVATE PkgConfig::XXHASH)
