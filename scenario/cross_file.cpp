#include "scenario/cross_file.h"

#include <algorithm>
#include <set>
#include <string>

#include "base/numbers.h"
#include "check/warnings.h"
#include "script/script_file.h"
#include "text/codec.h"

namespace {

std::size_t low16(std::int32_t number) { return static_cast<std::size_t>(number & 0xFFFF); }

// The compiler numbers an output by the digits at the start of the input's file name, 0 without any: a
// writer's note (memo.txt) in the folder would be compiled to 0.dat.
bool begins_with_number(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.starts_with('-') || name.starts_with('+')) {
    name.remove_prefix(1);
  }
  return !name.empty() && name.front() >= '0' && name.front() <= '9';
}

std::string output_of(const std::string& path) {
  return is_table_path(path) ? "area" + std::to_string(file_name_number(path)) + ".dat"
                             : script_file_name(path);
}

}  // namespace

class ScenarioConnections::Out {
 public:
  explicit Out(const CheckOptions& options) : options_(options) {}

  // A warning at a place whose column is known, unless the settings or the line's own comment silence
  // it. The Japanese is a literal of this code (CP932).
  void add(Warning warning, const std::string& file, const SourcePlace& at, const std::string& source,
           const std::string& japanese, const std::string& english) {
    if (!options_.warnings.reports(warning) || ignored_on_line(source, warning)) {
      return;
    }
    Diagnostic& diagnostic = found_.emplace_back();
    diagnostic.file = file;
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
  std::set<std::uint16_t> tested_elsewhere;
  for (const FlagUse& use : facts.flags) {
    if (!use.sets && !set_here.contains(use.flag)) {
      tested_elsewhere.insert(static_cast<std::uint16_t>(use.flag));
    }
  }
  FileDigest& digest = digests_[slot];
  digest.added = true;
  digest.number = facts.number;
  digest.tested_elsewhere.assign(tested_elsewhere.begin(), tested_elsewhere.end());
  for (const ScriptLink& link : facts.links) {
    digest.named.push_back(static_cast<std::uint16_t>(link.target));
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const std::int32_t flag : set_here) {
    flags_set_[low16(flag)] = true;
  }
  for (const std::uint16_t target : digest.named) {
    named_[target] = true;
    linked_[target] = true;
  }
  if (!digest.named.empty()) {
    std::vector<std::uint16_t>& leads = leads_to_[digest.number];
    leads.insert(leads.end(), digest.named.begin(), digest.named.end());
  }
}

void ScenarioConnections::add_table(std::size_t slot, const TableFacts& facts) {
  FileDigest& digest = digests_[slot];
  digest.added = true;
  digest.number = facts.number;
  for (const TriggerEntry& trigger : facts.triggers) {
    digest.named.push_back(static_cast<std::uint16_t>(trigger.script_id));
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const std::uint16_t script : digest.named) {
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
  // The outputs are claimed by the scripts, then by the tables.
  std::map<std::string, std::size_t> claimed;
  for (const bool tables : {false, true}) {
    for (std::size_t slot = 0; slot < paths_.size(); ++slot) {
      FileDigest& digest = digests_[slot];
      if (!digest.added || is_table_path(paths_[slot]) != tables) {
        continue;
      }
      digest.leads_nowhere = std::any_of(digest.named.begin(), digest.named.end(),
                                         [&](std::uint16_t number) { return !is_script(number); });
      digest.named = {};
      const auto [first, fresh] = claimed.emplace(output_of(paths_[slot]), slot);
      if (!fresh) {
        collides_with_.emplace(slot, first->second);
      }
    }
  }
  // The scripts that the tables' script rows start and those their GOTOs and answers lead to, in turn.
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
    if (const auto leads = leads_to_.find(number); leads != leads_to_.end()) {
      pending.insert(pending.end(), leads->second.begin(), leads->second.end());
    }
  }
}

bool ScenarioConnections::needs_places(std::size_t slot, const CheckOptions& options) const {
  const FileDigest& digest = digests_[slot];
  if (digest.leads_nowhere && options.warnings.reports(Warning::undefined_script)) {
    return true;
  }
  return options.warnings.reports(Warning::flag_never_set) &&
         std::any_of(digest.tested_elsewhere.begin(), digest.tested_elsewhere.end(),
                     [&](std::uint16_t flag) { return !flags_set_[flag]; });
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
  const std::string& path = paths_[slot];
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

void ScenarioConnections::output_collision(std::size_t slot, Out& out) const {
  if (const auto first = collides_with_.find(slot); first != collides_with_.end()) {
    const std::string& path = paths_[slot];
    const std::string output = output_of(path);
    out.add(Warning::output_collision, path, SourcePlace{1, 1, 0}, {},
            paths_[first->second] + " と同じ出力 " + output + " を書きます。",
            "writes " + output + ", as " + paths_[first->second] + " does");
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

std::vector<Diagnostic> ScenarioConnections::script_warnings(std::size_t slot, const ScriptFacts* facts,
                                                             const CheckOptions& options) const {
  Out out(options);
  if (!digests_[slot].added) {
    return {};
  }
  if (facts != nullptr) {
    undefined_scripts(*facts, out);
  }
  unnumbered_name(slot, out);
  output_collision(slot, out);
  if (facts != nullptr) {
    flags_never_set(*facts, out);
  }
  unreferenced(slot, out);
  unreachable(slot, out);
  return out.take();
}

std::vector<Diagnostic> ScenarioConnections::table_warnings(std::size_t slot, const TableFacts* facts,
                                                            const CheckOptions& options) const {
  Out out(options);
  if (!digests_[slot].added) {
    return {};
  }
  if (facts != nullptr) {
    undefined_scripts(*facts, out);
  }
  unnumbered_name(slot, out);
  output_collision(slot, out);
  return out.take();
}

std::vector<Diagnostic> cross_file_warnings(const ScenarioIndex& index, const CheckOptions& options) {
  std::vector<std::string> paths;
  for (const ScriptFacts& script : index.scripts) {
    paths.push_back(script.path);
  }
  for (const TableFacts& table : index.tables) {
    paths.push_back(table.path);
  }
  const std::size_t scripts = index.scripts.size();
  ScenarioConnections connections(paths);
  for (std::size_t i = 0; i < scripts; ++i) {
    connections.add_script(i, index.scripts[i]);
  }
  for (std::size_t i = 0; i < index.tables.size(); ++i) {
    connections.add_table(scripts + i, index.tables[i]);
  }
  connections.finish();
  // Kind by kind, as the whole scenario is told at once.
  ScenarioConnections::Out out(options);
  for (const ScriptFacts& script : index.scripts) {
    connections.undefined_scripts(script, out);
  }
  for (const TableFacts& table : index.tables) {
    connections.undefined_scripts(table, out);
  }
  for (std::size_t slot = 0; slot < paths.size(); ++slot) {
    connections.unnumbered_name(slot, out);
  }
  for (std::size_t slot = 0; slot < paths.size(); ++slot) {
    connections.output_collision(slot, out);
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
