#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_names.h"
#include "platform/path_map.h"
#include "platform_temp_tree.h"

namespace nodlog {
namespace {

using testing::TempTree;

TEST(NormalizeHostPathTest, RemovesDotsAndRepeatedSlashes) {
  EXPECT_EQ(NormalizeHostPath("/a//b/./c/"), "/a/b/c");
  EXPECT_EQ(NormalizeHostPath("/a/b/../c"), "/a/c");
  EXPECT_EQ(NormalizeHostPath("/../.."), "/");
  EXPECT_EQ(NormalizeHostPath("/"), "/");
}

// A tree standing for two drives: C: holds a board with names in mixed case on disk, D: a
// second directory; the working directory is a node directory on C:.
class PathMapTest : public ::testing::Test {
 protected:
  PathMapTest() {
    tree.Write("c/PCB/Node3/PCBOARD.SYS", "sys");
    tree.Write("c/PCB/Node3/pcboard.dat", "dat");
    tree.Write("c/Kestrel/Kestrel.opt", "opt");
    tree.Write("c/KESTREL.ERR", "err");
    tree.Write("c/Both/name.txt", "lower");
    tree.Write("c/Both/NAME.TXT", "upper");
    tree.Write("c/Both/Name.Txt", "mixed");
    tree.Write("c/Lower/name.txt", "lower");
    tree.Write("c/Lower/Name.Txt", "mixed");
    tree.Write("c/Mixed/nAmE.txt", "second");
    tree.Write("c/Mixed/NaMe.txt", "first");
    tree.Write("d/Data/Who.dat", "who");
    tree.MakeDir("host/sub");
  }
  std::unique_ptr<HostNames> Map(const std::string& working_dir) const {
    return std::make_unique<HostNames>(
        std::vector<std::string>{"PATH=/bin", "KESTREL_DRIVE_C=" + tree.Path("c"),
                                 "KESTREL_DRIVE_D=" + tree.Path("d") + "/",
                                 "KESTREL_DRIVE_C=/elsewhere"},
        working_dir);
  }

  TempTree tree;
};

TEST_F(PathMapTest, ResolvesDosPaths) {
  struct Case {
    std::string dos;
    std::string host;  // relative to the tree
  };
  const std::vector<Case> cases = {
      // Drive letters in either case, both separators, names in any case.
      {"C:\\PCB\\NODE3\\PCBOARD.DAT", "c/PCB/Node3/pcboard.dat"},
      {"c:/pcb/node3/pcboard.sys", "c/PCB/Node3/PCBOARD.SYS"},
      {"C:\\kestrel/KESTREL.OPT", "c/Kestrel/Kestrel.opt"},
      {"D:\\DATA\\WHO.DAT", "d/Data/Who.dat"},
      {"D:\\\\Data\\\\\\Who.dat", "d/Data/Who.dat"},
      // An exact match wins over the others that differ only in case.
      {"C:\\Both\\Name.Txt", "c/Both/Name.Txt"},
      {"C:\\Both\\name.txt", "c/Both/name.txt"},
      {"C:\\Both\\NAME.TXT", "c/Both/NAME.TXT"},
      // Else the all-upper spelling, else the all-lower one, else the first variant in
      // byte order.
      {"C:\\Both\\nAME.txt", "c/Both/NAME.TXT"},
      {"C:\\Lower\\NAME.TXT", "c/Lower/name.txt"},
      {"C:\\Mixed\\name.txt", "c/Mixed/NaMe.txt"},
      // A name that does not exist stays as written, and so does all after it.
      {"C:\\PCB\\Node3\\NewFile.Txt", "c/PCB/Node3/NewFile.Txt"},
      {"C:\\NoDir\\kestrel\\X.Y", "c/NoDir/kestrel/X.Y"},
      // Climbing out of a missing name matches names again.
      {"C:\\NoDir\\..\\kestrel\\KESTREL.OPT", "c/Kestrel/Kestrel.opt"},
      // Rooted on the current drive (C:, the working directory's).
      {"\\KESTREL.ERR", "c/KESTREL.ERR"},
      {"\\pcb/node3", "c/PCB/Node3"},
      // Relative to the working directory, on its drive and without a drive.
      {"pcboard.sys", "c/PCB/Node3/PCBOARD.SYS"},
      {"C:pcboard.dat", "c/PCB/Node3/pcboard.dat"},
      {"..\\..\\kestrel\\kestrel.opt", "c/Kestrel/Kestrel.opt"},
      {".\\PCBOARD.SYS", "c/PCB/Node3/PCBOARD.SYS"},
      // `X:name` on another drive is relative to its root.
      {"D:data\\who.dat", "d/Data/Who.dat"},
      // `..` stays within the drive.
      {"C:\\..\\..\\KESTREL.ERR", "c/KESTREL.ERR"},
      {"D:\\Data\\..\\..\\..\\Data", "d/Data"},
      {"C:\\", "c"},
      {"C:", "c/PCB/Node3"},
  };
  const std::unique_ptr<HostNames> map = Map(tree.Path("c/PCB/Node3"));
  for (const Case& c : cases) {
    HostNames::Resolution r = map->Resolve(c.dos);
    EXPECT_EQ(r.failure, 0) << c.dos;
    EXPECT_EQ(r.host_path, tree.Path(c.host)) << c.dos;
    // An open that remembers nothing first tries the path as written, and when it misses,
    // looks it up knowing that: it ends in the same place.
    const std::unique_ptr<HostNames> fresh = Map(tree.Path("c/PCB/Node3"));
    std::string host;
    const RegularOpen opened = fresh->Open(c.dos, host, O_RDONLY | O_CLOEXEC);
    if (opened.fd >= 0) close(opened.fd);
    EXPECT_EQ(host, tree.Path(c.host)) << c.dos << ", opened";
  }
}

// A directory found once is remembered for the next file in it, and that memory follows the
// disk: a file made there later is found, a missing one is missing from it, and a directory
// renamed meanwhile is looked up again.
TEST_F(PathMapTest, RememberedDirectoriesFollowTheDisk) {
  tree.Write("c/work/one.txt", "1");
  tree.Write("c/work/TWO.TXT", "2");
  const std::unique_ptr<HostNames> names = Map(tree.Path("c/PCB/Node3"));
  HostNames& map = *names;
  struct Step {
    std::function<void()> before;
    std::string dos;
    std::string host;
    bool found;
  };
  const std::vector<Step> steps = {
      {nullptr, "C:\\WORK\\One.Txt", "c/work/one.txt", true},
      {nullptr, "C:\\WORK\\two.txt", "c/work/TWO.TXT", true},
      {nullptr, "C:\\WORK\\Three.Txt", "c/work/Three.Txt", false},
      {[&] { tree.Write("c/work/three.txt", "3"); }, "C:\\WORK\\Three.Txt", "c/work/three.txt",
       true},
      {[&] { std::filesystem::rename(tree.Path("c/work"), tree.Path("c/Work")); },
       "C:\\WORK\\FOUR.TXT", "c/Work/FOUR.TXT", false},
      {[&] { tree.Write("c/Work/four.txt", "4"); }, "C:\\WORK\\FOUR.TXT", "c/Work/four.txt", true},
  };
  for (const Step& step : steps) {
    if (step.before) step.before();
    const HostNames::Resolution r = map.Resolve(step.dos);
    EXPECT_EQ(r.failure, 0) << step.dos;
    EXPECT_EQ(r.host_path, tree.Path(step.host)) << step.dos;
    EXPECT_EQ(r.found, step.found) << step.dos;
  }
}

TEST_F(PathMapTest, HostPathsStartWithSlashAndAreMatchedCaseBlind) {
  const std::unique_ptr<HostNames> names = Map(tree.Path("c"));
  HostNames& map = *names;
  EXPECT_EQ(map.Resolve(tree.root() + "/C/pcb\\NODE3/pcboard.SYS").host_path,
            tree.Path("c/PCB/Node3/PCBOARD.SYS"));
}

TEST_F(PathMapTest, CurrentDriveIsTheDeepestMappingHoldingTheWorkingDirectory) {
  HostNames nested({"KESTREL_DRIVE_C=" + tree.root(), "KESTREL_DRIVE_E=" + tree.Path("c/PCB")},
                   tree.Path("c/PCB/Node3"));
  ASSERT_TRUE(nested.Map().CurrentDrive().has_value());
  EXPECT_EQ(*nested.Map().CurrentDrive(), 'E');
  EXPECT_EQ(nested.Resolve("\\node3\\pcboard.dat").host_path, tree.Path("c/PCB/Node3/pcboard.dat"));
}

// Outside every mapping, rooted paths are on C: when it is mapped, else on the first mapped
// drive, at its root; never on the host's root. Relative paths stay in the working directory.
TEST_F(PathMapTest, WorkingDirectoryOnNoDrive) {
  struct Case {
    std::vector<std::string> drives;  // mapped to the tree's directories of these names
    std::optional<char> current;
    std::string dos;
    std::string host;  // relative to the tree; empty: failure 76
  };
  const std::vector<Case> cases = {
      {{"C", "D"}, 'C', "\\KESTREL.ERR", "c/KESTREL.ERR"},
      {{"D", "C"}, 'C', "\\KESTREL.ERR", "c/KESTREL.ERR"},
      {{"Z", "D"}, 'D', "\\Data\\WHO.DAT", "d/Data/Who.dat"},
      {{"C"}, 'C', "C:kestrel\\kestrel.opt", "c/Kestrel/Kestrel.opt"},
      {{"C"}, 'C', "new.txt", "host/sub/new.txt"},
      {{"C"}, 'C', "..\\..\\c\\kestrel.err", "host/sub/c/kestrel.err"},
      {{}, std::nullopt, "\\KESTREL.ERR", ""},
      {{}, std::nullopt, "..\\new.txt", "host/sub/new.txt"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env;
    for (const std::string& d : c.drives) {
      env.push_back("KESTREL_DRIVE_" + d + "=" + tree.Path(d == "C" ? "c" : d == "D" ? "d" : "z"));
    }
    HostNames map(env, tree.Path("host/sub"));
    EXPECT_EQ(map.Map().CurrentDrive(), c.current) << c.dos;
    EXPECT_FALSE(map.Map().WorkingDirOnDrive());
    HostNames::Resolution r = map.Resolve(c.dos);
    if (c.host.empty()) {
      EXPECT_EQ(r.failure, 76) << c.dos;
    } else {
      EXPECT_EQ(r.failure, 0) << c.dos;
      EXPECT_EQ(r.host_path, tree.Path(c.host)) << c.dos;
    }
  }
}

// A drive mapped through a symbolic link holds the working directory that getcwd names
// without it: rooted paths are on that drive, and `..` stops at its root.
TEST_F(PathMapTest, DriveMappedThroughASymbolicLinkIsTheCurrentDrive) {
  std::filesystem::create_directory_symlink(tree.Path("c"), tree.Path("link"));
  HostNames map({"KESTREL_DRIVE_C=" + tree.Path("link")}, tree.Path("c/PCB/Node3"));
  ASSERT_TRUE(map.Map().CurrentDrive().has_value());
  EXPECT_EQ(*map.Map().CurrentDrive(), 'C');
  EXPECT_EQ(map.Map().WorkingDir(), tree.Path("link/PCB/Node3"));
  EXPECT_EQ(map.Resolve("\\KESTREL.ERR").host_path, tree.Path("link/KESTREL.ERR"));
  EXPECT_EQ(map.Resolve("..\\..\\..\\..\\KESTREL.ERR").host_path, tree.Path("link/KESTREL.ERR"));
  EXPECT_EQ(map.Resolve("pcboard.sys").host_path, tree.Path("link/PCB/Node3/PCBOARD.SYS"));
}

TEST_F(PathMapTest, UnmappedDriveAndUnusableNamesFail) {
  const std::unique_ptr<HostNames> names = Map(tree.Path("c"));
  HostNames& map = *names;
  EXPECT_EQ(map.Resolve("E:\\FILE.TXT").failure, 76);
  EXPECT_EQ(map.Resolve("e:file.txt").failure, 76);
  EXPECT_EQ(map.Resolve("").failure, 64);
  EXPECT_EQ(map.Resolve(std::string("A\0B", 3)).failure, 64);
  EXPECT_FALSE(map.Map().DriveRoot('E').has_value());
  // The first string of a name counts; a relative mapping is taken from the working dir.
  EXPECT_EQ(map.Map().DriveRoot('c'), tree.Path("c"));
  EXPECT_EQ(map.Map().DriveRoot('D'), tree.Path("d"));
  PathMap relative({"KESTREL_DRIVE_F=d/./Data"}, tree.root());
  EXPECT_EQ(relative.DriveRoot('F'), tree.Path("d/Data"));
}

// Which drive a path is on when that drive has no mapping, and the one text that says so.
TEST_F(PathMapTest, UnmappedDriveOfAPath) {
  const std::unique_ptr<HostNames> names = Map(tree.Path("c"));
  const PathMap& map = names->Map();
  EXPECT_EQ(map.UnmappedDrive("E:\\FILE.TXT"), 'E');
  EXPECT_EQ(map.UnmappedDrive("e:file.txt"), 'E');
  for (const char* mapped : {"C:\\KESTREL\\Kestrel.opt", "\\KESTREL.ERR", "Who.dat", "/tmp/x"}) {
    EXPECT_FALSE(map.UnmappedDrive(mapped).has_value()) << mapped;
  }
  PathMap none({}, tree.root());
  EXPECT_EQ(none.UnmappedDrive("\\KESTREL.ERR"), 'C');
  EXPECT_FALSE(none.UnmappedDrive("Who.dat").has_value());
  EXPECT_EQ(UnmappedDriveText('c'),
            "drive C: is not mapped (set KESTREL_DRIVE_C to its host directory)");
}

}  // namespace
}  // namespace nodlog
