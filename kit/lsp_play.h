#pragma once
// The language server's command "evkit.play" (workspace/executeCommand): the player run from the script
// of the document at the cursor over the workspace's files as the editor holds them, with the answers
// and presets the editor gives.
//
//   {"command": "evkit.play", "arguments": [{"uri": "file:///ev/12.txt", "answers": [1, 2],
//                                            "set": ["FLAG(10)=1"]}]}
//
// answers with {"events": [the JSON events], "text": the transcript as text}.

#include "kit/lsp_features.h"

inline constexpr const char* kPlayCommand = "evkit.play";

Json execute_command(const FeatureContext& context, const Json& params);
