#pragma once
// URL escaping in the form game engines use for query values (form encoding): the text is
// taken as UTF-8 bytes; ASCII letters (A-Z, a-z), digits (0-9) and the four marks "-", "_",
// ".", "~" stay as they are; a space becomes "+"; every other byte, "+" itself included,
// becomes "%XX" with two uppercase hex digits. So "a b+c/d" gives "a+b%2Bc%2Fd" and "한"
// (UTF-8 ED 95 9C) gives "%ED%95%9C". Any thread.

#include <string>
#include <string_view>

namespace engine {

// Any thread.
std::string EscapeURL(std::string_view text);

}  // namespace engine
