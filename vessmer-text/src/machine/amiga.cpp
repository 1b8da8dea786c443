// The Amiga's custom-chip and CIA register tables, their lookup and their pages.
#include <algorithm>
#include <array>

#include "vessmer-text/src/machine/machine.hpp"
#include "vessmer-text/src/machine/text_util.hpp"

namespace vessmer_text::machine {
namespace {

// One register per line, so the table reads like the manual's.
// clang-format off
constexpr std::array<CustomChipRow, 218> kCustom{{
    {{"BLTDDAT", "Blitter destination early read (dummy address) \u2014 Agnus, early read"}, "Agnus", 0x000, 3, 1, false, false},
    {{"DMACONR", "DMA control (and blitter status) read \u2014 Agnus/Paula, read-only"}, "Agnus/Paula", 0x002, 0, 1, false, false},
    {{"VPOSR", "Read vertical most significant bit (and frame flop); Agnus ID \u2014 Agnus, read-only"}, "Agnus", 0x004, 0, 1, true, false},
    {{"VHPOSR", "Read vertical and horizontal position of the beam or light pen \u2014 Agnus, read-only"}, "Agnus", 0x006, 0, 1, false, false},
    {{"DSKDATR", "Disk data early read (dummy address for DMA) \u2014 Paula, early read"}, "Paula", 0x008, 3, 1, false, false},
    {{"JOY0DAT", "Joystick/mouse 0 data (vertical, horizontal) \u2014 Denise, read-only"}, "Denise", 0x00A, 0, 1, false, false},
    {{"JOY1DAT", "Joystick/mouse 1 data (vertical, horizontal) \u2014 Denise, read-only"}, "Denise", 0x00C, 0, 1, false, false},
    {{"CLXDAT", "Collision data register (read and clear) \u2014 Denise, read-only"}, "Denise", 0x00E, 0, 1, false, false},
    {{"ADKCONR", "Audio, disk control register read \u2014 Paula, read-only"}, "Paula", 0x010, 0, 1, false, false},
    {{"POT0DAT", "Pot counter pair 0 data (vertical, horizontal) \u2014 Paula, read-only"}, "Paula", 0x012, 0, 1, false, false},
    {{"POT1DAT", "Pot counter pair 1 data (vertical, horizontal) \u2014 Paula, read-only"}, "Paula", 0x014, 0, 1, false, false},
    {{"POTGOR", "Pot port data read (formerly POTINP) \u2014 Paula, read-only"}, "Paula", 0x016, 0, 1, false, false},
    {{"SERDATR", "Serial port data and status read \u2014 Paula, read-only"}, "Paula", 0x018, 0, 1, false, false},
    {{"DSKBYTR", "Disk data byte and status read \u2014 Paula, read-only"}, "Paula", 0x01A, 0, 1, false, false},
    {{"INTENAR", "Interrupt enable bits read \u2014 Paula, read-only"}, "Paula", 0x01C, 0, 1, false, false},
    {{"INTREQR", "Interrupt request bits read \u2014 Paula, read-only"}, "Paula", 0x01E, 0, 1, false, false},
    {{"DSKPTH", "Disk pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x020, 1, 1, false, false},
    {{"DSKPTL", "Disk pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x022, 1, 1, false, false},
    {{"DSKLEN", "Disk length \u2014 Paula, write-only"}, "Paula", 0x024, 1, 1, false, false},
    {{"DSKDAT", "Disk DMA data write \u2014 Paula, write-only"}, "Paula", 0x026, 1, 1, false, false},
    {{"REFPTR", "Refresh pointer \u2014 Agnus, write-only"}, "Agnus", 0x028, 1, 1, false, false},
    {{"VPOSW", "Write vertical most significant bit (and frame flop) \u2014 Agnus, write-only"}, "Agnus", 0x02A, 1, 1, true, false},
    {{"VHPOSW", "Write vertical and horizontal position of the beam \u2014 Agnus, write-only"}, "Agnus", 0x02C, 1, 1, false, false},
    {{"COPCON", "Coprocessor control register (CDANG) \u2014 Agnus, write-only"}, "Agnus", 0x02E, 1, 1, true, false},
    {{"SERDAT", "Serial port data and stop bits write \u2014 Paula, write-only"}, "Paula", 0x030, 1, 1, false, false},
    {{"SERPER", "Serial port period and control \u2014 Paula, write-only"}, "Paula", 0x032, 1, 1, false, false},
    {{"POTGO", "Pot port data write and start \u2014 Paula, write-only"}, "Paula", 0x034, 1, 1, false, false},
    {{"JOYTEST", "Write to all four joystick/mouse counters at once \u2014 Denise, write-only"}, "Denise", 0x036, 1, 1, false, false},
    {{"STREQU", "Strobe for horizontal sync with VB and EQU \u2014 Denise, strobe"}, "Denise", 0x038, 2, 1, false, false},
    {{"STRVBL", "Strobe for horizontal sync with VB (vertical blank) \u2014 Denise, strobe"}, "Denise", 0x03A, 2, 1, false, false},
    {{"STRHOR", "Strobe for horizontal sync \u2014 Denise/Paula, strobe"}, "Denise/Paula", 0x03C, 2, 1, false, false},
    {{"STRLONG", "Strobe for identification of long horizontal line \u2014 Denise, strobe"}, "Denise", 0x03E, 2, 1, false, false},
    {{"BLTCON0", "Blitter control register 0 \u2014 Agnus, write-only"}, "Agnus", 0x040, 1, 2, false, false},
    {{"BLTCON1", "Blitter control register 1 \u2014 Agnus, write-only"}, "Agnus", 0x042, 1, 2, false, false},
    {{"BLTAFWM", "Blitter first word mask for source A \u2014 Agnus, write-only"}, "Agnus", 0x044, 1, 2, false, false},
    {{"BLTALWM", "Blitter last word mask for source A \u2014 Agnus, write-only"}, "Agnus", 0x046, 1, 2, false, false},
    {{"BLTCPTH", "Blitter pointer to source C (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x048, 1, 2, false, false},
    {{"BLTCPTL", "Blitter pointer to source C (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x04A, 1, 2, false, false},
    {{"BLTBPTH", "Blitter pointer to source B (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x04C, 1, 2, false, false},
    {{"BLTBPTL", "Blitter pointer to source B (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x04E, 1, 2, false, false},
    {{"BLTAPTH", "Blitter pointer to source A (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x050, 1, 2, false, false},
    {{"BLTAPTL", "Blitter pointer to source A (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x052, 1, 2, false, false},
    {{"BLTDPTH", "Blitter pointer to destination D (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x054, 1, 2, false, false},
    {{"BLTDPTL", "Blitter pointer to destination D (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x056, 1, 2, false, false},
    {{"BLTSIZE", "Blitter start and size (window width, height) \u2014 Agnus, write-only"}, "Agnus", 0x058, 1, 2, false, false},
    {{"BLTCON0L", "Blitter control 0, lower 8 bits (minterms) \u2014 Agnus, write-only"}, "Agnus", 0x05A, 1, 2, true, false},
    {{"BLTSIZV", "Blitter vertical size (15-bit height) \u2014 Agnus, write-only"}, "Agnus", 0x05C, 1, 2, true, false},
    {{"BLTSIZH", "Blitter horizontal size and start (11-bit width) \u2014 Agnus, write-only"}, "Agnus", 0x05E, 1, 2, true, false},
    {{"BLTCMOD", "Blitter modulo for source C \u2014 Agnus, write-only"}, "Agnus", 0x060, 1, 2, false, false},
    {{"BLTBMOD", "Blitter modulo for source B \u2014 Agnus, write-only"}, "Agnus", 0x062, 1, 2, false, false},
    {{"BLTAMOD", "Blitter modulo for source A \u2014 Agnus, write-only"}, "Agnus", 0x064, 1, 2, false, false},
    {{"BLTDMOD", "Blitter modulo for destination D \u2014 Agnus, write-only"}, "Agnus", 0x066, 1, 2, false, false},
    {{"BLTCDAT", "Blitter source C data register \u2014 Agnus, write-only"}, "Agnus", 0x070, 1, 2, false, false},
    {{"BLTBDAT", "Blitter source B data register \u2014 Agnus, write-only"}, "Agnus", 0x072, 1, 2, false, false},
    {{"BLTADAT", "Blitter source A data register \u2014 Agnus, write-only"}, "Agnus", 0x074, 1, 2, false, false},
    {{"SPRHDAT", "Ext. logic UHRES sprite pointer and data identifier \u2014 Agnus, write-only"}, "Agnus", 0x078, 1, 2, true, false},
    {{"DENISEID", "Chip revision level for Denise and Lisa (video out chip) \u2014 Denise, read-only"}, "Denise", 0x07C, 0, 2, true, true},
    {{"DSKSYNC", "Disk sync pattern register for disk read \u2014 Paula, write-only"}, "Paula", 0x07E, 1, 2, false, false},
    {{"COP1LCH", "Coprocessor first location register (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x080, 1, 0, false, false},
    {{"COP1LCL", "Coprocessor first location register (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x082, 1, 0, false, false},
    {{"COP2LCH", "Coprocessor second location register (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x084, 1, 0, false, false},
    {{"COP2LCL", "Coprocessor second location register (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x086, 1, 0, false, false},
    {{"COPJMP1", "Coprocessor restart at first location \u2014 Agnus, strobe"}, "Agnus", 0x088, 2, 0, false, false},
    {{"COPJMP2", "Coprocessor restart at second location \u2014 Agnus, strobe"}, "Agnus", 0x08A, 2, 0, false, false},
    {{"DIWSTRT", "Display window start (upper left vertical-horizontal position) \u2014 Agnus, write-only"}, "Agnus", 0x08E, 1, 0, true, false},
    {{"DIWSTOP", "Display window stop (lower right vertical-horizontal position) \u2014 Agnus, write-only"}, "Agnus", 0x090, 1, 0, true, false},
    {{"DDFSTRT", "Display bitplane data fetch start (horizontal position) \u2014 Agnus, write-only"}, "Agnus", 0x092, 1, 0, true, true},
    {{"DDFSTOP", "Display bitplane data fetch stop (horizontal position) \u2014 Agnus, write-only"}, "Agnus", 0x094, 1, 0, false, true},
    {{"DMACON", "DMA control write (clear or set) \u2014 Agnus/Denise/Paula, write-only"}, "Agnus/Denise/Paula", 0x096, 1, 0, false, false},
    {{"CLXCON", "Collision control \u2014 Denise, write-only"}, "Denise", 0x098, 1, 0, false, false},
    {{"INTENA", "Interrupt enable bits (clear or set bits) \u2014 Paula, write-only"}, "Paula", 0x09A, 1, 0, false, false},
    {{"INTREQ", "Interrupt request bits (clear or set bits) \u2014 Paula, write-only"}, "Paula", 0x09C, 1, 0, false, false},
    {{"ADKCON", "Audio, disk, UART control \u2014 Paula, write-only"}, "Paula", 0x09E, 1, 0, false, false},
    {{"AUD0LCH", "Audio channel 0 location (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0A0, 1, 0, false, false},
    {{"AUD0LCL", "Audio channel 0 location (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0A2, 1, 0, false, false},
    {{"AUD0LEN", "Audio channel 0 length \u2014 Paula, write-only"}, "Paula", 0x0A4, 1, 0, false, false},
    {{"AUD0PER", "Audio channel 0 period \u2014 Paula, write-only"}, "Paula", 0x0A6, 1, 0, false, false},
    {{"AUD0VOL", "Audio channel 0 volume \u2014 Paula, write-only"}, "Paula", 0x0A8, 1, 0, false, false},
    {{"AUD1LCH", "Audio channel 1 location (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0B0, 1, 0, false, false},
    {{"AUD1LCL", "Audio channel 1 location (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0B2, 1, 0, false, false},
    {{"AUD1LEN", "Audio channel 1 length \u2014 Paula, write-only"}, "Paula", 0x0B4, 1, 0, false, false},
    {{"AUD1PER", "Audio channel 1 period \u2014 Paula, write-only"}, "Paula", 0x0B6, 1, 0, false, false},
    {{"AUD1VOL", "Audio channel 1 volume \u2014 Paula, write-only"}, "Paula", 0x0B8, 1, 0, false, false},
    {{"AUD2LCH", "Audio channel 2 location (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0C0, 1, 0, false, false},
    {{"AUD2LCL", "Audio channel 2 location (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0C2, 1, 0, false, false},
    {{"AUD2LEN", "Audio channel 2 length \u2014 Paula, write-only"}, "Paula", 0x0C4, 1, 0, false, false},
    {{"AUD2PER", "Audio channel 2 period \u2014 Paula, write-only"}, "Paula", 0x0C6, 1, 0, false, false},
    {{"AUD2VOL", "Audio channel 2 volume \u2014 Paula, write-only"}, "Paula", 0x0C8, 1, 0, false, false},
    {{"AUD3LCH", "Audio channel 3 location (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0D0, 1, 0, false, false},
    {{"AUD3LCL", "Audio channel 3 location (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0D2, 1, 0, false, false},
    {{"AUD3LEN", "Audio channel 3 length \u2014 Paula, write-only"}, "Paula", 0x0D4, 1, 0, false, false},
    {{"AUD3PER", "Audio channel 3 period \u2014 Paula, write-only"}, "Paula", 0x0D6, 1, 0, false, false},
    {{"AUD3VOL", "Audio channel 3 volume \u2014 Paula, write-only"}, "Paula", 0x0D8, 1, 0, false, false},
    {{"BPL1PTH", "Bitplane 1 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0E0, 1, 0, false, false},
    {{"BPL1PTL", "Bitplane 1 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0E2, 1, 0, false, false},
    {{"BPL2PTH", "Bitplane 2 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0E4, 1, 0, false, false},
    {{"BPL2PTL", "Bitplane 2 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0E6, 1, 0, false, false},
    {{"BPL3PTH", "Bitplane 3 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0E8, 1, 0, false, false},
    {{"BPL3PTL", "Bitplane 3 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0EA, 1, 0, false, false},
    {{"BPL4PTH", "Bitplane 4 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0EC, 1, 0, false, false},
    {{"BPL4PTL", "Bitplane 4 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0EE, 1, 0, false, false},
    {{"BPL5PTH", "Bitplane 5 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0F0, 1, 0, false, false},
    {{"BPL5PTL", "Bitplane 5 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0F2, 1, 0, false, false},
    {{"BPL6PTH", "Bitplane 6 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0F4, 1, 0, false, false},
    {{"BPL6PTL", "Bitplane 6 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0F6, 1, 0, false, false},
    {{"BPL7PTH", "Bitplane 7 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0F8, 1, 0, false, true},
    {{"BPL7PTL", "Bitplane 7 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0FA, 1, 0, false, true},
    {{"BPL8PTH", "Bitplane 8 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0FC, 1, 0, false, true},
    {{"BPL8PTL", "Bitplane 8 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x0FE, 1, 0, false, true},
    {{"BPLCON0", "Bitplane control register (misc. control bits) \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x100, 1, 0, true, true},
    {{"BPLCON1", "Bitplane control register (scroll value PF1, PF2) \u2014 Denise, write-only"}, "Denise", 0x102, 1, 0, false, true},
    {{"BPLCON2", "Bitplane control register (priority control) \u2014 Denise, write-only"}, "Denise", 0x104, 1, 0, true, true},
    {{"BPLCON3", "Bitplane control register (enhanced features) \u2014 Denise, write-only"}, "Denise", 0x106, 1, 0, true, true},
    {{"BPL1MOD", "Bitplane modulo (odd planes) \u2014 Agnus, write-only"}, "Agnus", 0x108, 1, 0, false, false},
    {{"BPL2MOD", "Bitplane modulo (even planes) \u2014 Agnus, write-only"}, "Agnus", 0x10A, 1, 0, false, false},
    {{"BPLCON4", "Bitplane control register (display masks) \u2014 Denise, write-only"}, "Denise", 0x10C, 1, 0, false, true},
    {{"CLXCON2", "Extended collision control \u2014 Denise, write-only"}, "Denise", 0x10E, 1, 0, false, true},
    {{"BPL1DAT", "Bitplane 1 data (parallel-to-serial convert) \u2014 Denise, write-only"}, "Denise", 0x110, 1, 0, false, false},
    {{"BPL2DAT", "Bitplane 2 data (parallel-to-serial convert) \u2014 Denise, write-only"}, "Denise", 0x112, 1, 0, false, false},
    {{"BPL3DAT", "Bitplane 3 data (parallel-to-serial convert) \u2014 Denise, write-only"}, "Denise", 0x114, 1, 0, false, false},
    {{"BPL4DAT", "Bitplane 4 data (parallel-to-serial convert) \u2014 Denise, write-only"}, "Denise", 0x116, 1, 0, false, false},
    {{"BPL5DAT", "Bitplane 5 data (parallel-to-serial convert) \u2014 Denise, write-only"}, "Denise", 0x118, 1, 0, false, false},
    {{"BPL6DAT", "Bitplane 6 data (parallel-to-serial convert) \u2014 Denise, write-only"}, "Denise", 0x11A, 1, 0, false, false},
    {{"BPL7DAT", "Bitplane 7 data (parallel-to-serial convert) \u2014 Denise, write-only"}, "Denise", 0x11C, 1, 0, false, true},
    {{"BPL8DAT", "Bitplane 8 data (parallel-to-serial convert) \u2014 Denise, write-only"}, "Denise", 0x11E, 1, 0, false, true},
    {{"SPR0PTH", "Sprite 0 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x120, 1, 0, false, false},
    {{"SPR0PTL", "Sprite 0 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x122, 1, 0, false, false},
    {{"SPR1PTH", "Sprite 1 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x124, 1, 0, false, false},
    {{"SPR1PTL", "Sprite 1 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x126, 1, 0, false, false},
    {{"SPR2PTH", "Sprite 2 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x128, 1, 0, false, false},
    {{"SPR2PTL", "Sprite 2 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x12A, 1, 0, false, false},
    {{"SPR3PTH", "Sprite 3 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x12C, 1, 0, false, false},
    {{"SPR3PTL", "Sprite 3 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x12E, 1, 0, false, false},
    {{"SPR4PTH", "Sprite 4 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x130, 1, 0, false, false},
    {{"SPR4PTL", "Sprite 4 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x132, 1, 0, false, false},
    {{"SPR5PTH", "Sprite 5 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x134, 1, 0, false, false},
    {{"SPR5PTL", "Sprite 5 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x136, 1, 0, false, false},
    {{"SPR6PTH", "Sprite 6 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x138, 1, 0, false, false},
    {{"SPR6PTL", "Sprite 6 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x13A, 1, 0, false, false},
    {{"SPR7PTH", "Sprite 7 pointer (high 5 bits) \u2014 Agnus, write-only"}, "Agnus", 0x13C, 1, 0, false, false},
    {{"SPR7PTL", "Sprite 7 pointer (low 15 bits) \u2014 Agnus, write-only"}, "Agnus", 0x13E, 1, 0, false, false},
    {{"SPR0POS", "Sprite 0 vertical-horizontal start position data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x140, 1, 0, false, false},
    {{"SPR0CTL", "Sprite 0 vertical stop position and control data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x142, 1, 0, true, true},
    {{"SPR0DATA", "Sprite 0 image data register A \u2014 Denise, write-only"}, "Denise", 0x144, 1, 0, false, false},
    {{"SPR0DATB", "Sprite 0 image data register B \u2014 Denise, write-only"}, "Denise", 0x146, 1, 0, false, false},
    {{"SPR1POS", "Sprite 1 vertical-horizontal start position data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x148, 1, 0, false, false},
    {{"SPR1CTL", "Sprite 1 vertical stop position and control data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x14A, 1, 0, true, true},
    {{"SPR1DATA", "Sprite 1 image data register A \u2014 Denise, write-only"}, "Denise", 0x14C, 1, 0, false, false},
    {{"SPR1DATB", "Sprite 1 image data register B \u2014 Denise, write-only"}, "Denise", 0x14E, 1, 0, false, false},
    {{"SPR2POS", "Sprite 2 vertical-horizontal start position data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x150, 1, 0, false, false},
    {{"SPR2CTL", "Sprite 2 vertical stop position and control data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x152, 1, 0, true, true},
    {{"SPR2DATA", "Sprite 2 image data register A \u2014 Denise, write-only"}, "Denise", 0x154, 1, 0, false, false},
    {{"SPR2DATB", "Sprite 2 image data register B \u2014 Denise, write-only"}, "Denise", 0x156, 1, 0, false, false},
    {{"SPR3POS", "Sprite 3 vertical-horizontal start position data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x158, 1, 0, false, false},
    {{"SPR3CTL", "Sprite 3 vertical stop position and control data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x15A, 1, 0, true, true},
    {{"SPR3DATA", "Sprite 3 image data register A \u2014 Denise, write-only"}, "Denise", 0x15C, 1, 0, false, false},
    {{"SPR3DATB", "Sprite 3 image data register B \u2014 Denise, write-only"}, "Denise", 0x15E, 1, 0, false, false},
    {{"SPR4POS", "Sprite 4 vertical-horizontal start position data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x160, 1, 0, false, false},
    {{"SPR4CTL", "Sprite 4 vertical stop position and control data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x162, 1, 0, true, true},
    {{"SPR4DATA", "Sprite 4 image data register A \u2014 Denise, write-only"}, "Denise", 0x164, 1, 0, false, false},
    {{"SPR4DATB", "Sprite 4 image data register B \u2014 Denise, write-only"}, "Denise", 0x166, 1, 0, false, false},
    {{"SPR5POS", "Sprite 5 vertical-horizontal start position data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x168, 1, 0, false, false},
    {{"SPR5CTL", "Sprite 5 vertical stop position and control data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x16A, 1, 0, true, true},
    {{"SPR5DATA", "Sprite 5 image data register A \u2014 Denise, write-only"}, "Denise", 0x16C, 1, 0, false, false},
    {{"SPR5DATB", "Sprite 5 image data register B \u2014 Denise, write-only"}, "Denise", 0x16E, 1, 0, false, false},
    {{"SPR6POS", "Sprite 6 vertical-horizontal start position data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x170, 1, 0, false, false},
    {{"SPR6CTL", "Sprite 6 vertical stop position and control data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x172, 1, 0, true, true},
    {{"SPR6DATA", "Sprite 6 image data register A \u2014 Denise, write-only"}, "Denise", 0x174, 1, 0, false, false},
    {{"SPR6DATB", "Sprite 6 image data register B \u2014 Denise, write-only"}, "Denise", 0x176, 1, 0, false, false},
    {{"SPR7POS", "Sprite 7 vertical-horizontal start position data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x178, 1, 0, false, false},
    {{"SPR7CTL", "Sprite 7 vertical stop position and control data \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x17A, 1, 0, true, true},
    {{"SPR7DATA", "Sprite 7 image data register A \u2014 Denise, write-only"}, "Denise", 0x17C, 1, 0, false, false},
    {{"SPR7DATB", "Sprite 7 image data register B \u2014 Denise, write-only"}, "Denise", 0x17E, 1, 0, false, false},
    {{"COLOR00", "Colour table register 0 \u2014 Denise, write-only"}, "Denise", 0x180, 1, 0, false, true},
    {{"COLOR01", "Colour table register 1 \u2014 Denise, write-only"}, "Denise", 0x182, 1, 0, false, true},
    {{"COLOR02", "Colour table register 2 \u2014 Denise, write-only"}, "Denise", 0x184, 1, 0, false, true},
    {{"COLOR03", "Colour table register 3 \u2014 Denise, write-only"}, "Denise", 0x186, 1, 0, false, true},
    {{"COLOR04", "Colour table register 4 \u2014 Denise, write-only"}, "Denise", 0x188, 1, 0, false, true},
    {{"COLOR05", "Colour table register 5 \u2014 Denise, write-only"}, "Denise", 0x18A, 1, 0, false, true},
    {{"COLOR06", "Colour table register 6 \u2014 Denise, write-only"}, "Denise", 0x18C, 1, 0, false, true},
    {{"COLOR07", "Colour table register 7 \u2014 Denise, write-only"}, "Denise", 0x18E, 1, 0, false, true},
    {{"COLOR08", "Colour table register 8 \u2014 Denise, write-only"}, "Denise", 0x190, 1, 0, false, true},
    {{"COLOR09", "Colour table register 9 \u2014 Denise, write-only"}, "Denise", 0x192, 1, 0, false, true},
    {{"COLOR10", "Colour table register 10 \u2014 Denise, write-only"}, "Denise", 0x194, 1, 0, false, true},
    {{"COLOR11", "Colour table register 11 \u2014 Denise, write-only"}, "Denise", 0x196, 1, 0, false, true},
    {{"COLOR12", "Colour table register 12 \u2014 Denise, write-only"}, "Denise", 0x198, 1, 0, false, true},
    {{"COLOR13", "Colour table register 13 \u2014 Denise, write-only"}, "Denise", 0x19A, 1, 0, false, true},
    {{"COLOR14", "Colour table register 14 \u2014 Denise, write-only"}, "Denise", 0x19C, 1, 0, false, true},
    {{"COLOR15", "Colour table register 15 \u2014 Denise, write-only"}, "Denise", 0x19E, 1, 0, false, true},
    {{"COLOR16", "Colour table register 16 \u2014 Denise, write-only"}, "Denise", 0x1A0, 1, 0, false, true},
    {{"COLOR17", "Colour table register 17 \u2014 Denise, write-only"}, "Denise", 0x1A2, 1, 0, false, true},
    {{"COLOR18", "Colour table register 18 \u2014 Denise, write-only"}, "Denise", 0x1A4, 1, 0, false, true},
    {{"COLOR19", "Colour table register 19 \u2014 Denise, write-only"}, "Denise", 0x1A6, 1, 0, false, true},
    {{"COLOR20", "Colour table register 20 \u2014 Denise, write-only"}, "Denise", 0x1A8, 1, 0, false, true},
    {{"COLOR21", "Colour table register 21 \u2014 Denise, write-only"}, "Denise", 0x1AA, 1, 0, false, true},
    {{"COLOR22", "Colour table register 22 \u2014 Denise, write-only"}, "Denise", 0x1AC, 1, 0, false, true},
    {{"COLOR23", "Colour table register 23 \u2014 Denise, write-only"}, "Denise", 0x1AE, 1, 0, false, true},
    {{"COLOR24", "Colour table register 24 \u2014 Denise, write-only"}, "Denise", 0x1B0, 1, 0, false, true},
    {{"COLOR25", "Colour table register 25 \u2014 Denise, write-only"}, "Denise", 0x1B2, 1, 0, false, true},
    {{"COLOR26", "Colour table register 26 \u2014 Denise, write-only"}, "Denise", 0x1B4, 1, 0, false, true},
    {{"COLOR27", "Colour table register 27 \u2014 Denise, write-only"}, "Denise", 0x1B6, 1, 0, false, true},
    {{"COLOR28", "Colour table register 28 \u2014 Denise, write-only"}, "Denise", 0x1B8, 1, 0, false, true},
    {{"COLOR29", "Colour table register 29 \u2014 Denise, write-only"}, "Denise", 0x1BA, 1, 0, false, true},
    {{"COLOR30", "Colour table register 30 \u2014 Denise, write-only"}, "Denise", 0x1BC, 1, 0, false, true},
    {{"COLOR31", "Colour table register 31 \u2014 Denise, write-only"}, "Denise", 0x1BE, 1, 0, false, true},
    {{"HTOTAL", "Highest number count, horizontal line (VARBEAMEN = 1) \u2014 Agnus, write-only"}, "Agnus", 0x1C0, 1, 0, true, false},
    {{"HSSTOP", "Horizontal line position for HSYNC stop \u2014 Agnus, write-only"}, "Agnus", 0x1C2, 1, 0, true, false},
    {{"HBSTRT", "Horizontal line position for HBLANK start \u2014 Agnus, write-only"}, "Agnus", 0x1C4, 1, 0, true, false},
    {{"HBSTOP", "Horizontal line position for HBLANK stop \u2014 Agnus, write-only"}, "Agnus", 0x1C6, 1, 0, true, false},
    {{"VTOTAL", "Highest numbered vertical line (VARBEAMEN = 1) \u2014 Agnus, write-only"}, "Agnus", 0x1C8, 1, 0, true, false},
    {{"VSSTOP", "Vertical line position for VSYNC stop \u2014 Agnus, write-only"}, "Agnus", 0x1CA, 1, 0, true, false},
    {{"VBSTRT", "Vertical line for VBLANK start \u2014 Agnus, write-only"}, "Agnus", 0x1CC, 1, 0, true, false},
    {{"VBSTOP", "Vertical line for VBLANK stop \u2014 Agnus, write-only"}, "Agnus", 0x1CE, 1, 0, true, false},
    {{"BEAMCON0", "Beam counter control register (SHRES, UHRES, PAL) \u2014 Agnus, write-only"}, "Agnus", 0x1DC, 1, 0, true, true},
    {{"HSSTRT", "Horizontal sync start (VARHSY) \u2014 Agnus, write-only"}, "Agnus", 0x1DE, 1, 0, true, false},
    {{"VSSTRT", "Vertical sync start (VARVSY) \u2014 Agnus, write-only"}, "Agnus", 0x1E0, 1, 0, true, false},
    {{"DIWHIGH", "Display window upper bits for start and stop \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x1E4, 1, 0, true, true},
    {{"FMODE", "Fetch mode register (bitplane and sprite fetch width) \u2014 Agnus/Denise, write-only"}, "Agnus/Denise", 0x1FC, 1, 0, false, true},
}};

// Rows stand in address order, which puts CIA-B before CIA-A. Within a chip the address is the
// base plus the index times $100: CIA-B's control register B is $BFD000 + 15 * $100 = $BFDF00, and
// CIA-A's is $BFE001 + 15 * $100 = $BFEF01. Index 11 is left out for both chips, so the index has
// to be stored and can't be taken from the row's place in the array. Where a port's description
// lists its lines, they run from bit 7 down to bit 0, so /FIR1 is bit 7 and /FIR0 is bit 6 of
// $BFE001.
constexpr std::array<CiaRow, 30> kCia{{
    {{"CIAB PRA", "Port A — /DTR /RTS /CD /CTS /DSR SEL POUT BUSY \u2014 CIA-B, read/write"}, 0xBFD000, 0},
    {{"CIAB PRB", "Port B — /MTR /SEL3 /SEL2 /SEL1 /SEL0 /SIDE DIR /STEP \u2014 CIA-B, read/write"}, 0xBFD100, 1},
    {{"CIAB DDRA", "Data direction of port A \u2014 CIA-B, read/write"}, 0xBFD200, 2},
    {{"CIAB DDRB", "Data direction of port B \u2014 CIA-B, read/write"}, 0xBFD300, 3},
    {{"CIAB TALO", "Timer A, low byte \u2014 CIA-B, read/write"}, 0xBFD400, 4},
    {{"CIAB TAHI", "Timer A, high byte \u2014 CIA-B, read/write"}, 0xBFD500, 5},
    {{"CIAB TBLO", "Timer B, low byte \u2014 CIA-B, read/write"}, 0xBFD600, 6},
    {{"CIAB TBHI", "Timer B, high byte \u2014 CIA-B, read/write"}, 0xBFD700, 7},
    {{"CIAB TODLO", "Event counter (horizontal sync), bits 7-0 \u2014 CIA-B, read/write"}, 0xBFD800, 8},
    {{"CIAB TODMID", "Event counter (horizontal sync), bits 15-8 \u2014 CIA-B, read/write"}, 0xBFD900, 9},
    {{"CIAB TODHI", "Event counter (horizontal sync), bits 23-16 \u2014 CIA-B, read/write"}, 0xBFDA00, 10},
    {{"CIAB SDR", "Serial data register \u2014 CIA-B, read/write"}, 0xBFDC00, 12},
    {{"CIAB ICR", "Interrupt control register \u2014 CIA-B, read/write"}, 0xBFDD00, 13},
    {{"CIAB CRA", "Control register A \u2014 CIA-B, read/write"}, 0xBFDE00, 14},
    {{"CIAB CRB", "Control register B \u2014 CIA-B, read/write"}, 0xBFDF00, 15},
    {{"CIAA PRA", "Port A — /FIR1 /FIR0 /RDY /TK0 /WPRO /CHNG /LED OVL \u2014 CIA-A, read/write"}, 0xBFE001, 0},
    {{"CIAA PRB", "Port B — parallel port data \u2014 CIA-A, read/write"}, 0xBFE101, 1},
    {{"CIAA DDRA", "Data direction of port A \u2014 CIA-A, read/write"}, 0xBFE201, 2},
    {{"CIAA DDRB", "Data direction of port B \u2014 CIA-A, read/write"}, 0xBFE301, 3},
    {{"CIAA TALO", "Timer A, low byte \u2014 CIA-A, read/write"}, 0xBFE401, 4},
    {{"CIAA TAHI", "Timer A, high byte \u2014 CIA-A, read/write"}, 0xBFE501, 5},
    {{"CIAA TBLO", "Timer B, low byte \u2014 CIA-A, read/write"}, 0xBFE601, 6},
    {{"CIAA TBHI", "Timer B, high byte \u2014 CIA-A, read/write"}, 0xBFE701, 7},
    {{"CIAA TODLO", "Event counter (vertical blank), bits 7-0 \u2014 CIA-A, read/write"}, 0xBFE801, 8},
    {{"CIAA TODMID", "Event counter (vertical blank), bits 15-8 \u2014 CIA-A, read/write"}, 0xBFE901, 9},
    {{"CIAA TODHI", "Event counter (vertical blank), bits 23-16 \u2014 CIA-A, read/write"}, 0xBFEA01, 10},
    {{"CIAA SDR", "Serial data register (keyboard) \u2014 CIA-A, read/write"}, 0xBFEC01, 12},
    {{"CIAA ICR", "Interrupt control register \u2014 CIA-A, read/write"}, 0xBFED01, 13},
    {{"CIAA CRA", "Control register A \u2014 CIA-A, read/write"}, 0xBFEE01, 14},
    {{"CIAA CRB", "Control register B \u2014 CIA-A, read/write"}, 0xBFEF01, 15},
}};

// clang-format on

static_assert(std::ranges::is_sorted(kCustom, {}, &CustomChipRow::offset));
// Both tables must be sorted because amiga_register_at searches them by bisection, and a row out
// of place could hide itself or its neighbours. The check also catches a row deleted without
// lowering the array's size: the array would then end in a zeroed row, whose address 0 sorts below
// the row before it. Equal addresses do pass the check, and the lookup would then return the first
// of the two, so a new row needs an address of its own.
static_assert(std::ranges::is_sorted(kCia, {}, &CiaRow::address));

// Indexed directly by a row's access value, so the order of the strings is part of the table's
// format: 0 is read, 1 write, 2 strobe and 3 early read. DMACONR carries 0 and prints "R", COPJMP1
// carries 2 and prints "S", BLTDDAT carries 3 and prints "ER". The indexing has no bounds check,
// so a new access value needs a string here first.
constexpr std::array<std::string_view, 4> kAccess{"R", "W", "S", "ER"};
// Indexed by a row's copper value, under the same rule as kAccess. In the table the value goes
// with the offset: rows below $040 carry 1 and print "no", rows from $040 up to $07E carry 2 and
// print "COPCON", and rows from $080 on carry 0 and print "yes". Note that 0 means allowed, so a
// row whose value is left at zero reads as writable by the Copper.
constexpr std::array<std::string_view, 3> kCopper{"yes", "no", "COPCON"};

// Builds the whole Markdown page in one string: fixed introduction, a heading with figures taken
// from kCustom, one table line for each row, and fixed closing text. Names, offsets and flags come
// from the same rows that amiga_register_at hands out, so an edit to a row shows up in both
// places. It is expensive next to a lookup, and its one caller, amiga_custom_page, keeps the
// result.
std::string build_custom_page() {
  // The pointer to a bool member serves as the predicate, so this counts the rows whose ecs flag
  // is set. The two counts overlap: a row such as BPLCON0, with both flags set, is in each of
  // them, so their sum is not the number of marked registers and must not be presented as such.
  const auto ecs = std::ranges::count_if(kCustom, &CustomChipRow::ecs);
  const auto aga = std::ranges::count_if(kCustom, &CustomChipRow::aga);
  // This text is fixed and does not follow the table. It explains the values printed further down:
  // "always, never, or only with the danger bit" describes the three kCopper strings in their
  // order, and the ECS and AGA notes describe the marks added to the Function column. Changing
  // those strings, or the meaning of a flag, calls for a change here too. The example can be
  // checked against the table: $096 + $DFF000 = $DFF096, the row of DMACON.
  std::string p =
      "# Amiga Custom Chip Registers\n\n"
      "Agnus, Denise and Paula share one block of word registers, documented as chip-relative "
      "offsets:\n\n```\n680x0 address = (chip address) + $DFF000\n```\n\n"
      "so `DMACON` at `$096` is `$DFF096`.\n\n"
      "Registers are either read-only or write-only: `DMACON` and `DMACONR` are different "
      "registers two bytes apart. Reading a write-only register or writing a read-only one does "
      "nothing useful.\n\n"
      "The Copper column says whether the Copper may write the register: always, never, or only "
      "with the danger bit of `COPCON` set. ECS marks a register the Enhanced Chip Set changed, "
      "not an ECS-only register; AGA marks registers the AA chipset introduced or extended, and "
      "the chip column keeps the OCS names. The registers form one table in address order "
      "because the chips interleave.\n\n";
  // The heading's figures are computed, so adding or removing a row keeps them right without an
  // edit here. Taking the first and last row as the lowest and highest offset works only because
  // the table is sorted; today that gives $000 and $1FC. The second offset is that of the last
  // register listed, not the end of the chips' address block.
  p += "## Registers (" + std::to_string(kCustom.size()) + " entries, " +
       text_util::hex(kCustom.front().offset, 3) + "\u2013" +
       text_util::hex(kCustom.back().offset, 3) + ", " + std::to_string(ecs) + " changed by ECS, " +
       std::to_string(aga) + " AGA)\n\n";
  // Seven columns, and the separator line must have the same number of cells as the header for
  // Markdown to see a table. The loop below emits its cells in this very order, so a column added,
  // dropped or moved has to change in the header, the separator and the loop together.
  p += "| 680x0 | Chip | Name | R/W | Chips | Copper | Function |\n|---|---|---|---|---|---|---|\n";
  // Rows come out in table order, which is address order. Registers of different chips are
  // therefore mixed, and the Chips column is what tells them apart.
  for (const CustomChipRow& r : kCustom) {
    // Kept in a variable since the row shows it twice, once as the chip-relative offset and once
    // as the tail of the full address. The three digits matter for the second use: $DFF needs
    // exactly three more to make a six-digit address.
    const std::string off = text_util::hex(r.offset, 3);
    // The case with both flags has to come first; if ecs alone were tested before it, a row with
    // both would lose its AGA mark. BPLCON0 gets "(ECS, AGA)", COPCON gets "(ECS)", COLOR00 gets
    // "(AGA)" and DMACON gets nothing. Each mark starts with a space because it is appended
    // straight to the function text, and the empty string leaves that text as it is.
    std::string mark = r.ecs && r.aga ? " *(ECS, AGA)*"
                       : r.ecs        ? " *(ECS)*"
                       : r.aga        ? " *(AGA)*"
                                      : "";
    // substr(1) drops the leading "$" of the offset so that it can follow the "$DFF" prefix:
    // "$096" becomes "$DFF096". The string views are wrapped in std::string because operator+ does
    // not join a string and a view here. The descriptions repeat the chip and the access after
    // their last dash, which the table already shows in columns of their own, hence the call to
    // before_dash. A "|" inside a name or description would split the cell, so the rows must not
    // contain one.
    p += "| $DFF" + off.substr(1) + " | " + off + " | " + std::string(r.reg.name) + " | " +
         std::string(kAccess[r.access]) + " | " + std::string(r.chips) + " | " +
         std::string(kCopper[r.copper]) + " | " +
         std::string(text_util::before_dash(r.reg.description)) + mark + " |\n";
  }
  // The numbers in this paragraph are typed by hand and speak of a comparison of sources, unlike
  // the count in the heading, which comes from the table. Adding a row changes the heading but not
  // these figures. The blank line at the start is needed to end the Markdown table; without it the
  // heading would directly follow the last row.
  p += "\n## Sources\n\n"
       "The *Amiga Hardware Reference Manual*, 3rd edition, Appendix B, as published with the "
       "Amiga Developer CD 2.1, cross-checked against a scan of the printed manual (180 names in "
       "both; eight disagreements were corrupted hex digits, refuted by the fixed strides of the "
       "register families). AGA rows come from the AA chipset documentation, cross-checked "
       "against an emulator's register table. This page is generated from the table the editor "
       "shows on hover.\n";
  return p;
}

// Works like build_custom_page, on kCia and with a simpler table: there are no chip, access or
// Copper columns because each name starts with CIAA or CIAB and each description gives the access
// as read/write. Its one caller, amiga_cia_page, keeps the result.
std::string build_cia_page() {
  // Fixed text again, and it leans on facts held in kCia: the two base addresses, the spacing of
  // $100 and the bit order of port A. The fire button example matches the CIAA PRA row, where
  // /FIR1 and /FIR0 are listed first and so are bits 7 and 6. It speaks of sixteen registers a
  // chip while the table holds fifteen for each; the closing text explains the one left out.
  std::string p =
      "# Amiga CIA Registers\n\n"
      "Two 8520 CIAs handle the keyboard, the disk drive control lines, the parallel and "
      "serial handshake lines, the fire buttons and the power LED. Each has sixteen byte "
      "registers spaced `$100` apart.\n\n"
      "CIA-A sits on the odd bytes from `$BFE001`, CIA-B on the even bytes from `$BFD000`.\n\n"
      "Active-low bits are marked with \"/\": a pressed fire button reads 0 in `$BFE001` bit 6 "
      "or 7. CIA-A raises INT2, CIA-B INT6. The timers count at the E clock (.709379 MHz PAL, "
      ".715909 MHz NTSC).\n\n";
  // Front and back are again the lowest and highest address thanks to the sort order. The range
  // runs from $BFD000, the first row of CIA-B, to $BFEF01, the last row of CIA-A, and so spans
  // both chips. Six digits are asked for because these rows hold full addresses, where the custom
  // chip rows hold offsets.
  p += "## Registers (" + std::to_string(kCia.size()) + " entries, " +
       text_util::hex(kCia.front().address, 6) + "\u2013" + text_util::hex(kCia.back().address, 6) +
       ")\n\n";
  // Four columns, which the loop must fill in the same order, as on the custom chip page.
  p += "| 680x0 | Reg | Name | Function |\n|---|---|---|---|\n";
  // All of CIA-B is printed before CIA-A, following the table and not the order in which the
  // introduction names the chips.
  for (const CiaRow& r : kCia) {
    // A single digit is enough for the register number because the index never exceeds 15: 12
    // prints as C and 15 as F. The address is used as stored, with no prefix to add, so nothing
    // has to be cut from it as on the other page.
    p += "| " + text_util::hex(r.address, 6) + " | " + text_util::hex(r.index, 1) + " | " +
         std::string(r.reg.name) + " | " + std::string(text_util::before_dash(r.reg.description)) +
         " |\n";
  }
  // The note on register $B accounts for the jump from index 10 to 12 in both halves of the table.
  // Should rows for index 11 be added, this sentence has to go, and the array size of 30 has to
  // grow with them.
  p += "\n## Sources\n\n"
       "The same manual's Appendix F (8520 CIAs) and its CIAA and CIAB address maps. Register "
       "`$B` of each chip is not used there and is left out. This page is generated from the "
       "table the editor shows on hover.\n";
  return p;
}

}  // namespace

// The span views the constant array itself and copies nothing. The array has static storage, so
// the span and the rows it refers to stay valid for the whole run of the program. Callers get the
// rows in ascending offset order and may search them by bisection as amiga_register_at does. The
// offsets are relative to $DFF000, not full addresses.
std::span<const CustomChipRow> amiga_custom_chips() {
  return kCustom;
}
// Also a view of static data, here in ascending order of full address with both chips in one
// sequence. A row's place in the span is not its register number: CIAB SDR is the twelfth row, at
// position 11, but has index 12.
std::span<const CiaRow> amiga_cias() {
  return kCia;
}

// Finds the register at one exact full address, or returns null when no row has it. The custom
// chips and the CIAs are searched in separate tables because one stores offsets and the other
// addresses. The result points into a constant table, so it stays valid and the caller must not
// free it. Matching is exact: an odd address inside a custom chip register, such as $DFF097, finds
// nothing, and a bare offset such as $096 is looked up among the CIAs and finds nothing either.
const Register* amiga_register_at(std::uint32_t address) {
  // The whole 4 KB block is claimed for the custom chips, though the last row sits at $1FC. An
  // address such as $DFF400 therefore ends in this branch with null and never reaches the CIA
  // search, which holds no address in this block anyway.
  if (address >= 0xDFF000 && address <= 0xDFFFFF) {
    // The range test above guarantees that this unsigned subtraction can't wrap. $DFF180 gives
    // $180, the offset of COLOR00.
    const auto offset = address - 0xDFF000;
    // The row's offset is the projection, so the search compares plain numbers and needs no dummy
    // row as its key. It yields the first row whose offset is not below the one sought, which for
    // a gap in the table is simply the next register up.
    const auto it = std::ranges::lower_bound(kCustom, offset, {}, &CustomChipRow::offset);
    // Both tests are needed, in this order. Past $1FC the search gives end(), which must not be
    // dereferenced. In a gap it gives a neighbour: offset $068 lands on BLTCDAT at $070, and only
    // the comparison keeps that from being reported as a hit.
    return it != kCustom.end() && it->offset == offset ? &it->reg : nullptr;
  }
  // Any address outside the custom chip block comes here, including ones far from either CIA; the
  // exact comparison below turns those away. For $BFE001 the search stops at CIAA PRA. For $BFE000
  // it stops at the same row, but the addresses differ and the answer is null. Addresses are
  // compared whole, so other addresses at which the hardware might answer for the same register
  // are not recognised.
  const auto it = std::ranges::lower_bound(kCia, address, {}, &CiaRow::address);
  return it != kCia.end() && it->address == address ? &it->reg : nullptr;
}

// Returns a reference to one shared string, so callers can keep the reference and pay nothing for
// repeated calls. Since the page can't change after it is built, it reflects the constant tables
// only and takes no settings into account.
const std::string& amiga_custom_page() {
  // The page is built on the first call, so a program that never asks for it does no work. C++
  // guarantees that the initialisation of a local static runs once even when several threads
  // arrive together; the others wait for it to finish. If building throws, for instance for want
  // of memory, the static stays uninitialised and the next call tries again.
  static const std::string page = build_custom_page();
  return page;
}

// Follows the same pattern as amiga_custom_page with a static of its own, so asking for one page
// does not build the other.
const std::string& amiga_cia_page() {
  // Building this late also avoids any dependence on the order in which global objects are set up:
  // the tables are compile-time constants and are ready even if the first call comes from another
  // object's constructor.
  static const std::string page = build_cia_page();
  return page;
}

}  // namespace vessmer_text::machine
