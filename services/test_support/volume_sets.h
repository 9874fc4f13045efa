// A fixture of the archive tests: sets of volumes made by the real tools at test time from two
// members of data that does not compress and a small one between them, and the check that a
// set lists whole from each of its parts and, with one part taken away, names that part.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "archive_listing_support.h"

namespace kestrun::archive::testing {

// Bytes that do not compress, the same for the same seed.
inline std::string incompressible(std::size_t length, uint32_t seed) {
  std::string out(length, '\0');
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

class VolumeSets : public ::testing::Test {
 protected:
  void SetUp() override {
    useUtc();
    // Data that does not compress, so the sets have several parts.
    dir_.write("in/A.BIN", incompressible(150000, 1), "2021-03-04 05:06:07");
    dir_.write("in/B.TXT", "between the big ones\n", "2021-03-04 05:06:08");
    dir_.write("in/C.BIN", incompressible(100000, 2), "2021-03-04 05:06:09");
  }

  // Runs `command` in the input folder; false (saying why) when `tool` is missing.
  bool make(const std::string& tool, const std::string& command) {
    if (!haveTool(tool)) {
      std::printf("%s is not installed\n", tool.c_str());
      return false;
    }
    int status = 0;
    const std::string out = run("cd " + quoted(dir_ / "in") + " && { " + command + "; } 2>&1", &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return status == 0;
  }

  static std::vector<std::string> names(const ServicesListing& listed) {
    std::vector<std::string> out;
    for (const Listed& member : listed.members) out.push_back(member.name);
    return out;
  }

  // Each part of the set lists the whole set; with `gone` moved away, each part that is left
  // ends with the missing-part status and names `gone` (or `firstMissing`, the part the set
  // misses first).
  void expectSet(const std::vector<std::string>& parts, const std::vector<std::string>& members,
                 const std::string& gone, std::size_t membersWithoutIt) {
    for (const std::string& part : parts) {
      SCOPED_TRACE(part);
      const ServicesListing whole = listThroughServices(dir_ / part);
      EXPECT_EQ(whole.status, 1);
      EXPECT_EQ(names(whole), members);
      EXPECT_EQ(whole.missingPart, "");
      ASSERT_EQ(whole.members.size(), members.size());
      EXPECT_EQ(whole.members[0].size, 150000);
    }
    std::filesystem::rename(dir_ / gone, dir_ / ("away-" + gone));
    for (const std::string& part : parts) {
      if (part == gone) continue;
      SCOPED_TRACE(part + " without " + gone);
      const ServicesListing cut = listThroughServices(dir_ / part);
      EXPECT_EQ(cut.status, kArchivePartMissing);
      EXPECT_EQ(cut.missingPart, gone);
      EXPECT_EQ(cut.members.size(), membersWithoutIt);
    }
    std::filesystem::rename(dir_ / ("away-" + gone), dir_ / gone);
  }

  TempDir dir_;
};

}  // namespace kestrun::archive::testing
