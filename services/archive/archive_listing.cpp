#include "archive_listing.h"

#include <exception>

#include "archive_dispatch.h"
#include "dir_search.h"
#include "file_source.h"
#include "member_text.h"

namespace kestrun::archive {
namespace {

bool matchesEverything(const std::string& mask) { return mask.empty() || mask == "*" || mask == "*.*"; }

// "BIG.BIN.xz" -> "BIG.BIN"; "data.tgz" -> "data.tar".
std::string nameFromArchive(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  std::string base = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) {
    std::string extension = base.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    base.erase(dot);
    if (extension.size() >= 2 && extension[0] == 't' && extension != "tar") base += ".tar";
  }
  return unknownNameToCp437(base);
}

}  // namespace

bool ArchiveListing::open(const std::string& hostPath, const std::string& mask) {
  close();
  const bool all = matchesEverything(mask);
  try {
    FileSource source(hostPath);
    listAnyArchive(source, [&](Member&& member) {
      if (member.name.empty()) member.name = nameFromArchive(hostPath);
      if (all || platform::wildcardMatch(mask, member.name)) members_.push_back(std::move(member));
      return true;
    });
  } catch (const std::exception&) {
    // The members read before the failure stay listed.
  }
  return !members_.empty();
}

bool ArchiveListing::next() {
  if (index_ < members_.size()) ++index_;
  return index_ < members_.size();
}

const Member* ArchiveListing::current() const {
  return index_ < members_.size() ? &members_[index_] : nullptr;
}

void ArchiveListing::close() {
  members_.clear();
  members_.shrink_to_fit();
  index_ = 0;
}

}  // namespace kestrun::archive
