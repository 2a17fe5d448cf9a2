#include "scenario/cross_file.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include "base/numbers.h"
#include "check/warnings.h"
#include "text/codec.h"

namespace {

std::size_t low16(std::int32_t number) { return static_cast<std::size_t>(number & 0xFFFF); }

// The compiler numbers an output by the digits at the start of the input's file name, 0 without any: a
// writer's note (memo.txt) in the folder would be compiled to 0.dat.
bool begins_with_number(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
  if (name.starts_with('-') || name.starts_with('+')) {
    name.remove_prefix(1);
  }
  return !name.empty() && name.front() >= '0' && name.front() <= '9';
}

}  // namespace

class ScenarioConnections::Out {
 public:
  explicit Out(const CheckOptions& options) : options_(options) {}

  // A warning at a place whose column is known, unless the settings or the line's own comment silence
  // it. The Japanese is a literal of this code (CP932).
  void add(Warning warning, std::string_view file, const SourcePlace& at, const std::string& source,
           const std::string& japanese, const std::string& english) {
    if (!options_.warnings.reports(warning) || ignored_on_line(source, warning)) {
      return;
    }
    Diagnostic& diagnostic = found_.emplace_back();
    diagnostic.file = std::string(file);
    diagnostic.line = at.line;
    diagnostic.column = at.column;
    diagnostic.severity = Severity::warning;
    diagnostic.code = std::string(kind_of(warning).code);
    diagnostic.message = options_.language == Language::english ? english : cp932_to_utf8(japanese);
    diagnostic.source_line = source;
  }

  std::vector<Diagnostic> take() { return std::move(found_); }

 private:
  const CheckOptions& options_;
  std::vector<Diagnostic> found_;
};

bool ScenarioConnections::is_script(std::int32_t number) const {
  return number >= 0 && static_cast<std::size_t>(number) < kNumbers &&
         scripts_[static_cast<std::size_t>(number)];
}

void ScenarioConnections::add_script(std::size_t slot, const ScriptFacts& facts) {
  std::set<std::int32_t> set_here;
  for (const FlagUse& use : facts.flags) {
    if (use.sets) {
      set_here.insert(use.flag);
    }
  }
  std::set<std::uint16_t> tested_here;
  for (const FlagUse& use : facts.flags) {
    if (!use.sets && !set_here.contains(use.flag)) {
      tested_here.insert(static_cast<std::uint16_t>(use.flag));
    }
  }
  const auto at = static_cast<std::uint32_t>(slot);
  const std::lock_guard<std::mutex> lock(mutex_);
  digests_[slot] = {.number = facts.number, .added = true, .leads_nowhere = false};
  for (const std::int32_t flag : set_here) {
    flags_set_[low16(flag)] = true;
  }
  for (const std::uint16_t flag : tested_here) {
    tested_here_.push_back({at, flag});
  }
  const bool numbered = facts.number >= 0 && static_cast<std::size_t>(facts.number) < kNumbers;
  for (const ScriptLink& link : facts.links) {
    const auto target = static_cast<std::uint16_t>(link.target);
    scripts_named_.push_back({at, target});
    named_[target] = true;
    linked_[target] = true;
    if (numbered) {
      // Only a script whose number is an ID can be reached.
      links_.push_back(static_cast<std::uint32_t>(facts.number) << 16 | target);
    }
  }
}

void ScenarioConnections::add_table(std::size_t slot, const TableFacts& facts) {
  const auto at = static_cast<std::uint32_t>(slot);
  const std::lock_guard<std::mutex> lock(mutex_);
  digests_[slot] = {.number = facts.number, .added = true, .leads_nowhere = false};
  for (const TriggerEntry& trigger : facts.triggers) {
    const auto script = static_cast<std::uint16_t>(trigger.script_id);
    scripts_named_.push_back({at, script});
    named_[script] = true;
    started_[script] = true;
    any_start_ = true;
  }
}

void ScenarioConnections::finish() {
  for (std::size_t slot = 0; slot < paths_.size(); ++slot) {
    const FileDigest& digest = digests_[slot];
    if (digest.added && !is_table_path(paths_[slot]) && digest.number >= 0 &&
        static_cast<std::size_t>(digest.number) < kNumbers) {
      scripts_[static_cast<std::size_t>(digest.number)] = true;
    }
  }
  for (const Named& named : scripts_named_) {
    digests_[named.slot].leads_nowhere = digests_[named.slot].leads_nowhere || !is_script(named.number);
  }
  scripts_named_ = {};
  std::sort(tested_here_.begin(), tested_here_.end(),
            [](const Named& a, const Named& b) { return a.slot < b.slot; });
  follow_links();
}

// The scripts that the tables' script rows start and those their GOTOs and answers lead to, in turn.
void ScenarioConnections::follow_links() {
  std::sort(links_.begin(), links_.end());
  std::vector<std::uint16_t> pending;
  for (std::size_t number = 0; number < kNumbers; ++number) {
    if (started_[number]) {
      pending.push_back(static_cast<std::uint16_t>(number));
    }
  }
  while (!pending.empty()) {
    const std::uint16_t number = pending.back();
    pending.pop_back();
    if (reached_[number]) {
      continue;
    }
    reached_[number] = true;
    const std::uint32_t from = static_cast<std::uint32_t>(number) << 16;
    for (auto link = std::lower_bound(links_.begin(), links_.end(), from);
         link != links_.end() && (*link >> 16) == number; ++link) {
      pending.push_back(static_cast<std::uint16_t>(*link & 0xFFFF));
    }
  }
  links_ = {};
}

bool ScenarioConnections::needs_places(std::size_t slot, const CheckOptions& options) const {
  if (digests_[slot].leads_nowhere && options.warnings.reports(Warning::undefined_script)) {
    return true;
  }
  if (!options.warnings.reports(Warning::flag_never_set)) {
    return false;
  }
  const auto [first, last] =
      std::equal_range(tested_here_.begin(), tested_here_.end(), Named{static_cast<std::uint32_t>(slot), 0},
                       [](const Named& a, const Named& b) { return a.slot < b.slot; });
  return std::any_of(first, last, [&](const Named& flag) { return !flags_set_[flag.number]; });
}

void ScenarioConnections::undefined_scripts(const ScriptFacts& facts, Out& out) const {
  for (const ScriptLink& link : facts.links) {
    if (is_script(link.target)) {
      continue;
    }
    const std::string id = std::to_string(link.target);
    const std::string what(link.command->spelling);
    out.add(Warning::undefined_script, facts.path, link.at, link.source,
            what + " の行き先のスクリプト " + id + " がありません。",
            what + " leads to script " + id + ", and no input is script " + id);
  }
}

void ScenarioConnections::undefined_scripts(const TableFacts& facts, Out& out) const {
  for (const TriggerEntry& trigger : facts.triggers) {
    if (!is_script(trigger.script_id)) {
      const std::string id = std::to_string(trigger.script_id);
      out.add(Warning::undefined_script, facts.path, trigger.at, trigger.source,
              "スクリプト " + id + " がありません。",
              "the table starts script " + id + ", and no input is script " + id);
    }
  }
}

void ScenarioConnections::unnumbered_name(std::size_t slot, Out& out) const {
  const std::string_view path = paths_[slot];
  if (begins_with_number(path)) {
    return;
  }
  if (is_table_path(path)) {
    out.add(Warning::unnumbered_name, path, SourcePlace{1, 1, 0}, {},
            "ファイル名が番号で始まっていないため、area0.dat にコンパイルされます。",
            "the file name does not begin with a number: the table compiles to area0.dat");
  } else {
    out.add(Warning::unnumbered_name, path, SourcePlace{1, 1, 0}, {},
            "ファイル名が番号で始まっていないため、0.dat にコンパイルされます。",
            "the file name does not begin with a number: the script compiles to 0.dat");
  }
}

void ScenarioConnections::flags_never_set(const ScriptFacts& facts, Out& out) const {
  std::set<std::int32_t> told;  // once a flag and file
  for (const FlagUse& use : facts.flags) {
    if (use.sets || flags_set_[low16(use.flag)] || !told.insert(use.flag).second) {
      continue;
    }
    const std::string flag = std::to_string(use.flag);
    out.add(Warning::flag_never_set, facts.path, use.at, use.source,
            "フラグ " + flag + " はどの入力でも設定されていません。",
            "flag " + flag + " is tested, and no input sets it");
  }
}

void ScenarioConnections::unreferenced(std::size_t slot, Out& out) const {
  const std::int32_t number = digests_[slot].number;
  if (!named_[low16(number)]) {
    const std::string id = std::to_string(number);
    out.add(Warning::unreferenced, paths_[slot], SourcePlace{1, 1, 0}, {},
            "スクリプト " + id + " はどこからも呼ばれません。",
            "no GOTO, SELECT answer or table row names script " + id);
  }
}

// A script that something names but no path from a table's script rows reaches hangs off a script
// nothing starts. With no table, nothing is known to start the scenario, and nothing is told.
void ScenarioConnections::unreachable(std::size_t slot, Out& out) const {
  const std::int32_t number = digests_[slot].number;
  if (any_start_ && linked_[low16(number)] && !reached_[low16(number)]) {
    const std::string id = std::to_string(number);
    out.add(Warning::unreachable, paths_[slot], SourcePlace{1, 1, 0}, {},
            "スクリプト " + id + " はどのエリアのスクリプト行からもたどり着けません。",
            "no path of GOTOs and answers from a table's script row reaches script " + id);
  }
}

// The kinds in the order of cross_file_warnings(); those of a table are the kinds about any file.
template <typename Facts>
std::vector<Diagnostic> ScenarioConnections::file_warnings(std::size_t slot, const Facts* facts,
                                                           const CheckOptions& options) const {
  constexpr bool script = std::is_same_v<Facts, ScriptFacts>;
  Out out(options);
  if (!digests_[slot].added) {
    return {};
  }
  if (facts != nullptr) {
    undefined_scripts(*facts, out);
  }
  unnumbered_name(slot, out);
  if constexpr (script) {
    if (facts != nullptr) {
      flags_never_set(*facts, out);
    }
    unreferenced(slot, out);
    unreachable(slot, out);
  }
  return out.take();
}

std::vector<Diagnostic> ScenarioConnections::script_warnings(std::size_t slot, const ScriptFacts* facts,
                                                             const CheckOptions& options) const {
  return file_warnings(slot, facts, options);
}

std::vector<Diagnostic> ScenarioConnections::table_warnings(std::size_t slot, const TableFacts* facts,
                                                            const CheckOptions& options) const {
  return file_warnings(slot, facts, options);
}

std::optional<std::set<std::int32_t>> ScenarioConnections::reached() const {
  if (!any_start_) {
    return std::nullopt;
  }
  std::set<std::int32_t> numbers;
  for (std::size_t number = 0; number < kNumbers; ++number) {
    if (reached_[number]) {
      numbers.insert(static_cast<std::int32_t>(number));
    }
  }
  return numbers;
}

namespace {

// The digest of an index: its scripts' slots first, then its tables'.
std::unique_ptr<ScenarioConnections> digest_of(const ScenarioIndex& index) {
  std::vector<std::string_view> paths;
  for (const ScriptFacts& script : index.scripts) {
    paths.push_back(script.path);
  }
  for (const TableFacts& table : index.tables) {
    paths.push_back(table.path);
  }
  auto connections = std::make_unique<ScenarioConnections>(std::move(paths));
  const std::size_t scripts = index.scripts.size();
  for (std::size_t i = 0; i < scripts; ++i) {
    connections->add_script(i, index.scripts[i]);
  }
  for (std::size_t i = 0; i < index.tables.size(); ++i) {
    connections->add_table(scripts + i, index.tables[i]);
  }
  connections->finish();
  return connections;
}

}  // namespace

std::optional<std::set<std::int32_t>> reachable_scripts(const ScenarioIndex& index) {
  return digest_of(index)->reached();
}

std::vector<Diagnostic> cross_file_warnings(const ScenarioIndex& index, const CheckOptions& options) {
  const std::unique_ptr<ScenarioConnections> digest = digest_of(index);
  const ScenarioConnections& connections = *digest;
  const std::size_t scripts = index.scripts.size();
  const std::size_t files = scripts + index.tables.size();
  // Kind by kind, as the whole scenario is told at once.
  ScenarioConnections::Out out(options);
  for (const ScriptFacts& script : index.scripts) {
    connections.undefined_scripts(script, out);
  }
  for (const TableFacts& table : index.tables) {
    connections.undefined_scripts(table, out);
  }
  for (std::size_t slot = 0; slot < files; ++slot) {
    connections.unnumbered_name(slot, out);
  }
  for (const ScriptFacts& script : index.scripts) {
    connections.flags_never_set(script, out);
  }
  for (std::size_t slot = 0; slot < scripts; ++slot) {
    connections.unreferenced(slot, out);
  }
  for (std::size_t slot = 0; slot < scripts; ++slot) {
    connections.unreachable(slot, out);
  }
  return out.take();
}
