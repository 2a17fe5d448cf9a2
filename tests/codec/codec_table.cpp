// Prints what the codec makes of every CP932 code, one line each, so that the Windows build (code page
// 932 of the system) can be compared with the POSIX one (iconv's CP932):
//   XX      a single byte 00-FF
//   XXYY    a lead byte 81-9F or E0-FC with a trail byte 40-7E or 80-FC
// followed by the UTF-8 of the code, as hex, and after "->" the CP932 that UTF-8 converts back to ("-"
// when it cannot).
//
// With --compare=FILE it reads such a table (the other platform's) and compares it with its own, line by
// line; the codes where the two conversions differ by design are listed below and must differ exactly so.

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "text/codec.h"

namespace {

std::string hex(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%s%02X", text.empty() ? "" : " ", static_cast<unsigned char>(c));
    text += pair;
  }
  return text;
}

std::string line_of(std::string_view code) {
  const std::string utf8 = cp932_to_utf8(code);
  const Cp932Text back = utf8_to_cp932(utf8);
  std::string name;
  for (char c : code) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    name += pair;
  }
  return name + " " + hex(utf8) + " -> " + (back.ok() ? hex(back.bytes) : "-");
}

std::vector<std::string> table() {
  std::vector<std::string> lines;
  for (int byte = 0; byte <= 0xFF; ++byte) {
    lines.push_back(line_of(std::string(1, static_cast<char>(byte))));
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_cp932_lead_byte(static_cast<unsigned char>(lead))) {
      continue;
    }
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail != 0x7F) {
        lines.push_back(line_of(std::string{static_cast<char>(lead), static_cast<char>(trail)}));
      }
    }
  }
  return lines;
}

// The codes where iconv's CP932 (this side, POSIX) and code page 932 of Windows (the other side) differ by
// design, with the line each side prints. Windows maps the single byte 0x80 to U+0080 (and back); iconv
// has no character for it. So a lead byte whose pair with the trail byte 0x80 is no character (row 0x82
// ends at 0x82F1 and has no 0x8280; rows 0x85, 0x86, 0xEB, 0xEC, 0xEF are empty; row 0x88 begins at
// 0x889F, row 0x98 leaves 0x9873 to 0x989E unused, row 0xFC ends at 0xFC4B) is U+FFFD on both sides,
// and the 0x80 after it differs as the single byte does.
struct Difference {
  std::string posix;
  std::string windows;
};
std::map<std::string, Difference> pinned_differences() {
  std::map<std::string, Difference> differences = {{"80", {"80 EF BF BD -> -", "80 C2 80 -> 80"}}};
  for (const char* lead : {"82", "85", "86", "88", "98", "EB", "EC", "EF", "FC"}) {
    const std::string code = std::string(lead) + "80";
    differences[code] = {code + " EF BF BD EF BF BD -> -", code + " EF BF BD C2 80 -> -"};
  }
  return differences;
}

int compare(const char* other_path) {
  std::ifstream other(other_path);
  std::vector<std::string> theirs;
  for (std::string line; std::getline(other, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    theirs.push_back(line);
  }
  const std::vector<std::string> ours = table();
  const std::map<std::string, Difference> pinned_codes = pinned_differences();
  if (theirs.size() != ours.size()) {
    std::fprintf(stderr, "the other table has %zu lines, this one %zu\n", theirs.size(), ours.size());
    return 1;
  }
  int failures = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const std::string code = ours[i].substr(0, ours[i].find(' '));
    const auto pinned = pinned_codes.find(code);
    const bool expected = pinned == pinned_codes.end()
                              ? theirs[i] == ours[i]
                              : ours[i] == pinned->second.posix && theirs[i] == pinned->second.windows;
    if (!expected) {
      std::fprintf(stderr, "code %s: here \"%s\", there \"%s\"%s\n", code.c_str(), ours[i].c_str(),
                   theirs[i].c_str(), pinned == pinned_codes.end() ? "" : " (a pinned difference)");
      ++failures;
    }
  }
  std::printf("%zu codes compared, %d differ unexpectedly\n", ours.size(), failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view option = "--compare=";
  if (argc == 2 && std::string_view(argv[1]).starts_with(option)) {
    return compare(argv[1] + option.size());
  }
  for (const std::string& line : table()) {
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
