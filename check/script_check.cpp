#include "check/script_check.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "base/file_io.h"
#include "check/findings.h"
#include "check/line_notes.h"
#include "check/line_warnings.h"
#include "decompile/decompile.h"
#include "decompile/record_values.h"
#include "decompile/script_reader.h"
#include "language/command_table.h"
#include "script/compiler.h"
#include "script/normalised_lines.h"
#include "script/pipeline.h"
#include "text/codec.h"
#include "text/source_text.h"

// The checking road compiles a script line by line with the compiler's own encoders. A line that fails is
// reported, then taken out as if it had been deleted from the file: the compiler's state goes back to
// what it was before the line, and the lines after it are read as they would be without it. The phases
// come in the compiler's order: the normalisation's refusals, a "#" inside quotes, the lines, then the
// file's own tests (IF/ENDIF counts, the image's size).
//
// The normalisation is the compiler's, one stored line at a time: comments go, leading blanks and tabs
// go, a line of nothing else disappears, a tab outside quotes becomes a blank; a quote flips "inside
// quotes" for everything after it, across lines.

namespace {

// What the compiler logs for a "#" code outside quotes: the line, then the code's name.
std::vector<ProducerLine> undefined_code_lines(const std::string& name) {
  return {{"定義ファイルで定義されていないコードが書かれています。",
           "a \"#\" code that no definition file defines"},
          {name, cp932_to_utf8(name)}};
}

// The message of a code that names the family (CH, TOP) names the command as the line spells it: the
// messages of the encoders' codes begin with the table's name of the command.
void name_command_as_written(Diagnostic& diagnostic, const Command& command, Language language) {
  if (command.log_name == command.spelling) {
    return;
  }
  const std::string family(command.log_name);
  const std::string head = language == Language::english ? "" : cp932_to_utf8("スクリプト命令「");
  const std::string tail = language == Language::english ? ":" : cp932_to_utf8("」");
  std::string& message = diagnostic.message;
  if (message.starts_with(head + family + tail)) {
    message.replace(head.size(), family.size(), command.spelling);
  }
}

// Whether byte `at` of a CP932 line begins a character (and is not the second byte of one).
bool begins_character(std::string_view line, std::size_t at) {
  std::size_t i = 0;
  while (i < at) {
    i += is_cp932_lead_byte(static_cast<unsigned char>(line[i])) ? 2 : 1;
  }
  return i == at;
}

// The compiler's state before a line: what a deleted line must leave as it found it.
struct Checkpoint {
  std::int32_t image_length = kImageHeaderLength;
  CompilerFlags flags;
  VariantSelectors selectors;
};

// The command name of a kept line: up to its first blank.
std::string_view command_name(std::string_view kept) { return kept.substr(0, kept.find(' ')); }

// The warnings of the compiled lines, given in order: each line's own, a quote left open, and blocks
// that nest wrongly though their counts agree (told at the end).
class ScriptWarnings {
 public:
  explicit ScriptWarnings(Findings& findings) : findings_(findings) {}

  // `read_back` is the line's record read back: the line's values as the game gets them. Gives the
  // line's command.
  const Command* line(std::int32_t number, std::string_view stored, const NormalisedLine& form,
                      std::uint8_t quotes_before, std::string_view read_back) {
    const Command* command = script_line_warnings(findings_, number, stored, form.text, form.dropped);
    value_changes(findings_, number, stored, form.text, form.dropped, read_back);
    if (quotes_before == 0 && form.quotes_after == 1) {
      findings_.warning(
          Warning::unclosed_quote, number, stored, form.dropped + form.text.rfind('"'),
          "この行の「\"」が閉じられていません。次の「\"」までの行はすべて引用符の中として読まれます。",
          "this double quote is never closed on its line: the lines after it, up to the next quote, "
          "are read as inside quotes (their comments are kept as text)");
    }
    block(number, stored, form.dropped, command);
    return command;
  }

  // The blocks a compiled line opens or closes, by its command: what line() counts, for a line whose
  // own warnings are already known.
  void block(std::int32_t number, std::string_view stored, std::size_t dropped, const Command* command) {
    if (command == nullptr) {
      return;
    }
    if (has_role(*command, Role::opens_block)) {
      open_ifs_.push_back(number);
    } else if (has_role(*command, Role::closes_block)) {
      if (open_ifs_.empty()) {
        stray_endifs_.push_back({number, stored, dropped});
      } else {
        open_ifs_.pop_back();
      }
    }
  }

  void finish() {
    if (open_ifs_.size() != stray_endifs_.size()) {
      return;  // the counts differ: an error of its own
    }
    for (std::size_t k = 0; k < stray_endifs_.size(); ++k) {
      const PlacedLine& at = stray_endifs_[k];
      const std::string open_line = std::to_string(open_ifs_[k]);
      findings_.warning(
          Warning::if_nesting, at.number, at.stored, at.dropped,
          ("この ENDIF の前に開いた IF がありません（行 " + open_line + " の IF は閉じられません）。")
              .c_str(),
          ("this ENDIF comes before any open IF, and the IF on line " + open_line +
           " is never closed: the blocks nest wrongly though their counts agree")
              .c_str());
    }
  }

 private:
  struct PlacedLine {
    std::int32_t number;
    std::string_view stored;
    std::size_t dropped;
  };
  Findings& findings_;
  std::vector<std::int32_t> open_ifs_;
  std::vector<PlacedLine> stray_endifs_;
};

// The last line of a script, when no LF ends it, is never compiled.
void last_line_warning(Findings& findings, const std::vector<StoredLine>& lines) {
  if (!lines.back().text.empty()) {
    findings.warning(Warning::missing_newline, static_cast<std::int32_t>(lines.size()), lines.back().text, 0,
                     "最後の行が改行で終わっていないため、この行はコンパイルされません。",
                     "the last line does not end in a line feed: the compiler ignores it");
  }
}

// The records of a compiled image read back one line after another, each by the command of its line.
class RecordsReadBack {
 public:
  // Reads from byte `at` of the image: the first record, or the record of a line after those read.
  explicit RecordsReadBack(const ScriptImage& image, std::size_t at = kImageHeaderLength)
      : image_(image.image_buffer.data(), static_cast<std::size_t>(image.image_length)), at_(at) {}

  // Where the next line's record is read.
  std::size_t position() const { return at_; }

  // The next line's record as a line, or nothing past the image (a run cut short by the error limit) and
  // for a line without digits, which has no value to compare.
  std::string next(std::string_view kept) {
    const Command* command = find_command(command_name(kept));
    if (command == nullptr || at_ >= image_.size()) {
      return {};
    }
    const std::size_t size = static_cast<std::size_t>(record_size(*command->layout));
    if (size != 0 && kept.find_first_of("0123456789", command->spelling.size()) == std::string_view::npos) {
      at_ += size;
      return {};
    }
    ReadLine read = read_record(image_, at_, *command);
    at_ += read.size == 0 ? image_.size() : read.size;
    return std::move(read.text);
  }

 private:
  std::span<const unsigned char> image_;
  std::size_t at_;
};

// The compiled image of a script the compiler compiles, or nothing: most files compile, and for them
// only the warnings are left.
// Given `text`, the lines the compiler kept are left there.
std::optional<ScriptImage> compiled_image(std::span<const unsigned char> bytes, std::string* text = nullptr) {
  SilentConsole console;
  KeepingStopSink sink;
  Diagnostics diag(console, sink);
  ScriptRun run(diag);
  Stream input = memory_input(bytes);
  if (!compile_script_stream(input, run)) {
    return std::nullopt;
  }
  if (text != nullptr) {
    *text = run.source.text();
  }
  return std::move(run.image);
}

// The lines of a script that compiles whole, each writing its records behind the last line's; false
// (and nothing kept) unless they cover its image exactly.
bool lines_of_whole_image(std::string_view text, std::span<const unsigned char> image,
                          CheckedScript& checked) {
  checked.image.assign(image.begin(), image.end());
  std::size_t offset = kImageHeaderLength;
  for (KeptLine& kept : kept_lines(text)) {
    const Command* command = find_command(command_name(kept.text));
    if (command == nullptr || offset >= checked.image.size()) {
      return false;
    }
    const std::size_t size = record_length(*command, std::span(checked.image).subspan(offset));
    checked.lines.push_back({.kept = std::move(kept), .compiled = true, .offset = offset, .size = size});
    offset += size;
  }
  return offset == checked.image.size();
}

// The warnings of a script that compiles, in one pass over its lines.
std::vector<Diagnostic> warnings_of_compiling_script(std::string_view path, std::string_view text,
                                                     const ScriptImage& image, const CheckOptions& options) {
  Findings findings(path, options);
  const std::vector<StoredLine> lines = stored_lines(text);
  ScriptWarnings warnings(findings);
  RecordsReadBack records(image);
  NormalisedLine form;
  std::uint8_t quotes = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    normalise_line_into(lines[i].text, quotes, form);
    if (form.kept) {
      warnings.line(static_cast<std::int32_t>(i + 1), lines[i].text, form, quotes, records.next(form.text));
    }
    quotes = form.quotes_after;
  }
  warnings.finish();
  last_line_warning(findings, lines);
  return findings.take();
}

class ScriptChecker {
 public:
  ScriptChecker(std::string_view path, std::span<const unsigned char> bytes, const CheckOptions& options)
      : findings_(path, options),
        lines_(stored_lines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))),
        line_count_(lines_.size() - 1),
        forms_(line_count_),
        quotes_before_(line_count_, 0),
        deleted_(line_count_, false),
        taken_for_line_error_(line_count_, false),
        checkpoints_(line_count_),
        image_after_(line_count_, 0),
        read_at_(line_count_, 0),
        line_command_(line_count_, nullptr),
        diag_(console_, sink_),
        run_(diag_),
        source_(
            source_encoding(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    start_image(run_.image);
  }

  // Every kept line with the bytes of the compiled ones; the checker must allow every error.
  CheckedScript checked_lines() {
    if (line_count_ != 0 && normalise_from(0, 0)) {
      compile_all();
    }
    CheckedScript checked;
    // The buffer holds no room before the first record is appended.
    const auto length = static_cast<std::size_t>(run_.image.image_length);
    const std::vector<unsigned char>& buffer = run_.image.image_buffer;
    checked.image.assign(length, 0);
    std::copy_n(buffer.begin(), std::min(buffer.size(), length), checked.image.begin());
    checked.image[0] = static_cast<unsigned char>(length & 0xFF);
    checked.image[1] = static_cast<unsigned char>(length >> 8);
    for (std::size_t i = 0; i < line_count_; ++i) {
      const NormalisedLine& form = forms_[i];
      if (!form.kept || form.refused != 0) {
        continue;
      }
      CheckedLine& line = checked.lines.emplace_back();
      line.kept = {line_number(i), text_of(i), form.text, form.dropped};
      line.compiled = !deleted_[i];
      if (line.compiled) {
        line.offset = static_cast<std::size_t>(checkpoints_[i].image_length);
        line.size = static_cast<std::size_t>(image_after_[i]) - line.offset;
      }
    }
    return checked;
  }

  std::vector<Diagnostic> check() {
    const StoredLine& last = lines_.back();
    if (line_count_ == 0) {
      check_text_without_line_feed(last.text, 1);
    } else if (normalise_from(0, 0)) {
      simple_ = simple_ && findings_.count() == 0;
      compile_all();
      if (remaining_lines() == 0 && !last.text.empty() && !findings_.full()) {
        // Every line was taken out: what is left is a text without LF, of which the first byte counts.
        check_text_without_line_feed(last.text, static_cast<std::int32_t>(line_count_ + 1));
      }
    } else {
      simple_ = false;
    }
    const std::size_t compiled = findings_.count();
    ScriptWarnings warnings(findings_);
    line_warnings(warnings, 0, kImageHeaderLength);
    const std::size_t warned = findings_.count();
    warnings.finish();
    last_line_warning(findings_, lines_);
    std::vector<Diagnostic> found = findings_.take();
    if (kept_for_recheck_ && simple_) {
      const auto from = found.begin();
      compile_found_.assign(from, from + static_cast<std::ptrdiff_t>(compiled));
      warnings_found_.assign(from + static_cast<std::ptrdiff_t>(compiled),
                             from + static_cast<std::ptrdiff_t>(warned));
    }
    return found;
  }

  // The findings are kept for recheck.
  void keep_for_recheck() { kept_for_recheck_ = true; }

  // Checks the next version of the text (which `lines_` view no more once it is done) from the last
  // compiled line before its first changed line, with this version's checkpoints; once a line past the
  // changed ones is reached in the state this version had there, the rest is this version's, moved by
  // the lines added or taken away. Gives what check() would give, or nothing where this version's
  // findings cannot stand for the rest (a line the normalisation refuses, a "#" in a kept line, a line
  // refused on its second compile, a refused line that turns the quotes, the file's own tests): the
  // checker is then to be made again.
  std::optional<std::vector<Diagnostic>> recheck(std::string_view bytes) {
    if (!simple_ || !kept_for_recheck_) {
      return std::nullopt;
    }
    std::vector<StoredLine> lines = stored_lines(bytes);
    if (lines.size() < 2) {
      return std::nullopt;
    }
    const Changed changed = changed_lines(lines);
    const std::size_t first = changed.first;
    replace_rows(first, changed.old_count, changed.new_count);
    lines_ = std::move(lines);
    line_count_ = lines_.size() - 1;
    const std::optional<std::size_t> as_before = normalise_changed(first, first + changed.new_count);
    if (!as_before) {
      return std::nullopt;
    }
    const std::size_t read_as_before = *as_before;
    const std::optional<std::size_t> before = previous_compiled(first);
    const std::size_t from = before ? *before : 0;
    const std::vector<bool> was_deleted = deleted_;
    const std::vector<bool> was_taken = taken_for_line_error_;
    // The buffer holds no room before the first record is appended.
    std::vector<unsigned char> was_image(static_cast<std::size_t>(run_.image.image_length), 0);
    std::copy_n(run_.image.image_buffer.begin(), std::min(run_.image.image_buffer.size(), was_image.size()),
                was_image.begin());
    const CompilerFlags was_flags = run_.flags;
    const VariantSelectors was_selectors = run_.selectors;
    const std::size_t reset = before ? *before + 1 : 0;
    std::fill(deleted_.begin() + static_cast<std::ptrdiff_t>(reset), deleted_.end(), false);
    std::fill(taken_for_line_error_.begin() + static_cast<std::ptrdiff_t>(reset), taken_for_line_error_.end(),
              false);
    if (before) {
      restore(checkpoints_[*before]);
    } else {
      rollback_image(run_.image, kImageHeaderLength);
      run_.flags = CompilerFlags{};
      run_.selectors = VariantSelectors{};
    }
    const std::size_t past = first + changed.new_count;  // the first line past the changed ones
    lowest_compiled_ = line_count_;
    std::optional<std::size_t> same;  // the first line from which on the lines compile as before
    compile_from(from, [&](std::size_t i) {
      if (i < past || i < read_as_before || was_deleted[i] || !forms_[i].kept ||
          run_.flags != checkpoints_[i].flags || run_.selectors != checkpoints_[i].selectors) {
        return false;
      }
      same = i;
      return true;
    });
    if (!simple_) {
      return std::nullopt;
    }
    std::vector<Diagnostic> found = findings_.take();
    const std::int32_t lines_moved =
        static_cast<std::int32_t>(changed.new_count) - static_cast<std::int32_t>(changed.old_count);
    if (same) {
      const std::int32_t bytes_moved = run_.image.image_length - checkpoints_[*same].image_length;
      append_image(std::span(was_image).subspan(static_cast<std::size_t>(checkpoints_[*same].image_length)));
      for (std::size_t i = *same; i < line_count_; ++i) {
        deleted_[i] = was_deleted[i];
        taken_for_line_error_[i] = was_taken[i];
        checkpoints_[i].image_length += bytes_moved;
        image_after_[i] += bytes_moved;
        read_at_[i] = static_cast<std::size_t>(static_cast<std::int32_t>(read_at_[i]) + bytes_moved);
      }
      run_.flags = was_flags;
      run_.selectors = was_selectors;
    }
    compile_found_ =
        spliced(std::move(compile_found_), before ? *before : 0, std::move(found), same, lines_moved);
    if (run_.flags.if_count != run_.flags.endif_count || run_.image.image_length > kLargestImageLength ||
        (remaining_lines() == 0 && !lines_.back().text.empty())) {
      return std::nullopt;
    }
    // The warnings, from the first line compiled again.
    const std::size_t warned_from = before ? std::min(*before, lowest_compiled_) : 0;
    ScriptWarnings warnings(findings_);
    for (std::size_t i = next_compiled(0); i < warned_from; i = next_compiled(i + 1)) {
      warnings.block(line_number(i), text_of(i), forms_[i].dropped, line_command_[i]);
    }
    const std::optional<std::size_t> warned_same =
        line_warnings(warnings, warned_from, before ? read_at_[warned_from] : kImageHeaderLength, same);
    warnings_found_ =
        spliced(std::move(warnings_found_), warned_from, findings_.take(), warned_same, lines_moved);
    warnings.finish();
    last_line_warning(findings_, lines_);
    std::vector<Diagnostic> all = compile_found_;
    all.insert(all.end(), warnings_found_.begin(), warnings_found_.end());
    std::vector<Diagnostic> rest = findings_.take();
    all.insert(all.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return all;
  }

 private:
  std::int32_t line_number(std::size_t i) const { return static_cast<std::int32_t>(i + 1); }
  std::string_view text_of(std::size_t i) const { return lines_[i].text; }

  // The warnings of the lines that compile, once every error is taken out, from line `from`, whose
  // record is read at byte `at` of the image. From line `same` on, a line whose record is read where it
  // was read before (each place moved by the bytes the changed lines added or took away) has the
  // warnings it had, and so have the lines after it: their blocks are counted and the line is given.
  std::optional<std::size_t> line_warnings(ScriptWarnings& warnings, std::size_t from, std::size_t at,
                                           std::optional<std::size_t> same = std::nullopt) {
    RecordsReadBack records(run_.image, at);
    for (std::size_t i = next_compiled(from); i < line_count_; i = next_compiled(i + 1)) {
      if (same && i >= *same && records.position() == read_at_[i]) {
        for (std::size_t k = i; k < line_count_; k = next_compiled(k + 1)) {
          warnings.block(line_number(k), text_of(k), forms_[k].dropped, line_command_[k]);
        }
        return i;
      }
      read_at_[i] = records.position();
      line_command_[i] = warnings.line(line_number(i), text_of(i), forms_[i], quotes_before_[i],
                                       records.next(forms_[i].text));
    }
    return std::nullopt;
  }

  // Where two versions of the text differ: the lines before `first` are alike, and so are the lines
  // behind the `old_count` lines from `first` of this version and the `new_count` of the next.
  struct Changed {
    std::size_t first = 0;
    std::size_t old_count = 0;
    std::size_t new_count = 0;
  };

  Changed changed_lines(const std::vector<StoredLine>& next) const {
    // A line with its line end, as its bytes stand in the file.
    const auto piece = [](const std::vector<StoredLine>& lines, std::size_t i) {
      const char* begin = lines[i].text.data();
      const char* end = i + 1 < lines.size() ? lines[i + 1].text.data() : begin + lines[i].text.size();
      return std::string_view(begin, static_cast<std::size_t>(end - begin));
    };
    const std::size_t old_pieces = lines_.size();
    const std::size_t new_pieces = next.size();
    std::size_t first = 0;
    while (first < old_pieces && first < new_pieces && piece(lines_, first) == piece(next, first)) {
      ++first;
    }
    std::size_t behind = 0;
    while (behind < old_pieces - first && behind < new_pieces - first &&
           piece(lines_, old_pieces - 1 - behind) == piece(next, new_pieces - 1 - behind)) {
      ++behind;
    }
    // The last piece, without LF, is no line of the rows.
    const std::size_t old_end = std::min(old_pieces - behind, old_pieces - 1);
    const std::size_t new_end = std::min(new_pieces - behind, new_pieces - 1);
    first = std::min({first, old_end, new_end});
    return {first, old_end - first, new_end - first};
  }

  // The rows of the lines from `first` on: `old_count` of them become `new_count` rows made anew.
  template <typename Rows>
  static void replace_rows_of(Rows& rows, std::size_t first, std::size_t old_count, std::size_t new_count) {
    const auto at = rows.begin() + static_cast<std::ptrdiff_t>(first);
    const std::size_t common = std::min(old_count, new_count);
    std::fill(at, at + static_cast<std::ptrdiff_t>(common), typename Rows::value_type{});
    if (old_count > new_count) {
      rows.erase(at + static_cast<std::ptrdiff_t>(common), at + static_cast<std::ptrdiff_t>(old_count));
    } else {
      rows.insert(at + static_cast<std::ptrdiff_t>(common), new_count - common, typename Rows::value_type{});
    }
  }

  void replace_rows(std::size_t first, std::size_t old_count, std::size_t new_count) {
    replace_rows_of(forms_, first, old_count, new_count);
    replace_rows_of(quotes_before_, first, old_count, new_count);
    replace_rows_of(deleted_, first, old_count, new_count);
    replace_rows_of(taken_for_line_error_, first, old_count, new_count);
    replace_rows_of(checkpoints_, first, old_count, new_count);
    replace_rows_of(image_after_, first, old_count, new_count);
    replace_rows_of(read_at_, first, old_count, new_count);
    replace_rows_of(line_command_, first, old_count, new_count);
  }

  // Normalises the changed lines, from `first` up to `past`, and the lines after them up to the first
  // that is read as before (in the quotes it was read in before): gives that line, or nothing when a
  // line is refused or keeps a "#".
  std::optional<std::size_t> normalise_changed(std::size_t first, std::size_t past) {
    std::uint8_t quotes = first == 0 ? 0 : forms_[first - 1].quotes_after;
    std::size_t i = first;
    for (; i < line_count_ && (i < past || quotes != quotes_before_[i]); ++i) {
      quotes_before_[i] = quotes;
      forms_[i] = normalise_line(text_of(i), quotes);
      if (forms_[i].refused != 0 || (forms_[i].kept && forms_[i].text.find('#') != std::string::npos)) {
        return std::nullopt;
      }
      quotes = forms_[i].quotes_after;
    }
    return i;
  }

  // The bytes of records compiled before, appended as they are.
  void append_image(std::span<const unsigned char> bytes) {
    ScriptImage& image = run_.image;
    const auto size = static_cast<std::int32_t>(bytes.size());
    grow_image(image, size);
    std::copy(bytes.begin(), bytes.end(), image.image_buffer.begin() + image.image_length);
    image.image_length += size;
    image.write_position = image.image_length;
  }

  // The findings of this version's lines before line `kept` (0-based), then those of `middle`, then,
  // from line `same` of the next version on, this version's moved by `moved` lines.
  static std::vector<Diagnostic> spliced(std::vector<Diagnostic> old, std::size_t kept,
                                         std::vector<Diagnostic> middle, std::optional<std::size_t> same,
                                         std::int32_t moved) {
    std::vector<Diagnostic> all;
    for (Diagnostic& diagnostic : old) {
      if (diagnostic.line <= static_cast<std::int32_t>(kept)) {
        all.push_back(std::move(diagnostic));
      }
    }
    all.insert(all.end(), std::make_move_iterator(middle.begin()), std::make_move_iterator(middle.end()));
    if (!same) {
      return all;
    }
    const std::int32_t from = static_cast<std::int32_t>(*same) - moved + 1;
    for (Diagnostic& diagnostic : old) {
      if (diagnostic.line >= from) {
        diagnostic.line += moved;
        for (Fix& fix : diagnostic.fixes) {
          fix.line += moved;
        }
        all.push_back(std::move(diagnostic));
      }
    }
    return all;
  }

  std::size_t remaining_lines() const {
    std::size_t remaining = 0;
    for (bool deleted : deleted_) {
      remaining += deleted ? 0 : 1;
    }
    return remaining;
  }

  // A text without any LF: the compiler looks at its first byte alone, which is the compiler's own run.
  void check_text_without_line_feed(std::string_view text, std::int32_t line) {
    simple_ = false;
    SilentConsole console;
    KeepingStopSink sink;
    Diagnostics diag(console, sink);
    ScriptRun run(diag);
    Stream input = memory_input(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    if (compile_script_stream(input, run) || !diag.stopped) {
      return;
    }
    const MessageCode code = diag.stopped_with;
    std::vector<ProducerLine> producer;
    if (code == code::undefined_hash_code) {
      producer = undefined_code_lines(normalise_line(text, 0).hash_name);
    }
    findings_.error(code, line, text, 0, producer);
  }

  // Reports a "#" that the compiler finds in the kept text (it stood inside quotes), at byte `at` of the
  // kept line `i`, and takes the line out.
  void take_out_hash(std::size_t i, std::size_t at) {
    findings_.error(code::hash_in_text, line_number(i), text_of(i), forms_[i].dropped + at);
    deleted_[i] = true;
  }

  // Normalises the lines from `first` on, "inside quotes" being `quotes` before it; reports and takes
  // out each line the normalisation refuses, then each kept line with a "#" (inside quotes). The
  // compiler looks for a "#" in what it has kept also when the normalisation stops, so a "#" kept
  // before a refused line is reported first. False once enough errors are found.
  bool normalise_from(std::size_t first, std::uint8_t quotes) {
    std::size_t first_hash = line_count_;  // the first kept line from `first` on that holds a "#"
    for (std::size_t i = first; i < line_count_; ++i) {
      if (deleted_[i]) {
        continue;
      }
      quotes_before_[i] = quotes;
      forms_[i] = normalise_line(text_of(i), quotes);
      const NormalisedLine& form = forms_[i];
      if (form.refused == 0) {
        if (first_hash == line_count_ && form.kept && form.text.find('#') != std::string::npos) {
          first_hash = i;
        }
        quotes = form.quotes_after;
        continue;
      }
      if (first_hash != line_count_) {
        // The "#" kept before this line comes first; without its line the lines after it are read again.
        take_out_hash(first_hash, forms_[first_hash].text.find('#'));
        if (findings_.full()) {
          return false;
        }
        return normalise_from(first_hash + 1, quotes_before_[first_hash]);
      }
      if (const std::size_t hash = form.text.find('#'); hash != std::string::npos) {
        // A "#" inside quotes on this very line, before what the normalisation refused.
        take_out_hash(i, hash);
      } else {
        std::vector<ProducerLine> producer;
        if (form.refused == code::undefined_hash_code) {
          producer = undefined_code_lines(form.hash_name);
        }
        Diagnostic& diagnostic =
            findings_.error(form.refused, line_number(i), text_of(i), form.refused_at, producer);
        if (form.refused == code::full_width_space && begins_character(text_of(i), form.refused_at)) {
          Findings::fix(diagnostic, FixKind::full_width_space, line_number(i), text_of(i), form.refused_at, 2,
                        " ");
        }
        deleted_[i] = true;
      }
      if (findings_.full()) {
        return false;
      }
    }
    for (std::size_t i = first_hash; i < line_count_; ++i) {
      if (deleted_[i] || !forms_[i].kept) {
        continue;
      }
      const std::size_t hash = forms_[i].text.find('#');
      if (hash == std::string::npos) {
        continue;
      }
      take_out_hash(i, hash);
      if (findings_.full()) {
        return false;
      }
      if (forms_[i].quotes_after != quotes_before_[i]) {
        // The line flipped "inside quotes": the lines after it read differently without it.
        return normalise_from(i + 1, quotes_before_[i]);
      }
    }
    return true;
  }

  // The next line at or after `i` that is compiled, or line_count_.
  std::size_t next_compiled(std::size_t i) const {
    while (i < line_count_ && (deleted_[i] || !forms_[i].kept)) {
      ++i;
    }
    return i;
  }

  // The previous compiled line before `i`, if any.
  std::optional<std::size_t> previous_compiled(std::size_t i) const {
    while (i > 0) {
      --i;
      if (!deleted_[i] && forms_[i].kept) {
        return i;
      }
    }
    return std::nullopt;
  }

  void restore(const Checkpoint& checkpoint) {
    rollback_image(run_.image, checkpoint.image_length);
    run_.flags = checkpoint.flags;
    run_.selectors = checkpoint.selectors;
  }

  Checkpoint checkpoint() const { return {run_.image.image_length, run_.flags, run_.selectors}; }

  // Compiles the line as the compiler does: its parameter text runs on over the next line, whose
  // number a parameter read from the start of a line's end may take.
  MessageCode compile_one(std::size_t i) {
    scratch_.assign(forms_[i].text);
    scratch_.push_back('\n');
    if (const std::size_t next = next_compiled(i + 1); next < line_count_) {
      scratch_ += forms_[next].text;
      scratch_.push_back('\n');
    }
    scratch_.push_back('\n');
    if (diag_.log.log_line_count > 150) {
      clear_log(diag_);  // the log of a checked line is never read
    }
    checkpoints_[i] = checkpoint();
    const MessageCode result = compile_line(scratch_, run_);
    image_after_[i] = run_.image.image_length;
    return result;
  }

  // Reports a line's error and takes the line out; the state goes back to before it.
  void take_out(std::size_t i, MessageCode code) {
    const std::string_view kept = forms_[i].text;
    const std::string_view name = command_name(kept);
    const Failure& failure = run_.failure;
    std::vector<ProducerLine> producer;
    if (code == code::unknown_command) {
      producer = {{"スクリプト命令が間違っています。", "unknown command"}};
    }
    Diagnostic& diagnostic =
        findings_.error(code, line_number(i), text_of(i), forms_[i].dropped + failure.at, producer);
    if (code == code::unknown_command) {
      // The producer's second line, the command as the line writes it: in the file's own encoding.
      diagnostic.detail.push_back(source_.decode(name));
    }
    if (const Command* command = find_command(name); command != nullptr) {
      diagnostic.command = std::string(name);
      name_command_as_written(diagnostic, *command, findings_.language());
    }
    for (const LineNote& note : line_error_notes(kept, name, failure)) {
      findings_.note(diagnostic, note.japanese, note.english);
      if (!note.spelling.empty()) {
        Findings::fix(diagnostic, FixKind::spelling, line_number(i), text_of(i), forms_[i].dropped,
                      name.size(), std::string(note.spelling));
      }
    }
    deleted_[i] = true;
    taken_for_line_error_[i] = true;
  }

  // Compiles the lines from `i` on, the state being that before `i`. False once enough errors are found.
  // The compiling stops at the first line not compiled before in this call for which `as_before` holds.
  bool compile_from(std::size_t i, const std::function<bool(std::size_t)>& as_before = {}) {
    bool backtracked = false;
    std::size_t unreached = 0;  // the lines from here on are not compiled yet in this call
    for (i = next_compiled(i); i < line_count_;) {
      if (as_before && i >= unreached && as_before(i)) {
        return true;
      }
      unreached = std::max(unreached, i + 1);
      lowest_compiled_ = std::min(lowest_compiled_, i);
      const MessageCode result = compile_one(i);
      if (result < kFirstErrorCode) {
        i = next_compiled(i + 1);
        backtracked = false;
        continue;
      }
      // A line refused when it is compiled again, or a refused line that turns the quotes, changes the
      // reading of lines before it or far after it.
      simple_ = simple_ && !backtracked && forms_[i].quotes_after == quotes_before_[i];
      take_out(i, result);
      restore(checkpoints_[i]);
      if (findings_.full()) {
        return false;
      }
      if (forms_[i].quotes_after != quotes_before_[i] && !normalise_from(i + 1, quotes_before_[i])) {
        return false;
      }
      // The line before may have read a parameter on into this one: it is compiled again without it.
      const std::optional<std::size_t> previous = previous_compiled(i);
      if (previous) {
        restore(checkpoints_[*previous]);
        i = *previous;
        backtracked = true;
      } else {
        i = next_compiled(i + 1);
        backtracked = false;
      }
    }
    return true;
  }

  // Whether line `i` opens or closes a block, by its command's roles: 1, -1, or 0.
  int block_step(std::size_t i) const {
    const Command* command = find_command(command_name(forms_[i].text));
    if (command == nullptr) {
      return 0;
    }
    return has_role(*command, Role::opens_block) ? 1 : has_role(*command, Role::closes_block) ? -1 : 0;
  }

  // The line that line `at` (an unmatched IF or ENDIF) pairs with once the lines a line error took out
  // are counted again: such a line is why `at` is left unmatched.
  std::optional<std::size_t> refused_partner(std::size_t at) const {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < line_count_; ++i) {
      const bool counted = (!deleted_[i] || taken_for_line_error_[i]) && forms_[i].kept;
      const int step = counted ? block_step(i) : 0;
      if (step > 0) {
        open.push_back(i);
      } else if (step < 0 && !open.empty()) {
        const std::size_t opener = open.back();
        open.pop_back();
        if (opener == at && taken_for_line_error_[i]) {
          return i;
        }
        if (i == at && taken_for_line_error_[opener]) {
          return opener;
        }
      }
    }
    return std::nullopt;
  }

  // Where the IF/ENDIF counts fail: the last IF without ENDIF, or the first ENDIF too many, with a note
  // naming the lines left unmatched.
  void report_unbalanced() {
    simple_ = false;
    std::vector<std::size_t> open_ifs;
    std::vector<std::size_t> stray_endifs;
    for (std::size_t i = next_compiled(0); i < line_count_; i = next_compiled(i + 1)) {
      const int step = block_step(i);
      if (step > 0) {
        open_ifs.push_back(i);
      } else if (step < 0) {
        if (open_ifs.empty()) {
          stray_endifs.push_back(i);
        } else {
          open_ifs.pop_back();
        }
      }
    }
    const bool too_many_ifs = run_.flags.if_count > run_.flags.endif_count;
    // With the counts apart, the side that is larger has an unmatched line.
    const std::size_t at = too_many_ifs ? open_ifs.back() : stray_endifs.front();
    Diagnostic& diagnostic =
        findings_.error(code::unbalanced_if, line_number(at), text_of(at), forms_[at].dropped);
    diagnostic.command = std::string(command_name(forms_[at].text));
    for (std::size_t i : too_many_ifs ? open_ifs : stray_endifs) {
      const std::string line = std::to_string(line_number(i));
      if (too_many_ifs) {
        findings_.note(diagnostic, ("行 " + line + " の IF に ENDIF がありません").c_str(),
                       ("the IF on line " + line + " has no ENDIF").c_str());
      } else {
        findings_.note(diagnostic, ("行 " + line + " の ENDIF に IF がありません").c_str(),
                       ("the ENDIF on line " + line + " has no IF").c_str());
      }
    }
    if (const std::optional<std::size_t> cause = refused_partner(at)) {
      findings_.follows_from(diagnostic, line_number(*cause));
    } else if (too_many_ifs) {
      add_endif_fix(diagnostic);
    }
    deleted_[at] = true;
    last_taken_ = at;
  }

  // The fix of an IF without ENDIF: an ENDIF line after the last kept line, or before the last compiled
  // line when that one jumps (nothing may follow a GOTO). The new line takes the line end of the line it
  // stands beside.
  void add_endif_fix(Diagnostic& diagnostic) const {
    std::optional<std::size_t> last_kept;
    for (std::size_t i = 0; i < line_count_; ++i) {
      if (forms_[i].kept) {
        last_kept = i;
      }
    }
    const std::optional<std::size_t> last_compiled = previous_compiled(line_count_);
    if (!last_kept || !last_compiled) {
      return;
    }
    const Command* command = find_command(command_name(forms_[*last_compiled].text));
    const bool before_jump = command != nullptr && has_role(*command, Role::jumps);
    const std::size_t beside = before_jump ? *last_compiled : *last_kept;
    const std::string_view stored = text_of(beside);
    // A kept line ends in an LF, so the byte after its text is the LF or the CR before it.
    const std::string line_end = stored.data()[stored.size()] == '\r' ? "\r\n" : "\n";
    const std::size_t at = before_jump ? beside : beside + 1;
    Findings::fix(diagnostic, FixKind::missing_endif, line_number(at), text_of(at), 0, 0, "ENDIF" + line_end);
  }

  // The first compiled line whose record took the image past its largest size.
  std::size_t crossing_line() const {
    for (std::size_t i = next_compiled(0); i < line_count_; i = next_compiled(i + 1)) {
      if (image_after_[i] > kLargestImageLength) {
        return i;
      }
    }
    return line_count_;
  }

  void report_too_large(std::size_t at) {
    simple_ = false;
    const std::int32_t size = run_.image.image_length;
    const std::vector<ProducerLine> producer = {
        {image_too_large_line(size), "the compiled script is too large (" + std::to_string(size) +
                                         " bytes): keep it within " + std::to_string(kLargestImageLength) +
                                         " bytes"}};
    Diagnostic& diagnostic = findings_.error(code::output_size_mismatch, line_number(at), text_of(at),
                                             forms_[at].dropped, producer);
    diagnostic.command = std::string(command_name(forms_[at].text));
  }

  // After a file-level error at line `at`, the lines from the one before it on are compiled again
  // without it.
  bool resume_after(std::size_t at) {
    restore(checkpoints_[at]);
    if (forms_[at].quotes_after != quotes_before_[at] && !normalise_from(at + 1, quotes_before_[at])) {
      return false;
    }
    const std::optional<std::size_t> previous = previous_compiled(at);
    if (previous) {
      restore(checkpoints_[*previous]);
      return compile_from(*previous);
    }
    return compile_from(at + 1);
  }

  // The file's own tests, in the compiler's order. Deleting the line whose record took the image past
  // its size is no fix (the next line takes its place), so the size stop is told once and ends the rule.
  void compile_all() {
    if (!compile_from(0)) {
      return;
    }
    while (!findings_.full()) {
      if (run_.flags.if_count != run_.flags.endif_count) {
        report_unbalanced();
        if (findings_.full() || !resume_after(last_taken_)) {
          return;
        }
      } else {
        if (run_.image.image_length > kLargestImageLength) {
          report_too_large(crossing_line());
        }
        return;
      }
    }
  }

  Findings findings_;
  std::vector<StoredLine> lines_;
  std::size_t line_count_;  // the lines that end in LF
  std::vector<NormalisedLine> forms_;
  std::vector<std::uint8_t> quotes_before_;
  std::vector<bool> deleted_;
  std::vector<bool> taken_for_line_error_;  // taken out because its command failed to compile
  std::vector<Checkpoint> checkpoints_;
  std::vector<std::int32_t> image_after_;
  std::vector<std::size_t> read_at_;          // where a compiled line's record is read back
  std::vector<const Command*> line_command_;  // a compiled line's command, as its warnings found it
  std::size_t last_taken_ = 0;
  // Whether every finding is of one line alone, and each error was found on the line's first compile:
  // only then can a later version be checked again from a changed line.
  bool simple_ = true;
  bool kept_for_recheck_ = false;
  std::size_t lowest_compiled_ = 0;
  std::vector<Diagnostic> compile_found_;   // the errors of the lines, when kept for recheck
  std::vector<Diagnostic> warnings_found_;  // the warnings of the lines
  std::string scratch_;
  SilentConsole console_;
  KeepingStopSink sink_;
  Diagnostics diag_;
  ScriptRun run_;
  SourceDecoder source_;  // the file's text as its writer sees it
};

}  // namespace

std::vector<Diagnostic> check_script(std::string_view path, std::span<const unsigned char> bytes,
                                     const CheckOptions& options, std::optional<CompiledScript>* compiled) {
  std::string text;
  if (const std::optional<ScriptImage> image = compiled_image(bytes, compiled != nullptr ? &text : nullptr)) {
    std::vector<Diagnostic> warnings = warnings_of_compiling_script(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), *image, options);
    if (compiled != nullptr) {
      const auto begin = image->image_buffer.begin();
      compiled->emplace(
          CompiledScript{.text = std::move(text), .image = {begin, begin + image->image_length}});
    }
    return warnings;
  }
  ScriptChecker checker(path, bytes, options);
  return checker.check();
}

CheckedScript checked_lines(std::span<const unsigned char> bytes, const CompiledScript* compiled) {
  std::optional<ScriptImage> made;
  if (compiled == nullptr) {
    made = compiled_image(bytes);
  }
  const std::span<const unsigned char> image =
      compiled != nullptr ? std::span<const unsigned char>(compiled->image)
      : made              ? std::span(made->image_buffer.data(), static_cast<std::size_t>(made->image_length))
                          : std::span<const unsigned char>();
  if (!image.empty()) {
    CheckedScript checked;
    if (lines_of_whole_image(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             image, checked)) {
      return checked;
    }
  }
  ScriptChecker checker({}, bytes, CheckOptions{});
  return checker.checked_lines();
}

struct ScriptRecheck::Kept {
  std::unique_ptr<const std::string> bytes;  // the checker's lines view them
  std::unique_ptr<ScriptChecker> checker;
};

ScriptRecheck::ScriptRecheck(std::string_view path, const CheckOptions& options)
    : path_(path), options_(options) {}

ScriptRecheck::~ScriptRecheck() = default;

std::vector<Diagnostic> ScriptRecheck::check(std::string bytes) {
  auto next = std::make_unique<const std::string>(std::move(bytes));
  if (kept_) {
    if (std::optional<std::vector<Diagnostic>> found = kept_->checker->recheck(*next)) {
      kept_->bytes = std::move(next);
      return std::move(*found);
    }
  }
  kept_ = std::make_unique<Kept>();
  kept_->bytes = std::move(next);
  kept_->checker = std::make_unique<ScriptChecker>(path_, as_bytes(*kept_->bytes), options_);
  kept_->checker->keep_for_recheck();
  return kept_->checker->check();
}

std::string_view ScriptRecheck::text() const {
  return kept_ ? std::string_view(*kept_->bytes) : std::string_view();
}
