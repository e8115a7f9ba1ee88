#include "progress.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <variant>

namespace launcher {

namespace json = launch_core::json;
namespace install_event = launch_core::install_event;

namespace {

struct StageBand {
  std::string_view text;
  bool exact;  // the whole text, not only its start
  PercentBand band;
};

// Tried in order, the first match wins. Stages that carry a version or a list of what they
// download match by their start.
constexpr std::array<StageBand, 9> stage_bands{{
    {"Vérification des mises à jour", false, {0, 4}},
    {"Connexion à ton compte Microsoft", false, {4, 8}},
    {"Installation de Minecraft", false, {8, 52}},
    {"Préparation de Java", true, {52, 58}},
    {"Installation de Java", true, {58, 72}},
    {"Vérification des mods", false, {72, 80}},
    {"Téléchargement des mods", false, {80, 95}},
    {"Téléchargement des fichiers", false, {80, 95}},
    {"Démarrage du jeu", false, {95, 100}},
}};

void store_clamped(float& percent, float value) {
  if (!std::isnan(value)) percent = std::clamp(value, 0.0f, 100.0f);
}

}  // namespace

EventEmitter app_event_emitter(shell::AppHandle app) {
  return [app = std::move(app)](std::string event, std::string payload_json) {
    app.emit(std::move(event), std::move(payload_json));
  };
}

PercentBand stage_band(std::string_view stage) {
  for (const StageBand& entry : stage_bands) {
    if (entry.exact ? stage == entry.text : stage.starts_with(entry.text)) return entry.band;
  }
  return PercentBand{};
}

ProgressReporter::ProgressReporter(EventEmitter emitter, ProgressClock clock)
    : emitter_(std::move(emitter)), clock_(std::move(clock)) {
  // As if an event had just gone out a full throttle ago, so the first unforced one is not held.
  last_emit_.with([&](auto& last) { last = clock_() - progress_throttle; });
}

void ProgressReporter::set_stage(std::string_view stage) {
  stage_.with([&](std::string& current) { current = stage; });
  const PercentBand band = stage_band(stage);
  band_.with([&](PercentBand& current) { current = band; });
  percent_.with([&](float& percent) { store_clamped(percent, std::max(percent, band.low)); });
  emit_progress(make_progress_payload(std::string(stage), "", 0, 0, true), true);
}

void ProgressReporter::report_progress(std::string detail, std::uint64_t current, std::uint64_t total) {
  bool forced = false;
  if (total > 0) {
    forced = current >= total;
    const float ratio = static_cast<float>(current) / static_cast<float>(total);
    if (ratio > 0) raise_within_band(ratio);
  }
  emit_progress(make_progress_payload(current_stage_text(), std::move(detail), current, total, total == 0),
                forced);
}

void ProgressReporter::raise_within_band(float ratio) {
  percent_.with([&](float& percent) {
    const PercentBand band = band_.with([](const PercentBand& current) { return current; });
    // The product of two floats is exact as a double, so rounding it once gives the float
    // product; done this way no compiler can fuse it with the sum into one multiply-add, whose
    // single rounding would put a different last digit on the page.
    const float step = static_cast<float>(static_cast<double>(std::min(ratio, 1.0f)) *
                                          static_cast<double>(band.high - band.low));
    const float target = band.low + step;
    if (target > percent) store_clamped(percent, target);
  });
}

void ProgressReporter::emit_progress(ProgressPayload payload, bool forced) {
  const bool due = last_emit_.with([&](auto& last) {
    const auto now = clock_();
    if (!forced && now - last < progress_throttle) return false;
    last = now;
    return true;
  });
  if (!due) return;
  std::string text;
  json::write_compact(text, payload);
  emitter_(std::string(progress_event), std::move(text));
}

ProgressPayload ProgressReporter::make_progress_payload(std::string stage, std::string detail,
                                                        std::uint64_t current, std::uint64_t total,
                                                        bool indeterminate) const {
  return ProgressPayload{.stage = std::move(stage),
                         .detail = std::move(detail),
                         .current = current,
                         .total = total,
                         .indeterminate = indeterminate,
                         .global_percent = static_cast<double>(current_percent())};
}

std::string ProgressReporter::current_stage_text() const {
  return stage_.with([](const std::string& stage) { return stage; });
}

float ProgressReporter::current_percent() const {
  return percent_.with([](float percent) { return percent; });
}

void ProgressReporter::set_percent(float value) {
  percent_.with([&](float& percent) { store_clamped(percent, value); });
}

void handle_install_event(InstallProgress& context, launch_core::InstallEvent event) {
  if (auto* started = std::get_if<install_event::Started>(&event)) {
    context.reporter.report_progress(std::move(started->label), 0, 0);
    return;
  }
  ++context.files_verified;
  context.reporter.report_progress(fmt::format("{} fichiers vérifiés", context.files_verified), 0, 0);
}

launch_core::InstallCallback install_callback(InstallProgress& context) {
  return [&context](launch_core::InstallEvent event) { handle_install_event(context, std::move(event)); };
}

}  // namespace launcher
