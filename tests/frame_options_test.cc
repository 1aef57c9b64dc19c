#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/channels.h"
#include "frame/options.h"
#include "frame_fixture.h"
#include "support/strings.h"

namespace nodlog {
namespace {

using testing::BoardTest;

class HomeDirTest : public BoardTest {};

TEST_F(HomeDirTest, KestrelVariable) {
  struct Case {
    const char* kestrel;
    const char* home;
    int16_t no_share;
  } cases[] = {
      {"C:\\BBS\\TOOLS", "C:\\BBS\\TOOLS\\", 0},
      {"c:\\bbs\\tools\\", "C:\\BBS\\TOOLS\\", 0},
      {"NS;D:\\BBS", "D:\\BBS\\", -1},
      {"d:\\bbs;ns", "D:\\BBS\\", -1},
      {"NS", "", -1},
      {"TOOLS", "", 0},
      {"A:\\ONE;B:\\TWO", "A:\\ONE\\", 0},
      {"ONE;TWO;THREE;C:\\FOUR", "", 0},  // the fourth part is never seen
      {"TOOLS;C:\\SECOND", "C:\\SECOND\\", 0},
      {";;  c:\\pad\t ;", "C:\\PAD\\", 0},  // leading separators skipped, parts trimmed
      {"NSX;C:\\X", "C:\\X\\", 0},          // NS only as a whole part
      {"/srv/bbs", "/SRV/BBS\\", 0},        // a host path from the root
  };
  for (const Case& c : cases) {
    Program prog(platform_);
    platform_.environment = {"PATH=", std::string("KESTREL=") + c.kestrel};
    FindHomeDir(prog);
    EXPECT_EQ(prog.HomeDir, c.home) << c.kestrel;
    EXPECT_EQ(prog.NoShareCheck, c.no_share) << c.kestrel;
  }
}

TEST_F(HomeDirTest, VariableNameIsCaseBlindAndNsIsClearedOnEverySearch) {
  platform_.environment = {"kestrel=NS;c:\\kit"};
  FindHomeDir(prog());
  EXPECT_EQ(prog().HomeDir, "C:\\KIT\\");
  EXPECT_EQ(prog().NoShareCheck, -1);
  platform_.environment = {"KESTREL=C:\\KIT"};
  FindHomeDir(prog());
  EXPECT_EQ(prog().NoShareCheck, 0);
}

// The PATH search. C:\KIT holds Kestrel.exe and Kestrel.dat; C:\ONE only the program and
// C:\TWO only the message file. "<kit>" in a case stands for C:\KIT's host path.
TEST_F(HomeDirTest, PathSearch) {
  board_.WriteFile("C:\\KIT\\Kestrel.exe", "x");
  board_.WriteFile("C:\\KIT\\Kestrel.dat", "x");
  board_.WriteFile("C:\\ONE\\Kestrel.exe", "x");
  board_.WriteFile("C:\\TWO\\Kestrel.dat", "x");
  const auto entries_before_kit = [](int n) {
    std::string path;
    for (int i = 1; i <= n; ++i) path += "C:\\D" + std::to_string(i) + ";";
    return path + "C:\\KIT";
  };
  const std::string kit = board_.Host("C:\\KIT").string();
  struct Case {
    const char* what;
    std::string kestrel;  // empty: no KESTREL
    std::string path;
    std::string home;
    int16_t no_share;
  } cases[] = {
      {"a directory needs both the program and the message file", "", "C:\\ONE;c:\\two\\;C:\\KIT",
       "C:\\KIT\\", 0},
      {"KESTREL without a directory leaves the search to the PATH", "NS", "C:\\KIT", "C:\\KIT\\",
       -1},
      {"KESTREL takes precedence over the PATH", "C:\\ELSEWHERE", "C:\\KIT", "C:\\ELSEWHERE\\", 0},
      {"the 25th entry is examined", "", entries_before_kit(24), "C:\\KIT\\", 0},
      {"the 26th entry is not", "", entries_before_kit(25), "", 0},
      {"a host path list is split at colons", "", "/usr/bin:" + kit + ":/bin",
       UpperCase(kit) + "\\", 0},
  };
  for (const Case& c : cases) {
    Program prog(platform_);
    platform_.environment = board_.Environment(c.kestrel);
    platform_.environment.push_back("PATH=" + c.path);
    FindHomeDir(prog);
    EXPECT_EQ(prog.HomeDir, c.home) << c.what;
    EXPECT_EQ(prog.NoShareCheck, c.no_share) << c.what;
  }
}

TEST_F(HomeDirTest, FoundOnceStaysFoundWhileNotFoundSearchesAgain) {
  platform_.environment = board_.Environment("");
  platform_.environment.push_back("PATH=C:\\KIT");
  FindHomeDir(prog());
  EXPECT_EQ(prog().HomeDir, "");  // nothing there yet: the current directory

  board_.WriteFile("C:\\KIT\\Kestrel.exe", "x");
  board_.WriteFile("C:\\KIT\\Kestrel.dat", "x");
  FindHomeDir(prog());
  EXPECT_EQ(prog().HomeDir, "C:\\KIT\\");  // searched anew

  std::filesystem::remove_all(board_.Host("C:\\KIT"));
  FindHomeDir(prog());
  EXPECT_EQ(prog().HomeDir, "C:\\KIT\\");  // no new search once found
}

class LoadOptionsTest : public BoardTest {};

TEST_F(LoadOptionsTest, SoundFollowsBitTwoOfTheFirstFlagByte) {
  struct Case {
    uint8_t flags1;
    uint8_t flags2;
    int16_t sound;
  } cases[] = {{0x40, 0x00, -1}, {0xFF, 0x00, -1}, {0xBF, 0xFF, 0}, {0x00, 0xFF, 0}};
  for (const Case& c : cases) {
    OptionsRecord options = board::StandardOptions("C:\\PCB\\BLT\\");
    options.OptionFlags1 = c.flags1;
    options.OptionFlags2 = c.flags2;
    board_.WriteOptions(kHome, options);
    LoadOptions(prog());
    EXPECT_EQ(prog().SoundEnabled, c.sound) << std::hex << int{c.flags1};
    EXPECT_EQ(prog().Options.OptionFlags1, c.flags1);
    EXPECT_EQ(prog().FileCode, 5);
    EXPECT_FALSE(prog().channels.IsOpen(channel::kPackageFile));
  }
}

TEST_F(LoadOptionsTest, LongerFileIsReadForItsFirst285Bytes) {
  OptionsRecord options = board::StandardOptions("C:\\PCB\\BLT\\");
  options.BeepFrequency = 1234;
  board_.WriteFile("C:\\KESTREL\\Kestrel.opt", options.Serialize() + "extra");
  LoadOptions(prog());
  EXPECT_EQ(prog().Options.BeepFrequency, 1234);
  EXPECT_EQ(prog().Options.Version, "v1.0 ");
}

TEST_F(LoadOptionsTest, MissingOrShortFileEndsWithTheNotConfiguredMessage) {
  for (bool missing : {true, false}) {
    if (!missing) board_.WriteFile("C:\\KESTREL\\Kestrel.opt", std::string(284, '\0'));
    platform_.screen.Print("left over", true);
    EXPECT_EQ(EndStatus([&] { LoadOptions(prog()); }), 0);
    EXPECT_EQ(platform_.screen.RowText(1),
              FitField("KestrelKit v1.0 Auto Message NOT configured.  Exiting...", 80));
    EXPECT_EQ(platform_.screen.RowText(2), std::string(80, ' '));
    EXPECT_EQ(platform_.screen.At(1, 1).attr, 0x0F);
  }
}

class CheckConfigurationTest : public BoardTest {};

TEST_F(CheckConfigurationTest, UsableFilesPassWithEveryFileClosed) {
  WriteStandardPackage(1);
  prog().channels.Open(channel::kMessageFile, platform_, "C:\\KESTREL\\Kestrel.dat",
                       FileMode::kBinary, FileAccess::kRead);
  CheckConfiguration(prog());
  EXPECT_EQ(prog().WhereCode, 1);
  EXPECT_TRUE(prog().FrontEndTrap.active);
  EXPECT_FALSE(prog().channels.IsOpen(channel::kMessageFile));
  EXPECT_FALSE(prog().channels.IsOpen(channel::kPackageFile));
  // Kestrel.opt is opened for writing too; nothing is written.
  bool opt_read_write = false;
  for (const auto& open : platform_.opens) {
    if (open.path == "C:\\KESTREL\\Kestrel.opt" && open.access == FileAccess::kReadWrite) {
      opt_read_write = true;
    }
  }
  EXPECT_TRUE(opt_read_write);
  EXPECT_EQ(board_.ReadFile("C:\\KESTREL\\Kestrel.opt"),
            board::StandardOptions("C:\\PCB\\BLT\\").Serialize());
}

TEST_F(CheckConfigurationTest, EndsOfTheStartUpCheck) {
  const std::string not_configured = "KestrelKit v1.0 Auto Message NOT configured.  Exiting...";
  const std::string bad_options = "KestrelKit Not Configured!  Exiting...";
  const std::string good = board::StandardOptions("C:\\PCB\\BLT\\").Serialize();
  auto with_version = [&](const char* version) {
    std::string bytes = good;
    bytes.replace(0, 5, version);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string options;
    int cfg_bytes;  // -1: no Kestrel.cfg
    std::string message;
  } cases[] = {
      {"cfg missing", good, -1, not_configured},
      {"cfg empty", good, 0, not_configured},
      {"cfg 86 bytes", good, 86, not_configured},
      {"opt 286 bytes", good + " ", 87, bad_options},
      {"version V1.0", with_version("V1.0 "), 87, bad_options},
      {"version v1.0x", with_version("v1.0x"), 87, bad_options},
  };
  for (const Case& c : cases) {
    BoardTest::WriteStandardPackage(1);
    board_.WriteFile("C:\\KESTREL\\Kestrel.opt", c.options);
    if (c.cfg_bytes < 0) {
      std::filesystem::remove(board_.Host("C:\\KESTREL\\Kestrel.cfg"));
    } else {
      board_.WriteFile("C:\\KESTREL\\Kestrel.cfg", std::string(c.cfg_bytes, ' '));
    }
    Program prog(platform_);
    EXPECT_EQ(EndStatus([&] { CheckConfiguration(prog); }), 0) << c.name;
    EXPECT_EQ(platform_.screen.RowText(1), FitField(c.message, 80)) << c.name;
    EXPECT_EQ(platform_.screen.At(1, 1).attr, 0x0F) << c.name;
    // Only the empty Kestrel.cfg is ever written.
    EXPECT_TRUE(board_.Exists("C:\\KESTREL\\Kestrel.cfg")) << c.name;
    EXPECT_EQ(board_.ReadFile("C:\\KESTREL\\Kestrel.cfg"),
              std::string(c.cfg_bytes < 0 ? 0 : c.cfg_bytes, ' '))
        << c.name;
    EXPECT_EQ(board_.ReadFile("C:\\KESTREL\\Kestrel.opt"), c.options) << c.name;
  }
}

}  // namespace
}  // namespace nodlog

namespace nodlog {
namespace {

// Kestrel.opt can be read but not opened for writing.
class ReadOnlyOptionsPlatform : public testing::PromptWatchingPlatform {
 public:
  std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode,
                                    FileAccess access) override {
    if (access != FileAccess::kRead && UpperCase(path).find("KESTREL.OPT") != std::string::npos) {
      throw Failure{failure::kPathFileAccessError};
    }
    return FakePlatform::Open(path, mode, access);
  }
};

TEST_F(CheckConfigurationTest, OptionsThatCannotBeOpenedForWritingGoToTheTrap) {
  WriteStandardPackage(1);
  ReadOnlyOptionsPlatform platform;
  platform.environment = platform_.environment;
  platform.working_dir = platform_.working_dir;
  Program prog(platform);
  EXPECT_EQ(EndStatus([&] { CheckConfiguration(prog); }), failure::kPathFileAccessError);
  EXPECT_EQ(prog.FileCode, 5);
  EXPECT_EQ(prog.WhereCode, 1);
  // The error box names the file from the file code.
  EXPECT_NE(platform.screen.RowText(15).find("C:\\KESTREL\\Kestrel.opt"), std::string::npos);
}

}  // namespace
}  // namespace nodlog
