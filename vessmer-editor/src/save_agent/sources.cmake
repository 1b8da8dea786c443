# The save agent: writer threads that replace documents' files; its sources and tests.
include_guard(GLOBAL)
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/save_agent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_file.cpp)

tollix_tests(NAME vessmer_save_agent_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/save_agent/save_agent_test.cpp)
