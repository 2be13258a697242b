# Installs the build into a fresh prefix, builds examples/embed against it as an embedder would
# (find_package(Kiln), Kiln::kiln), and runs the example: the library must find its resources and
# shaders beside itself, not in this source tree.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nfailed (${status}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${KILN_BUILD_DIR} --prefix ${prefix})
foreach(installed include/kiln/graph/KGraph.h include/kiln/nodes/KGraphHost.h include/kiln/host/KHost.h bin/kiln
        share/kiln/resources/Kiln/Samples/Colors.png share/kiln/shaders/Invert.glsl)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "cmake --install did not install ${installed}")
  endif()
endforeach()
file(GLOB config ${prefix}/lib*/cmake/Kiln/KilnConfig.cmake ${prefix}/lib/*/cmake/Kiln/KilnConfig.cmake)
if(NOT config)
  message(FATAL_ERROR "cmake --install did not install the CMake package KilnConfig.cmake")
endif()

# One include root: an embedder's own engine/ or graph/ folder must never stand in for Kiln's.
file(GLOB_RECURSE headers ${prefix}/include/kiln/*.h)
foreach(header ${headers})
  file(STRINGS ${header} short REGEX "#include \"(engine|graph|rendering|nodes|host)/")
  if(short)
    message(FATAL_ERROR "${header} names a header outside the <kiln/...> root: ${short}")
  endif()
endforeach()
file(GLOB_RECURSE targets ${prefix}/lib*/cmake/Kiln/KilnTargets.cmake)
file(STRINGS ${targets} include_dirs REGEX "INTERFACE_INCLUDE_DIRECTORIES")
if(NOT include_dirs MATCHES "\"\\\${_IMPORT_PREFIX}/include\"")
  message(FATAL_ERROR "Kiln::kiln gives its users other include folders than include/: ${include_dirs}")
endif()

# The example sets no C++ standard: the target carries the one its headers need.
run(${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_EXE_LINKER_FLAGS=${EMBED_LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/kiln-embed ${GRAPH} ${WORK_DIR}/inverted)
# The library looks for its built-in resources beside itself, in the prefix.
if(NOT output MATCHES "resources ${prefix}/share/kiln/resources\n")
  message(FATAL_ERROR "the installed library does not use its installed resources:\n${output}")
endif()
# Inverted black (white) would mean that the sample picture was not found.
if(NOT output MATCHES "pixel [0-9.e-]+ [0-9.e-]+ [0-9.e-]+ [0-9.e-]+\n" OR output MATCHES "pixel 1 1 1")
  message(FATAL_ERROR "kiln-embed read the wrong pixel:\n${output}")
endif()
if(NOT EXISTS ${WORK_DIR}/inverted.png)
  message(FATAL_ERROR "kiln-embed wrote no inverted.png")
endif()

# The same program built through pkg-config, as a Makefile would build it.
file(GLOB_RECURSE pc ${prefix}/kiln.pc)
if(NOT pc)
  message(FATAL_ERROR "cmake --install did not install kiln.pc")
endif()
get_filename_component(pc_dir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(pkg-config --cflags --libs kiln)
separate_arguments(pc_flags UNIX_COMMAND "${output}")
run(c++ ${EXAMPLE_DIR}/main.cpp -o ${WORK_DIR}/kiln-embed-pc ${pc_flags} ${EMBED_LINK_FLAGS})
get_filename_component(lib_dir ${config} DIRECTORY)
get_filename_component(lib_dir ${lib_dir}/../.. ABSOLUTE)
set(ENV{LD_LIBRARY_PATH} ${lib_dir})
run(${WORK_DIR}/kiln-embed-pc ${GRAPH} ${WORK_DIR}/inverted-pc)
if(NOT output MATCHES "resources ${prefix}/share/kiln/resources\n" OR NOT EXISTS ${WORK_DIR}/inverted-pc.png)
  message(FATAL_ERROR "the program built through pkg-config did not run as the CMake one:\n${output}")
endif()

# The Python package from the prefix's site folder, on PYTHONPATH as a user would put it there;
# run from the work folder so that no source tree is on its path.
if(PYTHON)
  set(ENV{PYTHONPATH} ${prefix}/${PYTHON_SITE})
  unset(ENV{LD_LIBRARY_PATH})
  execute_process(COMMAND ${PYTHON} -c
                  "import kiln; g = kiln.load('${GRAPH}'); a = g.render(inputs={'Load Texture': __import__('numpy').zeros((8, 8, 4), 'uint8')})['inverted']; print('package', kiln.__file__); print('pixel', a[0, 0].tolist())"
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "package ${prefix}/" OR NOT out MATCHES "pixel \\[255, 255, 255, 0\\]")
    message(FATAL_ERROR "import kiln from the installed prefix failed (${status}):\n${out}\n${err}")
  endif()
endif()
