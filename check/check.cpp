#include "check/check.h"

#include <cstdio>

std::string error_code_name(std::uint16_t code) {
  char name[8];
  std::snprintf(name, sizeof name, "E%03u", static_cast<unsigned>(code));
  return name;
}

bool is_table_path(std::string_view path) { return path.ends_with(".csv"); }

std::vector<Diagnostic> check_bytes(std::string_view, std::span<const unsigned char>, const CheckOptions&) {
  return {};
}

std::vector<Diagnostic> check_file(const std::string&, const CheckOptions&) { return {}; }
