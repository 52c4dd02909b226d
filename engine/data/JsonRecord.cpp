/*
 * Turns record fields into JSON text and back, one call per field, with the JSON library kept out
 * of the header behind the two Impl types. Writing collects members in an object that Finish dumps
 * as text. Reading parses the whole text first, then each Field call looks up its member by name
 * and checks its type before storing. The first mismatch is kept in the reader and turns later
 * Field calls into no-ops, so the caller checks the error once at the end.
 */
#include "engine/data/JsonRecord.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace engine::json_detail {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

std::string MemberSuffix(const char* name) { return std::string(" (member \"") + name + "\")"; }

std::string TypeMismatch(std::string_view wanted, const Json& found, const char* name) {
  std::string foundText = found.type_name();
  if (found.is_number()) {
    foundText += " " + found.dump();  // "number 3.5" says why a number is not an integer
  }
  return "type must be " + std::string(wanted) + ", but is " + foundText + MemberSuffix(name);
}

bool FitsInt32(const Json& value) {
  // Unsigned values are compared as uint64_t because a large one could turn negative as int64_t:
  // 18446744073709551615 would become -1 and pass the range check below.
  if (value.is_number_unsigned()) {
    return value.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max());
  }
  auto number = value.get<int64_t>();
  return number >= std::numeric_limits<int32_t>::min() &&
         number <= std::numeric_limits<int32_t>::max();
}

}  // namespace

struct Writer::Impl {
  // The ordered type keeps members in the order they were added; plain Json would sort them by
  // name.
  OrderedJson object = OrderedJson::object();
};

Writer::Writer() : _impl(std::make_unique<Impl>()) {}
// Defaulted here rather than in the header because unique_ptr needs the complete Impl to destroy
// it.
Writer::~Writer() = default;

void Writer::Field(const char* name, const std::optional<std::string>& value) {
  _impl->object[name] = value.value_or("");
}

void Writer::Field(const char* name, int32_t value) { _impl->object[name] = value; }

void Writer::Field(const char* name, const std::optional<int32_t>& value) {
  _impl->object[name] = value.value_or(0);
}

std::string Writer::Finish() const {
  // `replace` turns invalid UTF-8 into U+FFFD instead of throwing type_error 316.
  return _impl->object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct Reader::Impl {
  Json object;

  // The member to read, or null when it is absent or null (both leave the field unset).
  const Json* Member(const char* name) const {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
      return nullptr;
    }
    return &*it;
  }
};

Reader::Reader(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

Result<Reader> Reader::Parse(std::string_view text) {
  auto impl = std::make_unique<Impl>();
  try {
    impl->object = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return Failure{e.what()};
  }
  if (!impl->object.is_object()) {
    return Failure{"type must be object, but is " + std::string(impl->object.type_name())};
  }
  return Reader(std::move(impl));
}

void Reader::Field(const char* name, std::optional<std::string>& value) {
  const Json* member = _error.empty() ? _impl->Member(name) : nullptr;
  if (!member) {
    return;
  }
  if (!member->is_string()) {
    _error = TypeMismatch("string", *member, name);
    return;
  }
  value = member->get<std::string>();
}

void Reader::Field(const char* name, std::optional<int32_t>& value) {
  const Json* member = _error.empty() ? _impl->Member(name) : nullptr;
  if (!member) {
    return;
  }
  if (!member->is_number_integer()) {
    _error = TypeMismatch("integer", *member, name);
    return;
  }
  if (!FitsInt32(*member)) {
    _error = "value " + member->dump() + " is out of range for a 32-bit integer" + MemberSuffix(name);
    return;
  }
  // The range check above makes this cast lossless.
  value = int32_t(member->get<int64_t>());
}

void Reader::Field(const char* name, int32_t& value) {
  // Reading through the optional overload leaves `value` as the caller set it when the member is
  // absent, null or refused.
  std::optional<int32_t> read;
  Field(name, read);
  if (read) {
    value = *read;
  }
}

}  // namespace engine::json_detail
