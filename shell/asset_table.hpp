#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// One page file compiled into the program: its path on the page's origin and its bytes as one
// complete brotli stream.
struct EmbeddedFile {
  std::string_view key;
  std::span<const std::uint8_t> compressed;
};

// The page files with the script hashes the security policy must allow when a document is served.
struct AssetTable {
  std::vector<EmbeddedFile> files;
  std::vector<std::string> global_script_hashes;  // every document, e.g. the injected bridge
  std::map<std::string, std::vector<std::string>, std::less<>> document_script_hashes;

  // Exact key lookup; the order of files carries no meaning.
  const EmbeddedFile* find(std::string_view key) const;
};

}  // namespace shell
