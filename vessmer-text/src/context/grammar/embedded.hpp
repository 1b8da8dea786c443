// Languages embedded in HTML and PHP documents: scripts, styles and event-handler and
// style attributes, and the HTML text between PHP blocks, each coloured as its own layer.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-text/src/context/grammar/query.hpp"

namespace vessmer_text::grammar {

// One piece of embedded text found in a host layer.
struct EmbeddedText {
  std::vector<CharRange> ranges;
  std::string_view language;  // "css", "javascript" or "json"
  std::uint64_t host_start = 0;
  std::uint64_t host_end = 0;
  bool wrapper = false;  // a CSS attribute value: declarations, not a style sheet
};

std::optional<std::string_view> attribute_language(std::string_view name);

// The language of a script element's content by its type attribute.
std::optional<std::string_view> script_language(TSNode element, const Rope& text);

std::uint64_t layer_id(std::uint64_t host, std::string_view language, std::uint64_t host_start,
                       std::uint64_t host_end);

// Embedded texts that the HTML tree shows; `contents` receives the script and style
// contents (also those of unknown languages).
void html_injections(TSNode root, const Rope& text, std::span<const CharRange> host_ranges,
                     std::span<const CharRange> requested, std::vector<EmbeddedText>& found,
                     std::vector<CharRange>& contents);

std::expected<void, std::string> mixed_document(const TSTree* host_tree, const Rope& text,
                                                std::span<const CharRange> host_ranges,
                                                std::span<const CharRange> requested,
                                                std::uint64_t host_id, std::uint64_t depth,
                                                Deadline deadline, std::vector<CaptureSpan>& spans,
                                                std::vector<LanguageRegion>& regions);

// The HTML text of a PHP document: the `text` nodes and what follows tags that do not
// open code. Adds the heredoc and nowdoc spans of the PHP layer.
std::vector<CharRange> php_regions(TSNode root, const Rope& text,
                                   std::span<const CharRange> requested,
                                   std::vector<CaptureSpan>& spans);

std::expected<void, std::string> php_document(const TSTree* tree, const Rope& text,
                                              std::span<const CharRange> requested,
                                              Deadline deadline, std::vector<CaptureSpan>& spans,
                                              std::vector<LanguageRegion>& regions);

}  // namespace vessmer_text::grammar
