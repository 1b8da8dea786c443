# The document panes: notices, reference pages, the byte view and the pane tree.
target_sources(vessmer_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/document_pane.cpp)
# Reference pages are drawn by the shared Markdown renderer.
target_link_libraries(vessmer_editor PUBLIC zqm_ui_text)

tollix_tests(NAME vessmer_editor_documents_tests LABEL gui DEPS vessmer_editor toolkit_testing
  SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/document_pane_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/pane_hits_test.cpp)
