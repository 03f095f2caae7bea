// The Pomelo protocol client: handshake, heartbeats, requests, pushes and events over a Transport.
#include "platform/Pomelo.h"

#include <iostream>

namespace tb::pomelo {
namespace {

// OnTick looks for expired requests at most this often, so a timeout may be reported slightly
// after its deadline.
constexpr auto kTimeoutScanEvery = std::chrono::milliseconds(50);

std::string Dump(const tb::Json& body) {
  // Invalid UTF-8 in a text must not throw out of the client.
  return body.dump(-1, ' ', false, tb::Json::error_handler_t::replace);
}

// These names belong to the client's own events; HandleData drops pushes that use them, so
// listeners cannot mistake one for the other.
bool IsEventName(std::string_view route) { return route == "disconnect" || route == "error" || route == "kick"; }

// The body of the client's own events and failures.
tb::JsonDocument ReasonBody(const std::string& reason) { return tb::JsonDocument(tb::Json{{"reason", reason}}); }

std::string PayloadOf(const tb::Json& body) {
  // The server's reader breaks on an empty data body, and handlers expect an object.
  if (body.is_null() || body.is_discarded()) return "{}";
  return Dump(body);
}

}  // namespace

const char* ToString(State state) {
  switch (state) {
    case State::Disconnected: return "disconnected";
    case State::Connecting: return "connecting";
    case State::Connected: return "connected";
  }
  return "unknown";
}

Client::Client(ClientOptions options) : Client(MakeTcpTransport(), std::move(options)) {}

Client::Client(std::unique_ptr<Transport> transport, ClientOptions options)
    : options_(std::move(options)), transport_(std::move(transport)) {
  // A first id outside 1 to kMaxRequestId is ignored and nextId_ keeps its default.
  if (options_.firstRequestId >= 1 && options_.firstRequestId <= kMaxRequestId) nextId_ = options_.firstRequestId;
  log_ = [](const std::string& line) { std::cerr << "[pomelo] " << line << '\n'; };
}

Client::~Client() {
  {
    std::lock_guard lock(mutex_);
    // Transport events still on their way carry the old number and return at their generation
    // check.
    ++generation_;
  }
  // Done without mutex_: the I/O thread may be waiting for that lock inside an event, and joining
  // it while holding the lock would hang.
  transport_.reset();  // joins the I/O thread before the rest goes away
}

void Client::SetLogSink(LogSink sink) {
  std::lock_guard lock(logMutex_);
  log_ = std::move(sink);
}

void Client::Log(const std::string& line) {
  std::lock_guard lock(logMutex_);
  if (log_) log_(line);
}

State Client::GetState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::size_t Client::PendingRequests() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

// Needs mutex_ held. Pending requests vanish here without their failure handlers being called. The
// route dictionary, its version and the id counter survive, so the next connection can go on using
// them; queue_ is left alone too, and the generation decides which of its items still count.
void Client::ResetConnectionLocked() {
  inbox_.clear();
  outbox_.clear();
  heldUntilAck_.clear();
  pending_.clear();
  onHandshake_ = nullptr;
  heartbeat_.reset();
  nextHeartbeat_.reset();
  useDict_ = false;
  kicked_ = false;
  phase_ = Phase::Idle;
}

void Client::Connect(const std::string& host, std::uint16_t port, std::function<void()> onConnected) {
  std::unique_lock lock(mutex_);
  if (state_ != State::Disconnected) {
    const std::string s = ToString(state_);
    lock.unlock();
    Log("connect to " + host + ":" + std::to_string(port) + " ignored: already " + s);
    return;
  }
  ResetConnectionLocked();
  // Each connection has its own number, captured by the four events below. An event from an
  // earlier stream no longer matches and is ignored.
  const std::uint64_t gen = ++generation_;
  state_ = State::Connecting;
  Transport::Events events;
  events.connected = [this, gen, cb = std::move(onConnected)]() mutable { OnConnected(gen, std::move(cb)); };
  events.received = [this, gen](std::string_view bytes) { OnReceived(gen, bytes); };
  events.closed = [this, gen](const std::string& reason) { OnClosed(gen, reason); };
  events.tick = [this, gen] { OnTick(gen); };
  // mutex_ is held here and the events lock it as well. TcpTransport only posts the work to its
  // I/O thread, so no event is raised from inside this call.
  transport_->Open(host, port, std::move(events));
}

// Called by the transport; the user's callback is only queued here and runs later in Poll.
void Client::OnConnected(std::uint64_t generation, std::function<void()> onConnected) {
  std::lock_guard lock(mutex_);
  if (generation != generation_) return;
  // State first: the callback may run on the game thread right after the enqueue.
  state_ = State::Connected;
  phase_ = Phase::Tcp;
  Queued q;
  q.kind = Queued::Kind::Connected;
  q.connected = std::move(onConnected);
  EnqueueLocked(std::move(q));
}

// Works once per connection, after the connect and before any other handshake. A call at the wrong
// time queues an "error" event and never runs onDone.
void Client::Handshake(const tb::Json& user, std::function<void(const tb::Json&)> onDone) {
  std::lock_guard lock(mutex_);
  if (state_ != State::Connected || phase_ != Phase::Tcp) {
    PushEventLocked("error", state_ != State::Connected ? std::string("handshake not sent: client is ") + ToString(state_)
                                                        : std::string("handshake not sent: already sent"));
    return;
  }
  tb::Json sys = {{"type", options_.clientType}, {"version", options_.clientVersion}};
  // Offers the dictionary kept from an earlier handshake; when the answer brings no new one,
  // HandleHandshake goes on with the stored maps.
  if (!dictVersion_.empty()) sys["dictVersion"] = dictVersion_;
  tb::Json hello = {{"sys", std::move(sys)}, {"user", user.is_null() ? tb::Json::object() : user}};
  std::string bytes;
  AppendPackage(bytes, PackageType::Handshake, Dump(hello));
  onHandshake_ = std::move(onDone);
  phase_ = Phase::HandshakeSent;
  // Taken from the transport's clock, the same one OnTick compares against.
  handshakeDeadline_ = transport_->Now() + options_.requestTimeout;
  transport_->Send(std::move(bytes));
}

// Ids run up to kMaxRequestId and then start again at 1, so 0 is never handed out; notifies use
// it. After a wrap an id may still belong to a slow request, and reusing it would give that
// request's answer to the wrong handler, so pending ids are skipped.
std::uint32_t Client::NextIdLocked() {
  for (;;) {
    const std::uint32_t id = nextId_;
    nextId_ = nextId_ >= kMaxRequestId ? 1 : nextId_ + 1;
    if (pending_.find(id) == pending_.end()) return id;
  }
}

// Encodes the message, registers a request, then sends or holds the bytes. When encoding fails it
// has already queued an "error" event and registered nothing, so callers need only look at the
// result.
bool Client::SendLocked(MessageType type, const std::string& route, const tb::Json& body, std::uint32_t id) {
  std::optional<std::uint16_t> code;
  if (useDict_) {
    // A route that is not in the dictionary leaves the code empty and travels as text.
    if (auto it = routeToCode_.find(route); it != routeToCode_.end()) code = it->second;
  }
  const std::string payload = PayloadOf(body);
  std::string message;
  if (const WireError e = AppendMessage(message, type, id, route, code, payload); e != WireError::None) {
    PushEventLocked("error", std::string(ToString(type)) + " " + route + " not sent: " + ToString(e));
    return false;
  }
  std::string bytes;
  if (AppendPackage(bytes, PackageType::Data, message) != WireError::None) {
    PushEventLocked("error", std::string(ToString(type)) + " " + route + " not sent: body too long");
    return false;
  }
  if (type == MessageType::Request) {
    // The deadline runs from now even if the bytes are held back until the handshake is done.
    // Request fills in the two handlers.
    pending_[id] = Pending{route, nullptr, nullptr, transport_->Now() + options_.requestTimeout};
  }
  if (phase_ == Phase::Working) {
    if (inPoll_) {
      // inPoll_ is set for the whole of Poll, so sends from other threads during that time are
      // gathered here too and keep their order.
      outbox_ += bytes;  // requests made by callbacks leave together when Poll ends
    } else {
      transport_->Send(std::move(bytes));
    }
  } else {
    // The server drops data sent before the handshake ack.
    heldUntilAck_.push_back(std::move(bytes));
  }
  return true;
}

// May be called as soon as Connect has begun; before the handshake is done the bytes are held. The
// handlers run in Poll, not in this call, even when the request fails at once.
void Client::Request(const std::string& route, const tb::Json& body, MessageHandler onResponse,
                     FailureHandler onFailure) {
  std::lock_guard lock(mutex_);
  if (state_ == State::Disconnected) {
    FailRequestLocked(std::move(onFailure), "request " + route + " not sent: not connected");
    return;
  }
  const std::uint32_t id = NextIdLocked();
  if (!SendLocked(MessageType::Request, route, body, id)) {
    // SendLocked has already raised the "error" event, so a second one is suppressed and only the
    // failure handler is queued.
    FailRequestLocked(std::move(onFailure), "request " + route + " not sent", /*raiseEvent=*/false);
    return;
  }
  // The entry was made by SendLocked. mutex_ has been held since then, so no response can be
  // handled before the handlers are in place.
  Pending& pending = pending_.at(id);
  pending.callback = std::move(onResponse);
  pending.failure = std::move(onFailure);
}

void Client::Notify(const std::string& route, const tb::Json& body) {
  std::lock_guard lock(mutex_);
  if (state_ == State::Disconnected) {
    PushEventLocked("error", "notify " + route + " not sent: not connected");
    return;
  }
  // Id 0 and no pending entry: a notify gets no answer and cannot time out.
  SendLocked(MessageType::Notify, route, body, 0);
}

// Handlers add up and are called in the order they were added. listeners_ is used without mutex_
// here and in Poll, so both belong on the same thread.
void Client::On(const std::string& eventName, MessageHandler handler) {
  if (handler) listeners_[eventName].push_back(std::move(handler));
}

// Gets only pushes whose route has no listener. Like On, it takes no lock and must be called on
// the thread that polls.
void Client::SetPushHandler(MessageHandler handler) { pushHandler_ = std::move(handler); }

// Silent for the game: the new generation makes everything still queued stale, no "disconnect"
// event is raised, and pending requests are dropped without calling their failure handlers.
void Client::Disconnect() {
  std::lock_guard lock(mutex_);
  if (state_ == State::Disconnected) return;
  if (!pending_.empty()) Log("disconnect drops " + std::to_string(pending_.size()) + " pending request(s)");
  ++generation_;
  state_ = State::Disconnected;
  ResetConnectionLocked();
  transport_->Close();
}

// Queues the "error" event before the failure, so listeners hear of it before the request's own
// handler does. Without a failure handler, only the event remains.
void Client::FailRequestLocked(FailureHandler failure, const std::string& reason, bool raiseEvent) {
  if (raiseEvent) PushEventLocked("error", reason);
  if (!failure) return;
  Queued q;
  q.kind = Queued::Kind::Failure;
  q.failure = std::move(failure);
  q.message.body = ReasonBody(reason);
  EnqueueLocked(std::move(q));
}

void Client::EnqueueLocked(Queued&& item) {
  // Poll delivers an item only if this number is still current when its turn comes.
  item.generation = generation_;
  queue_.push_back(std::move(item));
  ready_.notify_all();
}

void Client::PushEventLocked(const std::string& name, const std::string& reason) {
  Queued q;
  q.kind = Queued::Kind::Event;
  q.message.route = name;
  q.message.body = ReasonBody(reason);
  q.message.raw = q.message.body.dump();
  EnqueueLocked(std::move(q));
}

// Ends the connection from the client's side and tells the game through one "disconnect" event.
// Pending requests are logged and dropped; their failure handlers do not run. Callers must return
// straight away, since all connection state has been reset.
void Client::FailLocked(const std::string& reason) {
  Log("closing: " + reason);
  if (!pending_.empty()) Log(std::to_string(pending_.size()) + " pending request(s) failed: " + reason);
  PushEventLocked("disconnect", reason);
  ++generation_;  // the event above was queued under the old generation
  // Items of the connection that just failed are carried over so Poll still delivers them. Going
  // from generation 4 to 5, those marked 4 become 5, including the "disconnect" event, while one
  // marked 3 from before an earlier Disconnect stays stale.
  for (auto& q : queue_) {
    if (q.generation == generation_ - 1) q.generation = generation_;
  }
  state_ = State::Disconnected;
  ResetConnectionLocked();
  transport_->Close();
}

void Client::OnClosed(std::uint64_t generation, const std::string& reason) {
  std::lock_guard lock(mutex_);
  if (generation != generation_) return;
  if (kicked_) {
    // The server closes right after a kick; the kick event has told the game already.
    state_ = State::Disconnected;
    // The generation is not raised here, unlike in FailLocked, so a kick event still waiting in
    // the queue remains valid for Poll.
    ResetConnectionLocked();
    transport_->Close();
    return;
  }
  FailLocked(reason);
}

void Client::OnReceived(std::uint64_t generation, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (generation != generation_) return;
  std::string_view data = bytes;
  // With no leftover from the last read, the packages are decoded straight from the transport's
  // buffer and only an incomplete tail is copied. Otherwise the new bytes must first join the
  // leftover.
  const bool buffered = !inbox_.empty();
  if (buffered) {
    inbox_.append(bytes);
    data = inbox_;
  }
  packages_.clear();
  const DecodeResult r = DecodePackages(data, packages_, options_.maxIncomingBody);
  const std::uint64_t gen = generation_;
  for (const PackageView& p : packages_) {
    HandlePackage(p);
    // Closing has also cleared inbox_, which the remaining package views may point into, so they
    // must not be touched.
    if (generation_ != gen) return;  // the link was closed while handling
  }
  if (r.error != WireError::None) {
    // consumed ends where the bad package starts, so at points to its header: one type byte, then
    // a three-byte length with the highest byte first. Length bytes 1, 0, 0 mean 65536.
    const auto* at = reinterpret_cast<const unsigned char*>(data.data() + r.consumed);
    std::string what = ToString(r.error);
    if (r.error == WireError::BadPackageType) what += " " + std::to_string(at[0]);
    if (r.error == WireError::BodyTooLong) {
      const std::size_t length = (std::size_t{at[1]} << 16) | (std::size_t{at[2]} << 8) | at[3];
      what += " (" + std::to_string(length) + " bytes, cap " + std::to_string(options_.maxIncomingBody) + ")";
    }
    FailLocked("bad package from the server: " + what);
    return;
  }
  // Keep the incomplete tail for the next read.
  if (buffered) {
    inbox_.erase(0, r.consumed);
  } else {
    inbox_.assign(data.substr(r.consumed));
  }
}

void Client::HandlePackage(const PackageView& package) {
  switch (package.type) {
    case PackageType::Handshake:
      HandleHandshake(package.body);
      return;
    case PackageType::Heartbeat:
      if (phase_ == Phase::Working && heartbeat_) {
        lastServerHeartbeat_ = transport_->Now();
        // Our heartbeat answers the server's one interval later. With a 3 s interval, one received
        // at second 10 is answered at 13, and silence past 16 counts as a timeout in OnTick.
        nextHeartbeat_ = lastServerHeartbeat_ + *heartbeat_;
      }
      return;
    case PackageType::Data:
      // Until the handshake is done it is not known whether routes are compressed, so data cannot
      // be read reliably.
      if (phase_ != Phase::Working) {
        Log("data before the handshake completed dropped");
        return;
      }
      HandleData(package.body);
      return;
    case PackageType::Kick: {
      std::string reason = "kick";
      const tb::JsonDocument body = tb::JsonDocument::Parse(package.body, kMaxJsonDepth);
      if (body.contains("reason")) {
        // A reason that is not a string is passed on as its JSON text; without one it stays
        // "kick".
        reason = body["reason"].is_string() ? body["reason"].get<std::string>() : body["reason"].dump();
      }
      Log("kicked by the server: " + reason);
      if (!pending_.empty()) Log(std::to_string(pending_.size()) + " pending request(s) failed: kicked");
      pending_.clear();
      heldUntilAck_.clear();
      // The link itself stays open until the server closes it. The flag makes OnClosed skip the
      // "disconnect" event then.
      kicked_ = true;
      Queued q;
      q.kind = Queued::Kind::Event;
      q.message.route = "kick";
      q.message.body = ReasonBody(reason);
      q.message.raw = std::string(package.body);
      EnqueueLocked(std::move(q));
      return;
    }
    case PackageType::HandshakeAck:
      Log("unexpected handshake ack from the server ignored");
      return;
  }
}

// Checks the answer, takes over heartbeat and dictionary, then sends the ack, the held messages
// and the callback in that order. A bad or refused answer closes the connection through
// FailLocked, and the handshake callback is dropped.
void Client::HandleHandshake(std::string_view body) {
  if (phase_ != Phase::HandshakeSent) {
    Log("unexpected handshake answer ignored");
    return;
  }
  tb::Json answer = tb::ParseJson(body, kMaxJsonDepth);
  if (!answer.is_object()) {
    FailLocked("bad handshake answer: " + std::string(body.substr(0, 200)));
    return;
  }
  const auto code = answer.find("code");
  // The type is checked before get, which throws on a value that is not a number. A code written
  // as 200.0 or "200" is refused.
  if (code == answer.end() || !code->is_number_integer() || code->get<long long>() != 200) {
    FailLocked("handshake refused, code " + (code == answer.end() ? std::string("missing") : Dump(*code)));
    return;
  }
  // Without a positive heartbeat in the answer, heartbeats and their timeout stay off for this
  // connection.
  heartbeat_.reset();
  useDict_ = false;
  if (const auto sys = answer.find("sys"); sys != answer.end() && sys->is_object()) {
    if (const auto hb = sys->find("heartbeat"); hb != sys->end() && hb->is_number() && hb->get<double>() > 0) {
      // The server gives seconds, possibly with a fraction: 2.5 becomes 2500 ms.
      heartbeat_ = std::chrono::milliseconds(static_cast<long long>(hb->get<double>() * 1000.0));
    }
    if (const auto ud = sys->find("useDict"); ud != sys->end() && ud->is_boolean() && ud->get<bool>()) {
      useDict_ = true;
      const auto dict = sys->find("dict");
      if (dict != sys->end() && dict->is_object()) {
        // Only a dictionary that really came replaces the stored one; both maps change together so
        // that codes and routes keep matching.
        routeToCode_.clear();
        codeToRoute_.clear();
        for (const auto& [route, value] : dict->items()) {
          if (!value.is_number_integer()) continue;
          const long long c = value.get<long long>();
          // A code has 16 bits on the wire. An entry such as 70000 is skipped and its route goes
          // out as text.
          if (c < 0 || c > 0xFFFF) continue;
          routeToCode_[route] = static_cast<std::uint16_t>(c);
          codeToRoute_[static_cast<std::uint16_t>(c)] = route;
        }
        const auto version = sys->find("dictVersion");
        // Emptied when the answer names no version, so the next handshake does not offer an old
        // version for the new maps.
        dictVersion_ = version != sys->end() && version->is_string() ? version->get<std::string>() : std::string();
      } else if (routeToCode_.empty()) {
        Log("server uses a route dictionary but sent none; routes go uncompressed");
      }
    }
  }
  // The ack goes out only now: one sent with the handshake would be ignored by the server.
  transport_->Send(EncodePackage(PackageType::HandshakeAck));
  phase_ = Phase::Working;
  // The timeout counts from here, which gives the server two intervals for its first heartbeat.
  lastServerHeartbeat_ = transport_->Now();
  nextHeartbeat_.reset();  // the server sends the first heartbeat right after the ack
  // Sent after the ack and in their original order. mutex_ is still held, so no newer message can
  // get ahead of them.
  for (std::string& bytes : heldUntilAck_) transport_->Send(std::move(bytes));
  heldUntilAck_.clear();
  Queued q;
  q.kind = Queued::Kind::Handshake;
  q.handshake = std::move(onHandshake_);
  onHandshake_ = nullptr;
  q.handshakeAnswer = std::move(answer);
  EnqueueLocked(std::move(q));
}

// Turns one data message into a queued response or push. Whatever cannot be decoded or matched is
// logged and dropped, and the connection stays open.
void Client::HandleData(std::string_view body) {
  WireMessage m;
  if (const WireError e = DecodeMessage(body, m); e != WireError::None) {
    Log(std::string("malformed data message dropped: ") + ToString(e));
    return;
  }
  Queued q;
  FailureHandler failure;
  if (m.type == MessageType::Response) {
    const auto it = pending_.find(m.id);
    // Usually the answer came after OnTick had given the request up; dropping it keeps a request
    // from both failing and succeeding.
    if (it == pending_.end()) {
      Log("response for unknown request id " + std::to_string(m.id) + " dropped");
      return;
    }
    q.kind = Queued::Kind::Response;
    // A response is matched by its id, so the route comes from the request.
    q.message.route = std::move(it->second.route);
    q.response = std::move(it->second.callback);
    // Kept aside because the entry is erased now, while the body may still turn out to be
    // malformed.
    failure = std::move(it->second.failure);
    pending_.erase(it);
  } else if (m.type == MessageType::Push) {
    q.kind = Queued::Kind::Push;
    if (m.compressedRoute) {
      // A route code means something only if this handshake agreed on a dictionary; maps left from
      // an earlier connection are not consulted otherwise.
      const auto it = useDict_ ? codeToRoute_.find(m.routeCode) : codeToRoute_.end();
      if (it == codeToRoute_.end()) {
        Log("push with unknown route code " + std::to_string(m.routeCode) + " dropped");
        return;
      }
      q.message.route = it->second;
    } else {
      q.message.route = std::move(m.route);
    }
    if (IsEventName(q.message.route)) {
      Log("push on the event name " + q.message.route + " dropped");
      return;
    }
  } else {
    Log(std::string("unexpected ") + ToString(m.type) + " from the server dropped");
    return;
  }
  if (m.body.empty()) {
    // An empty body is treated as an empty object, so handlers can still look up members.
    q.message.body = tb::JsonDocument::Parse("{}");
  } else {
    q.message.body = tb::JsonDocument::Parse(m.body, kMaxJsonDepth);
    // Valid JSON such as an array or a number is refused as well. A push is then only logged,
    // while a response goes to its failure handler along with an "error" event.
    if (!q.message.body.is_object()) {  // handlers read members by name
      Log("malformed JSON in " + std::string(ToString(m.type)) + " " + q.message.route + " dropped: " +
          m.body.substr(0, 200));
      if (q.kind == Queued::Kind::Response) FailRequestLocked(std::move(failure), "malformed response: " + q.message.route);
      return;
    }
  }
  q.message.raw = std::move(m.body);
  EnqueueLocked(std::move(q));
}

// All timeouts are driven from here, so they are no finer than the transport's tick. A failed
// handshake or heartbeat check closes the connection and skips the rest.
void Client::OnTick(std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (generation != generation_) return;
  const auto now = transport_->Now();
  // A server that accepts the connection but never answers (a stopped process) would hold the
  // log-in for ever.
  if (phase_ == Phase::HandshakeSent && now >= handshakeDeadline_) {
    FailLocked("handshake timeout: the server accepted the connection but did not answer within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(options_.requestTimeout).count()) + " s");
    return;
  }
  if (phase_ == Phase::Working && heartbeat_) {
    if (now - lastServerHeartbeat_ > 2 * *heartbeat_) {
      FailLocked("heartbeat timeout: no heartbeat from the server for " +
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastServerHeartbeat_).count()) +
                 " ms");
      return;
    }
    // Empty between our heartbeat and the server's next one, so at most one is sent for each
    // received.
    if (nextHeartbeat_ && now >= *nextHeartbeat_) {
      transport_->Send(EncodePackage(PackageType::Heartbeat));
      nextHeartbeat_.reset();  // the next one is timed from the server's answer
    }
  }
  if (now < nextTimeoutScan_ || pending_.empty()) return;
  nextTimeoutScan_ = now + kTimeoutScanEvery;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (now >= it->second.deadline) {
      Log("request " + std::to_string(it->first) + " " + it->second.route + " timed out");
      // This only queues the handler. No user code runs inside the loop, so nothing else can
      // change pending_ while it is being walked.
      FailRequestLocked(std::move(it->second.failure), "request timeout: " + it->second.route);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

// Returns true at once when something is already queued and false when the time runs out. It runs
// no handlers; that is left to Poll.
bool Client::WaitForEvents(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return ready_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
}

// Runs the queued callbacks on the calling thread and without mutex_, so they may call Request,
// Notify or Disconnect themselves. Whatever they queue waits for the next Poll, so one call cannot
// go on for ever.
void Client::Poll() {
  std::deque<Queued> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    // Leaves before inPoll_ is set, so an idle Poll does not divert sends into outbox_.
    if (batch.empty()) return;
    inPoll_ = true;
  }
  for (Queued& q : batch) {
    {
      // A callback earlier in the batch may have disconnected: later items are stale.
      std::lock_guard lock(mutex_);
      // Checked again for each item, since the callback before it may have changed the generation.
      if (q.generation != generation_) continue;
    }
    try {
      switch (q.kind) {
        case Queued::Kind::Connected:
          if (q.connected) q.connected();
          break;
        case Queued::Kind::Handshake:
          if (q.handshake) q.handshake(q.handshakeAnswer);
          break;
        case Queued::Kind::Response:
          if (q.response) q.response(q.message);
          break;
        case Queued::Kind::Failure:
          // Needs no null check: FailRequestLocked queues this kind only with a handler and a text
          // reason.
          q.failure(q.message.body["reason"].get<std::string>());
          break;
        case Queued::Kind::Event:
        case Queued::Kind::Push: {
          const auto it = listeners_.find(q.message.route);
          if (it != listeners_.end()) {
            // Copy: a listener may add listeners.
            const auto handlers = it->second;
            for (const auto& h : handlers) h(q.message);
          } else if (q.kind == Queued::Kind::Push && pushHandler_) {
            // Client events without a listener do not come here; they are passed over silently.
            pushHandler_(q.message);
          }
          break;
        }
      }
    } catch (const std::exception& e) {
      // An exception from one handler must not cost the others their turn, nor leave inPoll_ set
      // and later sends stuck in outbox_.
      Log("handler for " + (q.message.route.empty() ? std::string("connection") : q.message.route) +
          " failed: " + e.what());
    }
  }
  std::lock_guard lock(mutex_);
  // Cleared under the same lock that sends outbox_, so a send from another thread cannot overtake
  // the gathered bytes. After a disconnect in a callback outbox_ is already empty.
  inPoll_ = false;
  if (!outbox_.empty()) {
    transport_->Send(std::move(outbox_));
    // A moved-from string has no guaranteed content, so it is emptied before the next Poll adds to
    // it.
    outbox_.clear();
  }
}

}  // namespace tb::pomelo
