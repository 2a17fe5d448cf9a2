#include "scenario/index.h"

#include "base/numbers.h"
#include "check/findings.h"
#include "script/normalised_lines.h"
#include "text/codec.h"

namespace {

std::int32_t low16(std::int32_t value) { return value & 0xFFFF; }

// The length of the number at the start of the text (a sign, then digits).
std::size_t number_length(std::string_view text) {
  std::size_t end = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  while (end < text.size() && is_digit(text[end])) {
    ++end;
  }
  return end;
}

// Reads one kept line: where its bytes stand in the stored line, for places.
class LineReader {
 public:
  explicit LineReader(const KeptLine& line) : line_(line), text_(line.text) {}

  std::string_view text() const { return text_; }

  std::string source() const { return cp932_to_utf8(line_.stored); }

  SourcePlace place(std::size_t at, std::size_t length) const {
    const std::size_t stored_at = line_.dropped + at;
    const std::int32_t column = cp932_columns(line_.stored, stored_at) + 1;
    const std::int32_t end = cp932_columns(line_.stored, stored_at + length) + 1;
    return {line_.line, column, end - column};
  }

  // The quoted text that begins at the first quote at or after `from`: its bytes, and the place after
  // its closing quote (npos when it is not closed on the line).
  struct Quoted {
    std::string_view text;
    std::size_t opening = std::string_view::npos;
    std::size_t after = std::string_view::npos;
  };
  Quoted quoted(std::size_t from) const {
    Quoted result;
    result.opening = text_.find('"', from);
    if (result.opening == std::string_view::npos) {
      return result;
    }
    const std::size_t closing = text_.find('"', result.opening + 1);
    if (closing == std::string_view::npos) {
      result.text = text_.substr(result.opening + 1);
      return result;
    }
    result.text = text_.substr(result.opening + 1, closing - result.opening - 1);
    result.after = closing + 1;
    return result;
  }

 private:
  const KeptLine& line_;
  std::string_view text_;
};

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') {
    ++at;
  }
  return at;
}

void index_select(const LineReader& reader, std::size_t parameters, Cp932Decoder& decoder,
                  ScriptFacts& facts) {
  const std::string_view text = reader.text();
  const LineReader::Quoted question = reader.quoted(parameters);
  if (question.after == std::string_view::npos) {
    return;
  }
  std::size_t cursor = question.after;
  while (true) {
    const std::size_t comma = text.find(',', cursor);
    if (comma == std::string_view::npos) {
      return;
    }
    const LineReader::Quoted answer = reader.quoted(comma + 1);
    if (answer.after == std::string_view::npos) {
      return;
    }
    const std::size_t id_comma = text.find(',', answer.after);
    if (id_comma == std::string_view::npos) {
      return;
    }
    const std::size_t id = skip_blanks(text, id_comma + 1);
    const std::size_t length = number_length(text.substr(id));
    if (length == 0) {
      return;
    }
    facts.links.push_back({LinkKind::answer, low16(decimal_value(text.substr(id))),
                           decoder.decode(answer.text), decoder.decode(question.text),
                           reader.place(id, length), reader.source()});
    cursor = id + length;
  }
}

void index_flags(const LineReader& reader, std::string_view command, std::size_t parameters,
                 ScriptFacts& facts) {
  const std::string_view text = reader.text();
  if (command == "IF") {
    for (std::size_t at = text.find("FLAG(", parameters); at != std::string_view::npos;
         at = text.find("FLAG(", at + 5)) {
      const std::size_t number = skip_blanks(text, at + 5);
      const std::size_t length = number_length(text.substr(number));
      if (length > 0) {
        facts.flags.push_back({low16(decimal_value(text.substr(number))), false, std::string(command),
                               reader.place(number, length), reader.source()});
      }
    }
    return;
  }
  const std::size_t length = number_length(text.substr(parameters));
  if (length == 0) {
    return;
  }
  facts.flags.push_back({low16(decimal_value(text.substr(parameters))), true, std::string(command),
                         reader.place(parameters, length), reader.source()});
  const std::size_t comma = text.find(',', parameters);
  if (comma == std::string_view::npos) {
    return;
  }
  const std::size_t operand = skip_blanks(text, comma + 1);
  if (text.substr(operand).starts_with("FLAG")) {
    const std::size_t operand_length = number_length(text.substr(operand + 4));
    if (operand_length > 0) {
      facts.flags.push_back({low16(decimal_value(text.substr(operand + 4))), false, std::string(command),
                             reader.place(operand + 4, operand_length), reader.source()});
    }
  }
}

bool is_flag_arithmetic(std::string_view command) {
  return command == "FLAGSET" || command == "FLAGADD" || command == "FLAGSUB" || command == "FLAGMUL" ||
         command == "FLAGDIV" || command == "FLAGMOD";
}

}  // namespace

ScriptFacts index_script(std::string_view path, std::string_view bytes, IndexDetail detail) {
  ScriptFacts facts;
  facts.path = std::string(path);
  facts.number = file_name_number(path);
  std::int32_t speaker = -1;
  std::int32_t depth = 0;
  Cp932Decoder decoder;
  for (const KeptLine& kept : kept_lines(bytes)) {
    const LineReader reader(kept);
    const std::string_view text = reader.text();
    const std::size_t name_end = std::min(text.find(' '), text.size());
    const std::string_view command = text.substr(0, name_end);
    const std::size_t parameters = skip_blanks(text, name_end);
    if (command == "ENDIF" && depth > 0) {
      --depth;
    }
    if (detail == IndexDetail::full) {
      facts.lines.push_back({kept.line, decoder.decode(command), decoder.decode(text.substr(parameters)),
                             depth, reader.place(0, name_end)});
    }
    if (command == "IF") {
      ++depth;
    }
    if (command == "GOTO") {
      if (const std::size_t length = number_length(text.substr(parameters)); length > 0) {
        facts.links.push_back({LinkKind::go_to,
                               low16(decimal_value(text.substr(parameters))),
                               {},
                               {},
                               reader.place(parameters, length),
                               reader.source()});
      }
    } else if (command == "SELECT") {
      index_select(reader, parameters, decoder, facts);
    } else if (command == "NAME") {
      speaker = decimal_value(text.substr(parameters)) & 0xFF;
    } else if ((command == "MSG" || command == "MSGN") && detail == IndexDetail::full) {
      if (command == "MSGN") {
        speaker = decimal_value(text.substr(parameters)) & 0xFF;
      }
      const LineReader::Quoted message = reader.quoted(parameters);
      if (message.opening != std::string_view::npos) {
        facts.messages.push_back(
            {speaker, decoder.decode(message.text), reader.place(message.opening, message.text.size() + 2)});
      }
    } else if (command == "IF" || is_flag_arithmetic(command)) {
      index_flags(reader, command, parameters, facts);
    }
  }
  return facts;
}

TableFacts index_table(std::string_view path, std::string_view bytes) {
  TableFacts facts;
  facts.path = std::string(path);
  facts.number = file_name_number(path);
  const std::vector<StoredLine> lines = stored_lines(bytes);
  // Only rows that end in LF are read, but a text without any LF is one row.
  const std::size_t rows = lines.size() == 1 ? 1 : lines.size() - 1;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string_view row = lines[i].text;
    if (row.empty()) {
      continue;
    }
    if (row.front() == ',') {
      if (!facts.triggers.empty()) {
        ++facts.triggers.back().filter_count;
      }
      continue;
    }
    std::vector<std::string_view> columns;
    std::size_t start = 0;
    for (std::size_t comma = row.find(','); columns.size() < 2 && comma != std::string_view::npos;
         comma = row.find(',', start)) {
      columns.push_back(row.substr(start, comma - start));
      start = comma + 1;
    }
    columns.push_back(row.substr(start));
    auto column = [&](std::size_t k) { return k < columns.size() ? decimal_value(columns[k]) : 0; };
    const std::int32_t priority = column(2) & 0xFFFF;
    const std::size_t id_length = std::max<std::size_t>(1, columns[0].size());
    facts.triggers.push_back({low16(column(0)),
                              column(1),
                              priority > 255 ? 255 : priority,
                              0,
                              {static_cast<std::int32_t>(i + 1), 1, cp932_columns(row, id_length)},
                              cp932_to_utf8(row)});
  }
  return facts;
}

void ScenarioIndex::add_script(ScriptFacts facts) {
  script_by_number.emplace(facts.number, scripts.size());
  scripts.push_back(std::move(facts));
}

void ScenarioIndex::add_table(TableFacts facts) { tables.push_back(std::move(facts)); }

std::vector<const ScriptFacts*> ScenarioIndex::scripts_numbered(std::int32_t number) const {
  std::vector<const ScriptFacts*> found;
  const auto [first, last] = script_by_number.equal_range(number);
  for (auto it = first; it != last; ++it) {
    found.push_back(&scripts[it->second]);
  }
  return found;
}
