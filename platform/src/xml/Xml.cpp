/*
 * Turns XML text or an XML file into a tree of XmlElement through pugixml. ParseXml and
 * LoadXmlFile differ only in how they load the document; FromDocument then reports a failure as
 * nullopt with an optional message, or lets Convert walk the elements recursively. Names, text and
 * child elements are kept, attributes are not.
 */
#include "platform/Xml.h"

#include <pugixml.hpp>

namespace tb {

namespace {

// Depth guard so a hostile, deeply nested file cannot exhaust the stack.
constexpr int kMaxDepth = 256;

bool Convert(const pugi::xml_node& node, XmlElement& out, int depth) {
  // The root has depth 0, so 257 levels pass and the next one fails the whole document.
  if (depth > kMaxDepth) return false;
  out.name = node.name();
  // pugixml returns the first text child only: a<b/>c inside an element keeps just "a".
  out.text = node.text().get();
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    out.children.emplace_back();
    // The reference stays valid because the recursion grows the child's list, not this one.
    if (!Convert(child, out.children.back(), depth + 1)) return false;
  }
  return true;
}

std::optional<XmlElement> FromDocument(const pugi::xml_document& doc, const pugi::xml_parse_result& parsed,
                                       std::string* error) {
  if (!parsed) {
    if (error) *error = std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset);
    return std::nullopt;
  }
  pugi::xml_node root = doc.document_element();
  if (!root) {
    if (error) *error = "no root element";
    return std::nullopt;
  }
  XmlElement element;
  if (!Convert(root, element, 0)) {
    if (error) *error = "nested too deeply";
    return std::nullopt;
  }
  return element;
}

}  // namespace

std::optional<XmlElement> ParseXml(std::string_view document, std::string* error) {
  pugi::xml_document doc;
  auto parsed = doc.load_buffer(document.data(), document.size(), pugi::parse_default);
  return FromDocument(doc, parsed, error);
}

std::optional<XmlElement> LoadXmlFile(const std::string& path, std::string* error) {
  pugi::xml_document doc;
  auto parsed = doc.load_file(path.c_str(), pugi::parse_default);
  return FromDocument(doc, parsed, error);
}

}  // namespace tb
