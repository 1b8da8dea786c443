/*
 * Creates a project on disk from one row of a fixed template table. create_named checks the name
 * and derives the folder from it; create_project refuses a folder that already has a project file,
 * then makes the folder, the starter file, one or two targets and, last, the project file.
 * Failures come back as text, and what was made before one stays on disk. Because the project file
 * is written last and an existing starter is kept, an attempt that failed earlier can simply be
 * repeated.
 */
#include "tollix/src/project/create.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/unicode.hpp"

namespace project {
namespace {

namespace fs = std::filesystem;

// BasicUpstart2 writes the BASIC line that starts the program and takes the address from the
// label, so no decimal address has to be kept in step here, unlike in the ACME starters.
constexpr std::string_view kKickStarter = R"(// C64 assembly — KickAssembler
*=$0801 "BASIC upstart"
BasicUpstart2(start)

*=$0810 "Program"
start:
        inc $d020       // cycle the border colour
        jmp start
)";

// The SYS address follows from the layout: $0801 is 2049, the BASIC line takes 2 + 2 + 1 + 4 + 1 =
// 10 bytes and the end marker 2, so start is at 2061. Code added before the label moves it, and
// the last line then stops the build instead of letting SYS jump to the wrong place.
constexpr std::string_view kAcmeStarter = R"(; C64 assembly — ACME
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

constexpr std::string_view kBasicStarter = R"(10 rem c64 basic — commodore basic v2
20 print "hello, c64!"
30 goto 30
)";

// The same 12 bytes precede start as in the C64 version, here from $2001, which is 8193: 8193 + 12
// = 8205. Another load address needs a new SYS text and a new check value.
constexpr std::string_view kMega65AcmeStarter = R"(!cpu m65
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

constexpr std::string_view kBasic65Starter = R"(10 rem mega65 basic — basic 65
20 border 0
30 screen 0
40 mouse on
50 print "hello, mega65!"
60 goto 60
)";

// The register order matters: a6 holds DOSBase for Output and Write, so it is copied to a1 for
// CloseLibrary before ExecBase is loaded over it. The message is 13 characters and a newline, 14
// bytes; moveq carries a signed byte, so a text longer than 127 needs move.l for its length.
constexpr std::string_view kVasmStarter = R"(; Amiga assembly — vasm (Motorola syntax)
; Prints to the shell it is run from: no OS "print" exists, so we open
; dos.library through ExecBase and Write() to our process's output handle.

        move.l  4.w,a6          ; ExecBase, the only absolute address in the OS
        lea     dosname(pc),a1
        moveq   #0,d0           ; any library version
        jsr     -552(a6)        ; exec.library/OpenLibrary
        tst.l   d0
        beq.s   .out            ; no dos.library: nothing we can report to
        move.l  d0,a6           ; DOSBase
        jsr     -60(a6)         ; dos.library/Output — this shell's handle
        move.l  d0,d1
        beq.s   .close          ; no output handle (run from Workbench)
        move.l  #msg,d2
        moveq   #msglen,d3
        jsr     -48(a6)         ; dos.library/Write
.close
        move.l  a6,a1
        move.l  4.w,a6
        jsr     -414(a6)        ; exec.library/CloseLibrary
.out
        moveq   #0,d0           ; shell return code: OK
        rts

dosname dc.b    'dos.library',0
msg     dc.b    'hello, amiga!',10
msglen  = *-msg
)";

constexpr std::string_view kVbccStarter = R"(/* Amiga C — vbcc, AmigaOS 68k */
#include <stdio.h>

int main(void)
{
    puts("hello, amiga!");
    return 0;
}
)";

// Rows are filled by position, and neighbouring columns often hold the same text, such as "acme"
// twice, so a swapped pair would compile unnoticed. Row order matters too, since template_row
// selects by index.
constexpr ProjectTemplate kTemplates[] = {
    {"C64 Assembly (KickAssembler)", "c64-assembly", "c64", "6502-assembly", "kickassembler",
     "kickassembler", "vice-x64sc", "main.asm", kKickStarter},
    {"C64 Assembly (ACME)", "c64-acme", "c64", "6502-acme-assembly", "acme", "acme", "vice-x64sc",
     "main.asm", kAcmeStarter},
    {"C64 BASIC (petcat)", "c64-basic", "c64", "basic", "commodore-basic-v2", "petcat",
     "vice-x64sc", "main.bas", kBasicStarter},
    {"MEGA65 Assembly (ACME)", "mega65-assembly", "mega65", "45gs02-assembly", "acme", "acme",
     "xemu-xmega65", "main.asm", kMega65AcmeStarter},
    {"MEGA65 BASIC (petcat)", "mega65-basic", "mega65", "basic-65", "basic-65", "petcat",
     "xemu-xmega65", "main.bas", kBasic65Starter},
    {"Amiga Assembly (vasm)", "amiga-assembly", "amiga", "68000-assembly", "vasm-mot", "vasm",
     "winuae", "main.s", kVasmStarter},
    {"Amiga C (vbcc)", "amiga-c", "amiga", "c", "c", "vbcc", "winuae", "main.c", kVbccStarter},
};

// The run target a machine's second, real-hardware target gets.
std::optional<std::string_view> hardware_run_target(std::string_view machine) {
  // These names replace the emulator of the template's row. A machine without an entry gets no
  // second target, even when one is asked for.
  if (machine == "c64") return "c64-ultimate";
  if (machine == "mega65") return "mega65-etherload";
  if (machine == "amiga") return "apollo";
  return std::nullopt;
}

bool exists_at(const fs::path& path) {
  // symlink_status looks at the link itself, so a link whose destination is missing still counts
  // as something there. The error_code form reports a failed lookup without throwing.
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Writes the starter file unless something of its name is there: created exclusively, so a
// file that appears meanwhile is kept as well.
std::expected<void, std::string> write_starter(const fs::path& path, std::string_view text) {
  const auto failed = [&](int error) {
    return std::unexpected("cannot write " + os::path_text(path) + ": " +
                           platform::system_text(error));
  };
  // O_EXCL makes the check and the creation one step, with no gap for another program to fill.
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  platform::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  // A file that already exists is a success, not a failure: the user's own file stays and the
  // project uses it as its entry.
  if (!fd) return errno == EEXIST ? std::expected<void, std::string>{} : failed(errno);
  if (auto written = platform::files::write_all(fd.get(), text); !written)
    return failed(written.error());
  // Closed by hand because close can report a write error that the destructor could not pass on.
  // release gives up ownership first, so the descriptor is not closed twice.
  if (::close(fd.release()) != 0) return failed(errno);
  return {};
}

}  // namespace

std::span<const ProjectTemplate> project_templates() {
  return kTemplates;
}

const ProjectTemplate& template_row(std::uint64_t index) {
  // An index past the end gives the last row: with seven rows, 7 and above all yield row 6. The
  // explicit type lets std::min accept a size_t that is a different type from uint64_t.
  return kTemplates[std::min<std::uint64_t>(index, std::size(kTemplates) - 1)];
}

std::expected<OpenProject, std::string> create_named(const Path& parent, std::string_view name,
                                                     const ProjectTemplate& row,
                                                     bool add_hardware) {
  // Trimmed before the checks below, so a name of spaces counts as empty and " .. " is caught as
  // "..".
  const std::string_view trimmed = zqm::unicode::trim(name);
  if (trimmed.empty()) return std::unexpected(std::string("project name is empty"));
  if (trimmed.find_first_of("/\\") != std::string_view::npos)
    return std::unexpected(std::string("project name cannot contain path separators"));
  // These would make the parent, or its parent, the project folder.
  if (trimmed == "." || trimmed == "..")
    return std::unexpected(std::string("project name cannot be \u201C.\u201D or \u201C..\u201D"));
  // Joining a path with an absolute one discards the left side; the separator check above rules
  // that out, so the folder stays directly under the parent.
  return create_project(parent / std::string(trimmed), trimmed, row, add_hardware);
}

std::expected<OpenProject, std::string> create_project(const Path& folder, std::string_view name,
                                                       const ProjectTemplate& row,
                                                       bool add_hardware) {
  // Trimmed here as well, since this function can be called directly with a folder and a name that
  // are unrelated.
  const std::string_view trimmed = zqm::unicode::trim(name);
  if (trimmed.empty()) return std::unexpected(std::string("project name is empty"));
  // Tested before anything is written, so a refused folder is left exactly as it was.
  if (exists_at(folder / kProjectFile))
    return std::unexpected(os::path_text(folder) + " already has a " + kProjectFile);
  std::error_code error;
  // A folder that already exists is no error here, so a project can be created in one that has
  // files.
  fs::create_directories(folder, error);
  if (error)
    return std::unexpected("cannot create " + os::path_text(folder) + ": " + error.message());
  if (auto written = write_starter(folder / row.starter_name, row.starter_text); !written)
    return std::unexpected(std::move(written.error()));

  Target first;
  first.name = row.target_name;
  first.machine = row.machine;
  first.language = row.language;
  first.dialect = row.dialect;
  first.toolchain = row.toolchain;
  first.run_target = row.run_target;
  first.entry = Path(std::string(row.starter_name));
  std::vector<Target> targets{first};
  // The second target is a copy that differs in two fields: "c64-acme" running on "vice-x64sc"
  // gains "c64-acme-hardware" running on "c64-ultimate".
  if (const auto hardware = hardware_run_target(row.machine); add_hardware && hardware) {
    Target second = first;
    second.name = first.name + "-hardware";
    second.run_target = *hardware;
    targets.push_back(std::move(second));
  }

  // canonical needs an existing path, so this has to come after the folder is made. If it fails,
  // the path as given is good enough to go on with.
  Path canonical = fs::canonical(folder, error);
  if (error) canonical = folder;
  ProjectManifest manifest;
  manifest.version = 1;
  manifest.name = trimmed;
  // The default is the template's own target; the hardware one is never preselected.
  manifest.default_target = first.name;
  manifest.targets = std::move(targets);
  OpenProject project(std::move(canonical), std::move(manifest), std::nullopt, true);
  // This file is what the check at the top looks for, so writing it last means that an earlier
  // failure does not block a second try.
  if (auto written = write_manifest(project); !written)
    return std::unexpected(std::move(written.error()));
  return project;
}

}  // namespace project
