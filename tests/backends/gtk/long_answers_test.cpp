// The long answers whose rest the page asks for by name: the rest while there is more, the end
// once, and nothing for a name that is unknown, cut off or forgotten.
#include "backends/gtk/long_answers.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quillet {
namespace {

// The callback appends "]" and returns false, so a body made from "[1" reads out as "[1]" in the
// tests below.
std::shared_ptr<PageBody> body_of(std::string text) {
  return std::make_shared<PageBody>(std::move(text), [](std::string& out) -> Result<bool> {
    out += "]";
    return false;
  });
}

std::string read_out(PageBody& body) {
  std::string read;
  char buffer[64];
  // Reads until read returns zero or a negative value.
  for (gssize got = 0; (got = body.read(buffer, sizeof buffer, nullptr)) > 0;) {
    read.append(buffer, static_cast<std::size_t>(got));
  }
  return read;
}

TEST(LongAnswers, GivesTheRestThenTheEndOnceThenNothing) {
  LongAnswers answers;
  auto body = body_of("[1");
  const std::string name = answers.keep(body);
  LongAnswers::Rest rest = answers.rest(name);
  ASSERT_EQ(rest.kind, LongAnswers::RestKind::More);
  EXPECT_EQ(rest.body, body);
  EXPECT_EQ(read_out(*rest.body), "[1]");
  // The call after the last read reports Ended once; after that the entry is dropped, so the next
  // call gives Gone and size() is 0.
  EXPECT_EQ(answers.rest(name).kind, LongAnswers::RestKind::Ended);
  EXPECT_EQ(answers.rest(name).kind, LongAnswers::RestKind::Gone);
  EXPECT_EQ(answers.size(), 0U);
}

TEST(LongAnswers, KnowsEachAnswerByItsOwnName) {
  LongAnswers answers;
  const std::string first = answers.keep(body_of("[1"));
  const std::string second = answers.keep(body_of("[2"));
  EXPECT_NE(first, second);
  // Reading the second answer first shows that the names are not simply served in order.
  EXPECT_EQ(read_out(*answers.rest(second).body), "[2]");
  EXPECT_EQ(read_out(*answers.rest(first).body), "[1]");
}

TEST(LongAnswers, GivesNothingForAnUnknownCutOffOrForgottenAnswer) {
  LongAnswers answers;
  const std::string name = answers.keep(body_of("[1"));
  // None of these strings is accepted as a name, whether empty, padded, signed or with extra
  // characters.
  for (const std::string unknown : {"", "0", "2", "x1", "1x", " 1", "-1", "18446744073709551617"}) {
    EXPECT_EQ(answers.rest(unknown).kind, LongAnswers::RestKind::Gone) << unknown;
  }
  auto cut = body_of("[2");
  const std::string cut_name = answers.keep(cut);
  // A body that was let go gives Gone even though its name was kept.
  cut->let_go();
  EXPECT_EQ(answers.rest(cut_name).kind, LongAnswers::RestKind::Gone);
  answers.forget_all();
  EXPECT_EQ(answers.rest(name).kind, LongAnswers::RestKind::Gone);
}

}  // namespace
}  // namespace quillet
