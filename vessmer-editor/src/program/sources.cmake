# The editor as a program of its own: its application, its window's content and the wiring of
# its file access that every host of the editor shares.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_view.cpp)

tollix_tests(NAME vessmer_program_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/program/file_access_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/program/program_test.cpp)

tollix_tests(NAME vessmer_program_peer_tests LABEL peer DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/program/program_peer_test.cpp)
if(TARGET vessmer_program_peer_tests)
  # The helper is the real program.
  target_compile_definitions(vessmer_program_peer_tests PRIVATE TOLLIX_EXE="$<TARGET_FILE:tollix>")
  add_dependencies(vessmer_program_peer_tests tollix)
endif()

tollix_tests(NAME vessmer_program_view_tests LABEL gui DEPS vessmer_editor toolkit_testing SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/program/window_view_test.cpp)
if(TARGET vessmer_program_view_tests)
  target_compile_definitions(vessmer_program_view_tests PRIVATE
    ZQM_UI_SHOTS="${CMAKE_BINARY_DIR}/shots/program")
endif()
