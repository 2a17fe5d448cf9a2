#pragma once
// The language features of the server over the files of a workspace: diagnostics, hover, completion,
// signature help, definition, references, document symbols, rename of a flag or a script ID, formatting
// and the quick fixes of the findings. Each takes the request's parameters as the protocol gives them and
// answers with the protocol's result; a request that cannot be answered throws FeatureError.

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "kit/lsp_protocol.h"
#include "kit/lsp_workspace.h"
#include "kit/project_settings.h"

struct FeatureError : std::runtime_error {
  FeatureError(int code, const std::string& text) : std::runtime_error(text), code(code) {}
  int code;
};

// What every feature reads besides its parameters.
struct FeatureContext {
  Workspace& workspace;
  PositionEncoding encoding = PositionEncoding::utf16;
  Language language = Language::japanese;
  const ProjectSettings* project = nullptr;  // the workspace's evkit.toml, when there is one
  // What the check found in each open document's text as it is now (by uri); a document being checked
  // again has none.
  const std::map<std::string, std::vector<Diagnostic>>* findings = nullptr;
  // Whether the client renames files in a workspace edit (its resourceOperations hold "rename").
  bool renames_files = false;
  // Messages for the user that go out with the answer (window/showMessage), when the server takes them.
  std::vector<Json>* notices = nullptr;
  // The page of the codes' explanations that each diagnostic's code links to, or empty for no links.
  std::string_view codes_page = {};
};

// The diagnostics of the file from what its check found (kit/lsp_server.cpp checks each open document
// as evkit check checks its bytes), with an error at each character that CP932 cannot hold: the
// `diagnostics` of publishDiagnostics.
Json diagnostics_json(const FeatureContext& context, const WorkspaceFile& file,
                      const std::vector<Diagnostic>& found);

// The findings across the files of the workspace (as evkit check of its folder gives them), by path;
// none when the client named no folder.
std::map<std::string, std::vector<Diagnostic>> findings_across(Workspace& workspace,
                                                               const CheckOptions& options);

Json hover(const FeatureContext& context, const Json& params);
Json completion(const FeatureContext& context, const Json& params);
Json signature_help(const FeatureContext& context, const Json& params);
Json definition(const FeatureContext& context, const Json& params);
Json references(const FeatureContext& context, const Json& params);
Json document_symbols(const FeatureContext& context, const Json& params);
Json prepare_rename(const FeatureContext& context, const Json& params);
Json rename(const FeatureContext& context, const Json& params);
Json formatting(const FeatureContext& context, const Json& params);
// The quick fixes of the findings on the lines of the range: the edits their fixes give.
Json code_action(const FeatureContext& context, const Json& params);
