/*
 * Turns a request path into a PageResponse: the asset is looked up, brotli-decoded and typed by
 * its extension, and HTML gets the application's content security policy with the table's script
 * hashes added. A missing key gives 404 and an undecodable file 500, both as plain text.
 */
#include "shell/page_response.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <array>
#include <memory>
#include <utility>

namespace shell {
namespace {

constexpr std::string_view kHtml = "text/html";

// Strips spaces and tabs at both ends; an all-blank input gives an empty view, which
// split_directives then drops.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Empty pieces are skipped, so "a; ;b;" yields just "a" and "b".
std::vector<std::string_view> split_directives(std::string_view policy) {
  std::vector<std::string_view> directives;
  while (!policy.empty()) {
    const auto semicolon = policy.find(';');
    if (const auto d = trim(policy.substr(0, semicolon)); !d.empty()) directives.push_back(d);
    if (semicolon == std::string_view::npos) break;
    policy.remove_prefix(semicolon + 1);
  }
  return directives;
}

std::string_view directive_name(std::string_view directive) {
  return directive.substr(0, directive.find(' '));
}

PageResponse plain_text(int status, std::string reason, std::string_view text) {
  PageResponse response;
  response.status = status;
  response.reason = std::move(reason);
  response.content_type = "text/plain";
  response.body.assign(text.begin(), text.end());
  return response;
}

}  // namespace

std::string_view media_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> types = {{
      {".html", kHtml},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".png", "image/png"},
  }};
  // Only the path's end is compared and the first match wins; any other extension, or none, is
  // served as octet-stream.
  for (const auto& [extension, type] : types)
    if (path.ends_with(extension)) return type;
  return "application/octet-stream";
}

std::string document_policy(std::string_view policy, const AssetTable& assets, std::string_view key) {
  std::vector<std::string> hashes = assets.global_script_hashes;
  if (const auto it = assets.document_script_hashes.find(key); it != assets.document_script_hashes.end())
    hashes.insert(hashes.end(), it->second.begin(), it->second.end());
  const auto directives = split_directives(policy);
  std::string out;
  std::string_view default_sources;
  bool has_script_src = false;
  for (const auto directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive;
    if (directive_name(directive) == "script-src") {
      has_script_src = true;
      // Hashes go after the directive's own sources, so an existing script-src keeps what it
      // allowed and gains the hashes.
      for (const auto& hash : hashes) out += " " + hash;
    }
    if (directive_name(directive) == "default-src")
      default_sources = directive.substr(directive_name(directive).size());
  }
  // Without default-src every script is allowed already; adding a script-src would only restrict.
  if (!has_script_src && !default_sources.empty() && !hashes.empty()) {
    // With policy "default-src 'self'; img-src data:" and one hash H, the loop copies both
    // directives and keeps " 'self'" with its leading space, so this appends "; script-src 'self'
    // H".
    out += fmt::format("; script-src{}", default_sources);
    for (const auto& hash : hashes) out += " " + hash;
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> brotli_decode(
    std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::unexpected(std::string("cannot create a brotli decoder"));
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 64 * 1024> buffer;
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  while (true) {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out,
                                                      &next_out, nullptr);
    // Bytes written by this call are appended before the result is checked, so the last chunk is
    // kept when decoding finishes.
    out.insert(out.end(), buffer.data(), next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // A complete stream with input left over means the file holds more after the stream's end.
      if (available_in != 0) return std::unexpected(std::string("trailing bytes after the brotli stream"));
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_ERROR)
      return std::unexpected(std::string(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get()))));
    // All input was consumed without reaching the stream's end, so the file was cut short.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
      return std::unexpected(std::string("truncated brotli stream"));
  }
}

PageResponse respond(const AssetTable& assets, std::string_view policy, std::string_view path) {
  const auto* file = assets.find(path);
  if (!file) return plain_text(404, "Not Found", "not found");
  auto body = brotli_decode(file->compressed);
  if (!body)
    return plain_text(500, "Internal Server Error",
                      fmt::format("corrupt page file {}: {}", path, body.error()));
  PageResponse response;
  response.content_type = media_type_for(path);
  response.body = std::move(*body);
  // Only documents served as text/html carry a policy; scripts and other files leave
  // security_policy empty.
  if (response.content_type == kHtml) response.security_policy = document_policy(policy, assets, path);
  return response;
}

}  // namespace shell
