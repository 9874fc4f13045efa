// The viewer's load work against scripted archive services: the order of the calls, the
// closing of every listing, and what a failing service does to the listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive_listing_builder.h"
#include "kestrun.h"
#include "listing_line.h"
#include "run_error.h"

namespace hexcraft {
namespace {

struct Scripted {
  std::string name;
  int16_t month = 6, day = 15, year = 2001, hour = 8, minute = 30, second = 0;
  uint32_t crc = 0xCAFEF00D;
  int64_t uncompressed = 2048, compressed = 1024;
  int16_t unknown = 0;  // kestrun::kArchiveNoCrc, kArchiveNoCompressedSize
};

// Services that list `members` and raise `error` on the named call (once, or on every call
// when `always`).
class FakeServices final : public ArchiveServices {
 public:
  std::vector<Scripted> members;
  std::vector<std::string> calls;
  std::string failOn;
  int error = platform::kDeviceIoError;
  bool always = false;
  int16_t endStatus = 1;  // the status after the last member
  std::string missing;    // the part ArchiveMissingPart names

  void getFileDate(const std::string& path, int16_t& month, int16_t& day, int16_t& year) override {
    step("GetFileDate " + path);
    month = 11, day = 1, year = 1994;
  }
  void getFileTime(const std::string& path, int16_t& hour, int16_t& minute, int16_t& second) override {
    step("GetFileTime " + path);
    hour = 9, minute = 8, second = 7;
  }
  void findFirst(const std::string& archivePath, const std::string& mask, int16_t& status) override {
    status = 0;  // a failure below must not leave a member current
    step("ArchiveFindFirst " + archivePath + " " + mask);
    at_ = 0;
    status = members.empty() ? endStatus : int16_t{0};
  }
  void findNext(int16_t& status) override {
    step("ArchiveFindNext");
    ++at_;
    status = at_ < members.size() ? int16_t{0} : endStatus;
  }
  void entryName(std::string& text, int16_t& length) override {
    step("ArchiveEntryName");
    text = current().name;
    if (text.size() < 80) text.resize(80, ' ');
    length = static_cast<int16_t>(std::min<std::size_t>(current().name.size(), INT16_MAX));
  }
  void entryDate(int16_t& month, int16_t& day, int16_t& year) override {
    step("ArchiveEntryDate");
    month = current().month, day = current().day, year = current().year;
  }
  void entryTime(int16_t& hour, int16_t& minute, int16_t& second) override {
    step("ArchiveEntryTime");
    hour = current().hour, minute = current().minute, second = current().second;
  }
  void entryCrc(uint32_t& crc) override {
    step("ArchiveEntryCrc");
    crc = current().crc;
  }
  void entrySizes(int64_t& uncompressed, int64_t& compressed) override {
    step("ArchiveEntrySizes");
    uncompressed = current().uncompressed, compressed = current().compressed;
  }
  void entryUnknown(int16_t& fields) override { fields = current().unknown; }
  void missingPart(std::string& text, int16_t& length) override {
    text = missing + std::string(80, ' ');
    length = static_cast<int16_t>(missing.size());
  }
  void close() override { step("ArchiveClose"); }

 private:
  // The call is logged before it can fail, so a failing call still shows up in the order the tests
  // compare. A call without arguments has no blank, and substr then takes the whole text as its
  // name.
  void step(const std::string& call) {
    calls.push_back(call);
    const std::string name = call.substr(0, call.find(' '));
    // Without `always` the first match uses up the failure for the life of the object, so later
    // calls of the same name succeed.
    if (name == failOn && (always || !failed_)) {
      failed_ = true;
      throw platform::RunError(error);
    }
  }
  // The checked access throws std::out_of_range when no member is current, instead of reading past
  // the vector.
  const Scripted& current() const { return members.at(at_); }
  std::size_t at_ = 0;
  bool failed_ = false;
};

// Gathers the lines in the order they are handed out. The count is passed back separately because
// it covers members only, not the header, the rule or a closing message.
std::vector<std::string> build(FakeServices& services, int* count = nullptr) {
  std::vector<std::string> lines;
  const int n = buildListing(services, "C:\\A\\T.ZIP", [&](std::string line) { lines.push_back(std::move(line)); });
  if (count) *count = n;
  return lines;
}

TEST(ListingBuilder, CallsTheServicesInOrderAndClosesTheListing) {
  FakeServices services;
  services.members = {{"ONE.TXT"}, {"TWO.TXT"}};
  const ArchiveStampTexts stamp = readArchiveStamp(services, "C:\\A\\T.ZIP");
  EXPECT_EQ(stamp.date, "11-01-1994");
  EXPECT_EQ(stamp.time, "09:08:07");
  int count = 0;
  const auto lines = build(services, &count);
  EXPECT_EQ(count, 2);
  // The five reads of one member are followed by the move to the next. With two members the second
  // move is the one that meets the end, so the full log has 3 + 2 * 6 + 1 = 16 calls.
  const std::vector<std::string> perMember = {"ArchiveEntryName", "ArchiveEntryDate",  "ArchiveEntryTime",
                                              "ArchiveEntryCrc",  "ArchiveEntrySizes", "ArchiveFindNext"};
  std::vector<std::string> expected = {"GetFileDate C:\\A\\T.ZIP", "GetFileTime C:\\A\\T.ZIP",
                                       "ArchiveFindFirst C:\\A\\T.ZIP *.*"};
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), perMember.begin(), perMember.end());
  expected.push_back("ArchiveClose");
  EXPECT_EQ(services.calls, expected);
  // Stops the test here when the number of lines is wrong, because the checks below index into the
  // vector.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kListingHeader);
  EXPECT_EQ(lines[1], kListingRule);
  // The stored size goes under "Curr. Size", the uncompressed size under "Orig. Size".
  EXPECT_EQ(lines[2], "ONE.TXT             06-15-01 08:30:00 CAFEF00D       1,024       2,048");
  EXPECT_EQ(lines[3].substr(0, 8), "TWO.TXT ");
}

TEST(ListingBuilder, NoMemberShowsNoFilesFoundAndStillCloses) {
  FakeServices services;
  // Starts at -1 so that the 0 expected below must come from the builder.
  int count = -1;
  const auto lines = build(services, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(kListingHeader), std::string(kListingRule),
                                             std::string(kNoFilesFound)}));
  EXPECT_EQ(services.calls.back(), "ArchiveClose");
}

TEST(ListingBuilder, FailedStampReadsShowZeros) {
  // Each read fails in turn while the other succeeds, which shows that a lost date does not take
  // the time with it, nor the other way round.
  for (const std::string failing : {"GetFileDate", "GetFileTime"}) {
    FakeServices services;
    services.failOn = failing;
    const ArchiveStampTexts stamp = readArchiveStamp(services, "C:\\T.ZIP");
    EXPECT_EQ(stamp.date, failing == "GetFileDate" ? "00-00-0000" : "11-01-1994");
    EXPECT_EQ(stamp.time, failing == "GetFileTime" ? "00:00:00" : "09:08:07");
  }
}

// The failure happens once, so it hits the first member and the second is read normally. Each case
// blanks or zeroes one field while the others keep their text and their columns.
TEST(ListingBuilder, AFailingEntryReadLeavesItsFieldEmptyAndTheLoopGoesOn) {
  struct Case {
    std::string failOn;
    std::string firstLine;
  };
  const Case cases[] = {
      {"ArchiveEntryName", "                    06-15-01 08:30:00 CAFEF00D       1,024       2,048"},
      {"ArchiveEntryDate", "ONE.TXT             00-00-00 08:30:00 CAFEF00D       1,024       2,048"},
      {"ArchiveEntryTime", "ONE.TXT             06-15-01 00:00:00 CAFEF00D       1,024       2,048"},
      {"ArchiveEntryCrc", "ONE.TXT             06-15-01 08:30:00 00000000       1,024       2,048"},
      {"ArchiveEntrySizes", "ONE.TXT             06-15-01 08:30:00 CAFEF00D           0           0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failOn);
    FakeServices services;
    services.members = {{"ONE.TXT"}, {"TWO.TXT"}};
    services.failOn = c.failOn;
    int count = 0;
    const auto lines = build(services, &count);
    // A member with an unreadable field still counts as listed.
    EXPECT_EQ(count, 2);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], c.firstLine);
    EXPECT_EQ(lines[3].substr(0, 7), "TWO.TXT");
    EXPECT_EQ(services.calls.back(), "ArchiveClose");
  }
}

// The first member is written before the move fails, so the lines are header, rule, ONE.TXT and
// the error, and the count is 1. TWO.TXT and THREE.TXT are never reached.
TEST(ListingBuilder, AFailingMoveToTheNextMemberEndsTheListingWithTheError) {
  FakeServices services;
  services.members = {{"ONE.TXT"}, {"TWO.TXT"}, {"THREE.TXT"}};
  services.failOn = "ArchiveFindNext";
  services.always = true;  // a service that would fail forever must not hold the load
  int count = 0;
  const auto lines = build(services, &count);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].substr(0, 8), "ONE.TXT ");
  EXPECT_EQ(lines[3], "Error #57, " + platform::errorText(57));
  EXPECT_EQ(services.calls.back(), "ArchiveClose");
}

TEST(ListingBuilder, AListingThatEndsEarlyEndsWithALineThatSaysWhy) {
  const std::vector<std::pair<int16_t, std::string>> endings = {
      {kestrun::kArchiveListingCut, std::string(kListingCut)},
      {kestrun::kArchiveDamaged, std::string(kListingDamaged)},
      {kestrun::kArchiveNeedsLibrary, std::string(kListingNeedsLibrary)},
      {kestrun::kArchiveEncrypted, "Names Need A Password: The Archive's Headers Are Encrypted"},
      {kestrun::kArchivePartMissing, "Part Of The Set Missing: BACKUP.Z02"},
      // A status of a newer library than this program knows still ends the listing, not whole.
      {42, "Listing Ended Early (Status 42)"}};
  for (const auto& [status, line] : endings) {
    SCOPED_TRACE(line);
    FakeServices services;
    services.members = {{"ONE.TXT"}, {"TWO.TXT"}};
    services.endStatus = status;
    services.missing = "BACKUP.Z02";
    int count = 0;
    const auto lines = build(services, &count);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].substr(0, 8), "TWO.TXT ");
    EXPECT_EQ(lines[4], line);
    EXPECT_EQ(services.calls.back(), "ArchiveClose");
    // With no whole member at all, the reason follows "No File(s) Found".
    FakeServices none;
    none.endStatus = status;
    none.missing = "BACKUP.Z02";
    EXPECT_EQ(build(none, &count), (std::vector<std::string>{std::string(kListingHeader), std::string(kListingRule),
                                                             std::string(kNoFilesFound), std::string(line)}));
  }
}

// A CRC or a stored size the archive does not hold shows as blanks, not as a made-up figure.
TEST(ListingBuilder, FiguresTheArchiveDoesNotHoldShowBlank) {
  FakeServices services;
  services.members = {{"CAB.TXT"}, {"AES.TXT"}, {"BOTH.TXT"}};
  services.members[0].unknown = kestrun::kArchiveNoCompressedSize;
  services.members[1].unknown = kestrun::kArchiveNoCrc;
  services.members[2].unknown = kestrun::kArchiveNoCrc | kestrun::kArchiveNoCompressedSize;
  const auto lines = build(services);
  ASSERT_EQ(lines.size(), 5u);
  const std::string crc = "CAFEF00D", noCrc(8, ' '), packed = "      1,024", noPacked(11, ' '), size = "      2,048";
  EXPECT_EQ(lines[2].substr(38), crc + " " + noPacked + " " + size);
  EXPECT_EQ(lines[3].substr(38), noCrc + " " + packed + " " + size);
  EXPECT_EQ(lines[4].substr(38), noCrc + " " + noPacked + " " + size);
}

TEST(ListingBuilder, ANameLongerThanTheLengthCanSayShowsItsRealEnd) {
  // The services cap the length at 32,767 and hand over the whole name.
  FakeServices services;
  services.members = {{std::string(40000, 'a') + "/the-real-end.txt"}};
  const auto lines = build(services);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].substr(0, 22), "...aa/the-real-end.txt");
}

// The fake sets the status to 0 before it throws, so a builder that looked only at the status
// would read a member here. Unlike a failed move, this failure shows the text for an empty archive
// and no error line.
TEST(ListingBuilder, AFailingFirstCallListsNothingAndStillCloses) {
  FakeServices services;
  services.members = {{"ONE.TXT"}};
  services.failOn = "ArchiveFindFirst";
  const auto lines = build(services);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], kNoFilesFound);
  EXPECT_EQ(services.calls.back(), "ArchiveClose");
}

TEST(ListingBuilder, AListThatCannotTakeALineGoesOnWithTheNext) {
  FakeServices services;
  services.members = {{"ONE.TXT"}, {"TWO.TXT"}};
  std::vector<std::string> lines;
  int calls = 0;
  buildListing(services, "C:\\T.ZIP", [&](std::string line) {
    // The header and the rule are calls 1 and 2, so call 3 is the line of ONE.TXT. It is lost, and
    // TWO.TXT arrives as call 4 and becomes the third stored line.
    if (++calls == 3) throw std::bad_alloc();
    lines.push_back(std::move(line));
  });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].substr(0, 7), "TWO.TXT");
  EXPECT_EQ(services.calls.back(), "ArchiveClose");
}

}  // namespace
}  // namespace hexcraft
