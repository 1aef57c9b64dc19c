#ifndef NODLOG_TOOLS_KESTREL_READING_PACKAGE_CONFIG_H_
#define NODLOG_TOOLS_KESTREL_READING_PACKAGE_CONFIG_H_

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_map.h"
#include "records/options_record.h"

namespace nodlog::kestrel {

// What the package files Kestrel.opt, Kestrel.cfg and Kestrel.dat hold, in the form a sysop
// writes it. Texts are code page 437 bytes.
struct PackageConfig {
  // Version, BeepFrequency, BulletinMaxLines, BulletinDir and bit 2 of OptionFlags1 (sound).
  OptionsRecord options;
  // The PcboardDir of each node, node 1 first.
  std::vector<std::string> pcboard_dirs;
  // The message records by number.
  std::map<int, std::string> messages;
  // True when `messages` is the package's default text.
  bool default_messages = true;
  // What the sysop should know of the reading: a host path written as its DOS path.
  std::vector<std::string> notes;
};

// The limit that the node number sets.
inline constexpr int kMaxNodes = 32767;  // node numbers are 16-bit
// The largest TOML read: every node and every message record, with room for comments.
inline constexpr size_t kMaxConfigSize = 16 << 20;

// Reads the TOML form. `source` names the file in messages ("site.toml"); a relative
// message_file is found from `base_dir`. False with `error` naming the file, the line and the
// key for a syntax error, an unknown key, a wrong type, a missing key or a value that does
// not fit its field. A directory given as a host path (from "/"), where nodlog reads a DOS
// path, is written as the DOS path of the same place on the drives of `drives` (noted in
// `config.notes`); without `drives`, or on no drive of them, it is refused.
bool ParseConfig(std::string_view toml_text, const std::string& source,
                 const std::filesystem::path& base_dir, PackageConfig& config, std::string& error,
                 const PathMap* drives = nullptr);

// The DOS path of the host path `host` on the drives of `drives`: the drive whose directory
// holds it (the deepest), its names after that joined by backslashes
// ("/srv/bbs/c/PCB/NODE1" -> "C:\PCB\NODE1"), in code page 437; nothing when no drive holds
// it.
std::optional<std::string> DosPathOfHost(const PathMap& drives, std::string_view host);

// The TOML form of `config`, which ParseConfig reads back to the same config. `origin` is
// named in the heading comment.
std::string FormatConfig(const PackageConfig& config, std::string_view origin);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_PACKAGE_CONFIG_H_
