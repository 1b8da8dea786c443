// Keyboard values as the GUI layer reports them: plain data, no Qt. The Qt host translates
// its key events into these; views and updates match on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace toolkit {

enum class NamedKey : std::uint8_t {
  Enter,
  Escape,
  Tab,
  Space,
  Backspace,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  ArrowUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Alt,
  AltGraph,
  Shift,
  Control,
  Meta,
  CapsLock,
  ContextMenu,
};

// A key is either a named key or the character(s) it produces. Under Ctrl the character is
// the layout's character for the key ("q" for Ctrl+Q, "Q" for Ctrl+Shift+Q).
struct Key {
  std::variant<NamedKey, std::string> value;

  static Key named(NamedKey k) { return Key{k}; }
  static Key character(std::string c) { return Key{std::move(c)}; }

  bool is_named(NamedKey k) const {
    const auto* n = std::get_if<NamedKey>(&value);
    return n != nullptr && *n == k;
  }
  const NamedKey* as_named() const { return std::get_if<NamedKey>(&value); }
  const std::string* as_character() const { return std::get_if<std::string>(&value); }

  friend bool operator==(const Key&, const Key&) = default;
};

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool logo = false;

  bool none() const { return !shift && !control && !alt && !logo; }
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class KeyLocation : std::uint8_t { Standard, Left, Right, Numpad };

// The physical key as a platform scan code; 0 when unknown (committed input-method text).
struct PhysicalKey {
  std::uint32_t scan_code = 0;
  friend bool operator==(const PhysicalKey&, const PhysicalKey&) = default;
};

struct KeyPressed {
  Key key;           // the logical key, modifiers applied as the layout does
  Key modified_key;  // the key with Shift and the layout applied, Ctrl ignored
  PhysicalKey physical_key;
  KeyLocation location = KeyLocation::Standard;
  Modifiers modifiers;
  std::optional<std::string> text;  // what typing the key inserts, if anything
  bool repeat = false;
};

struct KeyReleased {
  Key key;
  Key modified_key;
  PhysicalKey physical_key;
  KeyLocation location = KeyLocation::Standard;
  Modifiers modifiers;
};

struct ModifiersChanged {
  Modifiers modifiers;
};

}  // namespace toolkit
