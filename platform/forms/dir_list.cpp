#include "dir_list.h"

#include <algorithm>

#include "application.h"
#include "file_system.h"
#include "run_error.h"

namespace forms {

std::string DirList::path() const {
  ensureFilled();
  return path_;
}

void DirList::ensureFilled() const {
  if (!path_.empty()) return;
  auto* self = const_cast<DirList*>(this);
  FileSystem& fs = app().fileSystem();
  std::string cur = fs.currentDirectory('C');
  self->fill(cur, fs.directories(cur));
}

void DirList::fill(const std::string& path, std::vector<std::string> subdirectories) {
  std::sort(subdirectories.begin(), subdirectories.end());
  paths_.clear();
  depth_.clear();
  std::vector<std::string> lines;
  // The root, then each directory on the way down.
  std::string root = path.substr(0, 3);
  paths_.push_back(root);
  depth_.push_back(0);
  std::string at = root;
  std::string rest = path.size() > 3 ? path.substr(3) : std::string();
  int depth = 0;
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    at = (at.size() == 3 ? at : at + "\\") + rest.substr(start, end - start);
    paths_.push_back(at);
    depth_.push_back(++depth);
    start = end + 1;
  }
  currentIndex_ = static_cast<int>(paths_.size()) - 1;
  for (const std::string& name : subdirectories) {
    paths_.push_back((path.size() == 3 ? path : path + "\\") + name);
    depth_.push_back(depth + 1);
  }
  path_ = path;
  replaceItems(paths_, currentIndex_);
}

bool DirList::hasPath() const {
  try {
    ensureFilled();
  } catch (const platform::RunError&) {
    return false;
  }
  return true;
}

void DirList::setPath(const std::string& typed) {
  FileSystem& fs = app().fileSystem();
  // A list whose directory cannot be read (the current one has been deleted) can still be sent
  // elsewhere; it has no old path then.
  const std::string old = hasPath() ? path_ : std::string();
  std::string resolved = fs.resolve(old, typed);
  std::vector<std::string> subs = fs.directories(resolved);  // throws when missing
  fill(resolved, std::move(subs));
  if (resolved != old) raise(onChange);
}

std::string DirList::entryPath(int index) const {
  ensureFilled();
  if (index < 0 || index >= static_cast<int>(paths_.size())) return path_;
  return paths_[static_cast<std::size_t>(index)];
}

std::string DirList::highlightedPath() const {
  ensureFilled();
  return entryPath(listIndex());
}

std::string DirList::shownText(int index) const {
  auto i = static_cast<std::size_t>(index);
  const std::string& p = paths_[i];
  std::string name = p.size() == 3 ? p : p.substr(p.rfind('\\') + 1);
  // Open folders above and at the current directory, closed ones below it.
  std::string indent(static_cast<std::size_t>(depth_[i]), ' ');
  return indent + (index <= currentIndex_ ? "-" : "+") + name;
}

void DirList::chosen() {
  setPath(highlightedPath());
  raise(onDblClick);
}

void DirList::draw(Canvas& canvas, const DrawContext& ctx) const {
  try {
    ensureFilled();
  } catch (const platform::RunError&) {
  }
  ListBox::draw(canvas, ctx);
}

void DirList::saveDesign() {
  ListBox::saveDesign();
  restoreDesign();
}

void DirList::restoreDesign() {
  ListBox::restoreDesign();
  path_.clear();
  paths_.clear();
  depth_.clear();
  currentIndex_ = 0;
  // A loaded list shows the current directory at once; one that cannot be read stays empty.
  try {
    ensureFilled();
  } catch (const platform::RunError&) {
  }
}

}  // namespace forms
