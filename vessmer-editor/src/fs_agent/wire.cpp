/*
 * Turns helper requests and answers into a compact byte form and back, through overloaded put and
 * get functions built on Writer and Reader. Fields carry no names or tags, so a type's get must
 * read exactly what its put wrote, in the same order. Lengths and counts go ahead of their data as
 * base-128 varints, and a variant's index goes ahead of its fields. After a failure a Reader hands
 * back zeros and empty values instead of throwing, so decoding runs straight on and the top-level
 * functions check the outcome. The content of a file read can travel outside the encoded buffer as
 * a separate tail.
 */
#include "vessmer-editor/src/fs_agent/wire.hpp"

#include "platform/src/utf8.hpp"

#include <algorithm>

namespace wire {

using namespace fs_agent;

// Gives fixed text with static lifetime, so the pointer may be kept. The switch has no default,
// which lets a compiler that checks switches over enums point out a new enumerator; the last
// return serves values outside the enumerators.
const char* reason_text(DecodeReason reason) {
  switch (reason) {
    case DecodeReason::UnexpectedEnd:
      return "Hit the end of buffer, expected more data";
    case DecodeReason::BadVarint:
      return "A variable-length integer did not end within the bytes its width allows";
    case DecodeReason::BadBool:
      return "Found a bool that wasn't 0 or 1";
    case DecodeReason::BadUtf8:
      return "Tried to parse invalid utf-8";
    case DecodeReason::BadOption:
      return "Found an Option discriminant that wasn't 0 or 1";
    case DecodeReason::ValueRefused:
      return "A value was refused while decoding";
  }
  return "A value was refused while decoding";
}

// ---- Writer ----

void Writer::u64(std::uint64_t value) {
  // Seven bits go into each byte, lowest first, and the top bit says that more follow. For example
  // 300 (0x12C) gives AC and then 02; values below 0x80, zero included, take a single byte.
  while (value >= 0x80) {
    // The cast keeps the low eight bits. Bit 7 of the value is overwritten by the continuation
    // mark, but it is not lost, because the shift by seven makes it the lowest bit of the next
    // byte.
    out_.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out_.push_back(static_cast<std::uint8_t>(value));
}

// Zigzag: the sign moves to the lowest bit so that small negative numbers stay short. 0, -1, 1, -2
// become 0, 1, 2, 3. The value is made unsigned before the left shift to avoid signed overflow,
// and the right shift by 31 copies the sign into every bit.
void Writer::i32(std::int32_t value) {
  u32((static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31));
}

// The same zigzag at 64 bits; the shift must be 63 to spread the sign over the whole word.
void Writer::i64(std::int64_t value) {
  u64((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

// Laid out just like bytes(), with no check of the text. The caller must pass valid UTF-8, because
// Reader::string refuses anything else; raw data belongs in bytes().
void Writer::string(std::string_view text) {
  bytes(text);
}

void Writer::bytes(std::string_view raw) {
  // The length goes first, since nothing marks the end of the data. An empty view writes a single
  // 0 byte.
  u64(raw.size());
  // As bytes, so a large payload is one block copy.
  const auto* first = reinterpret_cast<const std::uint8_t*>(raw.data());
  out_.insert(out_.end(), first, first + raw.size());
}

// Writes a field that may be left out of the buffer. With a tail, only the length is written and
// the tail is pointed at the caller's bytes, which must stay alive and unchanged until they are
// sent. Nothing may be written after this field in that case, because the tail follows the whole
// buffer.
void Writer::last_bytes(std::string_view raw) {
  if (tail_ == nullptr) return bytes(raw);
  // A length given to the constructor wins over the size of `raw`, so the announced length can
  // differ from the bytes held here.
  u64(tail_length_.value_or(raw.size()));
  *tail_ = raw;
}

// ---- Reader ----

std::uint64_t Reader::varint(int max_bytes, std::uint8_t last_limit) {
  // Reads seven bits per byte, lowest first: AC 02 gives 44 + (2 << 7) = 300. A reader that has
  // already failed consumes nothing and returns 0, which lets callers read several fields in a row
  // before they check.
  if (failed_) return 0;
  std::uint64_t value = 0;
  for (int i = 0; i < max_bytes; ++i) {
    if (pos_ >= in_.size()) {
      refuse(DecodeReason::UnexpectedEnd);
      return 0;
    }
    const std::uint8_t b = in_[pos_++];
    // The last permitted byte has room only for the bits the width has left. For 32 bits in five
    // bytes, four bytes carry 28 bits, so the limit is 15; for 64 bits in ten bytes it is 1. A
    // limit below 0x80 also turns down a continuation bit here, so the number cannot run on.
    if (i == max_bytes - 1) {
      if (b > last_limit) {
        refuse(DecodeReason::BadVarint);
        return 0;
      }
      return value | (static_cast<std::uint64_t>(b) << (7 * i));
    }
    value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return value;
  }
  refuse(DecodeReason::BadVarint);
  return 0;
}

// Undoes the zigzag. The lowest bit becomes a mask of all zeros or all ones by two's complement
// negation in unsigned arithmetic. For raw 3, the halved value 1 is flipped by the all-ones mask
// and gives -2; for raw 2, the mask is 0 and the result is 1.
std::int32_t Reader::i32() {
  const std::uint32_t raw = u32();
  return static_cast<std::int32_t>((raw >> 1) ^ (~(raw & 1) + 1));
}

// As in i32(), with a 64-bit mask. After a failed read raw is 0, so the result is 0 too.
std::int64_t Reader::i64() {
  const std::uint64_t raw = u64();
  return static_cast<std::int64_t>((raw >> 1) ^ (~(raw & 1) + 1));
}

// Returns 0 both for a real zero byte and after a failure, so only ok() tells the two apart.
std::uint8_t Reader::byte() {
  if (failed_) return 0;
  if (pos_ >= in_.size()) {
    refuse(DecodeReason::UnexpectedEnd);
    return 0;
  }
  return in_[pos_++];
}

// Accepts only 0 and 1, so each truth value has a single encoding. A refused byte yields false.
bool Reader::boolean() {
  const std::uint8_t b = byte();
  if (b > 1) refuse(DecodeReason::BadBool);
  return b == 1;
}

// Reads the marker that stands before an optional value: 1 means the value follows, 0 means
// nothing does. It differs from boolean() in the reason it reports. False also covers failure, so
// callers skip the inner value in both cases.
bool Reader::present() {
  const std::uint8_t b = byte();
  if (b > 1) refuse(DecodeReason::BadOption);
  return ok() && b == 1;
}

// Reads a length and then that many raw bytes, with no check of what they contain. The length is
// compared with the bytes left before any memory is taken for it, so a huge length in a short
// input fails without a large allocation.
std::string Reader::bytes() {
  const std::uint64_t length = u64();
  if (failed_) return {};
  if (length > remaining()) {
    // The bytes may have been delivered apart from the head. This holds only when the head ends
    // right after the length and the separate content has exactly that size: a head ending in
    // length 5000 matches a tail of 5000 bytes, while one of 4999 counts as an unexpected end.
    if (tail_ != nullptr && remaining() == 0 && length == tail_->size()) {
      std::string out = std::move(*tail_);
      // The string is moved out rather than copied, and clearing the pointer keeps a later field
      // from taking it a second time.
      tail_ = nullptr;
      return out;
    }
    refuse(DecodeReason::UnexpectedEnd);
    return {};
  }
  // Here `length` is at most remaining(), so the copy stays inside the input and the length fits
  // in std::size_t.
  std::string out(reinterpret_cast<const char*>(in_.data() + pos_), length);
  pos_ += length;
  return out;
}

// Takes the raw bytes first and then demands valid UTF-8. The ok() test keeps a failure in bytes()
// from being followed by a pointless check of an empty string.
std::string Reader::string() {
  std::string text = bytes();
  if (ok() && !platform::utf8::valid(text)) {
    refuse(DecodeReason::BadUtf8);
    return {};
  }
  return text;
}

// Reads a number that must lie between 0 and `last`, both included. With `last` 3, the value 4 is
// refused. The result is 0 after a failure, which is also a valid index, so a caller that acts on
// 0 must check ok() as well.
std::uint32_t Reader::index(std::uint32_t last) {
  const std::uint32_t value = u32();
  if (ok() && value > last) refuse(DecodeReason::ValueRefused);
  return ok() ? value : 0;
}

// Chooses how many elements to make room for, given a count that came from the input. The result
// is only a hint for reserve(); a result of 0 does not mean that the list is empty.
std::size_t Reader::reserve_for(std::uint64_t count, std::size_t size) const {
  // Each element takes at least one byte, so a count above the bytes left cannot be met. With 10
  // bytes left, a count of a million reserves nothing, and the reading loop then runs into the end
  // of the input.
  if (count > remaining()) return 0;
  // The first allocation is held to 1 MiB whatever the count says: elements of 64 bytes get room
  // for at most 16384. Longer lists still decode, because push_back grows the vector. The max with
  // 1 rules out a division by zero.
  const std::uint64_t cap = (std::uint64_t{1} << 20) / std::max<std::size_t>(size, 1);
  return static_cast<std::size_t>(std::min(count, cap));
}

// ---- Building blocks ----

namespace {

// Writes the count and then each element. The put for an element is found through Writer's
// namespace when the template is instantiated, so the overloads further down can be used here.
template <class T>
void put_seq(Writer& out, const std::vector<T>& items) {
  out.u64(items.size());
  for (const T& item : items) put(out, item);
}
// Being a plain function, this is preferred to the template for strings, which are written through
// Writer::string.
void put_seq(Writer& out, const std::vector<std::string>& items) {
  out.u64(items.size());
  for (const std::string& item : items) out.string(item);
}

// Replaces the contents of `items`. The loop tests ok() on each round, so a false count stops at
// the first element that fails instead of spinning through the rest.
template <class T>
void get_seq(Reader& in, std::vector<T>& items) {
  const std::uint64_t count = in.u64();
  items.clear();
  items.reserve(in.reserve_for(count, sizeof(T)));
  for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
    T item{};
    get(in, item);
    // A half-read element is dropped. Those read before it stay in the vector, so the contents
    // mean something only while the reader is ok.
    if (in.ok()) items.push_back(std::move(item));
  }
}
// Counterpart of the string overload of put_seq; each element must be valid UTF-8 or the whole
// read fails.
void get_seq(Reader& in, std::vector<std::string>& items) {
  const std::uint64_t count = in.u64();
  items.clear();
  items.reserve(in.reserve_for(count, sizeof(std::string)));
  for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
    std::string item = in.string();
    if (in.ok()) items.push_back(std::move(item));
  }
}

// One marker byte, then the value only if there is one; an empty optional takes just the marker.
template <class T>
void put_opt(Writer& out, const std::optional<T>& value) {
  out.present(value.has_value());
  if (value) put(out, *value);
}
// Clears the old value first, so an absent or broken field never leaves a stale one behind. The
// value is set only after its inner fields have all been read.
template <class T>
void get_opt(Reader& in, std::optional<T>& value) {
  value.reset();
  if (in.present()) {
    T inner{};
    get(in, inner);
    if (in.ok()) value = std::move(inner);
  }
}

void put_opt_string(Writer& out, const std::optional<std::string>& value) {
  out.present(value.has_value());
  if (value) out.string(*value);
}
// Keeps an absent string apart from an empty one: the first is the marker 0, the second the marker
// 1 followed by length 0.
void get_opt_string(Reader& in, std::optional<std::string>& value) {
  value.reset();
  if (in.present()) {
    std::string text = in.string();
    if (in.ok()) value = std::move(text);
  }
}

// Uses the zigzag form, so a small negative code takes as little room as a small positive one.
void put_opt_i32(Writer& out, const std::optional<std::int32_t>& value) {
  out.present(value.has_value());
  if (value) out.i32(*value);
}
void get_opt_i32(Reader& in, std::optional<std::int32_t>& value) {
  value.reset();
  if (in.present()) {
    std::int32_t v = in.i32();
    if (in.ok()) value = v;
  }
}

// The enumerator's number is the wire value, so renumbering or reordering an enum changes the
// format for both ends.
template <class E>
void put_enum(Writer& out, E value) {
  out.u32(static_cast<std::uint32_t>(value));
}
// `last` must be the number of the highest enumerator, and everything from 0 to it is accepted.
// When an enum grows, the limits passed by its callers must grow with it, or the new value is
// refused. After a failure the result is the enumerator numbered 0, so check ok() before acting on
// it.
template <class E>
E get_enum(Reader& in, std::uint32_t last) {
  return static_cast<E>(in.index(last));
}

// Sets a variant to its alternative I, default-constructed, and hands it to `fill`.
template <std::size_t I, class V, class F>
void emplace_at(V& variant, F&& fill) {
  fill(variant.template emplace<I>());
}

// Maps a number known at run time to an alternative that has to be chosen at compile time. The
// fold compares the index with every position and fills the one that matches: with three
// alternatives and index 2, only emplace_at<2> runs.
template <class V, class F, std::size_t... I>
void decode_variant_impl(Reader& in, V& variant, F&& fill, std::index_sequence<I...>) {
  const std::uint32_t index = in.index(sizeof...(I) - 1);
  // A refused index comes back as 0, so without this return the variant would be switched to its
  // first alternative.
  if (!in.ok()) return;
  ((index == I ? emplace_at<I>(variant, fill) : void()), ...);
}

// A variant's index, then the chosen alternative's fields through `fill(Reader&, T&)`.
template <class... T, class F>
void get_variant(Reader& in, std::variant<T...>& variant, F&& fill) {
  decode_variant_impl(
      in, variant, [&](auto& alternative) { fill(in, alternative); },
      std::index_sequence_for<T...>{});
}
// Writes the alternative's position and then its fields. Reordering the alternatives of a variant
// therefore changes the format, and a new one keeps the old numbers intact only at the end.
template <class... T, class F>
void put_variant(Writer& out, const std::variant<T...>& variant, F&& fill) {
  out.u32(static_cast<std::uint32_t>(variant.index()));
  std::visit([&](const auto& alternative) { fill(out, alternative); }, variant);
}

// For unit alternatives (no fields) and the overloaded fillers below.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Lets the template arguments be deduced from the lambdas. A lambda that names a type wins over a
// generic one taking auto, which is how the catch-all lambdas below serve only the alternatives
// not named beside them.
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

// ---- Paths, times, kinds ----

void put(Writer& out, const WirePath& value) {
  // A path is a count of 16-bit units and then the units as numbers, with no check here that they
  // form valid text. The count is in units, not bytes.
  out.u64(value.path.size());
  for (std::uint16_t unit : value.path) out.u16(unit);
}
void get(Reader& in, WirePath& value) {
  const std::uint64_t count = in.u64();
  value.path.clear();
  // Capacity is bounded as for the other sequences, since this count also comes straight from the
  // input.
  value.path.reserve(in.reserve_for(count, sizeof(std::uint16_t)));
  for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
    std::uint16_t unit = in.u16();
    if (in.ok()) value.path.push_back(unit);
  }
}

// Seconds are signed, so times before the epoch can be carried; nanoseconds are written unsigned.
void put(Writer& out, const Timestamp& value) {
  out.i64(value.seconds);
  out.u32(value.nanoseconds);
}
void get(Reader& in, Timestamp& value) {
  value.seconds = in.i64();
  value.nanoseconds = in.u32();
}

// Only a link has a field of its own; the other kinds are just their index. A further alternative
// with fields needs its own lambda both here and in get, because the catch-all would drop its
// fields silently.
void put(Writer& out, const FsEntryKind& value) {
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const FsEntryKind::LinkTo& link) { put_enum(w, link.target); },
                  [](Writer&, const auto&) {},
              });
}
void get(Reader& in, FsEntryKind& value) {
  get_variant(
      in, value.value,
      Overload{
          [](Reader& r, FsEntryKind::LinkTo& link) { link.target = get_enum<LinkTarget>(r, 3); },
          [](Reader&, auto&) {},
      });
}

void put(Writer& out, const FileMetadata& value) {
  put(out, value.kind);
  out.u64(value.size);
  put_opt(out, value.modified);
  out.boolean(value.read_only);
}
void get(Reader& in, FileMetadata& value) {
  get(in, value.kind);
  value.size = in.u64();
  get_opt(in, value.modified);
  value.read_only = in.boolean();
}

// Starts with the operation that failed, as a request kind, so its limit on reading is the same
// kLastRequestKind as for a request.
void put(Writer& out, const FsError& value) {
  put_enum(out, value.operation);
  put_opt(out, value.path);
  put_enum(out, value.kind);
  put_opt_i32(out, value.os_code);
  out.string(value.message);
}
void get(Reader& in, FsError& value) {
  value.operation = get_enum<HelperRequestKind>(in, kLastRequestKind);
  get_opt(in, value.path);
  value.kind = get_enum<FsErrorKind>(in, kLastFsErrorKind);
  get_opt_i32(in, value.os_code);
  value.message = in.string();
}

void put(Writer& out, const ListEntry& value) {
  put(out, value.path);
  put(out, value.name);
  put(out, value.kind);
}
void get(Reader& in, ListEntry& value) {
  get(in, value.path);
  get(in, value.name);
  get(in, value.kind);
}

// Shares its last four fields with FsError but has an optional entry where that has the operation,
// so neither can be read as the other.
void put(Writer& out, const ListProblem& value) {
  put_opt(out, value.entry);
  put_opt(out, value.path);
  put_enum(out, value.kind);
  put_opt_i32(out, value.os_code);
  out.string(value.message);
}
void get(Reader& in, ListProblem& value) {
  get_opt(in, value.entry);
  get_opt(in, value.path);
  value.kind = get_enum<FsErrorKind>(in, kLastFsErrorKind);
  get_opt_i32(in, value.os_code);
  value.message = in.string();
}

// ---- Comparison records ----

void put(Writer& out, const DiscoverItem& value) {
  put(out, value.path);
  put_opt_string(out, value.tag);
}
void get(Reader& in, DiscoverItem& value) {
  get(in, value.path);
  get_opt_string(in, value.tag);
}

// The three states are told apart by the index alone; an unborn head has neither branch nor commit
// to send.
void put(Writer& out, const HeadState& value) {
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const HeadState::OnBranch& v) {
                    w.string(v.branch);
                    w.string(v.commit);
                  },
                  [](Writer& w, const HeadState::Detached& v) { w.string(v.commit); },
                  [](Writer&, const HeadState::Unborn&) {},
              });
}
void get(Reader& in, HeadState& value) {
  get_variant(in, value.value,
              Overload{
                  [](Reader& r, HeadState::OnBranch& v) {
                    v.branch = r.string();
                    v.commit = r.string();
                  },
                  [](Reader& r, HeadState::Detached& v) { v.commit = r.string(); },
                  [](Reader&, HeadState::Unborn&) {},
              });
}

void put(Writer& out, const DiscoveredRepository& value) {
  put(out, value.work_tree);
  put(out, value.git_dir);
  put(out, value.common_dir);
  // Written as a raw byte but read back as a varint through get_enum. The two agree because a
  // value below 0x80 is a single byte in both forms, and the accepted values end at 2.
  out.byte(static_cast<std::uint8_t>(value.kind));
  put(out, value.head);
  put_seq(out, value.paths);
}
void get(Reader& in, DiscoveredRepository& value) {
  get(in, value.work_tree);
  get(in, value.git_dir);
  get(in, value.common_dir);
  value.kind = get_enum<RepositoryKind>(in, 2);
  get(in, value.head);
  get_seq(in, value.paths);
}

// The two alternatives with text write it; the others are complete with their index.
void put(Writer& out, const RepositoryProblem& value) {
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const RepositoryProblem::GitRefused& v) { w.string(v.text); },
                  [](Writer& w, const RepositoryProblem::DiscoveryFailed& v) { w.string(v.text); },
                  [](Writer&, const auto&) {},
              });
}
// The catch-all takes auto& and not const auto&, since get hands over a fresh alternative that the
// named lambdas modify.
void get(Reader& in, RepositoryProblem& value) {
  get_variant(in, value.value,
              Overload{
                  [](Reader& r, RepositoryProblem::GitRefused& v) { v.text = r.string(); },
                  [](Reader& r, RepositoryProblem::DiscoveryFailed& v) { v.text = r.string(); },
                  [](Reader&, auto&) {},
              });
}

void put(Writer& out, const DiscoverProblem& value) {
  put(out, value.path);
  put_opt_string(out, value.tag);
  put(out, value.problem);
}
void get(Reader& in, DiscoverProblem& value) {
  get(in, value.path);
  get_opt_string(in, value.tag);
  get(in, value.problem);
}

// Both the short and the full name are sent, so the receiver has no need to derive one from the
// other.
void put(Writer& out, const GitReference& value) {
  out.string(value.name);
  out.string(value.full_name);
  put_enum(out, value.kind);
  out.string(value.commit);
  out.boolean(value.head);
  put_opt_string(out, value.upstream);
}
void get(Reader& in, GitReference& value) {
  value.name = in.string();
  value.full_name = in.string();
  value.kind = get_enum<RefKind>(in, 1);
  value.commit = in.string();
  value.head = in.boolean();
  get_opt_string(in, value.upstream);
}

// `reference` and `head` are optional and carry their own markers; the other strings are always
// present, even when empty.
void put(Writer& out, const Baseline& value) {
  put(out, value.repository);
  out.string(value.revision);
  put_opt_string(out, value.reference);
  out.string(value.selected);
  put_opt_string(out, value.head);
  out.string(value.commit);
  put_enum(out, value.mode);
}
void get(Reader& in, Baseline& value) {
  get(in, value.repository);
  value.revision = in.string();
  get_opt_string(in, value.reference);
  value.selected = in.string();
  get_opt_string(in, value.head);
  value.commit = in.string();
  value.mode = get_enum<BaselineMode>(in, 1);
}

// Carries the text along with the document and revision numbers. BufferRef below has the same
// leading fields without the text, so the two differ on the wire only by that last string.
void put(Writer& out, const BufferText& value) {
  put(out, value.path);
  out.u64(value.document);
  out.u64(value.revision);
  out.string(value.text);
}
void get(Reader& in, BufferText& value) {
  get(in, value.path);
  value.document = in.u64();
  value.revision = in.u64();
  value.text = in.string();
}

void put(Writer& out, const BufferRef& value) {
  put(out, value.path);
  out.u64(value.document);
  out.u64(value.revision);
}
void get(Reader& in, BufferRef& value) {
  get(in, value.path);
  value.document = in.u64();
  value.revision = in.u64();
}

// Binary data sends its length only, never the bytes, so the receiver can report a size but cannot
// show the content.
void put(Writer& out, const ContentData& value) {
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const ContentData::Text& v) { w.string(v.text); },
                  [](Writer& w, const ContentData::Binary& v) { w.u64(v.length); },
              });
}
void get(Reader& in, ContentData& value) {
  get_variant(in, value.value,
              Overload{
                  [](Reader& r, ContentData::Text& v) { v.text = r.string(); },
                  [](Reader& r, ContentData::Binary& v) { v.length = r.u64(); },
              });
}

// Every alternative has fields and its own lambda. With no catch-all, adding an alternative
// without a lambda fails to compile instead of losing data.
void put(Writer& out, const SideProblem& value) {
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const SideProblem::TooLargeToLoad& v) {
                    w.u64(v.size);
                    w.u64(v.limit);
                  },
                  [](Writer& w, const SideProblem::ReadFailed& v) { w.string(v.text); },
                  [](Writer& w, const SideProblem::UnsupportedEntry& v) { w.string(v.reason); },
                  [](Writer& w, const SideProblem::Remark& v) { w.string(v.text); },
              });
}
void get(Reader& in, SideProblem& value) {
  get_variant(in, value.value,
              Overload{
                  [](Reader& r, SideProblem::TooLargeToLoad& v) {
                    v.size = r.u64();
                    v.limit = r.u64();
                  },
                  [](Reader& r, SideProblem::ReadFailed& v) { v.text = r.string(); },
                  [](Reader& r, SideProblem::UnsupportedEntry& v) { v.reason = r.string(); },
                  [](Reader& r, SideProblem::Remark& v) { v.text = r.string(); },
              });
}

// Content and problems nest other variants, so several indexes can follow one another: the side's
// own index, then the file mode, then the index inside `data`.
void put(Writer& out, const ChangeSide& value) {
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const ChangeSide::Content& v) {
                    put_enum(w, v.mode);
                    put(w, v.data);
                  },
                  [](Writer& w, const ChangeSide::Symlink& v) { put(w, v.target); },
                  [](Writer& w, const ChangeSide::Submodule& v) { w.string(v.commit); },
                  [](Writer& w, const ChangeSide::Marker& v) { w.u32(v.value); },
                  [](Writer& w, const ChangeSide::Unavailable& v) { put(w, v.problem); },
                  [](Writer&, const auto&) {},
              });
}
void get(Reader& in, ChangeSide& value) {
  get_variant(
      in, value.value,
      Overload{
          [](Reader& r, ChangeSide::Content& v) {
            v.mode = get_enum<FileMode>(r, 1);
            get(r, v.data);
          },
          [](Reader& r, ChangeSide::Symlink& v) { get(r, v.target); },
          [](Reader& r, ChangeSide::Submodule& v) { v.commit = r.string(); },
          [](Reader& r, ChangeSide::Marker& v) { v.value = static_cast<std::uint8_t>(r.index(3)); },
          [](Reader& r, ChangeSide::Unavailable& v) { get(r, v.problem); },
          [](Reader&, auto&) {},
      });
}

void put(Writer& out, const ChangedFile& value) {
  put(out, value.path);
  put(out, value.full_path);
  put_opt(out, value.renamed_from);
  put_enum(out, value.status);
  put(out, value.baseline);
  put(out, value.current);
  put_enum(out, value.on_disk);
  out.boolean(value.flag);
  put_opt(out, value.buffer);
  // The same layout as put_opt, with the inner number written directly by u16.
  out.present(value.similarity.has_value());
  if (value.similarity) out.u16(*value.similarity);
}
void get(Reader& in, ChangedFile& value) {
  get(in, value.path);
  get(in, value.full_path);
  get_opt(in, value.renamed_from);
  value.status = get_enum<ChangeStatus>(in, 7);
  get(in, value.baseline);
  get(in, value.current);
  value.on_disk = get_enum<OnDisk>(in, 2);
  value.flag = in.boolean();
  get_opt(in, value.buffer);
  // Cleared up front for the same reason as in get_opt: the object may hold a score from earlier
  // use.
  value.similarity.reset();
  if (in.present()) {
    std::uint16_t score = in.u16();
    if (in.ok()) value.similarity = score;
  }
}

void put(Writer& out, const ScanNote& value) {
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const ScanNote::General& v) { w.string(v.text); },
                  [](Writer& w, const ScanNote::ForPath& v) {
                    put(w, v.path);
                    w.string(v.text);
                  },
              });
}
void get(Reader& in, ScanNote& value) {
  get_variant(in, value.value,
              Overload{
                  [](Reader& r, ScanNote::General& v) { v.text = r.string(); },
                  [](Reader& r, ScanNote::ForPath& v) {
                    get(r, v.path);
                    v.text = r.string();
                  },
              });
}

// Three sequences follow one another with only their counts to separate them, so a miscounted
// element would shift everything after it.
void put(Writer& out, const ScanResult& value) {
  put(out, value.baseline);
  put_seq(out, value.changes);
  put_seq(out, value.buffers);
  put_seq(out, value.notes);
}
void get(Reader& in, ScanResult& value) {
  get(in, value.baseline);
  get_seq(in, value.changes);
  get_seq(in, value.buffers);
  get_seq(in, value.notes);
}

// The index says which comparison step is asked for, and the lambda for that step writes its
// arguments.
void put(Writer& out, const CompareRequest& value) {
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const CompareRequest::Discover& v) { put_seq(w, v.items); },
                  [](Writer& w, const CompareRequest::References& v) { put(w, v.repository); },
                  [](Writer& w, const CompareRequest::ResolveBaseline& v) {
                    put(w, v.repository);
                    w.string(v.revision);
                    put_enum(w, v.mode);
                  },
                  [](Writer& w, const CompareRequest::Scan& v) {
                    put(w, v.baseline);
                    put_seq(w, v.buffers);
                  },
              });
}
void get(Reader& in, CompareRequest& value) {
  get_variant(in, value.value,
              Overload{
                  [](Reader& r, CompareRequest::Discover& v) { get_seq(r, v.items); },
                  [](Reader& r, CompareRequest::References& v) { get(r, v.repository); },
                  [](Reader& r, CompareRequest::ResolveBaseline& v) {
                    get(r, v.repository);
                    v.revision = r.string();
                    // The limit 1 must stay equal to the one used for the mode in Baseline, as
                    // both read the same enum.
                    v.mode = get_enum<BaselineMode>(r, 1);
                  },
                  [](Reader& r, CompareRequest::Scan& v) {
                    get(r, v.baseline);
                    get_seq(r, v.buffers);
                  },
              });
}

// Alternatives bear the names of those in CompareRequest, but each variant numbers its own by
// position.
void put(Writer& out, const CompareAnswer& value) {
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const CompareAnswer::Discover& v) {
                    put_seq(w, v.repositories);
                    put_seq(w, v.problems);
                  },
                  [](Writer& w, const CompareAnswer::References& v) {
                    put(w, v.repository);
                    put(w, v.head);
                    put_seq(w, v.references);
                    put_opt_string(w, v.main_branch);
                  },
                  [](Writer& w, const CompareAnswer::ResolveBaseline& v) { put(w, v.baseline); },
                  [](Writer& w, const CompareAnswer::Scan& v) { put(w, v.result); },
              });
}
void get(Reader& in, CompareAnswer& value) {
  get_variant(in, value.value,
              Overload{
                  [](Reader& r, CompareAnswer::Discover& v) {
                    get_seq(r, v.repositories);
                    get_seq(r, v.problems);
                  },
                  [](Reader& r, CompareAnswer::References& v) {
                    get(r, v.repository);
                    get(r, v.head);
                    get_seq(r, v.references);
                    get_opt_string(r, v.main_branch);
                  },
                  [](Reader& r, CompareAnswer::ResolveBaseline& v) { get(r, v.baseline); },
                  [](Reader& r, CompareAnswer::Scan& v) { get(r, v.result); },
              });
}

// Each kind of error keeps its parts as separate fields instead of one finished sentence, so the
// receiver can word the message itself. There is no catch-all, so a new alternative has to be
// given a lambda in both directions.
void put(Writer& out, const ComparisonError& value) {
  using E = ComparisonError;
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const E::GitUnavailable& v) { w.string(v.message); },
                  [](Writer& w, const E::GitFailed& v) {
                    w.string(v.operation);
                    put_opt_i32(w, v.status);
                    w.string(v.message);
                  },
                  [](Writer& w, const E::GitOutputUnreadable& v) {
                    w.string(v.operation);
                    w.string(v.detail);
                  },
                  [](Writer& w, const E::PathNotRepresentable& v) {
                    w.string(v.operation);
                    // Sent as raw bytes because a path that cannot be represented need not be
                    // UTF-8; string() would make the decoder refuse the whole error.
                    w.bytes(v.bytes);
                  },
                  [](Writer& w, const E::NotARepository& v) { put(w, v.path); },
                  [](Writer& w, const E::BareRepository& v) { put(w, v.path); },
                  [](Writer& w, const E::ReferenceRejected& v) {
                    w.string(v.reference);
                    w.string(v.reason);
                  },
                  [](Writer& w, const E::ReferenceUnknown& v) { w.string(v.reference); },
                  [](Writer& w, const E::ReferenceAmbiguous& v) {
                    w.string(v.reference);
                    put_seq(w, v.matches);
                  },
                  [](Writer& w, const E::ReferenceNotACommit& v) {
                    w.string(v.reference);
                    w.string(v.object_type);
                  },
                  [](Writer& w, const E::HeadUnborn& v) { put(w, v.path); },
                  [](Writer& w, const E::NoMergeBase& v) {
                    w.string(v.selected);
                    w.string(v.head);
                  },
                  [](Writer& w, const E::MultipleMergeBases& v) {
                    w.string(v.selected);
                    w.string(v.head);
                    put_seq(w, v.bases);
                  },
                  [](Writer& w, const E::BaselineCommitGone& v) { w.string(v.commit); },
                  [](Writer& w, const E::Io& v) {
                    w.string(v.operation);
                    put_opt(w, v.path);
                    w.string(v.message);
                  },
              });
}
void get(Reader& in, ComparisonError& value) {
  using E = ComparisonError;
  get_variant(in, value.value,
              Overload{
                  [](Reader& r, E::GitUnavailable& v) { v.message = r.string(); },
                  [](Reader& r, E::GitFailed& v) {
                    v.operation = r.string();
                    get_opt_i32(r, v.status);
                    v.message = r.string();
                  },
                  [](Reader& r, E::GitOutputUnreadable& v) {
                    v.operation = r.string();
                    v.detail = r.string();
                  },
                  [](Reader& r, E::PathNotRepresentable& v) {
                    v.operation = r.string();
                    // Must stay bytes() to match the writer; the length and data look the same as
                    // a string, but string() would add the UTF-8 check.
                    v.bytes = r.bytes();
                  },
                  [](Reader& r, E::NotARepository& v) { get(r, v.path); },
                  [](Reader& r, E::BareRepository& v) { get(r, v.path); },
                  [](Reader& r, E::ReferenceRejected& v) {
                    v.reference = r.string();
                    v.reason = r.string();
                  },
                  [](Reader& r, E::ReferenceUnknown& v) { v.reference = r.string(); },
                  [](Reader& r, E::ReferenceAmbiguous& v) {
                    v.reference = r.string();
                    get_seq(r, v.matches);
                  },
                  [](Reader& r, E::ReferenceNotACommit& v) {
                    v.reference = r.string();
                    v.object_type = r.string();
                  },
                  [](Reader& r, E::HeadUnborn& v) { get(r, v.path); },
                  [](Reader& r, E::NoMergeBase& v) {
                    v.selected = r.string();
                    v.head = r.string();
                  },
                  [](Reader& r, E::MultipleMergeBases& v) {
                    v.selected = r.string();
                    v.head = r.string();
                    get_seq(r, v.bases);
                  },
                  [](Reader& r, E::BaselineCommitGone& v) { v.commit = r.string(); },
                  [](Reader& r, E::Io& v) {
                    v.operation = r.string();
                    get_opt(r, v.path);
                    v.message = r.string();
                  },
              });
}

// The payload is the last part of a successful answer. That position is what allows the content of
// a Read to leave the buffer and follow it as a tail.
void put(Writer& out, const HelperPayload& value) {
  using P = HelperPayload;
  put_variant(out, value.value,
              Overload{
                  [](Writer& w, const P::List& v) {
                    put_seq(w, v.entries);
                    put_seq(w, v.problems);
                  },
                  [](Writer& w, const P::Read& v) {
                    put(w, v.path);
                    put(w, v.metadata);
                    // Has to remain the last field of Read. Anything written after it would land
                    // between the length and the content when the tail is used, and the reader
                    // would no longer find the head ending at the length.
                    w.last_bytes(v.content);
                  },
                  [](Writer& w, const P::Metadata& v) {
                    put(w, v.own);
                    put_opt(w, v.target);
                  },
                  [](Writer& w, const P::Canonicalize& v) { put(w, v.path); },
                  [](Writer& w, const P::RepoRoot& v) { put_opt(w, v.root); },
                  [](Writer& w, const P::Compare& v) { put(w, v.answer); },
              });
}
void get(Reader& in, HelperPayload& value) {
  using P = HelperPayload;
  get_variant(in, value.value,
              Overload{
                  [](Reader& r, P::List& v) {
                    get_seq(r, v.entries);
                    get_seq(r, v.problems);
                  },
                  [](Reader& r, P::Read& v) {
                    get(r, v.path);
                    get(r, v.metadata);
                    // Works for both layouts, since bytes() takes the content from the head or
                    // from the separate string. No UTF-8 check is made, so binary files pass.
                    v.content = r.bytes();
                  },
                  [](Reader& r, P::Metadata& v) {
                    get(r, v.own);
                    get_opt(r, v.target);
                  },
                  [](Reader& r, P::Canonicalize& v) { get(r, v.path); },
                  [](Reader& r, P::RepoRoot& v) { get_opt(r, v.root); },
                  [](Reader& r, P::Compare& v) { get(r, v.answer); },
              });
}

// ---- Top-level bodies ----

void encode_request_body(const HelperRequest& request, Bytes& out) {
  // The body begins with id, generation and the two owner numbers, the same four values that open
  // an answer. The writer works on `out`, which the caller owns.
  Writer w(out);
  w.u64(request.id);
  w.u64(request.generation);
  w.u64(request.owner.first);
  w.u64(request.owner.second);
  put_enum(w, request.body.kind);
  // No tag says which subject follows; the decoder infers it from the kind written just before.
  // Kind and subject must therefore agree: a CompareRequest for Compare, a path for every other
  // kind. std::get throws if the subject is neither.
  if (const WirePath* path = request.body.path()) {
    put(w, *path);
  } else {
    put(w, std::get<CompareRequest>(request.body.subject));
  }
}

std::expected<HelperRequest, DecodeReason> decode_request_body(std::span<const std::uint8_t> body) {
  Reader r(body);
  HelperRequest request;
  request.id = r.u64();
  request.generation = r.u64();
  request.owner.first = r.u64();
  request.owner.second = r.u64();
  request.body.kind = get_enum<HelperRequestKind>(r, kLastRequestKind);
  // After a failure `kind` holds the enumerator numbered 0, so the subject must not be chosen from
  // it.
  if (r.ok()) {
    if (request.body.kind == HelperRequestKind::Compare) {
      CompareRequest compare;
      get(r, compare);
      request.body.subject = std::move(compare);
    } else {
      WirePath path;
      get(r, path);
      request.body.subject = std::move(path);
    }
  }
  // One check covers every field read above, because a failed reader stays failed and only returns
  // zeros in between.
  if (!r.ok()) return std::unexpected(*r.failure());
  return request;
}

namespace {

// Shared by the three public encoders. They differ only in how the Writer was set up, which
// decides whether a Read's content goes into the buffer or is left to the tail.
void encode_answer(const HelperAnswer& answer, Writer& w) {
  w.u64(answer.id);
  w.u64(answer.generation);
  w.u64(answer.owner.first);
  w.u64(answer.owner.second);
  // A raw byte here and a varint on reading; the two are the same for numbers below 0x80.
  w.byte(static_cast<std::uint8_t>(answer.kind));
  // The numbering is the reverse of put_opt: 0 means that a subject follows and 1 that there is
  // none. Replacing this with put_opt would swap the two meanings for the decoder.
  if (answer.subject) {
    w.u32(0);
    put(w, *answer.subject);
  } else {
    w.u32(1);
  }
  // The outcome has the same pattern, 0 for a payload and 1 for a failure.
  if (answer.outcome) {
    w.u32(0);
    put(w, *answer.outcome);
  } else {
    w.u32(1);
    const HelperFailure& failure = answer.outcome.error();
    // The decoder takes 0 for FsError and 1 for ComparisonError, so these must remain the first
    // and second alternatives of HelperFailure.
    w.u32(static_cast<std::uint32_t>(failure.index()));
    if (const auto* fs = std::get_if<FsError>(&failure)) {
      put(w, *fs);
    } else {
      put(w, std::get<ComparisonError>(failure));
    }
  }
}

}  // namespace

void encode_answer_body(const HelperAnswer& answer, Bytes& out) {
  // Without a tail the content is copied into `out`, and the body is complete in one buffer.
  Writer w(out);
  encode_answer(answer, w);
}

void encode_answer_body(const HelperAnswer& answer, Bytes& out, std::string_view& tail) {
  // Cleared first, because only a Read payload sets it; after any other answer the caller finds an
  // empty tail. When set, it refers to the content inside `answer`, so the answer must outlive its
  // use.
  tail = {};
  Writer w(out, &tail);
  encode_answer(answer, w);
}

void encode_answer_body(const HelperAnswer& answer, Bytes& out, std::string_view& tail,
                        std::uint64_t tail_length) {
  // As above, but `tail_length` is announced as the content's length in place of its size in
  // `answer`. Exactly that many bytes must then follow the head, or the decoder will not match
  // them up.
  tail = {};
  Writer w(out, &tail, tail_length);
  encode_answer(answer, w);
}

namespace {

// Reads in the order of encode_answer, and works the same with or without a tail, since that is
// settled by how the Reader was built.
std::expected<HelperAnswer, DecodeReason> decode_answer(Reader& r) {
  HelperAnswer answer;
  answer.id = r.u64();
  answer.generation = r.u64();
  answer.owner.first = r.u64();
  answer.owner.second = r.u64();
  answer.kind = get_enum<HelperRequestKind>(r, kLastRequestKind);
  // index() gives 0 after a failure as well, and 0 means that a subject is present, so ok() has to
  // be tested too. It comes second because it must see the result of this very read.
  if (r.index(1) == 0 && r.ok()) {
    WirePath path;
    get(r, path);
    answer.subject = std::move(path);
  }
  const std::uint32_t outcome = r.index(1);
  // Nothing is stored in `outcome` unless the tag was read properly.
  if (r.ok() && outcome == 0) {
    HelperPayload payload;
    get(r, payload);
    answer.outcome = std::move(payload);
  } else if (r.ok()) {
    // If this tag is bad, index() returns 0 and the FsError branch runs on a failed reader. That
    // does no harm: it yields empty fields, and the check at the end discards the answer.
    if (r.index(1) == 0) {
      FsError error;
      get(r, error);
      answer.outcome = std::unexpected(HelperFailure(std::move(error)));
    } else {
      ComparisonError error;
      get(r, error);
      answer.outcome = std::unexpected(HelperFailure(std::move(error)));
    }
  }
  if (!r.ok()) return std::unexpected(*r.failure());
  return answer;
}

}  // namespace

std::expected<HelperAnswer, DecodeReason> decode_answer_body(std::span<const std::uint8_t> body) {
  Reader r(body);
  return decode_answer(r);
}

// Decodes a head whose file content arrived as a separate string. The content is taken by value so
// that it can be moved into the answer without a copy.
std::expected<HelperAnswer, DecodeReason> decode_answer_body(std::span<const std::uint8_t> head,
                                                             std::string content) {
  Reader r(head, &content);
  auto answer = decode_answer(r);
  // A head can decode without claiming the content, for instance when it holds a failure. Such a
  // pair does not belong together and is refused instead of the content being dropped unnoticed.
  if (answer && !r.tail_taken()) return std::unexpected(DecodeReason::UnexpectedEnd);
  return answer;
}

// Looks into an encoded answer for the place and length of a Read's content, without needing the
// content itself. It walks the same fields as decode_answer and stops after the length; any other
// kind, a failure outcome or a broken head gives an empty result.
std::optional<ContentField> read_content_field(std::span<const std::uint8_t> head) {
  Reader r(head);
  for (int i = 0; i < 4; ++i) r.u64();  // id, generation, owner
  if (get_enum<HelperRequestKind>(r, kLastRequestKind) != HelperRequestKind::Read) return {};
  // The subject has to be decoded to get past it, since its size is known only from its own count.
  if (r.index(1) == 0 && r.ok()) {
    WirePath subject;
    get(r, subject);
  }
  if (r.index(1) != 0) return {};
  // Taken from a constructed Read rather than written as a number, so it follows the variant if
  // the alternatives move.
  const auto read_index = HelperPayload{HelperPayload::Read{}}.value.index();
  if (r.u32() != read_index) return {};
  WirePath path;
  get(r, path);
  FileMetadata metadata;
  get(r, metadata);
  const std::uint64_t length = r.u64();
  // Also catches failures in the tags above, where a returned 0 may have looked like a valid
  // choice.
  if (!r.ok()) return {};
  // The position is just past the length, so it is the offset at which the content begins, or
  // would begin if it is sent apart.
  return ContentField{r.position(), length};
}

}  // namespace wire

namespace fs_agent {

// Returns static text for each kind; the final return serves values that match no enumerator,
// which get_enum does not produce within its limit.
const char* kind_name(HelperRequestKind kind) {
  switch (kind) {
    case HelperRequestKind::List:
      return "List";
    case HelperRequestKind::Read:
      return "Read";
    case HelperRequestKind::Metadata:
      return "Metadata";
    case HelperRequestKind::Canonicalize:
      return "Canonicalize";
    case HelperRequestKind::RepoRoot:
      return "RepoRoot";
    case HelperRequestKind::Compare:
      return "Compare";
  }
  return "Compare";
}

// Every lambda must return the same type for std::visit, so the fixed texts are made into
// std::string explicitly.
std::string problem_text(const RepositoryProblem& problem) {
  return std::visit(
      wire::Overload{
          [](const RepositoryProblem::NotInRepository&) {
            return std::string("not inside a git repository");
          },
          [](const RepositoryProblem::BareRepository&) {
            return std::string("a bare repository has no working tree to compare");
          },
          [](const RepositoryProblem::GitRefused& v) { return "git refused: " + v.text; },
          [](const RepositoryProblem::DiscoveryFailed& v) { return v.text; },
      },
      problem.value);
}

// Builds a failed answer that carries the caller's id, generation and owner. `kind` is used twice,
// as the answer's kind and as the operation in the FsError, and the error has no os_code.
HelperAnswer failure_answer(std::uint64_t id, std::uint64_t generation, OwnerKey owner,
                            HelperRequestKind kind, std::optional<WirePath> subject,
                            FsErrorKind error, std::string message) {
  HelperAnswer answer;
  answer.id = id;
  answer.generation = generation;
  answer.owner = owner;
  answer.kind = kind;
  // Copied here and moved only in the next statement; the other way round, the answer would
  // receive a moved-from path.
  answer.subject = subject;
  answer.outcome = std::unexpected(
      HelperFailure(FsError{kind, std::move(subject), error, std::nullopt, std::move(message)}));
  return answer;
}

}  // namespace fs_agent
