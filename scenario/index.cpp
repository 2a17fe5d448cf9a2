/*
 * Turns the bytes of one script or table into a record of facts, and gathers such records into an
 * index that finds scripts by number. A script is first read into records and kept lines; the
 * indexer then takes the records in order and appends links, flag uses, conditions and messages
 * according to each command's roles. Tables are read straight from their rows. The requested
 * detail runs through all of it: when only numbers are wanted, no line is looked up, no place is
 * worked out and no text is decoded.
 */
#include "scenario/index.h"

#include <array>
#include <optional>

#include "base/numbers.h"
#include "script/normalised_lines.h"
#include "text/source_text.h"

namespace {

// Negative and oversized values wrap into 0 to 65535: 65537 gives 1 and -1 gives 65535.
std::int32_t low16(std::int64_t value) { return static_cast<std::int32_t>(value & 0xFFFF); }

// Reads the facts of one script's records.
class ScriptIndexer {
 public:
  // The records and the facts are held by reference, so both must outlive the indexer.
  ScriptIndexer(const ScriptRecords& records, IndexDetail detail, SourceEncoding encoding, ScriptFacts& facts)
      : records_(records), detail_(detail), facts_(facts), decoder_(encoding) {}

  void lines() {
    std::int32_t depth = 0;
    for (const KeptLine& line : records_.lines) {
      const std::string_view text = line.text;
      // With no space in the line, find gives npos, and the clamp makes the whole line the name
      // and its parameters empty.
      const std::size_t name_end = std::min(text.find(' '), text.size());
      const Command* row = find_command(text.substr(0, name_end));
      if (row != nullptr && has_role(*row, Role::closes_block) && depth > 0) {
        --depth;
      }
      std::size_t parameters = name_end;
      while (parameters < text.size() && text[parameters] == ' ') {
        ++parameters;
      }
      facts_.lines.push_back({line.line, decoder_.decode(text.substr(0, name_end)), row,
                              decoder_.decode(text.substr(parameters)), depth,
                              source_place(line, {0, name_end}, decoder_.encoding())});
      if (row != nullptr && has_role(*row, Role::opens_block)) {
        ++depth;
      }
    }
  }

  // Must be called in record order, because the speaker carries over from one record to the next.
  // The roles are tested independently, so one command can leave several kinds of facts.
  void record(const ScriptRecord& record) {
    const Command& command = *record.command;
    const RecordValues& values = record.values;
    // Null when only numbers are wanted, since those records need not match kept lines. Code that
    // uses the line must test the detail or the pointer first.
    line_ = detail_ == IndexDetail::numbers ? nullptr : &records_.lines[record.line];
    // Emptying the cached text makes source() decode the new record's line instead of returning
    // the previous one.
    source_.clear();
    if (has_role(command, Role::names_speaker)) {
      // The speaker is the low byte of the parameter, so 257 names speaker 1.
      speaker_ = static_cast<std::int32_t>(values.parameters[0] & 0xFF);
    }
    if (has_role(command, Role::shows_text) && detail_ == IndexDetail::full) {
      message(command, values);
    }
    if (has_role(command, Role::jumps)) {
      facts_.links.push_back(
          {LinkKind::go_to, &command, low16(values.parameters[0]), {}, {}, number_at(0, 0), source()});
    }
    if (has_role(command, Role::asks_choice)) {
      const bool texts = detail_ != IndexDetail::numbers;
      const std::string question = texts ? decoder_.decode(values.text) : std::string();
      for (std::size_t k = 0; k < values.answers.size(); ++k) {
        const ChoiceAnswer& answer = values.answers[k];
        // The answers' numbers stand at every second parameter from 2 on: answer 0 at parameter 2,
        // answer 1 at parameter 4.
        facts_.links.push_back({LinkKind::answer, &command, low16(answer.script),
                                texts ? decoder_.decode(answer.text) : std::string(), question,
                                number_at(2 + 2 * k, 0), source()});
      }
    }
    if (has_role(command, Role::sets_flag)) {
      // The new value is known only when the arithmetic is a plain set from a number; when it
      // depends on a flag's content, none is recorded.
      const bool to_number = command.layout->arithmetic == FlagArithmetic::set && !values.operand_is_flag;
      flag(command, values.parameters[0], true, number_at(0, 0),
           to_number ? std::optional<std::int32_t>(low16(values.parameters[1])) : std::nullopt);
      // The second flag is only read, so it is recorded as a use that does not set.
      if (values.operand_is_flag) {
        flag(command, values.parameters[1], false, number_at(1, 0));
      }
    }
    if (has_role(command, Role::tests_flag)) {
      facts_.conditions.push_back({values.operands, values.comparison,
                                   line_ == nullptr ? SourcePlace{} : source_place(*line_, condition_span()),
                                   source()});
      // The numbers of the condition in order: each operand's value, then its second value if it has one.
      std::size_t number = 0;
      // Operands that are not flags give no flag use but still move the count. After an item2
      // operand, which takes two numbers, a flag in second place is looked up as number 2, counted
      // from 0.
      for (const ConditionOperand& operand : values.operands) {
        if (operand.kind == OperandKind::flag) {
          flag(command, operand.value, false, number_at(0, number));
        }
        number += operand.kind == OperandKind::item2 || operand.kind == OperandKind::item3 ? 2 : 1;
      }
    }
  }

 private:
  // The place of the `nth` number from the line's parameter `parameter` on, or of the line's start.
  SourcePlace number_at(std::size_t parameter, std::size_t nth) const {
    // This test must come first, because line_ is null at this detail.
    if (detail_ == IndexDetail::numbers) {
      return {};
    }
    const std::vector<TextSpan> numbers = number_spans(line_->text, parameter);
    return source_place(*line_, nth < numbers.size() ? numbers[nth] : TextSpan{}, decoder_.encoding());
  }

  // The condition on the line, from its first "(" to its last ")".
  TextSpan condition_span() const {
    const std::string_view text = line_->text;
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    // A missing "(" gives npos, the largest value, so the first comparison fails; a missing ")"
    // needs the second test. With "(" at 3 and ")" at 9 the span starts at 3 and is 7 long.
    return open < close && close != std::string_view::npos ? TextSpan{open, close + 1 - open} : TextSpan{};
  }

  // Decoded at the first request and then shared by the facts of the same record, so a choice with
  // several answers decodes its line once.
  const std::string& source() {
    if (source_.empty() && detail_ != IndexDetail::numbers) {
      source_ = decoder_.decode(line_->stored);
    }
    return source_;
  }

  void flag(const Command& command, std::int64_t flag, bool sets, const SourcePlace& at,
            std::optional<std::int32_t> value = std::nullopt) {
    facts_.flags.push_back({low16(flag), sets, value, &command, at, source()});
  }

  // The text is the last parameter, in quotes.
  void message(const Command& command, const RecordValues& values) {
    const std::optional<TextSpan> text =
        parameter_span(line_->text, static_cast<std::size_t>(command.layout->parameter_count) - 1);
    // The two added bytes are the quotes: a text of 5 bytes covers 7. The length is in stored
    // bytes, before decoding.
    const TextSpan quoted{text ? text->at : 0, values.text.size() + 2};
    facts_.messages.push_back(
        {speaker_, decoder_.decode(values.text), source_place(*line_, quoted, decoder_.encoding())});
  }

  const ScriptRecords& records_;
  IndexDetail detail_;
  ScriptFacts& facts_;
  SourceDecoder decoder_;
  std::int32_t speaker_ = -1;
  const KeptLine* line_ = nullptr;
  std::string source_;
};

// The facts of a script from its records.
ScriptFacts indexed_script(std::string_view path, std::string_view bytes, IndexDetail detail,
                           const ScriptRecords& records) {
  ScriptFacts facts;
  facts.path = std::string(path);
  facts.number = shown_file_name_number(path);
  // Where nothing will be decoded, a fixed encoding is passed and the bytes are not examined for
  // theirs.
  ScriptIndexer indexer(records, detail,
                        detail == IndexDetail::numbers ? SourceEncoding::cp932 : source_encoding(bytes),
                        facts);
  if (detail == IndexDetail::full) {
    indexer.lines();
  }
  for (const ScriptRecord& record : records.records) {
    indexer.record(record);
  }
  return facts;
}

// Of the records, the numbers read only those that connect files.
bool connects_files(const Command& command) {
  // Must cover the roles that record() turns into facts at the numbers detail; a role left out
  // here would lose its facts when the records come through this filter.
  return has_role(command, Role::jumps) || has_role(command, Role::asks_choice) ||
         has_role(command, Role::sets_flag) || has_role(command, Role::tests_flag);
}

}  // namespace

ScriptFacts index_script(std::string_view path, std::string_view bytes, IndexDetail detail,
                         const CompiledScript* compiled) {
  if (detail != IndexDetail::numbers) {
    return indexed_script(path, bytes, detail, source_records(bytes, compiled));
  }
  // Without places, the records need not stand on their lines: a script that compiles whole is read
  // from the compiler's own kept text; and no text is decoded.
  if (const std::optional<ScriptRecords> records =
          compiled != nullptr ? compiled_records(*compiled, connects_files) : compiled_records(bytes)) {
    return indexed_script(path, bytes, detail, *records);
  }
  // Reached when no compiled records could be had; the records then come from the source lines.
  return indexed_script(path, bytes, detail, source_records(bytes));
}

TableFacts index_table(std::string_view path, std::string_view bytes, IndexDetail detail) {
  TableFacts facts;
  facts.path = std::string(path);
  facts.number = shown_file_name_number(path);
  const std::vector<StoredLine> lines = stored_lines(bytes);
  const SourceEncoding encoding =
      detail == IndexDetail::numbers ? SourceEncoding::cp932 : source_encoding(bytes);
  SourceDecoder decoder(encoding);
  // Only rows that end in LF are read, but a text without any LF is one row.
  const std::size_t rows = lines.size() == 1 ? 1 : lines.size() - 1;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string_view row = lines[i].text;
    if (row.empty()) {
      continue;
    }
    // A row without a first column counts as a filter of the trigger row above it. Before the
    // first trigger it is dropped.
    if (row.front() == ',') {
      if (!facts.triggers.empty()) {
        ++facts.triggers.back().filter_count;
      }
      continue;
    }
    // The first three columns, the third with the rest of the row.
    std::array<std::string_view, 3> columns;
    std::size_t count = 0;
    std::size_t start = 0;
    // At most two commas split the row, which keeps count within the array: "5,1,20,7" gives "5",
    // "1" and "20,7".
    for (std::size_t comma = row.find(','); count < 2 && comma != std::string_view::npos;
         comma = row.find(',', start)) {
      columns[count++] = row.substr(start, comma - start);
      start = comma + 1;
    }
    columns[count++] = row.substr(start);
    // Columns that the row does not have read as 0.
    auto column = [&](std::size_t k) { return k < count ? decimal_value(columns[k]) : 0; };
    // The cut to 16 bits comes before the limit of 255 below, and the order matters: 300 becomes
    // 255, but 65537 becomes 1.
    const std::int32_t priority = column(2) & 0xFFFF;
    const std::size_t id_length = std::max<std::size_t>(1, columns[0].size());
    const bool places = detail != IndexDetail::numbers;
    facts.triggers.push_back(
        {low16(column(0)),
         column(1),
         priority > 255 ? 255 : priority,
         0,
         {static_cast<std::int32_t>(i + 1), 1, places ? source_columns(row, id_length, encoding) : 0},
         places ? decoder.decode(row) : std::string()});
  }
  return facts;
}

// The position is taken before the push, so it is that of the new element, and the number is read
// before the facts are moved away.
void ScenarioIndex::add_script(ScriptFacts facts) {
  script_by_number.emplace(facts.number, scripts.size());
  scripts.push_back(std::move(facts));
}

void ScenarioIndex::add_table(TableFacts facts) { tables.push_back(std::move(facts)); }

// Gives an empty list for an unknown number, and otherwise the scripts in the order they were
// added. The pointers lead into the scripts vector, so adding another script can invalidate them.
std::vector<const ScriptFacts*> ScenarioIndex::scripts_numbered(std::int32_t number) const {
  std::vector<const ScriptFacts*> found;
  const auto [first, last] = script_by_number.equal_range(number);
  for (auto it = first; it != last; ++it) {
    found.push_back(&scripts[it->second]);
  }
  return found;
}
