/*
 * Decodes, repairs and encodes UTF-8. Next judges the bytes at one offset and reports how far to
 * move; Decode and Sanitize loop on that length, which is at least one, so they end on malformed
 * input too. Append goes the other way, from a code point to bytes, and needs none of the others.
 */
#include "engine/core/Utf8.h"

#include <cstdint>

namespace engine {

Utf8::Sequence Utf8::Next(std::string_view text, size_t at) {
  auto lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) {
    return {1, lead, true};
  }
  // The second byte's range depends on the lead byte; later ones are always 0x80..0xBF.
  size_t trailing = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  char32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    point = lead & 0x0F;
    low = lead == 0xE0 ? 0xA0 : low;    // overlong below U+0800
    high = lead == 0xED ? 0x9F : high;  // surrogates U+D800..U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    point = lead & 0x07;
    low = lead == 0xF0 ? 0x90 : low;    // overlong below U+10000
    high = lead == 0xF4 ? 0x8F : high;  // above U+10FFFF
  } else {
    return {1, kReplacement, false};
  }
  // For E2 82 AC the lead leaves 0x02, then 0x82 makes it 0x82 and 0xAC makes it 0x20AC. A byte
  // that breaks the sequence is not counted in the length, so the next call starts on it.
  size_t length = 1;
  while (length <= trailing && at + length < text.size()) {
    auto next = static_cast<uint8_t>(text[at + length]);
    if (next < low || next > high) {
      break;
    }
    point = (point << 6) | (next & 0x3F);
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  bool valid = length == trailing + 1;
  return {length, valid ? point : kReplacement, valid};
}

std::vector<char32_t> Utf8::Decode(std::string_view text) {
  std::vector<char32_t> points;
  // A code point takes at least one byte, so the byte count is an upper bound.
  points.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    Sequence sequence = Next(text, at);
    points.push_back(sequence.codePoint);
    at += sequence.length;
  }
  return points;
}

std::string Utf8::Sanitize(std::string text) {
  size_t at = 0;
  while (at < text.size()) {
    Sequence sequence = Next(text, at);
    if (!sequence.valid) {
      break;
    }
    at += sequence.length;
  }
  if (at == text.size()) {
    return text;  // the common case: nothing to copy
  }
  // Everything before `at` has been checked and is copied in one piece; the second loop resumes at
  // the first bad sequence.
  std::string sanitized(text, 0, at);
  while (at < text.size()) {
    Sequence sequence = Next(text, at);
    if (sequence.valid) {
      sanitized.append(text, at, sequence.length);
    } else {
      sanitized += kReplacementBytes;
    }
    at += sequence.length;
  }
  return sanitized;
}

void Utf8::Append(std::string& text, char32_t c) {
  // Replaced before the length is chosen, so a surrogate takes the three-byte branch as U+FFFD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    c = kReplacement;
  }
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace engine
