/*
 * Tests snippet ids and timestamps. An id is the clock's whole milliseconds since the Unix epoch,
 * negatives counted as zero, then a hyphen and a four-digit number drawn from a per-thread
 * generator. The tests also check how uniform_below rejects the top words that would bias the
 * remainder, and the spread of the seeded SnippetIdRandom. They cover now_unix_seconds on the same
 * fake clock, and check that cloned snippet lists compare equal but do not share storage.
 */
#include "data/snippet.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "data/snippet_id_random.hpp"
#include "fakes/fake_clock.hpp"

namespace quillet {
namespace {

constexpr std::int64_t kNanosPerMilli = 1'000'000;

struct IdFormatCase {
  std::uint64_t millis;
  unsigned number;
  std::string expected;
};
void PrintTo(const IdFormatCase& c, std::ostream* os) {
  *os << c.millis << " " << c.number;
}

class SnippetIdFormat : public ::testing::TestWithParam<IdFormatCase> {};

// The milliseconds are written unpadded, as in "0-0123"; only the number is padded to four digits.
TEST_P(SnippetIdFormat, PadsTheNumberToFourDigits) {
  EXPECT_EQ(format_snippet_id(GetParam().millis, GetParam().number), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Numbers, SnippetIdFormat,
                         ::testing::Values(IdFormatCase{1782265889123, 42, "1782265889123-0042"},
                                           IdFormatCase{1782265889123, 0, "1782265889123-0000"},
                                           IdFormatCase{1782265889123, 7, "1782265889123-0007"},
                                           IdFormatCase{1782265889123, 9999, "1782265889123-9999"},
                                           IdFormatCase{0, 123, "0-0123"}));

TEST(NewSnippetId, IsTheClocksWholeMillisecondsAndFourDigits) {
  // 999'999 ns past the millisecond: the fraction is dropped, not rounded.
  FakeClock clock(FakeClock::at_unix_nanos(1'782'265'889'123'999'999));
  // The clock's nanoseconds, divided by 1'000'000, give 1782265889123 for every one of the 200
  // ids.
  const std::regex form("1782265889123-[0-9]{4}");
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_snippet_id(clock);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
  }
}

TEST(NewSnippetId, BeforeSeventyCountsAsMillisecondZero) {
  // Five milliseconds before the epoch gives millisecond 0, not a negative number.
  FakeClock clock(FakeClock::at_unix_nanos(-5 * kNanosPerMilli));
  EXPECT_TRUE(std::regex_match(new_snippet_id(clock), std::regex("0-[0-9]{4}")));
}

TEST(NewSnippetId, IdsOfOneMillisecondDifferOnlyAfterTheHyphen) {
  FakeClock clock(FakeClock::at_unix_nanos(1'700'000'000'000 * kNanosPerMilli));
  std::set<std::string> suffixes;
  for (int i = 0; i < 50; ++i) {
    const std::string id = new_snippet_id(clock);
    // The first 14 characters are the 13 digits of the milliseconds and the hyphen.
    ASSERT_EQ(id.substr(0, 14), "1700000000000-");
    suffixes.insert(id.substr(14));
  }
  // 50 draws from 10000 values: all equal only if the generator is stuck.
  EXPECT_GT(suffixes.size(), 1u);
}

TEST(NewSnippetId, ThreadsDrawFromTheirOwnGenerators) {
  FakeClock clock(FakeClock::at_unix_nanos(1'700'000'000'000 * kNanosPerMilli));
  auto draws_on_new_thread = [&] {
    std::string joined;
    std::thread([&] {
      for (int i = 0; i < 8; ++i) {
        // Eight suffixes are joined per thread, and each call runs on a new thread.
        joined += new_snippet_id(clock).substr(14);
      }
    }).join();
    return joined;
  };
  // Same clock, same count of draws: equal sequences would mean a shared or constant seed.
  EXPECT_NE(draws_on_new_thread(), draws_on_new_thread());
}

// Feeds uniform_below chosen words.
class ScriptedWords {
 public:
  explicit ScriptedWords(std::vector<std::uint64_t> words) : words_(std::move(words)) {}
  // at() throws if uniform_below asks for more words than were scripted, so the test also bounds
  // the number of draws.
  std::uint64_t operator()() { return words_.at(next_++); }
  std::size_t used() const { return next_; }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t next_ = 0;
};

TEST(UniformBelow, RedrawsWordsFromTheIncompleteTopRange) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // 2^64 = 1844674407370955 * 10000 + 1616: the top 1616 words would favour 0 to 1615.
  ScriptedWords words({kMax, kMax - 1615, kMax - 1616});
  // Words from 2^64 - 1616 up are rejected; kMax - 1615 is the lowest of them. kMax - 1616 equals
  // 2^64 - 1617, and since 2^64 leaves 1616 modulo 10000, it gives (1616 - 1617) modulo 10000 =
  // 9999 on the third word.
  EXPECT_EQ(uniform_below(words, kSnippetIdNumbers), 9999u);
  EXPECT_EQ(words.used(), 3u);
}

TEST(UniformBelow, TakesEveryWordBelowTheTopRange) {
  ScriptedWords words({0, 10'000, 12'345});
  // Accepted words are taken modulo the range: 0 gives 0, 10'000 gives 0, and 12'345 gives 2345.
  EXPECT_EQ(uniform_below(words, kSnippetIdNumbers), 0u);
  EXPECT_EQ(uniform_below(words, kSnippetIdNumbers), 0u);
  EXPECT_EQ(uniform_below(words, kSnippetIdNumbers), 2345u);
}

TEST(SnippetIdRandom, SpreadsEvenlyOverAllNumbers) {
  SnippetIdRandom random(20260624);
  constexpr int kBuckets = 100;
  constexpr int kDraws = 1'000'000;
  std::array<int, kBuckets> counts{};
  unsigned lowest = kSnippetIdNumbers;
  unsigned highest = 0;
  for (int i = 0; i < kDraws; ++i) {
    const unsigned number = uniform_below(random, kSnippetIdNumbers);
    ASSERT_LT(number, kSnippetIdNumbers);
    lowest = std::min(lowest, number);
    highest = std::max(highest, number);
    // Each bucket covers 100 numbers, so 4321 counts in bucket 43, and each bucket expects 10'000
    // draws.
    ++counts[number / (kSnippetIdNumbers / kBuckets)];
  }
  EXPECT_EQ(lowest, 0u);
  EXPECT_EQ(highest, 9999u);
  // Chi-square with 99 degrees of freedom: 99 on average, above 150 in fewer than 1 in 10000
  // runs of a uniform generator. The seed is fixed, so the figure is reproducible.
  const double expected = static_cast<double>(kDraws) / kBuckets;
  double chi_square = 0;
  for (int count : counts) {
    chi_square += (count - expected) * (count - expected) / expected;
  }
  EXPECT_LT(chi_square, 150.0);
}

struct SecondsCase {
  std::int64_t unix_nanos;
  std::string expected;
};
void PrintTo(const SecondsCase& c, std::ostream* os) {
  *os << c.unix_nanos << " ns";
}

class NowUnixSeconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(NowUnixSeconds, DropsTheFractionAndNeverGoesBelowZero) {
  FakeClock clock(FakeClock::at_unix_nanos(GetParam().unix_nanos));
  EXPECT_EQ(now_unix_seconds(clock), GetParam().expected);
}

// 1'782'265'889'999'999'999 ns truncates to 1782265889 seconds, and any negative instant gives
// "0".
INSTANTIATE_TEST_SUITE_P(Instants, NowUnixSeconds,
                         ::testing::Values(SecondsCase{1'782'265'889'999'999'999, "1782265889"},
                                           SecondsCase{1'000'000'000, "1"}, SecondsCase{0, "0"},
                                           SecondsCase{-1, "0"},
                                           SecondsCase{-86'400'000'000'000, "0"}));

TEST(CloneSnippetList, CopiesEveryFieldInOrderIndependently) {
  SnippetList original{{"1-0001", "sig", "<p>a</p>", "mail", "10", "11"},
                       {"2-0002", "addr", "street", "", "12", "13"}};
  SnippetList copy = clone_snippet_list(original);
  ASSERT_EQ(copy, original);
  // Changing the copy must leave the original untouched.
  copy[0].content = "changed";
  EXPECT_EQ(original[0].content, "<p>a</p>");
  EXPECT_EQ(clone_snippet(original[1]), original[1]);
}

}  // namespace
}  // namespace quillet
