#include "vessmer-text/src/codec.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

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
    return bytes_of(std::get<LineEndings::PerBreak>(endings_.value).kinds[index_++]);
  }

  const LineEndings& endings_;
  std::string out_;
  std::size_t index_ = 0;
};

std::expected<std::string, FormatError> to_latin1(std::string utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    std::size_t n;
    if (b < 0x80) {
      c = b;
      n = 1;
    } else if (b < 0xE0) {
      c = (char32_t(b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      n = 2;
    } else if (b < 0xF0) {
      c = (char32_t(b & 0x0F) << 12) |
          (char32_t(static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
          (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
      n = 3;
    } else {
      c = (char32_t(b & 0x07) << 18) |
          (char32_t(static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 12) |
          (char32_t(static_cast<unsigned char>(utf8[i + 2]) & 0x3F) << 6) |
          (static_cast<unsigned char>(utf8[i + 3]) & 0x3F);
      n = 4;
    }
    if (c > 0xFF) return std::unexpected(FormatError{FormatError::UnrepresentableLatin1{c}});
    out += static_cast<char>(c);
    i += n;
  }
  return out;
}

std::expected<void, FormatError> check_breaks(std::size_t lfs, const LineEndings& endings) {
  if (const auto* list = std::get_if<LineEndings::PerBreak>(&endings.value);
      list && list->kinds.size() != lfs)
    return std::unexpected(
        FormatError{FormatError::LineEndingCountMismatch{lfs, list->kinds.size()}});
  return {};
}

std::expected<std::string, FormatError> finish(BreakWriter& writer, TextEncoding encoding) {
  if (encoding == TextEncoding::Latin1) return to_latin1(writer.take());
  return writer.take();
}

}  // namespace

bool has_carriage_return(std::string_view text) {
  if (text.size() < 16) return std::find(