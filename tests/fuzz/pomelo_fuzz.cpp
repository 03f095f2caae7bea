// Fuzzes what the Pomelo client reads from the server: package splitting, data message decoding
// (which must round-trip through the encoder), and the client itself fed the bytes after a
// handshake, in chunks, with its timers running.
#include "platform/Pomelo.h"
#include "support/ScriptedTransport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tb::pomelo;

namespace {

// Tries every package body as a message, whatever the package's type. The views must add up to
// exactly what the splitter says it consumed: bodies of 3 and 0 bytes mean (4 + 3) + (4 + 0) = 11.
void CheckWire(std::string_view data) {
  std::vector<PackageView> packages;
  const DecodeResult r = DecodePackages(data, packages, 1 << 16);
  if (r.consumed > data.size()) std::abort();
  std::size_t total = 0;
  for (const PackageView& p : packages) {
    total += 4 + p.body.size();
    WireMessage m;
    // A body that is no message only skips the round trip; its bytes are already in total.
    if (DecodeMessage(p.body, m) != WireError::None) continue;
    const bool hasId = m.type == MessageType::Request || m.type == MessageType::Response;
    if (hasId && (m.id == 0 || m.id > kMaxRequestId)) continue;  // valid on the wire, refused on encode
    WireMessage again;
    // Compares the decoded fields and not the bytes, so another encoding of the same message
    // passes.
    if (DecodeMessage(EncodeMessage(m), again) != WireError::None) std::abort();
    if (again.type != m.type || again.id != m.id || again.route != m.route || again.body != m.body ||
        again.compressedRoute != m.compressedRoute || again.routeCode != m.routeCode) {
      std::abort();
    }
  }
  if (total != r.consumed) std::abort();
}

void CheckClient(std::string_view data) {
  if (data.size() < 2) return;
  // The cast keeps a byte of 128 or more from turning negative, so chunk stays within 1 to 64: 200
  // gives 1 + 200 % 64 = 9.
  const std::size_t chunk = 1 + static_cast<unsigned char>(data[0]) % 64;
  const bool useDict = (data[1] & 1) != 0;
  data.remove_prefix(2);

  auto owned = std::make_unique<ScriptedTransport>();
  // The client takes over the transport below; this pointer remains to drive it and must not be
  // used once the client is gone.
  ScriptedTransport* net = owned.get();
  ClientOptions options;
  options.maxIncomingBody = 1 << 16;
  Client client(std::move(owned), options);
  client.SetLogSink([](const std::string&) {});
  client.SetPushHandler([](const Message& m) {
    if (!m.body.is_object()) std::abort();
  });
  client.On("onPush", [](const Message&) {});
  client.Connect("fuzz.example", 1, [] {});
  net->AcceptConnection();
  client.Poll();
  client.Handshake({}, [](const tb::Json&) {});
  const std::string answer = useDict ? R"({"code":200,"sys":{"heartbeat":1,"useDict":true,"dict":{"a.b.c":1,"onPush":2}}})"
                                     : R"({"code":200,"sys":{"heartbeat":1}})";
  net->Deliver(EncodePackage(PackageType::Handshake, answer));
  // Leaves a request open, so that a response formed by the input has a callback to reach.
  client.Request("a.b.c", {{"k", "v"}}, [](const Message& m) {
    if (!m.body.is_object()) std::abort();
  });
  // substr cuts the last piece short: 10 bytes in chunks of 4 arrive as 4, 4 and 2.
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    net->Deliver(data.substr(at, chunk));
    net->Advance(std::chrono::milliseconds(300), std::chrono::milliseconds(100));
    client.Poll();
  }
  client.Poll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  CheckWire(data);
  CheckClient(data);
  return 0;
}
