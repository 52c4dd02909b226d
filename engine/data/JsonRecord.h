#pragma once
// JSON records: plain structs whose fields are listed once, in order, with ENGINE_JSON_RECORD,
// and the two conversions that use that list.
//
//   struct SendNationJson { std::optional<std::string> os, category, appId, nationCode; };
//   ENGINE_JSON_RECORD(SendNationJson, os, category, appId, nationCode)
//
// Put the macro right after the struct, in the struct's namespace (it defines a function found
// by argument-dependent lookup). Field types: std::optional<std::string> (a text; unset is
// nullopt), int32_t (0 by default) and std::optional<int32_t>.
//
// ToJson writes one compact object: the listed fields in the listed order, each under its
// field's name. An unset text is written as "", an unset integer as 0. Text is written as its
// UTF-8 bytes (no \u escapes). Bytes that are not valid UTF-8 are replaced by U+FFFD, so
// ToJson always produces valid JSON and never throws.
//
// FromJson reads an object: members are matched to fields by name, unknown members are
// ignored, missing members and members that are null leave the field unset. Malformed JSON,
// a top level that is not an object, or a member of the wrong type (an integer field also
// refuses fractions, booleans and values outside int32) give a failed Result: the parser's
// own message for malformed JSON, `type must be <type>, but is <type> (member "<name>")` for
// a type mismatch.
//
// Both conversions are pure functions: any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Result.h"

namespace engine {

namespace json_detail {

template <typename T>
inline constexpr bool kIsField = std::is_same_v<T, std::optional<std::string>> ||
                                 std::is_same_v<T, int32_t> ||
                                 std::is_same_v<T, std::optional<int32_t>>;

// Builds the compact object text field by field.
class Writer {
 public:
  Writer();
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Field(const char* name, const std::optional<std::string>& value);
  void Field(const char* name, int32_t value);
  void Field(const char* name, const std::optional<int32_t>& value);
  std::string Finish() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

// Holds a parsed object and fills fields from it; the first mismatch is kept as the error
// and later fields are left alone.
class Reader {
 public:
  // A failed result for malformed text or a top level that is not an object.
  static Result<Reader> Parse(std::string_view text);
  Reader(Reader&&) noexcept;
  Reader& operator=(Reader&&) noexcept;
  ~Reader();

  void Field(const char* name, std::optional<std::string>& value);
  void Field(const char* name, int32_t& value);
  void Field(const char* name, std::optional<int32_t>& value);
  // Empty while every field read so far matched.
  const std::string& error() const { return _error; }

 private:
  struct Impl;
  explicit Reader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
  std::string _error;
};

// Only used to detect, at compile time, that a type went through ENGINE_JSON_RECORD.
struct ProbeVisitor {
  template <typename T>
  void operator()(const char*, T&) const {}
};

}  // namespace json_detail

template <typename R>
concept JsonRecordType = requires(R& record) {
  EngineJsonFields(record, json_detail::ProbeVisitor{});
};

// The record as compact JSON text. Any thread.
template <JsonRecordType R>
std::string ToJson(const R& record) {
  json_detail::Writer writer;
  EngineJsonFields(record, [&writer](const char* name, const auto& value) {
    static_assert(json_detail::kIsField<std::remove_cvref_t<decltype(value)>>,
                  "a JSON record field must be std::optional<std::string>, int32_t or "
                  "std::optional<int32_t>");
    writer.Field(name, value);
  });
  return writer.Finish();
}

// The record read from JSON text, or the reason it cannot be read. Any thread.
template <JsonRecordType R>
Result<R> FromJson(std::string_view text) {
  auto parsed = json_detail::Reader::Parse(text);
  if (!parsed.ok()) {
    return Failure{parsed.error()};
  }
  json_detail::Reader& reader = parsed.value();
  R record{};
  EngineJsonFields(record, [&reader](const char* name, auto& value) {
    static_assert(json_detail::kIsField<std::remove_cvref_t<decltype(value)>>,
                  "a JSON record field must be std::optional<std::string>, int32_t or "
                  "std::optional<int32_t>");
    reader.Field(name, value);
  });
  if (!reader.error().empty()) {
    return Failure{reader.error()};
  }
  return record;
}

}  // namespace engine

// Expands `macro(field)` once per argument, for up to 80 fields (C++20 __VA_OPT__ recursion:
// every rescan inside ENGINE_JSON_EXPAND unfolds one more field).
#define ENGINE_JSON_PARENS ()
#define ENGINE_JSON_EXPAND(...) ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(__VA_ARGS__)))
#define ENGINE_JSON_EXPAND3(...) ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(__VA_ARGS__)))
#define ENGINE_JSON_EXPAND2(...) ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(__VA_ARGS__)))
#define ENGINE_JSON_EXPAND1(...) ENGINE_JSON_EXPAND0(ENGINE_JSON_EXPAND0(ENGINE_JSON_EXPAND0(__VA_ARGS__)))
#define ENGINE_JSON_EXPAND0(...) __VA_ARGS__
#define ENGINE_JSON_FOR_EACH(macro, ...) \
  __VA_OPT__(ENGINE_JSON_EXPAND(ENGINE_JSON_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define ENGINE_JSON_FOR_EACH_STEP(macro, first, ...) \
  macro(first) __VA_OPT__(ENGINE_JSON_FOR_EACH_AGAIN ENGINE_JSON_PARENS(macro, __VA_ARGS__))
#define ENGINE_JSON_FOR_EACH_AGAIN() ENGINE_JSON_FOR_EACH_STEP

#define ENGINE_JSON_VISIT_FIELD(field) visit(#field, record.field);

// Lists the JSON fields of `Type`, in order. Use at namespace scope, in Type's namespace.
#define ENGINE_JSON_RECORD(Type, ...)                                                  \
  template <typename Record, typename Visitor>                                         \
    requires std::is_same_v<std::remove_const_t<Record>, Type>                         \
  void EngineJsonFields(Record& record, Visitor&& visit) {                             \
    ENGINE_JSON_FOR_EACH(ENGINE_JSON_VISIT_FIELD, __VA_ARGS__)                         \
  }
