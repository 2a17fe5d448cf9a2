#include "kit/build_plan.h"

#include <unordered_map>

#include "base/file_io.h"
#include "base/numbers.h"
#include "check/check.h"
#include "script/script_file.h"

namespace {

namespace fs = std::filesystem;

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// One spelling for every path that leads to one place, as far as the names tell: absolute, normalised,
// and on Windows without case.
std::string place_key(const fs::path& path, const fs::path& current_folder) {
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

fs::path compiler_output(const std::string& input) {
  if (is_table_path(input)) {
    return fs::path("area" + std::to_string(file_name_number(input)) + ".dat");
  }
  return fs::path(native_path(script_file_name(input)));
}

std::string names_of(const std::vector<std::size_t>& indices, std::size_t except,
                     const std::vector<CheckInput>& inputs) {
  std::string names;
  for (const std::size_t i : indices) {
    if (i != except) {
      names += names.empty() ? "" : ", ";
      names += inputs[i].shown;
    }
  }
  return names;
}

}  // namespace

std::vector<PlannedOutput> plan_outputs(const std::vector<CheckInput>& inputs,
                                        const std::string& output_folder) {
  std::vector<PlannedOutput> plan;
  std::error_code error;
  const fs::path current_folder = fs::current_path(error);
  std::unordered_map<std::string, std::vector<std::size_t>> by_output;
  std::unordered_map<std::string, std::size_t> input_places;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!inputs[i].problem.empty()) {
      plan.push_back({});  // not read, so not planned
      continue;
    }
    const fs::path output = compiler_output(inputs[i].shown);
    PlannedOutput planned{
        .output = output_folder.empty() ? output : fs::path(output_folder) / output.filename(),
        .output_name = utf8_of(output.filename()),
        .refused = {}};
    by_output[place_key(planned.output, current_folder)].push_back(i);
    input_places.emplace(place_key(inputs[i].path, current_folder), i);
    plan.push_back(std::move(planned));
  }
  for (const auto& [place, indices] : by_output) {
    for (const std::size_t i : indices) {
      const std::string shown_output = utf8_of(plan[i].output);
      if (indices.size() > 1) {
        plan[i].refused = "its output " + shown_output + " is also the output of " +
                          names_of(indices, i, inputs) + ": none of them is built";
      } else if (const auto over = input_places.find(place); over != input_places.end()) {
        plan[i].refused = over->second == i
                              ? "it would be its own output: not built"
                              : "its output " + shown_output + " would be written over the input " +
                                    inputs[over->second].shown + ": not built";
      }
    }
  }
  return plan;
}
