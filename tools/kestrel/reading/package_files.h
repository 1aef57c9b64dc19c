#ifndef NODLOG_TOOLS_KESTREL_READING_PACKAGE_FILES_H_
#define NODLOG_TOOLS_KESTREL_READING_PACKAGE_FILES_H_

#include <filesystem>
#include <string>
#include <vector>

#include "kestrel/reading/package_config.h"

namespace nodlog::kestrel {

struct PackageFile {
  std::string name;  // "Kestrel.opt", "Kestrel.cfg", "Kestrel.dat"
  std::string bytes;
};

// The three files of `config`: a 285-byte Kestrel.opt, one 87-byte Kestrel.cfg record per
// node, Kestrel.dat of the messages. Bytes the program does not interpret are zeros.
std::vector<PackageFile> BuildPackageFiles(const PackageConfig& config);

// The entry of host directory `dir` that nodlog takes for `name` (FindName: the exact name,
// else its all-upper, else its all-lower spelling, else the first case variant in byte
// order); `dir / name` when there is none.
std::filesystem::path FindCaseBlind(const std::filesystem::path& dir, const std::string& name);

// Reads the package files of host directory `dir`. False with `error` naming the file and
// what is wrong when one is missing or cannot be used by the program; `notes` gets what the
// program ignores (bytes after the last whole record).
bool ReadPackage(const std::filesystem::path& dir, PackageConfig& config,
                 std::vector<std::string>& notes, std::string& error);

// Writes every file into `dir` (created when missing) or none: each goes to a temporary file
// first, and they are renamed into place only when all have been written; when a rename
// fails, the files it replaced already are put back. A file already
// there keeps its spelling of the name. Without `replace`, existing package files are an
// error and nothing is written.
bool WritePackageFiles(const std::filesystem::path& dir, const std::vector<PackageFile>& files,
                       bool replace, std::string& error);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_PACKAGE_FILES_H_
