#pragma once

#include <string_view>

#include "engine/JsonFields.h"

namespace Quorvel::Kiln {

/// An object that the graph stores as an element: its full type name and its stored fields as
/// JSON. Nodes, edges and graph data are such objects; the type registry makes them by name.
class IKStoredObject {
 public:
  virtual ~IKStoredObject() = default;
  /// Namespace and class name joined by a dot, e.g. "Quorvel.Kiln.KEdge".
  virtual std::string_view TypeFullName() const = 0;
  /// Writes every stored field, base-class fields first, each in declaration order.
  virtual void WriteStored(Engine::Json::Value& out) = 0;
  /// Overwrites the stored fields present in `in`; missing members keep their values.
  /// Throws `FormatException` when `in` is not an object or a member has the wrong shape.
  virtual void ReadStored(const Engine::Json::Value& in) = 0;
};

/// Implements the three operations above for `Class` from its `VisitStored`; `Name` is the class
/// name as it appears in stored type names.
#define KILN_STORED_OBJECT(Class, Name)                                                                      \
 public:                                                                                                     \
  static constexpr std::string_view kTypeFullName = "Quorvel.Kiln." Name;                                    \
  std::string_view TypeFullName() const override { return kTypeFullName; }                                   \
  void WriteStored(::Engine::Json::Value& out) override { ::Engine::Json::Codec<Class>::Write(out, *this); } \
  void ReadStored(const ::Engine::Json::Value& in) override { ::Engine::Json::Codec<Class>::Read(in, *this); }

}  // namespace Quorvel::Kiln
