# Reference tables and pages, outlines, new-line indentation and BASIC renumbering.

target_sources(vessmer_text PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/indent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/lang/basic/renumber.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/machine/amiga.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/machine/basic65_help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/machine/basic_help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/machine/isa45gs02.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/machine/isa6502.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/machine/isa68000.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/machine/machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/outline/asm65xx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/outline/basic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/outline/markdown.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/outline/outline.cpp)

tollix_tests(NAME vessmer_reference_unit_tests LABEL unit DEPS vessmer_text SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/renumber_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/outline_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/isa_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/machine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/indent_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/basic_help_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/basic65_help_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/isa68000_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/reference_registry_test.cpp)

tollix_tests(NAME vessmer_reference_peer_tests LABEL peer DEPS vessmer_text SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/acme_opcode_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reference/isa68000_peer_test.cpp)
