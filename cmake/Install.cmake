# What a host builds on: the module, the platform, the host components, the example host and
# shape2design, the headers a host calls, a CMake package (find_package(StepExport)) and a
# pkg-config file. Installed programs and libraries find their libraries beside them
# ($ORIGIN/../lib), and the platform finds the modules in its own folder, so an installed host
# needs no path set.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(STEPEXPORT_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/stepexport")
set(STEPEXPORT_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/StepExport")

set_target_properties(QORPlatform QORStepExport QORHostComponents PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(stepexport shape2design PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
foreach(target QORPlatform QORStepExport QORHostComponents)
  target_include_directories(${target} INTERFACE "$<INSTALL_INTERFACE:${STEPEXPORT_INSTALL_INCLUDEDIR}>")
endforeach()

install(TARGETS QORPlatform QORStepExport QORHostComponents EXPORT StepExportTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")
install(TARGETS stepexport shape2design RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(EXPORT StepExportTargets NAMESPACE StepExport:: DESTINATION "${STEPEXPORT_INSTALL_CMAKEDIR}")

# The headers a host calls, and every header of the project they include: the closure is taken
# from the compiler when installing, so that it follows the headers as they change.
set(STEPEXPORT_HOST_HEADERS
  QORBrylToStep.h             # the export task
  QORStepSettings.h           # the settings
  QORModule.h                 # loading the module and the host components
  QORIExchange.h QORIExchangeTranslator.h QORIExchangeTopology.h QORIExchangeGeometry.h
  QORIExchangeProperties.h QORIExchangeRepresentationKinds.h QORIExchangeRepCameras.h
  QORExchangeDesign.h QORExchangeBodyBuilder.h QORExchangeDesignFile.h   # the design builder
  QORExchangeErr.h QORReport.h QORDisplayAdvController.h                 # messages and progress
  QORHostComponents.h)
set(_probe "${CMAKE_BINARY_DIR}/install/host_headers.cpp")
set(_probe_text "")
foreach(h IN LISTS STEPEXPORT_HOST_HEADERS)
  string(APPEND _probe_text "#include \"${h}\"\n")
endforeach()
file(WRITE "${_probe}.in" "${_probe_text}")
configure_file("${_probe}.in" "${_probe}" COPYONLY)
set(_include_flags "")
foreach(target QORPlatform QORStepExport QORHostComponents)
  get_target_property(_dirs ${target} INCLUDE_DIRECTORIES)
  foreach(d IN LISTS _dirs)
    string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" d "${d}")
    if(d AND NOT d MATCHES "^\\$<")
      list(APPEND _include_flags "-I${d}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _include_flags)
install(CODE "
  set(STEPEXPORT_CXX \"${CMAKE_CXX_COMPILER}\")
  set(STEPEXPORT_INCLUDE_FLAGS \"${_include_flags}\")
  set(STEPEXPORT_HEADER_PROBE \"${_probe}\")
  set(STEPEXPORT_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(STEPEXPORT_HEADER_DESTINATION \"${STEPEXPORT_INSTALL_INCLUDEDIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallHostHeaders.cmake\")")

configure_package_config_file("${CMAKE_SOURCE_DIR}/cmake/StepExportConfig.cmake.in"
  "${CMAKE_BINARY_DIR}/install/StepExportConfig.cmake" INSTALL_DESTINATION "${STEPEXPORT_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${CMAKE_BINARY_DIR}/install/StepExportConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_BINARY_DIR}/install/StepExportConfig.cmake"
              "${CMAKE_BINARY_DIR}/install/StepExportConfigVersion.cmake"
        DESTINATION "${STEPEXPORT_INSTALL_CMAKEDIR}")

# Relocatable: the prefix is found from the file's own folder.
file(RELATIVE_PATH STEPEXPORT_PC_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
configure_file("${CMAKE_SOURCE_DIR}/cmake/stepexport.pc.in" "${CMAKE_BINARY_DIR}/install/stepexport.pc" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/install/stepexport.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
