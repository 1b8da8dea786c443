# The editor as a program of its own: its application, its window's content and the wiring of
# its file access that every host of the editor shares.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_view.cpp)

# The editor's window as a program of its own: its end-to-end test drives it, and it edits
# files while the workbench cannot open projects yet.
add_executable(vessmer-editor-window ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_compile_options(vessmer-editor-window PRIVATE ${TOLLIX_WARNINGS})
target_link_libraries(vessmer-editor-window PRIVATE vessmer_editor toolkit_qt)
if(TOLLIX_TESTS)
  # The real program under a private X server, typed at; its pictures land in the shots folder.
  add_test(NAME vessmer_editor_window_e2e
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../../tests/program/window_e2e.sh
      $<TARGET_FILE:vessmer-editor-window> ${CMAKE_BINARY_DIR}/shots/editor-window)
  # Its cost starts it early in a run without timings.
  set_tests_properties(vessmer_editor_window_e2e PROPERTIES LABELS peer TIMEOUT 120 COST 30)
endif()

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
