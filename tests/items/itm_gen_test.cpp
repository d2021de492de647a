// The table generator: the shipped tables pass, and a table broken in one place stops the
// build with a message naming the broken rule. Runs the generator the way the build does, on
// copies of the tables in a temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kTables[] = {"items.tsv", "valuemaps.tsv", "symbols.tsv", "options.tsv",
                               "messages.tsv"};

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

class GenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    char pattern[] = "/tmp/itm_gen_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::path src = fs::path(VRAX_SOURCE_DIR) / "common/items/tables";
    for (const char* t : kTables) fs::copy_file(src / t, dir_ / t);
    script_ = src / "gen_items.py";
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs the generator; returns its exit status and leaves its messages in errors_.
  int Run() {
    std::string cmd = "python3 '" + script_.string() + "' '" + dir_.string() + "' '" +
                      (dir_ / "out.cpp").string() + "' '" + (dir_ / "ids.h").string() +
                      "' 2>'" + (dir_ / "err.txt").string() + "'";
    int rc = std::system(cmd.c_str());
    errors_ = ReadAll(dir_ / "err.txt");
    return rc;
  }

  // Replaces column `column` of the first line of `table` that starts with `row` + tab.
  void SetCell(const char* table, const std::string& row, int column, const std::string& value) {
    std::istringstream in(ReadAll(dir_ / table));
    std::string out, line;
    bool done = false;
    while (std::getline(in, line)) {
      if (!done && line.rfind(row + "\t", 0) == 0) {
        std::vector<std::string> cells;
        std::stringstream ls(line);
        std::string c;
        while (std::getline(ls, c, '\t')) cells.push_back(c);
        ASSERT_LT(static_cast<size_t>(column), cells.size());
        cells[column] = value;
        line.clear();
        for (size_t k = 0; k < cells.size(); ++k) line += (k ? "\t" : "") + cells[k];
        done = true;
      }
      out += line + "\n";
    }
    ASSERT_TRUE(done) << table << " has no row " << row;
    WriteAll(dir_ / table, out);
  }

  void DropRow(const char* table, const std::string& row) {
    std::istringstream in(ReadAll(dir_ / table));
    std::string out, line;
    while (std::getline(in, line)) {
      if (line.rfind(row + "\t", 0) != 0) out += line + "\n";
    }
    WriteAll(dir_ / table, out);
  }

  fs::path dir_;
  fs::path script_;
  std::string errors_;
};

TEST_F(GenTest, ShippedTablesPassAndAnUnchangedOutputIsNotRewritten) {
  ASSERT_EQ(Run(), 0) << errors_;
  fs::path out = dir_ / "out.cpp";
  ASSERT_TRUE(fs::exists(out));
  EXPECT_NE(ReadAll(out).find("g_ItmStaticItems[]"), std::string::npos);
  fs::path ids = dir_ / "ids.h";
  const std::string id_text = ReadAll(ids);
  for (const char* line :
       {"constexpr uint32_t kItmId_dmPaperSize = 8;\n",
        "constexpr uint32_t kItmId_vdmBindery = 704;\n",  // from its symbol
        "constexpr uint32_t kItmId_CapBit723 = 723;\n",
        "constexpr uint32_t kItmId_IDC_HIDDEN_FUNC = 1554;\n",
        "constexpr uint32_t kItmId_vdmLockDstResolutionBoth = 10434;\n"}) {
    EXPECT_NE(id_text.find(line), std::string::npos) << line;
  }
  auto stamp = fs::last_write_time(out);
  fs::last_write_time(out, stamp - std::chrono::hours(1));
  fs::last_write_time(ids, stamp - std::chrono::hours(1));
  ASSERT_EQ(Run(), 0) << errors_;
  EXPECT_EQ(fs::last_write_time(out), stamp - std::chrono::hours(1));
  EXPECT_EQ(fs::last_write_time(ids), stamp - std::chrono::hours(1));
}

struct BreakCase {
  const char* table;
  const char* row;
  int column;  // -1: drop the row
  const char* value;
  const char* message;
};

const BreakCase kBreaks[] = {
    {"items.tsv", "10290", 8, "RAM", "section and key"},           // a key used twice
    {"items.tsv", "1554", 5, "3571", "past area 3"},               // leaves its area
    {"items.tsv", "36", 5, "368", "is shared by items"},           // overlaps its neighbour
    {"items.tsv", "1002", 8, "wdmChapterKind", "1002 keeps store kind 2 and no key"},
    {"items.tsv", "8", 3, "4", "does not fit size"},               // i16 of 4 bytes
    {"items.tsv", "9", 1, "461", "UI item number 461"},            // a number of another item
    {"items.tsv", "10001", 12, "vdmTray1Paper", "field name vdmTray1Paper"},
    {"items.tsv", "7", 9, "map_Missing", "map_Missing is not in valuemaps.tsv"},
    {"items.tsv", "10433", -1, "", "without gaps"},
    {"valuemaps.tsv", "map_dmOrientation", 3, "0", "would end the block"},
    {"symbols.tsv", "QLX_IDC_PRESET_CHOICE_PAPERSIZE2", 2, "461", "value 461 also belongs"},
    {"symbols.tsv", "QLX_DeviceName", 1, "20000", "item 20000 does not exist"},
    {"messages.tsv", "368", 2, "QLX_ScaleIllegalMessage", "repeated"},
    {"options.tsv", "2", 0, "1", "table 1 has 2995 rows"},
    // a field name that another item's constant already takes (704's, from its symbol)
    {"items.tsv", "1", 12, "vdmBindery", "kItmId_vdmBindery also names item 1"},
};

// All breaks go into one copy (they touch different rows and rules), so one run of the
// generator must report every one of them.
TEST_F(GenTest, BrokenTablesStopTheBuild) {
  for (const BreakCase& c : kBreaks) {
    if (c.column < 0) {
      DropRow(c.table, c.row);
    } else {
      SetCell(c.table, c.row, c.column, c.value);
    }
  }
  EXPECT_NE(Run(), 0);
  for (const BreakCase& c : kBreaks) {
    EXPECT_NE(errors_.find(c.message), std::string::npos)
        << c.table << " " << c.row << ": no \"" << c.message << "\" in\n" << errors_;
  }
}

}  // namespace
