#pragma once

#include "version_json.hpp"

namespace launch_core {

// A child version (a loader profile, say) folded into the version it inherits from: the child's
// values where it has them, the parent's otherwise; whole records (asset index, Java version) are
// never mixed; maps are joined with the child's entry winning; libraries and both argument lists
// are the parent's followed by the child's. Without a jar of either, the jar is the parent the
// child names. The result keeps an inheritsFrom.
VersionJson merge_inherited_version(VersionJson parent, const VersionJson& child);

}  // namespace launch_core
