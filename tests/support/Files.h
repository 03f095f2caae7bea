#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace tbtest {

/// The whole file as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tbtest
