#include "check/table_check.h"

#include <algorithm>
#include <optional>

#include "check/findings.h"
#include "check/line_warnings.h"
#include "filter/filter_csv.h"

// The checking road of trigger-filter tables runs the compiler's own table reader on the rows in memory.
// The reader stops at the first row it refuses, and a table cut after any row is read alike up to there:
// so the row of an error is the first one whose table, cut after it, stops with the same code, found by
// halving. That row is reported and deleted, and the table without it is read again for the next error.

namespace {

// A table's rows as stored, each with its line end, and which of them are taken out.
class TableRows {
 public:
  explicit TableRows(std::string_view bytes) : rows_(lines_with_ends(bytes)) {
    if (rows_.back().empty()) {
      rows_.pop_back();  // nothing after the last LF: no row
    }
    deleted_.assign(rows_.size(), false);
  }

  std::size_t size() const { return rows_.size(); }
  // The last row before `end` that was taken out and began a block: without it, the rows after it up to
  // `end` lost their script row.
  std::optional<std::size_t> last_taken_script_row(std::size_t end) const {
    for (std::size_t i = end; i > 0; --i) {
      const char first = rows_[i - 1].empty() ? '\n' : rows_[i - 1].front();
      if (deleted_[i - 1] && first != ',' && first != '\n' && first != '\r') {
        return i - 1;
      }
    }
    return std::nullopt;
  }
  bool deleted(std::size_t i) const { return deleted_[i]; }
  void take_out(std::size_t i) { deleted_[i] = true; }
  std::string_view row(std::size_t i) const { return rows_[i]; }

  // The row without its line end.
  std::string_view text(std::size_t i) const {
    std::string_view text = rows_[i];
    if (text.ends_with('\n')) {
      text.remove_suffix(1);
    }
    if (text.ends_with('\r')) {
      text.remove_suffix(1);
    }
    return text;
  }

  // The rows kept up to row `end` (not included), as one text.
  const std::string& joined(std::size_t end) {
    text_.clear();
    for (std::size_t i = 0; i < end; ++i) {
      if (!deleted_[i]) {
        text_ += rows_[i];
      }
    }
    return text_;
  }

 private:
  std::vector<std::string_view> rows_;
  std::vector<bool> deleted_;
  std::string text_;
};

struct Outcome {
  MessageCode code = 0;
  std::vector<ProducerLine> producer;  // the lines the reader logs before a code of no message of its own
};

// The English of what the reader refused, a line for each line its log holds.
std::vector<std::string> english_reader_lines(const Failure& failure) {
  const auto number = [&](std::size_t i) { return std::to_string(failure.number(i)); };
  switch (failure.code) {
    case code::too_many_script_rows:
      return {"more than " + std::to_string(kMaxScriptRows) + " script rows: the " +
              std::to_string(kMaxScriptRows + 1) + "th has script ID [" + number(0) + "]"};
    case code::trigger_type_out_of_range:
      return {"script ID [" + number(0) + "]: trigger type [" + number(1) + "] is outside 0 to " +
              std::to_string(kTriggerTypeCount - 1)};
    case code::missing_filter_values:
      return {"a filter value is missing: a filter row needs all three (in block " + number(0) + ")"};
    case code::too_many_filter_rows:
      return {"script ID [" + number(0) + "] has more than " + std::to_string(kMaxFilterRows) +
              " filter rows"};
    case code::decreasing_trigger:
      return {
          "the trigger type decreases",
          "it is the filter set of script ID [" + number(0) + "] with trigger type [" + number(1) + "]",
          "the script row before it has script ID [" + number(2) + "] and trigger type [" + number(3) + "]"};
    default:
      return {};
  }
}

// The reader's lines for its failure in both languages.
std::vector<ProducerLine> reader_lines(const Failure& failure) {
  const std::vector<std::string> english = english_reader_lines(failure);
  const std::string logged = reader_line(failure);
  const std::vector<std::string_view> japanese = lines_with_ends(logged);
  std::vector<ProducerLine> lines;
  for (std::size_t i = 0; i < english.size() && i < japanese.size(); ++i) {
    std::string_view line = japanese[i];
    if (line.ends_with('\n')) {
      line.remove_suffix(1);
    }
    lines.push_back({std::string(line), english[i]});
  }
  return lines;
}

Outcome read_table(const std::string& text) {
  SilentConsole console;
  KeepingStopSink sink;
  Diagnostics diag(console, sink);
  FilterRun run;
  const MessageCode code = compile_filter_bytes(
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()), run,
      diag);
  Outcome outcome{code, {}};
  if (code != code::extraction_done && run.failure.code == code) {
    outcome.producer = reader_lines(run.failure);
  }
  return outcome;
}

// The byte of a row where the reader's complaint lies: the column of the value it missed or refused.
std::size_t error_place(std::string_view row, MessageCode code) {
  std::vector<std::size_t> columns{0};
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == ',') {
      columns.push_back(i + 1);
    }
  }
  auto column = [&](std::size_t index) { return index < columns.size() ? columns[index] : row.size(); };
  switch (code) {
    case code::missing_filter_values:
      // Fewer than five columns: the end of the row; else the empty second or third value.
      if (columns.size() < 5) {
        return row.size();
      }
      return column(3) < row.size() && row[column(3)] == ',' ? column(3) : column(4);
    case code::decreasing_trigger:
    case code::trigger_type_out_of_range:
      return column(1);
    default:
      return 0;
  }
}

}  // namespace

std::vector<Diagnostic> check_table(std::string_view path, std::span<const unsigned char> bytes,
                                    const CheckOptions& options) {
  Findings findings(path, options);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The reader stops at a byte 0x1A like the file layer: the rows after it are no part of the table.
  const std::string_view readable = text.substr(0, text.find('\x1A'));
  TableRows rows(readable);
  // No row before these can fail: the reader refuses rows in order, so after a row is taken out the next
  // refusal lies at or after it; a decreasing trigger type is only told once every row has been read, so
  // one may lie before a row that was refused.
  std::size_t first_possible = 0;
  std::size_t first_possible_decrease = 0;
  while (!findings.full()) {
    const Outcome whole = read_table(rows.joined(rows.size()));
    if (whole.code == code::extraction_done) {
      break;
    }
    // The first kept row whose table, cut after it, stops with this code.
    std::size_t low = whole.code == code::decreasing_trigger ? first_possible_decrease : first_possible;
    std::size_t high = rows.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (read_table(rows.joined(middle + 1)).code == whole.code) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    while (low < rows.size() && rows.deleted(low)) {
      ++low;
    }
    if (low >= rows.size()) {
      // No row to blame: a table without any row, also once its rows were all taken out; unless the
      // row taken out last held a 0x1A, which brings the rows behind it in (the next round reads them).
      const bool cut_row_taken = readable.size() < text.size() && !readable.ends_with('\n') &&
                                 rows.size() > 0 && rows.deleted(rows.size() - 1);
      if (cut_row_taken) {
        break;
      }
      Diagnostic& empty = findings.error(whole.code, 1, {}, 0, whole.producer);
      findings.note(empty, "表に行がありません。", "the table has no row");
      if (const auto cause = rows.last_taken_script_row(rows.size())) {
        findings.follows_from(empty, static_cast<std::int32_t>(*cause + 1));
      }
      break;
    }
    const std::string_view row_text = rows.text(low);
    Diagnostic& diagnostic = findings.error(whole.code, static_cast<std::int32_t>(low + 1), row_text,
                                            error_place(row_text, whole.code), whole.producer);
    if (whole.code == code::no_script_id) {
      findings.note(diagnostic, "表の最初の行はスクリプト行（スクリプトIDで始まる行）でなければなりません。",
                    "the first row of a table must be a script row, beginning with its script ID");
      if (const auto cause = rows.last_taken_script_row(low)) {
        findings.follows_from(diagnostic, static_cast<std::int32_t>(*cause + 1));
      }
    }
    rows.take_out(low);
    (whole.code == code::decreasing_trigger ? first_possible_decrease : first_possible) = low;
  }
  table_warnings(findings, readable);
  const bool has_line_feed = readable.find('\n') != std::string_view::npos;
  if (has_line_feed && !readable.ends_with('\n')) {
    const std::size_t last = readable.rfind('\n') + 1;
    const std::int32_t line =
        static_cast<std::int32_t>(std::count(readable.begin(), readable.end(), '\n') + 1);
    findings.warning(Warning::table_missing_newline, line, readable.substr(last), 0,
                     "最後の行が改行で終わっていないため、この行は読まれません。",
                     "the last row does not end in a line feed: the compiler does not read it");
  }
  return findings.take();
}
