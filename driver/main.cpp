/*
 * Installs the interrupt handlers before the driver opens any file.
 */
#include "driver/driver.h"
#include "driver/interrupt.h"

int main(int argc, char** argv) {
  install_interrupt_handlers();
  Diagnostics diag;
  return run_driver(argc, argv, diag);
}
