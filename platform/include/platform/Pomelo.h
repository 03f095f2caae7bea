#pragma once
// Client of the Pomelo game-server protocol over TCP.
//
// Socket work and protocol timers (heartbeats, request timeouts) run on an I/O thread, so the
// link stays alive while the game thread blocks. Every callback is queued and delivered only
// inside Client::Poll on the thread that calls it.
//
// The wire layer (packages and data messages) is a set of pure functions below, shared by the
// client, the fuzz target and the benchmarks.
#include "platform/JsonDocument.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tb::pomelo {

// ---------------------------------------------------------------------------------------------
// Wire layer

/// Package types of the 4-byte package header.
enum class PackageType : std::uint8_t { Handshake = 1, HandshakeAck = 2, Heartbeat = 3, Data = 4, Kick = 5 };

/// Data message kinds (bits 1-3 of the message flag byte).
enum class MessageType : std::uint8_t { Request = 0, Notify = 1, Response = 2, Push = 3 };

/// Result codes of the wire functions.
enum class WireError {
  None,
  BadPackageType,  ///< header type outside 1..5
  BodyTooLong,     ///< declared or given body longer than the cap
  Truncated,       ///< message ends inside its id, route or flag
  BadMessageType,  ///< flag bits 1-3 outside 0..3
  BadId,           ///< id 0 for a request, above 2^31-1, or varint longer than 5 bytes
  RouteTooLong,    ///< route longer than 255 bytes
};
const char* ToString(WireError error);
const char* ToString(PackageType type);
const char* ToString(MessageType type);

/// Largest body the 24-bit length field can carry (bytes, header not counted).
inline constexpr std::size_t kMaxBodyLength = 0xFFFFFF;
/// Deepest nesting of arrays and objects accepted in a server body; deeper ones are malformed
/// (a body of tens of thousands of levels would exhaust the stack of the JSON writer).
inline constexpr int kMaxJsonDepth = 256;

/// Largest request id; ids wrap back to 1 after it.
inline constexpr std::uint32_t kMaxRequestId = 0x7FFFFFFF;

/// One package; `body` points into the buffer given to DecodePackages.
struct PackageView {
  PackageType type = PackageType::Data;
  std::string_view body;
};

/// Outcome of DecodePackages: `consumed` bytes hold whole packages; the rest is an incomplete
/// package to keep for the next read. On an error, `consumed` stops before the bad header.
struct DecodeResult {
  std::size_t consumed = 0;
  WireError error = WireError::None;
};

/// Appends a package header and `body` to `out`. Fails with BodyTooLong above kMaxBodyLength.
WireError AppendPackage(std::string& out, PackageType type, std::string_view body);
/// A whole package as bytes; empty when `body` is too long.
std::string EncodePackage(PackageType type, std::string_view body = {});
/// Splits `data` into the complete packages it holds (appended to `out`), refusing bodies
/// longer than `maxBody` bytes and unknown types. Views in `out` point into `data`.
DecodeResult DecodePackages(std::string_view data, std::vector<PackageView>& out,
                            std::size_t maxBody = kMaxBodyLength);

/// A data message (the body of a type-4 package).
struct WireMessage {
  MessageType type = MessageType::Request;
  std::uint32_t id = 0;            ///< request and response only
  bool compressedRoute = false;    ///< route given as a dictionary code
  std::uint16_t routeCode = 0;     ///< when compressedRoute
  std::string route;               ///< when not compressedRoute (request, notify, push)
  std::string body;                ///< payload bytes, UTF-8 JSON
};

/// Appends the encoded message to `out`; nothing is appended on an error.
WireError AppendMessage(std::string& out, const WireMessage& message);
/// Appends the encoded message with a borrowed route and payload, the client's hot path.
WireError AppendMessage(std::string& out, MessageType type, std::uint32_t id, std::string_view route,
                        std::optional<std::uint16_t> routeCode, std::string_view body);
/// The encoded message; empty on an error.
std::string EncodeMessage(const WireMessage& message);
/// Parses a data message. The payload is whatever follows the header (may be empty).
WireError DecodeMessage(std::string_view data, WireMessage& out);

// ---------------------------------------------------------------------------------------------
// Transport

/// Byte stream under the client. Events for one Open are delivered on one thread, one at a time,
/// until Close or `closed`. Send, Open and Close may be called from any thread.
class Transport {
public:
  using Clock = std::chrono::steady_clock;
  struct Events {
    std::function<void()> connected;                       ///< the stream is up
    std::function<void(std::string_view bytes)> received;  ///< bytes arrived (view valid during the call)
    std::function<void(const std::string& reason)> closed; ///< connect failed or the peer closed; last event
    std::function<void()> tick;                            ///< periodic, for protocol timers
  };
  virtual ~Transport() = default;
  /// Opens a new stream to host:port; a previous one must have been closed.
  virtual void Open(const std::string& host, std::uint16_t port, Events events) = 0;
  /// Writes or queues bytes for the open stream, in call order; dropped when none is open.
  virtual void Send(std::string bytes) = 0;
  /// Closes the stream; no event of it is delivered once Close has been called.
  virtual void Close() = 0;
  /// The clock the protocol timers use.
  virtual Clock::time_point Now() const = 0;
};

/// The TCP transport: asio on an I/O thread owned by the returned object, TCP_NODELAY, name
/// resolution for IPv4 and IPv6, ticks every `tickInterval` (the protocol timers are seconds
/// long; a coarse tick lets the I/O thread sleep, which a hundred clients on one core feel).
std::unique_ptr<Transport> MakeTcpTransport(std::chrono::milliseconds tickInterval = std::chrono::milliseconds(100));

// ---------------------------------------------------------------------------------------------
// Client

/// Connection state; a new client reads Disconnected.
enum class State { Disconnected, Connecting, Connected };
const char* ToString(State state);

/// What response, push and event handlers receive.
struct Message {
  std::string route;     ///< request route for a response, push route, or event name
  tb::JsonDocument body; ///< JSON body, an object ({} when the payload was empty)
  std::string raw;    ///< body text as received (events: the dumped body)
  /// Set by callers that pass a failed request to their response handlers, so that one handler
  /// unwinds both ends of a request; the client itself never sets it.
  bool failed = false;
};

/// Tuning of a client.
struct ClientOptions {
  std::chrono::milliseconds requestTimeout{10000};  ///< pending requests and an unanswered handshake fail after this
  std::size_t maxIncomingBody = 16u << 20;          ///< longer incoming packages close the link
  std::string clientType = "c++";                   ///< handshake sys.type
  std::string clientVersion = "0.1";                ///< handshake sys.version
  std::uint32_t firstRequestId = 1;                 ///< ids run from here to kMaxRequestId, then from 1
};

using MessageHandler = std::function<void(const Message&)>;
/// Told why a request ended without a usable answer (not sent, timed out, malformed answer).
using FailureHandler = std::function<void(const std::string& reason)>;
using LogSink = std::function<void(const std::string& line)>;

/// A Pomelo protocol client. Create, Connect, Handshake in the connect callback, then Request,
/// Notify and listen. Call Poll once per frame: all callbacks run there, on the calling thread.
///
/// Bodies that are not JSON objects, or nested deeper than kMaxJsonDepth, are logged and dropped;
/// a response like that ends its request as a failure.
///
/// Events ("On"): "disconnect" (the link failed or the server closed it) and "error" (a request
/// could not be made or timed out), each with body {"reason": text}; "kick" with the server's
/// {"reason"}; any other name is a push route (a push on one of the event names is dropped, so the
/// server cannot fake the client's own events). A kick is followed by a quiet close. Disconnect()
/// raises no event. Events, pushes and responses of a connection that was closed by
/// Disconnect() are dropped, so a callback may Disconnect and Connect again.
class Client {
public:
  explicit Client(ClientOptions options = {});
  /// A client over a given transport (a ScriptedTransport in unit tests).
  explicit Client(std::unique_ptr<Transport> transport, ClientOptions options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  /// Opens a TCP connection; `onConnected` runs in Poll once it is up. Ignored (with a log
  /// line) unless the state is Disconnected.
  void Connect(const std::string& host, std::uint16_t port, std::function<void()> onConnected);
  /// Sends the handshake with `user` as the user object; `onDone` receives the server's answer
  /// ({"code":200,"sys":{...},"user":...}) once the handshake is acknowledged.
  void Handshake(const tb::Json& user, std::function<void(const tb::Json& handshakeData)> onDone);
  /// Sends a request; `onResponse` receives the response. Failures (not sent, timed out, an
  /// answer that is not a JSON object) go to the "error" event and, in Poll, to `onFailure`, so
  /// the caller can unwind what it set up for the answer. Requests made before the handshake
  /// completes are held and sent after it; requests made by callbacks inside Poll go out
  /// together when Poll returns.
  void Request(const std::string& route, const tb::Json& body, MessageHandler onResponse,
               FailureHandler onFailure = nullptr);
  /// Sends a notify (never answered).
  void Notify(const std::string& route, const tb::Json& body);
  /// Adds a listener for an event name or a push route.
  void On(const std::string& eventName, MessageHandler handler);
  /// Sets the handler of every push whose route has no listener.
  void SetPushHandler(MessageHandler handler);
  /// Delivers everything that has arrived. Call once per frame on the game thread.
  void Poll();
  /// Blocks until something is ready for Poll or `timeout` passes; true when something is.
  bool WaitForEvents(std::chrono::milliseconds timeout);
  /// Closes the connection; pending requests are dropped, no event is raised.
  void Disconnect();
  State GetState() const;
  /// Where log lines go; default stderr. Called from the I/O thread too, one line at a time.
  void SetLogSink(LogSink sink);
  /// Number of requests waiting for their response.
  std::size_t PendingRequests() const;

private:
  enum class Phase { Idle, Tcp, HandshakeSent, Working };
  struct Pending {
    std::string route;
    MessageHandler callback;
    FailureHandler failure;
    Transport::Clock::time_point deadline;
  };
  struct Queued {
    enum class Kind { Connected, Handshake, Response, Failure, Event, Push } kind = Kind::Event;
    std::uint64_t generation = 0;
    Message message;
    std::function<void()> connected;
    std::function<void(const tb::Json&)> handshake;
    tb::Json handshakeAnswer;
    MessageHandler response;
    FailureHandler failure;
  };

  void OnConnected(std::uint64_t generation, std::function<void()> onConnected);
  void OnReceived(std::uint64_t generation, std::string_view bytes);
  void OnClosed(std::uint64_t generation, const std::string& reason);
  void OnTick(std::uint64_t generation);

  // Called with mutex_ held.
  void HandlePackage(const PackageView& package);
  void HandleHandshake(std::string_view body);
  void HandleData(std::string_view body);
  // False (with an "error" event) when the message could not be encoded.
  bool SendLocked(MessageType type, const std::string& route, const tb::Json& body, std::uint32_t id);
  void FailLocked(const std::string& reason);  // closes the link and raises "disconnect"
  void ResetConnectionLocked();
  void PushEventLocked(const std::string& name, const std::string& reason);
  // The "error" event (unless already raised), then `failure` (when set) in Poll.
  void FailRequestLocked(FailureHandler failure, const std::string& reason, bool raiseEvent = true);
  void EnqueueLocked(Queued&& item);
  std::uint32_t NextIdLocked();
  void Log(const std::string& line);

  ClientOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::mutex logMutex_;
  LogSink log_;

  // Guarded by mutex_.
  State state_ = State::Disconnected;
  Phase phase_ = Phase::Idle;
  std::uint64_t generation_ = 0;
  std::string inbox_;
  std::string outbox_;  // sends made inside Poll, flushed when it ends
  bool inPoll_ = false;
  std::vector<PackageView> packages_;
  std::vector<std::string> heldUntilAck_;
  std::unordered_map<std::uint32_t, Pending> pending_;
  std::uint32_t nextId_ = 1;
  std::function<void(const tb::Json&)> onHandshake_;
  std::optional<std::chrono::milliseconds> heartbeat_;
  Transport::Clock::time_point handshakeDeadline_{};  // fail when the answer has not come by then
  Transport::Clock::time_point lastServerHeartbeat_{};
  std::optional<Transport::Clock::time_point> nextHeartbeat_;
  Transport::Clock::time_point nextTimeoutScan_{};
  bool useDict_ = false;
  bool kicked_ = false;
  std::string dictVersion_;
  std::unordered_map<std::string, std::uint16_t> routeToCode_;
  std::unordered_map<std::uint16_t, std::string> codeToRoute_;
  std::deque<Queued> queue_;

  // Game thread only.
  std::map<std::string, std::vector<MessageHandler>, std::less<>> listeners_;
  MessageHandler pushHandler_;

  std::unique_ptr<Transport> transport_;  // last: stopped first on destruction
};

}  // namespace tb::pomelo
