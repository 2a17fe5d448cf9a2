/*
 * Finds the text at a position of a script and renders it as Markdown: its command, kind and
 * budget, then a fenced block giving each laid-out line and the bytes it leaves or exceeds.
 */
#include "l10n/text_box.h"

#include "l10n/scene_texts.h"
#include "text/codec.h"

std::optional<std::string> text_box_markdown(std::string_view source, std::int32_t line, std::size_t offset) {
  for (const SceneText& text : scene_texts(0, source).texts) {
    // The end is inclusive: a 4-byte text at offset 5 answers for 5 to 9, and an empty text is
    // still found at its one offset.
    if (text.line != line || offset < text.offset || offset > text.offset + text.source.size()) {
      continue;
    }
    const TextBudget& budget = text.budget;
    std::string box = "**";
    box.append(text.command).append("** ").append(kind_name(text.kind)).append(": ");
    if (budget.breaks_lines()) {
      box.append(std::to_string(budget.lines)).append(" lines of ");
    } else {
      box.append("one line of ");
    }
    box.append(std::to_string(budget.line_bytes)).append(" bytes\n\n```text\n");
    Cp932Decoder decoder;
    const std::vector<std::string_view> lines = text_lines(text.source, budget);
    for (const std::string_view shown : lines) {
      // Measured on the CP932 bytes, not the decoded text: 52 bytes against a budget of 50 give
      // -2, shown as "2 bytes too many".
      const std::int32_t left = budget.line_bytes - static_cast<std::int32_t>(shown.size());
      box.append(decoder.decode(shown)).append("\n  ");
      const std::int32_t count = left >= 0 ? left : -left;
      box.append(std::to_string(count)).append(count == 1 ? " byte" : " bytes");
      box.append(left >= 0 ? " left\n" : " too many\n");
    }
    box.append("```\n");
    if (static_cast<std::int32_t>(lines.size()) > budget.lines) {
      box.append("\n").append(std::to_string(lines.size())).append(" lines: the box holds ");
      box.append(std::to_string(budget.lines)).append("\n");
    }
    return box;
  }
  return std::nullopt;
}
