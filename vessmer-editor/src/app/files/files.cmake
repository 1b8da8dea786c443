# Following renames, renaming a document's file, the strip's rename and colour commits, the
# unsaved-work filters and the pruning of waiting reads and pane states. Opening, loading and
# saving documents and applying the helper's answers sit here too; they are listed with the
# file access in io/sources.cmake. The headers the file access in io/ calls stay in app/.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/host_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prune.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rename_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/renames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/strip_edits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unsaved.cpp)

tollix_tests(NAME vessmer_app_files_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/app_files/host_info_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/app_files/prune_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/app_files/rename_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/app_files/renames_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/app_files/strip_edits_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/app_files/unsaved_test.cpp)

# Typing with the Outline shown in a 200,000-line file, run by hand.
tollix_benchmark(NAME vessmer_outline_bench DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../../bench/outline_bench.cpp)
