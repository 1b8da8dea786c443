#include "vessmer-editor/src/search/query.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/ustring.h>

#include <array>
#include <unordered_map>

#include "platform/src/invariant.hpp"
#include "vessmer-text/src/char_class.hpp"
#include "zqm-core/src/unicode.hpp"

namespace editor_search {
namespace {

using vessmer_text::CharOffset;

constexpr std::string_view kSyntaxCharacters = "#$&()*+-.?[\\]^{|}~";
constexpr std::string_view kTooMuchWork =
    "the search was stopped: this pattern takes too much work on this text";

bool is_word_char(char32_t c) {
  return vessmer_text::classify(c, vessmer_text::ClassScope::Motion) ==
         vessmer_text::CharClass::Word;
}

std::u32string decode_all(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto d = zqm::unicode::decode(text, at);
    out.push_back(d.code);
    at += d.length;
  }
  return out;
}

// Counts characters up to byte offsets that only grow, so a walk over ascending matches
// reads the text once.
class CharCounter {
 public:
  explicit CharCounter(std::string_view text) : text_(text) {}
  std::size_t at(std::size_t byte) {
    for (; byte_ < byte && byte_ < text_.size(); ++byte_)
      chars_ += (static_cast<unsigned char>(text_[byte_]) & 0xC0) != 0x80;
    return chars_;
  }

 private:
  std::string_view text_;
  std::size_t byte_ = 0;
  std::size_t chars_ = 0;
};

// Full lower-case mappings (one to three characters), looked up once per character.
class LowerCase {
 public:
  const std::u32string& of(char32_t c) {
    auto [it, fresh] = cache_.try_emplace(c);
    if (!fresh) return it->second;
    std::array<UChar, 2> in{};
    int32_t in_len = 0;
    U16_APPEND_UNSAFE(in.data(), in_len, static_cast<UChar32>(c));
    std::array<UChar, 8> out{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t out_len =
        u_strToLower(out.data(), static_cast<int32_t>(out.size()), in.data(), in_len, "", &status);
    if (U_FAILURE(status)) {
      it->second = std::u32string(1, c);
      return it->second;
    }
    for (int32_t i = 0; i < out_len;) {
      UChar32 cp;
      U16_NEXT(out.data(), i, out_len, cp);
      it->second.push_back(static_cast<char32_t>(cp));
    }
    return it->second;
  }

 private:
  std::unordered_map<char32_t, std::u32string> cache_;
};

char32_t ascii_lower(char32_t c) {
  return (c >= U'A' && c <= U'Z') ? c + 32 : c;
}

bool passes_whole_word(const std::u32string& text, std::size_t start, std::size_t end) {
  if (start > 0 && is_word_char(text[start - 1])) return false;
  if (end < text.size() && is_word_char(text[end])) return false;
  return true;
}

bool passes_whole_word_bytes(std::string_view text, std::size_t start, std::size_t end) {
  if (start > 0) {
    std::size_t lead = start - 1;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    if (is_word_char(zqm::unicode::decode(text, lead).code)) return false;
  }
  if (end < text.size() && is_word_char(zqm::unicode::decode(text, end).code)) return false;
  return true;
}

std::size_t next_char_end(std::string_view text, std::size_t at) {
  return at + zqm::unicode::decode(text, at).length;
}

// The deadline check runs from a callout at the top of every pattern, which the engine
// passes once per start position; the engine's own match limit bounds each attempt.
struct Deadline {
  std::chrono::steady_clock::time_point end;
  std::uint32_t calls = 0;
  bool expired = false;
};

int check_deadline(pcre2_callout_block*, void* data) {
  auto* deadline = static_cast<Deadline*>(data);
  if ((++deadline->calls & 0x7) != 0) return 0;
  if (std::chrono::steady_clock::now() < deadline->end) return 0;
  deadline->expired = true;
  return PCRE2_ERROR_CALLOUT;
}

std::string engine_message(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  const int n = pcre2_get_error_message(code, buffer.data(), buffer.size());
  if (n < 0) return {};
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
}

// The last line of the engine's description, trimmed.
std::string error_text(std::string_view description) {
  while (!description.empty() && (description.back() == '\n' || description.back() == '\r'))
    description.remove_suffix(1);
  if (const auto cut = description.rfind('\n'); cut != std::string_view::npos)
    description.remove_prefix(cut + 1);
  description = zqm::unicode::trim(description);
  if (description.empty()) return "invalid pattern";
  return std::string(description);
}

}  // namespace

FindSpan char_span(std::string_view text, std::size_t byte_start, std::size_t byte_end) {
  CharCounter counter(text);
  const std::size_t start = counter.at(byte_start);
  return {CharOffset{start}, CharOffset{counter.at(byte_end)}};
}

std::expected<CompiledQuery, std::string> compile_query(std::string_view term,
                                                        FindOptions options) {
  std::string body;
  if (options.regex) {
    body = term;
  } else {
    for (char c : term) {
      if (kSyntaxCharacters.find(c) != std::string_view::npos) body += '\\';
      body += c;
    }
  }
  std::string source = options.case_sensitive ? "" : "(?i)";
  source += options.whole_word ? "\\b(?:" + body + ")\\b" : body;
  // The callout that watches the time budget wraps the whole source, so every alternative
  // of the user's pattern passes it.
  const std::string pattern = "(?C1)(?:" + source + ")";

  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C, &code, &offset, nullptr);
  if (compiled == nullptr) return std::unexpected(error_text(engine_message(code)));
  CompiledQuery query;
  query.code_ = std::shared_ptr<pcre2_real_code_8>(compiled, pcre2_code_free);
  query.jit_ = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0;
  return query;
}

std::expected<std::vector<ByteMatch>, std::string> CompiledQuery::matches(
    std::string_view text, const MatchBudget& budget) const {
  ZQM_INVARIANT(code_ != nullptr, "a compiled query holds its pattern");
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(code_.get(), nullptr), pcre2_match_data_free);
  std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context(
      pcre2_match_context_create(nullptr), pcre2_match_context_free);
  if (!data || !context) return std::unexpected(std::string(kTooMuchWork));
  Deadline deadline{std::chrono::steady_clock::now() + budget.time};
  pcre2_set_match_limit(context.get(), budget.match_limit);
  pcre2_set_depth_limit(context.get(), budget.match_limit);
  pcre2_set_heap_limit(context.get(), budget.heap_limit_kib);
  pcre2_set_callout(context.get(), check_deadline, &deadline);

  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  std::vector<ByteMatch> out;
  std::uint32_t checked = 0;  // the first call checks the text's UTF-8, later ones need not
  for (std::size_t at = 0; at <= text.size();) {
    const int rc =
        pcre2_match(code_.get(), subject, text.size(), at, checked, data.get(), context.get());
    checked = PCRE2_NO_UTF_CHECK;
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc == PCRE2_ERROR_BADUTFOFFSET ||
        (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21))
      return std::unexpected(std::string("the searched text is not valid UTF-8"));
    if (rc < 0 || deadline.expired) return std::unexpected(std::string(kTooMuchWork));
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    ZQM_INVARIANT(ovector[0] != PCRE2_UNSET, "group 0 always matches");
    const std::size_t start = ovector[0];
    const std::size_t end = ovector[1];
    if (end <= start) {
      // An empty match: step over one character and search again.
      if (start >= text.size()) break;
      at = next_char_end(text, start);
      continue;
    }
    ByteMatch match;
    match.groups.reserve(pairs);
    for (std::uint32_t g = 0; g < pairs; ++g) {
      if (ovector[2 * g] == PCRE2_UNSET) {
        match.groups.emplace_back();
      } else {
        match.groups.emplace_back(std::pair{ovector[2 * g], ovector[2 * g + 1]});
      }
    }
    out.push_back(std::move(match));
    at = end;
  }
  return out;
}

std::vector<FindSpan> find_literal(std::string_view text, std::string_view term,
                                   FindOptions options) {
  std::vector<FindSpan> out;
  if (term.empty()) return out;
  if (options.case_sensitive) {
    CharCounter counter(text);
    for (std::size_t at = text.find(term); at != std::string_view::npos;) {
      const std::size_t end = at + term.size();
      if (options.whole_word && !passes_whole_word_bytes(text, at, end)) {
        // A rejected occurrence hides nothing: an accepted one may start inside it, as it
        // does for the case-insensitive and the pattern search.
        at = text.find(term, next_char_end(text, at));
        continue;
      }
      const std::size_t start_chars = counter.at(at);
      out.push_back({CharOffset{start_chars}, CharOffset{counter.at(end)}});
      at = text.find(term, end);
    }
    return out;
  }
  const std::u32string haystack = decode_all(text);
  const std::u32string needle = decode_all(term);
  if (needle.size() > haystack.size()) return out;
  LowerCase lower;
  auto same = [&](char32_t a, char32_t b) {
    if (ascii_lower(a) == ascii_lower(b)) return true;
    if (a < 0x80 && b < 0x80) return false;
    return lower.of(a) == lower.of(b);
  };
  for (std::size_t j = 0; j + needle.size() <= haystack.size();) {
    std::size_t k = 0;
    while (k < needle.size() && same(haystack[j + k], needle[k])) ++k;
    const std::size_t end = j + needle.size();
    if (k == needle.size() && (!options.whole_word || passes_whole_word(haystack, j, end))) {
      out.push_back({CharOffset{j}, CharOffset{end}});
      j = end;
    } else {
      ++j;
    }
  }
  return out;
}

std::string expand_template(std::string_view replacement, std::string_view text,
                            const ByteMatch& match) {
  ZQM_INVARIANT(!match.groups.empty() && match.groups[0].has_value(), "group 0 always matches");
  auto group = [&](std::size_t g) -> std::string_view {
    if (g >= match.groups.size() || !match.groups[g]) return {};
    const auto [start, end] = *match.groups[g];
    return text.substr(start, end - start);
  };
  std::string out;
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if (c == '&') {
      out += group(0);
    } else if (c != '\\') {
      out += c;
    } else if (i + 1 == replacement.size()) {
      out += '\\';
    } else {
      const char next = replacement[++i];
      if (next >= '0' && next <= '9') {
        out += group(static_cast<std::size_t>(next - '0'));
      } else if (next == 'n') {
        out += '\n';
      } else if (next == 't') {
        out += '\t';
      } else {
        // The escaped character whole, also when it takes several bytes.
        const std::size_t length = zqm::unicode::decode(replacement, i).length;
        out += replacement.substr(i, length);
        i += length - 1;
      }
    }
  }
  return out;
}

std::vector<FindSpan> find_spans(std::string_view text, std::string_view term,
                                 FindOptions options) {
  auto found = find_matches(text, term, {}, options);
  if (!found) return {};
  std::vector<FindSpan> out;
  out.reserve(found->size());
  for (auto& m : *found) out.push_back({m.start, m.end});
  return out;
}

std::expected<std::vector<FindMatch>, std::string> find_matches(std::string_view text,
                                                                std::string_view term,
                                                                std::string_view replacement,
                                                                FindOptions options) {
  std::vector<FindMatch> out;
  if (term.empty()) return out;
  if (!options.regex) {
    for (const auto& span : find_literal(text, term, options))
      out.push_back({span.start, span.end, std::string(replacement)});
    return out;
  }
  auto query = compile_query(term, options);
  if (!query) return std::unexpected(std::move(query.error()));
  auto found = query->matches(text);
  if (!found) return std::unexpected(std::move(found.error()));
  CharCounter counter(text);
  out.reserve(found->size());
  for (const auto& m : *found) {
    const auto [start, end] = *m.groups[0];
    const std::size_t start_chars = counter.at(start);
    out.push_back({CharOffset{start_chars}, CharOffset{counter.at(end)},
                   expand_template(replacement, text, m)});
  }
  return out;
}

}  // namespace editor_search
