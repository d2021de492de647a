// The page tables' generator and the kind data records written in the control table: the
// shipped table passes and writes each record once, and a record broken in one place stops
// the build with a message naming the rule. Runs the generator the way the build does, on a
// copy of the control table in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class UiTablesGenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    char pattern[] = "/tmp/ui_tables_gen_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    src_ = VRAX_SOURCE_DIR;
    const fs::path tables = src_ / "ui64/engine/tables";
    fs::create_directories(dir_ / "tables");
    for (const auto& e : fs::directory_iterator(tables))
      if (e.path().extension() == ".tsv" && e.path().filename() != "controls.tsv")
        fs::create_symlink(e.path(), dir_ / "tables" / e.path().filename());
    shipped_ = ReadAll(tables / "controls.tsv");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The control table with the kind data cell of one control (page/control) replaced; false
  // when the row is not there.
  bool WriteControls(const std::string& page, const std::string& control,
                     const std::string& data) {
    std::istringstream in(shipped_);
    std::string out, line;
    bool done = false;
    while (std::getline(in, line)) {
      if (!done && line.rfind(page + "\t" + control + "\t", 0) == 0) {
        size_t at = 0;
        for (int tab = 0; tab < 11 && at != std::string::npos; ++tab) at = line.find('\t', at + 1);
        if (at == std::string::npos) return false;
        const size_t end = line.find('\t', at + 1);
        line = line.substr(0, at + 1) + data + (end == std::string::npos ? "" : line.substr(end));
        done = true;
      }
      out += line + "\n";
    }
    WriteAll(dir_ / "tables/controls.tsv", out);
    return done;
  }

  int Run() {
    const std::string cmd = "python3 '" + (src_ / "ui64/engine/tables/gen_ui_tables.py").string() +
                            "' '" + (dir_ / "tables").string() + "' '" +
                            (src_ / "common/items/tables").string() + "' '" +
                            (dir_ / "out.cpp").string() + "' >/dev/null 2>'" +
                            (dir_ / "err.txt").string() + "'";
    const int rc = std::system(cmd.c_str());
    errors_ = ReadAll(dir_ / "err.txt");
    return rc;
  }

  fs::path dir_, src_;
  std::string shipped_, errors_;
};

// Equal records share one object; every drawn bar points at one.
TEST_F(UiTablesGenTest, ShippedRecordsAreWrittenOnce) {
  WriteAll(dir_ / "tables/controls.tsv", shipped_);
  ASSERT_EQ(Run(), 0) << errors_;
  const std::string out = ReadAll(dir_ / "out.cpp");
  EXPECT_EQ(Count(out, "const uint16_t g_UiKindData_Record_"), 4u);
  EXPECT_NE(out.find("g_UiKindData_Record_3_1_10_6162[] = {0x0003, 0x0001, 0x000A, 0x1812};"),
            std::string::npos);
  EXPECT_NE(out.find("g_UiKindData_Record_3_1_2_0[] = {0x0003, 0x0001, 0x0002, 0x0000};"),
            std::string::npos);
  EXPECT_EQ(Count(out, ", g_UiKindData_Record_3_1_10_0, "), 11u);
  EXPECT_EQ(Count(out, ", g_UiKindData_Record_"), 14u);
}

TEST_F(UiTablesGenTest, BrokenRecordStopsTheBuild) {
  struct Case {
    const char* page;
    const char* control;
    const char* data;
    const char* message;   // "" when the table passes
  };
  const Case cases[] = {
      {"1038", "2264", "3,-1,-10,6162", ""},             // negative steps are i16 words
      {"1001", "2030", "3,1,5,0", ""},                   // a spin may carry one
      {"1038", "2270", "3,1,10,0", ""},                  // so may a plain bar
      {"1038", "2264", "3,1,10,6164", ""},               // any picture of the table
      {"1038", "2264", "3,1,10,5999", "track bitmap 5999 is not in bitmaps.tsv"},
      {"1038", "2264", "3,1,10", "has 4 words, 3 found"},
      {"1038", "2264", "3,1,10,0,0", "has 4 words, 5 found"},
      {"1038", "2264", "3,40000,10,0", "line step 40000 outside"},
      {"1038", "2264", "3,1,-40000,0", "outside -32768..65535"},
      {"1038", "2264", "3,1,x,0", "'x' is not a number"},
      {"1038", "2264", "7,1,10,0", "kind data tag 7 cannot be written"},
      {"1001", "2029", "3,1,10,0", "tag 3 on a control of kind 63"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + "/" + c.control + " = " + c.data);
    ASSERT_TRUE(WriteControls(c.page, c.control, c.data));
    const int rc = Run();
    if (*c.message == '\0') {
      EXPECT_EQ(rc, 0) << errors_;
      continue;
    }
    EXPECT_NE(rc, 0);
    EXPECT_NE(errors_.find(c.message), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("controls.tsv:"), std::string::npos) << errors_;
  }
}

// The check list's row items: written in order, ended by 0, and bound to the control; a list
// on another kind, an unknown field, a backwards range or an item twice stops the build.
TEST_F(UiTablesGenTest, CheckListItemsAreAZeroEndedArray) {
  struct Case {
    const char* page;
    const char* control;
    const char* data;
    const char* array;     // the array written, when the table passes
    const char* message;   // "" when the table passes
  };
  const Case cases[] = {
      {"1065", "2817", "items(vdmHiddenFunc2..vdmHiddenFunc4,vdmHiddenFunc0)",
       "kItems1065_2817[] = {351, 352, 353, 349, 0};", ""},
      {"1065", "2817", "items(vdmHiddenFunc31)", "kItems1065_2817[] = {380, 0};", ""},
      {"1065", "2817", "items(vdmHiddenFunc4..vdmHiddenFunc2)", "", "runs backwards"},
      {"1065", "2817", "items(vdmNoSuchItem)", "", "unknown field name vdmNoSuchItem"},
      {"1065", "2817", "items(vdmHiddenFunc0..vdmHiddenFunc2,vdmHiddenFunc1)", "",
       "an item twice"},
      {"1065", "2817", "items(vdmHiddenFunc0", "", "')' missing"},
      {"1001", "2001", "items(vdmHiddenFunc0)", "", "not a check list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + "/" + c.control + " = " + c.data);
    ASSERT_TRUE(WriteControls(c.page, c.control, c.data));
    const int rc = Run();
    if (*c.message != '\0') {
      EXPECT_NE(rc, 0);
      EXPECT_NE(errors_.find(c.message), std::string::npos) << errors_;
      EXPECT_NE(errors_.find("controls.tsv:"), std::string::npos) << errors_;
      continue;
    }
    ASSERT_EQ(rc, 0) << errors_;
    const std::string out = ReadAll(dir_ / "out.cpp");
    EXPECT_NE(out.find(std::string("const uint16_t ") + c.array), std::string::npos) << out;
    EXPECT_EQ(Count(out, ", 2817, 49, "), 1u);
    EXPECT_NE(out.find(", kItems1065_2817, "), std::string::npos);
  }
}

// The settings summaries' lines: each summary control gets its list with the items' UI
// numbers; a line for a control without a summary, a field without a UI number, a summary on
// another kind or a summary without lines stops the build.
TEST_F(UiTablesGenTest, SummaryListsAreBoundToTheirEdits) {
  const fs::path summaries = dir_ / "tables/summaries.tsv";
  const std::string shipped = ReadAll(src_ / "ui64/engine/tables/summaries.tsv");
  struct Case {
    const char* page;        // the control whose kind data cell is changed ("" none)
    const char* control;
    const char* data;
    const char* extra;       // a line added to summaries.tsv
    const char* message;     // "" when the tables pass
  };
  const Case cases[] = {
      {"", "", "", "", ""},
      {"", "", "", "1020\t2248\t1001\t-\tvdmNoSuchItem\n",
       "vdmNoSuchItem is not a field with a UI item number"},
      {"", "", "", "1020\t2248\t1001\tdmSpecVersion\t-\n",
       "dmSpecVersion is not a field with a UI item number"},
      {"", "", "", "1007\t2139\t1001\t-\t-\n", "has no \"summary\" kind data"},
      {"1001", "2001", "summary", "", "not an edit"},
      {"4027", "3086", "summary", "", "summary control 3086 of page 4027 has no lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + "/" + c.control + " " + c.extra);
    if (*c.page) {
      ASSERT_TRUE(WriteControls(c.page, c.control, c.data));
    } else {
      WriteAll(dir_ / "tables/controls.tsv", shipped_);
    }
    fs::remove(summaries);
    WriteAll(summaries, shipped + c.extra);
    const int rc = Run();
    if (*c.message != '\0') {
      EXPECT_NE(rc, 0);
      EXPECT_NE(errors_.find(c.message), std::string::npos) << errors_;
      continue;
    }
    ASSERT_EQ(rc, 0) << errors_;
    const std::string out = ReadAll(dir_ / "out.cpp");
    EXPECT_NE(out.find("const UiSummaryList kSummary1007_2148 = {4, 105, "), std::string::npos);
    EXPECT_NE(out.find("const UiSummaryList kSummary1020_2248 = {4, 28, "), std::string::npos);
    EXPECT_NE(out.find(", 2148, 61, "), std::string::npos);
    EXPECT_EQ(Count(out, ", &kSummary"), 2u);
    // dmDefaultSource, the first line's value, by its UI number.
    EXPECT_NE(out.find("kSummaryEntries1007_2148[] = {\n    {1001, 0, 454},"), std::string::npos);
  }
}

}  // namespace
