#pragma once

// Stored fields are declared once per class, in declaration order, in a member template
//
//   template <class V> void VisitStored(V& v) { Base::VisitStored(v); v("field", field); ... }
//
// which the JSON writer, the JSON reader and copying all walk. A field's JSON form comes from
// `Codec<T>`; specialise it beside a value type to make that type storable. A field may carry
// further arguments after the field itself (the range a setter clamps to, say) for visitors that
// describe fields; the reader ignores them, and the writer heeds only `kOmittedWhenEmpty`.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/CharConv.h"
#include "engine/Exceptions.h"

namespace Engine::Json {

using Value = nlohmann::ordered_json;

class Writer;
class Reader;

template <class T>
concept HasStoredFields = requires(T& t, Writer& w) {
  t.VisitStored(w);
};

/// JSON form of one stored value type. `Write` fills `out`; `Read` overwrites `value` from `in`
/// and throws `FormatException` when `in` has the wrong shape.
template <class T, class Enable = void>
struct Codec;

/// Throws the reader's shape error for `what`.
[[noreturn]] inline void ShapeError(const char* what, const Value& in) {
  throw FormatException(std::string("Expected ") + what + ", found " + in.type_name() + ".");
}

template <>
struct Codec<bool> {
  static void Write(Value& out, bool v) { out = v; }
  static void Read(const Value& in, bool& v) {
    if (!in.is_boolean()) ShapeError("a boolean", in);
    v = in.get<bool>();
  }
};

template <std::integral T>
requires(!std::same_as<T, bool>) struct Codec<T> {
  static void Write(Value& out, T v) { out = v; }
  // A number outside T is refused rather than wrapped: converting it would be undefined.
  static void Read(const Value& in, T& v) {
    using Limits = std::numeric_limits<T>;
    if (in.is_number_unsigned()) {
      if (std::in_range<T>(in.get<std::uint64_t>())) return void(v = static_cast<T>(in.get<std::uint64_t>()));
    } else if (in.is_number_integer()) {
      if (std::in_range<T>(in.get<std::int64_t>())) return void(v = static_cast<T>(in.get<std::int64_t>()));
    } else if (in.is_number_float()) {
      const double d = in.get<double>();
      if (std::floor(d) == d && d >= static_cast<double>(Limits::min()) &&
          d < std::ldexp(1.0, Limits::digits))
        return void(v = static_cast<T>(d));
    } else {
      ShapeError("an integer", in);
    }
    throw FormatException("Expected an integer from " + std::to_string(Limits::min()) + " to " +
                          std::to_string(Limits::max()) + ", found " + in.dump() + ".");
  }
};

template <std::floating_point T>
struct Codec<T> {
  // A float is written with its own shortest digits (0.1f as 0.1, not 0.10000000149011612).
  static void Write(Value& out, T v) {
    if (!std::isfinite(v)) {
      out = 0.0;
      return;
    }
    char buffer[64];
    auto result = ToChars(buffer, buffer + sizeof buffer, v);
    double d = 0;
    FromChars(buffer, result.ptr, d);
    out = d;
  }
  // A number beyond T would load as infinity and be stored back as 0: refused, so that reading
  // and writing a graph never changes it.
  static void Read(const Value& in, T& v) {
    if (!in.is_number()) ShapeError("a number", in);
    const double d = in.get<double>();
    if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<T>::max()))
      throw FormatException(std::string("Expected a number within the range of ") +
                            (std::same_as<T, float> ? "a float" : "a double") + ", found " + in.dump() + ".");
    v = static_cast<T>(d);
  }
};

/// Enumerations are stored as their numbers; a number outside the enumeration is kept as it is.
template <class T>
requires std::is_enum_v<T>
struct Codec<T> {
  using U = std::underlying_type_t<T>;
  static void Write(Value& out, T v) { out = static_cast<U>(v); }
  static void Read(const Value& in, T& v) {
    U u{};
    Codec<U>::Read(in, u);
    v = static_cast<T>(u);
  }
};

template <>
struct Codec<std::string> {
  static void Write(Value& out, const std::string& v) { out = v; }
  static void Read(const Value& in, std::string& v) {
    if (!in.is_string()) ShapeError("a string", in);
    v = in.get<std::string>();
  }
};

/// A value kept in its stored form, whatever its shape (a map of names to values, a value whose
/// type another field decides).
template <>
struct Codec<Value> {
  static void Write(Value& out, const Value& v) { out = v; }
  static void Read(const Value& in, Value& v) { v = in; }
};

/// An absent value is stored as null. A present value is read over the one already held, so
/// members missing from the text keep their values.
template <class T>
struct Codec<std::optional<T>> {
  static void Write(Value& out, const std::optional<T>& v) {
    if (v)
      Codec<T>::Write(out, *v);
    else
      out = nullptr;
  }
  static void Read(const Value& in, std::optional<T>& v) {
    if (in.is_null()) {
      v.reset();
      return;
    }
    T item = v.value_or(T{});
    Codec<T>::Read(in, item);
    v = std::move(item);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static void Write(Value& out, const std::vector<T>& v) {
    out = Value::array();
    for (const T& item : v) {
      Value element;
      Codec<T>::Write(element, item);
      out.push_back(std::move(element));
    }
  }
  static void Read(const Value& in, std::vector<T>& v) {
    if (!in.is_array()) ShapeError("an array", in);
    std::vector<T> items(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) Codec<T>::Read(in[i], items[i]);
    v = std::move(items);
  }
};

/// Given after a field, leaves the field out of the written text while it holds its type's empty
/// value (false, ""), so that a field added later changes no text written before it existed.
struct OmittedWhenEmpty {};
inline constexpr OmittedWhenEmpty kOmittedWhenEmpty{};

/// Writes each visited field under its name.
class Writer {
 public:
  explicit Writer(Value& out) : out_(out) {}
  template <class T, class... Described>
  void operator()(const char* name, T& field, const Described&...) {
    if constexpr ((std::is_same_v<Described, OmittedWhenEmpty> || ...))
      if (field == std::remove_const_t<T>{}) return;
    Codec<std::remove_const_t<T>>::Write(out_[name], field);
  }

 private:
  Value& out_;
};

/// Overwrites each visited field whose name is present; absent members keep their values and
/// members no field names are ignored.
class Reader {
 public:
  explicit Reader(const Value& in) : in_(in) {}
  template <class T, class... Described>
  void operator()(const char* name, T& field, const Described&...) {
    auto it = in_.find(name);
    if (it == in_.end()) return;
    try {
      Codec<T>::Read(*it, field);
    } catch (const FormatException& e) {
      // Nested records name the whole path: "Field 'color.value': ...".
      const std::string_view inner = e.what();
      constexpr std::string_view kPrefix = "Field '";
      if (inner.starts_with(kPrefix))
        throw FormatException(std::string(kPrefix) + name + "." + std::string(inner.substr(kPrefix.size())));
      throw FormatException(std::string(kPrefix) + name + "': " + std::string(inner));
    }
  }

 private:
  const Value& in_;
};

/// Records with `VisitStored` are stored inline as JSON objects.
template <HasStoredFields T>
struct Codec<T> {
  static void Write(Value& out, T& v) {
    out = Value::object();
    Writer writer(out);
    v.VisitStored(writer);
  }
  static void Write(Value& out, const T& v) { Write(out, const_cast<T&>(v)); }
  static void Read(const Value& in, T& v) {
    if (!in.is_object()) ShapeError("an object", in);
    Reader reader(in);
    v.VisitStored(reader);
  }
};

template <HasStoredFields T>
Value ToJson(T& object) {
  Value out;
  Codec<T>::Write(out, object);
  return out;
}

template <HasStoredFields T>
void FromJson(const Value& in, T& object) {
  Codec<T>::Read(in, object);
}

/// Deepest nesting of arrays and objects that `Parse` accepts, far above that of any stored graph.
/// The JSON library copies, compares and writes values recursively, so a deeper document would
/// overflow the stack.
inline constexpr int kMaxDepth = 512;

/// Throws `FormatException` when arrays and objects in `text` nest deeper than `kMaxDepth`. A scan
/// of brackets outside strings, cheap beside parsing; text that is not JSON is left to the parser.
inline void CheckDepth(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth)
        throw FormatException("The JSON nests arrays and objects deeper than " + std::to_string(kMaxDepth) +
                              " levels (at byte " + std::to_string(i) + ").");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

/// The `FormatException` of `Parse` for text that is not JSON: the parser's message, and where in
/// the text it stopped.
class ParseError : public FormatException {
 public:
  ParseError(const std::string& message, std::size_t line, std::size_t column, std::string reason)
      : FormatException(message), line_(line), column_(column), reason_(std::move(reason)) {}
  /// 1-based line and column (in bytes) of the character the parser stopped at.
  std::size_t Line() const { return line_; }
  std::size_t Column() const { return column_; }
  /// The message without its position: "syntax error while parsing value - invalid literal; ...".
  const std::string& Reason() const { return reason_; }

 private:
  std::size_t line_, column_;
  std::string reason_;
};

/// Parses JSON text, turning the parser's error into a `FormatException` (a `ParseError` for text
/// that is not JSON). Refuses nesting deeper than `kMaxDepth` before the parser sees the text.
inline Value Parse(std::string_view text) {
  CheckDepth(text);
  try {
    return Value::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts the byte it stopped at from 1; the position is worked out from the text so
    // that it does not hang on the parser's wording.
    const std::size_t stop = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    const std::string_view before = text.substr(0, stop);
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t column = stop - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    std::string reason = e.what();
    if (const auto colon = reason.find(": ");
        reason.find("parse error") != std::string::npos && colon != std::string::npos)
      reason.erase(0, colon + 2);
    throw ParseError(e.what(), line, column, std::move(reason));
  } catch (const nlohmann::json::exception& e) {
    throw FormatException(e.what());
  }
}

}  // namespace Engine::Json
