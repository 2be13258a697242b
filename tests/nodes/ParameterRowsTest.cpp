#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "NodeTestSupport.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeExample.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/KShaderNode.h"

namespace {

using namespace Quorvel::Kiln;
using KilnTest::ResourceRoot;

// One case per kind, so that a kind whose rows and shader disagree is named on its own.
class ParameterRowsTest : public testing::TestWithParam<std::string> {
 protected:
  const KNodeKind& Kind() const { return *KNodeLibrary::Find(GetParam()); }
};

TEST_P(ParameterRowsTest, EveryParameterSaysWhatItDoes) {
  for (const KParameterDescription& p : DescribeNodeKind(Kind()).parameters)
    EXPECT_FALSE(p.text.empty()) << p.name << " has no text";
}

// The shader's declarations and the rows are written apart (the shader stays whole GLSL that a
// reader and glslangValidator see as it runs), so they are held together here: a row's property is
// declared by the shader, and after a run every uniform the shader declares has been given a value
// by a row or the kind's own code. Textures are left out (an unconnected input samples the
// shader's default), as are the texel sizes the engine sets beside each of them.
TEST_P(ParameterRowsTest, TheShaderDeclaresWhatTheRowsBindAndGetsAValueForEveryUniform) {
  const KNodeDescription description = DescribeNodeKind(Kind());
  if (description.descriptor.shader.empty()) GTEST_SKIP() << "draws with no shader of its own";
  auto shader = Engine::Shader::Find(description.descriptor.shader);
  ASSERT_NE(shader, nullptr);
  const Engine::ShaderSource& source = shader->Source();
  for (const KParameterDescription& p : description.parameters) {
    if (p.uniform.empty()) continue;
    EXPECT_NE(source.FindProperty(p.uniform), nullptr) << p.name << ": no #property " << p.uniform;
    EXPECT_NE(std::ranges::find(source.uniforms, p.uniform), source.uniforms.end())
        << p.name << ": no uniform " << p.uniform;
  }

  // With the example values, which take multi-pass kinds (a blur's wider radius) through the
  // passes that read what the defaults' do not.
  ResourceRoot resources;
  KNodeExample example(Kind(), 8, false, KExampleValues::Examples);
  example.graph->Execute();
  auto node = std::dynamic_pointer_cast<KShaderNode>(example.node);
  if (!node || !node->GetMaterial()) GTEST_SKIP() << "draws with materials of its own making";
  const Engine::Material& material = *node->GetMaterial();
  for (const std::string& uniform : source.uniforms) {
    const Engine::ShaderPropertyDecl* declared = source.FindProperty(uniform);
    if (uniform.ends_with("_TexelSize") ||
        (declared && declared->type == Engine::ShaderPropertyDecl::Type::Texture))
      continue;
    EXPECT_TRUE(material.HasValue(Engine::Shader::PropertyToID(uniform))) << uniform << " was never set";
  }
}

std::vector<std::string> KindNames() {
  std::vector<std::string> names;
  for (const KNodeKind& kind : KNodeLibrary::Entries()) names.emplace_back(kind.fullName);
  return names;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ParameterRowsTest, testing::ValuesIn(KindNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(info.param.rfind('.') + 1);
                         });

}  // namespace
