// A large ACME assembly source of the kind a project's entry holds: a BASIC stub, then blocks
// of labelled code, tables and comments, one instruction or directive a line; and a project
// of ACME targets to hold it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/workbench.hpp"
#include "vessmer-editor/src/app/state.hpp"

namespace tollix_test {

inline constexpr std::size_t kBigSourceLines = 70000;

// `lines` lines, each ending in a line feed.
inline std::string acme_source(std::size_t lines = kBigSourceLines) {
  std::string out;
  out.reserve(lines * 32);
  const char* head[] = {"; generated game source", "!cpu 6510", "!to \"game.prg\", cbm",
                        "* = $0801", "!byte $0b, $08, $0a, $00, $9e, $32, $30, $36, $31, $00"};
  std::size_t n = 0;
  for (const char* line : head) {
    if (n == lines) return out;
    out += line;
    out += '\n';
    ++n;
  }
  for (std::size_t block = 0; n < lines; ++block) {
    const std::string id = std::to_string(block);
    const std::string body[] = {
        "",
        "; block " + id + ": copy a row of the screen",
        "block" + id + ":",
        "        ldx #$" + std::to_string(block % 90 + 10),
        ".loop" + id + "   lda $0400,x",
        "        sta $d800,x   ; colour follows the character",
        "        dex",
        "        bne .loop" + id,
        "        jsr block" + std::to_string(block + 1),
        "        rts",
        "table" + id + " !byte $01, $02, $04, $08, $10, $20, $40, $80",
    };
    for (const std::string& line : body) {
      if (n == lines) break;
      out += line;
      out += '\n';
      ++n;
    }
  }
  return out;
}

// A C64 target built with ACME and run on VICE, whose entry is main.asm.
inline project::Target acme_target(std::string name) {
  project::Target target;
  target.name = std::move(name);
  target.machine = "c64";
  target.language = "6502-assembly";
  target.dialect = "acme";
  target.toolchain = "acme";
  target.run_target = "vice-x64sc";
  target.entry = "main.asm";
  return target;
}

// An Amiga target built with vasm and run on FS-UAE, whose entry is main.s.
inline project::Target amiga_target(std::string name) {
  project::Target target;
  target.name = std::move(name);
  target.machine = "amiga";
  target.language = "68k-assembly";
  target.dialect = "vasm";
  target.toolchain = "vasm";
  target.run_target = "fs-uae";
  target.entry = "main.s";
  return target;
}

// Sets a project "game" in `folder` with the one target "c64-acme" active, as opening it
// would: its editor opens the entry, the Explorer's roots are handed to the file services.
inline void set_acme_project(tollix_app::Workbench& wb, const std::filesystem::path& folder) {
  project::OpenProject open{
      folder, project::ProjectManifest{1, "game", "c64-acme", {acme_target("c64-acme")}, {}}};
  *wb.editor = tollix_app::editor_for_project(open, "c64-acme", std::nullopt, nullptr);
  wb.project = std::move(open);
  wb.active_target = "c64-acme";
  explorer_folders::refresh_roots(wb);
}

// Writes the same project's manifest into `folder`, so that the program started on the folder
// (`tollix FOLDER`) opens it as a user's start does: its Explorer lists the folder, which
// `set_acme_project` leaves to the caller.
inline void write_acme_manifest(const std::filesystem::path& folder) {
  std::ofstream(folder / "vessmer-project.json", std::ios::binary)
      << R"({"version": 1, "name": "game", "default_target": "c64-acme",
 "targets": [{"name": "c64-acme", "machine": "c64", "language": "6502-assembly",
              "dialect": "acme", "toolchain": "acme", "run_target": "vice-x64sc",
              "entry": "main.asm", "source_roots": [], "settings": {}}]}
)";
}

// Whether the editor holds the project's entry, read in full.
inline bool entry_loaded(const tollix_app::Workbench& wb, const std::filesystem::path& folder) {
  for (const auto& [id, doc] : wb.editor->documents) {
    if (doc.path == folder / "main.asm")
      return std::holds_alternative<editor_app::load_state::Loaded>(doc.load_state);
  }
  return false;
}

}  // namespace tollix_test
