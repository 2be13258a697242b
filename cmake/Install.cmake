# cmake --install: libkiln, its public headers under include/kiln/ (#include <kiln/...>), the
# shaders, the built-in resources, the reader module, the kiln tool, a CMake package and a
# pkg-config file (kiln.pc):
#   find_package(Kiln) ... target_link_libraries(app PRIVATE Kiln::kiln)
include(CMakePackageConfigHelpers)

set(KILN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kiln)

install(TARGETS kiln EXPORT KilnTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(CODE "set(SOURCE_DIR \"${PROJECT_SOURCE_DIR}/src\")
              set(STAGING_DIR \"${PROJECT_BINARY_DIR}/installed-headers\")
              set(DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}/kiln\")
              include(\"${PROJECT_SOURCE_DIR}/cmake/InstallHeaders.cmake\")")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/shaders/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kiln/shaders)
# The game's scenes are the game's; everything else under resources/ is the library's.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kiln/resources
        PATTERN scenes EXCLUDE)
# The node reference, which kiln serve's editor shows.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/nodes/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kiln/docs/nodes)
if(TARGET kiln_oiio_reader)
  install(TARGETS kiln_oiio_reader LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/kiln)
endif()
if(TARGET kiln_app)
  set_target_properties(kiln_app PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS kiln_app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # kiln runs these for view and serve, from the library's module folder when they are not beside it.
  set_target_properties(kiln_view_app kiln_serve_app PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS kiln_view_app kiln_serve_app RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/kiln)
endif()

install(EXPORT KilnTargets NAMESPACE Kiln:: DESTINATION ${KILN_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KilnConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KilnConfig.cmake INSTALL_DESTINATION ${KILN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KilnConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KilnConfig.cmake ${PROJECT_BINARY_DIR}/KilnConfigVersion.cmake
        DESTINATION ${KILN_CMAKE_DIR})

# pkg-config finds the prefix from where the file is, so that a prefix can be moved or chosen at
# install time (cmake --install --prefix).
file(RELATIVE_PATH KILN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" KILN_PC_TO_PREFIX "${KILN_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/kiln.pc.in ${PROJECT_BINARY_DIR}/kiln.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kiln.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The embedding example, built against the package installed into a fresh prefix, and run. An
# embedder of a library built with the sanitizers links their runtime too, which must come first.
if(KILN_BUILD_TESTS AND KILN_SHARED AND TARGET kiln_app)
  set(KILN_EMBED_LINK_FLAGS "")
  if(KILN_SANITIZE)
    set(KILN_EMBED_LINK_FLAGS "-fsanitize=address,undefined")
  endif()
  set(KILN_INSTALLED_PYTHON "")
  if(TARGET kiln_python)
    set(KILN_INSTALLED_PYTHON ${Python3_EXECUTABLE})
  endif()
  add_test(NAME installed_package
           COMMAND ${CMAKE_COMMAND} -DKILN_BUILD_DIR=${PROJECT_BINARY_DIR}
                   "-DEMBED_LINK_FLAGS=${KILN_EMBED_LINK_FLAGS}"
                   "-DPYTHON=${KILN_INSTALLED_PYTHON}" "-DPYTHON_SITE=${KILN_PYTHON_INSTALL_DIR}"
                   -DEXAMPLE_DIR=${PROJECT_SOURCE_DIR}/examples/embed
                   -DGRAPH=${PROJECT_SOURCE_DIR}/examples/embed/inverted-sample.kiln
                   -DWORK_DIR=${PROJECT_BINARY_DIR}/installed-package-test
                   -P ${PROJECT_SOURCE_DIR}/cmake/InstalledPackageTest.cmake)
endif()
