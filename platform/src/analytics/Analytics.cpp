#include "platform/Analytics.h"

namespace tb {

struct AnalyticsSink::Impl {
  Options options;
};

AnalyticsSink::AnalyticsSink(Options options) : impl_(std::make_shared<Impl>()) { impl_->options = std::move(options); }
AnalyticsSink::~AnalyticsSink() = default;
void AnalyticsSink::StartSession(const std::string&, const std::string&, const std::string&) {}
void AnalyticsSink::OnEvent(const std::string&, const Params&) {}
void AnalyticsSink::EndSession() {}
bool AnalyticsSink::Flush(std::chrono::milliseconds) { return true; }
std::size_t AnalyticsSink::Posted() const { return 0; }

}  // namespace tb
