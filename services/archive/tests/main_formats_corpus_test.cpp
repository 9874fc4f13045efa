// The shared corpus (ZIP, 7z, RAR, tar family and gzip files) against expected.tsv. The rows of
// 7-Zip are the truth, except where the table below says why another source stands in.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "archive_listing_support.h"
#include "member_text.h"

namespace kestrun::archive::testing {
namespace {

const std::string kCorpus = corpusDir().string();

struct Row {
  std::string name;
  std::optional<uint32_t> crc;  // nullopt: not compared
  int64_t packed = 0;
  int64_t size = 0;
  std::string stamp;  // "" when the tool shows none: we show zeros
};

// CRCs of the three inputs of made/: tar stores no CRC, ours is computed over the data.
const std::map<std::string, uint32_t> kMadeInputs = {
    {"EMPTY.DAT", 0x00000000}, {"README.TXT", 0x5A211964}, {"BIG.BIN", 0x3D8C5868}};

bool isTarFamily(const std::string& file) {
  for (const char* ending : {".tar", ".tar.gz", ".tgz", ".tar.bz2", ".tar.xz", ".txz", ".tar.Z", ".tar.zst"}) {
    const std::string e = ending;
    if (file.size() >= e.size() && file.compare(file.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

struct Exception {
  std::string tool;                            // take this tool's rows instead of 7z's
  std::map<std::string, std::string> renamed;  // truth name -> the name we show
  std::optional<std::vector<Row>> rows;        // the whole expectation, written out here
  bool compareNames = true;
  std::map<std::string, std::string> stamps;  // member -> stamp the tool left blank
};

// Where the stored truth does not hold for us, and why.
const std::map<std::string, Exception>& exceptions() {
  static const std::map<std::string, Exception> table = [] {
    std::map<std::string, Exception> t;
    // Compressed tars: 7z shows the one compressed stream; lsar lists the tar's members. lsar
    // gives directories a packed size of 512 and no CRC; the data CRCs are checked where known.
    for (const char* f : {"test_compat_gzip_1.tgz", "test_compat_xz_1.txz", "made/tar_gnu.tar.Z",
                          "made/tar_gnu.tar.bz2", "made/tar_gnu.tar.gz", "made/tar_gnu.tar.xz"}) {
      t[f].tool = "lsar";
    }
    // zstd: lsar cannot read it and 7z only sees the stream; the content is that of the xz and
    // plain tars beside it.
    t["test_compat_zstd_1.tar.zst"].tool = "lsar:test_compat_xz_1.txz";
    t["made/tar_gnu.tar.zst"].tool = "7z:made/tar_gnu.tar";
    // macOS tar.Z: lsar folds the AppleDouble "._" entries into the files; bsdtar -tv lists all
    // five entries, as we do.
    t["test_compat_mac-2.tar.Z"].rows = std::vector<Row>{{"./", 0, 0, 0, "2011-04-24T06:58:23"},
                                                         {"./._mydir", std::nullopt, 512, 267, "2011-04-24T06:58:23"},
                                                         {"./mydir/", 0, 0, 0, "2011-04-24T06:58:23"},
                                                         {"./._myfile", std::nullopt, 512, 267, "2011-04-24T06:58:23"},
                                                         {"./myfile", 0, 0, 0, "2011-04-24T06:58:23"}};
    // Bare compressed streams: 7z shows an unnamed stream; we name it after the file, compute
    // size and CRC from the data and show the whole file as packed size.
    t["made/BIG.BIN.bz2"].rows = std::vector<Row>{{"BIG.BIN", 0x3D8C5868, 21993, 70000, ""}};
    t["made/BIG.BIN.xz"].rows = std::vector<Row>{{"BIG.BIN", 0x3D8C5868, 20584, 70000, ""}};
    t["made/BIG.BIN.zst"].rows = std::vector<Row>{{"BIG.BIN", 0x3D8C5868, 21695, 70000, ""}};
    // Encrypted headers: the tools listed these with the password; without it nothing can be.
    for (const char* f :
         {"test_read_format_7zip_encryption_header.7z", "made/7z_enc_header.7z",
          "test_read_format_rar_encryption_header.rar", "test_read_format_rar5_encrypted_filenames.rar"}) {
      t[f].rows = std::vector<Row>{};
    }
    // 7z adds a made-up "[VER]/1/bin/2to3" for the file-version record; lsar shows the two
    // headers as stored.
    t["test_read_format_rar5_extra_field_version.rar"].tool = "lsar";
    // 7z shows U+FFFD for two names it does not take from the Unicode path extra; lsar and we do.
    t["test_read_format_zip_7075_utf8_paths.zip"].renamed = {{"File 2 - \xEF\xBF\xBD.txt", "File 2 - \xC3\xB6.txt"},
                                                             {"File 3 - \xEF\xBF\xBD.txt", "File 3 - \xC3\xA4.txt"}};
    // Shift-JIS names without the UTF-8 flag: kept as bytes; 7z shows replacement characters.
    t["test_read_format_zip_filename_cp932.zip"].compareNames = false;
    // A DOS date of 0 (month 0, day 0 of 1980), shown as stored; 7z leaves it blank.
    t["test_read_format_zip_uncompressed_size_off_by_4gib.zip"].stamps = {{"hello.txt", "1980-00-00T00:00:00"}};
    return t;
  }();
  return table;
}

std::string unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size()) {
      const char c = field[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::map<std::pair<std::string, std::string>, std::vector<Row>> loadTruth() {
  std::map<std::pair<std::string, std::string>, std::vector<Row>> truth;
  std::ifstream in(kCorpus + "/expected.tsv");
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    if (fields.size() != 7) continue;
    auto& rows = truth[{fields[0], fields[6]}];
    if (fields[1].rfind("#", 0) == 0) continue;  // #NOMEMBERS, #ERROR
    Row row;
    row.name = unescape(fields[1]);
    if (!fields[2].empty()) row.crc = static_cast<uint32_t>(std::stoul(fields[2], nullptr, 16));
    row.packed = fields[3].empty() ? 0 : std::stoll(fields[3]);
    row.size = fields[4].empty() ? 0 : std::stoll(fields[4]);
    row.stamp = fields[5].substr(0, 19);
    rows.push_back(row);
  }
  return truth;
}

bool ownedHere(const std::string& file) {
  for (const char* foreign : {".lzh", ".arj", ".arc", ".cab", ".zoo", ".pak"}) {
    if (file.find(foreign) != std::string::npos) return false;
  }
  return true;
}

TEST(MainFormatsCorpus, EveryFileListsAsTheTruthSays) {
  useUtc();
  if (!corpusHas("expected.tsv")) GTEST_SKIP() << kNoCorpus;
  const auto truth = loadTruth();
  std::set<std::string> files;
  for (const auto& [key, rows] : truth) {
    if (ownedHere(key.first)) files.insert(key.first);
  }
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const auto found = exceptions().find(file);
    const Exception none;
    const Exception& rule = found != exceptions().end() ? found->second : none;
    std::vector<Row> expected;
    if (rule.rows) {
      expected = *rule.rows;
    } else {
      std::string tool = rule.tool.empty() ? "7z" : rule.tool;
      std::string source = file;
      if (const std::size_t colon = tool.find(':'); colon != std::string::npos) {
        source = tool.substr(colon + 1);
        tool.resize(colon);
      }
      const auto rows = truth.find({source, tool});
      ASSERT_NE(rows, truth.end()) << "no " << tool << " rows for " << source;
      expected = rows->second;
    }
    const bool tar = isTarFamily(file);
    const auto listed = listFile(kCorpus + "/" + file);
    ASSERT_EQ(listed.size(), expected.size());
    // Members may come in another order than the tool printed them (7z sorts some listings):
    // match each expected row by name, in order among equal names.
    std::vector<bool> used(listed.size(), false);
    for (Row row : expected) {
      if (auto r = rule.renamed.find(row.name); r != rule.renamed.end()) row.name = r->second;
      if (auto s = rule.stamps.find(row.name); s != rule.stamps.end()) row.stamp = s->second;
      const std::string name = utf8ToCp437Lossy(row.name);
      std::size_t match = listed.size();
      for (std::size_t i = 0; i < listed.size() && match == listed.size(); ++i) {
        if (!used[i] && (!rule.compareNames || listed[i].name == name) &&
            (rule.compareNames || (listed[i].size == row.size && listed[i].packed == row.packed))) {
          match = i;
        }
      }
      ASSERT_LT(match, listed.size()) << "not listed: " << row.name;
      used[match] = true;
      const Listed& got = listed[match];
      SCOPED_TRACE(row.name);
      // A CRC the tool leaves blank is 0 for us, except in a tar, where ours is computed.
      std::optional<uint32_t> crc = row.crc;
      if (!crc && !tar) crc = 0;
      if (tar && kMadeInputs.count(row.name) != 0) crc = kMadeInputs.at(row.name);
      if (tar && row.name.back() == '/') crc = 0;
      if (crc) {
        EXPECT_EQ(got.crc, *crc);
      }
      // In a tar the packed size is the data's room in whole 512-byte records, as 7z shows it;
      // lsar adds the header record for empty members and directories.
      const int64_t packed = tar ? (row.size + 511) / 512 * 512 : row.packed;
      EXPECT_EQ(got.packed, packed);
      EXPECT_EQ(got.size, row.size);
      EXPECT_EQ(got.stamp, row.stamp.empty() ? "0000-00-00T00:00:00" : row.stamp);
    }
  }
}

}  // namespace
}  // namespace kestrun::archive::testing
