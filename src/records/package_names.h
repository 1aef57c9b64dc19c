#ifndef NODLOG_RECORDS_PACKAGE_NAMES_H_
#define NODLOG_RECORDS_PACKAGE_NAMES_H_

namespace nodlog::package_file {

// The names of the package's files in the home directory, and of the error log.
inline constexpr char kOptions[] = "Kestrel.opt";
inline constexpr char kNodeConfig[] = "Kestrel.cfg";
inline constexpr char kMessages[] = "Kestrel.dat";
inline constexpr char kProgram[] = "Kestrel.exe";  // looked for by the PATH search
inline constexpr char kWho[] = "Who.dat";
inline constexpr char kErrorLog[] = "KESTREL.ERR";  // in the node's PCBoard directory

}  // namespace nodlog::package_file

#endif  // NODLOG_RECORDS_PACKAGE_NAMES_H_
