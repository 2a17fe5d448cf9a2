#include "filter/filter_csv.h"

#include <array>
#include <numeric>
#include <string>

#include "driver/file_io.h"
#include "filter/area_file.h"
#include "filter/decimal.h"

namespace {

constexpr std::int32_t kColumnsKept = 6;
constexpr std::int32_t kColumnsRead = 5;

// The row of filter_text that starts at `position`, without its LF. The last row of a text without
// any LF ends at the text's end.
std::string_view row_at(std::string_view text, std::size_t position) {
  const std::size_t end = text.find('\n', position);
  return text.substr(position, (end == std::string_view::npos ? text.size() : end) - position);
}

// The position of the row after `row`, which starts at `position`.
std::size_t next_row(std::size_t position, std::string_view row) { return position + row.size() + 1; }

enum class RowKind : std::uint8_t { script, filter, empty };

RowKind kind_of(std::string_view row) {
  if (row.empty()) {
    return RowKind::empty;
  }
  return row.front() == ',' ? RowKind::filter : RowKind::script;
}

// The first five columns of a row, each running to the row's end, so that a number read from it
// stops at its comma or at the row's end, never in the next row.
struct Columns {
  std::array<std::string_view, kColumnsRead> text;
  std::int32_t count = 0;
};

Columns split_columns(std::string_view row) {
  Columns columns;
  std::size_t start = 0;
  while (columns.count < kColumnsRead) {
    columns.text[static_cast<std::size_t>(columns.count++)] = row.substr(start);
    const std::size_t comma = row.find(',', start);
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  return columns;
}

// A column the row does not have reads as 0.
std::int32_t column_value(const Columns& columns, std::int32_t index) {
  return index < columns.count ? read_decimal(columns.text[static_cast<std::size_t>(index)]) : 0;
}

// Script row: script ID, trigger type, priority.
std::int32_t script_id_of(const Columns& columns) { return column_value(columns, 0); }
std::int32_t trigger_type_of(const Columns& columns) { return column_value(columns, 1); }
std::int32_t priority_of(const Columns& columns) { return column_value(columns, 2); }

// A filter row needs its five columns, and its second and third values must not be empty columns.
bool filter_values_missing(const Columns& columns) {
  auto begins_with_comma = [&](std::size_t index) {
    return !columns.text[index].empty() && columns.text[index].front() == ',';
  };
  return columns.count < kColumnsRead || begins_with_comma(3) || begins_with_comma(4);
}

// Copies one row's bytes up to and including the comma that ends its sixth column.
void keep_six_columns(std::string& out, std::string_view row) {
  std::size_t kept = row.size();
  std::size_t start = 0;
  for (std::int32_t commas = 0; commas < kColumnsKept; ++commas) {
    const std::size_t comma = row.find(',', start);
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
    if (commas + 1 == kColumnsKept) {
      kept = start;
    }
  }
  out.append(row.substr(0, kept));
}

// First pass: the checks of every row in order, and the count of script rows per trigger type.
MessageCode check_rows(FilterRun& run, Diagnostics& diag) {
  const std::string_view text = run.filter_text;
  std::int32_t script_rows = 0;
  for (std::size_t position = 0; position < text.size();) {
    const std::string_view row = row_at(text, position);
    position = next_row(position, row);
    const RowKind kind = kind_of(row);
    if (kind == RowKind::empty) {
      continue;
    }
    const Columns columns = split_columns(row);
    if (kind == RowKind::filter) {
      if (filter_values_missing(columns)) {
        log_line(diag, "パラメータが足りません。必ず３つ入れてください。" + std::to_string(script_rows) +
                           "個目のスクリプトID？");
        return code::missing_filter_values;
      }
      continue;
    }
    if (++script_rows > kMaxScriptRows) {
      log_line(diag, "スクリプトIDが65535個を超えています。65536個目のスクリプトIDは [" +
                         std::to_string(script_id_of(columns)) + "] です。");
      return code::too_many_script_rows;
    }
    const std::int32_t type = trigger_type_of(columns);
    if (type < 0 || type >= kTriggerTypeCount) {
      log_line(diag, "スクリプトID [" + std::to_string(script_id_of(columns)) + "] のトリガタイプ [" +
                         std::to_string(type) + "] が0～9の範囲外です。");
      return code::trigger_type_out_of_range;
    }
    ++run.trigger_type_counts[static_cast<std::size_t>(type)];
  }
  return code::extraction_done;
}

// Second pass: where each script row starts and how many filter rows belong to it.
MessageCode find_script_rows(const FilterRun& run, std::vector<ScriptRow>& script_rows, Diagnostics& diag) {
  const std::string_view text = run.filter_text;
  std::int32_t filter_rows = 0;
  for (std::size_t position = 0; position < text.size();) {
    const std::string_view row = row_at(text, position);
    const RowKind kind = kind_of(row);
    if (kind == RowKind::script) {
      script_rows.push_back({.position = static_cast<std::int32_t>(position)});
      filter_rows = 0;
    } else if (kind == RowKind::filter) {
      if (++filter_rows > kMaxFilterRows) {
        const std::string_view script = row_at(text, static_cast<std::size_t>(script_rows.back().position));
        log_line(diag, "スクリプトID [" + std::to_string(script_id_of(split_columns(script))) +
                           "] のフィルタが255個を超えています。");
        return code::too_many_filter_rows;
      }
      script_rows.back().filter_count = static_cast<std::uint8_t>(filter_rows);
    }
    position = next_row(position, row);
  }
  return code::extraction_done;
}

FilterSet build_filter_set(const FilterRun& run, const ScriptRow& script, Diagnostics& diag) {
  const std::string_view text = run.filter_text;
  std::size_t position = static_cast<std::size_t>(script.position);
  const std::string_view script_row = row_at(text, position);
  const Columns columns = split_columns(script_row);

  FilterSet set;
  set.size = static_cast<std::uint16_t>(kSetHeaderSize + kFilterSize * script.filter_count);
  set.script_id = static_cast<std::uint16_t>(script_id_of(columns));
  const std::uint16_t priority = static_cast<std::uint16_t>(priority_of(columns));
  if (priority > 255) {
    log_line(diag, "優先度が255より大きい数値で設定されています。\nエラー回避のため255に設定します。");
    set.priority = 255;
  } else {
    set.priority = static_cast<std::uint8_t>(priority);
  }
  set.filter_count = script.filter_count;
  set.filters.reserve(script.filter_count);

  // The filter rows follow directly, with nothing but empty rows between them.
  position = next_row(position, script_row);
  while (set.filters.size() < script.filter_count) {
    const std::string_view row = row_at(text, position);
    position = next_row(position, row);
    if (kind_of(row) == RowKind::empty) {
      continue;
    }
    const Columns filter = split_columns(row);
    set.filters.push_back({.kind = static_cast<std::uint8_t>(column_value(filter, 1)),
                           .values = {static_cast<std::uint16_t>(column_value(filter, 2)),
                                      static_cast<std::uint16_t>(column_value(filter, 3)),
                                      static_cast<std::uint16_t>(column_value(filter, 4))}});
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
    const std::int32_t type =
        trigger_type_of(split_columns(row_at(run.filter_text, static_cast<std::size_t>(start))));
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
  run.filter_text.clear();
  run.filter_text.reserve(text.size());
  if (run.input_newline_count == 0) {
    // One row without LF. Behind the text stands only the filler of a 0x1A (a CR LF pair would have
    // brought an LF), and filler is no part of any row.
    text = text.substr(0, text.find_last_not_of('\xFF') + 1);
    keep_six_columns(run.filter_text, text);
    return;
  }
  std::size_t position = 0;
  for (std::int32_t rows = 0; rows < run.input_newline_count; ++rows) {
    const std::string_view row = row_at(text, position);
    keep_six_columns(run.filter_text, row);
    run.filter_text.push_back('\n');
    position = next_row(position, row);
  }
}

std::optional<std::vector<std::int32_t>> group_by_trigger(const FilterRun& run,
                                                          const std::vector<ScriptRow>& script_rows,
                                                          Diagnostics& diag) {
  constexpr std::int32_t kNoType = -1;
  std::vector<std::int32_t> group_starts;
  std::int32_t previous_type = kNoType;
  std::int32_t previous_id = 0;
  for (const ScriptRow& script : script_rows) {
    const Columns columns = split_columns(row_at(run.filter_text, static_cast<std::size_t>(script.position)));
    const std::int32_t type = trigger_type_of(columns);
    const std::int32_t id = script_id_of(columns);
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
  if (const MessageCode checked = check_rows(run, diag); checked != code::extraction_done) {
    return checked;
  }
  std::vector<ScriptRow> script_rows;
  script_rows.reserve(static_cast<std::size_t>(
      std::accumulate(run.trigger_type_counts.begin(), run.trigger_type_counts.end(), 0)));
  if (const MessageCode found = find_script_rows(run, script_rows, diag); found != code::extraction_done) {
    return found;
  }
  const std::optional<std::vector<std::int32_t>> group_starts = group_by_trigger(run, script_rows, diag);
  if (!group_starts) {
    return code::decreasing_trigger;
  }
  build_groups(run, script_rows, *group_starts, diag);

  log_line(diag, "コンバートデータの作成開始。");
  if (serialise_filter_table(run) == code::area_size_mismatch) {
    return code::area_size_mismatch;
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
