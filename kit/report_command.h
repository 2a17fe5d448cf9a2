#pragma once
// evkit report: the scenario under the paths as a static site to read in a browser.

#include <memory>

#include "kit/kit.h"

std::unique_ptr<KitCommand> make_report_command();
