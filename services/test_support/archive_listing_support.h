// What the archive tests share: listing a file through the services or bytes through one reader,
// running the real archivers and reading what `7z l -slt` and `lsar -j` say about a file,
// temporary folders with stamped files, and the corpus's expected listings.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
#include "archive_dispatch.h"
#include "archive_listing.h"
#include "archive_reader.h"
#include "dos_path.h"
#include "file_source.h"
#include "kestrun.h"
#include "memory_source.h"
#include "temp_dir.h"

namespace kestrun::archive::testing {

// One listed member in comparable form; the stamp as YYYY-MM-DDTHH:MM:SS.
struct Listed {
  std::string name;
  uint32_t crc = 0;
  int64_t packed = 0;
  int64_t size = 0;
  std::string stamp;
};

inline std::string stampText(const Member& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute, m.second);
  return text;
}

inline std::string crcText(uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

inline std::vector<Listed> listFile(const std::string& hostPath) {
  std::vector<Listed> out;
  ArchiveListing listing;
  if (!listing.open(hostPath, "*.*")) return out;
  do {
    const Member& m = *listing.current();
    out.push_back({m.name, m.crc, m.compressed, m.uncompressed, stampText(m)});
  } while (listing.next());
  return out;
}

// An archive as the services list it: its members, the figures each one lacks
// (ArchiveEntryUnknown), the status the listing ended with and the part ArchiveMissingPart names.
struct ServicesListing {
  std::vector<Listed> members;
  std::vector<int16_t> unknown;
  int16_t status = 0;
  std::string missingPart;
};

inline ServicesListing listThroughServices(const std::string& hostPath) {
  ServicesListing out;
  ArchiveFindFirst(platform::dosPathOf(hostPath), "*.*", out.status);
  while (out.status == 0) {
    std::string text;
    int16_t length = 0;
    ArchiveEntryName(text, length);
    uint32_t crc = 0;
    ArchiveEntryCrc(crc);
    int64_t size = 0, packed = 0;
    ArchiveEntrySizes(size, packed);
    int16_t unknown = 0;
    ArchiveEntryUnknown(unknown);
    out.members.push_back({text.substr(0, static_cast<std::size_t>(length)), crc, packed, size, ""});
    out.unknown.push_back(unknown);
    ArchiveFindNext(out.status);
  }
  std::string part;
  int16_t length = 0;
  ArchiveMissingPart(part, length);
  out.missingPart = part.substr(0, static_cast<std::size_t>(length));
  ArchiveClose();
  return out;
}

// Listing bytes in memory through one reader.
using Reader = bool (*)(Source&, const MemberSink&);

struct Listing {
  bool recognised = false;
  std::vector<Member> members;
  bool damaged = false;  // the reader ended the listing at damage
};

inline Listing listBytes(Reader reader, const std::vector<uint8_t>& bytes) {
  MemorySource source{bytes};
  Listing listing;
  listing.recognised = reader(source, [&](Member&& m) {
    listing.members.push_back(std::move(m));
    return true;
  });
  listing.damaged = source.damaged();
  return listing;
}

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stamps in these tests are read and compared in UTC.
inline void useUtc() {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

inline bool haveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; returns its standard output, and its exit status through `status`.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), got);
  const int result = ::pclose(pipe);
  if (status != nullptr) *status = result;
  return out;
}

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// The members as `7z l -slt` shows them (run with TZ=UTC): directories get a trailing "/",
// blank sizes and CRCs count as 0, the stamp loses its fraction of a second.
inline std::vector<Listed> listWith7z(const std::string& archive) {
  std::vector<Listed> out;
  std::istringstream text(run("TZ=UTC 7z l -slt " + quoted(archive) + " 2>/dev/null"));
  std::string line;
  bool inEntries = false;
  Listed current;
  bool haveEntry = false;
  bool folder = false;
  auto finish = [&] {
    if (haveEntry) {
      if (folder && (current.name.empty() || current.name.back() != '/')) current.name += '/';
      out.push_back(current);
    }
    current = Listed{};
    haveEntry = folder = false;
  };
  while (std::getline(text, line)) {
    if (line == "----------") {
      inEntries = true;
      continue;
    }
    if (!inEntries) continue;
    if (line.empty()) {
      finish();
      continue;
    }
    const std::size_t eq = line.find(" = ");
    const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : line.substr(eq + 3);
    if (!value.empty() && value.back() == ' ') value.pop_back();
    if (key == "Path" || line.rfind("Path =", 0) == 0) {
      haveEntry = true;
      current.name = value;
    } else if (key == "Size") current.size = value.empty() ? 0 : std::stoll(value);
    else if (key == "Packed Size") current.packed = value.empty() ? 0 : std::stoll(value);
    else if (key == "CRC") current.crc = value.empty() ? 0 : static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    else if (key == "Modified")
      current.stamp = value.size() >= 19 ? value.substr(0, 10) + "T" + value.substr(11, 8) : "";
    else if (key == "Folder") folder = value == "+";
    else if (key == "Attributes") folder = folder || (!value.empty() && value[0] == 'D');
  }
  finish();
  return out;
}

// A temporary folder (kestrel_test::TempDir) that also writes files with a given stamp.
class TempDir : public kestrel_test::TempDir {
 public:
  using kestrel_test::TempDir::write;
  std::string operator/(const std::string& name) const { return (path() / name).string(); }

  // Writes a file (and its folders) and gives it a modification time (UTC, "YYYY-MM-DD HH:MM:SS").
  void write(const std::string& name, const std::string& content, const std::string& utcStamp) const {
    const std::string full = *this / name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << content;
    EXPECT_EQ(std::system(("TZ=UTC touch -d " + quoted(utcStamp) + " " + quoted(full)).c_str()), 0) << full;
  }
};

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// One member as a reference tool reports it, in the forms of the tests' listings.
struct ToolMember {
  std::string name, crc, stamp;
  int64_t compressed = -1, uncompressed = -1;
};

// `7z l -slt` records; the CRC padded to eight digits, the stamp without fractions.
inline std::vector<ToolMember> sevenZipListing(const std::filesystem::path& archive) {
  std::istringstream out(run("TZ=UTC 7z l -slt '" + archive.string() + "' 2>/dev/null"));
  std::vector<ToolMember> members;
  std::string line;
  bool inRecords = false;
  while (std::getline(out, line)) {
    if (line == "----------") inRecords = true;
    if (!inRecords) continue;
    const auto eq = line.find(" = ");
    const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : line.substr(eq + 3);
    if (key == "Path") members.push_back({value, "", ""});
    if (members.empty()) continue;
    ToolMember& m = members.back();
    if (key == "Size") m.uncompressed = value.empty() ? -1 : std::stoll(value);
    if (key == "Packed Size") m.compressed = value.empty() ? -1 : std::stoll(value);
    if (key == "CRC" && !value.empty()) m.crc = std::string(8 - std::min<std::size_t>(8, value.size()), '0') + value;
    if (key == "Modified" && value.size() >= 19) m.stamp = value.substr(0, 10) + "T" + value.substr(11, 8);
    if (key == "Folder" && value == "+") m.name += "/";
  }
  return members;
}

// The members of `lsar -j`, read from its one-key-per-line layout.
inline std::vector<ToolMember> lsarListing(const std::filesystem::path& archive) {
  std::istringstream out(run("TZ=UTC lsar -j '" + archive.string() + "' 2>/dev/null"));
  std::vector<ToolMember> members;
  const std::regex field(R"re(^      "(\w+)": (.*?),?$)re");
  std::string line;
  bool inContents = false;
  while (std::getline(out, line)) {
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
    if (key == "XADFileName") m.name = std::regex_replace(value, std::regex(R"(\\(.))"), "$1") + m.name;
    if (key == "XADIsDirectory" && value == "true") m.name += "/";
    if (key == "XADFileSize") m.uncompressed = std::stoll(value);
    if (key == "XADCompressedSize") m.compressed = std::stoll(value);
    if (key == "XADLastModificationDate" && value.size() >= 19)
      m.stamp = value.substr(0, 10) + "T" + value.substr(11, 8);
    if (key.ends_with("CRC16") || key.ends_with("CRC32") || key == "ZooCRC")
      m.crc = crcText(static_cast<uint32_t>(std::stoul(value)));
  }
  return members;
}

struct ToolCheck {
  bool name = true, crc = true, sizes = true, stamp = true;
};

// Our listing against a tool's, member by member in archive order.
inline void expectSameMembers(const std::vector<Member>& ours, const std::vector<ToolMember>& theirs,
                              ToolCheck check = {}) {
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
    if (cols[0] != file || cols[6] != tool) continue;
    ToolMember m;
    m.name = cols[1];
    m.crc = cols[2].empty() ? "" : std::string(8 - std::min<std::size_t>(8, cols[2].size()), '0') + cols[2];
    m.compressed = cols[3].empty() ? -1 : std::stoll(cols[3]);
    m.uncompressed = cols[4].empty() ? -1 : std::stoll(cols[4]);
    m.stamp = cols[5].substr(0, 19);
    rows.push_back(m);
  }
  return rows;
}

}  // namespace kestrun::archive::testing
