#include "backends/gtk/page_body_stream.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace quillet {
namespace {

struct Body {
  std::string part;  // made and not read yet from `at` on
  std::size_t at = 0;
  PageBodyMore more;
};

struct BodyStream {
  GInputStream parent;
  Body* body;
};

struct BodyStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(BodyStream, body_stream, G_TYPE_INPUT_STREAM)

Body& body_of(GInputStream* stream) {
  return *reinterpret_cast<BodyStream*>(stream)->body;
}

gssize read_body(GInputStream* stream, void* buffer, gsize count, GError** error) {
  Body& body = body_of(stream);
  while (body.at == body.part.size() && body.more) {
    body.part.clear();
    body.at = 0;
    auto more = body.more(body.part);
    if (!more) {
      body.more = nullptr;
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, more.error().c_str());
      return -1;
    }
    if (!*more) {
      body.more = nullptr;
    }
  }
  const std::size_t count_here = std::min({count, kPageBodyReadBytes, body.part.size() - body.at});
  std::memcpy(buffer, body.part.data() + body.at, count_here);
  body.at += count_here;
  return static_cast<gssize>(count_here);
}

gssize read_fn(GInputStream* stream, void* buffer, gsize count, GCancellable* /*cancellable*/,
               GError** error) {
  return read_body(stream, buffer, count, error);
}

// On the caller's thread, the main one; the task answers on the loop's next turn.
void read_async(GInputStream* stream, void* buffer, gsize count, int priority,
                GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  g_task_set_priority(task, priority);
  GError* error = nullptr;
  const gssize got = read_body(stream, buffer, count, &error);
  if (got < 0) {
    g_task_return_error(task, error);
  } else {
    g_task_return_int(task, got);
  }
  g_object_unref(task);
}

gssize read_finish(GInputStream* /*stream*/, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

// What is left of the body goes with the stream's end, the open file behind it included.
gboolean close_fn(GInputStream* stream, GCancellable* /*cancellable*/, GError** /*error*/) {
  Body& body = body_of(stream);
  body.more = nullptr;
  std::string().swap(body.part);
  return TRUE;
}

void close_async(GInputStream* stream, int priority, GCancellable* cancellable,
                 GAsyncReadyCallback callback, gpointer user_data) {
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  g_task_set_priority(task, priority);
  g_task_return_boolean(task, close_fn(stream, cancellable, nullptr));
  g_object_unref(task);
}

gboolean close_finish(GInputStream* /*stream*/, GAsyncResult* result, GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

void finalize(GObject* object) {
  delete reinterpret_cast<BodyStream*>(object)->body;
  G_OBJECT_CLASS(body_stream_parent_class)->finalize(object);
}

void body_stream_class_init(BodyStreamClass* type) {
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(type);
  stream->read_fn = read_fn;
  stream->read_async = read_async;
  stream->read_finish = read_finish;
  stream->close_fn = close_fn;
  stream->close_async = close_async;
  stream->close_finish = close_finish;
  G_OBJECT_CLASS(type)->finalize = finalize;
}

void body_stream_init(BodyStream* stream) {
  stream->body = new Body;
}

}  // namespace

GInputStream* page_body_stream(std::string body, PageBodyMore more) {
  auto* stream = static_cast<BodyStream*>(g_object_new(body_stream_get_type(), nullptr));
  stream->body->part = std::move(body);
  stream->body->more = std::move(more);
  return G_INPUT_STREAM(stream);
}

}  // namespace quillet
