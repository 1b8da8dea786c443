# The stored layout of a window: its records as JSON, the snapshot and the restore; the
# editor's settings file and how it reaches the live settings. The snapshot, the restore and
# the live settings' source act on the window and sit in app/session/.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/config_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app/session/live_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app/session/restore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app/session/snapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/strict_json.cpp)

tollix_tests(NAME vessmer_session_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/session/config_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/session/live_settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/session/records_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/session/restore_test.cpp)

# The strict JSON reader on hostile texts, run by hand.
tollix_benchmark(NAME vessmer_json_bench DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/json_bench.cpp)
