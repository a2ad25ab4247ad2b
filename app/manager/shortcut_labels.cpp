#include "app/manager/shortcut_labels.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace quorvex {
namespace {

constexpr std::uint32_t kb(std::uint32_t usage) { return 0x70000u + usage; }
constexpr std::uint32_t consumer(std::uint32_t usage) { return 0xC0000u + usage; }

// The 46 named keys; everything else follows the ranges in key().
constexpr std::array<std::pair<std::uint32_t, const char*>, 46> kKeyLabels{{
    {kb(0x28), "Enter"},         {kb(0x58), "Enter"},        {kb(0x29), "Esc"},
    {kb(0x2A), "Backspace"},     {kb(0x4C), "Del"},          {kb(0x49), "Ins"},
    {kb(0x2B), "Tab"},           {kb(0x2C), "Space"},        {kb(0x39), "Caps Lock"},
    {kb(0x4A), "Home"},          {kb(0x4D), "End"},          {kb(0x4B), "PgUp"},
    {kb(0x4E), "PgDn"},          {kb(0x46), "PrtSc"},        {kb(0x47), "ScrLk"},
    {kb(0x48), "Pause"},         {kb(0x53), "NumLk"},        {kb(0x65), "Menu"},
    {kb(0x52), "\u2191"},        {kb(0x51), "\u2193"},       {kb(0x50), "\u2190"},
    {kb(0x4F), "\u2192"},        {kb(0x2D), "-"},            {kb(0x2E), "="},
    {kb(0x2F), "["},             {kb(0x30), "]"},            {kb(0x31), "\\"},
    {kb(0x33), ";"},             {kb(0x34), "'"},            {kb(0x35), "`"},
    {kb(0x36), ","},             {kb(0x37), "."},            {kb(0x38), "/"},
    {kb(0x54), "Num /"},         {kb(0x55), "Num *"},        {kb(0x56), "Num -"},
    {kb(0x57), "Num +"},         {kb(0x63), "Num ."},        {kb(0x67), "Num ="},
    {consumer(0xCD), "Play/Pause"}, {consumer(0xB7), "Stop"}, {consumer(0xB5), "Next Track"},
    {consumer(0xB6), "Previous Track"}, {kb(0x7F), "Mute"}, {kb(0x80), "Volume Up"},
    {kb(0x81), "Volume Down"},
}};

constexpr std::array<KeyboardModifier, 6> kModifierOrder{KeyboardModifier::fn,    KeyboardModifier::capsLock,
                                                         KeyboardModifier::control, KeyboardModifier::alt,
                                                         KeyboardModifier::shift, KeyboardModifier::meta};

}  // namespace

std::vector<std::string> ShortcutLabels::modifierParts(const KeyboardModifiers& modifiers) {
  std::vector<std::string> out;
  for (KeyboardModifier m : kModifierOrder)
    if (modifiers.contains(m)) out.emplace_back(modifierLabel(m));
  return out;
}

std::string ShortcutLabels::key(std::uint32_t code) {
  for (const auto& [c, label] : kKeyLabels)
    if (c == code) return label;
  if (code >= kb(0x04) && code <= kb(0x1D)) return std::string(1, static_cast<char>('A' + (code - kb(0x04))));
  if (code >= kb(0x1E) && code <= kb(0x26)) return std::to_string(code - kb(0x1E) + 1);
  if (code == kb(0x27)) return "0";
  if (code >= kb(0x3A) && code <= kb(0x45)) return "F" + std::to_string(code - kb(0x3A) + 1);
  if (code >= kb(0x59) && code <= kb(0x61)) return "Num " + std::to_string(code - kb(0x59) + 1);
  if (code == kb(0x62)) return "Num 0";
  if (code >= kb(0x68) && code <= kb(0x73)) return "F" + std::to_string(code - kb(0x68) + 13);
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(code));
  return buf;
}

std::vector<std::string> ShortcutLabels::parts(const KeyboardModifiers& modifiers, std::uint32_t code) {
  auto out = modifierParts(modifiers);
  out.push_back(key(code));
  return out;
}

std::string ShortcutLabels::text(const KeyboardModifiers& modifiers, std::uint32_t code) {
  std::string out;
  for (const auto& p : parts(modifiers, code)) {
    if (!out.empty()) out += '+';
    out += p;
  }
  return out;
}

bool isModifierKey(std::uint32_t code) {
  for (KeyboardModifier m : kModifierOrder) {
    const auto keys = physicalKeys(m);
    if (std::find(keys.begin(), keys.end(), code) != keys.end()) return true;
  }
  return false;
}

bool isValidHotKey(const KeyboardModifiers& modifiers, std::optional<std::uint32_t> code) {
  if (!code) return false;
  return modifiers.contains(KeyboardModifier::control) || modifiers.contains(KeyboardModifier::alt) ||
         modifiers.contains(KeyboardModifier::shift) || modifiers.contains(KeyboardModifier::meta);
}

}  // namespace quorvex
