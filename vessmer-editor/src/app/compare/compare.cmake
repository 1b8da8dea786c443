# Comparisons opened from the editor: one-file git diffs, the workspace comparison's flow,
# the comparison state and the reference picker.
include_guard(GLOBAL)
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/compare_git.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare_state.cpp)

tollix_tests(NAME vessmer_app_compare_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/app_compare/flow_test.cpp
  tests/app_compare/state_test.cpp)

tollix_tests(NAME vessmer_app_compare_peer_tests LABEL peer DEPS vessmer_editor SOURCES
  tests/app_compare/peer_test.cpp)
