#include "scenario/cross_file.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "check/warnings.h"
#include "text/codec.h"

namespace {

class CrossFile {
 public:
  explicit CrossFile(const CheckOptions& options) : options_(options) {}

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

void undefined_scripts(const ScenarioIndex& index, CrossFile& out) {
  for (const ScriptFacts& script : index.scripts) {
    for (const ScriptLink& link : script.links) {
      if (!index.scripts_numbered(link.target).empty()) {
        continue;
      }
      const std::string id = std::to_string(link.target);
      const std::string what(link.command->spelling);
      out.add(Warning::undefined_script, script.path, link.at, link.source,
              what + " の行き先のスクリプト " + id + " がありません。",
              what + " leads to script " + id + ", and no input is script " + id);
    }
  }
  for (const TableFacts& table : index.tables) {
    for (const TriggerEntry& trigger : table.triggers) {
      if (index.scripts_numbered(trigger.script_id).empty()) {
        const std::string id = std::to_string(trigger.script_id);
        out.add(Warning::undefined_script, table.path, trigger.at, trigger.source,
                "スクリプト " + id + " がありません。",
                "the table starts script " + id + ", and no input is script " + id);
      }
    }
  }
}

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

void unnumbered_names(const ScenarioIndex& index, CrossFile& out) {
  for (const ScriptFacts& script : index.scripts) {
    if (!begins_with_number(script.path)) {
      out.add(Warning::unnumbered_name, script.path, SourcePlace{1, 1, 0}, {},
              "ファイル名が番号で始まっていないため、0.dat にコンパイルされます。",
              "the file name does not begin with a number: the script compiles to 0.dat");
    }
  }
  for (const TableFacts& table : index.tables) {
    if (!begins_with_number(table.path)) {
      out.add(Warning::unnumbered_name, table.path, SourcePlace{1, 1, 0}, {},
              "ファイル名が番号で始まっていないため、area0.dat にコンパイルされます。",
              "the file name does not begin with a number: the table compiles to area0.dat");
    }
  }
}

void flags_never_set(const ScenarioIndex& index, CrossFile& out) {
  std::set<std::int32_t> set_somewhere;
  for (const ScriptFacts& script : index.scripts) {
    for (const FlagUse& use : script.flags) {
      if (use.sets) {
        set_somewhere.insert(use.flag);
      }
    }
  }
  for (const ScriptFacts& script : index.scripts) {
    std::set<std::int32_t> told;  // once a flag and file
    for (const FlagUse& use : script.flags) {
      if (use.sets || set_somewhere.contains(use.flag) || !told.insert(use.flag).second) {
        continue;
      }
      const std::string flag = std::to_string(use.flag);
      out.add(Warning::flag_never_set, script.path, use.at, use.source,
              "フラグ " + flag + " はどの入力でも設定されていません。",
              "flag " + flag + " is tested, and no input sets it");
    }
  }
}

void unreferenced_scripts(const ScenarioIndex& index, CrossFile& out) {
  std::set<std::int32_t> named;
  for (const ScriptFacts& script : index.scripts) {
    for (const ScriptLink& link : script.links) {
      named.insert(link.target);
    }
  }
  for (const TableFacts& table : index.tables) {
    for (const TriggerEntry& trigger : table.triggers) {
      named.insert(trigger.script_id);
    }
  }
  for (const ScriptFacts& script : index.scripts) {
    if (!named.contains(script.number & 0xFFFF)) {
      const std::string id = std::to_string(script.number);
      out.add(Warning::unreferenced, script.path, SourcePlace{1, 1, 0}, {},
              "スクリプト " + id + " はどこからも呼ばれません。",
              "no GOTO, SELECT answer or table row names script " + id);
    }
  }
}

// A script that something names but that no path from an entry point reaches hangs off a script
// nothing starts.
void unreachable_scripts(const ScenarioIndex& index, CrossFile& out) {
  const std::optional<std::set<std::int32_t>> reached = reachable_scripts(index);
  if (!reached.has_value()) {
    return;
  }
  std::set<std::int32_t> named;
  for (const ScriptFacts& script : index.scripts) {
    for (const ScriptLink& link : script.links) {
      named.insert(link.target);
    }
  }
  for (const ScriptFacts& script : index.scripts) {
    const std::int32_t number = script.number & 0xFFFF;
    if (named.contains(number) && !reached->contains(number)) {
      const std::string id = std::to_string(script.number);
      out.add(Warning::unreachable, script.path, SourcePlace{1, 1, 0}, {},
              "スクリプト " + id + " はどのエリアのスクリプト行からもたどり着けません。",
              "no path of GOTOs and answers from a table's script row reaches script " + id);
    }
  }
}

}  // namespace

std::optional<std::set<std::int32_t>> reachable_scripts(const ScenarioIndex& index) {
  std::vector<std::int32_t> pending;
  for (const TableFacts& table : index.tables) {
    for (const TriggerEntry& trigger : table.triggers) {
      pending.push_back(trigger.script_id);
    }
  }
  if (pending.empty()) {
    return std::nullopt;
  }
  std::set<std::int32_t> reached;
  while (!pending.empty()) {
    const std::int32_t number = pending.back();
    pending.pop_back();
    if (!reached.insert(number).second) {
      continue;
    }
    for (const ScriptFacts* script : index.scripts_numbered(number)) {
      for (const ScriptLink& link : script->links) {
        pending.push_back(link.target);
      }
    }
  }
  return reached;
}

std::vector<Diagnostic> cross_file_warnings(const ScenarioIndex& index, const CheckOptions& options) {
  CrossFile out(options);
  undefined_scripts(index, out);
  unnumbered_names(index, out);
  flags_never_set(index, out);
  unreferenced_scripts(index, out);
  unreachable_scripts(index, out);
  return out.take();
}
