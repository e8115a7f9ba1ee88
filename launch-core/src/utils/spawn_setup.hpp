#pragma once

#include <spawn.h>

namespace launch_core {

// The file actions and attributes of one posix_spawn, set up so that the child starts clean: no
// signal blocked and SIGPIPE at its default. Children are started from worker threads, whose
// pools block every signal, and both a mask and an ignored disposition survive exec; a game or an
// installer started with SIGTERM blocked could not be stopped normally.
class SpawnSetup {
 public:
  // `extra_flags` are further POSIX_SPAWN_* flags, for attributes the caller then sets.
  explicit SpawnSetup(short extra_flags = 0);
  ~SpawnSetup();
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The first error of the set-up as an errno value, 0 when it is ready.
  int error() const { return error_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool actions_ready_ = false;
  bool attributes_ready_ = false;
  int error_ = 0;
};

}  // namespace launch_core
