/*
 * Holds the BASIC 65 keyword table and serves it three ways: as a help card for one word, as a
 * Markdown reference page, and as read-only views of the rows and the category names. The card and
 * the page read the same rows, so one edit to a row changes both. Two compile-time checks guard
 * the table, one on the order of its keywords and one on their categories. The tables are
 * constants fixed at compile time, and the page text is built at run time on first request and
 * then kept, so callers need no setup call and may ask in any order.
 */
#include "vessmer-text/src/machine/basic65_help.hpp"

#include <algorithm>
#include <array>

#include "vessmer-text/src/machine/basic_help.hpp"

namespace vessmer_text::basic_help {
namespace {

// Each row gives the keyword, a summary and a category, in that order. The keyword must be spelled
// in full with its punctuation, as in CHR$, PRINT# or SPC(, because help_65 compares the whole
// string. The size is written by hand: a row beyond 223 does not compile, and a missing one leaves
// a blank row at the end, which breaks the sort order checked below. When adding or removing a
// row, change the number too.
constexpr std::array<KeywordDoc, 223> k65{{
    {"ABS", "The absolute value of a number.", "Numbers & logic"},
    {"AND", "Bitwise and logical AND of two 16-bit values.", "Numbers & logic"},
    {"APPEND", "Opens a sequential file for writing at its end: APPEND#1,\"LOG\".", "Disk & files"},
    {"ASC", "The PETSCII code of a string's first character.", "Strings"},
    {"ATN", "The arctangent, in radians.", "Numbers & logic"},
    {"AUTO", "Numbers new program lines automatically: AUTO 10.", "System"},
    {"BACKGROUND", "Sets the screen's background colour: BACKGROUND 0.", "Graphics & screen"},
    {"BACKUP", "Copies a whole disk to another drive: BACKUP U8 TO U9.", "Disk & files"},
    {"BANK", "Chooses the memory bank that PEEK, POKE, SYS and friends use: BANK 1.", "System"},
    {"BEGIN", "Opens a block of lines that IF ... THEN runs or skips as a whole; BEND closes it.",
     "Program flow"},
    {"BEND", "Closes a BEGIN block.", "Program flow"},
    {"BIT", "Sets or reads one bit, as in BIT address,bit.", "System"},
    {"BLOAD", "Loads a file into memory at an address: BLOAD \"DATA\",P($40000).", "Disk & files"},
    {"BOOT", "Loads and runs a program from disk, or the disk's boot sector: BOOT \"NAME\".",
     "System"},
    {"BORDER", "Sets the border colour: BORDER 6.", "Graphics & screen"},
    {"BOX", "Draws a rectangle or quadrangle, optionally filled: BOX 0,0,100,50,1.",
     "Graphics & screen"},
    {"BSAVE", "Saves a memory range to a file: BSAVE \"DATA\",P(4096) TO P(8192).", "Disk & files"},
    {"BUMP", "Which sprites have collided since the last call: BUMP(1).", "Graphics & screen"},
    {"BVERIFY", "Compares a memory range with a file on disk.", "Disk & files"},
    {"CATALOG", "Lists a disk's directory (another name for DIRECTORY).", "Disk & files"},
    {"CHANGE", "Replaces a text in every program line: CHANGE \"A$\" TO \"B$\".", "System"},
    {"CHAR", "Draws text on a graphics screen: CHAR 10,10,1,1,\"HI\".", "Graphics & screen"},
    {"CHARDEF",
     "Redefines the pixel pattern of a character: CHARDEF 1,255,129,129,129,129,129,129,255.",
     "Graphics & screen"},
    {"CHDIR", "Changes into a directory of the SD card or of a partition.", "Disk & files"},
    {"CHR$", "The character with a PETSCII code: CHR$(147) clears the screen.", "Strings"},
    {"CIRCLE", "Draws a circle, optionally filled: CIRCLE 160,100,50.", "Graphics & screen"},
    {"CLOSE", "Closes an open file: CLOSE 1.", "Input & output"},
    {"CLR", "Clears all variables, arrays and the GOSUB stack.", "Variables & data"},
    {"CLRBIT", "Clears one bit of a memory byte: CLRBIT 53265,4.", "System"},
    {"CMD", "Sends PRINT output to an open file instead of the screen.", "Input & output"},
    {"COLLECT", "Validates a disk and frees blocks no file uses.", "Disk & files"},
    {"COLLISION", "Calls a handler line when sprites or the light pen collide: COLLISION 1,500.",
     "Program flow"},
    {"COLOR", "Turns screen colour handling on or off: COLOR OFF.", "Graphics & screen"},
    {"CONCAT", "Appends one disk file to another: CONCAT \"B\" TO \"A\".", "Disk & files"},
    {"CONT", "Continues a program stopped by STOP or RUN/STOP.", "Program flow"},
    {"COPY", "Copies a file on a disk or between units.", "Disk & files"},
    {"COS", "The cosine of an angle in radians.", "Numbers & logic"},
    {"CURSOR", "Moves the text cursor or sets its look: CURSOR 10,5.", "Graphics & screen"},
    {"CUT", "Copies a rectangle of the graphics screen into the cut buffer and clears it.",
     "Graphics & screen"},
    {"DATA", "Holds constants for READ: DATA 1,2,\"X\".", "Variables & data"},
    {"DCLEAR", "Resets a drive and closes its channels.", "System"},
    {"DCLOSE", "Closes a disk file, or all files of a unit: DCLOSE#1.", "Disk & files"},
    {"DEC", "The value of a hexadecimal string: DEC(\"FF\") is 255.", "Numbers & logic"},
    {"DECBIN", "The value of a string of binary digits: DECBIN(\"1010\") is 10.",
     "Numbers & logic"},
    {"DEF", "Defines a one-line function: DEF FN F(X)=X*X.", "Variables & data"},
    {"DELETE", "Deletes a range of program lines: DELETE 100-200.", "System"},
    {"DIM", "Declares arrays: DIM A(20),B$(5).", "Variables & data"},
    {"DIR", "Lists a disk's directory (short for DIRECTORY).", "Disk & files"},
    {"DIRECTORY", "Lists a disk's directory: DIRECTORY \"*.PRG\".", "Disk & files"},
    {"DISK", "Sends a command to a drive: DISK \"I0\".", "System"},
    {"DLOAD", "Loads a program from disk: DLOAD \"NAME\".", "Disk & files"},
    {"DMA", "Runs a DMA job: copy, fill or swap memory: DMA 0,count,source,bank,target,bank.",
     "System"},
    {"DMODE", "Sets how drawing combines with the screen (jam, complement, stencil).",
     "Graphics & screen"},
    {"DO", "Starts a DO ... LOOP block, optionally with WHILE or UNTIL.", "Program flow"},
    {"DOPEN", "Opens a disk file by name: DOPEN#1,\"DATA\",W.", "Disk & files"},
    {"DOT", "Sets one pixel in the current pen: DOT 10,20.", "Graphics & screen"},
    {"DPAT", "Sets the line pattern for drawing: DPAT 1 is solid.", "Graphics & screen"},
    {"DSAVE", "Saves the program to disk: DSAVE \"NAME\".", "Disk & files"},
    {"DVERIFY", "Compares the program in memory with one on disk.", "Disk & files"},
    {"ECTORY", "The second token of DIRECTORY, which BASIC 65 stores as DIR followed by ECTORY.",
     "Disk & files"},
    {"EDIT", "Switches the screen editor between program and text editing: EDIT ON.", "System"},
    {"EDMA", "Runs a DMA job with 28-bit addresses: EDMA 0,count,source,target.", "System"},
    {"ELLIPSE", "Draws an ellipse, optionally filled: ELLIPSE 160,100,80,40.", "Graphics & screen"},
    {"ELSE", "Gives the statements IF runs when its condition is false.", "Program flow"},
    {"END", "Ends the program and returns to READY.", "Program flow"},
    {"ENVELOPE", "Defines an instrument's attack, decay, sustain, release and waveform.",
     "Sound & music"},
    {"ERASE", "Deletes files from disk (another name for SCRATCH).", "Disk & files"},
    {"ERR$", "The message text of an error number: ERR$(ER).", "System"},
    {"EXIT", "Leaves the innermost DO ... LOOP at once.", "Program flow"},
    {"EXP", "e raised to a power.", "Numbers & logic"},
    {"FAST", "Runs the CPU at full speed: FAST.", "System"},
    {"FGOSUB", "Calls a subroutine at a line number computed at run time: FGOSUB N*10.",
     "Program flow"},
    {"FGOTO", "Jumps to a line number computed at run time: FGOTO N*10.", "Program flow"},
    {"FILTER", "Sets the SID's filter cutoff, resonance and type.", "Sound & music"},
    {"FIND", "Lists the program lines that contain a text: FIND \"PRINT\".", "System"},
    {"FN", "Calls a function made with DEF: FN F(3).", "Variables & data"},
    {"FONT", "Switches the character set: FONT A, B or C.", "Graphics & screen"},
    {"FOR", "Starts a counting loop: FOR I=1 TO 10 STEP 2.", "Program flow"},
    {"FOREGROUND", "Sets the text colour: FOREGROUND 1.", "Graphics & screen"},
    {"FORMAT", "Formats a disk (another name for HEADER).", "Disk & files"},
    {"FRE", "Bytes of memory free in a bank: FRE(0) for the program, FRE(1) for variables.",
     "System"},
    {"FREAD#", "Reads bytes from an open file into memory: FREAD#1,POINTER(A$),80.",
     "Disk & files"},
    {"FREEZER", "Enters the MEGA65's Freeze menu.", "System"},
    {"FWRITE#", "Writes bytes from memory to an open file: FWRITE#1,address,count.",
     "Disk & files"},
    {"GCOPY", "Copies a rectangle of the graphics screen into the cut buffer.",
     "Graphics & screen"},
    {"GENLOCK", "Turns the genlock on or off and chooses which colours show the video input.",
     "Graphics & screen"},
    {"GET", "Reads one key without waiting; empty when none is pressed.", "Input & output"},
    {"GETKEY", "Waits for a key and returns it: GETKEY A$.", "System"},
    {"GO", "The separated spelling of GO TO: GO TO 100 jumps like GOTO 100.", "Program flow"},
    {"GO64", "Switches the MEGA65 into C64 mode.", "System"},
    {"GOSUB", "Calls a subroutine at a line number; RETURN comes back.", "Program flow"},
    {"GOTO", "Unconditional jump to a line number.", "Program flow"},
    {"GRAPHIC", "Switches the graphics system on or off: GRAPHIC CLR frees its memory.",
     "Graphics & screen"},
    {"HASBIT", "Whether a bit of a memory byte is set: HASBIT(53265,4).", "System"},
    {"HEADER", "Formats a disk and names it: HEADER \"NAME\",IID.", "Disk & files"},
    {"HELP", "Lists the line where the last error happened, with the error highlighted.", "System"},
    {"HEX$", "A number as four hexadecimal digits: HEX$(255) is \"00FF\".", "Strings"},
    {"HIGHLIGHT", "Sets the colour of highlighted text and of LIST's highlighting.",
     "Graphics & screen"},
    {"IF", "Tests a condition: IF A=1 THEN 200 ELSE PRINT \"NO\".", "Program flow"},
    {"INFO", "Shows information about the system and the ROM version.", "System"},
    {"INPUT", "Asks the user for values: INPUT \"NAME\";N$.", "Input & output"},
    {"INPUT#", "Reads values from an open file: INPUT#1,A$.", "Input & output"},
    {"INSTR", "Where one string occurs in another, 0 when it does not: INSTR(A$,\"X\").",
     "Strings"},
    {"INT", "Rounds down to a whole number: INT(-2.5) is -3.", "Numbers & logic"},
    {"JOY", "The state of a joystick, its direction and fire button: JOY(1).", "System"},
    {"KEY", "Defines or lists the function keys: KEY 1,\"LIST\"+CHR$(13).", "System"},
    {"LEFT$", "The first characters of a string: LEFT$(A$,3).", "Strings"},
    {"LEN", "The length of a string.", "Strings"},
    {"LET", "Assigns a value; the word itself may be left out: LET A=1.", "Variables & data"},
    {"LINE", "Draws connected lines through points: LINE 0,0,319,199.", "Graphics & screen"},
    {"LIST", "Lists the program, or a range of lines: LIST 100-200.", "Program flow"},
    {"LOAD", "Loads a program: LOAD \"NAME\",8.", "Input & output"},
    {"LOADIFF", "Loads an IFF picture into a graphics screen: LOADIFF \"PIC\".",
     "Graphics & screen"},
    {"LOCK", "Protects disk files against deletion: LOCK \"NAME\".", "Disk & files"},
    {"LOG", "The natural logarithm of a number.", "Numbers & logic"},
    {"LOG10", "The logarithm to base 10: LOG10(1000) is 3.", "Numbers & logic"},
    {"LOG2", "The logarithm to base 2: LOG2(256) is 8.", "Numbers & logic"},
    {"LOOP", "Ends a DO block and goes back to its DO: LOOP UNTIL A>10.", "Program flow"},
    {"LPEN", "The light pen's X or Y position: LPEN(0).", "Graphics & screen"},
    {"MEM", "Reserves 8 KB blocks of banks 4 and 5 so BASIC leaves them alone.", "System"},
    {"MERGE", "Adds a program from disk to the one in memory.", "System"},
    {"MID$", "Part of a string: MID$(A$,2,3); also assignable.", "Strings"},
    {"MKDIR", "Creates a subdirectory on a disk.", "Disk & files"},
    {"MOD", "The remainder of a division: MOD(17,5) is 2.", "Numbers & logic"},
    {"MONITOR", "Starts the machine-language monitor.", "System"},
    {"MOUNT", "Mounts a disk image from the SD card in a drive: MOUNT \"GAME.D81\".",
     "Disk & files"},
    {"MOUSE", "Turns the mouse pointer on or off and picks its sprite: MOUSE ON,1,1.",
     "Graphics & screen"},
    {"MOVSPR", "Moves a sprite to a position or sets it moving: MOVSPR 1,100,100.",
     "Graphics & screen"},
    {"NEW", "Erases the program and all variables.", "Program flow"},
    {"NEXT", "Ends a FOR loop; NEXT I,J closes two loops.", "Program flow"},
    {"NOT", "Bitwise and logical NOT: NOT 0 is -1.", "Numbers & logic"},
    {"OFF", "The word that switches a setting off, as in KEY OFF or MOUSE OFF.", "System"},
    {"ON", "Chooses a target by value: ON X GOTO 100,200,300.", "Program flow"},
    {"OPEN", "Opens a file or device: OPEN 1,8,2,\"NAME,S,W\".", "Input & output"},
    {"OR", "Bitwise and logical OR of two 16-bit values.", "Numbers & logic"},
    {"PAINT", "Flood-fills the area around a point: PAINT 160,100.", "Graphics & screen"},
    {"PALETTE", "Sets a colour register's red, green and blue: PALETTE 0,1,15,0,0.",
     "Graphics & screen"},
    {"PASTE", "Draws the cut buffer at a position: PASTE 100,50.", "Graphics & screen"},
    {"PEEK", "Reads a byte from memory: PEEK(53280).", "System"},
    {"PEN", "Chooses the drawing colour of a pen: PEN 0,5.", "Graphics & screen"},
    {"PIXEL", "The colour of the pixel at a position: PIXEL(10,20).", "Graphics & screen"},
    {"PLAY", "Plays a string of notes in the music language: PLAY \"V1O4T0CDEFG\".",
     "Sound & music"},
    {"POINTER", "The address of a variable's descriptor: POINTER(A$).", "System"},
    {"POKE", "Writes a byte into memory: POKE 53280,0.", "System"},
    {"POLYGON", "Draws a regular polygon: POLYGON 160,100,50,50,6.", "Graphics & screen"},
    {"POS", "The cursor's current column (the argument is ignored): POS(0).", "Input & output"},
    {"POT", "Reads a paddle through the SID's analog inputs: POT(1).", "Sound & music"},
    {"PRINT", "Writes values to the screen; ? is its short form.", "Input & output"},
    {"PRINT#", "Writes values to an open file: PRINT#1,A$.", "Input & output"},
    {"PUDEF", "Changes the filler, comma, point and currency characters of PRINT USING.", "System"},
    {"RCOLOR", "The colour number of a screen part: RCOLOR(0) is the background.",
     "Graphics & screen"},
    {"RCURSOR", "Reads the text cursor's column and row into variables: RCURSOR X,Y.",
     "Graphics & screen"},
    {"RDISK", "Reads a drive's status or setting.", "System"},
    {"READ", "Reads the next DATA items into variables.", "Variables & data"},
    {"RECORD", "Positions a relative file at a record: RECORD#1,10.", "Disk & files"},
    {"REM", "A remark: the rest of the line is ignored.", "Program flow"},
    {"RENAME", "Renames a disk file: RENAME \"OLD\" TO \"NEW\".", "Disk & files"},
    {"RENUMBER", "Renumbers the program's lines and the references to them: RENUMBER 100,10.",
     "System"},
    {"RESTORE", "Makes READ start again from the first DATA item, or from a line: RESTORE 500.",
     "Variables & data"},
    {"RESUME",
     "Leaves a TRAP handler: RESUME retries the statement, RESUME NEXT skips it, RESUME 100 jumps.",
     "Program flow"},
    {"RETURN", "Returns from the subroutine GOSUB called.", "Program flow"},
    {"RGRAPHIC", "Reads a setting of a graphics screen: RGRAPHIC(screen, parameter).",
     "Graphics & screen"},
    {"RIGHT$", "The last characters of a string: RIGHT$(A$,3).", "Strings"},
    {"RMOUSE", "Reads the mouse pointer's position and buttons into variables: RMOUSE X,Y,B.",
     "Graphics & screen"},
    {"RND", "A random number from 0 up to 1: RND(1).", "Numbers & logic"},
    {"RPALETTE", "Reads a palette entry's red, green or blue part: RPALETTE(screen, colour, part).",
     "Graphics & screen"},
    {"RPEN", "The colour a drawing pen uses: RPEN(0).", "Graphics & screen"},
    {"RPLAY", "Whether a voice is still playing: RPLAY(1).", "Sound & music"},
    {"RPT$", "A string repeated a number of times: RPT$(\"-\",40).", "Strings"},
    {"RREG", "Reads the A, X, Y, Z and status registers after SYS into variables.", "System"},
    {"RSPCOLOR", "A shared multicolour-sprite colour: RSPCOLOR(1).", "Graphics & screen"},
    {"RSPEED", "The CPU's current speed in MHz: RSPEED(0).", "System"},
    {"RSPPOS", "A sprite's X or Y position or its speed: RSPPOS(1,0).", "Graphics & screen"},
    {"RSPRITE", "A property of a sprite (on, colour, size and so on): RSPRITE(1,1).",
     "Graphics & screen"},
    {"RSPRSYS", "Reads a setting of the sprite system.", "Graphics & screen"},
    {"RUN", "Clears variables and runs the program, optionally from a line or a file: RUN 100.",
     "Program flow"},
    {"RWINDOW", "A property of the text window: RWINDOW(2) is the screen width.",
     "Graphics & screen"},
    {"SAVE", "Saves the program: SAVE \"NAME\",8.", "Input & output"},
    {"SAVEIFF", "Saves a graphics screen as an IFF picture: SAVEIFF \"PIC\".", "Graphics & screen"},
    {"SCNCLR", "Clears the text screen, or a graphics screen in a colour.", "Graphics & screen"},
    {"SCRATCH", "Deletes files from disk: SCRATCH \"OLD*\".", "Disk & files"},
    {"SCREEN", "Opens, selects, clears or closes a graphics screen: SCREEN 320,200,4.",
     "Graphics & screen"},
    {"SET", "Changes a system setting, such as the default disk unit: SET DISK 9.", "System"},
    {"SETBIT", "Sets one bit of a memory byte: SETBIT 53265,4.", "System"},
    {"SGN", "The sign of a number: -1, 0 or 1.", "Numbers & logic"},
    {"SIN", "The sine of an angle in radians.", "Numbers & logic"},
    {"SLEEP", "Pauses for a number of seconds, for example between notes: SLEEP 2.",
     "Sound & music"},
    {"SOUND", "Plays a sound effect on a voice: SOUND 1,4096,60.", "Sound & music"},
    {"SPC(", "Prints a number of spaces: PRINT SPC(5);\"X\".", "Input & output"},
    {"SPEED", "Sets the CPU speed in MHz: SPEED 1, 3 or 40.", "System"},
    {"SPRCOLOR", "Sets the two shared colours of multicolour sprites.", "Graphics & screen"},
    {"SPRITE", "Turns a sprite on or off and sets its colour, priority and size: SPRITE 1,1,7.",
     "Graphics & screen"},
    {"SPRSAV", "Copies a sprite's shape to or from a string or another sprite.",
     "Graphics & screen"},
    {"SQR", "The square root of a number.", "Numbers & logic"},
    {"STEP", "Gives the increment of a FOR loop (1 when left out).", "Program flow"},
    {"STOP", "Stops the program with BREAK IN line; CONT resumes.", "Program flow"},
    {"STR$", "A number as a string: STR$(12) is \" 12\".", "Strings"},
    {"STRBIN$", "A number as a string of binary digits: STRBIN$(5).", "Strings"},
    {"SYS", "Calls machine code at an address: SYS $1600.", "System"},
    {"TAB(", "Moves the PRINT position to a column: PRINT TAB(10);\"X\".", "Input & output"},
    {"TAN", "The tangent of an angle in radians.", "Numbers & logic"},
    {"TEMPO", "Sets the speed of PLAY: TEMPO 16.", "Sound & music"},
    {"THEN", "Follows IF: a line number to jump to, or statements to run.", "Program flow"},
    {"TO", "Gives the limit of a FOR loop.", "Program flow"},
    {"TRAP", "Intercepts runtime errors and branches to an error handling line.", "Program flow"},
    {"TROFF", "Turns line tracing off.", "Program flow"},
    {"TRON", "Turns line tracing on: each line number is shown as it runs.", "Program flow"},
    {"TYPE", "Shows a sequential text file on the screen: TYPE \"README\".", "Disk & files"},
    {"UNLOCK", "Removes the protection LOCK set.", "Disk & files"},
    {"UNTIL", "Repeats a DO loop until a condition holds: DO UNTIL X=0.", "Program flow"},
    {"USING", "Formats numbers and strings in PRINT USING \"##.##\";X.", "System"},
    {"USR", "Calls the machine-code function whose address the USR vector holds.", "System"},
    {"VAL", "The number a string starts with: VAL(\"12AB\") is 12.", "Strings"},
    {"VERIFY", "Compares the program in memory with a saved one.", "Input & output"},
    {"VIEWPORT", "Limits drawing to a rectangle of the screen, or clears or fills it.",
     "Graphics & screen"},
    {"VOL", "Sets the sound volume: VOL 15.", "Sound & music"},
    {"VSYNC", "Waits until the raster beam reaches a line: VSYNC 250.", "Graphics & screen"},
    {"WAIT", "Waits until a memory location matches a mask: WAIT 53265,128.", "Program flow"},
    {"WHILE", "Repeats a DO loop while a condition holds: DO WHILE X<10.", "Program flow"},
    {"WINDOW", "Sets the text window to a rectangle of the screen: WINDOW 0,0,39,10.",
     "Graphics & screen"},
    {"WPEEK", "Reads a 16-bit word from memory: WPEEK(address).", "System"},
    {"WPOKE", "Writes a 16-bit word into memory: WPOKE address, word.", "System"},
    {"XOR", "Bitwise exclusive OR of two 16-bit values: XOR(12,10) is 6.", "Numbers & logic"},
}};

// Compares keywords by character code, and a word that is the beginning of another comes first. So
// DIR stands before DIRECTORY, LOG10 before LOG2, and STR$ before STRBIN$ because the dollar sign
// has a lower code than B. Equal neighbours still count as sorted, so this check lets a duplicate
// keyword through. The search in help_65 does not rely on the order, but build_page does: it is
// what makes the list under each heading alphabetical.
static_assert(std::ranges::is_sorted(k65, {}, &KeywordDoc::keyword));

// The order here is the order of the sections on the page, not an alphabetical one. A name listed
// twice would print its whole section twice. To rename a category, change it here and in each row
// that uses it, or the build stops at the check below.
constexpr std::array<std::string_view, 9> kCategories{
    "Program flow",      "Variables & data", "Input & output", "Numbers & logic", "Strings",
    "Graphics & screen", "Sound & music",    "Disk & files",   "System"};

// Every row belongs to a listed category, or the page would silently drop it.
constexpr bool all_categorised() {
  // Runs over the whole table and stops at the first row that fails. The lambda needs no capture,
  // since both arrays are constants at namespace scope, and that also lets the compiler evaluate
  // it.
  return std::ranges::all_of(k65, [](const KeywordDoc& row) {
    // The text must match to the letter, including capitals, spaces and the ampersand: a row
    // marked "Numbers and logic" would not match "Numbers & logic". The search is linear, which
    // costs nothing at run time because the only call is in the static_assert below.
    return std::ranges::find(kCategories, row.category) != kCategories.end();
  });
}
// The check runs in one direction only. A row with an unlisted category stops the build, but a
// listed category that no row uses passes and would appear on the page as a heading with nothing
// under it.
static_assert(all_categorised());

// Builds the Markdown in one pass from top to bottom: title and introduction, one section per
// category, then the sources. It does the full work and returns a new string on each call, so
// page_65 is the place to get the text from; it calls this once and keeps the result.
std::string build_page() {
  // The adjacent literals are joined by the compiler into one, so each piece needs its own
  // trailing space where a sentence runs on. The double line breaks are the blank lines that
  // Markdown needs between the heading, the paragraph and the first section.
  std::string p =
      "# MEGA65 BASIC 65 Keywords\n\n"
      "These are the words BASIC 65 and petcat `-w65` tokenize, grouped by purpose. As in "
      "the C64's BASIC, a keyword is matched at any position outside quotes, also inside a "
      "longer word, which is why the editor colours it there.\n\n";
  // The table is sorted by keyword rather than by category, so each section makes its own pass
  // over all rows and picks out those that belong to it. That is 9 times 223, or 2007 comparisons,
  // for a page that page_65 builds once.
  for (std::string_view category : kCategories) {
    // The string_view has to be turned into a std::string first, because operator+ does not join a
    // literal with a string_view in the standards before C++26. The blank line after the heading
    // separates it from the list.
    p += "## " + std::string(category) + "\n\n";
    for (const KeywordDoc& row : k65) {
      // Rows keep their table order within a section. For "Strings" the loop passes over ABS, AND
      // and APPEND, writes ASC first, and finds the next match at CHR$.
      if (row.category != category) continue;
      // Writes one list item per row. The backticks make the keyword a code span, so signs such as
      // $, # and ( show as typed. The summary goes in as it stands and Markdown applies to it,
      // which matters when a new summary contains asterisks or backticks.
      p += "- `" + std::string(row.keyword) + "` \u2014 " + std::string(row.summary) + "\n";
    }
    // Each item ends in a single line break, so this adds the blank line that closes the list
    // before the next heading.
    p += "\n";
  }
  // Comes after the loop, so it follows the last category whatever the order of kCategories. Its
  // last sentence holds as long as help_65 and this function both read k65; giving one of them a
  // table of its own would make it untrue.
  p += "## Sources\n\n"
       "The *MEGA65 BASIC 65 Reference Manual*, cross-checked against the MEGA65 ROM's token "
       "table and petcat (`-w65`). This page is generated from the table the editor shows on "
       "hover.\n";
  return p;
}

}  // namespace

// The table has internal linkage, so this function is how code outside this source file reaches
// it. The span holds only a pointer and a length and copies no rows. It stays valid for the whole
// run because the array has static storage, and its elements are const, so callers cannot change
// them.
std::span<const KeywordDoc> basic65_keywords() {
  return k65;
}

// The names come in page order, so a caller that lists the categories in the order given agrees
// with the sections of page_65. The span refers to static storage, as in basic65_keywords, and may
// be kept.
std::span<const std::string_view> basic65_categories() {
  return kCategories;
}

// Turns one word into a card in three steps: reject by highlight kind, work out the key, look the
// key up. An empty optional means that there is no help for the word, either because of its kind
// or because no row matches. An unknown word is therefore an ordinary result, not an error.
std::optional<HelpCard> help_65(std::string_view word, HighlightKind kind) {
  // The kind is tested before the text, so a word that spells a keyword but was highlighted as
  // something else gets no card. It also spares such words the search.
  if (kind != HighlightKind::Mnemonic) return std::nullopt;
  // The table has no row for the question mark, so it is handled by hand. The flag is needed again
  // further down, because once the key has become PRINT it no longer shows which of the two was
  // typed.
  const bool question = word == "?";
  // The question mark takes the key PRINT directly, and all other words go through keyword_upper.
  // The result is an owned string, since it may also be needed as the heading of the card.
  const std::string key = question ? std::string("PRINT") : keyword_upper(word);
  // The projection compares the key with the keyword field of each row. Only a whole match counts:
  // "TAB" does not find the row "TAB(", while "PRINT" and "PRINT#" each find their own. The first
  // match wins, so a second row with the same keyword would show on the page but never in a card.
  const auto it = std::ranges::find(k65, key, &KeywordDoc::keyword);
  // This test must come before the iterator is used, because the end iterator points at no row.
  if (it == k65.end()) return std::nullopt;
  // The summary and category are copied into strings, so the card does not depend on the table.
  // For ABS the heading is "ABS", followed by the summary and then "Numbers & logic". For the
  // question mark the heading is "? (PRINT)", and the two lines come from the PRINT row.
  HelpCard card{question ? std::string("? (PRINT)") : key,
                {std::string(it->summary), std::string(it->category)}};
  // Added last, so the note is the third line, after the summary and the category. A card for
  // PRINT itself has only those two lines.
  if (question) card.lines.emplace_back("`?` is the ROM's abbreviation for PRINT.");
  return card;
}

// Returns a reference to the one stored page, so repeated calls cost no copying. The reference
// stays valid until static objects are destroyed at program exit, and the text cannot be changed
// through it.
const std::string& page_65() {
  // A local static is initialised when control first reaches it, so a program that never asks for
  // the page never builds it. The language guarantees that threads arriving together wait for one
  // build and then share its result. If the build throws, for example for lack of memory, the page
  // counts as not yet built and the next call tries again.
  static const std::string page = build_page();
  return page;
}

}  // namespace vessmer_text::basic_help
