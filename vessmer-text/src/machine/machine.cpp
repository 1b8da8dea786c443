/*
 * Describes the supported machines as data: which languages each one offers, how an address maps
 * to a hardware register, and which reference pages it has. by_id finds a profile, and the caller
 * then uses its lookup function, its pages or languages(). For the C64 and the MEGA65, constant
 * register tables feed both the address lookup and the Markdown pages, so an edit to a row changes
 * the two together. Lookups return pointers into those tables, and pages are built on first
 * request and then kept.
 */
#include "vessmer-text/src/machine/machine.hpp"

#include <algorithm>
#include <array>

#include "vessmer-text/src/machine/text_util.hpp"

namespace vessmer_text {
namespace machine {
namespace {

// A row is the first address, the last address of a block, and the name with its description; the
// 0 in the middle marks a single register. The 47 rows run without a gap from $D000 to $D02E. Keep
// them in address order, because the page heading takes its range from the first and last row. The
// MEGA65 uses its own table for these addresses with other names, such as S0X for M0X, so a
// correction here may be needed in kMegaVic2 too.
constexpr std::array<RegisterRow, 47> kVic{{
    {0xD000, 0, {"M0X", "Sprite 0 X-position (bits 0-7)"}},
    {0xD001, 0, {"M0Y", "Sprite 0 Y-position"}},
    {0xD002, 0, {"M1X", "Sprite 1 X-position (bits 0-7)"}},
    {0xD003, 0, {"M1Y", "Sprite 1 Y-position"}},
    {0xD004, 0, {"M2X", "Sprite 2 X-position (bits 0-7)"}},
    {0xD005, 0, {"M2Y", "Sprite 2 Y-position"}},
    {0xD006, 0, {"M3X", "Sprite 3 X-position (bits 0-7)"}},
    {0xD007, 0, {"M3Y", "Sprite 3 Y-position"}},
    {0xD008, 0, {"M4X", "Sprite 4 X-position (bits 0-7)"}},
    {0xD009, 0, {"M4Y", "Sprite 4 Y-position"}},
    {0xD00A, 0, {"M5X", "Sprite 5 X-position (bits 0-7)"}},
    {0xD00B, 0, {"M5Y", "Sprite 5 Y-position"}},
    {0xD00C, 0, {"M6X", "Sprite 6 X-position (bits 0-7)"}},
    {0xD00D, 0, {"M6Y", "Sprite 6 Y-position"}},
    {0xD00E, 0, {"M7X", "Sprite 7 X-position (bits 0-7)"}},
    {0xD00F, 0, {"M7Y", "Sprite 7 Y-position"}},
    {0xD010, 0, {"MSIGX", "Sprite X-position bit 8, one bit per sprite"}},
    {0xD011,
     0,
     {"CR1",
      "Control 1 - raster bit 8, extended colour, bitmap, display enable, 25 rows, Y-scroll"}},
    {0xD012, 0, {"RASTER", "Raster line (bits 0-7); write sets the raster compare line"}},
    {0xD013, 0, {"LPX", "Light pen X-position"}},
    {0xD014, 0, {"LPY", "Light pen Y-position"}},
    {0xD015, 0, {"MxE", "Sprite enable, one bit per sprite"}},
    {0xD016, 0, {"CR2", "Control 2 - multicolour mode, 40 columns, X-scroll"}},
    {0xD017, 0, {"MxYE", "Sprite Y-expansion, one bit per sprite"}},
    {0xD018, 0, {"MEMPTR", "Memory pointers - video matrix and character/bitmap base"}},
    {0xD019, 0, {"IRQ", "Interrupt latch - raster, sprite-background, sprite-sprite, light pen"}},
    {0xD01A, 0, {"IRQMASK", "Interrupt enable mask"}},
    {0xD01B, 0, {"MxDP", "Sprite-background priority, one bit per sprite"}},
    {0xD01C, 0, {"MxMC", "Sprite multicolour select, one bit per sprite"}},
    {0xD01D, 0, {"MxXE", "Sprite X-expansion, one bit per sprite"}},
    {0xD01E, 0, {"MxM", "Sprite-sprite collision latch"}},
    {0xD01F, 0, {"MxD", "Sprite-background collision latch"}},
    {0xD020, 0, {"EC", "Border colour"}},
    {0xD021, 0, {"B0C", "Background colour 0"}},
    {0xD022, 0, {"B1C", "Background colour 1"}},
    {0xD023, 0, {"B2C", "Background colour 2"}},
    {0xD024, 0, {"B3C", "Background colour 3"}},
    {0xD025, 0, {"MM0", "Sprite multicolour 0"}},
    {0xD026, 0, {"MM1", "Sprite multicolour 1"}},
    {0xD027, 0, {"M0C", "Sprite 0 colour"}},
    {0xD028, 0, {"M1C", "Sprite 1 colour"}},
    {0xD029, 0, {"M2C", "Sprite 2 colour"}},
    {0xD02A, 0, {"M3C", "Sprite 3 colour"}},
    {0xD02B, 0, {"M4C", "Sprite 4 colour"}},
    {0xD02C, 0, {"M5C", "Sprite 5 colour"}},
    {0xD02D, 0, {"M6C", "Sprite 6 colour"}},
    {0xD02E, 0, {"M7C", "Sprite 7 colour"}},
}};

// The three voices share one layout of seven registers, starting at $D400, $D407 and $D40E. The
// control register is the fifth of each group, so for voice 3 it is $D400 + 2 * 7 + 4 = $D412. The
// filter, volume and read registers follow from $D415. With 29 rows here and 47 in kVic, the total
// is the 76 quoted in the page's sources text.
constexpr std::array<RegisterRow, 29> kSid{{
    {0xD400, 0, {"FRELO1", "Voice 1 frequency, low byte"}},
    {0xD401, 0, {"FREHI1", "Voice 1 frequency, high byte"}},
    {0xD402, 0, {"PWLO1", "Voice 1 pulse width, low byte"}},
    {0xD403, 0, {"PWHI1", "Voice 1 pulse width, high nybble"}},
    {0xD404,
     0,
     {"VCREG1", "Voice 1 control - noise, pulse, sawtooth, triangle, test, ring, sync, gate"}},
    {0xD405, 0, {"ATDCY1", "Voice 1 attack (high nybble) and decay (low nybble)"}},
    {0xD406, 0, {"SUREL1", "Voice 1 sustain level (high nybble) and release (low nybble)"}},
    {0xD407, 0, {"FRELO2", "Voice 2 frequency, low byte"}},
    {0xD408, 0, {"FREHI2", "Voice 2 frequency, high byte"}},
    {0xD409, 0, {"PWLO2", "Voice 2 pulse width, low byte"}},
    {0xD40A, 0, {"PWHI2", "Voice 2 pulse width, high nybble"}},
    {0xD40B,
     0,
     {"VCREG2", "Voice 2 control - noise, pulse, sawtooth, triangle, test, ring, sync, gate"}},
    {0xD40C, 0, {"ATDCY2", "Voice 2 attack (high nybble) and decay (low nybble)"}},
    {0xD40D, 0, {"SUREL2", "Voice 2 sustain level (high nybble) and release (low nybble)"}},
    {0xD40E, 0, {"FRELO3", "Voice 3 frequency, low byte"}},
    {0xD40F, 0, {"FREHI3", "Voice 3 frequency, high byte"}},
    {0xD410, 0, {"PWLO3", "Voice 3 pulse width, low byte"}},
    {0xD411, 0, {"PWHI3", "Voice 3 pulse width, high nybble"}},
    {0xD412,
     0,
     {"VCREG3", "Voice 3 control - noise, pulse, sawtooth, triangle, test, ring, sync, gate"}},
    {0xD413, 0, {"ATDCY3", "Voice 3 attack (high nybble) and decay (low nybble)"}},
    {0xD414, 0, {"SUREL3", "Voice 3 sustain level (high nybble) and release (low nybble)"}},
    {0xD415, 0, {"CUTLO", "Filter cutoff frequency, low three bits"}},
    {0xD416, 0, {"CUTHI", "Filter cutoff frequency, high byte"}},
    {0xD417, 0, {"RESON", "Filter resonance (high nybble) and voice routing through the filter"}},
    {0xD418, 0, {"SIGVOL", "Filter mode, voice 3 off, and master volume (low nybble)"}},
    {0xD419, 0, {"POTX", "Paddle X value (read)"}},
    {0xD41A, 0, {"POTY", "Paddle Y value (read)"}},
    {0xD41B, 0, {"RANDOM", "Voice 3 oscillator output (read) - a common random source"}},
    {0xD41C, 0, {"ENV3", "Voice 3 envelope output (read)"}},
}};

// Names such as PRA and ICR appear again in kCia2, so a name alone does not identify a register;
// the lookup goes by address.
constexpr std::array<RegisterRow, 16> kCia1{{
    {0xDC00, 0, {"PRA", "Data port A - keyboard column select, joystick 2"}},
    {0xDC01, 0, {"PRB", "Data port B - keyboard row read, joystick 1"}},
    {0xDC02, 0, {"DDRA", "Data direction of port A"}},
    {0xDC03, 0, {"DDRB", "Data direction of port B"}},
    {0xDC04, 0, {"TALO", "Timer A, low byte"}},
    {0xDC05, 0, {"TAHI", "Timer A, high byte"}},
    {0xDC06, 0, {"TBLO", "Timer B, low byte"}},
    {0xDC07, 0, {"TBHI", "Timer B, high byte"}},
    {0xDC08, 0, {"TOD10TH", "Time of day, tenths of seconds (BCD)"}},
    {0xDC09, 0, {"TODSEC", "Time of day, seconds (BCD)"}},
    {0xDC0A, 0, {"TODMIN", "Time of day, minutes (BCD)"}},
    {0xDC0B, 0, {"TODHR", "Time of day, hours (BCD) and AM/PM"}},
    {0xDC0C, 0, {"SDR", "Serial data register"}},
    {0xDC0D, 0, {"ICR", "Interrupt control and status - IRQ"}},
    {0xDC0E, 0, {"CRA", "Control A - timer A start, one-shot, TOD 50/60 Hz, serial direction"}},
    {0xDC0F, 0, {"CRB", "Control B - timer B start, one-shot, input mode, TOD alarm"}},
}};

// Repeats the layout of kCia1 $100 higher: timer A's low byte is at $DC04 there and $DD04 here.
// The descriptions differ for the two data ports and for ICR, which raises NMI instead of IRQ. The
// other rows carry the same text in both tables, so change them in pairs.
constexpr std::array<RegisterRow, 16> kCia2{{
    {0xDD00, 0, {"PRA", "Data port A - VIC-II 16K bank select in bits 0-1, serial bus, RS-232"}},
    {0xDD01, 0, {"PRB", "Data port B - user port, RS-232"}},
    {0xDD02, 0, {"DDRA", "Data direction of port A"}},
    {0xDD03, 0, {"DDRB", "Data direction of port B"}},
    {0xDD04, 0, {"TALO", "Timer A, low byte"}},
    {0xDD05, 0, {"TAHI", "Timer A, high byte"}},
    {0xDD06, 0, {"TBLO", "Timer B, low byte"}},
    {0xDD07, 0, {"TBHI", "Timer B, high byte"}},
    {0xDD08, 0, {"TOD10TH", "Time of day, tenths of seconds (BCD)"}},
    {0xDD09, 0, {"TODSEC", "Time of day, seconds (BCD)"}},
    {0xDD0A, 0, {"TODMIN", "Time of day, minutes (BCD)"}},
    {0xDD0B, 0, {"TODHR", "Time of day, hours (BCD) and AM/PM"}},
    {0xDD0C, 0, {"SDR", "Serial data register"}},
    {0xDD0D, 0, {"ICR", "Interrupt control and status - NMI"}},
    {0xDD0E, 0, {"CRA", "Control A - timer A start, one-shot, TOD 50/60 Hz, serial direction"}},
    {0xDD0F, 0, {"CRB", "Control B - timer B start, one-shot, input mode, TOD alarm"}},
}};

// Covers $D000 to $D02E and then $D030. The address between them, $D02F, is the knock register and
// sits in kMegaVic3, since registers are filed by the earliest chip that defines them. The heading
// range on the page still reads from D000 to D030, because it is taken from the end rows and does
// not show the hole.
constexpr std::array<RegisterRow, 48> kMegaVic2{{
    {0xD000, 0, {"S0X", "Sprite 0 horizontal position (VIC-II)"}},
    {0xD001, 0, {"S0Y", "Sprite 0 vertical position (VIC-II)"}},
    {0xD002, 0, {"S1X", "Sprite 1 horizontal position (VIC-II)"}},
    {0xD003, 0, {"S1Y", "Sprite 1 vertical position (VIC-II)"}},
    {0xD004, 0, {"S2X", "Sprite 2 horizontal position (VIC-II)"}},
    {0xD005, 0, {"S2Y", "Sprite 2 vertical position (VIC-II)"}},
    {0xD006, 0, {"S3X", "Sprite 3 horizontal position (VIC-II)"}},
    {0xD007, 0, {"S3Y", "Sprite 3 vertical position (VIC-II)"}},
    {0xD008, 0, {"S4X", "Sprite 4 horizontal position (VIC-II)"}},
    {0xD009, 0, {"S4Y", "Sprite 4 vertical position (VIC-II)"}},
    {0xD00A, 0, {"S5X", "Sprite 5 horizontal position (VIC-II)"}},
    {0xD00B, 0, {"S5Y", "Sprite 5 vertical position (VIC-II)"}},
    {0xD00C, 0, {"S6X", "Sprite 6 horizontal position (VIC-II)"}},
    {0xD00D, 0, {"S6Y", "Sprite 6 vertical position (VIC-II)"}},
    {0xD00E, 0, {"S7X", "Sprite 7 horizontal position (VIC-II)"}},
    {0xD00F, 0, {"S7Y", "Sprite 7 vertical position (VIC-II)"}},
    {0xD010, 0, {"SXMSB", "Sprite horizontal position bit 8"}},
    {0xD011, 0, {"CR1", "Control 1 - RC8, ECM, BMM, BLNK, RSEL, YSCL"}},
    {0xD012, 0, {"RC", "Raster compare / current raster line (bits 0-7)"}},
    {0xD013, 0, {"LPX", "Light pen X"}},
    {0xD014, 0, {"LPY", "Light pen Y"}},
    {0xD015, 0, {"SE", "Sprite enable bits"}},
    {0xD016, 0, {"CR2", "Control 2 - MCM, CSEL, XSCL"}},
    {0xD017, 0, {"SEXY", "Sprite vertical expansion bits"}},
    {0xD018, 0, {"VS/CB", "Screen and character base (VIC-II addressing)"}},
    {0xD019, 0, {"ISR", "Interrupt status"}},
    {0xD01A, 0, {"IMR", "Interrupt mask"}},
    {0xD01B, 0, {"BSP", "Sprite background priority bits"}},
    {0xD01C, 0, {"SCM", "Sprite multicolour enable bits"}},
    {0xD01D, 0, {"SEXX", "Sprite horizontal expansion bits"}},
    {0xD01E, 0, {"SSC", "Sprite-sprite collision bits"}},
    {0xD01F, 0, {"SBC", "Sprite-background collision bits"}},
    {0xD020, 0, {"BORDERCOL", "Border colour (all 8 bits used on the VIC-III and VIC-IV)"}},
    {0xD021, 0, {"SCREENCOL", "Screen background colour"}},
    {0xD022, 0, {"MC1", "Multicolour 1 (256 colours on the VIC-IV)"}},
    {0xD023, 0, {"MC2", "Multicolour 2"}},
    {0xD024, 0, {"MC3", "Multicolour 3"}},
    {0xD025, 0, {"SPRMC0", "Sprite multicolour 0"}},
    {0xD026, 0, {"SPRMC1", "Sprite multicolour 1"}},
    {0xD027, 0, {"SPR0COL", "Sprite 0 colour"}},
    {0xD028, 0, {"SPR1COL", "Sprite 1 colour"}},
    {0xD029, 0, {"SPR2COL", "Sprite 2 colour"}},
    {0xD02A, 0, {"SPR3COL", "Sprite 3 colour"}},
    {0xD02B, 0, {"SPR4COL", "Sprite 4 colour"}},
    {0xD02C, 0, {"SPR5COL", "Sprite 5 colour"}},
    {0xD02D, 0, {"SPR6COL", "Sprite 6 colour"}},
    {0xD02E, 0, {"SPR7COL", "Sprite 7 colour"}},
    {0xD030, 0, {"C128FAST", "C128 2 MHz select (also ROM banking bits on the VIC-III)"}},
}};

// Begins with $D02F, skips $D030, which belongs to kMegaVic2, and then runs from $D031 to $D047.
// The two tables interleave at this point but share no address, so the order in which the lookup
// tries them does not change its answer.
constexpr std::array<RegisterRow, 24> kMegaVic3{{
    {0xD02F, 0, {"KEY", "Knock register: write $A5,$96 for VIC-III, $47,$53 for VIC-IV registers"}},
    {0xD031, 0, {"VICCTRLB", "Control B - H640, FAST, ATTR, BPM, V400, H1280, MONO, INT"}},
    {0xD032, 0, {"BPEN", "Bitplane enable bits"}},
    {0xD033, 0, {"B0ADODD", "Bitplane 0 address, odd/even lines"}},
    {0xD034, 0, {"B1ADODD", "Bitplane 1 address, odd/even lines"}},
    {0xD035, 0, {"B2ADODD", "Bitplane 2 address, odd/even lines"}},
    {0xD036, 0, {"B3ADODD", "Bitplane 3 address, odd/even lines"}},
    {0xD037, 0, {"B4ADODD", "Bitplane 4 address, odd/even lines"}},
    {0xD038, 0, {"B5ADODD", "Bitplane 5 address, odd/even lines"}},
    {0xD039, 0, {"B6ADODD", "Bitplane 6 address, odd/even lines"}},
    {0xD03A, 0, {"B7ADODD", "Bitplane 7 address, odd/even lines"}},
    {0xD03B, 0, {"BPCOMP", "Complement bitplane flags"}},
    {0xD03C, 0, {"BPX", "Bitplane X"}},
    {0xD03D, 0, {"BPY", "Bitplane Y"}},
    {0xD03E, 0, {"HPOS", "Display horizontal position"}},
    {0xD03F, 0, {"VPOS", "Display vertical position"}},
    {0xD040, 0, {"B0PIX", "Bitplane 0 pixel data (DAT)"}},
    {0xD041, 0, {"B1PIX", "Bitplane 1 pixel data (DAT)"}},
    {0xD042, 0, {"B2PIX", "Bitplane 2 pixel data (DAT)"}},
    {0xD043, 0, {"B3PIX", "Bitplane 3 pixel data (DAT)"}},
    {0xD044, 0, {"B4PIX", "Bitplane 4 pixel data (DAT)"}},
    {0xD045, 0, {"B5PIX", "Bitplane 5 pixel data (DAT)"}},
    {0xD046, 0, {"B6PIX", "Bitplane 6 pixel data (DAT)"}},
    {0xD047, 0, {"B7PIX", "Bitplane 7 pixel data (DAT)"}},
}};

// Runs from $D048 to $D07C with no rows for $D066 and $D067, which is why 53 addresses give 51
// rows. A lookup of either missing address finds nothing. The last address, $D07C, is also the
// upper bound written into mega65_register_at, so a row added beyond it needs that bound raised.
constexpr std::array<RegisterRow, 51> kMegaVic4{{
    {0xD048, 0, {"TBDRPOSLSB", "Top border position, low byte"}},
    {0xD049, 0, {"TBDRPOSMSB", "Top border position, high bits; sprite bitplane enables"}},
    {0xD04A, 0, {"BBDRPOSLSB", "Bottom border position, low byte"}},
    {0xD04B, 0, {"BBDRPOSMSB", "Bottom border position, high bits"}},
    {0xD04C, 0, {"TEXTXPOSLSB", "Character generator horizontal start, low byte"}},
    {0xD04D,
     0,
     {"TEXTXPOSMSB", "Character generator horizontal start, high bits; sprite tile enables"}},
    {0xD04E, 0, {"TEXTYPOSLSB", "Character generator vertical start, low byte"}},
    {0xD04F, 0, {"TEXTYPOSMSB", "Character generator vertical start, high bits"}},
    {0xD050, 0, {"XPOSLSB", "Current horizontal raster position, low byte"}},
    {0xD051, 0, {"XPOSMSB", "Current horizontal raster position, high bits"}},
    {0xD052, 0, {"FNRASTERLSB", "Physical raster line, low byte"}},
    {0xD053, 0, {"FNRASTERMSB", "Physical raster line, high bits"}},
    {0xD054, 0, {"VICCTRLC", "Control C - CHR16, FCLRLO, FCLRHI, SMTH, SPR640, PALEMU, VFAST"}},
    {0xD055, 0, {"SPRHGTEN", "Sprite extended height enable bits"}},
    {0xD056, 0, {"SPRHGHT", "Extended sprite height in rows"}},
    {0xD057, 0, {"SPRX64EN", "Sprite 64-pixel-wide enable bits"}},
    {0xD058, 0, {"LINESTEPLSB", "Bytes per screen row, low byte"}},
    {0xD059, 0, {"LINESTEPMSB", "Bytes per screen row, high byte"}},
    {0xD05A, 0, {"CHRXSCL", "Horizontal character scale"}},
    {0xD05B, 0, {"CHRYSCL", "Vertical character scale"}},
    {0xD05C, 0, {"SDBDRWDLSB", "Side border width, low byte"}},
    {0xD05D,
     0,
     {"SDBDRWDMSB", "Side border width, high bits; hot register and raster delay flags"}},
    {0xD05E, 0, {"CHRCOUNT", "Characters per row, low byte"}},
    {0xD05F, 0, {"SPRXSMSBS", "Sprite horizontal super-MSB bits"}},
    {0xD060, 0, {"SCRNPTR0", "Screen RAM address, bits 0-7"}},
    {0xD061, 0, {"SCRNPTR1", "Screen RAM address, bits 8-15"}},
    {0xD062, 0, {"SCRNPTR2", "Screen RAM address, bits 16-23"}},
    {0xD063, 0, {"SCRNPTR3", "Screen RAM address, bits 24-27; extended character count"}},
    {0xD064, 0, {"COLPTRLSB", "Colour RAM offset, low byte"}},
    {0xD065, 0, {"COLPTRMSB", "Colour RAM offset, high byte"}},
    {0xD068, 0, {"CHARPTR0", "Character set address, bits 0-7"}},
    {0xD069, 0, {"CHARPTR1", "Character set address, bits 8-15"}},
    {0xD06A, 0, {"CHARPTR2", "Character set address, bits 16-23"}},
    {0xD06B, 0, {"SPR16EN", "Sprite 16-colour mode enable bits"}},
    {0xD06C, 0, {"SPRPTRADR0", "Sprite pointer list address, bits 0-7"}},
    {0xD06D, 0, {"SPRPTRADR1", "Sprite pointer list address, bits 8-15"}},
    {0xD06E, 0, {"SPRPTRADR2", "Sprite pointer list address, bits 16-22; 16-bit sprite pointers"}},
    {0xD06F, 0, {"RASLINE0", "First VIC-II raster line; PAL/NTSC select"}},
    {0xD070, 0, {"PALSEL", "Palette bank selection for editing, text, sprites and alternate text"}},
    {0xD071, 0, {"BP16ENS", "Bitplane 16-colour enable bits"}},
    {0xD072, 0, {"SPRYADJ", "Sprite vertical position adjust"}},
    {0xD073, 0, {"ALPHADELAY", "Alpha blend delay; raster line height"}},
    {0xD074, 0, {"SPRENALPHA", "Sprite alpha blend enable bits"}},
    {0xD075, 0, {"SPRALPHAVAL", "Sprite alpha blend value"}},
    {0xD076, 0, {"SPRENV400", "Sprite V400 vertical resolution enable bits"}},
    {0xD077, 0, {"SPRYMSBS", "Sprite vertical position bit 8"}},
    {0xD078, 0, {"SPRYSMSBS", "Sprite vertical position bit 9"}},
    {0xD079, 0, {"RSTCMP", "Raster compare, low byte"}},
    {0xD07A,
     0,
     {"RSTCMPMSB", "Raster compare, high bits; raster interrupt source; sprite pointer mode"}},
    {0xD07B, 0, {"DISPROWS", "Text rows to display"}},
    {0xD07C, 0, {"BITPBANK", "Bitplane bank; sync polarity; debug character bits"}},
}};

// The rows that use the second field: a block has its last address there, inclusive, so $D100 to
// $D1FF is 256 bytes. The page prints both ends, while the lookup compares the first address
// alone.
constexpr std::array<RegisterRow, 3> kPalette{{
    {0xD100, 0xD1FF, {"PALRED", "Palette red components, one byte per colour"}},
    {0xD200, 0xD2FF, {"PALGREEN", "Palette green components, one byte per colour"}},
    {0xD300, 0xD3FF, {"PALBLUE", "Palette blue components, one byte per colour"}},
}};

// Linear search on the first address of a row; the block end is ignored, and null means no match.
// Since the whole table is scanned, the result does not depend on row order, unlike the page
// heading.
const Register* exact(std::span<const RegisterRow> rows, std::uint32_t address) {
  const auto it = std::ranges::find(rows, address, &RegisterRow::address);
  // Points at the register part inside the table row, not at a copy. The span is a mere view
  // passed by value, so the pointer outlives it and stays good as long as the table itself.
  return it == rows.end() ? nullptr : &it->reg;
}

// Answers for base addresses and does not fold the repeated images of a chip back onto them. $D020
// gives the border colour, while $D040 has no row in the four tables and gives null.
const Register* c64_register_at(std::uint32_t address) {
  // The machine's addresses have 16 bits and no row lies higher, so a larger value can be turned
  // away before the tables are scanned.
  if (address > 0xFFFF) return nullptr;
  // The tables are arrays of different sizes and hence different types; converting each one to a
  // span gives the loop a common element type. The spans are temporary, but the pointers returned
  // from the loop refer to the tables behind them.
  for (std::span<const RegisterRow> t :
       {std::span<const RegisterRow>(kVic), std::span<const RegisterRow>(kSid),
        std::span<const RegisterRow>(kCia1), std::span<const RegisterRow>(kCia2)}) {
    if (const Register* r = exact(t, address)) return r;
  }
  return nullptr;
}

// Tries the three video chip generations for $D000 to $D07C and the palette blocks for the rest.
// $D02F misses in kMegaVic2 and is found in kMegaVic3 as KEY. $D400 gives null, because the SID
// has no table for this machine; the page text refers readers to the C64 page for it.
const Register* mega65_register_at(std::uint32_t address) {
  if (address > 0xFFFF) return nullptr;
  // Both bounds are inclusive and match the first row of kMegaVic2 and the last row of kMegaVic4.
  // A register outside them would appear on the page but never be found by this lookup.
  if (address >= 0xD000 && address <= 0xD07C) {
    for (std::span<const RegisterRow> t :
         {std::span<const RegisterRow>(kMegaVic2), std::span<const RegisterRow>(kMegaVic3),
          std::span<const RegisterRow>(kMegaVic4)}) {
      if (const Register* r = exact(t, address)) return r;
    }
    // Reached for holes such as $D066. The palette blocks start at $D100, so searching them for an
    // address in this window could not succeed.
    return nullptr;
  }
  // A palette block answers at its first address only.
  return exact(kPalette, address);
}

// Joins the first and last row's addresses with an en dash. The rows must not be empty, since
// front and back on an empty span are undefined, and they must be sorted by address for the result
// to be the true extent. Gaps inside the range are not shown.
std::string range(std::span<const RegisterRow> rows) {
  return text_util::hex(rows.front().address, 4) + "\u2013" +
         text_util::hex(rows.back().address, 4);
}

// Appends one titled Markdown table to the page under construction. It inherits the rule of range
// that there is at least one row, and it prints a single address per row, so it does not suit the
// palette blocks.
void register_section(std::string& p, std::string_view title, std::span<const RegisterRow> rows) {
  p += "## " + std::string(title) + " (" + range(rows) + ")\n\n";
  p += "| Address | Name | Description |\n|---|---|---|\n";
  for (const RegisterRow& r : rows) {
    // Names and descriptions are inserted as they are; a `|` in one of them would start a new cell
    // and break the row.
    p += "| " + text_util::hex(r.address, 4) + " | " + std::string(r.reg.name) + " | " +
         std::string(r.reg.description) + " |\n";
  }
  // Closes the table with a blank line so that the heading appended next starts cleanly.
  p += "\n";
}

// The prose is fixed text and the tables between are generated, so a change to the rows leaves the
// introduction as it was. Sections follow in address order, from $D000 up to $DD0F.
std::string build_c64_page() {
  std::string p =
      "# C64 Hardware Registers\n\n"
      "The C64's four I/O chips: the VIC-II (video), the SID (sound) and two CIAs (keyboard, "
      "joysticks, serial bus, user port and timers). Addresses are the chips' base locations; "
      "the chips repeat through their I/O areas, but only the base addresses are listed.\n\n"
      "CIA 1 and CIA 2 are the same chip wired differently: CIA 1 raises `IRQ`, CIA 2 raises "
      "`NMI`, and the low two bits of `$DD00` select the VIC-II's 16K bank.\n\n";
  register_section(p, "VIC-II \u2014 video", kVic);
  register_section(p, "SID \u2014 sound", kSid);
  register_section(p, "CIA 1 \u2014 keyboard, joysticks, IRQ timers", kCia1);
  register_section(p, "CIA 2 \u2014 VIC bank, serial bus, user port, NMI", kCia2);
  // The counts 76 and 47 are typed into this text, not computed from the array sizes. Adding or
  // removing a VIC-II or SID row means changing them by hand.
  p += "## Sources\n\n"
       "The *Commodore 64 Programmer's Reference Guide*: Appendix N for the VIC-II, O for the "
       "SID and M for the CIAs. All 76 VIC-II and SID entries are present, and the appendix's "
       "own \"47 control registers\" of the VIC-II matches. This page is generated from the "
       "tables the editor shows on hover.\n";
  return p;
}

// Groups the registers by chip generation rather than in one address list, so that a reader sees
// from the section whether a knock is needed. The knock values appear in the introduction, in two
// headings and in the KEY row; keep those places in step.
std::string build_mega65_page() {
  std::string p =
      "# MEGA65 Hardware Registers\n\n"
      "The MEGA65's video chip carries three generations: the VIC-II, the C65's VIC-III and "
      "the MEGA65's VIC-IV. Each register is filed under the earliest chip that defines it, "
      "because that answers \"must I knock first?\": VIC-III and VIC-IV registers stay hidden "
      "until the `$D02F` KEY register is knocked (`$A5`,`$96` for the VIC-III, "
      "`$47`,`$53` for the VIC-IV). Some registers gained capability later: `$D020` is a "
      "VIC-II register whose upper bits only the later chips use.\n\n";
  register_section(p, "VIC-II \u2014 C64 compatible, no knock needed", kMegaVic2);
  register_section(p, "VIC-III \u2014 C65, after knocking $A5,$96", kMegaVic3);
  register_section(p, "VIC-IV \u2014 MEGA65, after knocking $47,$53", kMegaVic4);
  // The palette gets a table of its own because its rows are blocks: the first column shows both
  // ends, for example from D100 to D1FF, where register_section would print just the start.
  p += "## Palette blocks\n\n| Range | Name | Description |\n|---|---|---|\n";
  for (const RegisterRow& r : kPalette) {
    p += "| " + text_util::hex(r.address, 4) + "\u2013" + text_util::hex(r.last, 4) + " | " +
         std::string(r.reg.name) + " | " + std::string(r.reg.description) + " |\n";
  }
  p += "\n## Sources\n\n"
       "The MEGA65 project's register tables, cross-read against the *MEGA65 Chipset "
       "Reference* (edition `0210345`, chapter 3); the generation split is the sheet's own "
       "`VIC` column. The SID registers are not repeated: the MEGA65's SIDs are "
       "6581-compatible at `$D400`, so the C64 page owns them. This page is generated from the "
       "tables the editor shows on hover.\n";
  return p;
}

// Builds the text on the first call and hands out the same string afterwards. Initialization of a
// local static is thread-safe, and callers may keep the reference while the program runs.
const std::string& c64_page() {
  static const std::string page = build_c64_page();
  return page;
}

const std::string& mega65_page() {
  static const std::string page = build_mega65_page();
  return page;
}

// Language ids in the order in which MachineProfile::languages returns them, so moving an entry
// changes what callers see. An id may serve several machines: `6502-assembly` and `basic` are
// listed for both the C64 and the MEGA65. The spelling must match what lang::by_id knows, because
// an id it cannot find is dropped without a message.
constexpr std::array<std::string_view, 2> kC64Languages{"6502-assembly", "basic"};
constexpr std::array<std::string_view, 4> kMega65Languages{"45gs02-assembly", "6502-assembly",
                                                           "basic-65", "basic"};
constexpr std::array<std::string_view, 2> kAmigaLanguages{"68000-assembly", "c"};

// Pairs a page title with the function that produces the page, not with the text. This keeps the
// table constexpr and delays building the string until the function is called. The outer braces
// belong to std::array and its inner array, the innermost pair to the entry.
constexpr std::array<ReferencePage, 1> kC64Pages{{{"Hardware Registers", c64_page}}};
constexpr std::array<ReferencePage, 1> kMega65Pages{{{"Hardware Registers", mega65_page}}};
constexpr std::array<ReferencePage, 2> kAmigaPages{
    {{"Amiga Custom Chip Registers", amiga_custom_page}, {"Amiga CIA Registers", amiga_cia_page}}};

}  // namespace

// The fields are the id, the display name, the language ids, the register lookup and the pages.
// The C64 and MEGA65 lookups are local to this source, so other code reaches them through these
// rows. To add a machine, write its lists and lookup above, add a row and raise the array size;
// by_id then finds it without further changes.
const std::array<MachineProfile, 3> PROFILES{{
    {"c64", "Commodore 64", kC64Languages, c64_register_at, kC64Pages},
    {"mega65", "MEGA65", kMega65Languages, mega65_register_at, kMega65Pages},
    {"amiga", "Amiga", kAmigaLanguages, amiga_register_at, kAmigaPages},
}};

// Exact, case-sensitive search: `c64` finds the first profile, while `C64` or the display name
// gives null. The pointer refers to an element of PROFILES, so the caller must not delete it and
// may keep it.
const MachineProfile* by_id(std::string_view id) {
  for (const MachineProfile& p : PROFILES) {
    // Comparing the lengths first rejects most ids cheaply; the contents still have to match for
    // ids of equal length.
    if (p.id.size() == id.size() && p.id == id) return &p;
  }
  return nullptr;
}

}  // namespace machine

// Resolves the profile's ids afresh on each call and returns a new vector of pointers, in list
// order. The vector belongs to the caller, but the Language objects it points to do not.
std::vector<const Language*> MachineProfile::languages() const {
  std::vector<const Language*> out;
  for (std::string_view id : language_ids) {
    // An id that resolves to null is left out, so the result holds no null pointers but can be
    // shorter than language_ids. If `basic` were unknown, the C64 would return one language
    // instead of two.
    if (const Language* l = lang::by_id(id)) out.push_back(l);
  }
  return out;
}

}  // namespace vessmer_text
