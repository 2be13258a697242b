/*
 * Fixes the JSON form of the graph's parameter types: an object with a single member, value, whose
 * shape depends on the type. Dump turns a parameter into text and Read parses text over an
 * existing parameter, so the tests can compare exact strings, send values through both directions,
 * and see what survives when a member is missing, out of range or of the wrong shape.
 */
#include <gtest/gtest.h>

#include "graph/KParameters.h"

using namespace Quorvel::Kiln;
namespace Json = Engine::Json;

namespace {

template <class P>
std::string Dump(P parameter) {
  return Json::ToJson(parameter).dump();
}

// The parameter passed in is the starting state that the JSON is applied to. Its old value
// therefore shows through wherever the text says nothing; without an argument, reading starts from
// a default-constructed parameter.
template <class P>
P Read(const char* text, P parameter = {}) {
  Json::FromJson(Json::Parse(text), parameter);
  return parameter;
}

}  // namespace

TEST(KParameters, StoredFormIsAValueMember) {
  // The text must match exactly: whole floats keep their .0, integers have none, and 0.1f is
  // written as 0.1 rather than as its longer double expansion. Enumerations are stored as numbers,
  // and an unset string, curve or gradient as null.
  const std::pair<std::string, std::string> cases[] = {
      {Dump(KBoolParameter(true)), R"({"value":true})"},
      {Dump(KIntParameter()), R"({"value":0})"},
      {Dump(KIntParameter(-3)), R"({"value":-3})"},
      {Dump(KFloatParameter(0.1f)), R"({"value":0.1})"},
      {Dump(KStringParameter()), R"({"value":null})"},
      {Dump(KStringParameter("a.png")), R"({"value":"a.png"})"},
      {Dump(KVector2Parameter({0.5f, 2})), R"({"value":{"x":0.5,"y":2.0}})"},
      {Dump(KColorParameter()), R"({"value":{"r":0.0,"g":0.0,"b":0.0,"a":0.0}})"},
      {Dump(KRectParameter({1, 2, 3, 4})), R"({"value":{"x":1.0,"y":2.0,"width":3.0,"height":4.0}})"},
      {Dump(KCurveParameter()), R"({"value":null})"},
      {Dump(KGradientParameter()), R"({"value":null})"},
      {Dump(KAxisParameter(KAxis::Vertical)), R"({"value":1})"},
      {Dump(KTilingModeParameter()), R"({"value":0})"},
      {Dump(KTextureUsageParameter(KTextureUsage::Normal)), R"({"value":3})"},
      {Dump(KTextureWrapModeParameter(Engine::TextureWrapMode::MirrorOnce)), R"({"value":3})"},
      {Dump(KCullModeParameter(Engine::CullMode::Back)), R"({"value":2})"},
      {Dump(KBlendModeParameter(Engine::BlendMode::OneMinusSrcAlpha)), R"({"value":10})"},
      {Dump(KBlendOpParameter(Engine::BlendOp::HSLLuminosity)), R"({"value":35})"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(KParameters, CurveAndGradientRoundTrip) {
  const KCurveParameter curve(Engine::AnimationCurve::EaseInOut(0, 1, 1, 0));
  EXPECT_EQ(Read<KCurveParameter>(Dump(curve).c_str()), curve);

  Engine::Gradient g;
  g.SetKeys({{Engine::Color::Black(), 0}, {Engine::Color::White(), 1}}, {{1, 0}, {0.5f, 1}});
  const KGradientParameter gradient(g);
  EXPECT_EQ(Read<KGradientParameter>(Dump(gradient).c_str()), gradient);

  // Reading starts from a parameter that holds a curve, so this shows that an explicit null clears
  // the value, whereas a missing member would keep it.
  EXPECT_FALSE(Read(R"({"value":null})", curve).value.has_value());
}

TEST(KParameters, MissingMemberKeepsTheDefault) {
  EXPECT_EQ(Read(R"({})", KFloatParameter(0.7f)).value, 0.7f);
  EXPECT_EQ(Read(R"({"other":5})", KColorParameter(Engine::Color::White())).value, Engine::Color::White());
  // A partial colour overwrites only the channels it names.
  EXPECT_EQ(Read(R"({"value":{"g":0.5}})", KColorParameter(Engine::Color::White())).value,
            Engine::Color(1, 0.5f, 1, 1));
}

TEST(KParameters, EnumerationNumbersOutsideTheEnumerationAreKept) {
  // The number is cast without a range check and written back unchanged, so code that switches on
  // such a value must cope with numbers that have no enumerator.
  const auto tiling = Read<KTilingModeParameter>(R"({"value":42})");
  EXPECT_EQ(static_cast<int>(tiling.value), 42);
  EXPECT_EQ(Dump(tiling), R"({"value":42})");
  EXPECT_EQ(static_cast<int>(Read<KCullModeParameter>(R"({"value":-1})").value), -1);
  EXPECT_EQ(static_cast<int>(Read<KBlendOpParameter>(R"({"value":99})").value), 99);
}

TEST(KParameters, WrongValueShapeIsFormatError) {
  EXPECT_THROW(Read<KFloatParameter>(R"({"value":"big"})"), Engine::FormatException);
  EXPECT_THROW(Read<KCurveParameter>(R"({"value":[1]})"), Engine::FormatException);
  // An enumeration needs a whole number: 0.5 is rejected, not rounded or cut to 0.
  EXPECT_THROW(Read<KAxisParameter>(R"({"value":0.5})"), Engine::FormatException);
}

TEST(KParameters, EqualityComparesValues) {
  EXPECT_EQ(KFloatParameter(1), KFloatParameter(1));
  EXPECT_NE(KFloatParameter(1), KFloatParameter(2));
  EXPECT_EQ(KCurveParameter(), KCurveParameter());
  // An unset curve equals another unset one but differs from any set one. Two curves built
  // separately are equal when their contents are.
  EXPECT_NE(KCurveParameter(), KCurveParameter(Engine::AnimationCurve::Linear(0, 0, 1, 1)));
  EXPECT_EQ(KCurveParameter(Engine::AnimationCurve::Linear(0, 0, 1, 1)),
            KCurveParameter(Engine::AnimationCurve::Linear(0, 0, 1, 1)));
}
