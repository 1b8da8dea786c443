# Find and replace: the matcher over PCRE2, the find bar's commands and their tests.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VESSMER_SEARCH_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
tollix_third_party(LINKED ${VESSMER_SEARCH_PCRE2_LINK_LIBRARIES})

target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/find_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query.cpp)
target_link_libraries(vessmer_editor PRIVATE PkgConfig::VESSMER_SEARCH_PCRE2)

tollix_tests(NAME vessmer_search_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/search/find_bar_test.cpp
  tests/search/query_test.cpp)
