// kestrel init and kestrel dump, run as the built command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform_temp_tree.h"
#include "process.h"
#include "records/node_config_record.h"
#include "records/options_record.h"

namespace nodlog {
namespace {

using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempTree;

constexpr const char* kSite = R"([options]
beep_frequency = 440
sound = true
bulletin_max_lines = 200
bulletin_dir = 'C:\PCB\GEN\'

[[node]]
pcboard_dir = 'C:\PCB\NODE1'

[[node]]
pcboard_dir = "C:\\PCB\\NODE2"
)";

ProcessResult Kestrel(const std::vector<std::string>& args, const std::string& input = "",
                      const std::string& dir = ".") {
  std::vector<std::string> argv{KESTREL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, {"PATH=/usr/bin:/bin"}, dir, input);
}

std::string ReadHost(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a host directory, sorted.
std::vector<std::string> SortedNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Padded(std::string text, size_t width, char pad) {
  text.resize(width, pad);
  return text;
}

TEST(KestrelInit, WritesTheRecordLayoutsWithZerosWhereNothingIsRead) {
  TempTree tree;
  std::string config = tree.Write("site.toml", kSite);
  ProcessResult r = Kestrel({"init", tree.Path("home"), "--config", config});
  ASSERT_EQ(r.status, 0) << r.err;

  std::string opt(285, '\0');
  opt.replace(0, 5, "v1.0 ");
  opt.replace(25, 2, "\xB8\x01");     // 440
  opt.replace(27, 2, "\xC8\x00", 2);  // 200
  opt.replace(133, 50, Padded("C:\\PCB\\GEN\\", 50, ' '));
  opt[283] = '\x40';
  EXPECT_EQ(ReadHost(tree.Path("home/Kestrel.opt")), opt);

  std::string cfg;
  for (const char* dir : {"C:\\PCB\\NODE1", "C:\\PCB\\NODE2"}) {
    cfg += std::string(4, '\0') + Padded(dir, 50, ' ') + std::string(33, '\0');
  }
  EXPECT_EQ(ReadHost(tree.Path("home/Kestrel.cfg")), cfg);
  // The default message text, as the build makes the installed Kestrel.dat.
  EXPECT_EQ(ReadHost(tree.Path("home/Kestrel.dat")),
            ReadHost(std::string(NODLOG_BUILD_DIR) + "/Kestrel.dat"));
}

// The version is a text field like the others: a shorter one is blank-padded, so "v1.0" is
// the version that the program accepts.
TEST(KestrelInit, ShortVersionIsBlankPadded) {
  TempTree tree;
  std::string site = kSite;
  site.insert(site.find('\n') + 1, "version = 'v1.0'\n");
  std::string config = tree.Write("site.toml", site);
  ProcessResult r = Kestrel({"init", tree.Path("home"), "--config", config});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadHost(tree.Path("home/Kestrel.opt")).substr(0, 5), "v1.0 ");
}

// Everything a field can hold survives init, dump, init: the extremes of the numbers, code
// page 437 characters, control bytes, quotes, leading blanks, a short version.
TEST(KestrelInit, DumpOfWhatInitWroteInitsToTheSameBytes) {
  const std::vector<std::string> configs = {kSite,
                                            R"(message_file = "msgs.txt"
[options]
version = "V1.0"
beep_frequency = -32768
sound = false
bulletin_max_lines = 32767
bulletin_dir = "  D:\\BBS's \u00e9\\"
[[node]]
pcboard_dir = 'C:\PCB\NODE1'
[[node]]
pcboard_dir = "\\PCB\\NODE2"
[[node]]
pcboard_dir = 'C:\PCB\NÖDE3 ─│┌┐'
)",
                                            R"([options]
beep_frequency = 7000
sound = true
bulletin_max_lines = 1
bulletin_dir = 'C:\'
[messages]
1 = "first"
49 = "  Run \"kestrel check\"\t"
300 = "é ░▒▓ █ and a NUL \u0000 inside"
[[node]]
pcboard_dir = 'C:\PCB\NODE1'
)"};
  for (const auto& text : configs) {
    TempTree tree;
    tree.Write("msgs.txt", "# mine\n49 Not set up: ask the sysop.\n102 Missing \x82\xB3\n");
    std::string config = tree.Write("site.toml", text);
    ProcessResult first = Kestrel({"init", tree.Path("one"), "--config", config});
    ASSERT_EQ(first.status, 0) << first.err << text;
    ProcessResult dump = Kestrel({"dump", tree.Path("one")});
    ASSERT_EQ(dump.status, 0) << dump.err;
    ProcessResult second = Kestrel({"init", tree.Path("two")}, dump.out);
    ASSERT_EQ(second.status, 0) << second.err << dump.out;
    for (const char* name : {"Kestrel.opt", "Kestrel.cfg", "Kestrel.dat"}) {
      EXPECT_EQ(ReadHost(tree.Path(std::string("one/") + name)),
                ReadHost(tree.Path(std::string("two/") + name)))
          << name << " of\n"
          << text << "\ndumped as\n"
          << dump.out;
    }
  }
}

// A package written some other way: init of its dump gives the same bytes in every field
// the program reads.
TEST(KestrelDump, RecreatesEveryFieldTheProgramReads) {
  TempTree tree;
  board::Board board(tree.Path("c"));
  OptionsRecord options = board::StandardOptions("C:\\PCB\\BLT\\", 150);
  options.OptionFlags1 = 0xFF;  // only the sound bit is read
  board.WritePackage("C:\\KESTREL\\", options, {"C:\\PCB\\NODE1", "C:\\PCB\\NODE2"});
  std::string opt = board.ReadFile("C:\\KESTREL\\Kestrel.opt");
  opt.replace(5, 20, std::string(20, 'x'));  // not interpreted
  board.WriteFile("C:\\KESTREL\\Kestrel.opt", opt);

  ProcessResult dump = Kestrel({"dump", board.Host("C:\\KESTREL").string()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("sound = true"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("bulletin_max_lines = 150"), std::string::npos) << dump.out;
  ProcessResult init = Kestrel({"init", tree.Path("again")}, dump.out);
  ASSERT_EQ(init.status, 0) << init.err;

  OptionsRecord was = OptionsRecord::Parse(opt);
  std::string again_opt = ReadHost(tree.Path("again/Kestrel.opt"));
  ASSERT_EQ(again_opt.size(), 285u);
  OptionsRecord now = OptionsRecord::Parse(again_opt);
  EXPECT_EQ(now.Version, was.Version);
  EXPECT_EQ(now.BeepFrequency, was.BeepFrequency);
  EXPECT_EQ(now.BulletinMaxLines, was.BulletinMaxLines);
  EXPECT_EQ(now.BulletinDir, was.BulletinDir);
  EXPECT_EQ(now.OptionFlags1 & 0x40, was.OptionFlags1 & 0x40);
  EXPECT_EQ(ReadHost(tree.Path("again/Kestrel.cfg")), board.ReadFile("C:\\KESTREL\\Kestrel.cfg"));
  EXPECT_EQ(ReadHost(tree.Path("again/Kestrel.dat")), board.ReadFile("C:\\KESTREL\\Kestrel.dat"));
}

TEST(KestrelInit, RefusesWhatDoesNotFitAndWritesNothing) {
  const std::string options =
      "[options]\nbeep_frequency = 440\nsound = true\nbulletin_max_lines = 200\n"
      "bulletin_dir = 'C:\\PCB\\GEN\\'\n";
  const std::string node = "[[node]]\npcboard_dir = 'C:\\PCB\\NODE1'\n";
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = options + node;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string toml;
    std::vector<std::string> said;  // each must be in the message
  } cases[] = {
      {"colour = 1\n" + options + node, {"site.toml:1", "unknown key 'colour'"}},
      {with("sound = true", "sound = true\nvolume = 3"), {"site.toml:4", "'volume'", "[options]"}},
      {with("pcboard_dir", "pcboard_dir = 'x'\nspeed"), {"'speed'", "[[node]] 1"}},
      {with("440", "32768"), {"options.beep_frequency", "32768", "-32768 to 32767"}},
      {with("200", "-32769"), {"options.bulletin_max_lines", "-32768 to 32767"}},
      {with("440", "'440'"), {"options.beep_frequency", "integer", "string"}},
      {with("true", "\"yes\""), {"options.sound", "true or false"}},
      {with("200", "2.5"), {"options.bulletin_max_lines", "integer"}},
      {with("C:\\PCB\\GEN\\", "C:\\" + std::string(47, 'D') + "\\"),
       {"options.bulletin_dir", "51 characters", "at most 50"}},
      {with("C:\\PCB\\NODE1", std::string(51, 'N')), {"[[node]] 1", "pcboard_dir", "at most 50"}},
      {with("C:\\PCB\\NODE1", "C:\\PCB\\NODE\u2713"), {"pcboard_dir", "U+2713", "code page 437"}},
      {with("bulletin_max_lines = 200\n", ""), {"options.bulletin_max_lines is missing"}},
      {node, {"[options]", "missing"}},
      {options, {"[[node]]", "missing"}},
      {"node = []\n" + options, {"at least one node"}},
      {"node = 'C:\\PCB'\n" + options, {"node must be an array of tables"}},
      // Values that fit their fields but that nodlog cannot use.
      {with("C:\\PCB\\GEN\\", "C:\\PCB\\GEN"),
       {"options.bulletin_dir = 'C:\\PCB\\GEN' does not end in a backslash",
        "C:\\PCB\\GENWho1.BLT"}},
      {with("C:\\PCB\\GEN\\", ""), {"options.bulletin_dir = '' names no directory"}},
      {with("200", "0"), {"options.bulletin_max_lines = 0", "afresh"}},
      {with("200", "-5"), {"options.bulletin_max_lines = -5", "afresh"}},
      {with("C:\\PCB\\NODE1", "C:\\PCB\\NODE1\\"),
       {"[[node]] 1: pcboard_dir", "ends in a backslash"}},
      {with("C:\\PCB\\NODE1", "PCB\\NODE1"),
       {"[[node]] 1: pcboard_dir = 'PCB\\NODE1' is relative"}},
      {with("C:\\PCB\\NODE1", ""), {"[[node]] 1: pcboard_dir = '' names no directory"}},
      // A host path where nodlog reads a DOS path, with no drive to take it back through.
      {with("C:\\PCB\\NODE1", "/srv/bbs/c/PCB/NODE1"),
       {"[[node]] 1: pcboard_dir = '/srv/bbs/c/PCB/NODE1' is a host path, where nodlog reads a "
        "DOS path; it lies on no mapped drive (none is: KESTREL_DRIVE_C=/dir maps C: to /dir)"}},
      // A DOS path in double quotes: its backslashes are escapes.
      {with("'C:\\PCB\\GEN\\'", "\"C:\\PCB\\GEN\\\""),
       {"site.toml:5", "escape", "write a DOS path in single quotes"}},
      {with("'C:\\PCB\\NODE1'", "\"C:\\new\""),
       {"pcboard_dir holds a control character", "write a DOS path in single quotes"}},
      {options + node + "[messages]\n0 = 'x'\n", {"messages.0", "from 1 to 32767"}},
      {options + node + "[messages]\n5 = '" + std::string(71, 'm') + "'\n",
       {"messages.5", "71 characters", "at most 70"}},
      {"message_file = 'none.txt'\n" + options + node, {"message_file", "none.txt", "not found"}},
      // Only a regular file of a size a message text can have; one with a message at least.
      {"message_file = 'dir'\n" + options + node, {"message_file", "dir: is a directory"}},
      {"message_file = 'empty.txt'\n" + options + node, {"empty.txt holds no message"}},
      {"message_file = 'comments.txt'\n" + options + node, {"comments.txt holds no message"}},
      {"message_file = '/dev/zero'\n" + options + node,
       {"/dev/zero: is a character device, not a regular file"}},
      {"message_file = 'fifo'\n" + options + node, {"fifo: is a FIFO, not a regular file"}},
      {"message_file = 'huge.txt'\n" + options + node,
       {"huge.txt: 9437184 bytes; a message text is at most 8388608 bytes"}},
      {options + node + "[messages]\n", {"[messages] holds no message"}},
      {"message_file = 'bad.txt'\n" + options + node, {"bad.txt", "line 2", "longer than 70"}},
      {"message_file = 'm.txt'\n" + options + node + "[messages]\n1 = 'x'\n", {"not both"}},
      {options + "[[node\n", {"site.toml:6"}},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.Write("bad.txt", "1 fine\n2 " + std::string(71, 'x') + "\n");
    tree.Write("m.txt", "1 fine\n");
    tree.MakeDir("dir");
    tree.Write("empty.txt", "");
    tree.Write("comments.txt", "# nothing yet\n\n");
    ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
    std::filesystem::resize_file(tree.Write("huge.txt", "1 x\n"), 9 << 20);
    std::string config = tree.Write("site.toml", c.toml);
    ProcessResult r = Kestrel({"init", tree.Path("home"), "--config", config});
    EXPECT_EQ(r.status, 1) << c.toml;
    for (const auto& s : c.said)
      EXPECT_NE(r.err.find(s), std::string::npos) << s << " in " << r.err;
    EXPECT_FALSE(std::filesystem::exists(tree.Path("home"))) << c.toml;
  }
}

// The configuration itself: a regular file of at most 16 MiB, read without waiting.
// A host path given where a DOS path belongs is written as the DOS path of the same place
// when a drive holds it, and refused, naming the drives, when none does.
TEST(KestrelInit, KeepsDosPathsDosPaths) {
  TempTree tree;
  const std::string c = tree.Path("c");
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "KESTREL_DRIVE_C=" + c,
                                        "KESTREL_DRIVE_D=" + c + "/PCB/NODE2"};
  const auto init = [&](const std::string& bulletin_dir, const std::string& pcboard_dir) {
    const std::string config =
        tree.Write("site.toml",
                   "[options]\nbeep_frequency = 440\nsound = true\nbulletin_max_lines = 200\n"
                   "bulletin_dir = '" +
                       bulletin_dir + "'\n[[node]]\npcboard_dir = '" + pcboard_dir +
                       "'\n[[node]]\npcboard_dir = '" + c + "/PCB/NODE2/X'\n");
    std::filesystem::remove_all(tree.Path("home"));
    return RunProcess({KESTREL_BINARY, "init", tree.Path("home"), "--config", config}, env, ".");
  };
  ProcessResult r = init(c + "/PCB/./BLT/", c + "/PCB/NODE1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "kestrel init: note: options.bulletin_dir = '" + c +
                       "/PCB/./BLT/' is written as the "
                       "DOS path C:\\PCB\\BLT\\\n"
                       "kestrel init: note: [[node]] 1: pcboard_dir = '" +
                       c +
                       "/PCB/NODE1' is written as the "
                       "DOS path C:\\PCB\\NODE1\n"
                       // The deepest drive that holds it.
                       "kestrel init: note: [[node]] 2: pcboard_dir = '" +
                       c +
                       "/PCB/NODE2/X' is written as "
                       "the DOS path D:\\X\n");
  EXPECT_EQ(OptionsRecord::Parse(ReadHost(tree.Path("home/Kestrel.opt"))).BulletinDir,
            Padded("C:\\PCB\\BLT\\", OptionsRecord::kBulletinDirWidth, ' '));
  const std::string cfg = ReadHost(tree.Path("home/Kestrel.cfg"));
  EXPECT_EQ(NodeConfigRecord::Parse(cfg).PcboardDir,
            Padded("C:\\PCB\\NODE1", NodeConfigRecord::kPcboardDirWidth, ' '));

  r = init("C:\\PCB\\BLT\\", "/srv/bbs/c/PCB/NODE1");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("[[node]] 1: pcboard_dir = '/srv/bbs/c/PCB/NODE1' is a host path, "
                               "where nodlog reads a DOS path; it lies on no mapped drive "
                               "(KESTREL_DRIVE_C=" +
                               c + ", KESTREL_DRIVE_D=" + c +
                               "/PCB/NODE2): give the DOS path (C:\\PCB\\NODE1)"));
  EXPECT_FALSE(std::filesystem::exists(tree.Path("home")));
}

TEST(KestrelInit, RefusesAConfigurationThatIsNoFileOrTooLarge) {
  TempTree tree;
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
  std::filesystem::resize_file(tree.Write("huge.toml", kSite), 17 << 20);
  const struct {
    std::string config;
    std::string said;
  } cases[] = {
      {"/dev/zero", "kestrel init: /dev/zero: is a character device, not a regular file\n"},
      {tree.Path("fifo"),
       "kestrel init: " + tree.Path("fifo") + ": is a FIFO, not a regular file\n"},
      {tree.Path("huge.toml"), "kestrel init: " + tree.Path("huge.toml") +
                                   ": more than 16777216 bytes; a configuration is at most "
                                   "that\nNothing was written.\n"},
  };
  for (const auto& c : cases) {
    ProcessResult r = Kestrel({"init", tree.Path("home"), "--config", c.config});
    EXPECT_EQ(r.status, 1) << c.config;
    EXPECT_EQ(r.err, c.said);
    EXPECT_FALSE(std::filesystem::exists(tree.Path("home")));
  }
  ProcessResult piped = Kestrel({"init", tree.Path("home")}, std::string((16 << 20) + 1, '#'));
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err,
            "kestrel init: (standard input): more than 16777216 bytes; a configuration is at "
            "most that\nNothing was written.\n");
}

TEST(KestrelInit, ReplacesPackageFilesOnlyWhenTold) {
  TempTree tree;
  board::Board board(tree.Path("c"));
  board.WritePackage("C:\\KESTREL\\", board::StandardOptions("C:\\OLD\\"), {"C:\\PCB\\OLD"});
  // A package copied from DOS may spell its names in capitals: those files are replaced.
  std::filesystem::rename(board.Host("C:\\KESTREL\\Kestrel.opt"),
                          board.Host("C:\\KESTREL\\KESTREL.OPT"));
  std::string home = board.Host("C:\\KESTREL").string();
  std::string old_opt = ReadHost(home + "/KESTREL.OPT");
  std::string config = tree.Write("site.toml", kSite);

  ProcessResult refused = Kestrel({"init", home, "--config", config});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadHost(home + "/KESTREL.OPT"), old_opt);

  ProcessResult forced = Kestrel({"init", home, "--config", config, "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_FALSE(std::filesystem::exists(home + "/Kestrel.opt"));
  EXPECT_NE(ReadHost(home + "/KESTREL.OPT"), old_opt);
  EXPECT_EQ(OptionsRecord::Parse(ReadHost(home + "/KESTREL.OPT")).BulletinDir,
            Padded("C:\\PCB\\GEN\\", 50, ' '));
  EXPECT_EQ(SortedNames(home),
            (std::vector<std::string>{"KESTREL.OPT", "Kestrel.cfg", "Kestrel.dat", "Kestrel.exe"}));
}

// Two spellings of one name: every command takes the file nodlog takes (the exact name,
// else its all-upper spelling, here KESTREL.OPT before kestrel.opt).
TEST(KestrelPackage, TakesTheFileNodlogTakesAmongCaseVariants) {
  TempTree tree;
  board::Board board(tree.Path("c"));
  board.WritePackage("C:\\KESTREL\\", board::StandardOptions("C:\\BLT\\", 200), {"C:\\PCB\\N1"});
  std::filesystem::rename(board.Host("C:\\KESTREL\\Kestrel.opt"),
                          board.Host("C:\\KESTREL\\KESTREL.OPT"));
  board.WriteFile("C:\\KESTREL\\kestrel.opt", board::StandardOptions("C:\\BLT\\", 99).Serialize());
  const std::string home = board.Host("C:\\KESTREL").string();
  const std::string lower_opt = ReadHost(home + "/kestrel.opt");

  ProcessResult dump = Kestrel({"dump", home});
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("bulletin_max_lines = 200"), std::string::npos) << dump.out;

  std::vector<std::string> env = board.Environment("C:\\KESTREL");
  ProcessResult check = RunProcess({KESTREL_BINARY, "check"}, env, tree.root());
  EXPECT_NE(check.out.find("bulletin line limit 200"), std::string::npos) << check.out;

  std::string config = tree.Write("site.toml", kSite);
  std::string site = ReadHost(config);
  site.replace(site.find("bulletin_max_lines = 200"), 24, "bulletin_max_lines = 321");
  tree.Write("site.toml", site);
  ProcessResult forced = Kestrel({"init", home, "--config", config, "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(OptionsRecord::Parse(ReadHost(home + "/KESTREL.OPT")).BulletinMaxLines, 321);
  EXPECT_EQ(ReadHost(home + "/kestrel.opt"), lower_opt);
}

// Every file or none: Kestrel.dat cannot take the place of a directory, so the Kestrel.opt
// and Kestrel.cfg renamed into place before it are put back as they were.
TEST(KestrelInit, PutsBackWhatItReplacedWhenALaterFileCannotBePutInPlace) {
  TempTree tree;
  board::Board board(tree.Path("c"));
  board.WritePackage("C:\\KESTREL\\", board::StandardOptions("C:\\OLD\\"), {"C:\\PCB\\OLD"});
  const std::string home = board.Host("C:\\KESTREL").string();
  std::filesystem::remove(home + "/Kestrel.dat");
  tree.Write("c/KESTREL/Kestrel.dat/keep", "x");
  const std::string old_opt = ReadHost(home + "/Kestrel.opt");
  const std::string old_cfg = ReadHost(home + "/Kestrel.cfg");

  ProcessResult r = Kestrel({"init", home, "--config", tree.Write("site.toml", kSite), "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Kestrel.dat: cannot be put in place"), std::string::npos) << r.err;
  EXPECT_EQ(ReadHost(home + "/Kestrel.opt"), old_opt);
  EXPECT_EQ(ReadHost(home + "/Kestrel.cfg"), old_cfg);
  EXPECT_EQ(SortedNames(home),
            (std::vector<std::string>{"Kestrel.cfg", "Kestrel.dat", "Kestrel.exe", "Kestrel.opt"}));
}

TEST(KestrelDump, NamesTheFileAndTheFaultOfADamagedPackage) {
  struct Case {
    std::string file;
    std::string bytes;  // empty: the file is removed
    std::string said;
  } cases[] = {
      {"Kestrel.opt", std::string(286, '\0'), "286 bytes"},
      {"Kestrel.opt", std::string(284, '\0'), "284 bytes"},
      {"Kestrel.opt", "", "Kestrel.opt: not found"},
      {"Kestrel.cfg", std::string(86, ' '), "not one whole 87-byte node record"},
      {"Kestrel.dat", std::string(100, ' '), "not one whole message record"},
      {"Kestrel.dat", "", "Kestrel.dat: not found"},
  };
  for (const auto& c : cases) {
    TempTree tree;
    board::Board board(tree.Path("c"));
    board.WritePackage("C:\\KESTREL\\", board::StandardOptions("C:\\BLT\\"), {"C:\\PCB\\N1"});
    if (c.bytes.empty()) {
      std::filesystem::remove(board.Host("C:\\KESTREL\\" + c.file));
    } else {
      board.WriteFile("C:\\KESTREL\\" + c.file, c.bytes);
    }
    ProcessResult r = Kestrel({"dump", board.Host("C:\\KESTREL").string()});
    EXPECT_EQ(r.status, 1) << c.said;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
  }
}

TEST(KestrelCommand, HelpAndVersion) {
  ProcessResult version = Kestrel({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("kestrel"), std::string::npos);
  ProcessResult help = Kestrel({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* sub : {"init", "dump", "show", "check", "who"}) {
    EXPECT_NE(help.out.find(sub), std::string::npos) << help.out;
  }
}

// A command line that is wrong ends with status 2 and one line naming the command and the
// fault, before anything is read or written.
TEST(KestrelCommand, AWrongCommandLineIsOneLineAndStatusTwo) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"frobnicate"},
       "kestrel: unknown command 'frobnicate' (the commands are init, dump, show, check, who, "
       "callers, stats, serve, sample; kestrel --help)\n"},
      {{}, "kestrel: A subcommand is required (kestrel --help)\n"},
      {{"check", "0"},
       "kestrel check: NODE: Value 0 not in range 1 to 32767 (kestrel check --help)\n"},
      {{"check", "32768"},
       "kestrel check: NODE: Value 32768 not in range 1 to 32767 (kestrel check --help)\n"},
      {{"init", "home", "--config", "/no/such.toml"},
       "kestrel init: --config: File does not exist: /no/such.toml (kestrel init --help)\n"},
      {{"show"}, "kestrel show: FILE or --node is required (kestrel show --help)\n"},
  };
  for (const auto& c : cases) {
    TempTree tree;
    ProcessResult r = Kestrel(c.args, "", tree.root());
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(tree.Path("home"))) << c.line;
  }
}

// An error no command expects (here the working directory removed under it) is one line
// naming the command and the cause, status 1: never an abort.
TEST(KestrelCommand, AnUnexpectedErrorIsOneLineAndStatusOne) {
  for (const char* command : {"who", "check"}) {
    TempTree tree;
    tree.MakeDir("gone");
    ProcessResult r = RunProcess(
        {"/bin/sh", "-c",
         std::string("cd gone && rmdir ../gone && exec ") + KESTREL_BINARY + " " + command},
        {"PATH=/usr/bin:/bin"}, tree.root());
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err, std::string("kestrel ") + command +
                         ": the working directory cannot be found (No such file or directory)\n");
  }
}

}  // namespace
}  // namespace nodlog
