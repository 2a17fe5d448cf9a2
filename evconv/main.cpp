/*
 * Runs the driver on stdout and stdin, with stops handled by stop_run.
 */
#include "base/interrupt.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  install_interrupt_handlers();
  StreamConsole console(stdout, stdin);
  ToolStopSink sink;
  Diagnostics diag(console, sink);
  return run_driver(argc, argv, diag);
}
