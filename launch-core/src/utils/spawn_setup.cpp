/*
 * Initialises a spawn's file actions and attributes, then sets an empty signal mask and SIGPIPE's
 * default disposition on the attributes, keeping the first errno any step returns.
 */
#include "utils/spawn_setup.hpp"

#include <csignal>
#include <initializer_list>

namespace launch_core {

SpawnSetup::SpawnSetup(short extra_flags) {
  error_ = ::posix_spawn_file_actions_init(&actions_);
  // Each ready flag records one successful init, so the destructor frees only what was
  // initialised.
  actions_ready_ = error_ == 0;
  if (error_ == 0) error_ = ::posix_spawnattr_init(&attributes_);
  attributes_ready_ = actions_ready_ && error_ == 0;
  if (error_ != 0) return;
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  const short flags = static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extra_flags);
  // All three setters run as the list is built; the loop keeps only the first nonzero result.
  for (const int error : {::posix_spawnattr_setsigmask(&attributes_, &none),
                          ::posix_spawnattr_setsigdefault(&attributes_, &defaults),
                          ::posix_spawnattr_setflags(&attributes_, flags)}) {
    if (error_ == 0) error_ = error;
  }
}

SpawnSetup::~SpawnSetup() {
  if (attributes_ready_) ::posix_spawnattr_destroy(&attributes_);
  if (actions_ready_) ::posix_spawn_file_actions_destroy(&actions_);
}

}  // namespace launch_core
