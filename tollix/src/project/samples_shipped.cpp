// The shipped sample projects: each a project file and one source file, byte for byte as a
// copy is written. The two ACME samples assemble with the real acme; their guards fail the
// build when `start` moves away from the address the BASIC upstart jumps to.
#include "tollix/src/project/samples.hpp"

namespace samples {
namespace {

// The raw-string delimiter lets a text hold quotes, parentheses and line breaks as they stand,
// since it ends only at a closing parenthesis followed by the word sample and a quote. The brace
// follows the opening directly, so a copy starts with it and not with an empty line. In the BASIC
// text, 53280 is $D020, the border colour register: the outer loop steps through the 16 colours,
// and the empty inner loop of 150 rounds holds each one long enough to be seen.
constexpr SampleFile kC64BasicHelloFiles[] = {
    {"vessmer-project.json", R"sample({
  "version": 1,
  "name": "c64-basic-hello",
  "default_target": "c64-basic",
  "targets": [
    {
      "name": "c64-basic",
      "machine": "c64",
      "language": "basic",
      "dialect": "commodore-basic-v2",
      "toolchain": "petcat",
      "run_target": "vice-x64sc",
      "entry": "main.bas"
    },
    {
      "name": "c64-basic-hardware",
      "machine": "c64",
      "language": "basic",
      "dialect": "commodore-basic-v2",
      "toolchain": "petcat",
      "run_target": "c64-ultimate",
      "entry": "main.bas"
    }
  ]
}
)sample"},
    {"main.bas", R"sample(10 rem tollix sample: c64 basic v2
20 print chr$(147);"hello from tollix!"
30 print "this program was tokenised by petcat."
40 for c=0 to 15
50 poke 53280,c
60 for d=1 to 150:next d
70 next c
80 goto 40
90 end
)sample"},
};

// Both targets build the same main.asm and differ in where it runs. The entry must match the
// second file's name here, because the copy takes file names from this table and not from the
// manifest. BasicUpstart2 gets the label itself, so the SYS number follows start; the 2064 in the
// text's comment is $0810 written by hand. The greeting ends at a zero byte, which is also the
// screen code of the at sign, so that character cannot appear in it. The colour table needs
// exactly BAR_LEN entries, 16, because the rotation works in place.
constexpr SampleFile kC64AsmHelloFiles[] = {
    {"vessmer-project.json", R"sample({
  "version": 1,
  "name": "c64-asm-hello",
  "default_target": "c64-assembly",
  "targets": [
    {
      "name": "c64-assembly",
      "machine": "c64",
      "language": "6502-assembly",
      "dialect": "kickassembler",
      "toolchain": "kickassembler",
      "run_target": "vice-x64sc",
      "entry": "main.asm"
    },
    {
      "name": "c64-hardware",
      "machine": "c64",
      "language": "6502-assembly",
      "dialect": "kickassembler",
      "toolchain": "kickassembler",
      "run_target": "c64-ultimate",
      "entry": "main.asm"
    }
  ]
}
)sample"},
    {"main.asm", R"sample(// Tollix sample: C64 assembly with KickAssembler
//
// Why a PRG needs a BASIC upstart: a PRG file is loaded at the address its first two bytes
// name, here $0801, where BASIC keeps its program. After LOAD the machine is still in BASIC,
// and RUN executes the BASIC program found there, so the file must begin with a BASIC line
// that jumps to the machine code: 10 SYS 2064. BasicUpstart2(start) writes that line for you,
// with the address of `start` filled in, and the program itself follows at $0810.

.const SCREEN     = $0400         // the text screen, 40 x 25 cells
.const COLOURS    = $d800         // one colour per cell
.const BORDER     = $d020
.const BACKGROUND = $d021
.const RASTER     = $d012         // the line the video chip is drawing
.const MESSAGE_AT = 10*40+12      // row 10, column 12
.const BAR_AT     = 12*40+12      // row 12, column 12
.const BAR_LEN    = 16

*=$0801 "BASIC upstart"
BasicUpstart2(start)

*=$0810 "Program"
start:
        lda #0                    // black border and background
        sta BORDER
        sta BACKGROUND

        lda #$20                  // clear the 1000 cells in four passes of 250
        ldx #0
clear:  sta SCREEN,x
        sta SCREEN+250,x
        sta SCREEN+500,x
        sta SCREEN+750,x
        inx
        cpx #250
        bne clear

        ldx #0                    // the greeting, in white
greet:  lda message,x
        beq bar
        sta SCREEN+MESSAGE_AT,x
        lda #1
        sta COLOURS+MESSAGE_AT,x
        inx
        bne greet

bar:    ldx #0                    // a bar of reverse-video blocks
paint:  lda #$a0
        sta SCREEN+BAR_AT,x
        inx
        cpx #BAR_LEN
        bne paint

frame:  lda #$f8                  // once per frame, at raster line $f8 ...
line:   cmp RASTER
        bne line

        ldy colours               // ... rotate the bar's colours by one cell
        ldx #0
rotate: lda colours+1,x
        sta colours,x
        inx
        cpx #BAR_LEN-1
        bne rotate
        sty colours+BAR_LEN-1

        ldx #0
show:   lda colours,x
        sta COLOURS+BAR_AT,x
        inx
        cpx #BAR_LEN
        bne show

        lda #$f8                  // wait for the line to pass, so one frame rotates once
past:   cmp RASTER
        beq past
        jmp frame

message: .text "hello, c64!"      // .text writes screen codes
        .byte 0
colours: .byte 6, 14, 3, 13, 5, 7, 1, 7, 5, 13, 3, 14, 6, 11, 12, 15
)sample"},
};

constexpr SampleFile kC64AcmeHelloFiles[] = {
    {"vessmer-project.json", R"sample({
  "version": 1,
  "name": "c64-acme-hello",
  "default_target": "c64-acme",
  "targets": [
    {
      "name": "c64-acme",
      "machine": "c64",
      "language": "6502-acme-assembly",
      "dialect": "acme",
      "toolchain": "acme",
      "run_target": "vice-x64sc",
      "entry": "main.asm"
    },
    {
      "name": "c64-hardware",
      "machine": "c64",
      "language": "6502-acme-assembly",
      "dialect": "acme",
      "toolchain": "acme",
      "run_target": "c64-ultimate",
      "entry": "main.asm"
    }
  ]
}
)sample"},
    {"main.asm", R"sample(; Tollix sample: C64 assembly with ACME
;
; A PRG file is loaded at the address its first two bytes name, here $0801, where BASIC
; keeps its program. Typing RUN makes BASIC execute that program, so the machine code has to
; start with a tiny BASIC line that jumps to it: 10 SYS 2061. KickAssembler writes this
; "upstart" for you with BasicUpstart2; in ACME it is laid out by hand below, byte by byte.
; The guard at the end fails the build when `start` moves, so the SYS address never goes
; stale without you noticing.

!cpu 6510

SCREEN     = $0400              ; the text screen, 40 x 25 cells
COLOURS    = $d800              ; one colour per cell
BORDER     = $d020
BACKGROUND = $d021
RASTER     = $d012              ; the line the video chip is drawing
MESSAGE_AT = 10*40+12           ; row 10, column 12
BAR_AT     = 12*40+12           ; row 12, column 12
BAR_LEN    = 16

        * = $0801

; BASIC upstart: 10 SYS 2061, the decimal address of `start` below.
        !word eol, 10           ; link to the next line, line number
        !byte $9e               ; SYS token
        !text "2061"
        !byte 0                 ; end of line
eol     !word 0                 ; end of program

start
        lda #0                  ; black border and background
        sta BORDER
        sta BACKGROUND

        lda #$20                ; clear the 1000 cells in four passes of 250
        ldx #0
clear   sta SCREEN,x
        sta SCREEN+250,x
        sta SCREEN+500,x
        sta SCREEN+750,x
        inx
        cpx #250
        bne clear

        ldx #0                  ; the greeting, in white
greet   lda message,x
        beq bar
        sta SCREEN+MESSAGE_AT,x
        lda #1
        sta COLOURS+MESSAGE_AT,x
        inx
        bne greet

bar     ldx #0                  ; a bar of reverse-video blocks
paint   lda #$a0
        sta SCREEN+BAR_AT,x
        inx
        cpx #BAR_LEN
        bne paint

frame   lda #$f8                ; once per frame, at raster line $f8 ...
line    cmp RASTER
        bne line

        ldy colours             ; ... rotate the bar's colours by one cell
        ldx #0
rotate  lda colours+1,x
        sta colours,x
        inx
        cpx #BAR_LEN-1
        bne rotate
        sty colours+BAR_LEN-1

        ldx #0
show    lda colours,x
        sta COLOURS+BAR_AT,x
        inx
        cpx #BAR_LEN
        bne show

        lda #$f8                ; wait for the line to pass, so one frame rotates once
past    cmp RASTER
        beq past
        jmp frame

message !scr "hello, c64!"      ; screen codes, not PETSCII
        !byte 0
colours !byte 6, 14, 3, 13, 5, 7, 1, 7, 5, 13, 3, 14, 6, 11, 12, 15

!if start != 2061 { !error "the SYS address in the upstart is stale; start is now ", start }
)sample"},
};

// The same 12-byte upstart from $2001 puts start at $200D, which is 8205. The paint loop has no
// compare: X runs from 0 through 255 and wraps to 0, which ends it after 256 rounds, and four
// stores a round give the 1024 cells. The last colour written is at $DBFF; a fifth page would
// start at $DC00, beyond the window the text describes. A is loaded twice in each round because
// the character and the colour share it. The closing loop has no exit, so the program runs until
// the machine is reset or stopped.
constexpr SampleFile kMega65AsmHelloFiles[] = {
    {"vessmer-project.json", R"sample({
  "version": 1,
  "name": "mega65-asm-hello",
  "default_target": "mega65-assembly",
  "targets": [
    {
      "name": "mega65-assembly",
      "machine": "mega65",
      "language": "45gs02-assembly",
      "dialect": "acme",
      "toolchain": "acme",
      "run_target": "xemu-xmega65",
      "entry": "main.asm"
    },
    {
      "name": "mega65-hardware",
      "machine": "mega65",
      "language": "45gs02-assembly",
      "dialect": "acme",
      "toolchain": "acme",
      "run_target": "mega65-etherload",
      "entry": "main.asm"
    }
  ]
}
)sample"},
    {"main.asm", R"sample(; Tollix sample: MEGA65 assembly with ACME
;
; In MEGA65 mode BASIC 65 keeps its program at $2001, so the PRG loads there and starts
; with a BASIC 65 line that jumps to the code: 10 SYS 8205 ($200D). It is laid out by hand
; below, and the guard at the end fails the build when `start` is no longer 8205.

!cpu m65

SCREEN  = $0800                 ; the text screen in MEGA65 mode
COLOURS = $d800                 ; the colour RAM as the I/O area shows it
BORDER  = $d020

        * = $2001

; BASIC 65 upstart: 10 SYS 8205, the decimal address of `start` below.
        !word eol, 10           ; link to the next line, line number
        !byte $9e               ; SYS token
        !text "8205"
        !byte 0                 ; end of line
eol     !word 0                 ; end of program

; The program paints the screen itself: a program sent with etherload starts on whatever
; the screen showed before, so nothing of it would be visible otherwise. Only 1024 cells are
; painted, four pages of 256: that is as far as the colour RAM window at $d800 reaches without
; mapping more of it in, and it covers the screen's first rows in any text mode.
start
        ldx #0
paint   lda #$51                ; a filled circle ...
        sta SCREEN,x
        sta SCREEN+$100,x
        sta SCREEN+$200,x
        sta SCREEN+$300,x
        lda #5                  ; ... in green
        sta COLOURS,x
        sta COLOURS+$100,x
        sta COLOURS+$200,x
        sta COLOURS+$300,x
        inx
        bne paint

loop    inc BORDER              ; then cycle the border colour for ever
        jmp loop

!if start != 8205 { !error "the SYS address in the upstart is stale; start is now ", start }
)sample"},
};

constexpr SampleFile kMega65BasicHelloFiles[] = {
    {"vessmer-project.json", R"sample({
  "version": 1,
  "name": "mega65-basic-hello",
  "default_target": "mega65-basic",
  "targets": [
    {
      "name": "mega65-basic",
      "machine": "mega65",
      "language": "basic-65",
      "dialect": "basic-65",
      "toolchain": "petcat",
      "run_target": "xemu-xmega65",
      "entry": "main.bas"
    },
    {
      "name": "mega65-basic-hardware",
      "machine": "mega65",
      "language": "basic-65",
      "dialect": "basic-65",
      "toolchain": "petcat",
      "run_target": "mega65-etherload",
      "entry": "main.bas"
    }
  ]
}
)sample"},
    {"main.bas", R"sample(10 rem tollix sample: mega65 basic 65
20 scnclr
30 border 0
40 print "hello from tollix on the mega65!"
50 print "this program was tokenised by petcat -w65."
60 for c=0 to 31
70 border c
80 sleep 0.05
90 next c
100 goto 60
)sample"},
};

// Four targets share main.s and differ only in name and run target. In the code, A6 holds the base
// of the library being called, so DOSBase moves to A1 for CloseLibrary before ExecBase is loaded
// again. The tst after OpenLibrary is needed because a move to an address register sets no flags,
// while the move to D1 after Output does, so its branch can follow directly. Without an output
// handle the library is still closed. The length is 14, 13 characters and a line feed; moveq
// reaches only 127, so a longer text needs another instruction.
constexpr SampleFile kAmigaAsmHelloFiles[] = {
    {"vessmer-project.json", R"sample({
  "version": 1,
  "name": "amiga-asm-hello",
  "default_target": "amiga-assembly",
  "targets": [
    {
      "name": "amiga-assembly",
      "machine": "amiga",
      "language": "68000-assembly",
      "dialect": "vasm-mot",
      "toolchain": "vasm",
      "run_target": "amiberry",
      "entry": "main.s"
    },
    {
      "name": "amiga-fsuae",
      "machine": "amiga",
      "language": "68000-assembly",
      "dialect": "vasm-mot",
      "toolchain": "vasm",
      "run_target": "fs-uae",
      "entry": "main.s"
    },
    {
      "name": "amiga-winuae",
      "machine": "amiga",
      "language": "68000-assembly",
      "dialect": "vasm-mot",
      "toolchain": "vasm",
      "run_target": "winuae",
      "entry": "main.s"
    },
    {
      "name": "apollo-hardware",
      "machine": "amiga",
      "language": "68000-assembly",
      "dialect": "vasm-mot",
      "toolchain": "vasm",
      "run_target": "apollo",
      "entry": "main.s"
    }
  ]
}
)sample"},
    {"main.s", R"sample(; Tollix sample: Amiga assembly with vasm (Motorola syntax)
;
; An Amiga program is a hunk executable, not a memory image: there is no load address. The
; file starts with the longword $000003F3 (HUNK_HEADER) and lists hunks of code and data
; that the loader places wherever memory is free and relocates. So the code below uses only
; PC-relative addresses and the one fixed address the system has: ExecBase at 4.
;
; There is no "print" in the OS either. We open dos.library through ExecBase, ask for the
; output handle of the shell we were started from, and Write() our text to it.

        move.l  4.w,a6          ; ExecBase
        lea     dosname(pc),a1
        moveq   #0,d0           ; any library version
        jsr     -552(a6)        ; exec.library/OpenLibrary
        tst.l   d0
        beq.s   .out            ; no dos.library: nothing we can report to
        move.l  d0,a6           ; DOSBase
        jsr     -60(a6)         ; dos.library/Output: this shell's handle
        move.l  d0,d1
        beq.s   .close          ; no output handle (started from Workbench)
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
)sample"},
};

// The include line and the block comment belong to the sample: inside a raw string the C++
// preprocessor does not act on them, so they reach the copy as text. The string passed to puts has
// no line feed because puts adds one itself. As in the assembly sample, the targets run from
// amiberry to apollo, here with the vbcc toolchain and main.c as the entry. default_target names
// the first one, so amiberry has to stay among the offered run targets for that name to mean
// something in a copy.
constexpr SampleFile kAmigaCHelloFiles[] = {
    {"vessmer-project.json", R"sample({
  "version": 1,
  "name": "amiga-c-hello",
  "default_target": "amiga-c",
  "targets": [
    {
      "name": "amiga-c",
      "machine": "amiga",
      "language": "c",
      "dialect": "c",
      "toolchain": "vbcc",
      "run_target": "amiberry",
      "entry": "main.c"
    },
    {
      "name": "amiga-c-fsuae",
      "machine": "amiga",
      "language": "c",
      "dialect": "c",
      "toolchain": "vbcc",
      "run_target": "fs-uae",
      "entry": "main.c"
    },
    {
      "name": "amiga-c-winuae",
      "machine": "amiga",
      "language": "c",
      "dialect": "c",
      "toolchain": "vbcc",
      "run_target": "winuae",
      "entry": "main.c"
    },
    {
      "name": "apollo-c",
      "machine": "amiga",
      "language": "c",
      "dialect": "c",
      "toolchain": "vbcc",
      "run_target": "apollo",
      "entry": "main.c"
    }
  ]
}
)sample"},
    {"main.c", R"sample(/* Tollix sample: Amiga C with vbcc
 *
 * vbcc compiles this file for the 68000 and links its start-up code and C library into an
 * Amiga hunk executable, so `puts` works as on any other system. Run the program from the
 * Amiga Shell on the shared deploy drive to see its line.
 */
#include <stdio.h>

int main(void)
{
    puts("hello, amiga from C!");
    return 0;
}
)sample"},
};

// Each row gives the id, the title, the lesson and the files. The id does several jobs: by_id
// looks it up, a copy's folder is named after it, and copy_sample compares it with the name in the
// loaded project file. It must therefore be usable as a folder name and equal the name in its
// manifest, or a copy whose path is not remembered would not be recognised and another would be
// made. Ids must also differ, as by_id returns the first match. A new sample needs its file array
// above and a row here; its run targets must be in kOffered to survive copying.
constexpr Sample kShipped[] = {
    {"c64-basic-hello", "C64 · BASIC", "petcat turns readable BASIC text into a PRG", kC64BasicHelloFiles},
    {"c64-asm-hello", "C64 · assembly", "why a PRG needs a BASIC upstart (BasicUpstart2)", kC64AsmHelloFiles},
    {"c64-acme-hello", "C64 · assembly (ACME)", "the BASIC upstart KickAssembler writes for you, laid out by hand", kC64AcmeHelloFiles},
    {"mega65-asm-hello", "MEGA65 · assembly", "the hand-laid $2001 BASIC 65 upstart, and the guard that keeps it honest", kMega65AsmHelloFiles},
    {"mega65-basic-hello", "MEGA65 · BASIC", "petcat -w65 turns BASIC 65 into a $2001 PRG", kMega65BasicHelloFiles},
    {"amiga-asm-hello", "Amiga · assembly", "hunks: an executable with no load address, and no OS print", kAmigaAsmHelloFiles},
    {"amiga-c-hello", "Amiga · C", "vbcc links the C runtime into an Amiga executable", kAmigaCHelloFiles},
};

}  // namespace

// The table is local to this translation unit, and by_id reaches it through this function. The
// span refers to constants that live as long as the program, and so do the arrays and texts the
// rows point to. That is why by_id may return the address of a row after its own span is gone, and
// why callers can keep a Sample pointer without owning anything.
std::span<const Sample> shipped() {
  // The span takes its length from the array type, so a new row needs no count changed anywhere.
  return kShipped;
}

}  // namespace samples
