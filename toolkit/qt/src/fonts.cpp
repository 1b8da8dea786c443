#include "toolkit/qt/src/fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/src/utf8.hpp"
#include "toolkit/embedded_fonts.hpp"

namespace toolkit::qt {

namespace {

QByteArray bytes(std::span<const unsigned char> s) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(s.data()), qsizetype(s.size()));
}

// Set at its em size, so that advances are in font units: read once at 1 px for the em size,
// then resized, which keeps the face already read.
QRawFont at_em_size(QRawFont face) {
  if (face.isValid()) face.setPixelSize(face.unitsPerEm());
  return face;
}

QRawFont design_face(std::span<const unsigned char> data) {
  return at_em_size(QRawFont(bytes(data), 1, QFont::PreferNoHinting));
}

QRawFont file_face(const QString& file) {
  return at_em_size(QRawFont(file, 1, QFont::PreferNoHinting));
}

// The file of an installed outline face that has the character, as fontconfig ranks the faces
// for it; faces in colour come last, since glyphs are drawn as coverage in the text's colour.
std::optional<std::string> installed_face_file(char32_t c) {
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, FcChar32(c));
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcPatternAddBool(pattern, FC_COLOR, FcFalse);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* ranked = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  std::optional<std::string> file;
  for (int i = 0; ranked != nullptr && i < ranked->nfont && !file; ++i) {
    FcCharSet* has = nullptr;
    FcChar8* path = nullptr;
    int index = 0;
    // A collection's later faces cannot be loaded by file name; its first one mostly suffices.
    if (FcPatternGetCharSet(ranked->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
        FcCharSetHasChar(has, FcChar32(c)) &&
        FcPatternGetString(ranked->fonts[i], FC_FILE, 0, &path) == FcResultMatch &&
        (FcPatternGetInteger(ranked->fonts[i], FC_INDEX, 0, &index) != FcResultMatch || index == 0))
      file = reinterpret_cast<const char*>(path);
  }
  if (ranked != nullptr) FcFontSetDestroy(ranked);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return file;
}

QRawFont system_fallback() {
  QFont f("DejaVu Sans");
  f.setStyleHint(QFont::SansSerif);
  f.setHintingPreference(QFont::PreferNoHinting);
  QRawFont raw = QRawFont::fromFont(f);
  if (!raw.isValid()) return raw;
  raw.setPixelSize(raw.unitsPerEm());
  return raw;
}

// The first and the last covered byte of a row of `n` bytes, or nothing where none is. Most of a
// glyph's cell is empty, so the row is read eight bytes at a time.
std::optional<std::pair<int, int>> ink_span(const uchar* row, int n) {
  const auto empty8 = [row](int at) {
    std::uint64_t eight;
    std::memcpy(&eight, row + at, sizeof eight);
    return eight == 0;
  };
  int first = 0;
  while (first + 8 <= n && empty8(first)) first += 8;
  while (first < n && row[first] == 0) ++first;
  if (first == n) return std::nullopt;
  int end = n;  // one past the last covered byte
  while (end - 8 > first && empty8(end - 8)) end -= 8;
  while (row[end - 1] == 0) --end;
  return std::pair{first, end - 1};
}

}  // namespace

bool register_embedded_fonts() {
  static const bool ok = [] {
    bool all = true;
    for (auto face : {fonts::hack_regular(), fonts::hack_bold(), fonts::hack_italic()})
      all = QFontDatabase::addApplicationFontFromData(bytes(face)) >= 0 && all;
    return all;
  }();
  return ok;
}

Face::Face(QRawFont raw) : raw_(std::move(raw)) {
  if (!raw_.isValid()) return;
  upem_ = float(raw_.unitsPerEm());
  ascent_ = float(raw_.ascent());
  descent_ = float(raw_.descent());
}

bool Face::covers(char32_t c) const {
  if (c < ascii_.size()) {
    Ascii& a = ascii_[c];
    if (a.covers < 0) a.covers = raw_.supportsCharacter(c) ? 1 : 0;
    return a.covers == 1;
  }
  // The gutter's bar and the bars' marks come every frame; Qt looks each one up afresh.
  const auto [at, made] = covers_.try_emplace(c, false);
  if (made) at->second = raw_.supportsCharacter(c);
  return at->second;
}

const Face::Ascii& Face::ascii(char32_t c) const {
  Ascii& a = ascii_[c];
  if (!a.known) {
    char32_t ucs4[1] = {c};
    QList<quint32> g = raw_.glyphIndexesForString(QString::fromUcs4(ucs4, 1));
    a.glyph = g.isEmpty() ? 0 : g.front();
    QList<QPointF> adv =
        raw_.advancesForGlyphIndexes(QList<quint32>{a.glyph}, QRawFont::UseDesignMetrics);
    a.advance = adv.isEmpty() ? 0 : float(adv.front().x());
    // At the design size a pixel is a font unit; Qt's rectangle runs down from the top.
    const QRectF box = raw_.boundingRect(a.glyph);
    a.ink = Rect{float(box.left()), float(-box.bottom()), float(box.width()), float(box.height())};
    a.known = true;
  }
  return a;
}

quint32 Face::glyph(char32_t c) const {
  if (c < ascii_.size()) return ascii(c).glyph;
  auto it = glyphs_.find(c);
  if (it != glyphs_.end()) return it->second;
  char32_t ucs4[1] = {c};
  QString s = QString::fromUcs4(ucs4, 1);
  QList<quint32> g = raw_.glyphIndexesForString(s);
  quint32 id = g.isEmpty() ? 0 : g.front();
  glyphs_.emplace(c, id);
  return id;
}

std::optional<Rect> Face::ink_units(char32_t c) const {
  if (c >= ascii_.size()) return std::nullopt;
  return ascii(c).ink;
}

float Face::advance_units(char32_t c) const {
  if (c < ascii_.size()) return ascii(c).advance;
  auto it = advances_.find(c);
  if (it != advances_.end()) return it->second;
  QList<quint32> g{glyph(c)};
  QList<QPointF> a = raw_.advancesForGlyphIndexes(g, QRawFont::UseDesignMetrics);
  float v = a.isEmpty() ? 0 : float(a.front().x());
  advances_.emplace(c, v);
  return v;
}

Face::AsciiMasks& Face::ascii_table(float pixel_size) const {
  const auto found = std::find_if(ascii_masks_.begin(), ascii_masks_.end(),
                                  [&](const auto& t) { return t->size == pixel_size; });
  if (found != ascii_masks_.end()) return **found;
  // A window draws a handful of sizes; one that has been through many (a font size stepped up
  // and down) starts afresh rather than keep them all.
  if (ascii_masks_.size() == kMaskSizes) forget_masks();
  ascii_masks_.push_back(std::make_unique<AsciiMasks>());
  ascii_masks_.back()->size = pixel_size;
  ++sizes_started_;
  return *ascii_masks_.back();
}

const Face::Mask* Face::made_mask(float pixel_size, char32_t c, int quarter) const {
  if (c >= ascii_.size()) return nullptr;
  for (const auto& table : ascii_masks_) {
    if (table->size != pixel_size) continue;
    const Mask& m =
        table->masks[std::size_t(c) * kQuarters + std::size_t(quarter & (kQuarters - 1))];
    return m.width < 0 ? nullptr : &m;
  }
  return nullptr;
}

void Face::make_ascii_masks(float pixel_size,
                            std::span<const std::pair<char32_t, int>> wanted) const {
  AsciiMasks& table = ascii_table(pixel_size);
  std::vector<Wanted> glyphs;
  std::vector<Mask*> into;
  std::bitset<128 * kQuarters> asked;  // each mask once, however often the line has it
  for (const auto& [c, quarter] : wanted) {
    if (c >= ascii_.size()) continue;
    const std::size_t at = std::size_t(c) * kQuarters + std::size_t(quarter & (kQuarters - 1));
    Mask& m = table.masks[at];
    if (m.width >= 0 || asked[at]) continue;
    asked[at] = true;
    glyphs.push_back({glyph(c), quarter & (kQuarters - 1)});
    into.push_back(&m);
  }
  if (glyphs.empty()) return;
  const std::vector<Mask> made = make_batch(pixel_size, glyphs);
  for (std::size_t i = 0; i < into.size(); ++i) *into[i] = made[i];
}

const Face::Mask& Face::mask(float pixel_size, char32_t c, int quarter) const {
  quarter &= kQuarters - 1;
  if (c < ascii_.size()) {
    AsciiMasks& table = ascii_table(pixel_size);
    // Only the step drawn is made now; idle warming makes the other three.
    Mask& m = table.masks[std::size_t(c) * kQuarters + std::size_t(quarter)];
    if (m.width < 0) m = make_masks(pixel_size, glyph(c), 1u << quarter)[std::size_t(quarter)];
    return m;
  }
  const auto key = [&](int q) {
    return std::uint64_t(std::bit_cast<std::uint32_t>(pixel_size)) << 32 |
           std::uint64_t(glyph(c)) << 2 | std::uint64_t(q);
  };
  if (auto it = masks_.find(key(quarter)); it != masks_.end()) return it->second;
  if (masks_.size() + kQuarters > kOtherMasks) forget_masks();
  const auto made = make_masks(pixel_size, glyph(c), (1u << kQuarters) - 1);
  for (int q = 0; q < kQuarters; ++q) masks_.emplace(key(q), made[std::size_t(q)]);
  return masks_.find(key(quarter))->second;
}

std::size_t Face::warm_masks(std::size_t& budget) const {
  std::size_t left = 0;
  std::vector<Wanted> wanted;
  std::vector<Mask*> into;
  for (const auto& table : ascii_masks_) {
    wanted.clear();
    into.clear();
    for (char32_t c = 0x20; c < 0x7f; ++c) {
      Mask* quarters = &table->masks[std::size_t(c) * kQuarters];
      unsigned missing = 0;
      for (int q = 0; q < kQuarters; ++q)
        if (quarters[q].width < 0) missing |= 1u << q;
      if (missing == 0) continue;
      if (budget == 0) {
        ++left;
        continue;
      }
      --budget;
      for (int q = 0; q < kQuarters; ++q) {
        if (!(missing & (1u << q))) continue;
        wanted.push_back({glyph(c), q});
        into.push_back(&quarters[q]);
      }
    }
    // The slice's masks in one drawing.
    const std::vector<Mask> made = make_batch(table->size, wanted);
    for (std::size_t i = 0; i < into.size(); ++i) *into[i] = made[i];
  }
  return left;
}

void Face::forget_masks() const {
  ascii_masks_.clear();
  masks_.clear();
  atlas_ = {};
}

std::array<Face::Mask, Face::kQuarters> Face::make_masks(float pixel_size, quint32 glyph,
                                                         unsigned quarters) const {
  std::vector<Wanted> wanted;
  for (int q = 0; q < kQuarters; ++q)
    if (quarters & (1u << q)) wanted.push_back({glyph, q});
  const std::vector<Mask> made = make_batch(pixel_size, wanted);
  std::array<Mask, kQuarters> out;
  for (std::size_t i = 0; i < wanted.size(); ++i) out[std::size_t(wanted[i].quarter)] = made[i];
  return out;
}

std::vector<Face::Mask> Face::make_batch(float pixel_size, std::span<const Wanted> wanted) const {
  // Qt draws each glyph at its quarter step, white on nothing, in a cell of its own in a grid on
  // a scratch picture, with room on every side for any bearing; what it covered in each cell is
  // cut out. Cells lie whole pixels apart, so a glyph comes out as it would alone.
  std::vector<Mask> made(wanted.size());
  if (wanted.empty()) return made;
  const int pad = int(std::ceil(pixel_size)) + 2;
  const int cell = 3 * pad;
  constexpr int kColumns = 16;
  const int count = int(wanted.size());
  const int columns = std::min(count, kColumns);
  const int rows = (count + columns - 1) / columns;
  QImage scratch(cell * columns, cell * rows, QImage::Format_Alpha8);
  scratch.fill(0);
  {
    QPainter p(&scratch);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::white);
    QList<quint32> glyphs;
    QList<QPointF> origins;
    glyphs.reserve(count);
    origins.reserve(count);
    for (int i = 0; i < count; ++i) {
      const Wanted& w = wanted[std::size_t(i)];
      glyphs.push_back(w.glyph);
      origins.push_back(QPointF((i % columns) * cell + pad + double(w.quarter) / kQuarters,
                                (i / columns) * cell + 2 * pad));
    }
    QGlyphRun run;
    run.setRawFont(at_size(pixel_size));
    run.setGlyphIndexes(glyphs);
    run.setPositions(origins);
    p.drawGlyphRun(QPointF(0, 0), run);
  }
  for (int i = 0; i < count; ++i) {
    const int left = (i % columns) * cell, top = (i / columns) * cell;
    int x0 = cell, y0 = cell, x1 = -1, y1 = -1;
    for (int y = 0; y < cell; ++y) {
      const auto ink = ink_span(scratch.constScanLine(top + y) + left, cell);
      if (!ink) continue;
      x0 = std::min(x0, ink->first);
      x1 = std::max(x1, ink->second);
      y0 = std::min(y0, y);
      y1 = y;
    }
    Mask& m = made[std::size_t(i)];
    m.width = 0;
    if (x1 < 0) continue;  // no ink: a space
    m.left = std::int16_t(x0 - pad);
    m.top = std::int16_t(y0 - 2 * pad);
    m.width = std::int16_t(x1 - x0 + 1);
    m.height = std::int16_t(y1 - y0 + 1);
    m.offset = std::uint32_t(atlas_.size());
    for (int y = y0; y <= y1; ++y) {
      const uchar* row = scratch.constScanLine(top + y) + left;
      atlas_.insert(atlas_.end(), row + x0, row + x1 + 1);
    }
  }
  return made;
}

const QRawFont& Face::at_size(float pixel_size) const {
  auto it = sized_.find(pixel_size);
  if (it != sized_.end()) return it->second;
  QRawFont r = raw_;
  r.setPixelSize(pixel_size);
  return sized_.emplace(pixel_size, std::move(r)).first->second;
}

QtTextMeasurer::QtTextMeasurer() : regular_(design_face(fonts::hack_regular())) {}

const Face& QtTextMeasurer::bold() const {
  if (!bold_) bold_.emplace(design_face(fonts::hack_bold()));
  return *bold_;
}

const Face& QtTextMeasurer::italic() const {
  if (!italic_) italic_.emplace(design_face(fonts::hack_italic()));
  return *italic_;
}

const Face& QtTextMeasurer::fallback() const {
  if (!fallback_) fallback_.emplace(system_fallback());
  return *fallback_;
}

bool QtTextMeasurer::own(const Face& f) const {
  const auto is = [&f](const std::optional<Face>& made) { return made && &*made == &f; };
  return &f == &regular_ || is(bold_) || is(italic_) || is(fallback_);
}

const Face& QtTextMeasurer::primary(const Font& font) const {
  if (font.family != "Hack") return fallback().valid() ? fallback() : regular_;
  if (font.weight == Weight::Bold) return bold();
  if (font.style == FontStyle::Italic) return italic();
  return regular_;
}

const Face& QtTextMeasurer::face_for(const Font& font, char32_t c) const {
  const Face& p = primary(font);
  if (p.covers(c)) return p;
  if (fallback().valid() && fallback().covers(c)) return fallback();
  const Face* found = installed_face(c);
  return found != nullptr ? *found : p;
}

const Face* QtTextMeasurer::installed_face(char32_t c) const {
  const auto [at, asked] = installed_for_.try_emplace(c, nullptr);
  if (!asked) return at->second;
  // One face mostly covers a whole script: the faces loaded already are asked first, so that
  // fontconfig is asked once per script rather than once per character.
  for (const auto& [file, face] : installed_)
    if (face->valid() && face->covers(c)) return at->second = face.get();
  const std::optional<std::string> file = installed_face_file(c);
  if (!file || installed_.contains(*file)) return nullptr;
  auto face = std::make_unique<Face>(file_face(QString::fromStdString(*file)));
  if (face->valid() && face->covers(c)) at->second = face.get();
  installed_.emplace(*file, std::move(face));
  return at->second;
}

QtTextMeasurer::Setting QtTextMeasurer::setting(const Font& font, float size, char32_t c) const {
  const Face& f = face_for(font, c);
  const double advance = double(f.advance_units(c)) / f.units_per_em() * size;
  // The system face keeps its own advances: the marks drawn from it (✕, ⊂, arrows) are sized
  // for them. Text set outside a grid of cells keeps every face's own advances.
  if (own(f) || font.family != "Hack" || !font.cells) return {&f, size, 0, 0, advance};
  const Face& cell_face = primary(font);
  const double cell =
      double(cell_face.advance_units(U'M')) * (double(size) / cell_face.units_per_em());
  const double fit = advance > cell ? cell / advance : 1;
  // The smaller glyph is centred on the line's middle as well as in the cell.
  const double middle = double(cell_face.ascent_units() - cell_face.descent_units()) /
                        cell_face.units_per_em() * size / 2;
  const double own_middle =
      double(f.ascent_units() - f.descent_units()) / f.units_per_em() * size * fit / 2;
  return {&f, float(size * fit), (cell - advance * fit) / 2, own_middle - middle, cell};
}

float QtTextMeasurer::advance(const Font& font, float size, std::string_view text) const {
  double total = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length, valid] = platform::utf8::decode(text, i);
    i += length;
    total += setting(font, size, c).advance;
  }
  return float(total);
}

bool QtTextMeasurer::warm_masks(std::size_t budget) const {
  // A face not made yet is a slice of its own: it costs about as much as one.
  if (!bold_ || !italic_ || !fallback_) {
    if (!bold_)
      bold();
    else if (!italic_)
      italic();
    else
      fallback();
    return true;
  }
  std::size_t left = 0;
  for (const Face* f : {&regular_, &bold(), &italic()}) left += f->warm_masks(budget);
  return left > 0;
}

std::size_t QtTextMeasurer::warming_generation() const {
  // The faces warming makes, and the sizes of those it warms.
  std::size_t made = regular_.sizes_started() + (fallback_ ? 1 : 0);
  for (const auto* f : {&bold_, &italic_}) made += *f ? (*f)->sizes_started() + 1 : 0;
  return made;
}

FontMetrics QtTextMeasurer::metrics(const Font& font, float size) const {
  const Face& f = primary(font);
  return {f.ascent_units() / f.units_per_em() * size, f.descent_units() / f.units_per_em() * size};
}

const QtTextMeasurer& measurer() {
  static const QtTextMeasurer m;
  return m;
}

}  // namespace toolkit::qt
