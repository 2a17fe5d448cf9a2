#include "kit/build_plan.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "base/file_io.h"
#include "base/numbers.h"
#include "check/own_errors.h"
#include "text/codec.h"

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// Whether a path's text needs no normalising: names between single "/", none of them "." or "..", and
// no "/" at its end.
bool is_plain(std::string_view text) {
  if (text.empty() || text.back() == '/') {
    return false;
  }
  for (std::size_t begin = text.front() == '/' ? 1 : 0; begin <= text.size();) {
    const std::size_t end = std::min(text.find('/', begin), text.size());
    const std::string_view name = text.substr(begin, end - begin);
    if (name.empty() || name == "." || name == "..") {
      return false;
    }
    begin = end + 1;
  }
  return true;
}
#endif

// One spelling for every path that leads to one place, as far as the names tell: absolute, normalised,
// and on Windows without case.
std::string place_key(const fs::path& path, const fs::path& current_folder) {
#ifndef _WIN32
  // A path whose text needs no normalising is its own normal form, found without taking it apart.
  const std::string& text = path.native();
  const std::string& current = current_folder.native();
  if (is_plain(text) && text.front() == '/') {
    return text;
  }
  if (is_plain(text) && (current == "/" || (is_plain(current) && current.front() == '/'))) {
    return current + (current == "/" ? "" : "/") + text;
  }
#endif
  std::string key = (path.is_absolute() ? path : current_folder / path).lexically_normal().generic_string();
#ifdef _WIN32
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
#endif
  return key;
}

// The compiler's output of an input, written as the input is: a script's "N.dat" after the input's own
// folder and separator (the compiler's file name ends at the last "/", else at the last separating "\"),
// a table's "areaN.dat" in the current folder.
std::string compiler_output(const std::string& input) {
  const std::int32_t number = shown_file_name_number(input);
  if (is_table_path(input)) {
    return "area" + std::to_string(number) + ".dat";
  }
  const std::size_t separator = shown_file_name_separator(input);
  return (separator == std::string::npos ? std::string() : input.substr(0, separator + 1)) +
         std::to_string(number) + ".dat";
}

// "a", "a and b", "a, b and c"; in Japanese "a、b、c".
std::string listed(const std::vector<const CheckInput*>& inputs, Language language) {
  std::string text;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (i > 0) {
      text += language == Language::japanese ? cp932_to_utf8("、") : i + 1 == inputs.size() ? " and " : ", ";
    }
    text += inputs[i]->shown;
  }
  return text;
}

Diagnostic conflict(const CheckInput& input, OwnError error, std::string message, std::string note) {
  Diagnostic diagnostic;
  diagnostic.file = input.shown;
  diagnostic.code = std::string(kind_of(error).code);
  diagnostic.message = std::move(message);
  diagnostic.notes.push_back(std::move(note));
  return diagnostic;
}

// The errors of one number's inputs (two or more, in path order), one at each.
void number_conflicts(const std::vector<const CheckInput*>& inputs, bool tables,
                      const fs::path& current_folder, Language language,
                      std::map<const CheckInput*, Diagnostic>& found) {
  const bool japanese = language == Language::japanese;
  const std::string output = compiler_output(inputs.front()->shown);
  const std::string place = place_key(fs::path(output), current_folder);
  const bool one_output =
      tables || std::all_of(inputs.begin(), inputs.end(), [&](const CheckInput* input) {
        return place_key(fs::path(compiler_output(input->shown)), current_folder) == place;
      });
  const std::string names = listed(inputs, language);
  const std::string note =
      japanese
          ? cp932_to_utf8("1 つを残して別の番号にするか、evkit.toml の [files] exclude で除いてください。")
          : "give all but one a number of their own, or leave them out with [files] exclude in evkit.toml";
  const std::string number = std::to_string(shown_file_name_number(inputs.front()->shown));
  for (const CheckInput* input : inputs) {
    found.emplace(
        input,
        one_output
            ? conflict(*input, OwnError::output_collision,
                       japanese ? names + cp932_to_utf8(" は同じ出力 ") + output +
                                      cp932_to_utf8(" にコンパイルされます。")
                                : names + " compile to one output, " + output,
                       note)
            : conflict(*input, OwnError::number_used_twice,
                       japanese ? names + cp932_to_utf8(" はどれもスクリプト ") + number +
                                      cp932_to_utf8(" です。ゲームでは番号ごとにスクリプトは 1 つです。")
                                : names + " are each script " + number +
                                      ", and the game has one script of each number",
                       note));
  }
}

std::map<const CheckInput*, Diagnostic> conflicts_by_input(const std::vector<CheckInput>& inputs,
                                                           Language language) {
  std::error_code error;
  const fs::path current_folder = fs::current_path(error);
  std::map<std::pair<bool, std::int32_t>, std::vector<const CheckInput*>> by_number;
  for (const CheckInput& input : inputs) {
    if (input.problem.empty()) {
      by_number[{is_table_path(input.shown), shown_file_name_number(input.shown)}].push_back(&input);
    }
  }
  std::map<const CheckInput*, Diagnostic> found;
  for (auto& [number, sharing] : by_number) {
    if (sharing.size() > 1) {
      std::stable_sort(sharing.begin(), sharing.end(),
                       [](const CheckInput* a, const CheckInput* b) { return a->path() < b->path(); });
      number_conflicts(sharing, number.first, current_folder, language, found);
    }
  }
  return found;
}

}  // namespace

std::vector<Diagnostic> output_conflicts(const std::vector<CheckInput>& inputs, Language language) {
  std::map<const CheckInput*, Diagnostic> by_input = conflicts_by_input(inputs, language);
  std::vector<std::pair<const CheckInput*, Diagnostic>> found(std::make_move_iterator(by_input.begin()),
                                                              std::make_move_iterator(by_input.end()));
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first->path() < b.first->path(); });
  std::vector<Diagnostic> diagnostics;
  for (auto& [input, diagnostic] : found) {
    diagnostics.push_back(std::move(diagnostic));
  }
  return diagnostics;
}

std::vector<PlannedOutput> plan_outputs(const std::vector<CheckInput>& inputs,
                                        const std::string& output_folder, Language language) {
  std::map<const CheckInput*, Diagnostic> conflicts = conflicts_by_input(inputs, language);
  std::vector<PlannedOutput> plan;
  std::error_code error;
  const fs::path current_folder = fs::current_path(error);
  const fs::path folder(output_folder);
  std::unordered_map<std::string, std::size_t> input_places;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].problem.empty()) {
      input_places.emplace(place_key(inputs[i].path(), current_folder), i);
    }
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!inputs[i].problem.empty()) {
      plan.push_back({});  // not walked, so not planned
      continue;
    }
    const fs::path output(compiler_output(inputs[i].shown));
    fs::path name = output.filename();
    PlannedOutput planned{.output = output_folder.empty() ? output : folder / name,
                          .output_name = utf8_of(name),
                          .refused = {}};
    if (const auto conflict = conflicts.find(&inputs[i]); conflict != conflicts.end()) {
      planned.refused.push_back(std::move(conflict->second));
    } else if (const auto over = input_places.find(place_key(planned.output, current_folder));
               over != input_places.end()) {
      Diagnostic refusal;
      refusal.file = inputs[i].shown;
      refusal.message = over->second == i
                            ? "it would be its own output: not built"
                            : "its output " + utf8_of(planned.output) + " would be written over the input " +
                                  inputs[over->second].shown + ": not built";
      planned.refused.push_back(std::move(refusal));
    }
    plan.push_back(std::move(planned));
  }
  return plan;
}
