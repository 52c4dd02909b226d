#pragma once
// Full type names in the dotted form log lines use ("UXManager.VideoPlayerManager"). Any thread.

#include <string>
#include <typeinfo>

namespace engine {

// Demangled name of a type_info with every "::" written as ".".
std::string DottedTypeName(const std::type_info& type);

template <class T>
const std::string& TypeName() {
  static const std::string name = DottedTypeName(typeid(T));
  return name;
}

}  // namespace engine
