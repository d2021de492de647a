// The bitmap table's generator and the pictures generator's check against it: the shipped
// tables pass, and a table broken in one place stops the build with a message naming the
// rule. Runs the generators the way the build does, on copies in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Rewrites the line of the table that starts with `row` + tab: column `column` becomes
// `value`, or the whole line goes when column is -1. False when the row is not there.
bool EditRow(const fs::path& table, const std::string& row, int column, const std::string& value) {
  std::istringstream in(ReadAll(table));
  std::string out, line;
  bool done = false;
  while (std::getline(in, line)) {
    if (!done && line.rfind(row + "\t", 0) == 0) {
      done = true;
      if (column < 0) continue;
      std::vector<std::string> cells;
      std::stringstream ls(line);
      for (std::string c; std::getline(ls, c, '\t');) cells.push_back(c);
      if (static_cast<size_t>(column) >= cells.size()) return false;
      cells[column] = value;
      line.clear();
      for (size_t k = 0; k < cells.size(); ++k) line += (k ? "\t" : "") + cells[k];
    }
    out += line + "\n";
  }
  WriteAll(table, out);
  return done;
}

class PictureGenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    char pattern[] = "/tmp/pic_gen_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    src_ = VRAX_SOURCE_DIR;
    fs::copy_file(src_ / "common/items/tables/bitmaps.tsv", dir_ / "bitmaps.tsv");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  int Run(const std::string& cmd) {
    int rc = std::system((cmd + " >/dev/null 2>'" + (dir_ / "err.txt").string() + "'").c_str());
    errors_ = ReadAll(dir_ / "err.txt");
    return rc;
  }
  int RunBitmaps() {
    return Run("python3 '" + (src_ / "common/items/tables/gen_bitmaps.py").string() + "' '" +
               (dir_ / "bitmaps.tsv").string() + "' '" + (dir_ / "out.inc").string() + "'");
  }
  // The pictures generator on a source root whose bitmap table is the edited copy.
  int RunPictures() {
    const fs::path root = dir_ / "root";
    fs::create_directories(root / "common/items/tables");
    fs::create_directories(root / "ui64/engine");
    fs::create_directories(root / "data");
    for (const auto& e : fs::directory_iterator(src_ / "common/items/tables"))
      if (e.path().extension() == ".tsv" && e.path().filename() != "bitmaps.tsv")
        fs::create_symlink(e.path(), root / "common/items/tables" / e.path().filename());
    fs::copy_file(dir_ / "bitmaps.tsv", root / "common/items/tables/bitmaps.tsv");
    fs::create_directory_symlink(src_ / "ui64/engine/tables", root / "ui64/engine/tables");
    fs::create_directory_symlink(src_ / "data/uires", root / "data/uires");
    fs::create_symlink(src_ / "data/strings_us.res", root / "data/strings_us.res");
    return Run("python3 '" + (src_ / "tools/uires/gen_uires.py").string() + "' '" +
               root.string() + "' '" + (dir_ / "out").string() + "'");
  }

  fs::path dir_, src_;
  std::string errors_;
};

TEST_F(PictureGenTest, ShippedTablePassesAndGivesEveryRow) {
  ASSERT_EQ(RunBitmaps(), 0) << errors_;
  const std::string out = ReadAll(dir_ / "out.inc");
  size_t rows = 0;
  for (size_t at = out.find("\n{"); at != std::string::npos; at = out.find("\n{", at + 1))
    ++rows;
  EXPECT_EQ(rows, 1107u);
  EXPECT_NE(out.find("{7413, 0, 0, kItmBitmapCentreX, "), std::string::npos);
}

TEST_F(PictureGenTest, BrokenTableStopsTheBuild) {
  struct Case {
    const char* row;
    int column;         // -1: the row is removed
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"7413", 3, "0x50", "row 7413 is fixed"},           // a fixed placement changed
      {"6205", 4, "33", ""},                               // a canvas takes any size: passes
      {"6206", 3, "0x00", "row 6206 is fixed"},
      {"7006", 3, "0x10", "only the fixed rows"},          // 0x10 is 7413's alone
      {"7006", 3, "0x20", "none of 0, 0x02, 0x10, 0x50"},
      {"8213", 1, "40000", "does not fit 16 bits"},
      {"7006", 1, "3", "85 rows with offsets"},
      {"6001", 1, "3", "row 6001 is fixed"},
      {"7006", 3, "0x00", "153 centred rows"},
      {"7006", 4, "0", "is not a picture's"},
      {"8300", 0, "8299", "does not follow"},              // two rows with one id
      {"8300", -1, "", "1106 rows"},
      {"8917", -1, "", "fixed rows [8917] are missing"},
      {"6002", 1, "x", "a number expected"},
  };
  const std::string shipped = ReadAll(dir_ / "bitmaps.tsv");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " column " + std::to_string(c.column) + " = " + c.value);
    WriteAll(dir_ / "bitmaps.tsv", shipped);
    ASSERT_TRUE(EditRow(dir_ / "bitmaps.tsv", c.row, c.column, c.value));
    const int rc = RunBitmaps();
    if (*c.message == '\0') {
      EXPECT_EQ(rc, 0) << errors_;
      continue;
    }
    EXPECT_NE(rc, 0);
    EXPECT_NE(errors_.find(c.message), std::string::npos) << errors_;
  }
}

// A row whose size is not its picture's, a picture without a row and a row without a picture
// stop the pictures generator.
TEST_F(PictureGenTest, PicturesDisagreeingWithTheTableStopTheBuild) {
  struct Case {
    const char* row;
    int column;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"7006", 4, "17", "picture 7006 is 16 x 16, its row"},
      {"8300", -1, "", "picture 8300 has no row"},
  };
  const std::string shipped = ReadAll(dir_ / "bitmaps.tsv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove_all(dir_ / "root");
    WriteAll(dir_ / "bitmaps.tsv", shipped);
    ASSERT_TRUE(EditRow(dir_ / "bitmaps.tsv", c.row, c.column, c.value));
    EXPECT_NE(RunPictures(), 0);
    EXPECT_NE(errors_.find(c.message), std::string::npos) << errors_;
  }
  fs::remove_all(dir_ / "root");
  WriteAll(dir_ / "bitmaps.tsv", shipped + "8400\t0\t0\t0x00\t10\t10\tnothing\n");
  EXPECT_NE(RunPictures(), 0);
  EXPECT_NE(errors_.find("row 8400 has no picture"), std::string::npos) << errors_;
}

}  // namespace
