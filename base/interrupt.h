#pragma once
// What an interrupted run leaves behind. The system ends a process that is interrupted (SIGINT,
// SIGTERM, SIGHUP; Ctrl-C, Ctrl-Break or a closed console on Windows) wherever it stands, also in the
// middle of writing an output; the temporary files that stand at that moment are removed first. A file
// size limit (SIGXFSZ) does not end the process: the write fails and the run stops with its message.
//
// The handlers can only reach the temporaries through the process, so this is the one record of them
// that the process keeps: a fixed number of slots, each holding one path while its file stands.

#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

// Installs the handlers. The entry point calls it once; a signal that was ignored when the process
// started (as under nohup) stays ignored.
void install_interrupt_handlers();

// Records the path of a temporary file that stands from now on; returns its slot, or -1 when every slot
// is taken (the file then stays after an interrupt, as after any other sudden end).
int watch_temporary(const std::string& path);

// The file of the slot is gone or has become the output: an interrupt leaves it alone. -1 is no slot.
void unwatch_temporary(int slot);

// While it lives, an interrupt waits (POSIX: the signals are blocked), so that a temporary is watched
// from the moment it is created. On Windows the handler runs on a thread of its own, and the time
// between creating and watching is all that is left open.
struct InterruptsHeld {
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

#ifndef _WIN32
  sigset_t previous;
#endif
};
