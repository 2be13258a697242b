#pragma once

#include <string>
#include <string_view>

#include "engine/JsonFields.h"
#include "graph/KNodeDescription.h"

namespace Quorvel::Kiln::Cli {

/// The stored form of a parameter's value from the text a user types, read by the parameter's
/// described type:
/// - float, int: a decimal number (an int within 32 bits);
/// - bool: true/false, yes/no, on/off or 1/0;
/// - color: "r,g,b" or "r,g,b,a" (alpha 1 when left out), or "#rrggbb" / "#rrggbbaa";
/// - vector2: "x,y"; rect: "x,y,width,height";
/// - enum: a member's name (letter case ignored) or its number;
/// - string: the text itself.
/// Text beginning with '{' or '[' is read as the stored JSON itself, which is also the only form
/// for curves, gradients and lists. Throws `Engine::FormatException` saying what the text should
/// have been.
Engine::Json::Value ParseParameterText(const KParameterDescription& parameter, std::string_view text);

/// "float", "enum (None, Albedo, Height, Normal)": the type a user is told a value must have.
std::string DescribeType(const KParameterDescription& parameter);

}  // namespace Quorvel::Kiln::Cli
