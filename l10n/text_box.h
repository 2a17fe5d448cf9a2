#pragma once
// A text's box as the game lays it out, for the editor's hover: each line as it is shown, with the bytes
// it has left of its budget.

#include <optional>
#include <string>
#include <string_view>

// The Markdown of the box of the text at a place of a script (CP932 source; 1-based line, byte offset in
// the stored line), or nothing when no text stands there.
std::optional<std::string> text_box_markdown(std::string_view source, std::int32_t line, std::size_t offset);
