# Tree-sitter: the C library and the grammars of the general languages, built from their npm
# packages, and the highlighter and C outline built on them.
#
# Third-party C is compiled with warnings off and at -O1: the Zsh and Perl parsers are tens
# of megabytes of tables, and higher levels cost minutes for no measurable speed.

set(VESSMER_TS_DIR ${TOLLIX_NPM_DIR}/tree-sitter/vendor/tree-sitter/lib)

function(vessmer_third_party_c target)
  set_target_properties(${target} PROPERTIES C_STANDARD 11 POSITION_INDEPENDENT_CODE OFF)
  # Replace, not append: the directory's options would add -O2 and sanitizers to tables that
  # gain nothing from either.
  get_target_property(opts ${target} COMPILE_OPTIONS)
  set(kept "")
  if(opts)
    foreach(opt IN LISTS opts)
      if(NOT opt MATCHES "^-fsanitize" AND NOT opt MATCHES "^-fno-sanitize")
        list(APPEND kept ${opt})
      endif()
    endforeach()
  endif()
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${kept} -w -O1)
endfunction()

add_library(vessmer_tree_sitter STATIC ${VESSMER_TS_DIR}/src/lib.c)
tollix_third_party(COMPILED ${VESSMER_TS_DIR}/src/lib.c)
target_include_directories(vessmer_tree_sitter SYSTEM
  PUBLIC ${VESSMER_TS_DIR}/include
  PRIVATE ${VESSMER_TS_DIR}/src)
# The core is one small file where every parse spends its time: it keeps -O2 and the
# sanitizers of the build.
set_target_properties(vessmer_tree_sitter PROPERTIES C_STANDARD 11)
target_compile_options(vessmer_tree_sitter PRIVATE -w -O2)

# The grammars' tables (about 12 MB) are one shared library, vessmer_grammars: linked statically,
# every test program and benchmark carried its own copy of them, most of the build folder.
add_library(vessmer_grammars SHARED)
set_target_properties(vessmer_grammars PROPERTIES LINKER_LANGUAGE C)
target_link_libraries(vessmer_text PRIVATE vessmer_grammars)

# vessmer_grammar(<name> <src dir>): its parser and scanner, compiled into vessmer_grammars.
function(vessmer_grammar name dir)
  set(sources ${dir}/parser.c)
  if(EXISTS ${dir}/scanner.c)
    list(APPEND sources ${dir}/scanner.c)
  endif()
  add_library(vessmer_grammar_${name} OBJECT ${sources})
  tollix_third_party(COMPILED ${sources})
  target_include_directories(vessmer_grammar_${name} PRIVATE ${dir})
  vessmer_third_party_c(vessmer_grammar_${name})
  set_target_properties(vessmer_grammar_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_sources(vessmer_grammars PRIVATE $<TARGET_OBJECTS:vessmer_grammar_${name}>)
endfunction()

vessmer_grammar(bash ${TOLLIX_NPM_DIR}/tree-sitter-bash/src)
vessmer_grammar(c ${TOLLIX_NPM_DIR}/tree-sitter-c/src)
vessmer_grammar(css ${TOLLIX_NPM_DIR}/tree-sitter-css/src)
vessmer_grammar(html ${TOLLIX_NPM_DIR}/tree-sitter-html/src)
vessmer_grammar(javascript ${TOLLIX_NPM_DIR}/tree-sitter-javascript/src)
vessmer_grammar(json ${TOLLIX_NPM_DIR}/tree-sitter-json/src)
vessmer_grammar(perl ${TOLLIX_NPM_DIR}/tree-sitter-perl/src)
# The PHP scanner includes the shared scanner by a path relative to itself (../../common).
vessmer_grammar(php ${TOLLIX_NPM_DIR}/tree-sitter-php/php/src)
vessmer_grammar(python ${TOLLIX_NPM_DIR}/tree-sitter-python/src)
vessmer_grammar(rust ${TOLLIX_NPM_DIR}/tree-sitter-rust/src)
vessmer_grammar(yaml ${TOLLIX_NPM_DIR}/@tree-sitter-grammars/tree-sitter-yaml/src)
vessmer_grammar(zsh ${TOLLIX_NPM_DIR}/tree-sitter-zsh/src)

find_package(PkgConfig REQUIRED)
pkg_check_modules(VESSMER_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
tollix_third_party(LINKED ${VESSMER_PCRE2_LINK_LIBRARIES})

target_link_libraries(vessmer_text PUBLIC vessmer_tree_sitter PRIVATE PkgConfig::VESSMER_PCRE2)

target_sources(vessmer_text PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/context/grammar/classify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/context/grammar/embedded.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/context/grammar/grammar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/context/grammar/highlight.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/context/grammar/paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/context/grammar/query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/outline/c.cpp)

# The published highlight queries come from the grammar packages at build time; the C
# query is our own.
tollix_embed(TARGET vessmer_text NAMESPACE vessmer_text::grammar_queries
  HEADER vessmer-text/grammar_queries.hpp
  FILES
    c=${CMAKE_CURRENT_LIST_DIR}/src/context/grammar/c_highlights.scm
    css=${TOLLIX_NPM_DIR}/tree-sitter-css/queries/highlights.scm
    javascript=${TOLLIX_NPM_DIR}/tree-sitter-javascript/queries/highlights.scm
    php=${TOLLIX_NPM_DIR}/tree-sitter-php/queries/highlights.scm
    html=${TOLLIX_NPM_DIR}/tree-sitter-html/queries/highlights.scm
    perl=${TOLLIX_NPM_DIR}/tree-sitter-perl/queries/highlights.scm
    python=${TOLLIX_NPM_DIR}/tree-sitter-python/queries/highlights.scm
    json=${TOLLIX_NPM_DIR}/tree-sitter-json/queries/highlights.scm
    yaml=${TOLLIX_NPM_DIR}/@tree-sitter-grammars/tree-sitter-yaml/queries/highlights.scm
    bash=${TOLLIX_NPM_DIR}/tree-sitter-bash/queries/highlights.scm
    zsh=${TOLLIX_NPM_DIR}/tree-sitter-zsh/queries/highlights.scm
    rust=${TOLLIX_NPM_DIR}/tree-sitter-rust/queries/highlights.scm)

tollix_tests(NAME vessmer_grammar_unit_tests LABEL unit DEPS vessmer_text SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/grammar/c_outline_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/grammar/classify_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/grammar/embedded_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/grammar/grammar_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/grammar/job_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/grammar/languages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/grammar/paint_test.cpp)

tollix_benchmark(NAME vessmer_grammar_bench DEPS vessmer_text SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bench/grammar_bench.cpp)
