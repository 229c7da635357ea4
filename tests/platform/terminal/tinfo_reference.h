#pragma once
// The terminal library's own reading of terminal descriptions, the reference the terminfo
// reader is checked against. Kept apart: term.h's macros would clash with ordinary names.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tallimo::testing::tinfo {

// Sets up `type` as the library finds it; false when it cannot.
bool Load(const std::string& type);
void Unload();
// Of the loaded type; absent and cancelled capabilities give nothing.
std::optional<std::string> String(const std::string& name);
std::optional<int> Number(const std::string& name);
bool Flag(const std::string& name);
// tiparm's result, with the static variables cleared first; a NUL it wrote ends it.
std::string Format(const std::string& capability, const std::array<int, 9>& parameters);

// Every standard capability name the library knows, by kind.
std::vector<std::string> StandardFlags();
std::vector<std::string> StandardNumbers();
std::vector<std::string> StandardStrings();

}  // namespace tallimo::testing::tinfo
