#include "download/sync.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "app_http_client.hpp"
#include "download/stray_mods.hpp"
#include "download/verified_download.hpp"
#include "io/hash.hpp"
#include "io/leftover_temporaries.hpp"
#include "launcher_log.hpp"
#include "manifest/path.hpp"
#include "service_endpoints.hpp"
#include "text/lower_case.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// A manifest entry that has to be downloaded.
struct SyncItem {
  std::string path;
  std::string url;
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;
  fs::path target;
  bool from_files = false;
  launch_core::Flush flush = launch_core::Flush::Yes;
};

struct SyncPlan {
  std::map<std::string, std::string> managed_files;
  std::vector<SyncItem> downloads;
  std::size_t unchanged = 0;
};

// What is recorded for an existing file that may stay as it is, or nothing when it has to be
// downloaded.
AppResult<std::optional<std::string>> kept_value(const RemoteFile& entry, const fs::path& target) {
  std::error_code ec;
  if (!fs::is_regular_file(target, ec)) return std::nullopt;
  if (entry.overwrite == OverwritePolicy::IfMissing) return std::optional<std::string>("");
  if (entry.sha1) {
    auto digest = launch_core::sha1_file(target);
    // sha1_file fails only with Io.
    if (!digest) return app_fail(std::get<launch_core::core_error::Io>(digest.error()).source);
    if (same_hex_digest(*entry.sha1, *digest)) return std::optional<std::string>(std::move(*digest));
    return std::nullopt;
  }
  if (entry.size) {
    const auto size = fs::file_size(target, ec);
    if (ec) return app_fail(ec);
    if (size == *entry.size) return std::optional<std::string>("");
    return std::nullopt;
  }
  return std::optional<std::string>("");
}

// Only a file that the next sync hashes again (kept_value) may stay unflushed: a power cut that
// empties it makes it fail there and come again. Any other is kept on its size alone, or whatever it
// holds.
launch_core::Flush flush_after_download(const RemoteFile& entry) {
  const bool hashed_again = entry.sha1 && entry.overwrite != OverwritePolicy::IfMissing;
  return hashed_again ? launch_core::Flush::No : launch_core::Flush::Yes;
}

AppResult<void> plan_entry(const RemoteFile& entry, bool from_files, const fs::path& game_dir,
                           SyncPlan& plan) {
  if (auto checked = check_manifest_path(entry.path); !checked) return checked;
  auto target = game_dir / entry.path;
  if (!lies_inside(game_dir, target)) {
    return app_fail(app_error::Manifest{fmt::format("chemin hors du dossier de jeu : {}", entry.path)});
  }
  auto kept = kept_value(entry, target);
  if (!kept) return app_fail(std::move(kept.error()));
  if (*kept) {
    plan.managed_files[entry.path] = std::move(**kept);
    ++plan.unchanged;
  } else {
    plan.downloads.push_back({entry.path, remote_url(entry), entry.sha1, entry.size, std::move(target),
                              from_files, flush_after_download(entry)});
  }
  return {};
}

// Looks at every entry, mods first, before anything is fetched, so that one bad path stops the
// run before it changes anything.
AppResult<SyncPlan> plan_sync(const Manifest& manifest, const fs::path& game_dir) {
  SyncPlan plan;
  for (const auto& entry : manifest.mods) {
    if (auto planned = plan_entry(entry, false, game_dir, plan); !planned) return app_fail(planned.error());
  }
  for (const auto& entry : manifest.files) {
    if (auto planned = plan_entry(entry, true, game_dir, plan); !planned) return app_fail(planned.error());
  }
  return plan;
}

std::string_view download_stage(const std::vector<SyncItem>& downloads) {
  const auto from_files = std::ranges::count_if(downloads, &SyncItem::from_files);
  if (from_files == 0) return "Téléchargement des mods";
  if (static_cast<std::size_t>(from_files) == downloads.size()) return "Téléchargement des fichiers";
  return "Téléchargement des mods et fichiers";
}

AppResult<void> download_planned(SyncPlan& plan, ProgressReporter& reporter) {
  auto client = app_http_client();
  if (!client) return app_fail(std::move(client.error()));
  reporter.set_stage(download_stage(plan.downloads));
  std::set<fs::path> directories;
  for (const auto& item : plan.downloads) directories.insert(item.target.parent_path());
  // What a sync killed mid-download left goes here too, before this one writes its own files there,
  // not only at the next start (remove_leftover_files).
  for (const auto& directory : directories) {
    launch_core::remove_leftover_temporaries(directory, launch_core::SweepDepth::Directory);
  }
  const std::uint64_t count = plan.downloads.size();
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto& item = plan.downloads[i];
    auto digest = download_verified(*client,
                                    {.url = item.url,
                                     .destination = item.target,
                                     .name = file_name_text(item.path),
                                     .expected_sha1 = item.sha1,
                                     .expected_size = item.size,
                                     .flush = item.flush,
                                     .index = i,
                                     .count = count},
                                    reporter);
    if (!digest) return app_fail(std::move(digest.error()));
    plan.managed_files[item.path] = std::move(*digest);
    reporter.report_progress("", i + 1, count);
  }
  return {};
}

// A file of the manifest's `files` placed directly in the mods directory would otherwise be taken
// for a stray mod and removed right after it was put there. The directory's name is compared in
// lower case, as a case-insensitive file system would: at worst a name is protected needlessly.
bool lies_in_mods_dir(std::string_view path) {
  auto components = path_components(path);
  if (!components.empty() && components.front().kind == PathComponent::Kind::Current) {
    components.erase(components.begin());
  }
  return components.size() == 2 && lower_case(components.front().name) == "mods";
}

std::set<std::string> protected_mod_names(const Manifest& manifest) {
  auto names = collect_mod_names(manifest.mods);
  for (const auto& entry : manifest.files) {
    if (lies_in_mods_dir(entry.path)) names.insert(lower_case(file_name_text(entry.path)));
  }
  return names;
}

}  // namespace

std::string remote_url(const RemoteFile& entry) {
  if (entry.url && !entry.url->empty()) return *entry.url;
  std::string_view path = entry.path;
  while (path.starts_with('/')) path.remove_prefix(1);
  return fmt::format("{}/static/selbor-launcher/{}", launch_core::service_endpoints().distribution, path);
}

AppResult<void> sync_game_files(const Manifest& manifest, RunInstallState& state, const fs::path& data_dir,
                                ProgressReporter& reporter) {
  reporter.set_stage("Vérification des mods");
  const auto mods = mods_dir(data_dir);
  std::error_code ec;
  fs::create_directories(mods, ec);
  if (ec) return app_fail(ec);

  auto plan = plan_sync(manifest, data_dir / "instance");
  if (!plan) return app_fail(std::move(plan.error()));
  if (!plan->downloads.empty()) {
    if (auto done = download_planned(*plan, reporter); !done) return done;
  }

  auto removed = remove_stray_mods(mods, protected_mod_names(manifest));
  if (!removed) return app_fail(std::move(removed.error()));

  state.value.managedFiles = std::move(plan->managed_files);
  if (auto saved = state.save(); !saved) return saved;
  append_launcher_log(data_dir,
                      fmt::format("synchronisation : {} téléchargé(s), {} supprimé(s), {} inchangé(s)",
                                  plan->downloads.size(), *removed, plan->unchanged));
  return {};
}

}  // namespace launcher
