// The ACME entries of New Project's C64 and MEGA65 rows, and a project folder to build them
// in, for the tests and the build benchmark.
#pragma once

#include <filesystem>
#include <string>

#include "tollix/src/app/active_target.hpp"

namespace tollix_test {

inline const char* const kC64AcmeMain = R"(; C64 assembly — ACME
!cpu 6510
        * = $0801

; BASIC upstart: 10 SYS 2061 — the decimal address of `start` below.
        !word eol, 10           ; link to next line, line number
        !byte $9e               ; SYS token
        !text "2061"
        !byte 0                 ; end of line
eol     !word 0                 ; end of program

start
        inc $d020               ; cycle the border colour
        jmp start

!if start != 2061 { !error "upstart SYS address is stale; start is now ", start }
)";

inline const char* const kMega65AcmeMain = R"(!cpu m65
        * = $2001

; BASIC 65 upstart: 10 SYS 8205 — the decimal address of `start` below.
        !word eol, 10           ; link to next line, line number
        !byte $9e               ; SYS token
        !text "8205"
        !byte 0                 ; end of line
eol     !word 0                 ; end of program

start
        inc $d020               ; cycle the border colour
        jmp start

!if start != 8205 { !error "upstart SYS address is stale; start is now ", start }
)";

// An ACME target of that machine whose entry is main.asm in the folder.
inline project::ActiveTarget acme_context(const std::filesystem::path& folder,
                                          const std::string& machine) {
  project::ActiveTarget context;
  context.project_folder = folder;
  context.target.name = machine;
  context.target.machine = machine;
  context.target.toolchain = "acme";
  context.target.entry = "main.asm";
  return context;
}

}  // namespace tollix_test
