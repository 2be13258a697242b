/*
 * Copies the node's input into its own pooled texture, then turns that texture into an image file
 * on request. Execute does the drawing and must come first, because EncodeImage looks the texture
 * up and does not draw it. EncodeImage reads the pixels back and encodes them, and SaveToImage
 * adds the extension and the write.
 */
#include "nodes/outputs/KOutputNode.h"

#include <cstdint>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"
#include "engine/Log.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KGraphContext.h"
#include "nodes/KNodeExecution.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

namespace {

/// The encoded file and its extension, or no bytes for a value that is not a `KImageExtension`.
struct Encoded {
  std::vector<std::uint8_t> bytes;
  const char* extension = "";
};

Encoded Encode(const Engine::ImageView& image, KImageExtension ext, const KImageEncoding& encoding) {
  namespace Codec = Engine::ImageConversion;
  // There is no default case: an extension that arrived as a number outside the enum falls through
  // to the empty result, which EncodeImage turns into an exception.
  switch (ext) {
    case KImageExtension::PNG:
      return {Codec::EncodeToPNGWith(image, encoding.png), "png"};
    case KImageExtension::JPG:
      return {Codec::EncodeToJPG(image, encoding.jpgQuality), "jpg"};
    case KImageExtension::EXR:
      return {Codec::EncodeToEXRWith(image, encoding.exr), "exr"};
    case KImageExtension::TGA:
      return {Codec::EncodeToTGA(image), "tga"};
  }
  return {};
}

}  // namespace

bool KOutputNode::IsGray(const KGraphContext& context) const {
  // The caller's context is const, so the execution that inspects the input link works on a copy.
  KGraphContext copy = context;
  return KNodeExecution(*this, copy).IsGrayInput(*inputSlot);
}

Engine::Vector2Int KOutputNode::GetOutputResolution(const KGraphContext& context) const {
  // Uses the same guid and slot key as EncodeImage, but requests the texture instead of looking it
  // up, so the node need not have run.
  auto target = context.RequestTargetRT(KSlotReference::Create(guid, outputSlot->Id()),
                                        GetRenderTextureRequest(*outputSlot));
  return {target->Width(), target->Height()};
}

void KOutputNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  run.BindInput(*inputSlot, PrepareMaterial(), KConst::MAIN_TEX, KConst::RRR);
  DrawFullQuad(target, KConst::PASS);
}

bool KOutputNode::SaveToImage(const KGraphContext& context, const std::filesystem::path& filePathNoExt,
                              KImageExtension ext, const KImageEncoding& encoding) const {
  const auto encoded = EncodeImage(context, ext, encoding);
  if (!encoded) return false;
  std::filesystem::path file = filePathNoExt;
  // Appending keeps dots in the name: "rock.v2" becomes "rock.v2.png", where replace_extension
  // would give "rock.png".
  file += ".";
  file += encoded->extension;
  Engine::File::WriteAllBytes(file, encoded->bytes);
  return true;
}

std::optional<KOutputNode::KEncodedImage> KOutputNode::EncodeImage(const KGraphContext& context,
                                                                   KImageExtension ext,
                                                                   const KImageEncoding& encoding) const {
  auto rt = context.GetRT(KSlotReference::Create(guid, outputSlot->Id()));
  if (!rt) {
    Engine::Debug::Log("Failed to save output to file. The node has not been executed.");
    return std::nullopt;
  }
  // ARGBFloat is the one format read back as floats; any other goes through 8 bits, even for a
  // 16-bit PNG or an EXR.
  const bool isFloat = rt->Format() == Engine::RenderTextureFormat::ARGBFloat;
  // The CPU copy is only encoded: it is never uploaded, and its pixels are freed as soon as they
  // are, not at the end of the frame, so that saving several outputs holds one copy at a time.
  Engine::Texture2D pixels(rt->Width(), rt->Height(),
                           isFloat ? Engine::TextureFormat::RGBAFloat : Engine::TextureFormat::RGBA32, false);
  KDrawing::ReadFromRT(pixels, rt);
  Engine::ImageView view = pixels.View();
  view.gray = IsGray(context);
  KImageEncoding settings = encoding;
  // The node's usage overrides whatever the caller put in this field. It is set for every
  // extension, but only the EXR case of Encode reads the EXR settings.
  settings.exr.srgbToLinear = IsColorUsage(usage.value);
  Encoded encoded = Encode(view, ext, settings);
  if (encoded.bytes.empty()) throw Engine::Exception("File extension not supported");
  return KEncodedImage{std::move(encoded.bytes), encoded.extension};
}

}  // namespace Quorvel::Kiln
