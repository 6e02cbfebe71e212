include(CMakePackageConfigHelpers)

install(TARGETS VessaPlatform VessaOpenApiCommon VessaOpenApiCommonTesting EXPORT VessaOpenApiCommonTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VessaOpenApiCommonTargets NAMESPACE VessaOpenApiCommon::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VessaOpenApiCommon)

configure_package_config_file(cmake/VessaOpenApiCommonConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VessaOpenApiCommonConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VessaOpenApiCommon)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VessaOpenApiCommonConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VessaOpenApiCommonConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/VessaOpenApiCommonConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VessaOpenApiCommon)

# The .pc file finds the prefix from its own place, so an install with `cmake --install --prefix`
# (or a tree moved after installing) gives the right paths, not the configured prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VESSA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  string(REGEX REPLACE "[^/]+" ".." VESSA_PC_PREFIX "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  set(VESSA_PC_PREFIX "\${pcfiledir}/${VESSA_PC_PREFIX}")
endif()
foreach(pc VessaOpenApiCommon VessaOpenApiCommonTesting)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
