// A fixture of the archive tests: inputs with odd names (blanks, accented letters, a character
// code page 437 lacks, a name longer than 80 characters), an empty file, a folder, data that
// compresses and data that does not; archives made of them by the real tools at test time, and
// the check that we list such an archive as 7-Zip (`7z l -slt`) does, both in UTC: every
// member's name, CRC, both sizes and stamp must agree.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

#include "archive_listing_support.h"
#include "member_text.h"

namespace kestrun::archive::testing {

inline const std::string kLongName = std::string(90, 'n') + "-end-of-long.txt";

// Bytes that do not compress, the same at every run.
inline std::string pseudoRandom(std::size_t length) {
  std::string out(length, '\0');
  uint32_t state = 12345;
  for (char& c : out) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

class ToolMadeArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    useUtc();
    if (!haveTool("7z")) GTEST_SKIP() << "7z is not installed";
    dir_.write("in/plain.txt", "Hello, archive.\r\n", "2001-02-03 04:05:06");
    dir_.write("in/empty.dat", "", "1999-12-31 23:59:58");
    dir_.write("in/with blanks and \xC3\xA9\xC3\xA4\xC3\x9F.txt", std::string(3000, 'x'), "2010-06-07 08:09:10");
    dir_.write("in/euro \xE2\x82\xAC sign.txt", "euro", "2020-01-02 03:04:06");
    dir_.write("in/sub/" + kLongName, pseudoRandom(5000), "2024-02-29 23:59:58");
    ASSERT_EQ(std::system(("TZ=UTC touch -d '2005-05-05 05:05:04' " + quoted(dir_ / "in/sub")).c_str()), 0);
  }

  // Runs a tool inside the input folder; false when it fails.
  bool make(const std::string& command) {
    int status = 0;
    run("cd " + quoted(dir_ / "in") + " && { " + command + "; } >/dev/null 2>&1", &status);
    return status == 0;
  }

  static std::map<std::string, uint32_t> crcsOfInputs(const TempDir& dir) {
    std::map<std::string, uint32_t> crcs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "in")) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const auto crc = static_cast<uint32_t>(
          ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
      crcs[std::filesystem::relative(entry.path(), dir / "in").string()] = crc;
    }
    return crcs;
  }

  void expectSameAs7z(const std::string& archive) {
    const auto ours = listFile(archive);
    const auto theirs = listWith7z(archive);
    ASSERT_FALSE(theirs.empty()) << "7z listed nothing for " << archive;
    ASSERT_EQ(ours.size(), theirs.size()) << archive;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      SCOPED_TRACE(archive + ": " + theirs[i].name);
      EXPECT_EQ(ours[i].name, utf8ToCp437Lossy(theirs[i].name));
      EXPECT_EQ(ours[i].crc, theirs[i].crc);
      EXPECT_EQ(ours[i].packed, theirs[i].packed);
      EXPECT_EQ(ours[i].size, theirs[i].size);
      EXPECT_EQ(ours[i].stamp, theirs[i].stamp);
    }
  }

  TempDir dir_;
};

}  // namespace kestrun::archive::testing
