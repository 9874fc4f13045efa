// Test support for the ARJ, LZH, ARC and ZOO readers: an in-memory Source, listing into a vector,
// running the Debian archivers and reading what `7z l -slt` and `lsar -j` say about a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "archive_corpus.h"
#include "archive_reader.h"

namespace kestrun::archive::testing {

// Both sides of a comparison meet here as lists of members in archive order. One side is a reader
// run over an in-memory source by listBytes; the other is a list of ToolMember rows, parsed from a
// tool's text output or from the corpus table. expectSameMembers turns CRCs and stamps of the
// reader's members into the text form the parsers produce, then compares field by field. useUtc
// has to come before the reader runs, because the tools are started with TZ=UTC.
class MemorySource : public Source {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  std::size_t readAt(int64_t offset, std::span<uint8_t> buffer) override {
    // Checked before the cast and the subtraction below, which would wrap for a negative offset or
    // one past the end.
    if (offset < 0 || offset >= size()) return 0;
    const auto from = static_cast<std::size_t>(offset);
    // A read across the end is shortened: with 10 bytes held, offset 8 and a buffer of 4 give 2.
    const std::size_t count = std::min(buffer.size(), bytes_.size() - from);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(from), count, buffer.begin());
    return count;
  }

 private:
  std::vector<uint8_t> bytes_;
};

using Reader = bool (*)(Source&, const MemberSink&);

// The reader's verdict is kept apart from its members, so a test can tell a refused format from a
// recognised archive that lists nothing.
struct Listing {
  bool recognised = false;
  std::vector<Member> members;
};

inline Listing listBytes(Reader reader, std::vector<uint8_t> bytes) {
  MemorySource source{std::move(bytes)};
  Listing listing;
  listing.recognised = reader(source, [&](Member&& m) {
    listing.members.push_back(std::move(m));
    return true;
  });
  return listing;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string stampText(const Member& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", m.year, m.month, m.day, m.hour,
                m.minute, m.second);
  return text;
}

// Pads to eight upper-case digits, so a 16-bit CRC has the same width as a 32-bit one: 0xFDAD
// becomes "0000FDAD".
inline std::string crcText(uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

// Stamps in these tests are read and compared in UTC.
inline void useUtc() {
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the changed TZ; the setting holds for the whole process.
  tzset();
}

inline bool haveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The exit status is dropped, so a command that fails without output looks like one that had
// nothing to say.
inline std::string runOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

// A fresh folder under the temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-archive-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string; path_ stays empty when no
    // folder was made, and the destructor then removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time, while the other object may still be using
  // it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// One member as a reference tool reports it, in the forms of the tests' listings.
struct ToolMember {
  std::string name, crc, stamp;
  // -1 stands for a size the tool left blank or did not report, as distinct from a stated 0.
  int64_t compressed = -1, uncompressed = -1;
};

// `7z l -slt` records; the CRC padded to eight digits, the stamp without fractions.
inline std::vector<ToolMember> sevenZipListing(const std::filesystem::path& archive) {
  std::istringstream out(runOutput("TZ=UTC 7z l -slt '" + archive.string() + "' 2>/dev/null"));
  std::vector<ToolMember> members;
  std::string line;
  bool inRecords = false;
  while (std::getline(out, line)) {
    // Lines above the dashes describe the archive itself, including a Path of its own that must
    // not become a member.
    if (line == "----------") inRecords = true;
    if (!inRecords) continue;
    const auto eq = line.find(" = ");
    const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : line.substr(eq + 3);
    // Path opens a new record; the keys after it fill in the latest one.
    if (key == "Path") members.push_back({value, "", ""});
    if (members.empty()) continue;
    ToolMember& m = members.back();
    if (key == "Size") m.uncompressed = value.empty() ? -1 : std::stoll(value);
    if (key == "Packed Size") m.compressed = value.empty() ? -1 : std::stoll(value);
    // "1A2B" becomes "00001A2B"; a blank CRC stays empty rather than turning into zeros.
    if (key == "CRC" && !value.empty()) m.crc = std::string(8 - std::min<std::size_t>(8, value.size()), '0') + value;
    if (key == "Modified" && value.size() >= 19) m.stamp = value.substr(0, 10) + "T" + value.substr(11, 8);
    if (key == "Folder" && value == "+") m.name += "/";
  }
  return members;
}

// The members of `lsar -j`, read from its one-key-per-line layout.
inline std::vector<ToolMember> lsarListing(const std::filesystem::path& archive) {
  std::istringstream out(runOutput("TZ=UTC lsar -j '" + archive.string() + "' 2>/dev/null"));
  std::vector<ToolMember> members;
  // Six spaces of indent pick out a member's own keys. The lazy group leaves a trailing comma
  // outside the value, so `12,` is read as 12.
  const std::regex field(R"re(^      "(\w+)": (.*?),?$)re");
  std::string line;
  bool inContents = false;
  while (std::getline(out, line)) {
    // Only a key indented by two spaces switches the section on or off, so nested keys cannot end
    // it.
    if (line.starts_with("  \"lsarContents\"")) inContents = true;
    else if (line.starts_with("  \"")) inContents = false;
    if (!inContents) continue;
    if (line == "    {") members.emplace_back();
    std::smatch match;
    if (members.empty() || !std::regex_match(line, match, field)) continue;
    ToolMember& m = members.back();
    const std::string key = match[1];
    std::string value = match[2];
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    // The name goes in front of what is already there, so the "/" ends up last even if
    // XADIsDirectory was read first. Each backslash escape is reduced to the character after it.
    if (key == "XADFileName") m.name = std::regex_replace(value, std::regex(R"(\\(.))"), "$1") + m.name;
    if (key == "XADIsDirectory" && value == "true") m.name += "/";
    if (key == "XADFileSize") m.uncompressed = std::stoll(value);
    if (key == "XADCompressedSize") m.compressed = std::stoll(value);
    if (key == "XADLastModificationDate" && value.size() >= 19)
      m.stamp = value.substr(0, 10) + "T" + value.substr(11, 8);
    // The JSON holds the CRC in decimal: 4660 becomes "00001234".
    if (key.ends_with("CRC16") || key.ends_with("CRC32") || key == "ZooCRC")
      m.crc = crcText(static_cast<uint32_t>(std::stoul(value)));
  }
  return members;
}

// A test turns off the fields in which a tool cannot be compared; by default all are checked.
struct ToolCheck {
  bool name = true, crc = true, sizes = true, stamp = true;
};

// Our listing against a tool's, member by member in archive order.
inline void expectSameMembers(const std::vector<Member>& ours, const std::vector<ToolMember>& theirs,
                              ToolCheck check = {}) {
  // ASSERT leaves this function on a mismatch, which keeps the index below within both lists; the
  // calling test carries on.
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("member " + std::to_string(i) + " " + theirs[i].name);
    if (check.name) {
      EXPECT_EQ(ours[i].name, theirs[i].name);
    }
    if (check.crc) {
      EXPECT_EQ(crcText(ours[i].crc), theirs[i].crc);
    }
    if (check.sizes) {
      EXPECT_EQ(ours[i].uncompressed, theirs[i].uncompressed);
      EXPECT_EQ(ours[i].compressed, theirs[i].compressed);
    }
    if (check.stamp) {
      EXPECT_EQ(stampText(ours[i]), theirs[i].stamp);
    }
  }
}

// The corpus's expected.tsv rows for one file and tool.
inline std::vector<ToolMember> expectedRows(const std::string& file, const std::string& tool) {
  std::ifstream in(corpusDir() / "expected.tsv");
  std::vector<ToolMember> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream fields(line);
    std::string col;
    while (std::getline(fields, col, '\t')) cols.push_back(col);
    while (cols.size() < 7) cols.emplace_back();
    // Splitting yields no column after a final tab, so short rows were padded to seven before
    // columns are indexed here.
    if (cols[0] != file || cols[6] != tool) continue;
    ToolMember m;
    m.name = cols[1];
    m.crc = cols[2].empty() ? "" : std::string(8 - std::min<std::size_t>(8, cols[2].size()), '0') + cols[2];
    m.compressed = cols[3].empty() ? -1 : std::stoll(cols[3]);
    m.uncompressed = cols[4].empty() ? -1 : std::stoll(cols[4]);
    // Cuts off anything after the seconds; an empty column gives an empty stamp.
    m.stamp = cols[5].substr(0, 19);
    rows.push_back(m);
  }
  return rows;
}

}  // namespace kestrun::archive::testing
