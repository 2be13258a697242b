#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/Log.h"
#include "graph/IKStoredObject.h"
#include "graph/KTypeRegistry.h"

namespace Quorvel::Kiln {

class KGraph;
class KAbstractTextureNode;
class IKEdge;

/// Turns stored objects into elements (full type name plus JSON text) and back. Containers nest
/// their members' elements inside their own JSON, so new node kinds need no change of format.
class KGraphSerializer {
 public:
  /// The full type name of a stored object.
  struct KTypeInfo {
    std::optional<std::string> fullName;

    /// True when the name is neither absent nor empty.
    bool IsValid() const { return fullName.has_value() && !fullName->empty(); }
    friend bool operator==(const KTypeInfo&, const KTypeInfo&) = default;

    template <class V>
    void VisitStored(V& v) {
      v("fullName", fullName);
    }
  };

  /// One stored object: its type and its JSON text.
  struct KSerializedElement {
    KTypeInfo typeInfo;
    std::optional<std::string> jsonData;

    /// Equal type names and JSON texts; an absent text equals only an absent text.
    friend bool operator==(const KSerializedElement&, const KSerializedElement&) = default;
    /// "<type name>: { <json> }".
    std::string ToString() const;

    template <class V>
    void VisitStored(V& v) {
      v("typeInfo", typeInfo);
      v("jsonData", jsonData);
    }
  };

  /// Both texts absent: stands for a graph without graph data.
  static KSerializedElement NullElement() { return {}; }

  template <class T>
  static KTypeInfo GetTypeAsSerializedData() {
    return {std::string(T::kTypeFullName)};
  }
  /// The registered type of that name; none for an invalid or unknown name.
  static std::optional<KStoredType> GetTypeFromSerializedData(const KTypeInfo& typeInfo);

  /// The element of the item's actual class. Throws `ArgumentNullException` for a null item.
  /// The store hooks are not called here.
  static KSerializedElement Serialize(const std::shared_ptr<IKStoredObject>& item);

  /// One element per item in order; items that fail are logged as errors and left out.
  template <class T>
  static std::vector<KSerializedElement> Serialize(const std::vector<std::shared_ptr<T>>& items) {
    std::vector<KSerializedElement> elements;
    elements.reserve(items.size());
    for (const auto& item : items) {
      try {
        elements.push_back(Serialize(std::shared_ptr<IKStoredObject>(item)));
      } catch (const std::exception& e) {
        Engine::Debug::LogError(e.what());
      }
    }
    return elements;
  }

  /// Makes the element's type (with `owner` as constructor argument, see `KStoredFactory`) and
  /// overwrites its stored fields from the JSON text. Null when the type is not a `T`. Throws
  /// `ArgumentException` for an invalid or unknown type and `FormatException` for JSON that cannot
  /// be read. The load hooks are not called here.
  template <class T>
  static std::shared_ptr<T> Deserialize(const KSerializedElement& element, KGraph* owner = nullptr) {
    auto item = std::dynamic_pointer_cast<T>(CreateInstance(element, owner));
    if (item) ReadJsonInto(element, *item);
    return item;
  }

  /// The objects of the elements in order. An element that fails, or whose type is not a `T`, is
  /// logged as an error and leaves no entry. The error line names the element: "node <GUID>
  /// (<type name>): <reason>", or by its place in the list ("node 2 of 3") when its text holds no
  /// GUID that can be read.
  template <class T>
  static std::vector<std::shared_ptr<T>> Deserialize(const std::vector<KSerializedElement>& elements,
                                                     KGraph* owner = nullptr) {
    std::vector<std::shared_ptr<T>> items;
    items.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const KSerializedElement& element = elements[i];
      try {
        if (auto item = Deserialize<T>(element, owner))
          items.push_back(std::move(item));
        else
          LogElementError(kNoun<T>, i, elements.size(), element, WrongKindMessage(element));
      } catch (const std::exception& e) {
        LogElementError(kNoun<T>, i, elements.size(), element, e.what());
      }
    }
    return items;
  }

  /// The error for an element whose type exists but is not of the kind asked for.
  static std::string WrongKindMessage(const KSerializedElement& element);

 private:
  /// What error lines call an element of a list of `T`.
  template <class T>
  static constexpr std::string_view kNoun = std::is_same_v<T, KAbstractTextureNode> ? "node"
                                            : std::is_same_v<T, IKEdge>             ? "edge"
                                                                                    : "element";

  static void LogElementError(std::string_view noun, std::size_t index, std::size_t count,
                              const KSerializedElement& element, std::string_view reason);
  static std::shared_ptr<IKStoredObject> CreateInstance(const KSerializedElement& element, KGraph* owner);
  static void ReadJsonInto(const KSerializedElement& element, IKStoredObject& item);
};

}  // namespace Quorvel::Kiln
