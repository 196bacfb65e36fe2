/*
 * Drives the registries through set, query, deleteKey, serialize and parse, first in memory and
 * then backed by a file. The text form is a header line, then key lines, each followed by the
 * values that belong to it; parse must read back what serialize wrote. The persistence case writes
 * through one FileRegistry and reads through a second one on the same path, so the second knows
 * only what reached the disk.
 */
#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/posix/file_registry.h"
#include "platform/posix/memory_registry.h"
#include "support/test_support.h"

using namespace platform;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const std::string kKey = "SOFTWARE\\ORV\\Moriva\\V01";

TEST(MemoryRegistry, TypedValuesUnderCaseInsensitiveKeys) {
  MemoryRegistry r;
  EXPECT_FALSE(r.keyExists(kKey));
  EXPECT_FALSE(r.query(kKey, "Speed"));
  ASSERT_TRUE(r.set(kKey, "Speed", RegValue::Dword(2)));
  ASSERT_TRUE(r.set(kKey + "\\RBFilter", "Target", RegValue::Sz("-6")));
  EXPECT_TRUE(r.keyExists("software\\orv"));
  EXPECT_EQ(r.query("software\\ORV\\moriva\\v01", "SPEED"), RegValue::Dword(2));
  EXPECT_EQ(r.query(kKey + "\\RBFilter", "Target"), RegValue::Sz("-6"));
  // This set meets the value stored as Speed despite the other case and turns it from Dword into
  // Sz. The name keeps its first spelling, so valueNames yields one entry and not two.
  ASSERT_TRUE(r.set(kKey, "speed", RegValue::Sz("now a string")));
  EXPECT_EQ(r.query(kKey, "Speed")->type, ValueType::Sz);
  EXPECT_EQ(r.valueNames(kKey), std::vector<std::string>{"Speed"});

  // Deleting goes downwards only: RBFilter disappears with its parent, while Moriva, which was
  // never set itself and exists through the key below it, stays.
  ASSERT_TRUE(r.deleteKey(kKey));
  EXPECT_FALSE(r.keyExists(kKey + "\\RBFilter"));
  EXPECT_TRUE(r.keyExists("SOFTWARE\\ORV\\Moriva"));
}

TEST(MemoryRegistry, TextFormRoundTripsAwkwardStrings) {
  MemoryRegistry a;
  // The zero byte is added as a string of length one, because a literal converted from const char*
  // would end at it and "end" would be lost.
  const std::string awkward = std::string("quote\" back\\slash\nnew\rline\ttab \x01\x7f ") +
                              "\xE6\x97\xA5\xE6\x9C\xAC" + std::string(1, '\0') + "end";
  a.set(kKey, "Folder", RegValue::Sz(awkward));
  // The largest 32-bit value, under a name holding the equals sign and quotes that a careless text
  // format would take for syntax.
  a.set(kKey, "na=me \"x\"", RegValue::Dword(4294967295u));
  a.set("Other\\Key", "", RegValue::Sz(""));
  MemoryRegistry b;
  ASSERT_TRUE(b.parse(a.serialize())) << a.serialize();
  EXPECT_EQ(b.query(kKey, "Folder"), RegValue::Sz(awkward));
  EXPECT_EQ(b.query(kKey, "na=me \"x\""), RegValue::Dword(4294967295u));
  EXPECT_EQ(b.query("other\\key", ""), RegValue::Sz(""));
  EXPECT_EQ(b.serialize(), a.serialize());
}

TEST(MemoryRegistry, MalformedTextIsRefusedWhole) {
  // The numbers test the edges of a dword: 4294967296 is one more than 32 bits hold, and 12x must
  // not be read as 12. An unknown escape and a hex escape with a single digit are refused as well.
  const char* cases[] = {
      "",
      "not the header\n",
      "MorivaRegistry 2\n",
      "MorivaRegistry 1\nsz \"a\" \"b\"\n",           // value before any key
      "MorivaRegistry 1\nkey \"K\"\nsz \"a\" \"b\n",  // unterminated
      "MorivaRegistry 1\nkey \"K\"\ndword \"a\" -1\n",
      "MorivaRegistry 1\nkey \"K\"\ndword \"a\" 4294967296\n",
      "MorivaRegistry 1\nkey \"K\"\ndword \"a\" 12x\n",
      "MorivaRegistry 1\nkey \"K\"\nsz \"a\" \"\\q\"\n",
      "MorivaRegistry 1\nkey \"K\"\nsz \"a\" \"\\x4\"\n",
      "MorivaRegistry 1\nkey \"\"\n",
      "MorivaRegistry 1\nkey \"K\" trailing\n",
      "MorivaRegistry 1\nbinary \"a\" 00\n",
  };
  for (const char* text : cases) {
    MemoryRegistry r;
    // Set beforehand to show that a refused parse still empties the registry, so old keys are not
    // mistaken for the content of the text.
    r.set("Stale", "v", RegValue::Dword(1));
    EXPECT_FALSE(r.parse(text)) << text;
    EXPECT_FALSE(r.keyExists("Stale")) << text;
  }
  MemoryRegistry r;
  // Carriage returns and blank lines are accepted. The text holds two backslashes, one of them the
  // escape, so the key is K\Sub.
  EXPECT_TRUE(r.parse("MorivaRegistry 1\r\n\r\nkey \"K\\\\Sub\"\r\ndword \"a\" 7\r\n"));
  EXPECT_EQ(r.query("K\\Sub", "a"), RegValue::Dword(7));
  EXPECT_TRUE(r.keyExists("K")) << "parents of a key exist";
}

TEST(FileRegistry, ValuesSurviveAndTheFileIsReplacedWhole) {
  TempDir dir;
  const std::string file = dir.file("config/ORV/Moriva/settings.conf");
  {
    FileRegistry r(file);
    EXPECT_TRUE(r.set(kKey, "Speed", RegValue::Dword(3)));
    EXPECT_TRUE(r.set(kKey + "\\RBFilter", "Count", RegValue::Dword(5)));
    EXPECT_TRUE(r.saved());
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() + "/config/ORV/Moriva").c_str(), &st), 0);
  // Folders that set had to create are open to their owner alone; the mask drops the file type
  // bits from the mode.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  FileRegistry again(file);
  EXPECT_EQ(again.query(kKey, "Speed"), RegValue::Dword(3));
  EXPECT_EQ(again.query(kKey + "\\RBFilter", "Count"), RegValue::Dword(5));
  // Only the settings file is in its folder: no temporary left behind.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path() + "/config/ORV/Moriva")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(FileRegistry, ADamagedFileIsSetAsideAndTreatedAsAbsent) {
  TempDir dir;
  const std::string file = dir.file("settings.conf");
  const std::string garbage = "MorivaRegistry 1\nkey \"K\"\nsz \"cut off";
  WriteFile(file, garbage);
  FileRegistry r(file);
  EXPECT_FALSE(r.keyExists("K"));
  ASSERT_FALSE(r.setAsidePath().empty());
  EXPECT_EQ(ReadFile(r.setAsidePath()), garbage) << "the damaged file is kept for the user";
  // The file was moved and not copied, so the next set writes a fresh one under the original name.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(r.set("K", "v", RegValue::Dword(1)));
  EXPECT_EQ(FileRegistry(file).query("K", "v"), RegValue::Dword(1));
}

TEST(FileRegistry, AnUnwritableFolderFailsTheSetWithoutLosingTheValue) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0500);
  FileRegistry r(dir.file("settings.conf"));
  EXPECT_FALSE(r.set("K", "v", RegValue::Dword(1)));
  EXPECT_FALSE(r.saved());
  // The registry in memory and the disk may differ after a failed set: the query answers with the
  // new value and saved() reports the difference.
  EXPECT_EQ(r.query("K", "v"), RegValue::Dword(1));
  ::chmod(dir.path().c_str(), 0700);
}

TEST(FileRegistry, AFileInThePlaceOfTheFolderFailsTheSet) {
  TempDir dir;
  WriteFile(dir.file("ORV"), "x");
  FileRegistry r(dir.file("ORV/Moriva/settings.conf"));
  EXPECT_FALSE(r.set("K", "v", RegValue::Dword(1)));
}

}  // namespace
