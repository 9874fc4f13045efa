// Shared pieces of the archive tests: listing a file, running the real tools, temporary folders.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive_corpus.h"
#include "archive_dispatch.h"
#include "archive_listing.h"
#include "file_source.h"

namespace kestrun::archive::main_tests {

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
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute,
                m.second);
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
    else if (key == "Modified") current.stamp = value.size() >= 19 ? value.substr(0, 10) + "T" + value.substr(11, 8) : "";
    else if (key == "Folder") folder = value == "+";
    else if (key == "Attributes") folder = folder || (!value.empty() && value[0] == 'D');
  }
  finish();
  return out;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-archive-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes a file and gives it a modification time (UTC, "YYYY-MM-DD HH:MM:SS").
  void write(const std::string& name, const std::string& content, const std::string& utcStamp) const {
    const std::string full = *this / name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << content;
    std::system(("TZ=UTC touch -d " + quoted(utcStamp) + " " + quoted(full)).c_str());
  }

 private:
  std::string path_;
};

}  // namespace kestrun::archive::main_tests
