#include "check/line_notes.h"

#include <algorithm>
#include <array>

#include "base/numbers.h"
#include "language/command_table.h"

namespace {

// The places where the parameters of a kept line begin: after the name and its blanks, then after each
// comma and the blanks behind it. A line without parameters has none.
std::vector<std::size_t> parameter_starts(std::string_view kept) {
  std::vector<std::size_t> starts;
  std::size_t at = kept.find(' ');
  if (at == std::string_view::npos) {
    return starts;
  }
  while (at < kept.size() && kept[at] == ' ') {
    ++at;
  }
  if (at == kept.size()) {
    return starts;
  }
  starts.push_back(at);
  for (std::size_t comma = kept.find(',', at); comma != std::string_view::npos;
       comma = kept.find(',', comma + 1)) {
    std::size_t next = comma + 1;
    while (next < kept.size() && kept[next] == ' ') {
      ++next;
    }
    starts.push_back(next);
  }
  return starts;
}

bool says(std::string_view message, std::string_view words) {
  return message.find(words) != std::string_view::npos;
}

// The parameter a message names by its place ("パラメータ1つ目", "二つ目のパラメータ"), 1-based; 0 for none.
std::size_t named_parameter(std::string_view message) {
  constexpr std::array<std::pair<std::string_view, std::size_t>, 6> kPlaces = {
      {{"1つ目", 1}, {"2つ目", 2}, {"3つ目", 3}, {"4つ目", 4}, {"一つ目", 1}, {"二つ目", 2}}};
  for (const auto& [words, place] : kPlaces) {
    if (says(message, words)) {
      return place;
    }
  }
  return 0;
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ordinal(std::size_t place) {
  constexpr std::array<std::string_view, 5> kOrdinals = {"first", "second", "third", "fourth", "fifth"};
  return place >= 1 && place <= kOrdinals.size() ? std::string(kOrdinals[place - 1])
                                                 : std::to_string(place) + "th";
}

}  // namespace

std::string_view nearest_spelling(std::string_view name) {
  std::string upper_name(name);
  std::transform(upper_name.begin(), upper_name.end(), upper_name.begin(), upper);
  std::string_view best;
  std::size_t best_distance = name.size() <= 3 ? 1 : 2;
  for (const Command& command : command_table()) {
    if (command.spelling == upper_name) {
      return command.spelling;  // only its case is wrong
    }
    const std::size_t distance = edit_distance(upper_name, command.spelling);
    if (distance <= best_distance && (best.empty() || distance < best_distance)) {
      best = command.spelling;
      best_distance = distance;
    }
  }
  return best;
}

LineFinding locate_line_error(std::string_view kept, MessageCode code) {
  LineFinding finding;
  const std::string_view name = kept.substr(0, kept.find(' '));
  const std::string_view message = lookup_message(code).text;
  const std::vector<std::size_t> starts = parameter_starts(kept);
  // The end of what the line says: the blanks before a comment are kept by the normalisation.
  const std::size_t line_end = kept.find_last_not_of(' ') + 1;
  auto parameter_at = [&](std::size_t place) {
    return place >= 1 && place <= starts.size() ? starts[place - 1] : line_end;
  };

  if (code == code::unknown_command) {
    if (const std::string_view near = nearest_spelling(name); !near.empty()) {
      const std::string spelling(near);
      finding.notes.push_back({"もしかして '" + spelling + "' ですか？", "did you mean '" + spelling + "'?"});
    }
    return finding;
  }
  if (code == code::after_goto) {
    finding.notes.push_back({"GOTO はスクリプトの最後の命令でなければなりません。",
                             "a GOTO ends the script: no command may follow it"});
    return finding;
  }
  if (code == code::adv_mode_needed) {
    finding.notes.push_back({"この命令の前に ADV が必要です。", "this command needs an ADV line before it"});
    return finding;
  }
  if (code == code::above_255 || code == code::above_65535) {
    const std::int32_t limit = code == code::above_255 ? 255 : 65535;
    for (std::size_t place = 1; place <= starts.size(); ++place) {
      if (decimal_value(kept.substr(starts[place - 1])) > limit) {
        finding.at = starts[place - 1];
        break;
      }
    }
    return finding;
  }
  if (name == "SHAKE" && (code == 188 || code == 189)) {
    // Both messages name the first parameter; they are about the second and the third.
    const std::size_t place = code == 188 ? 2 : 3;
    finding.at = parameter_at(place);
    finding.notes.push_back({place == 2 ? "255 を超えているのは2つ目のパラメータです。"
                                        : "255 を超えているのは3つ目のパラメータです。",
                             "it is the " + ordinal(place) + " parameter that is above 255, not the first"});
    return finding;
  }
  if (name == "WAIT" && code == code::wait_below_1 && (starts.empty() || !is_digit(kept[starts[0]]))) {
    finding.at = parameter_at(1);
    finding.notes.push_back({"WAIT には 1～255 の数値が必要ですが、数値がありません。",
                             "WAIT needs a number from 1 to 255, and none is given"});
    return finding;
  }
  if (const Command* command = find_command(name); command != nullptr && command->zero_divisor == code) {
    finding.at = parameter_at(2);  // the divisor
    return finding;
  }
  if (says(message, "区切られ")) {
    // The separator is looked for where the next parameter should begin.
    finding.at = line_end;
    finding.notes.push_back({"パラメータが足りないか、「,」で区切られていません（" +
                                 std::to_string(starts.size()) + "個のパラメータがあります）。",
                             "a parameter is missing, or not separated by ',' (the line has " +
                                 std::to_string(starts.size()) +
                                 (starts.size() == 1 ? " parameter)" : " parameters)")});
    return finding;
  }
  if (says(message, "足りません") || says(message, "足りて")) {
    finding.at = line_end;
    return finding;
  }
  if (says(message, "数値では") || says(message, "数値でない") || says(message, "数値以外")) {
    finding.at = line_end;
    for (std::size_t start : starts) {
      if (start >= kept.size() || !is_digit(kept[start])) {
        finding.at = start;
        break;
      }
    }
    if (starts.empty()) {
      finding.notes.push_back({"パラメータがありません。", "no parameter is given"});
    }
    return finding;
  }
  if (const std::size_t place = named_parameter(message); place != 0) {
    finding.at = parameter_at(place);
    return finding;
  }
  if (!starts.empty()) {
    finding.at = code == code::wait_below_1 || code == code::wait_above_255 ? starts[0] : 0;
  }
  return finding;
}
