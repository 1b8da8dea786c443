/*
 * Chooses the outline builder by a language's syntax engine and tags the result with its kind. The
 * assembly dialects that share one builder differ only in the scanner passed to it.
 */
#include "vessmer-text/src/outline/outline.hpp"

#include "vessmer-text/src/lang/asm65xx.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace vessmer_text::outline {

DocumentOutline outline_for(const Language& language, const TextDocument& document) {
  using Items = DocumentOutline::Items;
  if (const auto* ts = std::get_if<SyntaxEngine::TreeSitter>(&language.engine.value)) {
    // Of the tree-sitter grammars only C has a builder here; the others report their display name
    // instead of an empty list.
    if (ts->grammar == "c") return {Items{c_outline(document), OutlineKind::C}};
    return {DocumentOutline::Unavailable{language.display_name}};
  }
  // `std::get` throws if the engine holds neither alternative.
  switch (std::get<SyntaxEngine::Retro>(language.engine.value).kind) {
    case RetroKind::Asm6502Kick:
      return {Items{asm65xx_outline(document, asm65xx::scan_kickassembler), OutlineKind::Assembly}};
    case RetroKind::Asm45gs02:
      return {Items{asm65xx_outline(document, asm65xx::scan_45gs02), OutlineKind::Assembly}};
    case RetroKind::Asm6502Acme:
      return {Items{asm65xx_outline(document, asm65xx::scan_acme), OutlineKind::Assembly}};
    case RetroKind::Asm68000:
      return {Items{asm68000_outline(document), OutlineKind::Assembly}};
    case RetroKind::BasicV2:
    case RetroKind::Basic65:
      break;
  }
  return {Items{basic_outline(document), OutlineKind::Basic}};
}

}  // namespace vessmer_text::outline
