# kiln itself loads none of the libraries of view and serve (they cost every start), and says what
# is missing when the program of such a command is not where it looks for it.
#   -DPROGRAM=<kiln> -DWORK_DIR=<scratch folder> -DGRAPH=<a graph>
execute_process(COMMAND ldd ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE libraries)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed:\n${libraries}")
endif()
foreach(library libSDL2 libcpp-httplib libssl libcrypto)
  if(libraries MATCHES "${library}")
    message(FATAL_ERROR "${PROGRAM} loads ${library} at start:\n${libraries}")
  endif()
endforeach()

# A copy of kiln alone in a folder finds neither kiln-view nor kiln-serve.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${PROGRAM} DESTINATION ${WORK_DIR})
get_filename_component(name ${PROGRAM} NAME)
foreach(command view serve)
  if(command STREQUAL view)
    set(args view ${GRAPH})
  else()
    set(args serve ${WORK_DIR})
  endif()
  execute_process(COMMAND ${WORK_DIR}/${name} ${args} RESULT_VARIABLE result OUTPUT_VARIABLE stdout
                  ERROR_VARIABLE stderr TIMEOUT 30)
  if(NOT result EQUAL 1 OR NOT stderr MATCHES "^error: kiln ${command} is the program kiln-${command}, which could not be started: [^\n]*kiln-${command} \\(No such file or directory\\)[^\n]*\\.\n$")
    message(FATAL_ERROR "kiln ${command} without its program exited with ${result}:\n${stdout}${stderr}")
  endif()
endforeach()
