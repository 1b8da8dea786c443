/*
 * Normalises the text operators take and keeps it in an array of optional slots. Recording
 * normalises first, then fills the named slot through the setter, then the unnamed one. An append
 * joins old and new text and normalises again, so a linewise result still ends with a line break.
 */
#include "vessmer-text/src/register.hpp"

#include "platform/src/invariant.hpp"

namespace vessmer_text {

RegisterText RegisterText::make(std::string text, Shape shape) {
  if (shape == Shape::Characterwise) return {std::move(text), false};
  if (!text.empty()) {
    // "\nabc" loses its leading break here and gains a final one below, giving "abc\n"; "\nabc\n"
    // keeps its leading blank line.
    if (text.front() == '\n' && text.back() != '\n') text.erase(0, 1);
    if (text.empty() || text.back() != '\n') text += '\n';
  }
  return {std::move(text), true};
}

std::optional<RegisterText>& RegisterStore::slot(const RegisterName::Named& name) {
  ZQM_INVARIANT(name.letter >= 'a' && name.letter <= 'z', "register name is a lower-case letter");
  // Slot 0 is the unnamed register, so 'a' maps to 1 and 'z' to 26.
  return slots_[1 + static_cast<std::size_t>(name.letter - 'a')];
}

const std::optional<RegisterText>& RegisterStore::named(char letter) const {
  ZQM_INVARIANT(letter >= 'a' && letter <= 'z', "register name is a lower-case letter");
  return slots_[1 + static_cast<std::size_t>(letter - 'a')];
}

void RegisterStore::set(const RegisterName& name, Append append, RegisterText value) {
  if (std::holds_alternative<RegisterName::Unnamed>(name.value)) {
    // `append` has no effect here.
    slots_[0] = std::move(value);
    return;
  }
  const auto* named = std::get_if<RegisterName::Named>(&name.value);
  if (!named) return;  // the black hole keeps nothing
  std::optional<RegisterText>& target = slot(*named);
  if (append == Append::Yes && target) {
    // One linewise side is enough: "ab\n" plus "cd" is stored as "ab\ncd\n".
    const bool linewise = target->linewise || value.linewise;
    target = RegisterText::make(target->text + value.text,
                                linewise ? Shape::Linewise : Shape::Characterwise);
    return;
  }
  target = std::move(value);
}

void RegisterStore::record(const std::optional<RegisterName>& name, Append append,
                           const RegisterText& taken) {
  if (taken.text.empty()) return;
  // Returning this early leaves the unnamed register untouched too.
  if (name && std::holds_alternative<RegisterName::BlackHole>(name->value)) return;
  RegisterText value =
      RegisterText::make(taken.text, taken.linewise ? Shape::Linewise : Shape::Characterwise);
  // Passes a copy, because `value` is still needed for slot 0.
  if (name) set(*name, append, value);
  slots_[0] = std::move(value);
}

}  // namespace vessmer_text
