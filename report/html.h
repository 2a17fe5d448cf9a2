#pragma once
// The pieces every page of the report is written with. Every text of a scenario reaches a page through
// `escaped`, so that none of it becomes markup.

#include <cstddef>
#include <string>
#include <string_view>

// The text with &, <, >, " and ' as character references: safe in an element and in a quoted attribute.
std::string escaped(std::string_view utf8);
// The same, added to the end of `out`.
void append_escaped(std::string& out, std::string_view utf8);

// The first `characters` characters of a UTF-8 text, with "..." when it was longer.
std::string shortened(std::string_view utf8, std::size_t characters);
