# The editor's graph operations without a transport: the sessions, edits, journal, pictures and
# files that `kiln serve` answers over HTTP and the web build answers in the tab. No threads, no
# sockets, no file watch in here.
set(KILN_EDITOR_API_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KILN_EDITOR_API_SOURCES
    ${KILN_EDITOR_API_DIR}/KEditJournal.cpp
    ${KILN_EDITOR_API_DIR}/KEditorApi.cpp
    ${KILN_EDITOR_API_DIR}/KEditorApiRename.cpp
    ${KILN_EDITOR_API_DIR}/KEditorPictures.cpp
    ${KILN_EDITOR_API_DIR}/KEditorSession.cpp
    ${KILN_EDITOR_API_DIR}/KGraphEdit.cpp
    ${KILN_EDITOR_API_DIR}/KGraphFileSync.cpp
    ${KILN_EDITOR_API_DIR}/KGraphFolder.cpp
    ${KILN_EDITOR_API_DIR}/KGraphState.cpp
    ${KILN_EDITOR_API_DIR}/KNodeMarkEdit.cpp
    ${KILN_EDITOR_API_DIR}/KRequestValues.cpp
    ${KILN_EDITOR_API_DIR}/KRunTimings.cpp
    ${KILN_EDITOR_API_DIR}/KTemplateEdit.cpp)
