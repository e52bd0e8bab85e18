/*
 * Checks that ToolSchema builds JSON Schema objects from chained required and optional parameter
 * declarations, and that ToolDescriptor and ToolArgumentValidation read those schemas back. Each
 * builder call returns a schema that the next call extends, and json() renders the whole chain at
 * once. A nested ToolSchema can serve as an array's item type. The last test ties the pieces
 * together: a scripted tool carries a descriptor built from a schema, and argument validation
 * accepts or rejects call arguments by the names that schema declares.
 */
#include "KestrioMCPCore/ToolKit/ToolArgumentValidation.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolSchema.h"
#include "Support/ScriptedTool.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Parameter = ToolSchema::Parameter;

TEST(ToolSchema, WritesEveryTypeWithItsDescriptionEnumAndItems) {
    // A nested object schema, used below as the element type of the steps array; its own required
    // list holds only tool.
    const ToolSchema item =
        ToolSchema().required("tool", Parameter::string()).optional("arguments", Parameter::object());
    // Covers all six parameter kinds, a description on each but mode, an enum made by oneOf, and
    // arrays whose items are either a plain Parameter or a whole ToolSchema.
    const ToolSchema schema = ToolSchema()
                                  .optional("text", Parameter::string("A text."))
                                  .required("mode", Parameter::string().oneOf({"fast", "slow"}))
                                  .optional("count", Parameter::integer("How many."))
                                  .optional("ratio", Parameter::number("How much."))
                                  .optional("flag", Parameter::boolean("Whether."))
                                  .optional("extra", Parameter::object("Anything."))
                                  .optional("names", Parameter::array(Parameter::string(), "Some names."))
                                  .required("steps", Parameter::array(item, "Some steps."));
    // Descriptions appear only when given, and an array's items carry the element schema without a
    // description of its own.
    const Json::Value expected = {
        {"type", "object"},
        {"properties",
         {
             {"text", {{"type", "string"}, {"description", "A text."}}},
             {"mode", {{"type", "string"}, {"enum", {"fast", "slow"}}}},
             {"count", {{"type", "integer"}, {"description", "How many."}}},
             {"ratio", {{"type", "number"}, {"description", "How much."}}},
             {"flag", {{"type", "boolean"}, {"description", "Whether."}}},
             {"extra", {{"type", "object"}, {"description", "Anything."}}},
             {"names", {{"type", "array"}, {"description", "Some names."}, {"items", {{"type", "string"}}}}},
             {"steps",
              {{"type", "array"},
               {"description", "Some steps."},
               {"items",
                {{"type", "object"},
                 {"properties", {{"tool", {{"type", "string"}}}, {"arguments", {{"type", "object"}}}}},
                 {"required", {"tool"}}}}}},
         }},
        // In the order the parameters were declared.
        {"required", {"mode", "steps"}},
    };
    EXPECT_EQ(schema.json(), expected);
}

TEST(ToolSchema, WithoutParametersIsAnEmptyObjectSchemaWithoutRequired) {
    // With no parameters the schema still has an empty properties object, so the rendered schema
    // keeps a properties key even when there is nothing in it.
    EXPECT_EQ(ToolSchema().json(), (Json::Value{{"type", "object"}, {"properties", Json::Value::object()}}));
    // A schema with only optional parameters carries no required key at all, rather than an empty
    // array.
    EXPECT_EQ(ToolSchema().optional("a", Parameter::string()).json().contains("required"), false);
    // Without a schema argument, ToolDescriptor::of uses the empty object schema as its
    // inputSchema.
    EXPECT_EQ(ToolDescriptor::of("t", "Does it."),
              (Json::Value{{"name", "t"},
                           {"description", "Does it."},
                           {"inputSchema", {{"type", "object"}, {"properties", Json::Value::object()}}}}));
}

TEST(ToolSchema, TheArgumentCheckAcceptsExactlyTheDeclaredNames) {
    const ToolSchema schema =
        ToolSchema().required("target", Parameter::string()).optional("newInstance", Parameter::boolean());
    // declaredNames reads the property names back out of the rendered JSON, as an ordered set.
    EXPECT_EQ(ToolSchema::declaredNames(schema.json()), (std::set<std::string>{"newInstance", "target"}));

    auto tool = TestSupport::ScriptedTool::answering("t", "");
    tool->setDescriptor(ToolDescriptor::of("t", "Does it.", schema));
    // The validator takes its names from the tool's descriptor, so they match those of the schema
    // the descriptor was built from.
    EXPECT_EQ(ToolArgumentValidation::declaredParameterNames(*tool),
              ToolSchema::declaredNames(schema.json()));
    // An accepted call yields an empty result; rejection returns a JSON object only when something
    // is wrong.
    EXPECT_FALSE(ToolArgumentValidation::rejection({{"target", "/tmp"}, {"newInstance", true}}, *tool));
    // Matching is case-sensitive: Target is refused, and didYouMean maps it to the declared
    // spelling.
    EXPECT_EQ((*ToolArgumentValidation::rejection({{"Target", "/tmp"}}, *tool))["didYouMean"],
              (Json::Value{{"Target", "target"}}));
}

} // namespace
} // namespace kestrio
