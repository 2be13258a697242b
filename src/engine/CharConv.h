#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace Engine {

/// Floating-point text as `std::to_chars` and `std::from_chars` write and read it: the shortest
/// digits that read back as the same value, in fixed or scientific form, whichever is shorter.
/// The web build's standard library (emscripten's libc++) has neither for floating point, so
/// there the same text is made with the C library.
#if defined(__cpp_lib_to_chars)
template <std::floating_point T>
std::to_chars_result ToChars(char* first, char* last, T value) {
  return std::to_chars(first, last, value);
}
template <std::floating_point T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
  return std::from_chars(first, last, value);
}
#else
template <std::floating_point T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
  // from_chars takes no sign '+', no spaces, no hexadecimal and no words but inf and nan.
  const std::string text(first, last);
  const std::size_t digits = text.find_first_not_of('-');
  if (text.empty() || digits > 1 || digits == text.size() ||
      !(std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.') ||
      text.find_first_of("xX") != std::string::npos)
    return {first, std::errc::invalid_argument};
  char* end = nullptr;
  const T read = std::same_as<T, float> ? std::strtof(text.c_str(), &end) : std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  value = read;
  return {first + (end - text.c_str()), std::errc()};
}

template <std::floating_point T>
std::to_chars_result ToChars(char* first, char* last, T value) {
  constexpr int kMostDigits = std::same_as<T, float> ? 9 : 17;
  char scientific[64];
  int digits = 1;
  for (; digits < kMostDigits; ++digits) {
    std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(value));
    T back{};
    FromChars(scientific, scientific + std::char_traits<char>::length(scientific), back);
    if (back == value) break;
  }
  std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(value));
  // The same digits in fixed form: the mantissa's digits moved by the exponent.
  std::string text(scientific);
  const std::size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string mantissa;
  for (char c : text.substr(0, e))
    if (std::isdigit(static_cast<unsigned char>(c))) mantissa += c;
  std::string fixed = value < 0 ? "-" : "";
  if (exponent < 0) {
    fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
  } else if (static_cast<std::size_t>(exponent) + 1 >= mantissa.size()) {
    fixed += mantissa + std::string(static_cast<std::size_t>(exponent) + 1 - mantissa.size(), '0');
  } else {
    fixed += mantissa.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
             mantissa.substr(static_cast<std::size_t>(exponent) + 1);
  }
  // printf writes at least two exponent digits, as to_chars does.
  std::string shortest = fixed.size() <= text.size() ? fixed : text;
  if (static_cast<std::ptrdiff_t>(shortest.size()) > last - first) return {last, std::errc::value_too_large};
  return {std::copy(shortest.begin(), shortest.end(), first), std::errc()};
}
#endif

}  // namespace Engine
