#include "volume_set.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>

#include "byte_window.h"

namespace kestrun::archive {
namespace {

// No set is looked for past this many parts.
constexpr std::size_t kMostParts = 9999;

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string lowered(std::string text) {
  for (char& c : text) c = lowered(c);
  return text;
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string padded(std::size_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::size_t numberOf(std::string_view digits) {
  std::size_t value = 0;
  for (char c : digits) value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(c - '0'), kMostParts + 1);
  return value;
}

enum class Kind { SevenZip, Zip, RarParts, RarOld };

// What a file name says of the set it may be a part of.
struct SetName {
  Kind kind = Kind::SevenZip;
  // The name of part i (for ZIP, of the parts before the last, which is `last`).
  std::function<std::string(std::size_t)> name;
  std::optional<std::size_t> opened;  // the opened part's number; nullopt for a ZIP's last part
  std::string last;                   // ZIP: the name of the part that holds the directory
};

// NAME.7z.001, NAME.z01 / NAME.zip, NAME.part1.rar, NAME.rar / NAME.r00; nullopt for any other
// name. The parts' names keep the case of the one opened.
std::optional<SetName> setNameOf(const std::string& base) {
  const std::string low = lowered(base);
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string ext = low.substr(dot + 1);
  const std::string stem = base.substr(0, dot);
  SetName set;
  // NAME.7z.NNN
  if (allDigits(ext) && ext.size() >= 3 && dot >= 3 && low.compare(dot - 3, 3, ".7z") == 0) {
    const std::size_t width = ext.size();
    const std::string prefix = base.substr(0, dot + 1);
    set.kind = Kind::SevenZip;
    set.name = [prefix, width](std::size_t i) { return prefix + padded(i + 1, width); };
    set.opened = numberOf(ext) == 0 ? kMostParts : numberOf(ext) - 1;
    return set;
  }
  // NAME.zip and NAME.zNN
  if (ext == "zip" || (ext.size() >= 3 && ext[0] == 'z' && allDigits(ext.substr(1)))) {
    const char z = base[dot + 1];
    set.kind = Kind::Zip;
    set.name = [stem, z](std::size_t i) { return stem + "." + z + padded(i + 1, 2); };
    set.last = ext == "zip" ? base : stem + (z == 'Z' ? ".ZIP" : ".zip");
    if (ext != "zip") set.opened = numberOf(ext.substr(1)) == 0 ? kMostParts : numberOf(ext.substr(1)) - 1;
    return set;
  }
  // NAME.partN.rar
  const std::size_t part = low.rfind(".part", dot);
  if (ext == "rar" && part != std::string::npos && part + 5 < dot && allDigits(low.substr(part + 5, dot - part - 5))) {
    const std::string prefix = base.substr(0, part + 5);
    const std::string suffix = base.substr(dot);
    const std::size_t width = dot - part - 5;
    set.kind = Kind::RarParts;
    set.name = [prefix, suffix, width](std::size_t i) { return prefix + padded(i + 1, width) + suffix; };
    const std::size_t number = numberOf(low.substr(part + 5, width));
    set.opened = number == 0 ? kMostParts : number - 1;
    return set;
  }
  // NAME.rar, then NAME.r00, NAME.r01 ...
  if (ext == "rar" || (ext.size() == 3 && ext[0] == 'r' && allDigits(ext.substr(1)))) {
    const char r = base[dot + 1];
    const std::string first = ext == "rar" ? base : stem + (r == 'R' ? ".RAR" : ".rar");
    set.kind = Kind::RarOld;
    set.name = [stem, r, first](std::size_t i) { return i == 0 ? first : stem + "." + r + padded(i - 1, 2); };
    set.opened = ext == "rar" ? 0 : numberOf(ext.substr(1)) + 1;
    return set;
  }
  return std::nullopt;
}

// The size a 7z's first part says the whole archive has: its start header and the archive
// header it points at; nullopt when the part holds no 7z start header.
std::optional<uint64_t> sevenZipSize(Source& first) {
  std::array<uint8_t, 32> start{};
  if (first.readAt(0, start) != start.size()) return std::nullopt;
  static constexpr std::array<uint8_t, 6> kSignature = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  if (!std::equal(kSignature.begin(), kSignature.end(), start.begin())) return std::nullopt;
  const uint64_t offset = le64(start, 12);
  const uint64_t length = le64(start, 20);
  if (offset > (uint64_t{1} << 62) || length > (uint64_t{1} << 62)) return std::nullopt;
  return 32 + offset + length;
}

}  // namespace

VolumeSetSource::VolumeSetSource(std::vector<Part> parts, std::function<std::string(std::size_t)> nameOf)
    : parts_(std::move(parts)), nameOf_(std::move(nameOf)) {
  for (const Part& part : parts_) {
    starts_.push_back(size_);
    if (part.file) size_ += part.file->size();
  }
}

int64_t VolumeSetSource::partStart(std::size_t part) const { return part < starts_.size() ? starts_[part] : size_; }

int64_t VolumeSetSource::partSize(std::size_t part) const {
  return part < parts_.size() && parts_[part].file ? parts_[part].file->size() : 0;
}

std::string VolumeSetSource::partName(std::size_t part) const {
  return part < parts_.size() ? parts_[part].name : nameOf_(part);
}

std::size_t VolumeSetSource::readAt(int64_t offset, std::span<uint8_t> buffer) {
  std::size_t done = 0;
  for (std::size_t i = 0; i < parts_.size() && done < buffer.size(); ++i) {
    const int64_t at = offset + static_cast<int64_t>(done);
    const int64_t start = starts_[i];
    const int64_t length = partSize(i);
    if (at < start || at >= start + length) continue;
    const auto want =
        static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size() - done), start + length - at));
    const std::size_t got = parts_[i].file->readAt(at - start, buffer.subspan(done, want));
    done += got;
    if (got < want) break;
  }
  return done;
}

std::unique_ptr<Source> openArchiveSource(const std::string& hostPath) {
  auto opened = std::make_unique<FileSource>(hostPath);
  const std::size_t slash = hostPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  const auto set = setNameOf(base);
  if (!set) return opened;
  // The host name of a part: as its name is built, or with its extension in the other case
  // (zip -s names the parts of SET.ZIP SET.z01 ...); each name is looked at once.
  std::map<std::string, std::optional<std::string>> looked;
  auto hostName = [&](const std::string& name) -> std::optional<std::string> {
    if (const auto known = looked.find(name); known != looked.end()) return known->second;
    std::optional<std::string> found;
    const std::size_t dot = name.find_last_of('.');
    for (int variant = 0; variant < 3 && !found; ++variant) {
      std::string spelling = name;
      if (variant > 0 && dot != std::string::npos) {
        for (std::size_t i = dot + 1; i < spelling.size(); ++i)
          spelling[i] = variant == 1 ? lowered(spelling[i])
                                     : static_cast<char>(std::toupper(static_cast<unsigned char>(spelling[i])));
      }
      if ((variant == 0 || spelling != name) && isRegularFile(folder + spelling)) found = spelling;
    }
    looked.emplace(name, found);
    return found;
  };
  auto present = [&](const std::string& name) { return hostName(name).has_value(); };
  auto openPart = [&](const std::string& name) -> std::unique_ptr<FileSource> {
    if (name == base) return std::move(opened);
    try {
      return std::make_unique<FileSource>(folder + hostName(name).value_or(name));
    } catch (const std::exception&) {
      return nullptr;  // there, but unreadable: as good as missing
    }
  };
  std::vector<VolumeSetSource::Part> parts;
  std::string missing;

  if (set->kind == Kind::Zip) {
    // The last part holds the directory; its end record says how many come before it.
    std::unique_ptr<FileSource> last;
    if (!set->opened) last = std::move(opened);
    else if (present(set->last)) last = openPart(set->last);
    std::optional<uint32_t> disk;
    if (last) disk = zipEndRecordDisk(*last);
    if (!set->opened && (!disk || *disk == 0)) return last;  // a whole ZIP
    if (last && disk) {
      for (std::size_t i = 0; i < std::min<std::size_t>(*disk, kMostParts); ++i) {
        const std::string name = set->name(i);
        parts.push_back({name, present(name) ? openPart(name) : nullptr});
        if (!parts.back().file && missing.empty()) missing = name;
      }
      parts.push_back({set->last, std::move(last)});
    } else {
      // Without the last part: the parts before it that are there, and the last one missing.
      for (std::size_t i = 0; i < kMostParts && present(set->name(i)); ++i) {
        parts.push_back({set->name(i), openPart(set->name(i))});
      }
      missing = set->opened && *set->opened > parts.size() ? set->name(parts.size()) : set->last;
    }
    if (parts.empty()) {
      if (!opened) return std::make_unique<FileSource>(hostPath);
      opened->markPartMissing(missing);
      return opened;
    }
    const std::string lastName = set->last;
    auto source = std::make_unique<VolumeSetSource>(std::move(parts), [lastName](std::size_t) { return lastName; });
    if (!missing.empty()) source->markPartMissing(missing);
    return source;
  }

  // 7z and RAR: the parts from the first on, as far as they run without a gap.
  std::size_t run = 0;
  while (run < kMostParts && present(set->name(run))) ++run;
  // (A NAME.rar without a NAME.r00 is a set of one part: should it say a volume follows, the
  // next one's name is known.)
  if (*set->opened >= run) {
    // The opened part lies past a missing one (or the first is missing).
    opened->markPartMissing(set->name(run));
    if (run == 0) return opened;
  }
  for (std::size_t i = 0; i < run; ++i) parts.push_back({set->name(i), openPart(set->name(i))});
  if (std::any_of(parts.begin(), parts.end(), [](const auto& p) { return !p.file; })) {
    // A part there but unreadable.
    auto source = std::make_unique<FileSource>(hostPath);
    source->markPartMissing(set->name(0));
    return source;
  }
  std::string opensMissing = opened ? opened->missingPart() : std::string();
  auto source = std::make_unique<VolumeSetSource>(std::move(parts), set->name);
  if (!opensMissing.empty()) source->markPartMissing(opensMissing);
  if (set->kind == Kind::SevenZip) {
    // The first part says how long the archive is: parts short of that are missing after the run.
    const auto whole = sevenZipSize(*source);
    if (whole && static_cast<uint64_t>(source->size()) < *whole) source->markPartMissing(set->name(run));
  }
  return source;
}

}  // namespace kestrun::archive
