/*
 * Turns file bytes into LF-only UTF-8 text plus a record of encoding and line breaks, and turns
 * text with such a record back into bytes. Decoding settles the encoding first and the breaks
 * second; encoding restores the breaks first and narrows to Latin-1 last. Both encoders refuse
 * text with a CR, then match the break count against the record, and then write, because the
 * writer indexes the record without checking bounds. They differ just in how they read the text,
 * from one view or chunk by chunk.
 */
#include "vessmer-text/src/codec.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/src/utf8.hpp"
#include "vessmer-text/src/parts.hpp"
#include "vessmer-text/src/rope.hpp"

namespace vessmer_text::codec {
namespace {

std::string_view bytes_of(LineEnding kind) {
  switch (kind) {
    case LineEnding::Lf:
      return "\n";
    case LineEnding::CrLf:
      return "\r\n";
    case LineEnding::Cr:
      return "\r";
  }
  return "\n";
}

// Writes text segments with each LF in its recorded form.
class BreakWriter {
 public:
  BreakWriter(const LineEndings& endings, std::size_t reserve) : endings_(endings) {
    out_.reserve(reserve);
  }

  // May be called once per chunk: index_ carries over, so a chunk can end anywhere, even right
  // before an LF.
  void write(std::string_view segment) {
    while (!segment.empty()) {
      const std::size_t lf = segment.find('\n');
      out_.append(segment.substr(0, lf));
      if (lf == std::string_view::npos) return;
      out_.append(next_break());
      segment.remove_prefix(lf + 1);
    }
  }
  std::string take() { return std::move(out_); }

 private:
  std::string_view next_break() {
    if (const auto* u = std::get_if<LineEndings::Uniform>(&endings_.value))
      return bytes_of(u->kind);
    // Uses up one recorded kind per LF and does not test the bound; check_breaks must have passed
    // first.
    return bytes_of(std::get<LineEndings::PerBreak>(endings_.value).kinds[index_++]);
  }

  // Held by reference, so the record has to outlive the writer.
  const LineEndings& endings_;
  std::string out_;
  std::size_t index_ = 0;
};

std::expected<std::string, FormatError> to_latin1(std::string utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto [c, n, valid] = platform::utf8::decode(utf8, i);
    // The bytes C3 A9 decode to c = 0xE9 with n = 2 and leave as the one byte E9; U+20AC is above
    // 0xFF and fails the whole conversion.
    if (c > 0xFF) return std::unexpected(FormatError{FormatError::UnrepresentableLatin1{c}});
    out += static_cast<char>(c);
    i += n;
  }
  return out;
}

std::expected<void, FormatError> check_breaks(std::size_t lfs, const LineEndings& endings) {
  // A Uniform record fits any number of breaks, so just a PerBreak list is counted.
  if (const auto* list = std::get_if<LineEndings::PerBreak>(&endings.value);
      list && list->kinds.size() != lfs)
    return std::unexpected(
        FormatError{FormatError::LineEndingCountMismatch{lfs, list->kinds.size()}});
  return {};
}

std::expected<std::string, FormatError> finish(BreakWriter& writer, TextEncoding encoding) {
  // Latin-1 comes after the breaks are written: CR and LF are ASCII and pass through it unchanged.
  if (encoding == TextEncoding::Latin1) return to_latin1(writer.take());
  return writer.take();
}

}  // namespace

bool has_carriage_return(std::string_view text) {
  // An empty view, whose data pointer may be null, ends here and does not reach memchr.
  if (text.size() < 16) return std::find(text.begin(), text.end(), '\r') != text.end();
  return std::memchr(text.data(), '\r', text.size()) != nullptr;
}

DecodedText decode_text(std::string_view bytes) {
  DecodedText out;
  std::string latin1;
  std::string_view text = bytes;
  // One invalid sequence anywhere makes the whole input Latin-1.
  if (!platform::utf8::valid(bytes)) {
    // Every byte is the character with that code point.
    latin1.reserve(bytes.size() * 2);
    for (char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      if (b < 0x80) {
        latin1 += ch;
      } else {
        // 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        latin1 += static_cast<char>(0xC0 | (b >> 6));
        latin1 += static_cast<char>(0x80 | (b & 0x3F));
      }
    }
    // text now views latin1, which is declared outside this block so that it lasts through the
    // walk.
    text = latin1;
    out.metadata.encoding = TextEncoding::Latin1;
  }
  // CR and LF never occur inside a multi-byte sequence, so the walk can go byte by byte.
  std::vector<LineEnding> kinds;
  out.text.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t stop = text.find_first_of("\r\n", i);
    out.text.append(text.substr(i, stop == std::string_view::npos ? stop : stop - i));
    if (stop == std::string_view::npos) break;
    out.text += '\n';
    if (text[stop] == '\n') {
      kinds.push_back(LineEnding::Lf);
      i = stop + 1;
    } else if (stop + 1 < text.size() && text[stop + 1] == '\n') {
      kinds.push_back(LineEnding::CrLf);
      i = stop + 2;
    } else {
      // A CR with no LF after it, also as the last byte; CR CR LF gives Cr, then CrLf.
      kinds.push_back(LineEnding::Cr);
      i = stop + 1;
    }
  }
  out.metadata.line_endings = LineEndings::compact(std::move(kinds), LineEnding::Lf);
  return out;
}

namespace {

// UTF-8 with no CR, checked in parts on a few threads for a large text. Each part after the
// first starts at a byte that continues no sequence, so a sequence is checked in one part.
bool is_utf8_without_cr(std::string_view bytes) {
  const std::size_t count = parts::count_for(bytes.size());
  std::vector<std::size_t> starts{0};
  for (std::size_t part = 1; part < count; ++part) {
    // A long run of continuation bytes can push the previous start past this boundary; taking the
    // larger keeps the starts in order, at worst with an empty piece.
    std::size_t at = std::max(bytes.size() / count * part, starts.back());
    while (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) ++at;
    starts.push_back(at);
  }
  starts.push_back(bytes.size());
  // char and not bool: a vector of bool packs its bits, and parts on different threads would write
  // to the same byte.
  std::vector<char> plain(count);
  parts::run(count, [&](std::size_t part) {
    const std::string_view piece = bytes.substr(starts[part], starts[part + 1] - starts[part]);
    plain[part] = !has_carriage_return(piece) && platform::utf8::valid(piece);
  });
  return std::all_of(plain.begin(), plain.end(), [](char ok) { return ok != 0; });
}

}  // namespace

DecodedText decode_owned_text(std::string bytes) {
  if (!is_utf8_without_cr(bytes)) return decode_text(bytes);
  DecodedText out;
  out.text = std::move(bytes);
  out.metadata.encoding = TextEncoding::Utf8;
  out.metadata.line_endings = LineEndings{LineEndings::Uniform{LineEnding::Lf}};
  return out;
}

std::expected<std::string, FormatError> encode_text(std::string_view text,
                                                    const TextMetadata& metadata) {
  if (has_carriage_return(text))
    return std::unexpected(FormatError{FormatError::UnexpectedCarriageReturn{}});
  const auto counted = check_breaks(
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), metadata.line_endings);
  if (!counted) return std::unexpected(counted.error());
  BreakWriter writer(metadata.line_endings, text.size());
  writer.write(text);
  return finish(writer, metadata.encoding);
}

std::expected<std::string, FormatError> encode_rope(const Rope& text,
                                                    const TextMetadata& metadata) {
  for (std::size_t at = 0; at < text.len_bytes();) {
    const RopeChunk chunk = text.chunk_at_byte(ByteOffset{at});
    if (has_carriage_return(chunk.text))
      return std::unexpected(FormatError{FormatError::UnexpectedCarriageReturn{}});
    at += chunk.text.size();
  }
  const auto counted = check_breaks(text.len_lfs(), metadata.line_endings);
  if (!counted) return std::unexpected(counted.error());
  BreakWriter writer(metadata.line_endings, text.len_bytes());
  for (std::size_t at = 0; at < text.len_bytes();) {
    const RopeChunk chunk = text.chunk_at_byte(ByteOffset{at});
    writer.write(chunk.text);
    at += chunk.text.size();
  }
  return finish(writer, metadata.encoding);
}

}  // namespace vessmer_text::codec
