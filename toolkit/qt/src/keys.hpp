// Qt key events as the GUI layer's keyboard values. A pure function over the event's
// fields, so the translation is tested as a table without a window.
#pragma once

#include <QString>
#include <Qt>

#include <cstdint>

#include "toolkit/src/keyboard.hpp"

namespace toolkit::qt {

struct QtKeyFields {
  int key = 0;  // QKeyEvent::key()
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;
  std::uint32_t native_virtual_key = 0;  // the X keysym on xcb; 0 where unknown
  std::uint32_t native_scan_code = 0;
  bool autorepeat = false;
};

KeyPressed translate_key(const QtKeyFields& f);
KeyReleased released(const KeyPressed& p);
// The modifiers after a key event: a modifier key's own press or release counts, whatever
// the event's modifier flags say.
Modifiers modifiers_after(const KeyPressed& p, bool pressed);

}  // namespace toolkit::qt
