// A directory list: the current directory (its path), the directories above it from the root
// down, and its subdirectories, indented as a tree. The arrow keys move the highlighted entry
// without changing the path; a double-click (or Enter) enters the highlighted directory.
// Setting the path to another directory raises the change event.
#pragma once

#include <string>
#include <vector>

#include "list_box.h"

namespace forms {

class DirList : public ListBox {
 public:
  using ListBox::ListBox;

  // The current directory; before any is set, the current directory of the file system.
  std::string path() const;
  // Does the list know its directory? False while the current directory of the file system
  // cannot be read and no other path has been set.
  bool hasPath() const;
  // Enters a directory (resolved against the current path); throws RunError 76 when it does
  // not exist, keeping the old path. Works also when the list knows no path: a path from the
  // root enters it (and raises change), a relative one fails as the current directory does.
  // Raises change when the path differs.
  void setPath(const std::string& typed);
  // The directory of the highlighted entry (the path itself when nothing else is highlighted).
  std::string highlightedPath() const;
  // The directory of entry i.
  std::string entryPath(int index) const;
  // The entry of the current directory itself.
  int currentIndex() const { return currentIndex_; }

  void draw(Canvas& canvas, const DrawContext& ctx) const override;
  void saveDesign() override;
  void restoreDesign() override;

 protected:
  std::string shownText(int index) const override;
  void chosen() override;

 private:
  void fill(const std::string& path, std::vector<std::string> subdirectories);
  void ensureFilled() const;
  std::string path_;
  std::vector<std::string> paths_;
  std::vector<int> depth_;
  int currentIndex_ = 0;
};

}  // namespace forms
