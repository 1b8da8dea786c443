#include "tollix/src/docs/docs.hpp"

#include <string>

#include "vessmer-text/src/machine/machine.hpp"

namespace docs {
namespace {

std::string_view machine_group(std::string_view machine) {
  if (machine == "mega65") return "MEGA65";
  if (machine == "amiga") return "Amiga";
  if (machine == "c64") return "C64";
  return "Machine";
}

// Language references are listed under their kind; the machine's own pages under the machine.
std::string_view page_group(std::string_view title, std::string_view machine) {
  if (title.find("Instruction Set") != std::string_view::npos) return "Assembly";
  if (title.find("BASIC") != std::string_view::npos) return "BASIC";
  return machine_group(machine);
}

}  // namespace

std::vector<DocEntry> builtin_documents(std::string_view machine, std::string_view) {
  std::vector<DocEntry> pages;
  const vessmer_text::MachineProfile* profile = vessmer_text::machine::by_id(machine);
  if (profile == nullptr) return pages;
  for (const auto& page : profile->reference_pages)
    pages.push_back(DocEntry::make(std::string(page_group(page.title, machine)),
                                   std::string(page.title), page.text()));
  return pages;
}

}  // namespace docs
