/*
 * Declares the record types of a game version's document and binds each one to the generic json
 * layer. A Record lists a type's keys with the member each fills, an Enum pairs enumerators with
 * their texts, and an Untagged marks a variant whose JSON carries no tag. parse_version_json and
 * write_version_json work only through these descriptions, so a member added to a struct must also
 * be added to its Record's fields. Records nest: VersionJson's fields name AssetIndex, Library,
 * Arguments and others, whose descriptions below are used in turn.
 */
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "json/json.hpp"

namespace launch_core {

// A game version's document, as Mojang and the loader services publish it and as the launcher
// keeps it in versions/<id>/<id>.json. Member names are the JSON keys; every record is read and
// written through its json::Record description below.

struct AssetIndex {
  // Also names the index's own file: in the asset index test, id "5" becomes
  // assets/indexes/5.json.
  std::string id;
  std::string sha1;
  // The index file's byte count, which becomes its download task's expected size (120 in the asset
  // index test).
  std::uint64_t size = 0;
  std::uint64_t totalSize = 0;
  std::string url;
  bool operator==(const AssetIndex&) const = default;
};

// One value of VersionJson::downloads; version_tasks copies the "client" entry's sha1, url and
// size into the client jar's task.
struct DownloadInfo {
  std::string sha1;
  std::uint64_t size = 0;
  std::string url;
  bool operator==(const DownloadInfo&) const = default;
};

struct JavaVersion {
  std::string component;
  std::int32_t majorVersion = 0;
  bool operator==(const JavaVersion&) const = default;
};

// Appears in JSON as "allow" or "disallow" through Enum<RuleAction>; Allow is also a Rule's
// default when one is built in code.
enum class RuleAction { Allow, Disallow };

// Each key may be absent on its own; absence is nullopt and not an empty text, so the two can be
// told apart.
struct RuleOs {
  std::optional<std::string> name;
  std::optional<std::string> arch;
  std::optional<std::string> version;
  bool operator==(const RuleOs&) const = default;
};

struct Rule {
  RuleAction action = RuleAction::Allow;
  std::optional<RuleOs> os;
  // Optional around the map, so an absent features key (nullopt) differs from an empty object (an
  // empty map).
  std::optional<std::unordered_map<std::string, bool>> features;
  bool operator==(const Rule&) const = default;
};

struct LibraryArtifact {
  std::string path;
  std::string url;
  std::string sha1;
  std::uint64_t size = 0;
  bool operator==(const LibraryArtifact&) const = default;
};

struct LibraryDownloads {
  std::optional<LibraryArtifact> artifact;
  // Not an optional and declared defaulted, so an absent key and an empty object both leave the
  // map empty.
  std::unordered_map<std::string, LibraryArtifact> classifiers;
  bool operator==(const LibraryDownloads&) const = default;
};

struct Library {
  std::string name;
  std::optional<std::string> url;
  // Defaulted, so a library without rules has an empty vector, which version_tasks passes to
  // rules_allow like any other.
  std::vector<Rule> rules;
  std::optional<LibraryDownloads> downloads;
  std::optional<std::unordered_map<std::string, std::string>> natives;
  std::optional<std::unordered_map<std::string, std::vector<std::string>>> extract;
  bool operator==(const Library&) const = default;
};

// The argument texts of a ruled argument: one text, or several in order (a one-element list
// stays a list).
struct StringOrVec : std::variant<std::string, std::vector<std::string>> {
  using One = std::string;
  using Many = std::vector<std::string>;
  using variant::variant;
  // Compares as the underlying variant, with the same alternative and equal contents required, so
  // "x" and ["x"] are unequal.
  bool operator==(const StringOrVec&) const = default;
};

struct RuledArgument {
  std::vector<Rule> rules;
  StringOrVec value;
  bool operator==(const RuledArgument&) const = default;
};

// One entry of an argument list: a plain text, or texts that apply when their rules allow.
struct ArgumentValue : std::variant<std::string, RuledArgument> {
  using Plain = std::string;
  using Ruled = RuledArgument;
  using variant::variant;
  // Compares as the underlying variant: a plain text never equals a ruled argument, even when they
  // hold the same text.
  bool operator==(const ArgumentValue&) const = default;
};

struct Arguments {
  // Kept in document order, since the texts are argument lists.
  std::vector<ArgumentValue> game;
  std::vector<ArgumentValue> jvm;
  bool operator==(const Arguments&) const = default;
};

struct LoggingFile {
  std::string id;
  std::string sha1;
  std::uint64_t size = 0;
  std::string url;
  bool operator==(const LoggingFile&) const = default;
};

struct LoggingConfig {
  std::string argument;
  LoggingFile file;
  std::string type;
  bool operator==(const LoggingConfig&) const = default;
};

// The scalar keys are all optional and the containers keep their empty defaults, so a document may
// carry as little as an inheritsFrom.
struct VersionJson {
  // Optional here but needed later: version_directory refuses a version without it with
  // MissingField, and client_task names the jar after it when jar is absent.
  std::optional<std::string> id;
  std::optional<std::string> inheritsFrom;
  std::optional<std::string> type;
  std::optional<std::string> mainClass;
  std::optional<std::int32_t> minimumLauncherVersion;
  std::optional<std::string> assets;
  std::optional<AssetIndex> assetIndex;
  // Keyed by download name, such as "client".
  std::unordered_map<std::string, DownloadInfo> downloads;
  std::vector<Library> libraries;
  Arguments arguments;
  std::optional<std::string> minecraftArguments;
  std::optional<JavaVersion> javaVersion;
  std::unordered_map<std::string, LoggingConfig> logging;
  // When set, it names the client jar's folder and file in place of id: jar "1.21" gives
  // versions/1.21/1.21.jar.
  std::optional<std::string> jar;
  std::optional<std::string> releaseTime;
  std::optional<std::string> time;
  std::optional<std::int32_t> complianceLevel;
  bool operator==(const VersionJson&) const = default;
};

// Reads one version document (UTF-8 JSON).
std::expected<VersionJson, json::JsonError> parse_version_json(std::string_view bytes);

// Appends the version's pretty text to `out`: every key of every record, absent values as null.
void write_version_json(const VersionJson& version, std::string& out);

}  // namespace launch_core

namespace launch_core::json {

template <>
struct Record<AssetIndex> {
  static constexpr std::string_view name = "AssetIndex";
  static constexpr auto fields = std::tuple{
      required("id", &AssetIndex::id),     required("sha1", &AssetIndex::sha1),
      required("size", &AssetIndex::size), required("totalSize", &AssetIndex::totalSize),
      required("url", &AssetIndex::url),
  };
};

template <>
struct Record<DownloadInfo> {
  static constexpr std::string_view name = "DownloadInfo";
  static constexpr auto fields = std::tuple{
      required("sha1", &DownloadInfo::sha1),
      required("size", &DownloadInfo::size),
      required("url", &DownloadInfo::url),
  };
};

template <>
struct Record<JavaVersion> {
  static constexpr std::string_view name = "JavaVersion";
  static constexpr auto fields = std::tuple{
      required("component", &JavaVersion::component),
      required("majorVersion", &JavaVersion::majorVersion),
  };
};

template <>
struct Enum<RuleAction> {
  static constexpr std::string_view name = "RuleAction";
  // The array's size is fixed at 2 and must match RuleAction's enumerators; each text is the exact
  // JSON spelling.
  static constexpr std::array<std::pair<RuleAction, std::string_view>, 2> values = {{
      {RuleAction::Allow, "allow"},
      {RuleAction::Disallow, "disallow"},
  }};
};

template <>
struct Record<RuleOs> {
  static constexpr std::string_view name = "RuleOs";
  static constexpr auto fields = std::tuple{
      optional("name", &RuleOs::name),
      optional("arch", &RuleOs::arch),
      optional("version", &RuleOs::version),
  };
};

template <>
struct Record<Rule> {
  static constexpr std::string_view name = "Rule";
  static constexpr auto fields = std::tuple{
      required("action", &Rule::action),
      optional("os", &Rule::os),
      optional("features", &Rule::features),
  };
};

template <>
struct Record<LibraryArtifact> {
  static constexpr std::string_view name = "LibraryArtifact";
  static constexpr auto fields = std::tuple{
      required("path", &LibraryArtifact::path),
      required("url", &LibraryArtifact::url),
      required("sha1", &LibraryArtifact::sha1),
      required("size", &LibraryArtifact::size),
  };
};

template <>
struct Record<LibraryDownloads> {
  static constexpr std::string_view name = "LibraryDownloads";
  static constexpr auto fields = std::tuple{
      optional("artifact", &LibraryDownloads::artifact),
      defaulted("classifiers", &LibraryDownloads::classifiers),
  };
};

template <>
struct Record<Library> {
  static constexpr std::string_view name = "Library";
  static constexpr auto fields = std::tuple{
      required("name", &Library::name),       optional("url", &Library::url),
      defaulted("rules", &Library::rules),    optional("downloads", &Library::downloads),
      optional("natives", &Library::natives), optional("extract", &Library::extract),
  };
};

// Lists no fields: the two alternatives differ in JSON kind (string or array), so a value's own
// kind picks at most one.
template <>
struct Untagged<StringOrVec> {
  static constexpr std::string_view name = "StringOrVec";
};

template <>
struct Record<RuledArgument> {
  static constexpr std::string_view name = "RuledArgument";
  static constexpr auto fields = std::tuple{
      defaulted("rules", &RuledArgument::rules),
      required("value", &RuledArgument::value),
  };
};

// The alternatives are a JSON string and a JSON object, so the value's kind alone tells them
// apart.
template <>
struct Untagged<ArgumentValue> {
  static constexpr std::string_view name = "ArgumentValue";
};

template <>
struct Record<Arguments> {
  static constexpr std::string_view name = "Arguments";
  static constexpr auto fields = std::tuple{
      defaulted("game", &Arguments::game),
      defaulted("jvm", &Arguments::jvm),
  };
};

template <>
struct Record<LoggingFile> {
  static constexpr std::string_view name = "LoggingFile";
  static constexpr auto fields = std::tuple{
      required("id", &LoggingFile::id),
      required("sha1", &LoggingFile::sha1),
      required("size", &LoggingFile::size),
      required("url", &LoggingFile::url),
  };
};

template <>
struct Record<LoggingConfig> {
  static constexpr std::string_view name = "LoggingConfig";
  static constexpr auto fields = std::tuple{
      required("argument", &LoggingConfig::argument),
      required("file", &LoggingConfig::file),
      required("type", &LoggingConfig::type),
  };
};

template <>
struct Record<VersionJson> {
  static constexpr std::string_view name = "VersionJson";
  static constexpr auto fields = std::tuple{
      optional("id", &VersionJson::id),
      optional("inheritsFrom", &VersionJson::inheritsFrom),
      optional("type", &VersionJson::type),
      optional("mainClass", &VersionJson::mainClass),
      optional("minimumLauncherVersion", &VersionJson::minimumLauncherVersion),
      optional("assets", &VersionJson::assets),
      optional("assetIndex", &VersionJson::assetIndex),
      defaulted("downloads", &VersionJson::downloads),
      defaulted("libraries", &VersionJson::libraries),
      defaulted("arguments", &VersionJson::arguments),
      optional("minecraftArguments", &VersionJson::minecraftArguments),
      optional("javaVersion", &VersionJson::javaVersion),
      defaulted("logging", &VersionJson::logging),
      optional("jar", &VersionJson::jar),
      optional("releaseTime", &VersionJson::releaseTime),
      optional("time", &VersionJson::time),
      optional("complianceLevel", &VersionJson::complianceLevel),
  };
};

}  // namespace launch_core::json
