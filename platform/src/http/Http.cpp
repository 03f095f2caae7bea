/*
 * Downloads one URL with libcurl on a worker thread while another thread collects the body as it
 * arrives. The constructor starts the worker, whose Run blocks in curl_easy_perform; the curl
 * callbacks record the headers and fill a byte buffer, and Run then settles the state as Done or
 * Failed. Read and TakeText empty that buffer under the same mutex and wake a worker held back by
 * the buffer limit. Destruction sets a cancel flag that the callbacks check, then joins the worker
 * before freeing the curl handle.
 */
#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tb {

namespace {
std::once_flag g_curlInit;
}

const char* HttpGet::ToString(State state) {
  switch (state) {
    case State::Waiting: return "Waiting";
    case State::Receiving: return "Receiving";
    case State::Done: return "Done";
    case State::Failed: return "Failed";
  }
  return "Unknown";
}

struct HttpGet::Impl {
  std::string url;
  Options options;
  mutable std::mutex mutex;
  std::condition_variable space;
  std::deque<std::uint8_t> buffer;
  State state = State::Waiting;
  long status = 0;
  std::int64_t contentLength = -1;
  // Total taken from the network; Read does not lower it, so Run can compare it with
  // contentLength.
  std::uint64_t received = 0;
  std::string error;
  bool cancel = false;
  CURL* curl = nullptr;
  std::thread worker;

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    size_t n = size * count;
    // curl hands over one header line per call; the empty line ends a header block, and only then
    // are the status and length complete.
    bool blank = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
    if (!blank) return n;
    long code = 0;
    curl_easy_getinfo(self->curl, CURLINFO_RESPONSE_CODE, &code);
    // Interim and redirect answers are followed by the real one.
    if (code < 200 || (code >= 300 && code < 400)) return n;
    curl_off_t length = -1;
    curl_easy_getinfo(self->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::lock_guard lock(self->mutex);
    self->status = code;
    self->contentLength = length >= 0 ? static_cast<std::int64_t>(length) : -1;
    if (code < 300 && self->state == State::Waiting) self->state = State::Receiving;
    return n;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    size_t n = size * count;
    std::unique_lock lock(self->mutex);
    if (self->options.bufferLimit > 0) {
      // The limit is tested before the chunk is added, so the buffer can overshoot by one chunk:
      // with a limit of 1000 and 999 bytes held, a 500-byte chunk still goes in, making 1499. The
      // wait releases the mutex, which lets Read drain the buffer.
      self->space.wait(lock, [self] { return self->cancel || self->buffer.size() < self->options.bufferLimit; });
    }
    if (self->cancel) return 0;  // aborts the transfer
    self->buffer.insert(self->buffer.end(), data, data + n);
    self->received += n;
    return n;
  }

  // Covers cancelling while no body arrives, when OnBody is not called; a nonzero result makes
  // curl abort.
  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<Impl*>(user);
    std::lock_guard lock(self->mutex);
    return self->cancel ? 1 : 0;
  }

  void Run() {
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    // Together with the next option: under 1 byte per second for stallTimeoutSeconds fails the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);

    std::lock_guard lock(mutex);
    // The first matching failure sets the error. With 1000 bytes announced and 600 received the
    // state is Failed; a length of -1 skips that check. Bytes already buffered stay readable after
    // a failure.
    if (rc != CURLE_OK) {
      state = State::Failed;
      error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc));
    } else if (code < 200 || code >= 300) {
      state = State::Failed;
      error = "HTTP status " + std::to_string(code);
    } else if (contentLength >= 0 && received != static_cast<std::uint64_t>(contentLength)) {
      // A body that stops short of its announced length is a broken download, not a small file.
      state = State::Failed;
      error = "body ended after " + std::to_string(received) + " of " + std::to_string(contentLength) + " bytes";
    } else {
      status = code;
      state = State::Done;
    }
    space.notify_all();
  }
};

HttpGet::HttpGet(std::string url) : HttpGet(std::move(url), Options{}) {}

HttpGet::HttpGet(std::string url, Options options) : impl_(std::make_shared<Impl>()) {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->url = std::move(url);
  impl_->options = options;
  impl_->curl = curl_easy_init();
  if (!impl_->curl) {
    impl_->state = State::Failed;
    impl_->error = "curl_easy_init failed";
    return;
  }
  // The worker borrows a raw pointer, which holds because the destructor joins before impl_ is
  // released. The url, options and handle are set before the thread starts, so it reads them
  // without the lock.
  Impl* impl = impl_.get();
  impl_->worker = std::thread([impl] { impl->Run(); });
}

HttpGet::~HttpGet() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->cancel = true;
  }
  // Wakes a worker waiting in OnBody, which would otherwise block the join forever.
  impl_->space.notify_all();
  if (impl_->worker.joinable()) impl_->worker.join();
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

HttpGet::State HttpGet::GetState() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state;
}

// Turns false again if the transfer fails after its headers came in.
bool HttpGet::HeadersReceived() const {
  State s = GetState();
  return s == State::Receiving || s == State::Done;
}

bool HttpGet::Finished() const {
  State s = GetState();
  return s == State::Done || s == State::Failed;
}

long HttpGet::Status() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->status;
}

std::int64_t HttpGet::ContentLength() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->contentLength;
}

std::uint64_t HttpGet::BytesReceived() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

// A result of 0 may just mean that nothing is buffered yet; AtEnd tells the end of the body.
std::size_t HttpGet::Read(std::span<std::uint8_t> out) {
  std::size_t n = 0;
  {
    std::lock_guard lock(impl_->mutex);
    n = std::min(out.size(), impl_->buffer.size());
    std::copy_n(impl_->buffer.begin(), n, out.begin());
    impl_->buffer.erase(impl_->buffer.begin(), impl_->buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  impl_->space.notify_all();
  return n;
}

// Stays false after a failure, so a reading loop must also watch for Failed.
bool HttpGet::AtEnd() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state == State::Done && impl_->buffer.empty();
}

std::string HttpGet::TakeText() {
  std::string text;
  {
    std::lock_guard lock(impl_->mutex);
    text.assign(impl_->buffer.begin(), impl_->buffer.end());
    impl_->buffer.clear();
  }
  impl_->space.notify_all();
  return text;
}

std::string HttpGet::Error() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->error;
}

const std::string& HttpGet::Url() const { return impl_->url; }

}  // namespace tb
