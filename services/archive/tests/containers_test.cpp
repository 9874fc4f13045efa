// Containers that hold archives: a disc image, a cpio, a cabinet, a static library or a tar
// holding a ZIP, JAR, ARJ or LZH lists as the container, never as the archive inside it. Each
// container is made at test time by its tool around each kind of archive, the archive last (a
// ZIP's end record is then near the container's end, where the ZIP reader looks for it).
#include <gtest/gtest.h>

#include <set>

#include "archive_listing_support.h"

namespace kestrun::archive::testing {
namespace {

std::set<std::string> namesOf(const std::string& archive) {
  std::set<std::string> names;
  for (const Listed& member : listFile(archive)) names.insert(member.name);
  return names;
}

TEST(Containers, ListTheirOwnMembersNotTheArchiveTheyHold) {
  useUtc();
  struct Container {
    const char* name;
    const char* tool;
    const char* command;  // run in the folder of the container's two files, $OUT the container
  };
  const std::vector<Container> containers = {
      {"ISO 9660, padded", "genisoimage", "genisoimage -quiet -r -J -o \"$OUT\" ."},
      {"ISO 9660, -no-pad", "genisoimage", "genisoimage -quiet -r -J -no-pad -o \"$OUT\" ."},
      {"cpio newc", "cpio", "printf 'readme.txt\\n%s\\n' zz_tools.* | cpio -o -H newc --quiet > \"$OUT\""},
      {"cpio odc", "cpio", "printf 'readme.txt\\n%s\\n' zz_tools.* | cpio -o -H odc --quiet > \"$OUT\""},
      {"cpio binary", "cpio", "printf 'readme.txt\\n%s\\n' zz_tools.* | cpio -o -H bin --quiet > \"$OUT\""},
      {"cab, stored", "gcab", "gcab -c \"$OUT\" readme.txt zz_tools.*"},
      {"ar", "ar", "ar rc \"$OUT\" readme.txt zz_tools.*"},
      {"tar", "tar", "tar cf \"$OUT\" readme.txt zz_tools.*"},
  };
  TempDir dir;
  // The archives to put inside: made by zip and arj, and an LZH of the corpus.
  dir.write("inner/inner.txt", "held inside\n", "2001-02-03 04:05:06");
  std::vector<std::string> inners;
  auto make = [&](const std::string& extension, const std::string& command) {
    int status = 0;
    run("cd " + quoted(dir / "inner") + " && { " + command + "; } >/dev/null 2>&1", &status);
    if (status == 0 && std::filesystem::exists(dir / ("t." + extension))) inners.push_back(extension);
  };
  if (haveTool("zip")) {
    make("zip", "zip -q ../t.zip inner.txt");
    make("jar",
         "mkdir -p META-INF && echo 'Manifest-Version: 1.0' > META-INF/MANIFEST.MF && "
         "zip -q ../t.jar META-INF/MANIFEST.MF inner.txt");
  }
  if (haveTool("arj")) make("arj", "TZ=UTC arj a -y ../t.arj inner.txt");
  if (corpusHas())
    make("lzh", "cp " + quoted((corpusDir() / "test_read_format_lha_header0.lzh").string()) + " ../t.lzh");
  if (inners.empty()) GTEST_SKIP() << "neither zip nor arj is installed, nor the corpus there";

  int made = 0, reachable = 0;
  for (const Container& container : containers) {
    if (!haveTool(container.tool)) continue;
    for (const std::string& inner : inners) {
      SCOPED_TRACE(std::string(container.name) + " holding a " + inner);
      const std::string folder = dir / (std::string("c-") + inner);
      std::filesystem::create_directories(folder);
      writeFile(std::filesystem::path(folder) / "readme.txt", "Read me first.\n");
      std::filesystem::copy_file(dir / ("t." + inner), folder + "/zz_tools." + inner,
                                 std::filesystem::copy_options::overwrite_existing);
      const std::string out = dir / "container";
      std::filesystem::remove(out);
      int status = 0;
      run("cd " + quoted(folder) + " && OUT=" + quoted(out) + " && { " + container.command + "; } 2>&1", &status);
      ASSERT_EQ(status, 0) << container.command;
      // Most of these are what a searching reader alone would take for the archive inside (a
      // padded image hides a ZIP's end record).
      const auto bytes = readFile(out);
      if (listBytes(inner == "arj" ? listArj : inner == "lzh" ? listLzh : listZip, bytes).recognised) ++reachable;
      EXPECT_EQ(namesOf(out), (std::set<std::string>{"readme.txt", "zz_tools." + inner}));
      ++made;
    }
  }
  if (made == 0) GTEST_SKIP() << "none of genisoimage, cpio, gcab, ar, tar is installed";
  EXPECT_GT(reachable, made / 2);
}

}  // namespace
}  // namespace kestrun::archive::testing
