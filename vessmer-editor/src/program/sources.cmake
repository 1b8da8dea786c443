# The editor as a program of its own, and the wiring of its file access that every host of the
# editor shares.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_access.cpp)
