/*
 * Holds each name as an inline constexpr std::string_view, so each constant is a single object
 * across every translation unit and can be used in constant expressions; testing an answer against
 * one is plain string_view equality, with no allocation. Four namespaces keep attributes, roles,
 * subroles and actions apart, because the same text can be both an attribute and a role. Within
 * each namespace the constants run in ASCII order of their identifiers, capitals before small
 * letters, so a new name has one place to go.
 */
#pragma once

#include <string_view>

// The accessibility API's attribute, role, subrole and action names, written once. Code on either side
// of the accessibility interface (the element layer, the tools, the simulated desktop) names them
// through these constants rather than spelling the texts out.
namespace kestrio::Platform {

namespace AXAttribute {
// Accessibility takes a single attribute as a std::string_view, so these go straight into
// copyAttributeValue, isAttributeSettable and setAttributeValue. copyMultipleAttributeValues takes
// a span of std::string, so a batched read must first copy the names it wants into strings.
inline constexpr std::string_view activationPoint = "AXActivationPoint";
inline constexpr std::string_view children = "AXChildren";
inline constexpr std::string_view columnCount = "AXColumnCount";
inline constexpr std::string_view columnTitles = "AXColumnTitles";
inline constexpr std::string_view description = "AXDescription";
inline constexpr std::string_view disclosing = "AXDisclosing";
inline constexpr std::string_view disclosureLevel = "AXDisclosureLevel";
inline constexpr std::string_view enabled = "AXEnabled";
inline constexpr std::string_view focused = "AXFocused";
inline constexpr std::string_view focusedApplication = "AXFocusedApplication";
inline constexpr std::string_view focusedUIElement = "AXFocusedUIElement";
inline constexpr std::string_view help = "AXHelp";
inline constexpr std::string_view identifier = "AXIdentifier";
inline constexpr std::string_view maxValue = "AXMaxValue";
// Same text as AXRole::menuBar: only the namespace says whether "AXMenuBar" names the attribute or
// the role, and a raw comparison against the text cannot tell them apart.
inline constexpr std::string_view menuBar = "AXMenuBar";
inline constexpr std::string_view menuItemMarkChar = "AXMenuItemMarkChar";
inline constexpr std::string_view minValue = "AXMinValue";
inline constexpr std::string_view minimized = "AXMinimized";
inline constexpr std::string_view numberOfCharacters = "AXNumberOfCharacters";
inline constexpr std::string_view orientation = "AXOrientation";
inline constexpr std::string_view parent = "AXParent";
inline constexpr std::string_view placeholderValue = "AXPlaceholderValue";
inline constexpr std::string_view position = "AXPosition";
inline constexpr std::string_view role = "AXRole";
inline constexpr std::string_view rowCount = "AXRowCount";
inline constexpr std::string_view rows = "AXRows";
inline constexpr std::string_view selected = "AXSelected";
inline constexpr std::string_view selectedCells = "AXSelectedCells";
inline constexpr std::string_view selectedRows = "AXSelectedRows";
inline constexpr std::string_view selectedText = "AXSelectedText";
inline constexpr std::string_view selectedTextRange = "AXSelectedTextRange";
inline constexpr std::string_view size = "AXSize";
inline constexpr std::string_view subrole = "AXSubrole";
inline constexpr std::string_view title = "AXTitle";
// Each text here is "AX" followed by the identifier with its first letter raised, except this one,
// whose whole identifier is raised: url becomes "AXURL", not "AXUrl".
inline constexpr std::string_view url = "AXURL";
inline constexpr std::string_view value = "AXValue";
inline constexpr std::string_view valueDescription = "AXValueDescription";
inline constexpr std::string_view visibleCells = "AXVisibleCells";
inline constexpr std::string_view visibleRows = "AXVisibleRows";
// Same text as AXRole::window; a role read must be compared against AXRole::window and an
// attribute name against this one, even though both hold "AXWindow".
inline constexpr std::string_view window = "AXWindow";
inline constexpr std::string_view windows = "AXWindows";
} // namespace AXAttribute

namespace AXRole {
// Roles are texts read through the role attribute, not an enum, so an app may answer a role
// missing from this list; unknown is only one more named text and does not cover the roles left
// out.
inline constexpr std::string_view application = "AXApplication";
inline constexpr std::string_view button = "AXButton";
inline constexpr std::string_view cell = "AXCell";
inline constexpr std::string_view checkBox = "AXCheckBox";
inline constexpr std::string_view comboBox = "AXComboBox";
inline constexpr std::string_view disclosureTriangle = "AXDisclosureTriangle";
inline constexpr std::string_view grid = "AXGrid";
inline constexpr std::string_view group = "AXGroup";
inline constexpr std::string_view incrementor = "AXIncrementor";
inline constexpr std::string_view list = "AXList";
inline constexpr std::string_view menu = "AXMenu";
inline constexpr std::string_view menuBar = "AXMenuBar";
inline constexpr std::string_view menuBarItem = "AXMenuBarItem";
inline constexpr std::string_view menuItem = "AXMenuItem";
inline constexpr std::string_view outline = "AXOutline";
inline constexpr std::string_view outlineRow = "AXOutlineRow";
inline constexpr std::string_view popUpButton = "AXPopUpButton";
inline constexpr std::string_view radioButton = "AXRadioButton";
inline constexpr std::string_view row = "AXRow";
inline constexpr std::string_view scrollArea = "AXScrollArea";
inline constexpr std::string_view scrollBar = "AXScrollBar";
inline constexpr std::string_view searchField = "AXSearchField";
inline constexpr std::string_view slider = "AXSlider";
inline constexpr std::string_view staticText = "AXStaticText";
inline constexpr std::string_view systemWide = "AXSystemWide";
inline constexpr std::string_view tabButton = "AXTabButton";
inline constexpr std::string_view table = "AXTable";
inline constexpr std::string_view textArea = "AXTextArea";
inline constexpr std::string_view textField = "AXTextField";
inline constexpr std::string_view unknown = "AXUnknown";
inline constexpr std::string_view window = "AXWindow";
} // namespace AXRole

namespace AXSubrole {
// Subroles are a separate set of texts read through AXAttribute::subrole; none of them repeats a
// role's text.
inline constexpr std::string_view closeButton = "AXCloseButton";
inline constexpr std::string_view minimizeButton = "AXMinimizeButton";
inline constexpr std::string_view secureTextField = "AXSecureTextField";
inline constexpr std::string_view standardWindow = "AXStandardWindow";
inline constexpr std::string_view zoomButton = "AXZoomButton";
} // namespace AXSubrole

namespace AXAction {
// Action names go to Accessibility::performAction, which takes a std::string_view, so they pass as
// they are. Whether an element offers one is its answer to copyActionNames, which returns texts to
// compare with these.
inline constexpr std::string_view cancel = "AXCancel";
inline constexpr std::string_view confirm = "AXConfirm";
inline constexpr std::string_view decrement = "AXDecrement";
inline constexpr std::string_view increment = "AXIncrement";
inline constexpr std::string_view pick = "AXPick";
inline constexpr std::string_view press = "AXPress";
inline constexpr std::string_view raise = "AXRaise";
inline constexpr std::string_view scrollToVisible = "AXScrollToVisible";
inline constexpr std::string_view showMenu = "AXShowMenu";
// The action is "AXZoomWindow", while the window's zoom button is told apart by the subrole
// "AXZoomButton"; the two texts differ and are not interchangeable.
inline constexpr std::string_view zoomWindow = "AXZoomWindow";
} // namespace AXAction

} // namespace kestrio::Platform
