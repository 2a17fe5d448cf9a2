/*
 * Replaces the five markup characters of a text by character references and cuts UTF-8 text
 * between characters, never inside one.
 */
#include "report/html.h"

std::string escaped(std::string_view utf8) {
  std::string out;
  append_escaped(out, utf8);
  return out;
}

void append_escaped(std::string& out, std::string_view utf8) {
  out.reserve(out.size() + utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

// With a limit of 3, "abcd" is cut at the start of its fourth character and gives "abc...", while
// "abc" comes back whole. The dots are not counted in the limit.
std::string shortened(std::string_view utf8, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    // A character begins at every byte that is no continuation byte (10xxxxxx).
    if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && count++ == characters) {
      return std::string(utf8.substr(0, at)) + "...";
    }
  }
  return std::string(utf8);
}
