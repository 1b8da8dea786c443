# The editor's views: each group of views keeps its own list of sources and tests.
target_sources(vessmer_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cells.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/kept.cpp)
foreach(views panes documents bars strip find settings dialogs)
  include(${CMAKE_CURRENT_LIST_DIR}/${views}.cmake OPTIONAL)
endforeach()
