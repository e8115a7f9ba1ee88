/*
 * Defines the do-nothing install callback, which drops every event it gets.
 */
#include "io/install_event.hpp"

namespace launch_core {

void ignore_install_event(InstallEvent) {}

}  // namespace launch_core
