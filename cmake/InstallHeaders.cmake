# Installs the public headers under include/kiln/, each naming the others from the one include root
# an embedder has (#include <kiln/engine/Guid.h>): in the source tree they name each other from
# src/ ("engine/Guid.h"), as the library's own code does, so an embedder's own folders called
# engine/ or graph/ can never be picked up in their place. Run by cmake --install with SOURCE_DIR,
# STAGING_DIR and DESTINATION set.
file(REMOVE_RECURSE ${STAGING_DIR})
file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/graph/*.h
     ${SOURCE_DIR}/rendering/*.h ${SOURCE_DIR}/nodes/*.h ${SOURCE_DIR}/host/*.h)
# The SDL window belongs to the windowed programs, not to the library.
list(FILTER headers EXCLUDE REGEX "SdlWindow\\.h$")
foreach(header ${headers})
  file(READ ${SOURCE_DIR}/${header} text)
  string(REGEX REPLACE "#include \"((engine|graph|rendering|nodes|host)/[^\"]+)\"" "#include <kiln/\\1>"
         text "${text}")
  file(WRITE ${STAGING_DIR}/${header} "${text}")
endforeach()
file(INSTALL ${STAGING_DIR}/ DESTINATION ${DESTINATION})
