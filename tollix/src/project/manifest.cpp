/*
 * Turns the project file's JSON into a ProjectManifest and back. Reading parses the bytes into a
 * node tree, then walks it from manifest() down through target() to the readers for assets,
 * distribution, settings and paths; a failure at any level ends the read, and deserialize turns it
 * into text. Writing builds a JSON value in the same nesting, and a path that cannot be written
 * unwinds by exception to serialize(). The two halves share no field table, so a new field has to
 * be added to both.
 */
#include "tollix/src/project/manifest.hpp"

#include <array>

#include "platform/src/utf8.hpp"
#include "zqm-core/src/json/reader.hpp"
#include "zqm-core/src/json/writer.hpp"

namespace project {
namespace {

using zqm::json::into;
using zqm::json::into_list;
using zqm::json::into_optional;
using zqm::json::Node;
using zqm::json::Reader;
using Field = Reader::Field;
template <class T>
using Result = zqm::json::Result<T>;
using Kind = Node::Kind;

// The order matters in both lists: the readers map index 0 to the first enumerator and any other
// index to the second. A third name would need those choices changed, and the literals in
// target_value as well.
constexpr std::array<std::string_view, 2> kFormats = {"d64", "d81"};
constexpr std::array<std::string_view, 2> kInputKinds = {"file", "folder-contents"};

// The text becomes the path as it stands, with no normalising and no check that it exists.
Result<Path> path(const Reader& r, const Node& v) {
  auto text = r.string(v);
  if (!text) return std::unexpected(text.error());
  return Path(std::move(*text));
}

// One bad item fails the whole list; the items read before it are dropped.
Result<std::vector<Path>> paths(const Reader& r, const Node& v) {
  std::vector<Path> out;
  auto ok = into_list(r, v, out, [&](const Node& item) { return path(r, item); });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

Result<Distribution> distribution(const Reader& r, const Node& v) {
  // The position in this table is the index the callback switches on, so table and cases must keep
  // the same order. The last entry is handled by default, which means a field appended without its
  // own case would be stored in program_name. The other record readers here work the same way.
  static constexpr std::array<Field, 4> kFields = {
      {{"format", true}, {"disk_name", true}, {"disk_id", true}, {"program_name", false}}};
  Distribution d;
  auto ok = r.record(
      v, "struct Distribution", kFields, true, [&](std::size_t i, const Node& f) -> Result<void> {
        switch (i) {
          case 0: {
            auto format = r.unit_variant(f, kFormats, "enum DistributionFormat");
            if (!format) return std::unexpected(format.error());
            d.format = *format == 0 ? DistributionFormat::D64 : DistributionFormat::D81;
            return {};
          }
          case 1:
            return into(r.string(f), d.disk_name);
          case 2:
            return into(r.string(f), d.disk_id);
          default:
            return into(r.optional_string(f), d.program_name);
        }
      });
  if (!ok) return std::unexpected(ok.error());
  return d;
}

// An asset: a bare path string, or the object form; anything else is one error whatever made
// the object form fail.
Result<DistributionInput> asset(const Reader& r, const Node& v) {
  // The empty braces value-initialise the kind, which gives File, the enumerator with value 0. The
  // bare string "a.prg" thus reads as the same input as an object holding just that source.
  if (v.kind == Kind::String) return DistributionInput{Path(v.text), {}, std::nullopt};
  static constexpr std::array<Field, 3> kFields = {
      {{"source", true}, {"kind", false}, {"name", false}}};
  DistributionInput input;
  auto ok = r.record(v, "struct variant Repr::Current", kFields, false,
                     [&](std::size_t i, const Node& f) -> Result<void> {
                       switch (i) {
                         case 0:
                           return into(path(r, f), input.source);
                         case 1: {
                           auto kind = r.unit_variant(f, kInputKinds, "enum DistributionInputKind");
                           if (!kind) return std::unexpected(kind.error());
                           input.kind = *kind == 0 ? DistributionInputKind::File
                                                   : DistributionInputKind::FolderContents;
                           return {};
                         }
                         default:
                           return into(r.optional_string(f), input.name);
                       }
                     });
  // The inner error is dropped here, and the message is tied to the asset node rather than to the
  // field that failed.
  if (!ok) return std::unexpected(r.at(v, "data did not match any variant of untagged enum Repr"));
  return input;
}

Result<SettingsMap> settings(const Reader& r, const Node& v) {
  // Null is refused as well; a target without settings leaves the key out or gives an empty
  // object.
  if (v.kind != Kind::Object) return std::unexpected(r.invalid_type(v, "a map"));
  SettingsMap out;
  // Of two equal keys the later one counts.
  for (std::size_t i = 0; i < v.items.size(); ++i)
    out.insert_or_assign(v.keys[i].text, Reader::general(v.items[i]));
  return out;
}

Result<Target> target(const Reader& r, const Node& v) {
  // Fields marked false may be absent and then keep the defaults of Target, such as empty lists.
  // The writer leaves several of them out, so marking one of those true would make the reader
  // reject files written here.
  static constexpr std::array<Field, 13> kFields = {{{"name", true},
                                                     {"machine", true},
                                                     {"language", true},
                                                     {"dialect", true},
                                                     {"toolchain", true},
                                                     {"run_target", true},
                                                     {"run_arguments", false},
                                                     {"entry", true},
                                                     {"source_roots", false},
                                                     {"assets", false},
                                                     {"distribution", false},
                                                     {"settings", false},
                                                     {"command", false}}};
  Target t;
  auto ok = r.record(
      v, "struct Target", kFields, true, [&](std::size_t i, const Node& f) -> Result<void> {
        switch (i) {
          case 0:
            return into(r.string(f), t.name);
          case 1:
            return into(r.string(f), t.machine);
          case 2:
            return into(r.string(f), t.language);
          case 3:
            return into(r.string(f), t.dialect);
          case 4:
            return into(r.string(f), t.toolchain);
          case 5:
            return into(r.string(f), t.run_target);
          case 6:
            return into(r.string(f), t.run_arguments);
          case 7:
            return into(path(r, f), t.entry);
          case 8:
            return into(paths(r, f), t.source_roots);
          case 9:
            // Each item may be in either asset form, so one list can mix bare strings and objects.
            return into_list(r, f, t.assets, [&](const Node& item) { return asset(r, item); });
          case 10:
            return into_optional(f, t.distribution,
                                 [&](const Node& n) { return distribution(r, n); });
          case 11:
            return into(settings(r, f), t.settings);
          default:
            return into(r.optional_string(f), t.command);
        }
      });
  if (!ok) return std::unexpected(ok.error());
  return t;
}

// Checks the shape alone. Any 32-bit version is accepted, and a default_target that names none of
// the targets still reads without error; rules between fields belong to validate_manifest.
Result<ProjectManifest> manifest(const Reader& r, const Node& v) {
  static constexpr std::array<Field, 5> kFields = {{{"version", true},
                                                    {"name", true},
                                                    {"default_target", true},
                                                    {"targets", true},
                                                    {"folders", false}}};
  ProjectManifest m;
  auto ok = r.record(v, "struct ProjectManifest", kFields, true,
                     [&](std::size_t i, const Node& f) -> Result<void> {
                       switch (i) {
                         case 0:
                           return into(r.u32(f), m.version);
                         case 1:
                           return into(r.string(f), m.name);
                         case 2:
                           return into(r.string(f), m.default_target);
                         case 3:
                           return into_list(r, f, m.targets,
                                            [&](const Node& item) { return target(r, item); });
                         default:
                           return into(paths(r, f), m.folders);
                       }
                     });
  if (!ok) return std::unexpected(ok.error());
  return m;
}

// Thrown by path_value and caught in serialize(), which lets the value builders between them
// return plain values. Calling path_value, path_list or target_value outside that try block would
// let it escape.
struct BadPath {};

zqm::json::Value path_value(const Path& p) {
  const std::string& text = p.native();
  // A native path may hold any bytes, but JSON text has to be Unicode, so a path that is not valid
  // UTF-8 is refused rather than altered.
  if (!platform::utf8::valid(text)) throw BadPath{};
  return text;
}

zqm::json::Value path_list(const std::vector<Path>& list) {
  zqm::json::Array items;
  for (const Path& p : list) items.push_back(path_value(p));
  return items;
}

// Keys are appended in the order the file shows them, so moving a line here changes the layout of
// saved files.
zqm::json::Value target_value(const Target& t) {
  using zqm::json::Object;
  using zqm::json::Value;
  Object o;
  o.emplace_back("name", t.name);
  o.emplace_back("machine", t.machine);
  o.emplace_back("language", t.language);
  o.emplace_back("dialect", t.dialect);
  o.emplace_back("toolchain", t.toolchain);
  o.emplace_back("run_target", t.run_target);
  // Empty arguments are left out and read back as empty, so absent and empty mean the same here.
  // The optional fields below differ: a command that is set but empty is still written, which
  // keeps it apart from no command.
  if (!t.run_arguments.empty()) o.emplace_back("run_arguments", t.run_arguments);
  o.emplace_back("entry", path_value(t.entry));
  // Written even when empty, as is settings below, unlike assets and distribution.
  o.emplace_back("source_roots", path_list(t.source_roots));
  if (!t.assets.empty()) {
    zqm::json::Array assets;
    for (const DistributionInput& input : t.assets) {
      Object a;
      a.emplace_back("source", path_value(input.source));
      // File is the reader's default, so just the other kind is spelled out. Assets go out in
      // object form even if they were read as strings: "a.prg" is saved as an object with the
      // source "a.prg".
      if (input.kind == DistributionInputKind::FolderContents)
        a.emplace_back("kind", "folder-contents");
      if (input.name) a.emplace_back("name", *input.name);
      assets.emplace_back(std::move(a));
    }
    o.emplace_back("assets", std::move(assets));
  }
  if (t.distribution) {
    const Distribution& d = *t.distribution;
    Object dist;
    dist.emplace_back("format", d.format == DistributionFormat::D64 ? "d64" : "d81");
    dist.emplace_back("disk_name", d.disk_name);
    dist.emplace_back("disk_id", d.disk_id);
    if (d.program_name) dist.emplace_back("program_name", *d.program_name);
    o.emplace_back("distribution", std::move(dist));
  }
  Object settings;
  for (const auto& [tool, value] : t.settings)
    settings.emplace_back(tool, zqm::json::sorted(value));
  o.emplace_back("settings", std::move(settings));
  if (t.command) o.emplace_back("command", *t.command);
  return o;
}

}  // namespace

std::expected<ProjectManifest, std::string> ProjectManifest::deserialize(std::string_view bytes) {
  // Syntax errors end here, before any field is looked at; errors of shape come from manifest()
  // below.
  auto document = zqm::json::parse(bytes);
  if (!document) return std::unexpected(document.error().text());
  // The reader gets the same bytes that were parsed, since its error positions refer to them.
  auto read = manifest(Reader(bytes), document->root);
  if (!read) return std::unexpected(read.error().text());
  return std::move(*read);
}

std::expected<std::string, std::string> serialize(const ProjectManifest& m) {
  using zqm::json::Object;
  Object o;
  // Covers the targets and the attached folders, the two places that hold paths. A bad path
  // anywhere discards the whole document, so no partial text is returned.
  try {
    o.emplace_back("version", m.version);
    o.emplace_back("name", m.name);
    o.emplace_back("default_target", m.default_target);
    zqm::json::Array targets;
    for (const Target& t : m.targets) targets.push_back(target_value(t));
    o.emplace_back("targets", std::move(targets));
    // With no attached folders the key is left out, and the reader then keeps its empty list.
    if (!m.folders.empty()) o.emplace_back("folders", path_list(m.folders));
  } catch (const BadPath&) {
    return std::unexpected(std::string("path contains invalid UTF-8 characters"));
  }
  return zqm::json::write_pretty(zqm::json::Value(std::move(o))) + "\n";
}

}  // namespace project
