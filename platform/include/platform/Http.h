#pragma once
// HTTP GET on a worker thread. The game thread polls it once per frame: for a text, until it is
// done; for a file, taking the body in chunks as they arrive.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tb {

class HttpGet {
 public:
  enum class State {
    Waiting,    ///< no response headers yet
    Receiving,  ///< headers in (status 2xx), body arriving
    Done,       ///< the whole body arrived (it may still be buffered for Read)
    Failed,     ///< connection, HTTP status (4xx/5xx), protocol or length error; see Error()
  };
  static const char* ToString(State state);

  struct Options {
    /// Body bytes held before the worker waits for the reader; 0 keeps everything (text GETs).
    std::size_t bufferLimit = 0;
    long connectTimeoutSeconds = 10;
    /// A transfer that moves no byte for this long fails.
    long stallTimeoutSeconds = 30;
  };

  /// Starts GET `url` at once (http and https only; redirects followed).
  explicit HttpGet(std::string url);
  HttpGet(std::string url, Options options);
  /// Aborts a transfer still running and waits for the worker.
  ~HttpGet();
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;

  State GetState() const;
  bool HeadersReceived() const;  ///< Receiving or Done
  bool Finished() const;         ///< Done or Failed
  long Status() const;           ///< HTTP status once the headers are in, else 0
  /// Content length from the headers, -1 when the server sent none.
  std::int64_t ContentLength() const;
  /// Body bytes received so far by the worker.
  std::uint64_t BytesReceived() const;

  /// Moves up to `out.size()` buffered body bytes into `out`; returns how many.
  std::size_t Read(std::span<std::uint8_t> out);
  /// Done and every body byte has been read.
  bool AtEnd() const;
  /// Everything buffered, as text (for text GETs once Done).
  std::string TakeText();
  /// What went wrong, once Failed.
  std::string Error() const;
  const std::string& Url() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tb
