#pragma once

namespace Engine {

/// Generation of the current GL context; bumped whenever a context goes away.
int GpuGeneration();

/// A GL object name as GPU objects keep it, tagged with the context generation it was made in.
/// Only the classes of the GPU layer read the name.
class GpuHandle {
 public:
  bool Live() const { return name_ != 0 && generation_ == GpuGeneration(); }
  unsigned Name() const { return Live() ? name_ : 0; }
  void Set(unsigned name) {
    name_ = name;
    generation_ = GpuGeneration();
  }
  /// The name when it is live and must be deleted by the caller, else 0; forgets it either way.
  unsigned Take() {
    unsigned name = Name();
    name_ = 0;
    return name;
  }

 private:
  unsigned name_ = 0;
  int generation_ = 0;
};

}  // namespace Engine
