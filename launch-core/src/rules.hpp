#pragma once

#include <span>

#include "version_json.hpp"

namespace launch_core {

// The feature flags a rule may test, by their rule feature names.
struct LaunchFeatures {
  bool is_demo_user = false;
  bool has_custom_resolution = false;
  bool has_quick_plays_support = false;
  bool is_quick_play_singleplayer = false;
  bool is_quick_play_multiplayer = false;
  bool is_quick_play_realms = false;
};

// Whether a library or conditional argument applies to this machine, always described to the
// rules as operating system "osx" on an architecture other than "x86". An empty list allows;
// otherwise the last rule that applies decides, and none applying disallows.
bool rules_allow(std::span<const Rule> rules, const LaunchFeatures& features);

}  // namespace launch_core
