#include "text_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "run_error.h"

namespace hexcraft {

namespace {

// Places looked at per read: 64 steps (small enough to stay in the processor cache).
constexpr int64_t kBlockPlaces = kSearchStep * 64;
// Progress is told once a mebibyte of places.
constexpr int64_t kReportPlaces = kBlockPlaces * 16;

uint8_t foldCase(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - ('a' - 'A')) : b; }

bool isLetter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// How common a byte is in the files people search, from 0 (rare) up: blanks, the common letters
// of English text, line ends, digits and zero bytes lead, control bytes and bytes above 127 come
// last. Only the order counts: the scan looks for the rarest bytes of a pattern first.
constexpr std::array<uint8_t, 256> kCommonness = [] {
  std::array<uint8_t, 256> rank{};
  for (int b = 0; b < 256; ++b) rank[static_cast<std::size_t>(b)] = b < 32 ? 20 : b < 128 ? 120 : 40;
  constexpr std::string_view kLetters = "etaoinsrhldcumfpgwybvkxjqz";  // most common first
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    rank[static_cast<uint8_t>(kLetters[i])] = static_cast<uint8_t>(250 - 4 * i);
    rank[static_cast<uint8_t>(kLetters[i] - ('a' - 'A'))] = static_cast<uint8_t>(170 - 2 * i);
  }
  for (int d = '0'; d <= '9'; ++d) rank[static_cast<std::size_t>(d)] = 190;
  for (const char c : std::string_view(".,-_/:;=()\"\'")) rank[static_cast<uint8_t>(c)] = 180;
  rank[' '] = 255;
  rank['\n'] = 230;
  rank['\r'] = 200;
  rank['\t'] = 200;
  rank[0x00] = 240;
  rank[0xFF] = 200;
  return rank;
}();

// foldCase over a whole buffer, eight bytes at a time: a byte's top bit marks a-z in `lower`,
// and turning it into the 0x20 bit makes the letter upper case.
void foldAll(uint8_t* bytes, std::size_t count) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kTops = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t x = 0;
    std::memcpy(&x, bytes + i, 8);
    const uint64_t low7 = x & ~kTops;
    const uint64_t atLeastA = low7 + kOnes * (0x80 - 'a');
    const uint64_t pastZ = low7 + kOnes * (0x80 - 'z' - 1);
    const uint64_t lower = atLeastA & ~pastZ & ~x & kTops;
    x ^= lower >> 2;
    std::memcpy(bytes + i, &x, 8);
  }
  for (; i < count; ++i) bytes[i] = foldCase(bytes[i]);
}

// The vector lanes of the processor the program is built for: `hits` marks, one bit a byte, the
// bytes b at `at` for which (b | mask) == value.
#if defined(__AVX2__)
#define HEXCRAFT_SEARCH_LANES 1
struct Lanes {
  using Vector = __m256i;
  static constexpr std::size_t kWidth = 32;
  static Vector splat(uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static uint32_t hits(const uint8_t* at, Vector mask, Vector value) {
    const Vector bytes = _mm256_loadu_si256(reinterpret_cast<const Vector*>(at));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(bytes, mask), value)));
  }
};
#elif defined(__SSE2__)
#define HEXCRAFT_SEARCH_LANES 1
struct Lanes {
  using Vector = __m128i;
  static constexpr std::size_t kWidth = 16;
  static Vector splat(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static uint32_t hits(const uint8_t* at, Vector mask, Vector value) {
    const Vector bytes = _mm_loadu_si128(reinterpret_cast<const Vector*>(at));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, mask), value)));
  }
};
#endif

// A pattern as the scan compares it: a byte b of the file matches byte j of the pattern when
// (b | masks_[j]) == values_[j]; the mask 0x20 of a folded letter lets both of its cases match.
class Matcher {
 public:
  explicit Matcher(const SearchPattern& pattern) : foldCase_(pattern.foldCase) {
    for (const char c : pattern.bytes) {
      const auto b = static_cast<uint8_t>(c);
      const bool folds = foldCase_ && isLetter(b);
      masks_.push_back(folds ? 0x20 : 0);
      values_.push_back(folds ? static_cast<uint8_t>(b | 0x20) : b);
      folded_.push_back(static_cast<char>(foldCase_ ? foldCase(b) : b));
    }
    chooseRareBytes();
  }

  std::size_t size() const { return values_.size(); }

  // The offset of the first match that lies wholly inside bytes[0, count), or nothing. The
  // bytes may be changed (their case folded).
  std::optional<std::size_t> find(uint8_t* bytes, std::size_t count) const {
    // The widest vectors the processor has, chosen when the program runs.
    static const int widest = scanWidths().empty() ? 0 : scanWidths().back();
    return findWith(bytes, count, widest);
  }

  // find() with vectors of `width` bytes (one of scanWidths(); 0 for none).
  std::optional<std::size_t> findWith(uint8_t* bytes, std::size_t count, int width) const {
    if (count < size()) return std::nullopt;
#if defined(__x86_64__) && !defined(__AVX2__)
    if (width == 64) return findByCandidates512(bytes, count);
    if (width == 32) return findByCandidates256(bytes, count);
#endif
#ifdef HEXCRAFT_SEARCH_LANES
    if (width == static_cast<int>(Lanes::kWidth)) return findByCandidates(bytes, count);
#endif
    return findFolded(bytes, count, 0);
  }

 private:
  // How common the byte at `j` of the pattern is; a folded letter counts with its common case.
  uint8_t commonness(std::size_t j) const { return kCommonness[values_[j]]; }

  // The two places of the pattern whose bytes the scan looks for first: the rarest byte, and the
  // rarest other byte (another place of the same byte when there is no other).
  void chooseRareBytes() {
    if (size() == 0) return;
    for (std::size_t j = 1; j < size(); ++j)
      if (commonness(j) < commonness(rare1_)) rare1_ = j;
    rare2_ = rare1_;
    std::optional<std::size_t> other;
    for (std::size_t j = 0; j < size(); ++j) {
      if (j == rare1_) continue;
      const bool differs = values_[j] != values_[rare1_];
      if (!other) {
        other = j;
      } else {
        const bool otherDiffers = values_[*other] != values_[rare1_];
        if ((differs && !otherDiffers) || (differs == otherDiffers && commonness(j) < commonness(*other))) other = j;
      }
    }
    if (other) rare2_ = *other;
  }

  // Whether the whole pattern matches at `at`; `compared` grows by the bytes looked at.
  bool matchesAt(const uint8_t* at, std::size_t& compared) const {
    for (std::size_t j = 0; j < size(); ++j) {
      if ((at[j] | masks_[j]) != values_[j]) {
        compared += j + 1;
        return false;
      }
    }
    compared += size();
    return true;
  }

  // The first match that starts at or after `from`, over the bytes folded to upper case.
  std::optional<std::size_t> findFolded(uint8_t* bytes, std::size_t count, std::size_t from) const {
    if (from + size() > count) return std::nullopt;
    if (foldCase_) foldAll(bytes + from, count - from);
    const void* hit = ::memmem(bytes + from, count - from, folded_.data(), folded_.size());
    if (hit == nullptr) return std::nullopt;
    return static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - bytes);
  }

#ifdef HEXCRAFT_SEARCH_LANES
  // The places where the two rarest bytes of the pattern both match, a vector of places at a
  // time, each then compared in full. When the candidates crowd so that comparing them costs
  // more than the bytes scanned (a file made of the pattern's rarest bytes), the rest of the
  // bytes goes through memmem, whose time grows only with the bytes.
  std::optional<std::size_t> findByCandidates(uint8_t* bytes, std::size_t count) const {
    const std::size_t lastStart = count - size();
    const Lanes::Vector mask1 = Lanes::splat(masks_[rare1_]);
    const Lanes::Vector value1 = Lanes::splat(values_[rare1_]);
    const Lanes::Vector mask2 = Lanes::splat(masks_[rare2_]);
    const Lanes::Vector value2 = Lanes::splat(values_[rare2_]);
    std::size_t compared = 0;
    std::size_t i = 0;
    for (; i + Lanes::kWidth <= lastStart + 1; i += Lanes::kWidth) {
      uint32_t candidates =
          Lanes::hits(bytes + i + rare1_, mask1, value1) & Lanes::hits(bytes + i + rare2_, mask2, value2);
      while (candidates != 0) {
        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(candidates));
        if (matchesAt(bytes + at, compared)) return at;
        candidates &= candidates - 1;
      }
      if (compared > count) return findFolded(bytes, count, i + Lanes::kWidth);
    }
    for (; i <= lastStart; ++i) {
      if (matchesAt(bytes + i, compared)) return i;
    }
    return std::nullopt;
  }
#endif

#if defined(__x86_64__) && !defined(__AVX2__)
  // findByCandidates with 32-byte vectors.
  __attribute__((target("avx2"))) std::optional<std::size_t> findByCandidates256(uint8_t* bytes,
                                                                                 std::size_t count) const {
    const std::size_t lastStart = count - size();
    const __m256i mask1 = _mm256_set1_epi8(static_cast<char>(masks_[rare1_]));
    const __m256i value1 = _mm256_set1_epi8(static_cast<char>(values_[rare1_]));
    const __m256i mask2 = _mm256_set1_epi8(static_cast<char>(masks_[rare2_]));
    const __m256i value2 = _mm256_set1_epi8(static_cast<char>(values_[rare2_]));
    std::size_t compared = 0;
    std::size_t i = 0;
    for (; i + 32 <= lastStart + 1; i += 32) {
      const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + rare1_));
      const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + rare2_));
      auto candidates = static_cast<uint32_t>(
          _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(first, mask1), value1),
                                                _mm256_cmpeq_epi8(_mm256_or_si256(second, mask2), value2))));
      while (candidates != 0) {
        const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(candidates));
        if (matchesAt(bytes + at, compared)) return at;
        candidates &= candidates - 1;
      }
      if (compared > count) return findFolded(bytes, count, i + 32);
    }
    for (; i <= lastStart; ++i) {
      if (matchesAt(bytes + i, compared)) return i;
    }
    return std::nullopt;
  }

  // findByCandidates with 64-byte vectors.
  __attribute__((target("avx512bw"))) std::optional<std::size_t> findByCandidates512(uint8_t* bytes,
                                                                                     std::size_t count) const {
    const std::size_t lastStart = count - size();
    const __m512i mask1 = _mm512_set1_epi8(static_cast<char>(masks_[rare1_]));
    const __m512i value1 = _mm512_set1_epi8(static_cast<char>(values_[rare1_]));
    const __m512i mask2 = _mm512_set1_epi8(static_cast<char>(masks_[rare2_]));
    const __m512i value2 = _mm512_set1_epi8(static_cast<char>(values_[rare2_]));
    std::size_t compared = 0;
    std::size_t i = 0;
    for (; i + 64 <= lastStart + 1; i += 64) {
      const __m512i first = _mm512_loadu_si512(bytes + i + rare1_);
      const __m512i second = _mm512_loadu_si512(bytes + i + rare2_);
      uint64_t candidates = _mm512_cmpeq_epi8_mask(_mm512_or_si512(first, mask1), value1) &
                            _mm512_cmpeq_epi8_mask(_mm512_or_si512(second, mask2), value2);
      while (candidates != 0) {
        const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(candidates));
        if (matchesAt(bytes + at, compared)) return at;
        candidates &= candidates - 1;
      }
      if (compared > count) return findFolded(bytes, count, i + 64);
    }
    for (; i <= lastStart; ++i) {
      if (matchesAt(bytes + i, compared)) return i;
    }
    return std::nullopt;
  }
#endif

  bool foldCase_;
  std::vector<uint8_t> masks_;
  std::vector<uint8_t> values_;
  std::string folded_;     // the pattern as it stands in a buffer folded by foldAll
  std::size_t rare1_ = 0;  // the places of the two bytes looked for first
  std::size_t rare2_ = 0;
};

// One block of places as read from the file: the bytes of the matches that start at its places.
struct Block {
  std::size_t got = 0;  // the bytes read
  bool readable = true;
  std::vector<uint8_t> bytes;
};

// The blocks that a scan of the places [first, last] looks at, in order: every block, or, when
// the pattern has no zero byte, only those that hold data of the file (a place in a hole holds a
// zero byte, so no match starts there).
class BlockPlan {
 public:
  BlockPlan(platform::BinaryFile& file, int64_t first, int64_t last, int64_t length, bool skipHoles)
      : file_(file), next_(first), last_(last), length_(length), skipHoles_(skipHoles), knownData_(first) {}

  // The first place of the next block, or nothing after the last.
  std::optional<int64_t> next() {
    if (next_ > last_) return std::nullopt;
    if (skipHoles_ && next_ >= knownData_) {
      const auto run = dataRunFrom(next_);
      if (!run) return std::nullopt;  // only a hole follows
      knownData_ = run->end;
      // The blocks wholly before the run hold no match.
      next_ += std::max<int64_t>(0, run->first - next_) / kBlockPlaces * kBlockPlaces;
      if (next_ > last_) return std::nullopt;
    }
    const int64_t block = next_;
    next_ += kBlockPlaces;
    return block;
  }

  // Reads the block at `position` into `block`; a block that cannot be read is marked so.
  void readInto(int64_t position, Block& block) const {
    const int64_t blockLast = std::min(last_, position + kBlockPlaces - 1);
    const auto want = static_cast<std::size_t>(blockLast - position + length_);
    block.got = 0;
    block.readable = true;
    try {
      block.got = file_.readAtShared(position, std::span(block.bytes.data(), want));
    } catch (const platform::RunError&) {
      block.readable = false;
    }
  }

 private:
  // The run of data from `position` on; when the host cannot say, all the rest counts as data.
  std::optional<platform::BinaryFile::DataRun> dataRunFrom(int64_t position) {
    try {
      return file_.dataRunFrom(position);
    } catch (const platform::RunError&) {
      return platform::BinaryFile::DataRun{position, std::numeric_limits<int64_t>::max()};
    }
  }

  platform::BinaryFile& file_;
  int64_t next_;
  const int64_t last_;
  const int64_t length_;
  const bool skipHoles_;
  int64_t knownData_;  // the places before it lie in blocks looked at or in data the host reported
};

// The first match in a batch of blocks, and the blocks it looked at (those up to the match).
struct BatchResult {
  std::vector<int64_t> positions;
  std::optional<int64_t> match;
};

// A scan of the blocks of a plan by several threads, a batch of consecutive blocks each at a time
// (each thread reads its blocks into its own buffer, so the copying of the file's bytes is split
// over the cores too). The thread that asks takes the results in the plan's order; the batches
// after one with a match are not begun. Stopped and joined when it goes out of scope.
class ParallelScan {
 public:
  ParallelScan(BlockPlan& plan, const Matcher& matcher, unsigned threads) : plan_(plan), matcher_(matcher) {
    // The threads take no signals (they inherit the mask): those stay with the program's thread.
    sigset_t all{};
    sigset_t previous{};
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
      for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for; none at all is told by started().
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ParallelScan(const ParallelScan&) = delete;
  ParallelScan& operator=(const ParallelScan&) = delete;
  ~ParallelScan() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  bool started() const { return !workers_.empty(); }

  // The next batch in the plan's order, or nothing after the last. A failure of a thread (out
  // of memory) is raised here.
  std::optional<BatchResult> take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (!results_.empty() && results_.front()) || failure_ || planDone_; });
    if (failure_) std::rethrow_exception(failure_);
    if (results_.empty() || !results_.front()) {
      // The plan is done; wait for the batches still being scanned.
      changed_.wait(lock, [this] { return results_.empty() || results_.front() || failure_; });
      if (failure_) std::rethrow_exception(failure_);
      if (results_.empty()) return std::nullopt;
    }
    BatchResult result = std::move(*results_.front());
    results_.pop_front();
    ++firstResult_;
    changed_.notify_all();
    return result;
  }

 private:
  static constexpr std::size_t kBatchBlocks = 64;
  // The batches begun ahead of the oldest one not yet taken.
  static constexpr std::size_t kBatchesAhead = 128;

  void work() {
    try {
      Block block;
      block.bytes.resize(static_cast<std::size_t>(kBlockPlaces) + matcher_.size());
      for (;;) {
        std::vector<int64_t> positions;
        uint64_t index = 0;
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [this] { return stop_ || planDone_ || results_.size() < kBatchesAhead; });
          if (stop_ || planDone_) return;
          while (positions.size() < kBatchBlocks) {
            const auto position = plan_.next();
            if (!position) break;
            positions.push_back(*position);
          }
          if (positions.empty()) {
            planDone_ = true;
            changed_.notify_all();
            return;
          }
          index = firstResult_ + results_.size();
          results_.emplace_back();
        }
        BatchResult result;
        for (const int64_t position : positions) {
          result.positions.push_back(position);
          plan_.readInto(position, block);
          if (!block.readable) continue;  // an unreadable block holds no match
          if (const auto at = matcher_.find(block.bytes.data(), block.got)) {
            result.match = position + static_cast<int64_t>(*at);
            break;
          }
        }
        const std::lock_guard lock(mutex_);
        if (result.match) planDone_ = true;  // no later batch is needed
        results_[index - firstResult_] = std::move(result);
        changed_.notify_all();
      }
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      changed_.notify_all();
    }
  }

  BlockPlan& plan_;  // its next() only under mutex_
  const Matcher& matcher_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::optional<BatchResult>> results_;  // from the batch numbered firstResult_ on
  uint64_t firstResult_ = 0;
  bool planDone_ = false;  // no batch is begun any more: the plan is done or a match was found
  bool stop_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

class Scanner {
 public:
  Scanner(platform::BinaryFile& file, const SearchPattern& pattern, const std::function<void(int64_t)>& progress)
      : file_(file),
        progress_(progress),
        matcher_(pattern),
        skipHoles_(pattern.bytes.find('\0') == std::string::npos) {}

  // The first place in [first, last] where the pattern starts; the bytes of a match at `last`
  // run up to last + length(pattern) - 1. The places are looked at in blocks from `first` on.
  std::optional<int64_t> scan(int64_t first, int64_t last) {
    BlockPlan plan(file_, first, last, static_cast<int64_t>(matcher_.size()), skipHoles_);
    nextReport_ = first;
    if (last - first >= kParallelPlaces) {
      const unsigned threads = std::min(std::max(std::thread::hardware_concurrency(), 1u), kThreads);
      ParallelScan parallel(plan, matcher_, threads);
      if (parallel.started()) {
        while (auto batch = parallel.take()) {
          for (const int64_t position : batch->positions) report(position);
          if (batch->match) return batch->match;
        }
        return std::nullopt;
      }
    }
    Block block;
    block.bytes.resize(static_cast<std::size_t>(kBlockPlaces) + matcher_.size());
    while (const auto position = plan.next()) {
      report(*position);
      plan.readInto(*position, block);
      if (!block.readable) continue;  // an unreadable block holds no match
      if (const auto at = matcher_.find(block.bytes.data(), block.got)) return *position + static_cast<int64_t>(*at);
    }
    return std::nullopt;
  }

 private:
  // Splitting the scan over threads pays from this many places on.
  static constexpr int64_t kParallelPlaces = kBlockPlaces * 32;
  static constexpr unsigned kThreads = 4;

  // Tells the progress when the block at `position` is the first of a new mebibyte.
  void report(int64_t position) {
    if (progress_ && position >= nextReport_) {
      progress_(position);
      nextReport_ = position + kReportPlaces;
    }
  }

  platform::BinaryFile& file_;
  const std::function<void(int64_t)>& progress_;
  Matcher matcher_;
  bool skipHoles_;
  int64_t nextReport_ = 0;
};

}  // namespace

std::vector<int> scanWidths() {
  std::vector<int> widths;
#ifdef HEXCRAFT_SEARCH_LANES
  widths.push_back(static_cast<int>(Lanes::kWidth));
#endif
#if defined(__x86_64__) && !defined(__AVX2__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) widths.push_back(32);
  if (__builtin_cpu_supports("avx512bw")) widths.push_back(64);
#endif
  return widths;
}

std::optional<std::size_t> scanBytes(const SearchPattern& pattern, uint8_t* bytes, std::size_t count, int width) {
  if (pattern.bytes.empty()) return std::nullopt;
  return Matcher(pattern).findWith(bytes, count, width);
}

SearchPattern searchPatternOf(std::string_view answer) {
  SearchPattern text{std::string(answer), true};
  if (answer.size() < 2 || answer[0] != '&' || (answer[1] != 'H' && answer[1] != 'h')) return text;
  std::string bytes;
  std::size_t i = 2;
  for (;;) {
    if (i + 1 >= answer.size()) return text;  // no pair here: "&H", an odd digit or trailing blanks
    const int high = hexDigit(answer[i]);
    const int low = hexDigit(answer[i + 1]);
    if (high < 0 || low < 0) return text;
    bytes.push_back(static_cast<char>(high * 16 + low));
    i += 2;
    if (i == answer.size()) return {bytes, false};
    while (i < answer.size() && answer[i] == ' ') ++i;
  }
}

std::optional<int64_t> findPattern(platform::BinaryFile& file, int64_t fileSize, int64_t pageStart,
                                   const SearchPattern& pattern, const std::function<void(int64_t)>& progress) {
  if (pattern.bytes.empty()) return std::nullopt;
  const auto length = static_cast<int64_t>(pattern.bytes.size());
  const int64_t lastPlace = fileSize - length + 1;
  Scanner scanner(file, pattern, progress);
  if (auto found = scanner.scan(pageStart + length, lastPlace)) return found;
  // The wrap-around looks at the steps from the start up to the one that holds the page start.
  const int64_t lastStep = 1 + kSearchStep * ((std::max<int64_t>(pageStart, 1) - 1) / kSearchStep);
  return scanner.scan(1, std::min(lastStep + kSearchStep, lastPlace));
}

std::optional<int64_t> findText(platform::BinaryFile& file, int64_t fileSize, int64_t pageStart, std::string_view text,
                                const std::function<void(int64_t)>& progress) {
  return findPattern(file, fileSize, pageStart, SearchPattern{std::string(text), true}, progress);
}

}  // namespace hexcraft
