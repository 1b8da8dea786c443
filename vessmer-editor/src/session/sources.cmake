# The stored layout of a window: its records as JSON, the snapshot and the restore.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snapshot.cpp)

tollix_tests(NAME vessmer_session_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/session/records_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/session/restore_test.cpp)
