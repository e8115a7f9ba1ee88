// A separate program that installs one Java runtime, so that a test can kill a real installer in
// the middle of its work. Usage: install_runtime_child DATA_DIR COMPONENT. Exit 0 when installed.
#include <string>

#include "java/runtime.hpp"
#include "progress.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  launcher::ProgressReporter reporter([](std::string, std::string) {});
  return launcher::install_java_runtime(argv[1], argv[2], reporter) ? 0 : 1;
}
