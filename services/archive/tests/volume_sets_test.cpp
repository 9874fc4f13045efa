// Sets of volumes and encrypted headers, made here by 7z and zip: a set lists whole from any of
// its parts, a part missing gives its own status and the part's name, and headers that need a
// password give theirs.
#include <gtest/gtest.h>

#include "archive_listing_support.h"

namespace kestrun::archive::testing {
namespace {

std::string pseudoRandom(std::size_t length, uint32_t seed) {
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
    dir_.write("in/A.BIN", pseudoRandom(150000, 1), "2021-03-04 05:06:07");
    dir_.write("in/B.TXT", "between the big ones\n", "2021-03-04 05:06:08");
    dir_.write("in/C.BIN", pseudoRandom(100000, 2), "2021-03-04 05:06:09");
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

TEST_F(VolumeSets, ASevenZipSetListsWholeFromAnyPartAndNamesAMissingOne) {
  if (!make("7z", "7z a -bd -v100k -mx=0 ../set.7z A.BIN B.TXT C.BIN >/dev/null")) return;
  ASSERT_TRUE(std::filesystem::exists(dir_ / "set.7z.003"));
  ASSERT_FALSE(std::filesystem::exists(dir_ / "set.7z.004"));
  const std::vector<std::string> parts = {"set.7z.001", "set.7z.002", "set.7z.003"};
  const std::vector<std::string> members = {"A.BIN", "B.TXT", "C.BIN"};
  // The archive header lies in the last part: without any one part nothing can be listed.
  expectSet(parts, members, "set.7z.002", 0);
  expectSet(parts, members, "set.7z.003", 0);
  expectSet(parts, members, "set.7z.001", 0);
}

TEST_F(VolumeSets, AZipSplitSetListsWholeFromAnyPartAndNamesAMissingOne) {
  if (!make("zip", "zip -q -X -s 64k ../split.zip A.BIN B.TXT C.BIN")) return;
  ASSERT_TRUE(std::filesystem::exists(dir_ / "split.z03"));
  ASSERT_FALSE(std::filesystem::exists(dir_ / "split.z04"));
  const std::vector<std::string> parts = {"split.z01", "split.z02", "split.z03", "split.zip"};
  const std::vector<std::string> members = {"A.BIN", "B.TXT", "C.BIN"};
  // A.BIN runs through the first three parts; B.TXT and C.BIN start in the third, C.BIN ends in
  // the last. The members whose data lies whole in the parts there are listed.
  expectSet(parts, members, "split.z02", 2);
  // Without the part holding the directory, from the local headers of the parts there.
  expectSet(parts, members, "split.zip", 2);
  expectSet(parts, members, "split.z01", 2);
}

TEST_F(VolumeSets, APartAloneWhoseSetIsNotBesideItSaysWhichPartIsMissing) {
  if (!make("7z", "7z a -bd -v100k -mx=0 ../set.7z A.BIN B.TXT C.BIN >/dev/null")) return;
  // The second part copied elsewhere, alone.
  std::filesystem::create_directories(dir_ / "alone");
  std::filesystem::copy_file(dir_ / "set.7z.002", dir_ / "alone/set.7z.002");
  const ServicesListing alone = listThroughServices(dir_ / "alone/set.7z.002");
  EXPECT_EQ(alone.status, kArchivePartMissing);
  EXPECT_EQ(alone.missingPart, "set.7z.001");
  EXPECT_TRUE(alone.members.empty());
}

TEST_F(VolumeSets, EncryptedHeadersSayTheyNeedAPasswordEncryptedDataDoesNot) {
  if (make("7z", "7z a -bd -mhe=on -psecret ../hidden.7z A.BIN B.TXT >/dev/null")) {
    const ServicesListing hidden = listThroughServices(dir_ / "hidden.7z");
    EXPECT_EQ(hidden.status, kArchiveEncrypted);
    EXPECT_TRUE(hidden.members.empty());
    // Only the data encrypted: the names are there to list.
    ASSERT_TRUE(make("7z", "7z a -bd -psecret ../data-only.7z A.BIN B.TXT >/dev/null"));
    const ServicesListing dataOnly = listThroughServices(dir_ / "data-only.7z");
    EXPECT_EQ(dataOnly.status, 1);
    EXPECT_EQ(names(dataOnly), (std::vector<std::string>{"A.BIN", "B.TXT"}));
  }
  if (make("zip", "zip -q -X -P secret ../locked.zip A.BIN B.TXT")) {
    const ServicesListing locked = listThroughServices(dir_ / "locked.zip");
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(names(locked), (std::vector<std::string>{"A.BIN", "B.TXT"}));
  }
  // RAR with encrypted headers, 4 and 5 (no installable tool writes RAR).
  for (const char* sample :
       {"test_read_format_rar_encryption_header.rar", "test_read_format_rar5_encrypted_filenames.rar"}) {
    if (!corpusHas(sample)) continue;
    SCOPED_TRACE(sample);
    const ServicesListing rar = listThroughServices((corpusDir() / sample).string());
    EXPECT_EQ(rar.status, kArchiveEncrypted);
    EXPECT_TRUE(rar.members.empty());
  }
}

}  // namespace
}  // namespace kestrun::archive::testing
