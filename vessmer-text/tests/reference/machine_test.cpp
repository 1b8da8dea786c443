/*
 * Checks the machine profiles and what hangs off them: languages, register lookup by address, and
 * reference pages. A profile is fetched by its exact id and then asked for a register or a page,
 * so the same address can give different answers on different machines. The Amiga tables are also
 * tested directly, because their row counts and address rules carry over to the pages. Page tests
 * compare headings, row counts and a few complete rows, so a change in a register table usually
 * needs new numbers here as well.
 */
#include "vessmer-text/src/machine/machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vessmer_text::machine {
namespace machine_test {

// Returns the matching lines in page order, without their newlines. Nothing is added for the end
// of a text that closes with a newline.
std::vector<std::string> lines_starting(const std::string& text, std::string_view prefix) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    if (line.starts_with(prefix)) out.push_back(std::move(line));
    at = end + 1;
  }
  return out;
}

TEST(Machines, Profiles) {
  // Compares addresses, which pins both the place of amiga in PROFILES and that the lookup returns
  // the stored profile.
  EXPECT_EQ(by_id("amiga"), &PROFILES[2]);
  EXPECT_EQ(by_id("c64")->display_name, "Commodore 64");
  // Ids match exactly: another case, an inner blank or hyphen, a trailing blank and the empty
  // string all find nothing.
  for (const char* id : {"Amiga", "C64", "mega 65", "mega-65", "mega65 ", ""}) {
    EXPECT_EQ(by_id(id), nullptr) << id;
  }
  const auto langs = by_id("mega65")->languages();
  // Fatal, because the next lines index the list. Its order counts too: the first and last
  // languages are pinned.
  ASSERT_EQ(langs.size(), 4u);
  EXPECT_EQ(langs[0]->id, "45gs02-assembly");
  EXPECT_EQ(langs[3]->id, "basic");
  EXPECT_EQ(by_id("amiga")->reference_pages[1].title, "Amiga CIA Registers");
}

TEST(Machines, RegisterAt) {
  struct Case {
    const char* machine;
    std::uint32_t address;
    std::optional<std::string_view> name;
  };
  // Most cases sit at the edge of a range. On the c64, $D02E is the last video register and $D040,
  // a mirror in hardware, finds nothing. $1D000 would become $D000 if cut to 16 bits, so the whole
  // address has to be compared. On the mega65, $D100 answers for a palette block but $D101 does
  // not. On the Amiga, the odd byte $DFF097 and the bare offset $096 find nothing.
  const Case cases[] = {
      {"c64", 0xD000, "M0X"},
      {"c64", 0xD02E, "M7C"},
      {"c64", 0xD02F, std::nullopt},
      {"c64", 0xD040, std::nullopt},
      {"c64", 0x1D000, std::nullopt},
      {"c64", 0xD41C, "ENV3"},
      {"c64", 0xDC00, "PRA"},
      {"c64", 0xDD0F, "CRB"},
      {"c64", 0xDE00, std::nullopt},
      {"mega65", 0xD000, "S0X"},
      {"mega65", 0xD02F, "KEY"},
      {"mega65", 0xD030, "C128FAST"},
      {"mega65", 0xD066, std::nullopt},
      {"mega65", 0xD067, std::nullopt},
      {"mega65", 0xD07C, "BITPBANK"},
      {"mega65", 0xD07D, std::nullopt},
      {"mega65", 0xD100, "PALRED"},
      {"mega65", 0xD101, std::nullopt},
      {"mega65", 0xD300, "PALBLUE"},
      {"mega65", 0x1D000, std::nullopt},
      {"mega65", 0xD400, std::nullopt},
      {"amiga", 0xDFF096, "DMACON"},
      {"amiga", 0xDFF097, std::nullopt},
      {"amiga", 0xDFF002, "DMACONR"},
      {"amiga", 0xDFF1FC, "FMODE"},
      {"amiga", 0xDFF1F0, std::nullopt},
      {"amiga", 0xBFE001, "CIAA PRA"},
      {"amiga", 0xBFE000, std::nullopt},
      {"amiga", 0xBFEB01, std::nullopt},
      {"amiga", 0xBFD000, "CIAB PRA"},
      {"amiga", 0xBFEF01, "CIAA CRB"},
      {"amiga", 0x096, std::nullopt},
  };
  for (const auto& c : cases) {
    const Register* r = by_id(c.machine)->register_at(c.address);
    // Fatal on a mismatch, so when r is set below, the case is known to hold a name.
    ASSERT_EQ(r != nullptr, c.name.has_value()) << c.machine << " " << std::hex << c.address;
    if (r) {
      EXPECT_EQ(r->name, *c.name) << c.machine << " " << std::hex << c.address;
    }
  }
  // The same address is read on two machines, and each has to give its own wording.
  EXPECT_EQ(by_id("c64")->register_at(0xD000)->description, "Sprite 0 X-position (bits 0-7)");
  EXPECT_EQ(by_id("c64")->register_at(0xDD00)->description,
            "Data port A - VIC-II 16K bank select in bits 0-1, serial bus, RS-232");
  EXPECT_EQ(by_id("mega65")->register_at(0xD000)->description,
            "Sprite 0 horizontal position (VIC-II)");
}

TEST(Machines, AmigaTables) {
  const auto rows = amiga_custom_chips();
  ASSERT_EQ(rows.size(), 218u);
  auto count = [&](auto pred) { return std::ranges::count_if(rows, pred); };
  // The four access counts add up to the table size, 15 + 195 + 6 + 2 = 218, so no row has a code
  // outside 0 to 3.
  EXPECT_EQ(count([](const auto& r) { return r.access == 0; }), 15);
  EXPECT_EQ(count([](const auto& r) { return r.access == 1; }), 195);
  EXPECT_EQ(count([](const auto& r) { return r.access == 2; }), 6);
  EXPECT_EQ(count([](const auto& r) { return r.access == 3; }), 2);
  EXPECT_EQ(count([](const auto& r) { return r.copper == 1; }), 32);
  EXPECT_EQ(count([](const auto& r) { return r.copper == 2; }), 26);
  for (const auto& r : rows) {
    // Offsets are even because the chip registers are 16 bits wide. The highest, $1FC, is FMODE at
    // $DFF1FC.
    EXPECT_EQ(r.offset % 2, 0) << r.reg.name;
    EXPECT_LE(r.offset, 0x1FC) << r.reg.name;
  }
  // Searches by the offset member through a projection, so no lambda is needed.
  const auto dmaconr = std::ranges::find(rows, std::uint16_t{0x002}, &CustomChipRow::offset);
  EXPECT_EQ(dmaconr->chips, "Agnus/Paula");
  EXPECT_EQ(dmaconr->access, 0);
  EXPECT_EQ(dmaconr->copper, 1);
  const auto cias = amiga_cias();
  // Two chips with sixteen indexes each, less the unused 0xB, make 30 rows.
  ASSERT_EQ(cias.size(), 30u);
  for (const auto& r : cias) {
    EXPECT_NE(r.index, 0xBu);
    // The chip name picks the base, odd for CIAA and even for CIAB, and each index adds $100. CIAA
    // with index 0xF gives $BFE001 + $F00 = $BFEF01.
    EXPECT_EQ(r.address,
              (r.reg.name.starts_with("CIAA") ? 0xBFE001u : 0xBFD000u) + 0x100 * r.index);
  }
}

TEST(Machines, Pages) {
  struct Case {
    const char* machine;
    std::size_t page;
    const char* first_line;
    std::vector<std::string> headings;
    std::size_t rows;  // table rows without header rows
  };
  // Row totals follow from the address ranges. On the c64, $D000 to $D02E is 47 rows, $D400 to
  // $D41C is 29 and each CIA has 16, which gives 108. The ranges and counts in the headings are
  // compared as text, so they must change along with the tables.
  const Case cases[] = {
      {"c64",
       0,
       "# C64 Hardware Registers",
       {"## VIC-II \u2014 video ($D000\u2013$D02E)", "## SID \u2014 sound ($D400\u2013$D41C)",
        "## CIA 1 \u2014 keyboard, joysticks, IRQ timers ($DC00\u2013$DC0F)",
        "## CIA 2 \u2014 VIC bank, serial bus, user port, NMI ($DD00\u2013$DD0F)", "## Sources"},
       108},
      {"mega65",
       0,
       "# MEGA65 Hardware Registers",
       {"## VIC-II \u2014 C64 compatible, no knock needed ($D000\u2013$D030)",
        "## VIC-III \u2014 C65, after knocking $A5,$96 ($D02F\u2013$D047)",
        "## VIC-IV \u2014 MEGA65, after knocking $47,$53 ($D048\u2013$D07C)", "## Palette blocks",
        "## Sources"},
       126},
      {"amiga",
       0,
       "# Amiga Custom Chip Registers",
       {"## Registers (218 entries, $000\u2013$1FC, 34 changed by ECS, 58 AGA)", "## Sources"},
       218},
      {"amiga",
       1,
       "# Amiga CIA Registers",
       {"## Registers (30 entries, $BFD000\u2013$BFEF01)", "## Sources"},
       30},
  };
  for (const auto& c : cases) {
    const auto& page = by_id(c.machine)->reference_pages[c.page];
    const std::string& text = page.text();
    EXPECT_EQ(&page.text(), &text) << "built once";
    EXPECT_TRUE(text.starts_with(std::string(c.first_line) + "\n")) << c.first_line;
    // Compares the whole list, so an added, missing or moved section fails. The title has a single
    // # and is not picked up.
    EXPECT_EQ(lines_starting(text, "## "), c.headings) << c.first_line;
    const auto rows = lines_starting(text, "| ");
    // Header rows start with the same "| " as data rows, so they are told apart by the title of
    // their first column. A table with another first title would need adding here.
    const auto headers = std::ranges::count_if(rows, [](const std::string& l) {
      return l.starts_with("| Address") || l.starts_with("| Range") || l.starts_with("| 680x0");
    });
    // count_if gives a signed count, while size is unsigned.
    EXPECT_EQ(rows.size() - static_cast<std::size_t>(headers), c.rows) << c.first_line;
  }
  const std::string& c64 = by_id("c64")->reference_pages[0].text();
  EXPECT_NE(c64.find("| $D000 | M0X | Sprite 0 X-position (bits 0-7) |\n"), std::string::npos);
  const std::string& mega = by_id("mega65")->reference_pages[0].text();
  // A palette block takes one row for its whole range, although register_at answers just for its
  // first address.
  EXPECT_NE(mega.find("| $D100\u2013$D1FF | PALRED | "), std::string::npos);
  const std::string& custom = amiga_custom_page();
  EXPECT_NE(custom.find("| $DFF002 | $002 | DMACONR | R | Agnus/Paula | no | "), std::string::npos);
  EXPECT_NE(custom.find(" *(AGA)* |\n"), std::string::npos);
  // The prefix has to match a single row, which then must end with the AGA note.
  const auto fmode = lines_starting(custom, "| $DFF1FC");
  ASSERT_EQ(fmode.size(), 1u);
  EXPECT_TRUE(fmode[0].ends_with(" *(AGA)* |")) << fmode[0];
  EXPECT_TRUE(lines_starting(custom, "| $DFF100")[0].ends_with(" *(ECS, AGA)* |"));
  const std::string& cia = amiga_cia_page();
  EXPECT_NE(cia.find("| $BFE001 | $0 | CIAA PRA | Port A |\n"), std::string::npos);
  EXPECT_NE(cia.find("| $BFD100 | $1 | CIAB PRB | Port B |\n"), std::string::npos);
  // The page row for this register ends at "Port A", while the description from register_at also
  // has to name signals such as /FIR1. The two texts are not interchangeable.
  EXPECT_NE(by_id("amiga")->register_at(0xBFE001)->description.find("/FIR1"), std::string::npos);
}

}  // namespace machine_test
}  // namespace vessmer_text::machine
