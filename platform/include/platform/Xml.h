#pragma once
// A small read-only XML tree: element names, their direct text and child elements in order.
// Comments and processing instructions are dropped while reading.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

struct XmlElement {
  std::string name;
  std::string text;  ///< the element's first text content, empty when none
  std::vector<XmlElement> children;  ///< child elements only, in document order
};

/// Parses a whole document and returns its root element; none (and `error`) when malformed.
std::optional<XmlElement> ParseXml(std::string_view document, std::string* error = nullptr);
/// Reads and parses a file.
std::optional<XmlElement> LoadXmlFile(const std::string& path, std::string* error = nullptr);

}  // namespace tb
