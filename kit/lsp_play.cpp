/*
 * Runs the player for the editor's play command. The parameters pick a workspace script to start
 * from, and the presets, the cast, the given answers and the workspace's files go into one run,
 * whose events are returned as JSON and as text. Bad input leaves as an exception, which the
 * caller turns into an error reply.
 */
#include "kit/lsp_play.h"

#include "base/numbers.h"
#include "kit/project_settings.h"
#include "play/transcript.h"

Json execute_command(const FeatureContext& context, const Json& params) {
  if (params.value("command", std::string()) != kPlayCommand) {
    throw FeatureError(rpc_error::kInvalidParams, "the only command is " + std::string(kPlayCommand));
  }
  // A missing member or an empty argument list throws a JSON exception here, which the server
  // answers as invalid parameters.
  const Json& arguments = params.at("arguments").at(0);
  const WorkspaceFile* file = context.workspace.current(arguments.at("uri").get<std::string>());
  if (file == nullptr || file->table) {
    throw FeatureError(rpc_error::kInvalidParams, "the document is no script of the workspace");
  }
  PlaySettings settings{.start = shown_file_name_number(file->path)};
  for (const Json& text : arguments.value("set", Json::array())) {
    // The first preset that cannot be applied ends the command before anything is played.
    if (const std::optional<std::string> fault = apply_setting(text.get<std::string>(), settings)) {
      throw FeatureError(rpc_error::kInvalidParams, *fault);
    }
  }
  std::vector<ScenarioInput> inputs;
  for (const auto& [path, known] : context.workspace.files()) {
    inputs.push_back({path, known.table ? InputKind::table : InputKind::script});
  }
  // The lambda refers to the context, so the scenario must not outlive this call; a path the
  // workspace does not know gives nothing.
  PlayScenario scenario(inputs, [&](const std::string& path) -> std::optional<std::string> {
    const auto found = context.workspace.files().find(path);
    return found == context.workspace.files().end() ? std::nullopt : std::optional(found->second.cp932);
  });
  CastTable cast;
  // The cast table is looked for beside the script: "/ev/12.txt" gives "/ev/", and a path without
  // a slash gives an empty folder, since npos + 1 wraps to 0.
  project_cast_table({file->path.substr(0, file->path.find_last_of('/') + 1)}, cast);
  ListChooser chooser(arguments.value("answers", std::vector<std::int64_t>()));
  KeptEvents kept;
  play(scenario, settings, cast, chooser, kept);
  Json events = Json::array();
  std::string text;
  for (const PlayEvent& event : kept.events) {
    events.push_back(Json::parse(event_json(event)));
    text += event_text(event, cast);
  }
  return {{"events", events}, {"text", text}};
}
