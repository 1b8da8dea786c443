# The comparison against git baselines: sources of the editor library and their tests.
include_guard(GLOBAL)
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/baseline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cat_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/git.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rename.cpp
  ${CMAKE_CURRENT_LIST_DIR}/repo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sides.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp)
# Text sides are decoded as documents hold them (vessmer_text).
target_link_libraries(vessmer_editor PUBLIC vessmer_diff vessmer_text)

tollix_tests(NAME vessmer_comparison_unit_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/comparison/unit_test.cpp)

tollix_tests(NAME vessmer_comparison_peer_tests LABEL peer TIMEOUT 300 DEPS vessmer_editor SOURCES
  tests/comparison/cat_file_peer_test.cpp
  tests/comparison/repo_peer_test.cpp
  tests/comparison/scan_peer_test.cpp)

# Revert Change and unstaging a hunk.
target_sources(vessmer_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/hunk_revert.cpp)
tollix_tests(NAME vessmer_hunk_revert_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/comparison/hunk_revert_test.cpp)
tollix_tests(NAME vessmer_hunk_revert_peer_tests LABEL peer DEPS vessmer_editor SOURCES
  tests/comparison/hunk_revert_peer_test.cpp)
