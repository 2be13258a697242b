# Builds the editor's page from EDITOR_DIR (web/editor) with NPM into OUT_DIR, for kiln serve
# (BuildEditor.cmake) and for the static demo (web/demo/BuildDemo.cmake). npm installs the packages
# of the committed lock file first whenever node_modules is missing or older than it.
function(kiln_build_editor_page EDITOR_DIR NPM OUT_DIR)
  set(lock ${EDITOR_DIR}/package-lock.json)
  set(installed ${EDITOR_DIR}/node_modules/.package-lock.json)
  if(NOT EXISTS ${installed} OR ${lock} IS_NEWER_THAN ${installed})
    execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                    WORKING_DIRECTORY ${EDITOR_DIR} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "npm ci in ${EDITOR_DIR} failed; the editor page needs the npm registry once.")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env KILN_EDITOR_OUT=${OUT_DIR} ${NPM} run --silent build
                  WORKING_DIRECTORY ${EDITOR_DIR} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Building the editor page in ${EDITOR_DIR} failed.")
  endif()
endfunction()
