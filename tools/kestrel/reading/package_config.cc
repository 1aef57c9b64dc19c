/*
 * Turns a TOML description of the package into a PackageConfig and writes one back as TOML.
 * ParseConfig parses the text, then passes one Checker through the options, the nodes and the
 * messages in turn; the Checker keeps the first error with its place, and each part runs only
 * while there is none. Directories given as host paths are turned into DOS paths through the drive
 * mapping, with a note for the user. FormatConfig goes the other way and drops the blank padding
 * of directories and messages.
 */
#include "kestrel/reading/package_config.h"

#include <toml++/toml.h>

#include <cstdio>
#include <optional>

#include "kestrel/reading/cp437.h"
#include "kestrel/reading/host_access.h"
#include "messages/message_text.h"
#include "records/node_config_record.h"

namespace nodlog::kestrel {
namespace {

// The names carry their article so that they fit after "must be a string, not ".
std::string TypeName(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    default:
      return "nothing";
  }
}

// In a double-quoted TOML string a backslash begins an escape, so a DOS path there fails to
// parse or, worse, holds a control character ("C:\new" a line feed).
constexpr const char* kSingleQuoteHint =
    "hint: in double quotes a backslash begins an escape; write a DOS path in single quotes, "
    "as in bulletin_dir = 'C:\\PCB\\BLT\\'";

// Line `n` (from 1) of `text`.
std::string_view LineAt(std::string_view text, size_t n) {
  for (size_t i = 1; i < n && !text.empty(); ++i) {
    size_t end = text.find('\n');
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return text.substr(0, text.find('\n'));
}

bool HoldsControl(std::string_view bytes) {
  // Taken as unsigned, since code page 437 bytes from 0x80 up could be negative as plain char and
  // would pass for control characters.
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Collects the first error, prefixed with the file and the line of the node.
class Checker {
 public:
  // The source name and the notes are held by reference and must outlive the Checker. `drives` may
  // be null, and then no host path can be converted.
  Checker(const std::string& source, const PathMap* drives, std::vector<std::string>& notes)
      : source_(source), drives_(drives), notes_(notes) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  void Fail(const toml::source_region& where, const std::string& what) {
    // Only the first error is kept, so a caller may go on checking after a failure without
    // spoiling the message.
    if (!error_.empty()) return;
    error_ = source_;
    if (where.begin.line > 0) error_ += ":" + std::to_string(where.begin.line);
    error_ += ": " + what;
  }

  // Every key of `table` must be one of `known`.
  void OnlyKeys(const toml::table& table, std::string_view context,
                std::initializer_list<std::string_view> known) {
    for (auto&& [key, node] : table) {
      bool found = false;
      for (auto k : known) found = found || key.str() == k;
      // A misspelt key is an error here rather than a setting silently ignored.
      if (!found) {
        std::string list;
        for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        Fail(key.source(), "unknown key '" + std::string(key.str()) + "'" + std::string(context) +
                               " (known here: " + list + ")");
      }
    }
  }

  // A missing key has no position of its own, so the caller gives the place to report, such as its
  // table. Null means that the error is already recorded.
  const toml::node* Need(const toml::table& table, const toml::source_region& where,
                         const std::string& name, std::string_view key) {
    const toml::node* n = table.get(key);
    if (n == nullptr) Fail(where, name + " is missing");
    return n;
  }

  std::optional<int16_t> Int16(const toml::node& n, const std::string& name) {
    if (!n.is_integer()) {
      Fail(n.source(), name + " must be an integer, not " + TypeName(n));
      return std::nullopt;
    }
    int64_t v = n.as_integer()->get();
    // Checked in 64 bits before the cast: 40000 is refused, where a cast would store -25536.
    if (v < -32768 || v > 32767) {
      Fail(n.source(), name + " = " + std::to_string(v) +
                           " does not fit its 16-bit field (from -32768 to 32767)");
      return std::nullopt;
    }
    return static_cast<int16_t>(v);
  }

  // A DOS directory: text without control characters. `why_not` says what nodlog cannot use
  // in it, or is empty.
  std::optional<std::string> Directory(const toml::node& n, const std::string& name, size_t width,
                                       std::string (*why_not)(std::string_view dir)) {
    // The real width is checked further down, because a host path and the DOS path it becomes
    // differ in length and only the latter is stored.
    std::optional<std::string> dir = Text(n, name, 0xFFFF);
    if (!dir) return std::nullopt;
    if (HoldsControl(*dir)) {
      Fail(n.source(), name + " holds a control character\n" + kSingleQuoteHint);
      return std::nullopt;
    }
    // nodlog reads a DOS path here, where a leading "/" is a separator: a host path is taken
    // back through the drives, or refused.
    if (!dir->empty() && dir->front() == '/') {
      const std::string host = Cp437ToText(*dir);
      // Without a drive mapping each host path is refused, since nothing tells which drive it lies
      // on.
      std::optional<std::string> dos = drives_ ? DosPathOfHost(*drives_, host) : std::nullopt;
      if (!dos) {
        Fail(n.source(), name + " = '" + host + "' is a host path, where nodlog reads a DOS " +
                             "path; it lies on no mapped drive (" + DrivesSaid() +
                             "): give the DOS path (C:\\PCB\\NODE1)");
        return std::nullopt;
      }
      // The stored value differs from the one written, so the user is told of the change.
      notes_.push_back(name + " = '" + host + "' is written as the DOS path " + *dos);
      dir = *dos;
    }
    if (dir->size() > width) {
      Fail(n.source(), name + " is " + std::to_string(dir->size()) +
                           " characters long; its field holds at most " + std::to_string(width));
      return std::nullopt;
    }
    // Runs last, on the DOS form. A trailing slash survives the conversion as a backslash, so the
    // rules on the last character hold for host paths too.
    if (std::string why = why_not(*dir); !why.empty()) {
      Fail(n.source(), name + " = '" + Cp437ToText(*dir) + "' " + why);
      return std::nullopt;
    }
    return dir;
  }

  std::optional<bool> Bool(const toml::node& n, const std::string& name) {
    if (!n.is_boolean()) {
      Fail(n.source(), name + " must be true or false, not " + TypeName(n));
      return std::nullopt;
    }
    return n.as_boolean()->get();
  }

  // A text field of at most `width` code page 437 characters.
  std::optional<std::string> Text(const toml::node& n, const std::string& name, size_t width) {
    if (!n.is_string()) {
      Fail(n.source(), name + " must be a string, not " + TypeName(n));
      return std::nullopt;
    }
    std::string bytes, why;
    // Converted before it is measured, because the field's width counts code page 437 bytes: an
    // "é" is two bytes in UTF-8 but takes one here.
    if (!TextToCp437(n.as_string()->get(), bytes, why)) {
      Fail(n.source(), name + " " + why);
      return std::nullopt;
    }
    if (bytes.size() > width) {
      Fail(n.source(), name + " is " + std::to_string(bytes.size()) +
                           " characters long; its field holds at most " + std::to_string(width));
      return std::nullopt;
    }
    return bytes;
  }

 private:
  // The drives mapped, for a message: "KESTREL_DRIVE_C=/srv/bbs/c", or how to map one.
  std::string DrivesSaid() const {
    std::string said;
    // The loop does not run when there is no mapping, and the text then explains how to map a
    // drive.
    for (char letter = 'A'; drives_ != nullptr && letter <= 'Z'; ++letter) {
      if (auto root = drives_->DriveRoot(letter)) {
        said += (said.empty() ? "" : ", ") + std::string("KESTREL_DRIVE_") + letter + "=" + *root;
      }
    }
    return said.empty() ? "none is: KESTREL_DRIVE_C=/dir maps C: to /dir" : said;
  }

  const std::string& source_;
  const PathMap* drives_;
  std::vector<std::string>& notes_;
  std::string error_;
};

// Why nodlog cannot use a bulletin directory, or empty.
std::string BulletinDirFault(std::string_view dir) {
  // Must come first, since back() below needs at least one character.
  if (dir.empty()) return "names no directory: the bulletins would go wherever nodlog is run";
  if (!IsSeparator(dir.back())) {
    // With C:\BLT the bulletin of node 1 would be C:\BLTWho1.BLT, a file beside the directory
    // meant.
    return "does not end in a backslash: nodlog would glue the file name to it (" +
           Cp437ToText(dir) + "Who1.BLT)";
  }
  return "";
}

// Why nodlog cannot use a PCBoard directory, or empty.
std::string PcboardDirFault(std::string_view dir) {
  if (dir.empty()) return "names no directory";
  // The opposite of the rule for the bulletin directory, because here the separator is added when
  // the file name is.
  if (IsSeparator(dir.back())) {
    return "ends in a backslash: nodlog adds \\pcboard.dat itself, and DOS refuses the two "
           "backslashes";
  }
  if (!(dir.size() >= 2 && dir[1] == ':') && !IsSeparator(dir.front())) {
    return "is relative: nodlog would look for it from wherever it is run; give the drive "
           "(C:\\PCB\\NODE1)";
  }
  return "";
}

// Fills `o` field by field. After an error some fields keep their defaults, so `o` is fit for use
// only when the Checker is still ok.
void ParseOptions(const toml::table& root, Checker& c, OptionsRecord& o) {
  const toml::node* node = c.Need(root, {}, "the table [options]", "options");
  if (node == nullptr) return;
  if (!node->is_table()) {
    c.Fail(node->source(), "options must be a table, not " + TypeName(*node));
    return;
  }
  const toml::table& t = *node->as_table();
  c.OnlyKeys(t, " in [options]",
             {"version", "beep_frequency", "sound", "bulletin_max_lines", "bulletin_dir"});
  // The version is the one option that may be left out; the others are asked for through Need.
  o.Version = std::string(OptionsRecord::kCurrentVersion);
  if (const toml::node* v = t.get("version")) {
    // Text has refused anything longer than the field, so the count of blanks to add cannot wrap
    // below zero.
    if (auto s = c.Text(*v, "options.version", OptionsRecord::kVersionWidth)) {
      // A text field: a shorter text is blank-padded, so "v1.0" is the current version.
      o.Version = *s + std::string(OptionsRecord::kVersionWidth - s->size(), ' ');
    }
  }
  if (const toml::node* v = c.Need(t, node->source(), "options.beep_frequency", "beep_frequency")) {
    if (auto n = c.Int16(*v, "options.beep_frequency")) o.BeepFrequency = *n;
  }
  if (const toml::node* v = c.Need(t, node->source(), "options.sound", "sound")) {
    // Sets the whole flag field, so bits other than the sound flag become 0.
    if (auto b = c.Bool(*v, "options.sound")) o.OptionFlags1 = *b ? OptionsRecord::kSoundFlag : 0;
  }
  if (const toml::node* v =
          c.Need(t, node->source(), "options.bulletin_max_lines", "bulletin_max_lines")) {
    if (auto n = c.Int16(*v, "options.bulletin_max_lines")) {
      // Fitting in 16 bits is not enough here: 0 and negative counts are refused too.
      if (*n <= 0) {
        c.Fail(v->source(), "options.bulletin_max_lines = " + std::to_string(*n) +
                                ": every log-on would start the bulletin afresh; give the line "
                                "count at which it starts afresh (200, say)");
      }
      o.BulletinMaxLines = *n;
    }
  }
  if (const toml::node* v = c.Need(t, node->source(), "options.bulletin_dir", "bulletin_dir")) {
    if (auto s = c.Directory(*v, "options.bulletin_dir", OptionsRecord::kBulletinDirWidth,
                             BulletinDirFault)) {
      o.BulletinDir = *s;
    }
  }
}

// A node has no number in the file: its place among the entries is its number, and `dirs` keeps
// that order.
void ParseNodes(const toml::table& root, Checker& c, std::vector<std::string>& dirs) {
  const toml::node* node = c.Need(root, {}, "[[node]] (one entry per node)", "node");
  if (node == nullptr) return;
  // Tested before the type, because an empty array does not count as an array of tables and would
  // get the puzzling message "not an array".
  if (node->is_array() && node->as_array()->empty()) {
    c.Fail(node->source(), "node: at least one node is needed");
    return;
  }
  if (!node->is_array() || !node->as_array()->is_array_of_tables()) {
    c.Fail(node->source(),
           "node must be an array of tables ([[node]] entries), not " + TypeName(*node));
    return;
  }
  const toml::array& a = *node->as_array();
  if (a.size() > static_cast<size_t>(kMaxNodes)) {
    c.Fail(node->source(), "node: " + std::to_string(a.size()) + " entries; at most " +
                               std::to_string(kMaxNodes) + " nodes (node numbers are 16-bit)");
  }
  // Each pass adds one directory or records an error that ends the loop, so entry i of `dirs`
  // belongs to node i + 1. An error for too many nodes keeps the loop from starting.
  for (size_t i = 0; i < a.size() && c.ok(); ++i) {
    // as_table cannot be null, since the array was found to hold tables only.
    const toml::table& t = *a[i].as_table();
    std::string name = "[[node]] " + std::to_string(i + 1);
    c.OnlyKeys(t, " in [[node]] " + std::to_string(i + 1), {"pcboard_dir"});
    if (const toml::node* v = c.Need(t, t.source(), name + ": pcboard_dir", "pcboard_dir")) {
      if (auto s = c.Directory(*v, name + ": pcboard_dir", NodeConfigRecord::kPcboardDirWidth,
                               PcboardDirFault)) {
        dirs.push_back(*s);
      }
    }
  }
}

// The messages come from one of three sources: a text file, the table [messages], or the package's
// defaults when neither is given. `default_messages` records which, for FormatConfig.
void ParseMessages(const toml::table& root, Checker& c, const std::filesystem::path& base_dir,
                   PackageConfig& config) {
  const toml::node* file = root.get("message_file");
  const toml::node* table = root.get("messages");
  if (file != nullptr && table != nullptr) {
    c.Fail(table->source(), "give either message_file or [messages], not both");
    return;
  }
  if (file != nullptr) {
    if (!file->is_string()) {
      c.Fail(file->source(), "message_file must be a string, not " + TypeName(*file));
      return;
    }
    std::filesystem::path path(file->as_string()->get());
    // A relative name is taken from `base_dir`, not from the directory the command is run in.
    if (path.is_relative()) path = base_dir / path;
    HostFile text = ReadRegularFile(path.string(), kMaxMessageTextSize);
    if (!text.ok) {
      c.Fail(file->source(), "message_file " + path.string() + ": " + text.error);
      return;
    }
    // Must come before the parse: the read stops at the limit, so `bytes` would be a cut text,
    // while `size` still tells the full length.
    if (text.size > kMaxMessageTextSize) {
      c.Fail(file->source(), "message_file " + path.string() + ": " + std::to_string(text.size) +
                                 " bytes; a message text is at most " +
                                 std::to_string(kMaxMessageTextSize) + " bytes");
      return;
    }
    std::string why;
    if (!ParseMessageText(text.bytes, config.messages, why)) {
      c.Fail(file->source(), "message_file " + path.string() + ": " + why);
      return;
    }
    if (config.messages.empty()) {
      c.Fail(file->source(), "message_file " + path.string() +
                                 " holds no message: Kestrel.dat would hold no record");
      return;
    }
    config.default_messages = false;
    return;
  }
  if (table != nullptr) {
    if (!table->is_table()) {
      c.Fail(table->source(), "messages must be a table, not " + TypeName(*table));
      return;
    }
    for (auto&& [key, value] : *table->as_table()) {
      std::string k(key.str());
      int n = 0;
      // At most five digits keep std::stoi within an int, as 99999 is the largest value it can
      // meet. Leading zeros are accepted, so "007" is record 7.
      bool digits =
          !k.empty() && k.size() <= 5 && k.find_first_not_of("0123456789") == std::string::npos;
      if (digits) n = std::stoi(k);
      if (!digits || n < 1 || n > kMaxMessageNumber) {
        c.Fail(key.source(), "messages." + k + ": a message key is a record number from 1 to " +
                                 std::to_string(kMaxMessageNumber));
        return;
      }
      // A text that fails leaves its number out and the loop goes on; the recorded error still
      // makes ParseConfig fail.
      if (auto s = c.Text(value, "messages." + k, kMessageRecordSize)) config.messages[n] = *s;
    }
    // Catches an empty table; when a faulty text is what left the messages empty, its own error
    // stands.
    if (config.messages.empty() && c.ok()) {
      c.Fail(table->source(), "[messages] holds no message: Kestrel.dat would hold no record");
      return;
    }
    config.default_messages = false;
    return;
  }
  config.messages = DefaultMessages();
  config.default_messages = true;
}

// TOML string: a literal string when it can be one, else a basic string with escapes.
std::string Quote(std::string_view bytes) {
  std::string text = Cp437ToText(bytes);
  // A literal string has no escapes, so a text with a single quote or a control character needs
  // the other form. Backslashes stand as they are in a literal string, which keeps DOS paths
  // readable.
  bool literal = text.find('\'') == std::string::npos;
  for (unsigned char ch : text) literal = literal && ch >= 0x20 && ch != 0x7F;
  if (literal) return "'" + text + "'";
  std::string out = "\"";
  // Bytes of 0x80 and above belong to UTF-8 sequences and pass through unchanged.
  for (unsigned char ch : text) {
    if (ch == '"') {
      out += "\\\"";
    } else if (ch == '\\') {
      out += "\\\\";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (ch < 0x20 || ch == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04X", ch);
      out += esc;
    } else {
      out.push_back(static_cast<char>(ch));
    }
  }
  return out + "\"";
}

// Blanks that pad a field would be read back as part of the text: a bulletin directory would then
// end in a blank instead of its backslash and be refused.
std::string WithoutTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::optional<std::string> DosPathOfHost(const PathMap& drives, std::string_view host) {
  // Resolves "." and ".." by the text alone, without looking at the disk, so symbolic links are
  // not followed.
  const std::string path = std::filesystem::path(host).lexically_normal().string();
  std::optional<std::string> best;
  size_t deepest = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::optional<std::string> mapped = drives.DriveRoot(letter);
    if (!mapped) continue;
    std::string root = std::filesystem::path(*mapped).lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The match must end at a whole path component: the root /srv/c covers /srv/c/blt but not
    // /srv/cold.
    const bool under =
        path == root || (path.rfind(root, 0) == 0 && (root == "/" || path[root.size()] == '/'));
    // The deepest root wins. With C: at /srv and D: at /srv/bbs, /srv/bbs/x becomes D:\x and not
    // C:\bbs\x. Between equal roots the earlier letter stays.
    if (!under || (best && root.size() <= deepest)) continue;
    // For the root "/" the path is kept whole, since its leading slash becomes the backslash after
    // the colon.
    std::string rest = path.substr(root == "/" ? 0 : root.size());
    for (char& c : rest) c = c == '/' ? '\\' : c;
    // A path that is the root itself leaves nothing over and becomes the drive's top directory, as
    // in "C:\".
    best = std::string(1, letter) + ":" + (rest.empty() ? "\\" : rest);
    deepest = root.size();
  }
  if (!best) return std::nullopt;
  std::string bytes, why;
  // A name that code page 437 cannot express has no DOS path, and the caller gets nothing, as for
  // an unmapped one.
  return TextToCp437(*best, bytes, why) ? std::optional<std::string>(bytes) : std::nullopt;
}

bool ParseConfig(std::string_view toml_text, const std::string& source,
                 const std::filesystem::path& base_dir, PackageConfig& config, std::string& error,
                 const PathMap* drives) {
  // Starts from defaults, so nothing of an earlier parse is left in `config`. After a failure it
  // may be partly filled and is not to be used.
  config = PackageConfig{};
  toml::parse_result parsed = toml::parse(toml_text, source);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    error =
        source + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    // The hint is added only when the faulty line holds both a double quote and a backslash, the
    // mix that a DOS path in double quotes gives.
    if (LineAt(toml_text, e.source().begin.line).find('"') != std::string_view::npos &&
        LineAt(toml_text, e.source().begin.line).find('\\') != std::string_view::npos) {
      error += std::string("\n") + kSingleQuoteHint;
    }
    return false;
  }
  const toml::table& root = parsed.table();
  // The Checker adds to `config.notes` directly, so `config` must not be replaced while it is in
  // use.
  Checker c(source, drives, config.notes);
  c.OnlyKeys(root, " at the top level", {"options", "node", "message_file", "messages"});
  if (c.ok()) ParseOptions(root, c, config.options);
  if (c.ok()) ParseNodes(root, c, config.pcboard_dirs);
  if (c.ok()) ParseMessages(root, c, base_dir, config);
  error = c.error();
  return c.ok();
}

// Writes the keys that ParseConfig knows, so its output can serve as input again.
std::string FormatConfig(const PackageConfig& config, std::string_view origin) {
  const OptionsRecord& o = config.options;
  std::string out;
  out += "# KestrelKit package files";
  if (!origin.empty()) out += " of " + std::string(origin);
  out += ", as \"kestrel init\" reads them.\n\n";
  out += "[options]\n";
  out += "version = " + Quote(o.Version) + "\n";
  out += "# Hz: above 0 and below 7000 as it stands, 0 or less 1000 Hz, 7000 or more silent\n";
  out += "beep_frequency = " + std::to_string(o.BeepFrequency) + "\n";
  // Only the sound bit is looked at; other flag bits have no key and are not written.
  out += std::string("sound = ") +
         ((o.OptionFlags1 & OptionsRecord::kSoundFlag) ? "true" : "false") + "\n";
  out += "# a bulletin with this many lines is started afresh\n";
  out += "bulletin_max_lines = " + std::to_string(o.BulletinMaxLines) + "\n";
  out += "# the directory of the WhoN.BLT bulletins, with its trailing backslash\n";
  out += "bulletin_dir = " + Quote(WithoutTrailingBlanks(o.BulletinDir)) + "\n";
  // Leaving out [messages] is what makes ParseMessages choose the defaults again.
  if (config.default_messages) {
    out += "\n# Kestrel.dat holds the package's default message text.\n";
  } else {
    out += "\n# Kestrel.dat: the text of each message record by number.\n[messages]\n";
    for (const auto& [n, text] : config.messages) {
      std::string t = WithoutTrailingBlanks(text);
      // A message of blanks alone gets no line, so its number is missing from the table when the
      // text is read back.
      if (!t.empty()) out += std::to_string(n) + " = " + Quote(t) + "\n";
    }
  }
  // The order must stay that of `pcboard_dirs`, because a node's number is its place; the number
  // in the comment is for the reader only.
  for (size_t i = 0; i < config.pcboard_dirs.size(); ++i) {
    out += "\n[[node]]  # node " + std::to_string(i + 1) + "\n";
    out += "pcboard_dir = " + Quote(WithoutTrailingBlanks(config.pcboard_dirs[i])) + "\n";
  }
  return out;
}

}  // namespace nodlog::kestrel
