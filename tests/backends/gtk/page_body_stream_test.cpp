// The stream WebKit reads a page answer's body from: short reads, a long body made only as the
// reads reach it, a failure of its rest as the stream's error, and a long body carried by one
// stream after another, each over a share of it.
#include "backends/gtk/page_body_stream.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quillet {
namespace {

struct Read {
  std::string bytes;
  std::vector<gssize> sizes;
  std::string error;
};

// Reads to the end (or the first error) with reads of `ask` bytes, as WebKit does, either
// directly or through the asynchronous reads on this thread's default loop.
Read read_all(GInputStream* stream, gsize ask, bool async) {
  Read read;
  std::vector<char> buffer(ask);
  for (;;) {
    GError* error = nullptr;
    gssize got = 0;
    if (async) {
      GAsyncResult* result = nullptr;
      g_input_stream_read_async(
          stream, buffer.data(), ask, G_PRIORITY_DEFAULT, nullptr,
          [](GObject*, GAsyncResult* done, gpointer out) {
            *static_cast<GAsyncResult**>(out) = G_ASYNC_RESULT(g_object_ref(done));
          },
          &result);
      while (result == nullptr) {
        g_main_context_iteration(nullptr, TRUE);
      }
      got = g_input_stream_read_finish(stream, result, &error);
      g_object_unref(result);
    } else {
      got = g_input_stream_read(stream, buffer.data(), ask, nullptr, &error);
    }
    if (got < 0) {
      read.error = error->message;
      g_error_free(error);
      return read;
    }
    if (got == 0) {
      return read;
    }
    read.sizes.push_back(got);
    read.bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

TEST(PageBodyStream, GivesAWholeBodyInReadsBelowTheMessageLimit) {
  const std::string body(3 * kPageBodyReadBytes + 17, 'x');
  for (const bool async : {false, true}) {
    GInputStream* stream = page_body_stream(body, {});
    const Read read = read_all(stream, 64 * 1024, async);
    g_object_unref(stream);
    EXPECT_EQ(read.bytes, body);
    EXPECT_EQ(read.error, "");
    for (const gssize size : read.sizes) {
      EXPECT_LE(static_cast<std::size_t>(size), kPageBodyReadBytes);
    }
  }
}

TEST(PageBodyStream, MakesTheRestOnlyAsTheReadsReachIt) {
  for (const bool async : {false, true}) {
    int made = 0;
    PageBodyMore more = [&made](std::string& out) -> Result<bool> {
      ++made;
      out.append(made == 2 ? std::string() : std::string(5000, static_cast<char>('a' + made)));
      return made < 4;
    };
    GInputStream* stream = page_body_stream("[", more);
    EXPECT_EQ(made, 0);
    char first = 0;
    ASSERT_EQ(g_input_stream_read(stream, &first, 1, nullptr, nullptr), 1);
    EXPECT_EQ(first, '[');
    EXPECT_EQ(made, 0);
    const Read read = read_all(stream, 64 * 1024, async);
    g_object_unref(stream);
    // An empty part is passed over, not taken for the end.
    EXPECT_EQ(read.bytes, std::string(5000, 'b') + std::string(5000, 'd') + std::string(5000, 'e'));
    EXPECT_EQ(made, 4);
    EXPECT_EQ(read.error, "");
  }
}

TEST(PageBodyStream, FailsTheReadWhenTheRestCannotBeMade) {
  for (const bool async : {false, true}) {
    int made = 0;
    GInputStream* stream = page_body_stream("[1", [&made](std::string& out) -> Result<bool> {
      if (++made > 1) {
        return failure(std::string("the file was written to while it was read"));
      }
      out += ",2";
      return true;
    });
    const Read read = read_all(stream, 64, async);
    EXPECT_EQ(read.bytes, "[1,2");
    EXPECT_EQ(read.error, "the file was written to while it was read");
    // Nothing more is made after the failure.
    char more = 0;
    EXPECT_EQ(g_input_stream_read(stream, &more, 1, nullptr, nullptr), 0);
    EXPECT_EQ(made, 2);
    g_object_unref(stream);
  }
}

TEST(PageBodyStream, ClosingLetsGoOfTheRest) {
  auto held = std::make_shared<int>(0);
  GInputStream* stream = page_body_stream("[", [held](std::string& out) -> Result<bool> {
    out += "]";
    return false;
  });
  EXPECT_EQ(held.use_count(), 2);
  ASSERT_TRUE(g_input_stream_close(stream, nullptr, nullptr));
  EXPECT_EQ(held.use_count(), 1);
  g_object_unref(stream);
}

// A body of parts "0123456789" … made as they are reached, `parts` of them.
std::shared_ptr<PageBody> counted_body(int parts, int* made) {
  return std::make_shared<PageBody>("[", [parts, made](std::string& out) -> Result<bool> {
    out += "0123456789";
    return ++*made < parts;
  });
}

TEST(PageBodyStream, CarriesALongBodyInSharesEachStreamGoingOnWhereTheLastStopped) {
  for (const bool async : {false, true}) {
    int made = 0;
    auto body = counted_body(3, &made);
    std::string read;
    std::vector<std::size_t> lengths;
    while (!body->ended()) {
      GInputStream* stream = page_body_stream(body, 7);
      const Read share = read_all(stream, 4, async);
      ASSERT_TRUE(g_input_stream_close(stream, nullptr, nullptr));
      g_object_unref(stream);
      ASSERT_EQ(share.error, "");
      read += share.bytes;
      lengths.push_back(share.bytes.size());
    }
    EXPECT_EQ(read, "[012345678901234567890123456789");
    EXPECT_EQ(lengths, (std::vector<std::size_t>{7, 7, 7, 7, 3}));
    EXPECT_EQ(made, 3);
    EXPECT_FALSE(body->cut_off());
  }
}

TEST(PageBodyStream, AStreamClosedBeforeTheEndOfItsShareCutsTheBodyOff) {
  int made = 0;
  auto body = counted_body(100, &made);
  GInputStream* stream = page_body_stream(body, 50);
  char some[5];
  ASSERT_EQ(g_input_stream_read(stream, some, sizeof some, nullptr, nullptr), 1);
  ASSERT_EQ(g_input_stream_read(stream, some, sizeof some, nullptr, nullptr), 5);
  ASSERT_TRUE(g_input_stream_close(stream, nullptr, nullptr));
  g_object_unref(stream);
  EXPECT_TRUE(body->cut_off());
  EXPECT_TRUE(body->ended());
  // Nothing more is made for a stream after it.
  GInputStream* next = page_body_stream(body, 50);
  EXPECT_EQ(read_all(next, 64, false).bytes, "");
  g_object_unref(next);
  EXPECT_EQ(made, 1);
}

TEST(PageBodyStream, AFailedRestCutsTheBodyOff) {
  auto body = std::make_shared<PageBody>(
      "[", [](std::string&) -> Result<bool> { return failure(std::string("gone")); });
  GInputStream* stream = page_body_stream(body, 50);
  EXPECT_EQ(read_all(stream, 64, false).error, "gone");
  g_object_unref(stream);
  EXPECT_TRUE(body->cut_off());
}

}  // namespace
}  // namespace quillet
