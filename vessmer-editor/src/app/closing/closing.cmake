# Closing panes, tabs and the window, the save-changes question and its answers, resuming a
# close after its saves, and the changed-on-disk answers. The family's headers stay in app/:
# the prompts' answers in io/, which sit below every family, call them.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/close_guard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resume.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../io/prompts.cpp)

tollix_tests(NAME vessmer_editor_closing_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/closing/close_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/closing/prompts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/closing/real_save_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/closing/resume_test.cpp)
