#include "scenario/cross_file.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "check/warnings.h"
#include "scenario/flag_values.h"
#include "text/codec.h"

namespace {

class CrossFile {
 public:
  explicit CrossFile(const CheckOptions& options) : options_(options) {}

  // A warning at a place whose column is known, unless the settings or the line's own comment silence
  // it. The Japanese is a literal of this code (CP932).
  void add(Warning warning, const std::string& file, const SourcePlace& at, const std::string& source,
           const std::string& japanese, const std::string& english) {
    if (!reports(warning) || ignored_on_line(source, warning)) {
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

  // Whether the settings report the warning: a finding that takes work is worked out only then.
  bool reports(Warning warning) const { return options_.warnings.reports(warning); }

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

void unreferenced_scripts(const ScenarioIndex& index, const CheckOptions& options, CrossFile& out) {
  std::set<std::int32_t> named(options.entry_scripts.begin(), options.entry_scripts.end());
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

// The scripts that the entry points start (the tables' script rows and the project's entry scripts) and
// those their GOTOs and answers lead to, in turn: a script that something names but no such path
// reaches hangs off a script nothing starts. With no entry point, nothing is known to start the
// scenario, and nothing is told.
void unreachable_scripts(const ScenarioIndex& index, const CheckOptions& options, CrossFile& out) {
  const std::optional<std::set<std::int32_t>> reached = reachable_scripts(index, options.entry_scripts);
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
              "スクリプト " + id +
                  " はどの開始点（エリアのスクリプト行、evkit.toml の entry）からもたどり着けません。",
              "no path of GOTOs and answers from an entry point (a table's script row, evkit.toml's "
              "entry) reaches script " +
                  id);
    }
  }
}

// The values each flag can hold, from what every script sets it to.
FlagValues flag_values(const ScenarioIndex& index) {
  FlagValues values;
  for (const ScriptFacts& script : index.scripts) {
    for (const FlagUse& use : script.flags) {
      if (use.sets) {
        values.add({use.flag, use.value});
      }
    }
  }
  return values;
}

// "0, 1 and 5", or "0" alone.
std::string listed_values(const std::vector<std::int64_t>& values, std::string_view last_joint) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += (i == 0                   ? ""
             : i + 1 == values.size() ? std::string(last_joint)
                                      : std::string(", ")) +
            std::to_string(values[i]);
  }
  return text;
}

void conditions_never_holding(const ScenarioIndex& index, CrossFile& out) {
  if (!out.reports(Warning::condition_never_holds)) {
    return;
  }
  const FlagValues values = flag_values(index);
  for (const ScriptFacts& script : index.scripts) {
    for (const ConditionUse& condition : script.conditions) {
      const auto& [left, right] = condition.operands;
      if (values.can_hold(left, condition.comparison, right)) {
        continue;
      }
      std::string japanese;
      std::string english;
      std::set<std::int64_t> told;
      for (const ConditionOperand& operand : condition.operands) {
        if (operand.kind != OperandKind::flag || !told.insert(operand.value).second) {
          continue;
        }
        const std::vector<std::int64_t> can_be = *values.of_flag(static_cast<std::int32_t>(operand.value));
        const std::string flag = std::to_string(operand.value);
        japanese += "フラグ " + flag + " がとりうる値は " + listed_values(can_be, "、") + " だけです。";
        english += (english.empty() ? ": " : "; ") + std::string("flag ") + flag + " can only be " +
                   listed_values(can_be, " or ");
      }
      out.add(
          Warning::condition_never_holds, script.path, condition.at, condition.source,
          "この条件はどの実行でも成り立ちません。" + (japanese.empty() ? "数値どうしの比較です。" : japanese),
          "this condition holds in no run" + (english.empty() ? ": it compares two numbers" : english));
    }
  }
}

void flags_never_tested(const ScenarioIndex& index, CrossFile& out) {
  if (!out.reports(Warning::flag_never_tested)) {
    return;
  }
  std::set<std::int32_t> set;
  std::set<std::int32_t> read;
  for (const ScriptFacts& script : index.scripts) {
    for (const FlagUse& use : script.flags) {
      (use.sets ? set : read).insert(use.flag);
    }
  }
  const std::vector<std::int32_t> unread = flags_never_read(set, read);
  for (const ScriptFacts& script : index.scripts) {
    std::set<std::int32_t> told;  // once a flag and file
    for (const FlagUse& use : script.flags) {
      if (!use.sets || !std::binary_search(unread.begin(), unread.end(), use.flag) ||
          !told.insert(use.flag).second) {
        continue;
      }
      const std::string flag = std::to_string(use.flag);
      out.add(Warning::flag_never_tested, script.path, use.at, use.source,
              "フラグ " + flag + " を設定していますが、どの入力でも条件にもフラグ計算にも使われていません。",
              "flag " + flag + " is set, and no input tests it or reads it into another flag");
    }
  }
}

}  // namespace

std::optional<std::set<std::int32_t>> reachable_scripts(const ScenarioIndex& index,
                                                        const std::vector<std::int32_t>& entries) {
  std::vector<std::int32_t> pending(entries.begin(), entries.end());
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
  unreferenced_scripts(index, options, out);
  unreachable_scripts(index, options, out);
  conditions_never_holding(index, out);
  flags_never_tested(index, out);
  return out.take();
}
