#pragma once

#include <fmt/format.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/fixtures.hpp"

namespace launcher {

// What the killable worker asked of the disk: its renames and its flushes (of a file, or of a whole
// file system), one system call a line, each descriptor shown with the path of what it is open on
// ("fsync(5</data/x.tmp>) = 0").
struct WorkerTrace {
  // Why strace could not watch the worker here; the test is then skipped.
  std::optional<std::string> unavailable;
  int exit_status = -1;
  // What strace and the worker wrote on their standard error.
  std::string complaints;
  std::string text;
  std::vector<std::string> lines;
};

// Runs the killable worker on `args` under strace, its trace and complaints kept in `scratch`.
inline WorkerTrace trace_worker(const std::filesystem::path& scratch, const std::vector<std::string>& args) {
  const auto trace = scratch / "trace.log";
  const auto complaints = scratch / "strace.err";
  std::string quoted;
  for (const auto& arg : args) quoted += fmt::format(" '{}'", arg);
  // LeakSanitizer cannot run in a traced process.
  const int status = std::system(
      fmt::format("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -y -s 4096 -o '{}' "
                  "-e trace=rename,renameat,renameat2,fsync,fdatasync,syncfs,sync '{}'{} 2> '{}'",
                  trace.native(), THORNVALE_KILLABLE_WORKER, quoted, complaints.native())
          .c_str());
  WorkerTrace result;
  result.exit_status = WEXITSTATUS(status);
  result.complaints = ::testing::read_file(complaints);
  if (result.exit_status == 127) result.unavailable = "strace is missing (scripts/setup installs it)";
  if (result.complaints.find("ptrace") != std::string::npos) {
    result.unavailable = "strace may not trace here: " + result.complaints;
  }
  if (std::filesystem::exists(trace)) result.text = ::testing::read_file(trace);
  std::istringstream in(result.text);
  for (std::string line; std::getline(in, line);) result.lines.push_back(line);
  return result;
}

// The first of the lines from `from` on that holds every one of `parts`.
inline std::optional<std::size_t> line_holding(const std::vector<std::string>& lines, std::size_t from,
                                               const std::vector<std::string>& parts) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (std::ranges::all_of(parts,
                            [&](const auto& part) { return lines[i].find(part) != std::string::npos; }))
      return i;
  }
  return std::nullopt;
}

// How the file that a rename took to its destination reached the disk.
struct Placement {
  std::size_t rename = 0;  // the rename's line
  // The temporary file, before its rename.
  bool file_flushed = false;
  // The folder, after the rename.
  bool folder_flushed = false;
};

// The placement of `destination` in the trace, none when no rename took a file there.
inline std::optional<Placement> placement(const WorkerTrace& trace,
                                          const std::filesystem::path& destination) {
  const auto renamed =
      line_holding(trace.lines, 0, {"rename", fmt::format("\"{}\"", destination.native()), "= 0"});
  if (!renamed) return std::nullopt;
  // Its first quoted path.
  const std::string& line = trace.lines[*renamed];
  const auto open = line.find('"');
  const auto temporary = line.substr(open + 1, line.find('"', open + 1) - open - 1);
  const auto file_flush = line_holding(trace.lines, 0, {"fsync(", fmt::format("<{}>)", temporary), "= 0"});
  const auto folder_flush = line_holding(
      trace.lines, *renamed, {"fsync(", fmt::format("<{}>)", destination.parent_path().native()), "= 0"});
  return Placement{*renamed, file_flush && *file_flush < *renamed, folder_flush.has_value()};
}

}  // namespace launcher
