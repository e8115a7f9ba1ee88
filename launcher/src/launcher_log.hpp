#pragma once

#include <filesystem>
#include <string_view>

namespace launcher {

// <data>/instance/logs
std::filesystem::path logs_dir(const std::filesystem::path& data_dir);

// Appends "[<unix seconds>] <message>\n" to launcher.log in logs_dir, first removing a file that
// has grown past 512 KiB. Control characters of the message are written as "\n", "\r", "\t" or
// "\xNN", so that every message stays one line. Logging must never change the outcome of a play
// run, so every failure is swallowed.
void append_launcher_log(const std::filesystem::path& data_dir, std::string_view message) noexcept;

}  // namespace launcher
