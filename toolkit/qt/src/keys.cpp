/*
 * Turns the fields of one Qt key event into a key, its location, its modifiers and the text it
 * types, keeping no state between calls. The key is found by falling through sources in order: a
 * fixed table of named keys, the typed text, the native keysym and last Qt's own key code. A
 * release is cut from the same translated value, and the modifiers that hold after the event are
 * worked out from it too.
 */
#include "toolkit/qt/src/keys.hpp"

#include <optional>

#include "platform/src/ascii_case.hpp"

namespace toolkit::qt {

namespace {

std::optional<NamedKey> named_of(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return NamedKey::Enter;
    case Qt::Key_Escape:
      return NamedKey::Escape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return NamedKey::Tab;
    case Qt::Key_Space:
      return NamedKey::Space;
    case Qt::Key_Backspace:
      return NamedKey::Backspace;
    case Qt::Key_Delete:
      return NamedKey::Delete;
    case Qt::Key_Insert:
      return NamedKey::Insert;
    case Qt::Key_Home:
      return NamedKey::Home;
    case Qt::Key_End:
      return NamedKey::End;
    case Qt::Key_PageUp:
      return NamedKey::PageUp;
    case Qt::Key_PageDown:
      return NamedKey::PageDown;
    case Qt::Key_Up:
      return NamedKey::ArrowUp;
    case Qt::Key_Down:
      return NamedKey::ArrowDown;
    case Qt::Key_Left:
      return NamedKey::ArrowLeft;
    case Qt::Key_Right:
      return NamedKey::ArrowRight;
    case Qt::Key_Alt:
      return NamedKey::Alt;
    case Qt::Key_AltGr:
      return NamedKey::AltGraph;
    case Qt::Key_Shift:
      return NamedKey::Shift;
    case Qt::Key_Control:
      return NamedKey::Control;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      return NamedKey::Meta;
    case Qt::Key_CapsLock:
      return NamedKey::CapsLock;
    case Qt::Key_Menu:
      return NamedKey::ContextMenu;
    default:
      break;
  }
  // Counts on NamedKey listing F1 to F12 in a row, as Qt does: Key_F5 is four past Key_F1, so it
  // lands four past NamedKey::F1.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
    return static_cast<NamedKey>(int(NamedKey::F1) + (key - Qt::Key_F1));
  return std::nullopt;
}

// The character an X keysym stands for: Latin-1 keysyms are their code points, Unicode
// keysyms carry theirs above 0x01000000.
std::optional<char32_t> keysym_char(std::uint32_t sym) {
  // The gap from 0x7f to 0x9f holds control codes, which are no key's character.
  if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff)) return char32_t(sym);
  // For example, 0x010020ac gives U+20AC, the euro sign.
  if (sym >= 0x01000100 && sym <= 0x0110ffff) return char32_t(sym - 0x01000000);
  return std::nullopt;
}

// One control character spoils the whole text, so the "\x03" of Ctrl+C does not count as typed.
bool printable(const QString& t) {
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

std::string utf8(char32_t c) {
  return QString::fromUcs4(&c, 1).toStdString();
}

KeyLocation location_of(const QtKeyFields& f) {
  // Tested first, so a keypad key is Numpad whatever its keysym.
  if (f.modifiers & Qt::KeypadModifier) return KeyLocation::Numpad;
  switch (f.native_virtual_key) {
    case 0xffe1:  // Shift_L
    case 0xffe3:  // Control_L
    case 0xffe7:  // Meta_L
    case 0xffe9:  // Alt_L
    case 0xffeb:  // Super_L
      return KeyLocation::Left;
    // The right-hand partners, each one above its left keysym.
    case 0xffe2:
    case 0xffe4:
    case 0xffe8:
    case 0xffea:
    case 0xffec:
      return KeyLocation::Right;
    default:
      return KeyLocation::Standard;
  }
}

}  // namespace

KeyPressed translate_key(const QtKeyFields& f) {
  KeyPressed p;
  p.physical_key = {f.native_scan_code};
  p.repeat = f.autorepeat;
  p.location = location_of(f);
  p.modifiers = {.shift = bool(f.modifiers & Qt::ShiftModifier),
                 .control = bool(f.modifiers & Qt::ControlModifier),
                 .alt = bool(f.modifiers & Qt::AltModifier),
                 .logo = bool(f.modifiers & Qt::MetaModifier)};
  // Where the platform reports AltGr as Ctrl+Alt, the typed character tells them apart:
  // a real Ctrl chord never types a printable character.
  if (p.modifiers.control && p.modifiers.alt && printable(f.text) && !named_of(f.key)) {
    // Cleared before the key is chosen: an "@" typed with Ctrl+Alt flags then takes the typed-text
    // branch below and is not seen as a shortcut.
    p.modifiers.control = false;
    p.modifiers.alt = false;
  }
  // Named keys come first because Space types a printable " " and would otherwise become a
  // character key.
  if (auto n = named_of(f.key)) {
    p.key = Key::named(*n);
    // Qt turns Shift+Tab into a key of its own.
    if (f.key == Qt::Key_Backtab) p.modifiers.shift = true;
  } else if (!p.modifiers.control && printable(f.text)) {
    p.key = Key::character(f.text.toStdString());
  } else if (auto c = keysym_char(f.native_virtual_key)) {
    // The layout's character for the key, not Qt's control character.
    p.key = Key::character(utf8(*c));
  } else if (f.key >= 0x20 && f.key < 0x110000 && f.key != Qt::Key_unknown) {
    // Reached without a usable keysym: Ctrl+C with key 0x43 gives "c", and with Shift held "C".
    char32_t c = char32_t(f.key);
    // Qt names letters by their capitals.
    if (!p.modifiers.shift) c = platform::ascii_lower(c);
    p.key = Key::character(utf8(c));
  } else {
    // A dead key, for one, ends here: an empty character, still told apart by its physical key.
    p.key = Key::character(std::string());
  }
  p.modified_key = p.key;
  // Independent of the key chosen: Space is a named key and still carries " ", while Return's "\r"
  // leaves the text unset.
  if (printable(f.text)) p.text = f.text.toStdString();
  return p;
}

KeyReleased released(const KeyPressed& p) {
  return {p.key, p.modified_key, p.physical_key, p.location, p.modifiers};
}

// A Shift press may arrive with the shift flag still off, and its release with it still on; the
// key itself settles both.
Modifiers modifiers_after(const KeyPressed& p, bool pressed) {
  Modifiers m = p.modifiers;
  if (const NamedKey* n = p.key.as_named()) {
    switch (*n) {
      case NamedKey::Shift:
        m.shift = pressed;
        break;
      case NamedKey::Control:
        m.control = pressed;
        break;
      case NamedKey::Alt:
        m.alt = pressed;
        break;
      case NamedKey::Meta:
        m.logo = pressed;
        break;
      default:
        break;
    }
  }
  return m;
}

}  // namespace toolkit::qt
