#include "driver/driver.h"

int main(int argc, char** argv) {
  Diagnostics diag;
  return run_driver(argc, argv, diag);
}
