#include "filter/filter_csv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "driver/file_io.h"
#include "driver/numbers.h"
#include "filter/area_file.h"

namespace {

constexpr std::int32_t kColumnsKept = 6;
constexpr std::int32_t kScriptColumnsRead = 3;
// The commas before the end of a filter row's third value.
constexpr std::int32_t kFilterRowCommas = 4;
// No more digits than these can reach the limits of the signed 32-bit range.
constexpr std::ptrdiff_t kPlainDigits = 9;

// The reader walks rows that all end in an LF (a text without any LF gets one behind its last byte), so
// no column, and no number read from one, runs past its row.

// A column read from its first byte: its value, and the comma or LF that ends it.
struct Column {
  std::int32_t value = 0;
  const unsigned char* end = nullptr;
};

// Blanks, a sign, more than nine digits or other bytes: the standard conversion, over the column alone,
// as a value read from the column's first byte stops at its comma or at the row's end all the same.
Column read_unusual_column(const unsigned char* start) {
  const unsigned char* end = start;
  while (*end != ',' && *end != '\n') {
    ++end;
  }
  return {decimal_value(
              std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start))),
          end};
}

inline Column read_column(const unsigned char* start) {
  const unsigned char* at = start;
  std::uint32_t value = 0;
  for (std::uint32_t digit = 0; (digit = static_cast<std::uint32_t>(*at) - '0') < 10; ++at) {
    value = value * 10 + digit;  // wraps beyond nine digits, where the value is read again
  }
  if ((*at == ',' || *at == '\n') && at - start <= kPlainDigits) {
    return {static_cast<std::int32_t>(value), at};  // digits only, or an empty column: 0
  }
  return read_unusual_column(start);
}

// Script row: script ID, trigger type, priority; a column the row does not have reads as 0.
struct ScriptRowRead {
  ScriptRow row;
  const unsigned char* end = nullptr;  // the comma or LF after the last column read
  std::int32_t commas = 0;             // the commas before `end`
};

ScriptRowRead read_script_row(const unsigned char* start) {
  std::array<std::int32_t, kScriptColumnsRead> values{};
  ScriptRowRead read;
  const unsigned char* at = start;
  for (std::int32_t column = 0;; ++column) {
    const Column value = read_column(at);
    values[static_cast<std::size_t>(column)] = value.value;
    if (column + 1 == kScriptColumnsRead || *value.end == '\n') {
      read.end = value.end;
      read.commas = column;
      break;
    }
    at = value.end + 1;
  }
  read.row = {.script_id = values[0], .trigger_type = values[1], .priority = values[2]};
  return read;
}

// Filter row: (empty), kind, three values. No end when its second or third value is missing: the row has
// fewer than five columns, or its fourth or fifth column is empty before a comma.
struct FilterRowRead {
  Filter filter;
  const unsigned char* end = nullptr;  // the comma or LF after the third value
};

FilterRowRead read_filter_row(const unsigned char* start) {
  FilterRowRead read;
  const Column kind = read_column(start + 1);
  if (*kind.end != ',') {
    return read;
  }
  const Column first = read_column(kind.end + 1);
  if (*first.end != ',' || first.end[1] == ',') {
    return read;
  }
  const Column second = read_column(first.end + 1);
  if (*second.end != ',' || second.end[1] == ',') {
    return read;
  }
  const Column third = read_column(second.end + 1);
  read.filter = {.kind = static_cast<std::uint8_t>(kind.value),
                 .values = {static_cast<std::uint16_t>(first.value), static_cast<std::uint16_t>(second.value),
                            static_cast<std::uint16_t>(third.value)}};
  read.end = third.end;
  return read;
}

// Keeps the rows together at the start of the buffer they are read from: the bytes after a row's sixth
// column are dropped, and the rows behind them move down in one piece when the next drop (or the end)
// comes.
struct KeptRows {
  unsigned char* end;            // behind the rows moved so far
  const unsigned char* pending;  // the first byte read but not yet moved

  void drop(const unsigned char* from, const unsigned char* to) {
    const std::size_t size = static_cast<std::size_t>(from - pending);
    if (end != pending) {
      std::memmove(end, pending, size);
    }
    end += size;
    pending = to;
  }
};

// The LF that ends the row, from the comma or LF after its last column read, with `commas` commas before
// that; a row with more than six columns drops what follows its sixth comma.
const unsigned char* finish_row(const unsigned char* at, std::int32_t commas, const unsigned char* limit,
                                KeptRows& kept) {
  for (; *at != '\n'; ++at) {
    if (*at == ',' && ++commas == kColumnsKept) {
      const auto* lf =
          static_cast<const unsigned char*>(std::memchr(at, '\n', static_cast<std::size_t>(limit - at)));
      kept.drop(at + 1, lf);
      return lf;
    }
  }
  return at;
}

// The rows one after another, each checked as it is read: empty rows are skipped, so a filter row after
// one still belongs to the script row before it.
MessageCode read_rows(FilterRun& run, unsigned char* text, std::size_t size, std::int32_t row_count,
                      KeptRows& kept, const unsigned char*& at, Diagnostics& diag) {
  const unsigned char* const limit = text + size + 1;
  for (std::int32_t row = 0; row < row_count; ++row) {
    const unsigned char* const start = at;
    if (row == 0 && (*start == ',' || *start == '\n')) {
      return code::no_script_id;
    }
    if (*start == '\n') {
      ++at;
    } else if (*start == ',') {
      const FilterRowRead read = read_filter_row(start);
      if (read.end == nullptr) {
        log_line(diag, "パラメータが足りません。必ず３つ入れてください。" +
                           std::to_string(run.script_rows.size()) + "個目のスクリプトID？");
        return code::missing_filter_values;
      }
      ScriptRow& script = run.script_rows.back();
      if (script.filter_count == kMaxFilterRows) {
        log_line(diag,
                 "スクリプトID [" + std::to_string(script.script_id) + "] のフィルタが255個を超えています。");
        return code::too_many_filter_rows;
      }
      ++script.filter_count;
      run.table.filters.push_back(read.filter);
      at = finish_row(read.end, kFilterRowCommas, limit, kept) + 1;
    } else {
      const ScriptRowRead read = read_script_row(start);
      if (run.script_rows.size() == static_cast<std::size_t>(kMaxScriptRows)) {
        log_line(diag, "スクリプトIDが65535個を超えています。65536個目のスクリプトIDは [" +
                           std::to_string(read.row.script_id) + "] です。");
        return code::too_many_script_rows;
      }
      const std::int32_t type = read.row.trigger_type;
      if (type < 0 || type >= kTriggerTypeCount) {
        log_line(diag, "スクリプトID [" + std::to_string(read.row.script_id) + "] のトリガタイプ [" +
                           std::to_string(type) + "] が0～9の範囲外です。");
        return code::trigger_type_out_of_range;
      }
      ++run.trigger_type_counts[static_cast<std::size_t>(type)];
      run.script_rows.push_back(read.row);
      at = finish_row(read.end, read.commas, limit, kept) + 1;
    }
  }
  return code::extraction_done;
}

FilterSet build_filter_set(const ScriptRow& script, std::int32_t first_filter, Diagnostics& diag) {
  FilterSet set;
  set.size = static_cast<std::uint16_t>(kSetHeaderSize + kFilterSize * script.filter_count);
  set.script_id = static_cast<std::uint16_t>(script.script_id);
  const std::uint16_t priority = static_cast<std::uint16_t>(script.priority);
  if (priority > 255) {
    log_line(diag, "優先度が255より大きい数値で設定されています。\nエラー回避のため255に設定します。");
    set.priority = 255;
  } else {
    set.priority = static_cast<std::uint8_t>(priority);
  }
  set.filter_count = script.filter_count;
  set.first_filter = first_filter;
  return set;
}

// The groups take the script rows one after another: types never decrease, so the rows of one type
// stand together and its count in trigger_type_counts is the number of its sets. The filters of the
// sets follow one another in table.filters as their rows did.
void build_groups(FilterRun& run, const std::vector<std::int32_t>& group_starts, Diagnostics& diag) {
  FilterTable& table = run.table;
  std::size_t next_script = 0;
  std::int32_t next_filter = 0;
  table.groups.reserve(group_starts.size());
  table.sets.reserve(run.script_rows.size());
  for (const std::int32_t start : group_starts) {
    const std::int32_t type = run.script_rows[static_cast<std::size_t>(start)].trigger_type;
    TriggerGroup& group = table.groups.emplace_back();
    group.trigger_type = static_cast<std::uint8_t>(type);
    group.set_count = static_cast<std::uint16_t>(run.trigger_type_counts[static_cast<std::size_t>(type)]);
    group.first_set = static_cast<std::int32_t>(table.sets.size());
    for (std::uint16_t i = 0; i < group.set_count; ++i) {
      const FilterSet& set =
          table.sets.emplace_back(build_filter_set(run.script_rows[next_script++], next_filter, diag));
      next_filter += set.filter_count;
      group.block_size += set.size;
    }
    table.area_image_length += group.block_size;
  }
}

}  // namespace

MessageCode extract_filter_rows(FilterRun& run, Diagnostics& diag) {
  log_line(diag, "コメント以外で余分なデータは存在しない。");
  unsigned char* const text = run.input_text.data();
  std::size_t size = static_cast<std::size_t>(run.input_size);
  std::int32_t row_count = run.input_newline_count;
  const bool without_lf = row_count == 0;
  if (without_lf) {
    // One row without LF. Behind the text stands only the filler of a 0x1A (a CR LF pair would have
    // brought an LF), and filler is no part of any row. The buffer's place behind the text (at most its
    // closing NUL) takes the LF that ends the row for the reader.
    while (size > 0 && text[size - 1] == 0xFF) {
      --size;
    }
    text[size] = '\n';
    row_count = 1;
  }
  run.table.filters.reserve(static_cast<std::size_t>(std::min(row_count, kMaxScriptRows * kMaxFilterRows)));

  KeptRows kept{text, text};
  const unsigned char* at = text;
  const MessageCode checked = read_rows(run, text, size, row_count, kept, at, diag);
  kept.drop(at, at);
  std::size_t kept_size = static_cast<std::size_t>(kept.end - text);
  if (without_lf && kept_size > 0) {
    --kept_size;  // the LF the reader was given
  }
  text[kept_size] = 0;
  run.filter_text = std::string_view(reinterpret_cast<const char*>(text), kept_size);
  return checked;
}

std::optional<std::vector<std::int32_t>> group_by_trigger(const std::vector<ScriptRow>& script_rows,
                                                          Diagnostics& diag) {
  constexpr std::int32_t kNoType = -1;
  std::vector<std::int32_t> group_starts;
  std::int32_t previous_type = kNoType;
  std::int32_t previous_id = 0;
  for (std::size_t i = 0; i < script_rows.size(); ++i) {
    const std::int32_t type = script_rows[i].trigger_type;
    const std::int32_t id = script_rows[i].script_id;
    if (previous_type != kNoType && previous_type > type) {
      log_line(diag, "トリガータイプの数値が減りました。\nスクリプトID [" + std::to_string(id) +
                         "] のトリガタイプ [" + std::to_string(type) +
                         "] のフィルタセットです。\n直前のスクリプトIDは [" + std::to_string(previous_id) +
                         "] トリガタイプは [" + std::to_string(previous_type) + "] です。");
      return std::nullopt;
    }
    if (previous_type < type) {
      group_starts.push_back(static_cast<std::int32_t>(i));
    }
    previous_type = type;
    previous_id = id;
  }
  return group_starts;
}

MessageCode build_filter_table(FilterRun& run, Diagnostics& diag) {
  const MessageCode checked = extract_filter_rows(run, diag);
  // Nothing reads the input again; letting it go keeps a large table's peak memory down.
  run.filter_text = {};
  decltype(run.input_text)().swap(run.input_text);
  if (checked != code::extraction_done) {
    return checked;
  }
  const std::optional<std::vector<std::int32_t>> group_starts = group_by_trigger(run.script_rows, diag);
  if (!group_starts) {
    return code::decreasing_trigger;
  }
  build_groups(run, *group_starts, diag);

  log_line(diag, "コンバートデータの作成開始。");
  if (serialise_filter_table(run) == code::output_size_mismatch) {
    return code::output_size_mismatch;
  }
  return code::extraction_done;
}

std::uint8_t convert_filter_csv(std::string_view path, Diagnostics& diag) {
  Stream input = open_file_logged(path, "r", diag);
  if (!input) {
    report_code(diag, code::cannot_open);
    return 0;
  }
  FilterRun run;
  run.input_size = file_size(input);
  // read_text stores every one of the input_size bytes; only the NUL behind them is set here.
  run.input_text.resize(static_cast<std::size_t>(run.input_size) + 1);
  run.input_text.back() = 0;
  print_console(diag, "CSVファイルの読み込み\n");
  read_text(input, run.input_size, run.input_text.data(), &run.input_newline_count);

  log_line(diag, "読み込んだCSVデータから必要情報の抽出開始。");
  print_console(diag, "抽出\n");
  const bool stopped = report_code(diag, build_filter_table(run, diag));
  close_file(input);  // the input text and filter_text went with the extraction
  if (stopped) {
    return 0;
  }

  log_line(diag, "コンバートデータを出力。");
  print_console(diag, "出力\n");
  return write_area_file(path, run, diag);
}
