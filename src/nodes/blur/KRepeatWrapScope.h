#pragma once

#include <memory>

#include "engine/gpu/Texture.h"

namespace Quorvel::Kiln {

/// Makes a texture repeat at its edges while the scope lasts and gives it back its own wrap mode
/// afterwards. The blurs sample their input through one, so that their bilinear fetches near an
/// edge blend in the opposite edge and a tileable input stays tileable, whatever wrap mode the
/// pooled input has. Absent textures are left alone.
class KRepeatWrapScope {
 public:
  explicit KRepeatWrapScope(std::shared_ptr<Engine::Texture> texture) : texture_(std::move(texture)) {
    if (!texture_) return;
    mode_ = texture_->WrapMode();
    texture_->SetWrapMode(Engine::TextureWrapMode::Repeat);
  }
  ~KRepeatWrapScope() {
    if (texture_) texture_->SetWrapMode(mode_);
  }
  KRepeatWrapScope(const KRepeatWrapScope&) = delete;
  KRepeatWrapScope& operator=(const KRepeatWrapScope&) = delete;

 private:
  std::shared_ptr<Engine::Texture> texture_;
  Engine::TextureWrapMode mode_ = Engine::TextureWrapMode::Repeat;
};

}  // namespace Quorvel::Kiln
