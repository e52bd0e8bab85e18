/*
 * Drives the post-action answer built by ActedResponse: resolving a stored reference, reading the
 * refresh scope, re-walking part of the control tree after an action, and running an action under
 * the settle engine. Most tests start from StoredApp, which walks and stores a small tree so
 * references can be resolved and their parents found. Results come back as JSON text; the helpers
 * parse them and build the expected stale and not-ready error answers. Changes made to the
 * simulated app after the tree is stored, such as added, rebuilt or killed nodes, show which parts
 * of the tree each call reads again.
 */
#include "AXKit/ControlWalker.h"
#include "AXKit/ToolKit/ActedResponse.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "Platform/Deadline.h"
#include "Support/AXToolFixture.h"
#include "Support/RecordingInput.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXValue;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;
using TestSupport::AXToolFixture;

// Parses an answer, flagging text that is not a JSON container; on failure an empty value is
// returned so the following comparison fails too.
Json::Value parsed(const std::string& text) {
    const auto value = Json::parseContainer(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Json::Value());
}

// The expected answer for a reference that is unknown or no longer points at a live element.
Json::Value stale(const std::string& ref) {
    return {{"success", false},
            {"error", "stale_ref"},
            {"ref", ref},
            {"howToFix", "Re-run control_app to refresh refs."}};
}

// The expected answer for an element that exists but still has no role when the wait ends.
Json::Value notReady(const std::string& ref) {
    return {{"success", false},
            {"error", "element_not_ready"},
            {"ref", ref},
            {"howToFix", "The element is mid-update (appearing or animating). Retry in a moment."}};
}

// The answer of resolveRef, parsed when it is an error text; null for a resolved element.
Json::Value resolveAnswer(ElementRegistry& registry, const std::string& ref) {
    const ActedResponse::ResolvedRef resolved = ActedResponse::resolveRef(registry, ref);
    if (const auto* error = std::get_if<std::string>(&resolved)) {
        return parsed(*error);
    }
    return nullptr;
}

// An app whose window holds a pane with a "Save" button and a "Revert" button beside the pane, and a
// toolbar outside the window: its control tree walked and stored, as control_app leaves it.
struct StoredApp : AXToolFixture {
    // The member initializer for app has already launched "Editor" before this body runs, so
    // app.window is usable here.
    StoredApp() {
        pane = app.window.add("AXGroup").description("Pane").id();
        save = SimulatedNodeBuilder(ax(), pane).add("AXButton").title("Save").actions({"AXPress"}).id();
        revert = app.window.add("AXButton").title("Revert").actions({"AXPress"}).id();
        // The loose group hangs off the application root, not the window, so it has no window
        // above it.
        loose = root(app.pid).add("AXGroup").description("Loose").id();
        looseButton = SimulatedNodeBuilder(ax(), loose).add("AXButton").title("Floating").id();
        const AXElement rootElement = AXElement::application(ax(), app.pid);
        // The walk gets a 10 s deadline on the virtual clock and no extra limit; its result is
        // stored for the app's pid, giving the refs and parent links the tests resolve.
        registry().storeControlTree(ControlWalker::build(rootElement, registry(), app.pid,
                                                         Platform::Deadline(clock(), 10), std::nullopt),
                                    app.pid);
    }
    Json::Value acted(SimulatedNodeId node, ActedResponse::RefreshScope scope) const {
        return actedOn(ref(node), scope);
    }
    // Starts from a base answer of success and the acted ref, with the standard re-walk time as
    // deadline, so any hierarchy or resolvedFrom key in the result comes from actedResponse.
    Json::Value actedOn(const std::string& acted, ActedResponse::RefreshScope scope) const {
        const Platform::Deadline deadline(clock(), ActedResponse::rewalkSeconds);
        return parsed(ActedResponse::actedResponse(registry(), acted, deadline,
                                                   {{"success", true}, {"ref", acted}}, scope));
    }

    LaunchedApp app = launch("Editor");
    // Node ids stay 0 only until the constructor body assigns them.
    SimulatedNodeId pane = 0;
    SimulatedNodeId save = 0;
    SimulatedNodeId revert = 0;
    SimulatedNodeId loose = 0;
    SimulatedNodeId looseButton = 0;
};

// Looks only at the hierarchy text; an answer without one mentions nothing.
bool mentions(const Json::Value& answer, std::string_view text) {
    return answer.value("hierarchy", std::string()).find(text) != std::string::npos;
}

TEST(ActedResponse, ResolvingAReferenceNeverFindsARebuiltElementAgain) {
    const StoredApp fixture;
    ElementRegistry& registry = fixture.registry();
    const std::string save = fixture.ref(fixture.save);
    EXPECT_EQ(resolveAnswer(registry, save), nullptr);
    // A healthy element costs one role read.
    fixture.ax().clearCalls();
    EXPECT_EQ(resolveAnswer(registry, save), nullptr);
    // The second resolve reads one attribute and nothing more, so checking a live element is a
    // single role read.
    EXPECT_EQ(fixture.ax().callCount(Platform::SimulatedAccessibility::Call::copyAttribute), 1u);

    EXPECT_EQ(resolveAnswer(registry, "e99999"), stale("e99999"));
    // A text that is not a known reference, even a visible title, answers stale rather than being
    // searched for.
    EXPECT_EQ(resolveAnswer(registry, "Save"), stale("Save"));

    // The app rebuilds the pane: the old reference is invalid and forgotten, with no candidates.
    fixture.ax().rebuildSubtree(fixture.pane);
    EXPECT_EQ(resolveAnswer(registry, save), stale(save));
    // Rebuilding gives the pane's nodes new identities; resolving the old reference also drops it
    // from the registry.
    EXPECT_FALSE(registry.element(save));
}

TEST(ActedResponse, AReferenceOfAnAppThatQuitIsEvictedOnFirstUse) {
    const StoredApp fixture;
    const std::string revert = fixture.ref(fixture.revert);
    fixture.desktop().endProcess(fixture.app.pid);
    EXPECT_EQ(resolveAnswer(fixture.registry(), revert), stale(revert));
    EXPECT_FALSE(fixture.registry().element(revert));
    // After eviction a second use still answers stale instead of failing differently.
    EXPECT_EQ(resolveAnswer(fixture.registry(), revert), stale(revert));
}

TEST(ActedResponse, AnElementWithoutARoleIsWaitedForAFewTenthsOfASecond) {
    struct Case {
        const char* name;
        // Seconds until the element gets its role; none: never.
        std::optional<double> roleAfter;
        bool ready;
    };
    const Case cases[] = {
        {"appears in time", 0.12, true},
        {"appears after the wait", 0.4, false},
        {"never appears", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const AXToolFixture fixture;
        const auto app = fixture.launch("Editor");
        const SimulatedNodeId node = app.window.add("AXButton").title("Later").id();
        // An empty role string makes the element look half-built, so resolution waits for a role
        // instead of answering at once.
        fixture.ax().setAttribute(node, "AXRole", AXValue::ofText(""));
        if (c.roleAfter) {
            fixture.ax().scheduleAfter(*c.roleAfter, [node](Platform::SimulatedAccessibility& ax) {
                ax.setAttribute(node, "AXRole", AXValue::ofText("AXButton"));
            });
        }
        const std::string ref = fixture.ref(node);
        const double start = fixture.clock().monotonicNow();
        EXPECT_EQ(resolveAnswer(fixture.registry(), ref), c.ready ? Json::Value() : notReady(ref)) << c.name;
        const double waited = fixture.clock().monotonicNow() - start;
        if (c.ready) {
            // A role set at 0.12 s is seen at 0.15 s, the first check after it, so the wait stops
            // early.
            EXPECT_NEAR(waited, 0.15, 1e-6) << c.name;
        } else {
            // Without a role the wait gives up between 0.3 s and 0.35 s; the role that comes at
            // 0.4 s arrives too late.
            EXPECT_GE(waited, 0.3 - 1e-6) << c.name;
            EXPECT_LE(waited, 0.35 + 1e-6) << c.name;
        }
        // The reference stays for a retry, which works once the element is complete.
        fixture.clock().sleepFor(1);
        // Both cases that get a role resolve after the extra second; the case with no role is not
        // retried.
        if (c.roleAfter) {
            EXPECT_EQ(resolveAnswer(fixture.registry(), ref), nullptr) << c.name;
        }
    }
}

TEST(ActedResponse, AnElementWithoutARoleWhoseAppQuitMeanwhileIsStale) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    const SimulatedNodeId node = app.window.add("AXButton").id();
    fixture.ax().setAttribute(node, "AXRole", AXValue::ofText(""));
    const std::string ref = fixture.ref(node);
    fixture.ax().scheduleAfter(
        0.1, [&](Platform::SimulatedAccessibility&) { fixture.desktop().endProcess(app.pid); });
    // The app ends during the role wait, so the answer is stale rather than not ready, and the
    // reference is evicted.
    EXPECT_EQ(resolveAnswer(fixture.registry(), ref), stale(ref));
    EXPECT_FALSE(fixture.registry().element(ref));
}

TEST(ActedResponse, EveryActingToolSaysWhenItsElementDidNotAnswer) {
    // Bases are built in declaration order, so the recording input exists before AXToolFixture is
    // handed its click and type hooks.
    struct Silent : TestSupport::WithRecordingInput, AXToolFixture {
        Silent() : AXToolFixture(input.click(), input.type()) {}
    };
    struct Case {
        const char* tool;
        Json::Value arguments;
    };
    const Case cases[] = {
        {"action", {{"action", "press"}}}, {"change_text", {{"value", "x"}}},
        {"change_value", {{"value", 3}}},  {"click", Json::Value::object()},
        {"type", {{"text", "x"}}},
    };
    for (const Case& c : cases) {
        const Silent fixture;
        const auto app = fixture.launch("Editor");
        const SimulatedNodeId field = app.window.add("AXTextField")
                                          .editableText("old")
                                          .actions({"AXPress"})
                                          .control({{120, 140}, {200, 20}})
                                          .id();
        const std::string ref = fixture.ref(field);
        Json::Value arguments = c.arguments;
        arguments["ref"] = ref;
        // With no refresh the answer is only the error, which keeps the comparison exact.
        arguments["refresh"] = "none";
        // The field answers far later than any wait, so every attribute read on it times out.
        fixture.ax().setLatency(field, 1e6);
        const Platform::Stopwatch stopwatch(fixture.clock());
        // Each of the five tools gives the same timeout answer, with advice that differs from the
        // role-wait answer.
        EXPECT_EQ(fixture.call(c.tool, arguments),
                  (Json::Value{
                      {"success", false},
                      {"error", "element_not_ready"},
                      {"ref", ref},
                      {"howToFix", "The element did not answer (its app may be busy). Retry in a moment."}}))
            << c.tool;
        // One role read, as long as the app's default time allows.
        EXPECT_NEAR(stopwatch.elapsedSeconds(), Platform::SimulatedAccessibility::defaultMessagingTimeout,
                    1e-6)
            << c.tool;
        // No click or typing is sent and the value stays "old": the tools stop at the first
        // unanswered read, before acting.
        EXPECT_TRUE(fixture.input.clicks().empty()) << c.tool;
        EXPECT_TRUE(fixture.input.typings().empty()) << c.tool;
        EXPECT_EQ(*fixture.ax().attribute(field, "AXValue")->asText(), "old") << c.tool;
    }
}

TEST(ActedResponse, TheRefreshScopeIsOneOfThreeExactTexts) {
    using ActedResponse::RefreshScope;
    // The error answer lists the three accepted texts.
    const Json::Value invalid = {
        {"success", false}, {"error", "invalid_refresh_scope"}, {"valid", {"parent", "window", "none"}}};
    struct Case {
        Json::Value arguments;
        std::variant<RefreshScope, Json::Value> expected;
    };
    // A missing refresh or one that is not a string falls back to parent; a string must match a
    // scope exactly, with no case folding or trimming.
    const Case cases[] = {
        {Json::Value::object(), RefreshScope::parent},
        {{{"refresh", "parent"}}, RefreshScope::parent},
        {{{"refresh", "window"}}, RefreshScope::window},
        {{{"refresh", "none"}}, RefreshScope::none},
        {{{"refresh", 3}}, RefreshScope::parent},
        {{{"refresh", nullptr}}, RefreshScope::parent},
        {{{"refresh", true}}, RefreshScope::parent},
        {{{"refresh", "Window"}}, invalid},
        {{{"refresh", ""}}, invalid},
        {{{"refresh", "none "}}, invalid},
    };
    for (const Case& c : cases) {
        const auto scope = ActedResponse::refreshScope(c.arguments);
        if (const auto* error = std::get_if<std::string>(&scope)) {
            EXPECT_EQ(parsed(*error), std::get<Json::Value>(c.expected)) << c.arguments;
        } else {
            EXPECT_EQ(std::get<RefreshScope>(scope), std::get<RefreshScope>(c.expected)) << c.arguments;
        }
    }
    EXPECT_EQ(
        ActedResponse::refreshScopeParameter().json(),
        (Json::Value{{"type", "string"},
                     {"enum", {"parent", "window", "none"}},
                     {"description", "Post-action refresh scope: parent (default, local context) · window "
                                     "(after a navigation/pane swap) · none (just {ok})."}}));
}

TEST(ActedResponse, TheScopeIsReadBeforeTheReferenceIsResolved) {
    const StoredApp fixture;
    // The unknown reference would be stale, but the bad scope is reported instead, so the scope is
    // checked first.
    const auto invalid = ActedResponse::target(fixture.registry(), {{"refresh", "Window"}}, "e99999");
    EXPECT_EQ(parsed(std::get<std::string>(invalid))["error"], "invalid_refresh_scope");
    const auto missing = ActedResponse::target(fixture.registry(), {{"refresh", "window"}}, "e99999");
    EXPECT_EQ(parsed(std::get<std::string>(missing)), stale("e99999"));
    const std::string save = fixture.ref(fixture.save);
    const auto found = ActedResponse::target(fixture.registry(), {{"refresh", "none"}}, save);
    // With both parts valid the target carries the reference text, its resolved element and the
    // scope.
    ASSERT_TRUE(std::holds_alternative<ActedResponse::Target>(found));
    EXPECT_EQ(std::get<ActedResponse::Target>(found).ref, save);
    EXPECT_EQ(std::get<ActedResponse::Target>(found).element, fixture.element(fixture.save));
    EXPECT_EQ(std::get<ActedResponse::Target>(found).scope, ActedResponse::RefreshScope::none);
}

TEST(ActedResponse, EachScopeWalksItsPartOfTheTreeAgain) {
    using ActedResponse::RefreshScope;
    const StoredApp fixture;
    // A new button in the pane shows only in a fresh walk.
    SimulatedNodeBuilder(fixture.ax(), fixture.pane).add("AXButton").title("Discard");

    // With no refresh the base answer comes back unchanged, with no hierarchy.
    const Json::Value none = fixture.acted(fixture.save, RefreshScope::none);
    EXPECT_EQ(none, (Json::Value{{"success", true}, {"ref", fixture.ref(fixture.save)}}));

    // Parent scope re-walks the pane that holds Save: the new Discard button shows, but Revert,
    // outside the pane, does not, and no resolvedFrom is added while the parent is alive.
    const Json::Value parent = fixture.acted(fixture.save, RefreshScope::parent);
    EXPECT_TRUE(mentions(parent, "Discard")) << parent;
    EXPECT_FALSE(mentions(parent, "Revert")) << parent;
    EXPECT_FALSE(parent.contains("resolvedFrom"));

    // Window scope re-walks the whole window, so Revert shows too; the toolbar group outside the
    // window stays out.
    const Json::Value window = fixture.acted(fixture.save, RefreshScope::window);
    EXPECT_TRUE(mentions(window, "Discard")) << window;
    EXPECT_TRUE(mentions(window, "Revert")) << window;
    EXPECT_FALSE(mentions(window, "Floating")) << window;
    // On the window itself it walks that window.
    EXPECT_EQ(fixture.acted(fixture.app.window.id(), RefreshScope::window)["hierarchy"], window["hierarchy"]);

    // Without a window above it, "window" walks the parent.
    EXPECT_EQ(fixture.acted(fixture.looseButton, RefreshScope::window),
              fixture.acted(fixture.looseButton, RefreshScope::parent));
    EXPECT_TRUE(mentions(fixture.acted(fixture.looseButton, RefreshScope::window), "Loose"));
}

TEST(ActedResponse, AnElementWithoutAStoredParentWalksItself) {
    using ActedResponse::RefreshScope;
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    const SimulatedNodeId group = app.window.add("AXGroup").description("Found").id();
    SimulatedNodeBuilder(fixture.ax(), group).add("AXButton").title("Inside");
    // The reference is made without a stored walk, so the registry knows no parent for it.
    const std::string found = fixture.ref(group);
    const Platform::Deadline deadline(fixture.clock(), 4);
    const Json::Value answer = parsed(ActedResponse::actedResponse(fixture.registry(), found, deadline,
                                                                   {{"ref", found}}, RefreshScope::parent));
    // The answer covers the group's own children and nothing from the app above it.
    EXPECT_TRUE(mentions(answer, "Inside")) << answer;
    EXPECT_FALSE(mentions(answer, "Editor")) << answer;
    EXPECT_FALSE(answer.contains("resolvedFrom"));

    // With nothing alive on the way up, the base stays as it is and the re-reading tools answer stale.
    fixture.ax().killSubtree(group);
    // With the group gone, actedResponse returns the base answer untouched rather than an error.
    EXPECT_EQ(parsed(ActedResponse::actedResponse(fixture.registry(), found, deadline, {{"ref", found}},
                                                  RefreshScope::parent)),
              (Json::Value{{"ref", found}}));
    // The re-reading call, given the same element, answers stale.
    EXPECT_EQ(parsed(ActedResponse::subtreeResponse(fixture.registry(), found, deadline)), stale(found));
}

TEST(ActedResponse, ADeadParentIsReplacedByTheNearestLiveAncestor) {
    using ActedResponse::RefreshScope;
    const StoredApp fixture;
    const std::string save = fixture.ref(fixture.save);
    const std::string window = fixture.ref(fixture.app.window.id());
    fixture.ax().killSubtree(fixture.pane);
    const Json::Value answer = fixture.actedOn(save, RefreshScope::parent);
    // The killed pane is skipped and the window, its nearest live ancestor, is walked;
    // resolvedFrom names that ancestor's reference.
    EXPECT_EQ(answer["resolvedFrom"], window);
    EXPECT_TRUE(mentions(answer, "Revert")) << answer;
    // Save died with the pane, so it is absent from the fresh walk.
    EXPECT_FALSE(mentions(answer, "Save")) << answer;
}

TEST(ActedResponse, TheSubtreeAnswerOfTheRereadingTools) {
    const StoredApp fixture;
    const std::string save = fixture.ref(fixture.save);
    const std::string pane = fixture.ref(fixture.pane);
    const Platform::Deadline deadline(fixture.clock(), 4);
    const Json::Value live = parsed(ActedResponse::subtreeResponse(fixture.registry(), pane, deadline));
    // A live subtree answer has exactly success, ref and hierarchy, with no resolvedFrom.
    EXPECT_EQ(live.size(), 3u) << live;
    EXPECT_EQ(live["success"], true);
    EXPECT_EQ(live["ref"], pane);
    EXPECT_TRUE(mentions(live, "Save"));
    // Stored: the pane's fresh subtree is what later calls see.
    EXPECT_TRUE(fixture.registry().controlNode(pane));

    fixture.ax().killSubtree(fixture.save);
    const Json::Value parent = parsed(ActedResponse::subtreeResponse(fixture.registry(), save, deadline));
    // Save itself is dead, so its parent pane is walked and named in resolvedFrom, while ref stays
    // the requested one.
    EXPECT_EQ(parent["resolvedFrom"], pane);
    EXPECT_EQ(parent["ref"], save);
}

TEST(ActedResponse, TheActionRunsOnceSettledWhenThePidIsReadable) {
    const StoredApp fixture;
    const std::string save = fixture.ref(fixture.save);
    int runs = 0;
    // Empty arguments give the default parent scope.
    const auto target = std::get<ActedResponse::Target>(ActedResponse::target(fixture.registry(), {}, save));
    const double start = fixture.clock().monotonicNow();
    const Json::Value answer = parsed(ActedResponse::act(
        fixture.registry(), target,
        [&] {
            ++runs;
            return true;
        },
        [&](bool performed) {
            return Json::Value{{"success", performed}, {"ref", save}};
        }));
    // The action runs once, and its result reaches the answer builder as performed; the hierarchy
    // is then added.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(answer["success"], true);
    EXPECT_TRUE(mentions(answer, "Save"));
    // Nothing changed: the settle engine waited its whole first-change window.
    EXPECT_GE(fixture.clock().monotonicNow() - start, 3.0);

    // Without a process id the action runs directly.
    runs = 0;
    const double direct = fixture.clock().monotonicNow();
    // The system-wide element has no process id, so no settling is tried.
    EXPECT_FALSE(ActedResponse::performSettled(fixture.registry(), AXElement::systemWide(fixture.ax()), [&] {
        ++runs;
        return false;
    }));
    EXPECT_EQ(runs, 1);
    // The action's own false is returned, and almost no virtual time passes.
    EXPECT_LT(fixture.clock().monotonicNow() - direct, 0.1);
}

} // namespace
} // namespace kestrio
