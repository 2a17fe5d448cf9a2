#include "kit/terminal.h"

#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

TerminalSetup::TerminalSetup() {
#ifdef _WIN32
  out_is_terminal = _isatty(_fileno(stdout)) != 0;
  const LANGID language = GetUserDefaultUILanguage();
  locale = PRIMARYLANGID(language) == LANG_JAPANESE ? "ja" : "en";
#else
  out_is_terminal = ::isatty(STDOUT_FILENO) != 0;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
#endif
}

TerminalSetup::~TerminalSetup() = default;
