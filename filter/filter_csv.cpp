#include "filter/filter_csv.h"

#include <array>
#include <string>

#include "driver/file_io.h"
#include "driver/numbers.h"
#include "filter/area_file.h"

namespace {

constexpr std::int32_t kColumnsKept = 6;
constexpr std::int32_t kColumnsRead = 5;

enum class RowKind : std::uint8_t { script, filter, empty };

// One row of filter_text, found by a single scan: where it ends (its LF, or the text's end for the
// last row of a text without LF) and where its first five columns start.
struct Row {
  std::string_view text;  // without the LF
  std::array<std::size_t, kColumnsRead> column_start{};
  std::int32_t columns = 1;

  RowKind kind() const {
    if (text.empty()) {
      return RowKind::empty;
    }
    return text.front() == ',' ? RowKind::filter : RowKind::script;
  }

  // A column runs to the row's end, so a number read from it stops at its comma or there, never in
  // the next row. A column the row does not have reads as 0.
  std::int32_t value(std::int32_t index) const {
    return index < columns ? decimal_value(text.substr(column_start[static_cast<std::size_t>(index)])) : 0;
  }

  bool column_begins_with_comma(std::int32_t index) const {
    const std::size_t start = column_start[static_cast<std::size_t>(index)];
    return index < columns && start < text.size() && text[start] == ',';
  }
};

Row scan_row(std::string_view text, std::size_t position) {
  Row row;
  std::size_t end = position;
  for (; end < text.size() && text[end] != '\n'; ++end) {
    if (text[end] == ',' && row.columns < kColumnsRead) {
      row.column_start[static_cast<std::size_t>(row.columns++)] = end + 1 - position;
    }
  }
  row.text = text.substr(position, end - position);
  return row;
}

// The position of the row after `row`, which starts at `position`.
std::size_t after(std::size_t position, const Row& row) { return position + row.text.size() + 1; }

// Script row: script ID, trigger type, priority. Filter row: (empty), kind, three values.
std::int32_t script_id_of(const Row& row) { return row.value(0); }
std::int32_t trigger_type_of(const Row& row) { return row.value(1); }
std::int32_t priority_of(const Row& row) { return row.value(2); }

// A filter row needs its five columns, and its second and third values must not be empty columns.
bool filter_values_missing(const Row& row) {
  return row.columns < kColumnsRead || row.column_begins_with_comma(3) || row.column_begins_with_comma(4);
}

// The checks of every row in order, with the count of script rows per trigger type; also notes
// where each script row starts and how many filter rows belong to it. Empty rows are skipped, so a
// filter row after one still belongs to the script row before it.
MessageCode check_rows(FilterRun& run, std::vector<ScriptRow>& script_rows, Diagnostics& diag) {
  const std::string_view text = run.filter_text;
  std::int32_t filter_rows = 0;
  for (std::size_t position = 0; position < text.size();) {
    const Row row = scan_row(text, position);
    const RowKind kind = row.kind();
    if (kind == RowKind::filter) {
      if (filter_values_missing(row)) {
        log_line(diag, "パラメータが足りません。必ず３つ入れてください。" +
                           std::to_string(script_rows.size()) + "個目のスクリプトID？");
        return code::missing_filter_values;
      }
      if (++filter_rows > kMaxFilterRows) {
        const Row script = scan_row(text, static_cast<std::size_t>(script_rows.back().position));
        log_line(diag, "スクリプトID [" + std::to_string(script_id_of(script)) +
                           "] のフィルタが255個を超えています。");
        return code::too_many_filter_rows;
      }
      script_rows.back().filter_count = static_cast<std::uint8_t>(filter_rows);
    } else if (kind == RowKind::script) {
      if (script_rows.size() == static_cast<std::size_t>(kMaxScriptRows)) {
        log_line(diag, "スクリプトIDが65535個を超えています。65536個目のスクリプトIDは [" +
                           std::to_string(script_id_of(row)) + "] です。");
        return code::too_many_script_rows;
      }
      const std::int32_t type = trigger_type_of(row);
      if (type < 0 || type >= kTriggerTypeCount) {
        log_line(diag, "スクリプトID [" + std::to_string(script_id_of(row)) + "] のトリガタイプ [" +
                           std::to_string(type) + "] が0～9の範囲外です。");
        return code::trigger_type_out_of_range;
      }
      ++run.trigger_type_counts[static_cast<std::size_t>(type)];
      script_rows.push_back({.position = static_cast<std::int32_t>(position)});
      filter_rows = 0;
    }
    position = after(position, row);
  }
  return code::extraction_done;
}

FilterSet build_filter_set(const FilterRun& run, const ScriptRow& script, Diagnostics& diag) {
  const std::string_view text = run.filter_text;
  std::size_t position = static_cast<std::size_t>(script.position);
  const Row script_row = scan_row(text, position);

  FilterSet set;
  set.size = static_cast<std::uint16_t>(kSetHeaderSize + kFilterSize * script.filter_count);
  set.script_id = static_cast<std::uint16_t>(script_id_of(script_row));
  const std::uint16_t priority = static_cast<std::uint16_t>(priority_of(script_row));
  if (priority > 255) {
    log_line(diag, "優先度が255より大きい数値で設定されています。\nエラー回避のため255に設定します。");
    set.priority = 255;
  } else {
    set.priority = static_cast<std::uint8_t>(priority);
  }
  set.filter_count = script.filter_count;
  set.filters.reserve(script.filter_count);

  // The filter rows follow directly, with nothing but empty rows between them.
  position = after(position, script_row);
  while (set.filters.size() < script.filter_count) {
    const Row row = scan_row(text, position);
    position = after(position, row);
    if (row.kind() == RowKind::empty) {
      continue;
    }
    set.filters.push_back(
        {.kind = static_cast<std::uint8_t>(row.value(1)),
         .values = {static_cast<std::uint16_t>(row.value(2)), static_cast<std::uint16_t>(row.value(3)),
                    static_cast<std::uint16_t>(row.value(4))}});
  }
  return set;
}

// The groups take the script rows one after another: types never decrease, so the rows of one type
// stand together and its count in trigger_type_counts is the number of its sets.
void build_groups(FilterRun& run, const std::vector<ScriptRow>& script_rows,
                  const std::vector<std::int32_t>& group_starts, Diagnostics& diag) {
  std::size_t next_script = 0;
  run.table.groups.reserve(group_starts.size());
  for (const std::int32_t start : group_starts) {
    const std::int32_t type = trigger_type_of(scan_row(run.filter_text, static_cast<std::size_t>(start)));
    TriggerGroup& group = run.table.groups.emplace_back();
    group.trigger_type = static_cast<std::uint8_t>(type);
    group.set_count = static_cast<std::uint16_t>(run.trigger_type_counts[static_cast<std::size_t>(type)]);
    group.sets.reserve(group.set_count);
    for (std::uint16_t i = 0; i < group.set_count; ++i) {
      FilterSet& set = group.sets.emplace_back(build_filter_set(run, script_rows[next_script++], diag));
      group.block_size += set.size;
    }
    run.table.area_image_length += group.block_size;
  }
}

}  // namespace

void extract_filter_rows(FilterRun& run, Diagnostics& diag) {
  log_line(diag, "コメント以外で余分なデータは存在しない。");
  std::string_view text(reinterpret_cast<const char*>(run.input_text.data()),
                        static_cast<std::size_t>(run.input_size));
  if (run.input_newline_count == 0) {
    // One row without LF. Behind the text stands only the filler of a 0x1A (a CR LF pair would have
    // brought an LF), and filler is no part of any row.
    text = text.substr(0, text.find_last_not_of('\xFF') + 1);
  }
  // A byte is kept when fewer than six commas precede it on its row, and every LF is kept: a row keeps
  // its first six columns and the comma that ends the sixth.
  run.filter_text.resize(text.size());
  char* kept = run.filter_text.data();
  std::int32_t commas = 0;
  std::int32_t rows = 0;
  for (const char byte : text) {
    if (byte == '\n') {
      *kept++ = byte;
      commas = 0;
      if (++rows == run.input_newline_count) {
        break;  // what follows the last LF is no row
      }
    } else if (commas < kColumnsKept) {
      *kept++ = byte;
      commas += byte == ',' ? 1 : 0;
    }
  }
  run.filter_text.resize(static_cast<std::size_t>(kept - run.filter_text.data()));
}

std::optional<std::vector<std::int32_t>> group_by_trigger(const FilterRun& run,
                                                          const std::vector<ScriptRow>& script_rows,
                                                          Diagnostics& diag) {
  constexpr std::int32_t kNoType = -1;
  std::vector<std::int32_t> group_starts;
  std::int32_t previous_type = kNoType;
  std::int32_t previous_id = 0;
  for (const ScriptRow& script : script_rows) {
    const Row row = scan_row(run.filter_text, static_cast<std::size_t>(script.position));
    const std::int32_t type = trigger_type_of(row);
    const std::int32_t id = script_id_of(row);
    if (previous_type != kNoType && previous_type > type) {
      log_line(diag, "トリガータイプの数値が減りました。\nスクリプトID [" + std::to_string(id) +
                         "] のトリガタイプ [" + std::to_string(type) +
                         "] のフィルタセットです。\n直前のスクリプトIDは [" + std::to_string(previous_id) +
                         "] トリガタイプは [" + std::to_string(previous_type) + "] です。");
      return std::nullopt;
    }
    if (previous_type < type) {
      group_starts.push_back(script.position);
    }
    previous_type = type;
    previous_id = id;
  }
  return group_starts;
}

MessageCode build_filter_table(FilterRun& run, Diagnostics& diag) {
  extract_filter_rows(run, diag);
  // Nothing reads the input again; letting it go keeps a large table's peak memory down.
  std::vector<unsigned char>().swap(run.input_text);

  const std::string_view text = run.filter_text;
  if (text.empty() || text.front() == ',' || text.front() == '\n') {
    return code::no_script_id;
  }
  std::vector<ScriptRow> script_rows;
  if (const MessageCode checked = check_rows(run, script_rows, diag); checked != code::extraction_done) {
    return checked;
  }
  const std::optional<std::vector<std::int32_t>> group_starts = group_by_trigger(run, script_rows, diag);
  if (!group_starts) {
    return code::decreasing_trigger;
  }
  build_groups(run, script_rows, *group_starts, diag);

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
  run.input_text.assign(static_cast<std::size_t>(run.input_size) + 1, 0);
  print_console(diag, "CSVファイルの読み込み\n");
  read_text(input, run.input_size, run.input_text.data(), &run.input_newline_count);

  log_line(diag, "読み込んだCSVデータから必要情報の抽出開始。");
  print_console(diag, "抽出\n");
  const bool stopped = report_code(diag, build_filter_table(run, diag));
  close_file(input);
  std::string().swap(run.filter_text);  // the input text went with the extraction
  if (stopped) {
    return 0;
  }

  log_line(diag, "コンバートデータを出力。");
  print_console(diag, "出力\n");
  return write_area_file(path, run, diag);
}
