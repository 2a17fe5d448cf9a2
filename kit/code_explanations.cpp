#include "kit/code_explanations.h"

#include <charconv>

#include "base/messages.h"
#include "text/codec.h"

namespace {

// Each wrong example is the smallest file that shows its code; its right example mends only that fault.
// A warning across files is shown by a scenario of that one file.
constexpr CodeExample kExamples[] = {
    {"E115", "1.txt", "MSG　\"やあ\"\n", "MSG \"やあ\"\n"},
    {"E116", "1.txt", "MSG \"#1\"\n", "MSG \"1\"\n"},
    {"E117", "1.txt", "WAIT #1\n", "WAIT 1\n"},
    {"E118", "1.txt", "MSG やあ\"\n", "MSG \"やあ\"\n"},
    {"E119", "1.txt", "MSG \"やあ\n", "MSG \"やあ\"\n"},
    {"E121", "1.txt", "MSG \"一/二/三/四\"\n", "MSG \"一/二/三\"\n"},
    {"E123", "1.txt", "SELECT 行く？\", \"はい\", 2\n", "SELECT \"行く？\", \"はい\", 2\n"},
    {"E126", "1.txt", "SELECT \"行く？\"\n", "SELECT \"行く？\", \"はい\", 2\n"},
    {"E130", "1.txt", "GOTO x\n", "GOTO 2\n"},
    {"E133", "1.txt", "WAIT 0\n", "WAIT 1\n"},
    {"E134", "1.txt", "WAIT 256\n", "WAIT 255\n"},
    {"E137", "1.txt", "FLAGSET 1\n", "FLAGSET 1, 1\n"},
    {"E146", "1.txt", "FLAGDIV 1, 0\n", "FLAGDIV 1, 2\n"},
    {"E149", "1.txt", "FLAGMOD 1, 0\n", "FLAGMOD 1, 2\n"},
    {"E150", "1.txt", "ADV\nBG x\n", "ADV\nBG 1\n"},
    {"E152", "1.txt", "BG 1\n", "ADV\nBG 1\n"},
    {"E162", "1.txt", "MONEY x\n", "MONEY 100\n"},
    {"E163", "1.txt", "MONEY 100000001\n", "MONEY 100000000\n"},
    {"E167", "1.txt", "ITEM 1, 0, 100\n", "ITEM 1, 0, 99\n"},
    {"E168", "1.txt", "ITEM 1, 0\n", "ITEM 1, 0, 1\n"},
    {"E171", "1.txt", "SE x\n", "SE 1\n"},
    {"E209", "1.txt", "IF (FLAG(1) == 1)\n", "IF (FLAG(1) == 1)\nENDIF\n"},
    {"E237", "1.txt", "SE 256\n", "SE 255\n"},
    {"E238", "1.txt", "GOTO 65536\n", "GOTO 65535\n"},
    {"E239", "1.txt", "msg \"やあ\"\n", "MSG \"やあ\"\n"},
    {"E310", "1.txt", "GOTO 2\nWAIT 1\n", "WAIT 1\nGOTO 2\n"},
    {"W001", "1.txt", "WAIT 1", "WAIT 1\n"},
    {"W003", "1.txt", "FLAGSET 70000, 1\n", "FLAGSET 7000, 1\n"},
    {"W004", "1.txt", "WAIT 10秒\n", "WAIT 10\n"},
    {"W005", "1.txt", "WAIT 1, 2\n", "WAIT 1\n"},
    {"W007", "1.txt", "ENDIF\nIF (FLAG(1) == 1)\n", "IF (FLAG(1) == 1)\nENDIF\n"},
    {"W015", "1.txt", "MSG \"や\"あ\"\n", "MSG \"やあ\"\n"},
    {"W026", "1.txt", "FLAGSET 1, 1\nIF (FLAG(1) == 2)\nENDIF\n", "FLAGSET 1, 2\nIF (FLAG(1) == 2)\nENDIF\n"},
    {"W027", "1.txt", "FLAGSET 1, 1\n", "FLAGSET 1, 1\nIF (FLAG(1) == 1)\nENDIF\n"},
};

std::string cp932_text(std::string_view text) { return cp932_to_utf8(text); }

// The number of an E code ("E133" or "133"), or null.
std::optional<MessageCode> error_number(std::string_view code) {
  if (code.starts_with('E') || code.starts_with('e')) {
    code.remove_prefix(1);
  }
  MessageCode number = 0;
  const auto [end, failure] = std::from_chars(code.data(), code.data() + code.size(), number);
  if (code.empty() || failure != std::errc{} || end != code.data() + code.size() ||
      number < kFirstErrorCode || number >= kMessageTableSize) {
    return std::nullopt;
  }
  return number;
}

void append_example(std::string& text, std::string_view code, Language language) {
  const CodeExample* example = example_of(code);
  if (example == nullptr) {
    return;
  }
  const bool english = language == Language::english;
  const auto append_source = [&](std::string_view heading, std::string_view source) {
    text.append("\n").append(heading).append(" (").append(example->path).append("):\n");
    const std::string shown = cp932_text(source);
    std::size_t start = 0;
    while (start < shown.size()) {
      const std::size_t end = shown.find('\n', start);
      text.append("    ").append(shown, start, end == std::string::npos ? std::string::npos : end - start);
      text.append("\n");
      if (end == std::string::npos) {
        text.append(english ? "    (no line feed at the end)\n" : cp932_text("    （最後の改行なし）\n"));
        break;
      }
      start = end + 1;
    }
  };
  append_source(english ? "Wrong" : cp932_text("誤り"), example->wrong);
  append_source(english ? "Right" : cp932_text("正しい例"), example->right);
}

}  // namespace

std::span<const CodeExample> code_examples() { return kExamples; }

const CodeExample* example_of(std::string_view code) {
  for (const CodeExample& example : kExamples) {
    if (example.code == code) {
      return &example;
    }
  }
  return nullptr;
}

std::optional<std::string> explain_code(std::string_view code, Language language) {
  const bool english = language == Language::english;
  if (const WarningKind* warning = find_warning(code); warning != nullptr) {
    std::string text = std::string(warning->code) + " (-W" + std::string(warning->name) +
                       "): " + std::string(warning->help) + "\n";
    text +=
        warning->on_by_default
            ? (english
                   ? "On by default; -Wno-" + std::string(warning->name) + " turns it off.\n"
                   : cp932_text("既定で有効。-Wno-") + std::string(warning->name) + cp932_text(" で無効。\n"))
            : (english
                   ? "Off by default; -W" + std::string(warning->name) + " turns it on.\n"
                   : cp932_text("既定で無効。-W") + std::string(warning->name) + cp932_text(" で有効。\n"));
    append_example(text, warning->code, language);
    return text;
  }
  const std::optional<MessageCode> number = error_number(code);
  if (!number) {
    return std::nullopt;
  }
  const std::string name = error_code_name(*number);
  const Message message = lookup_message(*number);
  const std::string_view english_text = english_message(*number);
  if (message.kind == MessageKind::fallback && english_text == kEnglishDefaultMessage) {
    return std::nullopt;  // a gap of the table: the compiler stops on no such code
  }
  std::string shown =
      english || message.kind != MessageKind::own ? std::string(english_text) : cp932_text(message.text);
  while (shown.ends_with('\n')) {
    shown.pop_back();
  }
  std::string text = name + ": " + shown + "\n";
  append_example(text, name, language);
  return text;
}
