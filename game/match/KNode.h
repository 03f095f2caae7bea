#pragma once
#include <memory>

/// A singly linked list node: `Data` and the owned `Next` node (null at the end).
template <class T>
struct KNode {
  T Data{};
  std::unique_ptr<KNode<T>> Next;

  KNode() = default;
  explicit KNode(T data) : Data(std::move(data)) {}
};
