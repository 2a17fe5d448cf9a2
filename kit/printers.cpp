#include "kit/printers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <optional>

#include "check/warnings.h"
#include "kit/code_explanations.h"
#include "kit/kit.h"

namespace {

using Json = nlohmann::ordered_json;

// Text that may hold invalid UTF-8 (a path) is written with U+FFFD in its place rather than refused.
std::string dump(const Json& json, int indent = -1) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string severity_name(Severity severity) { return severity == Severity::error ? "error" : "warning"; }

// --- text -----------------------------------------------------------------------------------------

// The colours clang uses: the place and the message bold, the severity in its colour, the caret green.
struct Palette {
  const char* bold = "";
  const char* error = "";
  const char* warning = "";
  const char* note = "";
  const char* caret = "";
  const char* reset = "";
};

Palette palette(bool color) {
  if (!color) {
    return {};
  }
  return {.bold = "\x1b[1m",
          .error = "\x1b[1;31m",
          .warning = "\x1b[1;35m",
          .note = "\x1b[1;36m",
          .caret = "\x1b[1;32m",
          .reset = "\x1b[0m"};
}

// The length of the UTF-8 sequence that begins with the byte (1 for a byte that begins none).
std::size_t sequence_length(unsigned char byte) {
  return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

// The character at `at` as a code point, or U+FFFD for a broken sequence; `size` is set to its bytes.
char32_t code_point_at(std::string_view text, std::size_t at, std::size_t& size) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size = sequence_length(lead);
  if (size == 1 || at + size > text.size()) {
    size = 1;
    return lead < 0x80 ? lead : 0xFFFD;
  }
  char32_t point = lead & (0x3F >> (size - 1));
  for (std::size_t i = 1; i < size; ++i) {
    point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return point;
}

// The cells a character of a script takes in a terminal: the double-byte characters of Shift-JIS are
// full width, its single bytes (ASCII, the half-width katakana) and the replacement character one cell.
int cells_of(char32_t point) {
  const bool narrow = point < 0x80 || (point >= 0xFF61 && point <= 0xFF9F) || point == 0xFFFD;
  return narrow ? 1 : 2;
}

void append_all(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) {
    out += piece;
  }
}

// Text for the terminal: control characters (an escape in a script, say) become U+FFFD, so that no
// byte of an input can move the cursor or change the colours; a tab stays.
void append_printable(std::string& out, std::string_view text) {
  const auto control = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
  };
  // The text between control characters goes as it stands, a run at a time.
  for (auto at = text.begin(); at != text.end();) {
    const auto run_end = std::find_if(at, text.end(), control);
    out.append(at, run_end);
    if (run_end == text.end()) {
      break;
    }
    out += "\xEF\xBF\xBD";
    at = run_end + 1;
  }
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_printable(out, text);
  return out;
}

// The blanks under the first `characters` characters of the line (as printable() shows it), a tab where
// the line has one.
void append_caret_padding(std::string& out, std::string_view line, std::int32_t characters) {
  std::size_t at = 0;
  for (std::int32_t i = 0; i < characters && at < line.size(); ++i) {
    std::size_t size = 1;
    const char32_t point = code_point_at(line, at, size);
    if (point == '\t') {
      out += '\t';
    } else {
      out.append(static_cast<std::size_t>(cells_of(point)), ' ');
    }
    at += size;
  }
}

// "file:line:col", "file:line" without a column, "file" for line 0.
std::string place_of(const Diagnostic& diagnostic) {
  std::string place = printable(diagnostic.file);
  if (diagnostic.line > 0) {
    place += ":" + std::to_string(diagnostic.line);
    if (diagnostic.column > 0) {
      place += ":" + std::to_string(diagnostic.column);
    }
  }
  return place;
}

class TextPrinter final : public FindingsPrinter {
 public:
  TextPrinter(bool color, std::ostream& out) : color_(color), out_(out) {}

  void print(const FileFindings& findings) override { out_ << *format(findings); }

  std::optional<std::string> format(const FileFindings& findings) const override {
    // About the size of the text, so that a table's thousands of findings do not grow it again and again.
    std::size_t size = 0;
    for (const Diagnostic& diagnostic : findings.diagnostics) {
      size += 2 * diagnostic.file.size() + diagnostic.message.size() + 2 * diagnostic.source_line.size() + 64;
    }
    std::string text;
    text.reserve(size);
    for (const Diagnostic& diagnostic : findings.diagnostics) {
      append_diagnostic_text(text, diagnostic, color_);
    }
    if (findings.error_limit != 0) {
      const Palette colors = palette(color_);
      text += std::string(colors.bold) + printable(findings.file) + ": " + colors.note +
              "note: " + colors.reset + "stopped after " + std::to_string(findings.error_limit) +
              " errors; --max-errors 0 reports every one\n";
    }
    return text;
  }

  void print_formatted(std::string_view text) override { out_ << text; }

  void finish(const CheckSummary& summary) override { out_ << summary_line(summary) << "\n"; }

 private:
  bool color_;
  std::ostream& out_;
};

// --- JSON Lines -----------------------------------------------------------------------------------

class JsonLinesPrinter final : public FindingsPrinter {
 public:
  JsonLinesPrinter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  void print(const FileFindings& findings) override { out_ << *format(findings); }

  std::optional<std::string> format(const FileFindings& findings) const override {
    std::string text;
    for (const Diagnostic& diagnostic : findings.diagnostics) {
      text += dump(diagnostic_json(diagnostic)) + "\n";
    }
    return text;
  }

  void print_formatted(std::string_view text) override { out_ << text; }

  void finish(const CheckSummary& summary) override { err_ << summary_line(summary) << "\n"; }

 private:
  std::ostream& out_;
  std::ostream& err_;
};

// --- SARIF ----------------------------------------------------------------------------------------

class SarifPrinter final : public FindingsPrinter {
 public:
  SarifPrinter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  void print(const FileFindings& findings) override {
    diagnostics_.insert(diagnostics_.end(), findings.diagnostics.begin(), findings.diagnostics.end());
  }

  std::optional<std::string> format(const FileFindings& /*findings*/) const override { return std::nullopt; }

  void print_formatted(std::string_view /*text*/) override {}

  void finish(const CheckSummary& summary) override {
    out_ << dump(sarif_log(diagnostics_), 2) << "\n";
    err_ << summary_line(summary) << "\n";
  }

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::vector<Diagnostic> diagnostics_;
};

// The message of a result: the diagnostic's message, then its detail and its notes, one a line.
std::string full_message(const Diagnostic& diagnostic) {
  std::string text = diagnostic.message;
  for (const std::vector<std::string>* lines : {&diagnostic.detail, &diagnostic.notes}) {
    for (const std::string& line : *lines) {
      text += (text.empty() ? "" : "\n") + line;
    }
  }
  return text;
}

std::string counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

void add_to_summary(CheckSummary& summary, const CheckSummary& part) {
  summary.files += part.files;
  summary.files_with_findings += part.files_with_findings;
  summary.errors += part.errors;
  summary.warnings += part.warnings;
}

void add_to_summary(CheckSummary& summary, const FileFindings& findings) {
  ++summary.files;
  summary.files_with_findings += findings.diagnostics.empty() ? 0 : 1;
  for (const Diagnostic& diagnostic : findings.diagnostics) {
    ++(diagnostic.severity == Severity::error ? summary.errors : summary.warnings);
  }
}

std::string summary_line(const CheckSummary& summary) {
  std::string found;
  if (summary.errors == 0 && summary.warnings == 0) {
    found = "no errors";
  } else if (summary.warnings == 0) {
    found = counted(summary.errors, "error");
  } else if (summary.errors == 0) {
    found = counted(summary.warnings, "warning");
  } else {
    found = counted(summary.errors, "error") + " and " + counted(summary.warnings, "warning");
  }
  if (summary.files_with_findings == 0 || summary.files == 1) {
    return found + " in " + counted(summary.files, "file");
  }
  return found + " in " + std::to_string(summary.files_with_findings) + " of " +
         counted(summary.files, "file");
}

std::unique_ptr<FindingsPrinter> make_printer(OutputFormat format, bool color, std::ostream& out,
                                              std::ostream& err) {
  switch (format) {
    case OutputFormat::json:
      return std::make_unique<JsonLinesPrinter>(out, err);
    case OutputFormat::sarif:
      return std::make_unique<SarifPrinter>(out, err);
    case OutputFormat::text:
      break;
  }
  return std::make_unique<TextPrinter>(color, out);
}

void append_diagnostic_text(std::string& text, const Diagnostic& diagnostic, bool color) {
  const Palette colors = palette(color);
  const std::string place = place_of(diagnostic);
  const bool error = diagnostic.severity == Severity::error;
  const std::string severity = severity_name(diagnostic.severity);
  append_all(text, {colors.bold, place, ": ", error ? colors.error : colors.warning, severity, ": ",
                    colors.reset, colors.bold});
  append_printable(text, diagnostic.message);
  if (!diagnostic.code.empty()) {
    // A warning made an error says so, as GCC does: "[W004, -Werror=ignored-text]".
    const std::string promoted = promoted_by(diagnostic);
    text += " [";
    text += diagnostic.code;
    if (!promoted.empty()) {
      text += ", ";
      text += promoted;
    }
    text += "]";
  }
  text += colors.reset;
  text += "\n";
  if (diagnostic.line > 0 && !diagnostic.source_line.empty()) {
    // The line in a gutter of its number, and the caret under the column, as GCC and clang show them.
    char number[16];
    const int digits = std::snprintf(number, sizeof number, "%5d", static_cast<int>(diagnostic.line));
    text.append(number, static_cast<std::size_t>(digits));
    text += " | ";
    const std::size_t line_at = text.size();
    append_printable(text, diagnostic.source_line);
    const std::size_t line_end = text.size();
    text += "\n";
    if (diagnostic.column > 0) {
      text.append(static_cast<std::size_t>(digits), ' ');
      text += " | ";
      text += colors.caret;
      // The line as printed, read from the text itself: it may move as the text grows.
      const std::string line = text.substr(line_at, line_end - line_at);
      append_caret_padding(text, line, diagnostic.column - 1);
      text += "^";
      text += colors.reset;
      text += "\n";
    }
  }
  for (const std::vector<std::string>* lines : {&diagnostic.detail, &diagnostic.notes}) {
    for (const std::string& line : *lines) {
      append_all(text, {colors.bold, place, ": ", colors.note, "note: ", colors.reset});
      append_printable(text, line);
      text += "\n";
    }
  }
}

std::string diagnostic_text(const Diagnostic& diagnostic, bool color) {
  std::string text;
  append_diagnostic_text(text, diagnostic, color);
  return text;
}

std::string note_text(const Diagnostic& note, bool color) {
  const Palette colors = palette(color);
  return std::string(colors.bold) + place_of(note) + ": " + colors.note + "note: " + colors.reset +
         printable(note.message) + "\n";
}

Json diagnostic_json(const Diagnostic& diagnostic) {
  Json json = {{"file", diagnostic.file},     {"line", diagnostic.line},
               {"column", diagnostic.column}, {"severity", severity_name(diagnostic.severity)},
               {"code", diagnostic.code},     {"message", diagnostic.message},
               {"detail", diagnostic.detail}, {"notes", diagnostic.notes}};
  if (!diagnostic.command.empty()) {
    json["command"] = diagnostic.command;
  }
  return json;
}

std::string artifact_uri(const std::string& path) {
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::string uri;
  std::size_t from = 0;
  const bool drive = slashed.size() >= 3 && std::isalpha(static_cast<unsigned char>(slashed[0])) &&
                     slashed[1] == ':' && slashed[2] == '/';
  if (drive) {
    uri = "file:///" + slashed.substr(0, 2);
    from = 2;
  } else if (slashed.starts_with('/')) {
    uri = "file://";
  }
  for (std::size_t i = from; i < slashed.size(); ++i) {
    const auto byte = static_cast<unsigned char>(slashed[i]);
    const bool unreserved = std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved || byte == '/') {
      uri += static_cast<char>(byte);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      uri += escaped;
    }
  }
  return uri;
}

Json sarif_log(const std::vector<Diagnostic>& diagnostics) {
  // The rules are the codes reported, in code order, each described by its first message.
  std::map<std::string, std::string> rule_messages;
  for (const Diagnostic& diagnostic : diagnostics) {
    rule_messages.emplace(diagnostic.code, diagnostic.message);
  }
  Json rules = Json::array();
  std::map<std::string, std::size_t> rule_index;
  for (const auto& [code, message] : rule_messages) {
    rule_index[code] = rules.size();
    Json rule = {{"id", code}, {"shortDescription", {{"text", message.empty() ? code : message}}}};
    // What `evkit explain` says of the code, in English, and its section of the page of the codes as
    // the package installs it (the same link on every machine).
    if (const std::optional<std::string> explanation = explain_code(code, Language::english)) {
      rule["fullDescription"] = {{"text", explanation->substr(0, explanation->find('\n'))}};
      rule["help"] = {
          {"text", *explanation + "\nevkit explain " + code + " --lang ja gives it in Japanese.\n"}};
      rule["helpUri"] = std::string(kInstalledDocs) + std::string(kCodesPage) + "#" + code;
    }
    rules.push_back(std::move(rule));
  }
  Json results = Json::array();
  for (const Diagnostic& diagnostic : diagnostics) {
    // A finding of the whole file (line 0) is placed on its first line: code-scanning tools place a
    // result only by its region's startLine.
    Json location = {{"artifactLocation", {{"uri", artifact_uri(diagnostic.file)}}},
                     {"region", {{"startLine", std::max(diagnostic.line, 1)}}}};
    if (diagnostic.line > 0 && diagnostic.column > 0) {
      location["region"]["startColumn"] = diagnostic.column;
    }
    results.push_back({{"ruleId", diagnostic.code},
                       {"ruleIndex", rule_index[diagnostic.code]},
                       {"level", severity_name(diagnostic.severity)},
                       {"message", {{"text", full_message(diagnostic)}}},
                       {"locations", Json::array({{{"physicalLocation", location}}})}});
  }
  Json driver = {{"name", "evkit"},
                 {"version", kToolVersion},
                 {"informationUri", std::string(kInstalledDocs) + "README.md"},
                 {"rules", rules}};
  return {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
          {"version", "2.1.0"},
          {"runs",
           Json::array(
               {{{"tool", {{"driver", driver}}}, {"columnKind", "utf16CodeUnits"}, {"results", results}}})}};
}
