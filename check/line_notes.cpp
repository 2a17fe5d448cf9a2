/*
 * Works out hints for a refused command line from the encoder's typed failure. The failure's code
 * is looked at first, and three codes have a fixed kind of answer and return at once; for the
 * others the kind of numbers the failure carries picks the wording. An unknown name is compared
 * with the whole command table by edit distance. Each note is built in both languages side by
 * side, so a change to one wording needs the same change in the other.
 */
#include "check/line_notes.h"

#include <algorithm>
#include <array>

#include "base/messages.h"
#include "base/numbers.h"
#include "commands/operands.h"
#include "language/command_table.h"

namespace {

// Counts the insertions, deletions and substitutions that turn one name into the other, keeping a
// single row of the usual table. A swapped pair costs two: MGS is 2 away from MSG.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old value is saved before it is overwritten, since the next column needs it as its
      // diagonal.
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
  // Short names allow one edit and longer ones two, as two edits would turn a three-letter name
  // into almost anything.
  std::size_t best_distance = name.size() <= 3 ? 1 : 2;
  for (const Command& command : command_table()) {
    if (command.spelling == upper_name) {
      return command.spelling;  // only its case is wrong
    }
    const std::size_t distance = edit_distance(upper_name, command.spelling);
    // The first candidate may lie right at the limit; a later one must be strictly nearer, so on a
    // tie the earlier command of the table wins.
    if (distance <= best_distance && (best.empty() || distance < best_distance)) {
      best = command.spelling;
      best_distance = distance;
    }
  }
  return best;
}

std::vector<LineNote> line_error_notes(std::string_view kept, std::string_view name, const Failure& failure) {
  std::vector<LineNote> notes;
  const std::string spelling(name);
  const auto number = [&](std::size_t i) { return std::to_string(failure.number(i)); };
  switch (failure.code) {
    case code::unknown_command:
      if (const std::string_view near = nearest_spelling(name); !near.empty()) {
        const std::string nearest(near);
        // The spelling is a view of the table's entry, not of the local string, so it outlives
        // this call.
        notes.push_back({"もしかして '" + nearest + "' ですか？", "did you mean '" + nearest + "'?", near});
      }
      return notes;
    case code::after_goto:
      notes.push_back({"GOTO はスクリプトの最後の命令でなければなりません。",
                       "a GOTO ends the script: no command may follow it"});
      return notes;
    case code::adv_mode_needed:
      notes.push_back({"この命令の前に ADV が必要です。", "this command needs an ADV line before it"});
      return notes;
    default:
      break;
  }
  // What number(0), number(1) and number(2) mean depends on this kind: for a range they are the
  // value and its two bounds, for a line length the message line, its bytes and the limit.
  switch (failure.says) {
    case FailureNumbers::range: {
      const std::string range = number(1) + "～" + number(2);
      const std::string english_range = number(1) + " to " + number(2);
      // A failure at the line's end reads as '\0', which is neither digit nor minus, so it gets
      // the note that no number is given.
      const char first = failure.at < kept.size() ? kept[failure.at] : '\0';
      if (!is_digit(first) && first != '-') {
        notes.push_back({spelling + " には " + range + " の数値が必要ですが、数値がありません。",
                         spelling + " needs a number from " + english_range + ", and none is given"});
      } else {
        // The failure counts parameters from 0 and the writer from 1: parameter 1 is told as the
        // second.
        const std::string place = std::to_string(failure.parameter + 1);
        notes.push_back(
            {place + "つ目のパラメータが " + number(0) + " です。" + range + " を指定してください。",
             "the " + ordinal(failure.parameter + 1u) + " parameter is " + number(0) + ": give " +
                 english_range});
      }
      break;
    }
    case FailureNumbers::line_length: {
      // A full-width character takes two bytes, so the same limit is also told halved, in
      // characters.
      const std::int32_t most = failure.number(2);
      notes.push_back({"メッセージの " + number(0) + " 行目は " + number(1) + " バイトです。1行は " +
                           std::to_string(most) + " バイト（全角 " + std::to_string(most / 2) +
                           " 文字）までです。",
                       "line " + number(0) + " of the message is " + number(1) +
                           " bytes long: a line holds at most " + std::to_string(most) + " bytes, that is " +
                           std::to_string(most / 2) + " full-width characters"});
      break;
    }
    case FailureNumbers::separator: {
      const std::string count = number(0);
      notes.push_back(
          {"パラメータが足りないか、「,」で区切られていません（" + count + "個のパラメータがあります）。",
           "a parameter is missing, or not separated by ',' (the line has " + count +
               (failure.number(0) == 1 ? " parameter)" : " parameters)")});
      break;
    }
    case FailureNumbers::answer_count:
      notes.push_back(
          {"回答が " + number(0) + " 個あります。" + number(1) + "～" + number(2) + " 個にしてください。",
           "the line has " + number(0) + " answers: give " + number(1) + " to " + number(2)});
      break;
    case FailureNumbers::text_length:
      notes.push_back(
          {"この文字列は " + number(0) + " バイトです。" + number(1) + " バイトまでにしてください。",
           "this text is " + number(0) + " bytes long: a text holds at most " + number(1) + " bytes"});
      break;
    case FailureNumbers::line_count:
      notes.push_back({"メッセージは " + number(0) + " 行です。" + number(1) + " 行までにしてください。",
                       "the message has " + number(0) + " lines: it holds at most " + number(1)});
      break;
    default:
      // Only a failure on the first parameter, at or past the end that said_end gives, means that
      // nothing was written after the name.
      if (failure.parameter == 0 && failure.at >= said_end(kept)) {
        notes.push_back({"パラメータがありません。", "no parameter is given"});
      }
      break;
  }
  return notes;
}
