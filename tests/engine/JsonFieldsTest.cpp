/*
 * Exercises the JSON mapping of structs through their VisitStored functions and checks what is
 * refused. Each struct hands its fields to a visitor by name and reference, and both ToJson and
 * FromJson go through that one function. Reading lays the document over an existing object, so
 * defaults set beforehand matter. Malformed text, wrong shapes and numbers out of range all
 * surface as FormatException.
 */
#include <gtest/gtest.h>

#include "engine/JsonFields.h"

namespace {

enum class Mode { A = 0, B = 1 };

struct Inner {
  float x = 0, y = 0;
  // Fields are passed by non-const reference so that the same function can serve writing and
  // reading. The order of these calls is the order of the keys in the output.
  template <class V>
  void VisitStored(V& v) {
    v("x", x);
    v("y", y);
  }
};

struct Outer {
  std::optional<std::string> name;
  // The default is not zero, so a read that cleared absent members would be noticed.
  int count = 7;
  Mode mode = Mode::A;
  Inner inner;
  std::vector<Inner> list;
  template <class V>
  void VisitStored(V& v) {
    v("name", name);
    v("count", count);
    v("mode", mode);
    v("inner", inner);
    v("list", list);
  }
};

}  // namespace

TEST(JsonFields, WritesFieldsInDeclarationOrderWithShortFloats) {
  Outer o;
  o.name = "n";
  o.inner = {320.0f, 0.1f};
  o.list = {{1, 2}};
  // The float 0.1f must come out as 0.1; widened to a double and printed in full it would read
  // 0.10000000149011612.
  EXPECT_EQ(Engine::Json::ToJson(o).dump(),
            R"({"name":"n","count":7,"mode":0,"inner":{"x":320.0,"y":0.1},"list":[{"x":1.0,"y":2.0}]})");
  Outer absent;
  EXPECT_EQ(Engine::Json::ToJson(absent)["name"], nullptr);
}

TEST(JsonFields, ReadOverwritesPresentMembersOnly) {
  Outer o;
  // Only y is given inside inner, which shows that nested objects are merged too, and the unknown
  // key is passed over without an error.
  Engine::Json::FromJson(Engine::Json::Parse(R"({"mode":9,"inner":{"y":3},"unknown":1})"), o);
  EXPECT_EQ(o.count, 7);
  EXPECT_EQ(static_cast<int>(o.mode), 9);  // kept as stored, even outside the enumeration
  EXPECT_EQ(o.inner.y, 3.0f);
  EXPECT_FALSE(o.name.has_value());
}

TEST(JsonFields, WrongShapesAreFormatErrors) {
  // The first four texts are valid JSON with the wrong kind of value for a field; the last is cut
  // short and already fails in Parse.
  for (const char* text : {R"({"count":"x"})", R"({"inner":[]})", R"({"list":{}})", R"({"name":3})", "[1,"}) {
    Outer o;
    EXPECT_THROW(Engine::Json::FromJson(Engine::Json::Parse(text), o), Engine::FormatException) << text;
  }
}

#include "engine/Math.h"

namespace {
struct ValueTypes {
  Engine::Color color = Engine::Color::White();
  Engine::Rect rect{320, 40, 0, 0};
  Engine::Vector2Int size{512, 256};
  template <class V>
  void VisitStored(V& v) {
    v("color", color);
    v("rect", rect);
    v("size", size);
  }
};
}  // namespace

TEST(JsonFields, EngineValueTypes) {
  ValueTypes s;
  EXPECT_EQ(
      Engine::Json::ToJson(s).dump(),
      R"({"color":{"r":1.0,"g":1.0,"b":1.0,"a":1.0},"rect":{"x":320.0,"y":40.0,"width":0.0,"height":0.0},)"
      R"("size":{"x":512,"y":256}})");
  // Only y is present, so x keeps its 512 and the result is (512, 3).
  Engine::Json::FromJson(Engine::Json::Parse(R"({"size":{"y":3}})"), s);
  EXPECT_EQ(s.size, Engine::Vector2Int(512, 3));
}

TEST(JsonFields, NumbersBeyondTheFieldTypeAreRefusedNamingTheField) {
  // These values fit a double but not a float, whose largest value is about 3.4e38. The path joins
  // field names with dots, and an array element adds no index, hence 'list.x'.
  const std::pair<const char*, const char*> cases[] = {{R"({"inner":{"y":1e39}})", "Field 'inner.y'"},
                                                       {R"({"inner":{"y":-1e39}})", "Field 'inner.y'"},
                                                       {R"({"list":[{"x":1e300}]})", "Field 'list.x'"}};
  for (const auto& [text, field] : cases) {
    Outer o;
    try {
      Engine::Json::FromJson(Engine::Json::Parse(text), o);
      ADD_FAILURE() << "accepted " << text;
    } catch (const Engine::FormatException& e) {
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the message begins with this text.
      EXPECT_EQ(std::string(e.what()).rfind(
                    std::string(field) + ": Expected a number within the range of a float", 0),
                0u)
          << e.what();
    }
  }
  Outer o;
  // The first number rounds to the largest float and must pass. The second is smaller than any
  // nonzero float can be, about 1.4e-45, and is accepted rather than refused as out of range.
  Engine::Json::FromJson(Engine::Json::Parse(R"({"inner":{"x":3.4028234e38,"y":-1e-46}})"), o);
  EXPECT_EQ(o.inner.x, std::numeric_limits<float>::max());
}

TEST(JsonFields, NestingBeyondTheLimitIsRefusedBeforeParsing) {
  const int limit = Engine::Json::kMaxDepth;
  auto nested = [](int depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  // Exactly the limit is still allowed; the loop below starts at one level more.
  EXPECT_NO_THROW(Engine::Json::Parse(nested(limit, '[', ']')));
  // Brackets inside strings, escaped quotes among them, are text, not nesting.
  EXPECT_NO_THROW(Engine::Json::Parse("[\"\\\"" + std::string(2 * limit, '[') + "\"]"));
  std::string objects;
  // Builds 100000 objects, each the value of the one before, around a single 1.
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  objects += "1" + std::string(100000, '}');
  // Far deeper than the stack would take, with a member after it as in a hostile file.
  for (const std::string& text :
       {nested(limit + 1, '[', ']'), "{\"a\":" + nested(100000, '[', ']') + ",\"b\":1}", objects}) {
    try {
      Engine::Json::Parse(text);
      ADD_FAILURE() << "accepted a document of " << text.size() << " bytes";
    } catch (const Engine::FormatException& e) {
      // The limit is spelled out as 512 here while the inputs are built from kMaxDepth, so a
      // change to the constant has to be matched in this text.
      EXPECT_NE(std::string(e.what()).find("deeper than 512 levels"), std::string::npos) << e.what();
    }
  }
}
