/*
 * Finds what the compiler accepts but drops or changes, and reports it through Findings. Script
 * lines are checked in two ways: by the shape of the command's record, for text that is ignored,
 * and by comparing the line's numbers with those of the line read back from the compiled form, for
 * values that changed. Whole files are checked for their extension and encoding, and tables row by
 * row. The line checks read the normalised line but report places in the stored one, so each
 * offset has the count of bytes dropped at the line's start added to it.
 */
#include "check/line_warnings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/numbers.h"
#include "commands/encoders.h"
#include "language/command_table.h"
#include "text/codec.h"
#include "text/source_text.h"

namespace {

// The records whose parameters are all numbers, read up to the first byte that is no digit.
bool takes_numbers(const RecordLayout& layout) {
  // Shapes that hold texts, conditions or flag arithmetic stay out, because splitting them at
  // plain commas would misread them; the caller has branches of its own for several of them.
  switch (layout.shape) {
    case RecordShape::fields:
    case RecordShape::ratio:
    case RecordShape::fade:
    case RecordShape::background_change:
    case RecordShape::delivery_item:
      return layout.parameter_count > 0;
    default:
      return false;
  }
}

// Whether the byte before `at` (blanks skipped) lets a number begin there: the start of a parameter, an
// opening parenthesis, a comma inside one, a comparison, or the word FLAG of a flag reference. So "0x10"
// reads one number and "ITEM1(" none.
bool begins_number(std::string_view text, std::size_t from, std::size_t at) {
  std::size_t before = at;
  // The walk back stops at `from`, the parameter's start, so a byte of the parameter before it is
  // never taken into account.
  while (before > from && text[before - 1] == ' ') {
    --before;
  }
  if (before == from) {
    return true;
  }
  // In "0x10" the first 0 stands at the parameter's start and counts; the 10 follows an x and does
  // not.
  const char c = text[before - 1];
  return c == '(' || c == ',' || c == '=' || c == '<' || c == '>' || c == '!' ||
         (before - from >= kFlagOperand.size() &&
          text.substr(before - kFlagOperand.size(), kFlagOperand.size()) == kFlagOperand);
}

// The numbers of a line's parameters one after another, each with its parameter's place and its own
// place in the parameter: parameters are separated by commas outside quotes and parentheses, and texts
// in quotes hold no numbers.
class NumberCursor {
 public:
  // `from` may be the blank after the command name: blanks are skipped when a number's start is
  // judged.
  NumberCursor(std::string_view text, std::size_t from) : text_(text), at_(from), parameter_start_(from) {}

  struct Number {
    std::size_t parameter = 0;
    std::size_t index = 0;  // among the numbers of its parameter
    std::size_t at = 0;
    std::int32_t value = 0;
  };

  // The next number, or nothing at the line's end.
  std::optional<Number> next() {
    // Place, quote state and depth are members, so each call goes on where the last one stopped.
    for (; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '"') {
        quoted_ = !quoted_;
      } else if (quoted_) {
        continue;
      } else if (c == '(' || c == ')') {
        // Inside parentheses a comma does not start a new parameter, so the numbers there share
        // one parameter and are told apart by their index.
        depth_ += c == '(' ? 1 : -1;
      } else if (c == ',' && depth_ == 0) {
        ++parameter_;
        index_ = 0;
        parameter_start_ = at_ + 1;
      } else if (is_digit(c) ||
                 ((c == '-' || c == '+') && at_ + 1 < text_.size() && is_digit(text_[at_ + 1]))) {
        const std::size_t start = at_;
        std::size_t end = at_ + 1;
        while (end < text_.size() && is_digit(text_[end])) {
          ++end;
        }
        // The whole run of digits is passed even when it is refused, so its later digits are not
        // tried as numbers of their own.
        at_ = end;
        if (begins_number(text_, parameter_start_, start)) {
          return Number{parameter_, index_++, start, decimal_value(text_.substr(start, end - start))};
        }
        // The loop's own step would jump over the byte after the digits, which may be a comma or
        // quote that changes the state; stepping back lets it be read.
        --at_;
      }
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t at_;
  std::size_t parameter_start_;
  std::size_t parameter_ = 0;
  std::size_t index_ = 0;
  bool quoted_ = false;
  int depth_ = 0;
};

// Indexed by the width in bytes; only 1, 2 and 4 have words.
constexpr std::array<std::string_view, 5> kByteWords = {"", "one byte", "two bytes", "", "four bytes"};

// What a value keeps in `width` bytes, as unsigned or as two's complement.
std::int64_t kept_in(std::int64_t value, int width, bool is_signed) {
  // 64 bits are needed because a four-byte field has a range of 2 to the 32nd.
  const std::int64_t range = std::int64_t{1} << (8 * width);
  // The remainder of a negative value is negative in C++, hence the added range. For one byte 300
  // gives 44 and -1 gives 255; signed, 255 is in the upper half and becomes -1 again.
  std::int64_t kept = ((value % range) + range) % range;
  return is_signed && kept >= range / 2 ? kept - range : kept;
}

// The words for a value kept in `width` bytes.
std::string kept_in_words(int width, bool is_signed, bool english) {
  return english ? " does not fit in " + std::string(kByteWords[width]) + (is_signed ? " (signed)" : "")
                 : " は " + std::to_string(width) + " バイトに収まりません";
}

// How the value of parameter `place` became another: the field's width when it kept the low bits, else
// the narrowest width whose low bits it kept, or none (a clamp, a fold).
std::string how_changed(const RecordLayout& layout, std::size_t place, std::int64_t given, std::int64_t got,
                        bool english) {
  // The field's own width is tried first, since a wider or narrower one could explain the same
  // result by chance.
  for (const FieldLayout& field : layout.field_list()) {
    if (field.source == FieldSource::parameter && field.parameter == place &&
        kept_in(given, field.width, field.is_signed) == got) {
      return kept_in_words(field.width, field.is_signed, english);
    }
  }
  // Going from narrow to wide, 70000 read back as 4464 is told as two bytes, because one byte
  // would have kept 112. A clamp such as 300 to 255 matches no width and gets the general words
  // below.
  for (int width : {1, 2, 4}) {
    for (bool is_signed : {false, true}) {
      if (kept_in(given, width, is_signed) == got) {
        return kept_in_words(width, is_signed, english);
      }
    }
  }
  return english ? " does not fit its field" : " はフィールドに収まりません";
}

// The end of a number at `at`: a sign, then digits.
std::size_t number_end(std::string_view text, std::size_t at) {
  // With no number at `at` the result is `at` itself, and a lone sign gives `at` + 1; callers tell
  // these cases by the text between.
  std::size_t end = at < text.size() && (text[at] == '-' || text[at] == '+') ? at + 1 : at;
  while (end < text.size() && is_digit(text[end])) {
    ++end;
  }
  return end;
}

// What follows a number up to the next comma (or the line's end), without the blanks around it.
std::string_view after_number(std::string_view text, std::size_t end) {
  // A number in the last parameter has no comma after it, so the rest then runs to the line's end.
  const std::size_t comma = text.find(',', end);
  std::string_view rest =
      text.substr(end, comma == std::string_view::npos ? std::string_view::npos : comma - end);
  const std::size_t first = rest.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  rest.remove_prefix(first);
  return rest.substr(0, rest.find_last_not_of(' ') + 1);
}

// Warns of text between a number and the next comma: in "10abc,5" the number is 10, "abc" is
// reported and the value told is 10.
void ignored_after_number(Findings& findings, std::int32_t line, std::string_view stored, std::size_t dropped,
                          std::string_view kept, std::size_t start, std::size_t end) {
  const std::string_view rest = after_number(kept, end);
  if (rest.empty()) {
    return;
  }
  const std::string number(kept.substr(start, end - start));
  const std::string text = cp932_to_utf8(rest);
  // Only blanks lie between `end` and the rest, so the first match from there is the rest itself
  // and not an equal text earlier in the line.
  const std::size_t at = kept.find(rest, end);
  // Nothing, or a sign without digits, is told as 0 and not handed to the number reader.
  const std::string value =
      number.empty() || number == "-" || number == "+" ? "0" : std::to_string(decimal_value(number));
  findings.warning(
      Warning::ignored_text, line, stored, dropped + at,
      ("数値の後の「" + std::string(rest) + "」は無視されます。値は " + value + " になります。").c_str(),
      ("'" + text + "' after the number is ignored: the game gets " + value).c_str());
}

// Text after the first closing quote of a MSG or MSGN.
void ignored_after_quote(Findings& findings, std::int32_t line, std::string_view stored, std::size_t dropped,
                         std::string_view kept, std::size_t from) {
  const std::size_t opening = kept.find('"', from);
  // Without an opening quote the search must not go on, as npos + 1 wraps to 0 and would search
  // from the line's start.
  const std::size_t closing = opening == std::string_view::npos ? opening : kept.find('"', opening + 1);
  if (closing == std::string_view::npos) {
    return;
  }
  const std::size_t rest = kept.find_first_not_of(' ', closing + 1);
  if (rest == std::string_view::npos) {
    return;
  }
  const std::string text = cp932_to_utf8(kept.substr(rest, kept.find_last_not_of(' ') + 1 - rest));
  findings.warning(Warning::ignored_text, line, stored, dropped + rest,
                   "閉じる「\"」の後の文字は無視されます。",
                   ("'" + text + "' after the closing quote is ignored: the text ends at the quote").c_str());
}

void ignored_after_condition(Findings& findings, std::int32_t line, std::string_view stored,
                             std::size_t dropped, std::string_view kept, std::size_t from) {
  std::size_t depth = 0;
  // Starting on the first opening parenthesis keeps `depth` at 1 or more whenever a closing one is
  // met, so the unsigned count cannot wrap.
  for (std::size_t at = kept.find('(', from); at != std::string_view::npos && at < kept.size(); ++at) {
    if (kept[at] == '(') {
      ++depth;
    } else if (kept[at] == ')' && --depth == 0) {
      // In "IF (A) (B)" the depth returns to 0 after A, so "(B)" is reported. Nested parentheses
      // raise the depth and do not end the condition early.
      const std::size_t rest = kept.find_first_not_of(' ', at + 1);
      if (rest != std::string_view::npos) {
        findings.warning(
            Warning::if_trailing_text, line, stored, dropped + rest,
            "IF の閉じ括弧の後の条件や文字は無視されます。",
            "the text after the condition's closing parenthesis is ignored: only the first test counts");
      }
      return;
    }
  }
}

bool is_trail_byte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// The offset of the first byte of the line that begins no Shift-JIS character, or npos.
std::size_t invalid_shift_jis(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (is_cp932_lead_byte(byte)) {
      if (i + 1 >= line.size() || !is_trail_byte(static_cast<unsigned char>(line[i + 1]))) {
        return i;
      }
      // The second byte is skipped with its lead, since it may have the value of an ASCII
      // character or of another lead byte.
      ++i;
    } else if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

// Reports what the compiler ignores on one kept line, and returns the command it found so that the
// caller need not look it up again; null means an unknown name. The record's shape picks the
// check, and each shape with its own branch returns before the plain list of numbers at the end.
const Command* script_line_warnings(Findings& findings, std::int32_t line, std::string_view stored,
                                    std::string_view kept, std::size_t dropped) {
  const std::size_t name_end = std::min(kept.find(' '), kept.size());
  const Command* command = find_command(kept.substr(0, name_end));
  if (command == nullptr || name_end == kept.size()) {
    return command;  // a line of its name alone has nothing to ignore
  }
  const std::size_t parameters = skip_blanks(kept, name_end);
  const RecordShape shape = command->layout->shape;
  if (command->layout->parameter_count == 0 && shape != RecordShape::no_record) {
    // Blanks alone after the name are not reported.
    if (parameters < kept.size()) {
      findings.warning(
          Warning::extra_parameters, line, stored, dropped + parameters,
          ("「" + std::string(command->spelling) + "」はパラメータを取りません。行の残りは無視されます。")
              .c_str(),
          (std::string(command->spelling) + " takes no parameters: the rest of the line is ignored").c_str());
    }
    return command;
  }
  if (shape == RecordShape::message) {
    ignored_after_quote(findings, line, stored, dropped, kept, parameters);
    return command;
  }
  if (shape == RecordShape::name_and_message) {
    // Two parts are checked: what follows the number up to its comma, then what follows the
    // closing quote.
    ignored_after_number(findings, line, stored, dropped, kept, parameters, number_end(kept, parameters));
    ignored_after_quote(findings, line, stored, dropped, kept, parameters);
    return command;
  }
  if (shape == RecordShape::condition) {
    ignored_after_condition(findings, line, stored, dropped, kept, parameters);
    return command;
  }
  // The operands on either side of the first comma are checked in turn; a line without a comma
  // gets the first check only.
  if (shape == RecordShape::flag_arithmetic) {
    ignored_after_number(findings, line, stored, dropped, kept, parameters, number_end(kept, parameters));
    const std::size_t comma = kept.find(',', parameters);
    if (comma != std::string_view::npos) {
      std::size_t operand = skip_blanks(kept, comma + 1);
      const std::size_t digits =
          kept.substr(operand).starts_with(kFlagOperand) ? operand + kFlagOperand.size() : operand;
      ignored_after_number(findings, line, stored, dropped, kept, operand, number_end(kept, digits));
    }
    return command;
  }
  if (command->layout == nullptr || !takes_numbers(*command->layout)) {
    return command;
  }
  const RecordLayout& layout = *command->layout;
  std::size_t place = 0;
  // Each round looks at one parameter and moves past its comma. With two parameters allowed,
  // "1,2,3" checks 1 and 2, then finds place 2 equal to the count and reports from the 3. A comma
  // that ends the line leaves nothing to read, so it gives no warning.
  for (std::size_t start = parameters; start < kept.size(); ++place) {
    start = skip_blanks(kept, start);
    if (place == layout.parameter_count) {
      findings.warning(
          Warning::extra_parameters, line, stored, dropped + start,
          ("「" + std::string(command->spelling) + "」のパラメータは " +
           std::to_string(layout.parameter_count) + " 個です。これより後は無視されます。")
              .c_str(),
          (std::string(command->spelling) + " takes " + std::to_string(layout.parameter_count) +
           (layout.parameter_count == 1 ? " parameter" : " parameters") + ": the rest of the line is ignored")
              .c_str());
      // One warning covers the whole rest of the line.
      break;
    }
    ignored_after_number(findings, line, stored, dropped, kept, start, number_end(kept, start));
    const std::size_t comma = kept.find(',', start);
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  return command;
}

// Compares the numbers of a kept line with those of the same line read back, and warns for each
// that came out different; an empty `read_back` means there is nothing to compare.
void value_changes(Findings& findings, std::int32_t line, std::string_view stored, std::string_view kept,
                   std::size_t dropped, std::string_view read_back) {
  const Command* command = find_command(kept.substr(0, kept.find(' ')));
  if (command == nullptr || read_back.empty()) {
    return;
  }
  const std::size_t name_end = command->spelling.size();
  // The names are left out of the comparison. The minimum keeps substr from throwing when the line
  // read back is shorter than the name.
  if (kept.substr(name_end) == read_back.substr(std::min(name_end, read_back.size()))) {
    return;  // written as the line reads back: the commonest case
  }
  // The numbers of both, in step: a number of the source is compared with the one at its place.
  NumberCursor given_numbers(kept, std::min(kept.find(' '), kept.size()));
  NumberCursor got_numbers(read_back, std::min(read_back.find(' '), read_back.size()));
  std::optional<NumberCursor::Number> got = got_numbers.next();
  for (std::optional<NumberCursor::Number> source = given_numbers.next(); source && got;
       source = given_numbers.next()) {
    // Numbers that only the line read back has are passed over. If the source has numbers in
    // parameters 0 and 2 and the other line in 0, 1 and 2, the one of parameter 1 is skipped and
    // the two of parameter 2 are compared.
    while (got && std::tie(got->parameter, got->index) < std::tie(source->parameter, source->index)) {
      got = got_numbers.next();
    }
    if (!got || got->parameter != source->parameter || got->index != source->index) {
      // A source number without a partner is left alone, and `got` stays where it is for the next
      // one.
      continue;
    }
    const std::size_t p = source->parameter;
    const std::int32_t value = got->value;
    if (source->value != value) {
      // The number is quoted as the writer wrote it, sign and leading zeros included, not as its
      // value prints.
      const std::string written(kept.substr(source->at, number_end(kept, source->at) - source->at));
      const std::string result = std::to_string(value);
      findings.warning(Warning::value_changed, line, stored, dropped + source->at,
                       (written + how_changed(*command->layout, p, source->value, value, false) + "。値は " +
                        result + " になります。")
                           .c_str(),
                       (written + how_changed(*command->layout, p, source->value, value, true) +
                        ": the game gets " + result)
                           .c_str());
    }
  }
}

void file_warnings(Findings& findings, std::string_view path, std::string_view bytes) {
  const std::size_t dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : path.substr(dot);
  if (extension == ".CSV" || extension == ".Csv" || extension == ".cSV" || extension == ".CsV") {
    findings.warning(
        Warning::upper_case_extension, 1, {}, 0,
        "拡張子が大文字の .CSV のため、表ではなくスクリプトとしてコンパイルされます。",
        "the name ends in an upper-case .CSV: the compiler reads it as an event script, not as a table");
  } else if (extension.size() == 4 && extension != ".txt" && (extension[1] | 0x20) == 't' &&
             (extension[2] | 0x20) == 'x' && (extension[3] | 0x20) == 't') {
    // Setting bit 0x20 folds an ASCII letter to lower case, so each casing of the three letters
    // other than .txt itself comes here.
    findings.warning(Warning::upper_case_extension, 1, {}, 0,
                     "拡張子が大文字の .TXT です。フォルダの検索では見落とされることがあります。",
                     "the name ends in an upper-case .TXT: it compiles as a script, but tools that look for "
                     "*.txt miss it");
  }
  // Most sources are plain ASCII, which can be neither.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return;
  }
  if (detected_as_utf8(bytes)) {
    findings.warning(Warning::utf8, 1, bytes.substr(0, std::min(bytes.find_first_of("\r\n"), bytes.size())),
                     0, "ファイルが UTF-8 のようです。Shift-JIS で保存してください。",
                     bytes.starts_with("\xEF\xBB\xBF")
                         ? "the file begins with a UTF-8 byte order mark: the game gets its bytes as text; "
                           "save it as Shift-JIS"
                         : "the file looks like UTF-8: the game reads Shift-JIS; save it as Shift-JIS");
    // UTF-8 text read as Shift-JIS would give a warning on line after line, so this one finding
    // stands for them.
    return;
  }
  // One pass over the bytes: a line is only cut out when it holds a byte to report.
  std::int32_t number = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      if (byte == '\n') {
        ++number;
        line_start = i + 1;
      }
      continue;
    }
    // Reached at the first byte of a line that is not ASCII; only now is the line's end looked
    // for.
    std::size_t line_end = bytes.find('\n', i);
    line_end = line_end == std::string_view::npos ? bytes.size() : line_end;
    std::string_view line = bytes.substr(line_start, line_end - line_start);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    // The bytes before this one are all ASCII, so it cannot be the second half of a character and
    // the check may begin here.
    const std::size_t from = i - line_start;
    if (const std::size_t bad = invalid_shift_jis(line.substr(from)); bad != std::string_view::npos) {
      const std::size_t at = from + bad;
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(static_cast<unsigned char>(line[at])));
      findings.warning(Warning::invalid_shift_jis, number, line, at,
                       ("Shift-JIS ではないバイト 0x" + std::string(hex) + " があります。").c_str(),
                       ("the byte 0x" + std::string(hex) + " begins no Shift-JIS character").c_str());
    }
    // Stopping one byte short of the line feed lets the loop's step land on it, so the line count
    // and `line_start` are still updated. At the end of the file, `i` ends the loop.
    i = line_end == bytes.size() ? line_end : line_end - 1;  // on with the next line
  }
}

// Warnings for a table, row by row, on the raw bytes: the full-width and quote checks look at the
// first six columns only, the header check at the first row with something in it, and the priority
// check at the third column.
void table_warnings(Findings& findings, std::string_view bytes) {
  const std::vector<StoredLine> lines = stored_lines(bytes);
  // Of several stored lines the last is left out; a single line is still read as a row.
  const std::size_t rows = lines.size() == 1 ? 1 : lines.size() - 1;
  bool first_row = true;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string_view row = lines[i].text;
    const auto line = static_cast<std::int32_t>(i + 1);
    // The columns the reader reads: the first six.
    std::size_t end = 0;
    for (int commas = 0; end < row.size(); ++end) {
      if (row[end] == ',' && ++commas == 6) {
        break;
      }
    }
    const std::string_view read = row.substr(0, end);
    for (std::size_t at = 0; at + 1 < read.size(); ++at) {
      const auto lead = static_cast<unsigned char>(read[at]);
      const auto trail = static_cast<unsigned char>(read[at + 1]);
      // 0x81 0x43 is the full-width comma in Shift-JIS, and 0x82 with 0x4F to 0x58 are the
      // full-width digits 0 to 9. The first of either kind ends the search, so a row gets one such
      // warning.
      if (lead == 0x81 && trail == 0x43) {
        findings.warning(Warning::full_width_separator, line, row, at, "全角の「，」は区切りになりません。",
                         "a full-width comma separates nothing: the columns shift");
        break;
      }
      if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) {
        findings.warning(Warning::full_width_separator, line, row, at, "全角の数字は数値として読まれません。",
                         "a full-width digit is no digit: the value reads as 0 or stops there");
        break;
      }
      // Moving on by whole characters keeps the second byte of one and the first of the next from
      // being taken for a pair.
      at += is_cp932_lead_byte(lead) ? 1 : 0;
    }
    if (const std::size_t quote = read.find('"'); quote != std::string_view::npos) {
      findings.warning(Warning::table_quotes, line, row, quote,
                       "表には引用符がありません。「\"」はそのまま値として読まれます。",
                       "a table has no quoting: the double quote is read as part of the value");
    }
    if (row.empty() || row.front() == ',') {
      // Empty rows at the top leave the next row the first; a row that begins with a comma ends
      // that.
      first_row = first_row && row.empty();
      continue;
    }
    // Blanks and signs are passed first, so " -5" is not taken for a header; a row of nothing else
    // is judged by its first byte.
    if (first_row &&
        !is_digit(
            row[row.find_first_not_of(" +-") == std::string_view::npos ? 0 : row.find_first_not_of(" +-")])) {
      findings.warning(Warning::header_row, line, row, 0,
                       "最初の行が見出しのようです。スクリプトID 0 の行として読まれます。",
                       "the first row looks like a header: it is read as a script row of script ID 0");
    }
    first_row = false;
    std::size_t priority = row.find(',');
    // The second search runs only if there was a first comma. In "1,0,300" the commas are at 1 and
    // 3, so the priority is read from byte 4.
    priority = priority == std::string_view::npos ? priority : row.find(',', priority + 1);
    if (priority != std::string_view::npos) {
      // Only the low 16 bits are compared: 300 is reported as stored as 255, 65546 becomes 10 and
      // passes, and -1 becomes 65535 and is reported.
      const std::int32_t value = decimal_value(row.substr(priority + 1)) & 0xFFFF;
      if (value > 255) {
        findings.warning(Warning::priority_clamped, line, row, priority + 1,
                         ("優先度 " + std::to_string(value) + " は 255 として格納されます。").c_str(),
                         ("the priority " + std::to_string(value) + " is stored as 255").c_str());
      }
    }
  }
}
