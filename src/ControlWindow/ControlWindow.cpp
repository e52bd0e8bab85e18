/*
 * Builds the control app's window as a scrolling stack of five group boxes and keeps it in step
 * with AppModel. Each widget's signal is wired to one model call, and the model's change callback
 * runs showModel, which rewrites every label, visibility and control from the model's state.
 * Activity settings are edited by copying the model's config, changing one field, handing the copy
 * back and then saving. showModel writes values back into the controls without triggering their
 * edit signals, so no edit loops. Showing the window refreshes the model and starts the idle-time
 * loop; hiding it drops the loop.
 */
#include "ControlWindow/ControlWindow.h"

#include "ControlWindow/DebugMonitorView.h"
#include "ControlWindow/TextStyle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

namespace kestrio {

using TextStyle::qText;

namespace {

// Pieces of the agent line that agentLine joins; each state of an AgentVersion uses its own.
constexpr std::string_view agentPrefix = "Agent: v";
constexpr std::string_view matchesSuffix = " ✓ matches this app";
constexpr std::string_view differsInfix = " ⚠︎ differs from this app (v";
constexpr std::string_view differsSuffix = ") — re-register to update";
constexpr std::string_view staleBuildLine =
    "Agent: same version but a different (stale) build is running — re-register to update";
constexpr std::string_view unreachablePrefix = "Agent: not reachable (";
constexpr std::string_view unreachableSuffix = ") — register the host below";
constexpr std::string_view unknownLine = "Agent: —";
constexpr std::string_view checkingLine = "Agent: checking…";
constexpr std::string_view secondsSuffix = "s";
constexpr std::string_view emphasisMark = "**";
// The sliders move in tenths of a second; the settings keep whole seconds.
constexpr int sliderStepsPerSecond = 10;
// A fixed width for a slider's value label, so the slider keeps its length as the text changes,
// for example between "Off" and "59s".
constexpr int valueLabelWidth = 48;

// Text in which each span between "**" marks is bold, as markup with everything else escaped.
QString emphasised(std::string_view text) {
    // After splitting on the mark, every odd-indexed span lies between a pair of marks. For
    // example, "Grant **Accessibility** now" gives ["Grant ", "Accessibility", " now"], and only
    // the middle span is bolded. An unmatched last mark bolds the rest of the text.
    const QStringList spans = qText(text).split(qText(emphasisMark));
    QString markup;
    for (qsizetype index = 0; index < spans.size(); ++index) {
        const QString span = spans[index].toHtmlEscaped();
        markup += index % 2 == 1 ? "<b>" + span + "</b>" : span;
    }
    return markup;
}

// A push button that runs `action` when clicked; connecting through `receiver` ties the connection
// to that object's lifetime.
QPushButton* button(std::string_view label, QWidget* receiver, std::function<void()> action) {
    auto* made = new QPushButton(qText(label));
    QObject::connect(made, &QPushButton::clicked, receiver, std::move(action));
    return made;
}

// A row of widgets, vertically centred, `spacing` apart, leading-aligned.
QWidget* row(std::initializer_list<QWidget*> items, int spacing = 8) {
    auto* made = new QWidget;
    auto* layout = new QHBoxLayout(made);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        layout->addWidget(item, 0, Qt::AlignVCenter);
    }
    // The trailing stretch takes the spare width, which keeps the items at the leading edge.
    layout->addStretch(1);
    return made;
}

// A titled group box whose inner vertical layout is handed back through `content` for the caller
// to fill; its items sit at the top.
QGroupBox* box(std::string_view title, QVBoxLayout*& content, int spacing = 8) {
    auto* made = new QGroupBox(qText(title));
    content = new QVBoxLayout(made);
    content->setContentsMargins(8, 8, 8, 8);
    content->setSpacing(spacing);
    content->setAlignment(Qt::AlignTop);
    return made;
}

QLabel* wrapped(QLabel* label) {
    label->setWordWrap(true);
    return label;
}

} // namespace

// One slider of the activity box: its row, the slider, the value label, and the member of
// ActivityConfig it edits, so that showModel can treat both sliders alike.
struct ControlWindow::SliderRow {
    QWidget* row = nullptr;
    QSlider* slider = nullptr;
    QLabel* value = nullptr;
    std::int64_t ActivityConfig::*field = nullptr;
};

// Picks the text by visiting the state's alternative. A mismatch names both versions by their
// display strings, the unreachable state carries the check's reason, and the other states are
// fixed lines.
std::string ControlWindow::agentLine(const AgentVersion& version) {
    struct Line {
        std::string operator()(const AgentVersion::Matched& matched) const {
            return std::string(agentPrefix) + matched.agent.displayString() + std::string(matchesSuffix);
        }
        std::string operator()(const AgentVersion::VersionMismatch& mismatch) const {
            return std::string(agentPrefix) + mismatch.agent.displayString() + std::string(differsInfix) +
                   mismatch.client.displayString() + std::string(differsSuffix);
        }
        std::string operator()(const AgentVersion::StaleBuild&) const { return std::string(staleBuildLine); }
        std::string operator()(const AgentVersion::Unreachable& unreachable) const {
            return std::string(unreachablePrefix) + unreachable.reason + std::string(unreachableSuffix);
        }
        std::string operator()(const AgentVersion::Unknown&) const { return std::string(unknownLine); }
        std::string operator()(const AgentVersion::Checking&) const { return std::string(checkingLine); }
    };
    return std::visit(Line{}, version.state);
}

// Only a version mismatch or a stale build is shown as a warning; an unreachable agent is not.
bool ControlWindow::agentLineWarns(const AgentVersion& version) {
    return std::holds_alternative<AgentVersion::VersionMismatch>(version.state) ||
           std::holds_alternative<AgentVersion::StaleBuild>(version.state);
}

std::string ControlWindow::idleValueText(std::int64_t seconds) {
    return seconds == 0 ? std::string(offValue) : std::to_string(seconds) + std::string(secondsSuffix);
}

// Lays out the header (title on the left, selectable version and build on the right, on one
// baseline), the tagline, the five boxes and a Refresh button. All of it sits in a frameless
// scroll area with no horizontal scroll bar.
ControlWindow::ControlWindow(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setWindowTitle(qText(title));
    setMinimumSize(minimumWidth, minimumHeight);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);

    QLabel* titleLabel = TextStyle::label(qText(title), TextStyle::Size::largeTitle);
    const BuildInfo& version = model_.clientVersion();
    QLabel* versionLabel = TextStyle::label(qText(std::string(versionPrefix) + version.displayString() +
                                                  std::string(buildInfix) + version.buildId),
                                            TextStyle::Size::callout, TextStyle::Colour::secondary);
    TextStyle::makeSelectable(*versionLabel);
    versionLabel->setWordWrap(true);
    auto* header = new QHBoxLayout;
    header->addWidget(titleLabel, 0, Qt::AlignBaseline);
    header->addStretch(1);
    header->addWidget(versionLabel, 0, Qt::AlignBaseline);
    stack->addLayout(header);
    stack->addWidget(
        wrapped(TextStyle::label(qText(tagline), TextStyle::Size::body, TextStyle::Colour::secondary)));

    stack->addWidget(makeHostAgentBox());
    stack->addWidget(makePermissionsBox());
    stack->addWidget(makeRelayBox());
    QVBoxLayout* monitorContent = nullptr;
    QGroupBox* monitor = box(monitorTitle, monitorContent, 6);
    monitor_ = new DebugMonitorView(model_);
    monitorContent->addWidget(monitor_);
    stack->addWidget(monitor);
    stack->addWidget(makeActivityBox());
    stack->addWidget(button(refreshButton, this, [this] { model_.refresh(); }), 0, Qt::AlignLeft);
    stack->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // From here on each model change redraws the window; the direct call fills it once before any
    // change arrives.
    model_.setChangeCallback([this] { showModel(); });
    showModel();
}

ControlWindow::~ControlWindow() {
    // Clears the callback so the model never calls showModel on a destroyed window.
    model_.setChangeCallback(nullptr);
}

// The Applications-folder warning, status, agent line and last message start empty; showModel
// fills them and hides the ones that do not apply.
QWidget* ControlWindow::makeHostAgentBox() {
    QVBoxLayout* content = nullptr;
    QGroupBox* made = box(hostAgentTitle, content);
    notInApplications_ = wrapped(TextStyle::label(qText(notInApplicationsWarning), TextStyle::Size::callout,
                                                  TextStyle::Colour::orange));
    status_ = TextStyle::label(QString());
    agent_ = wrapped(TextStyle::label(QString()));
    lastMessage_ = wrapped(TextStyle::label(QString(), TextStyle::Size::callout, TextStyle::Colour::red));
    content->addWidget(notInApplications_);
    content->addWidget(status_);
    content->addWidget(agent_);
    content->addWidget(lastMessage_);
    content->addWidget(row({button(registerButton, this, [this] { model_.registerAgent(); }),
                            button(unregisterButton, this, [this] { model_.unregisterAgent(); }),
                            button(loginItemsButton, this, [this] { model_.openLoginItemsSettings(); })}));
    return made;
}

QWidget* ControlWindow::makePermissionsBox() {
    QVBoxLayout* content = nullptr;
    QGroupBox* made = box(permissionsTitle, content);
    QLabel* sentence = TextStyle::label(QString(), TextStyle::Size::body, TextStyle::Colour::secondary);
    sentence->setTextFormat(Qt::RichText);
    // Rich text lets the ** spans of the sentence show in bold, while emphasised escapes the rest.
    sentence->setText(emphasised(permissionsSentence));
    content->addWidget(wrapped(sentence));
    content->addWidget(
        row({button(openAccessibilityButton, this, [this] { model_.open(std::string(accessibilityPane)); }),
             button(openScreenRecordingButton, this,
                    [this] { model_.open(std::string(screenRecordingPane)); })}));
    return made;
}

QWidget* ControlWindow::makeRelayBox() {
    QVBoxLayout* content = nullptr;
    QGroupBox* made = box(relayTitle, content);
    QLabel* relay = TextStyle::label(qText(model_.relayPath()));
    TextStyle::setSize(*relay, TextStyle::Size::caption, true);
    TextStyle::makeSelectable(*relay);
    // A long path must not widen the window: what does not fit is cut, and still selected whole.
    relay->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    content->addWidget(relay);
    content->addWidget(button(copyConfigButton, this,
                              [this] {
                                  // Replaces the clipboard's contents with the model's config
                                  // JSON, read at the moment of the click.
                                  QClipboard* clipboard = QApplication::clipboard();
                                  clipboard->clear();
                                  clipboard->setText(qText(model_.configJSON()));
                              }),
                       0, Qt::AlignLeft);
    return made;
}

QWidget* ControlWindow::makeActivityBox() {
    QVBoxLayout* content = nullptr;
    QGroupBox* made = box(activityTitle, content);
    idle_ = TextStyle::label(QString(), TextStyle::Size::caption, TextStyle::Colour::secondary);
    TextStyle::setSize(*idle_, TextStyle::Size::caption, true);
    content->addWidget(idle_);

    failure_ = wrapped(TextStyle::label(QString(), TextStyle::Size::callout, TextStyle::Colour::red));
    // The failure message and its Retry button form one row, which showModel shows only while the
    // model reports an activity config failure.
    failureRow_ = row({failure_, button(retryButton, this, [this] { model_.retryActivityConfig(); })});
    content->addWidget(failureRow_);

    settings_ = new QWidget;
    auto* settings = new QVBoxLayout(settings_);
    settings->setContentsMargins(0, 0, 0, 0);
    settings->setSpacing(8);
    minIdle_ = sliderRow(waitForIdleLabel, ActivityConfig::minIdleCeiling, &ActivityConfig::minIdleSeconds);
    deferBudget_ =
        sliderRow(deferUpToLabel, ActivityConfig::deferBudgetCeiling, &ActivityConfig::deferBudgetSeconds);
    settings->addWidget(minIdle_->row);
    settings->addWidget(deferBudget_->row);

    // The two options act as one segmented choice. Each button's id in the group is its
    // OnDeferTimeout value, so a click maps straight back to the option, and showModel can check a
    // button by the config's value.
    onTimeoutChoice_ = new QButtonGroup(this);
    auto* executeAnyway = new QPushButton(qText(executeAnywayOption));
    auto* reportBusy = new QPushButton(qText(reportBusyOption));
    for (const auto& [choice, option] : {std::pair{executeAnyway, OnDeferTimeout::executeAnyway},
                                         std::pair{reportBusy, OnDeferTimeout::reportBusy}}) {
        choice->setCheckable(true);
        onTimeoutChoice_->addButton(choice, static_cast<int>(option));
    }
    connect(onTimeoutChoice_, &QButtonGroup::idClicked, this, [this](int id) {
        const auto chosen = static_cast<OnDeferTimeout>(id);
        // Clicking the option that is already chosen saves nothing.
        if (chosen == model_.activityConfig().onDeferTimeout) {
            return;
        }
        editConfig([chosen](ActivityConfig& config) { config.onDeferTimeout = chosen; });
        model_.saveActivityConfig();
    });
    auto* segments = row({executeAnyway, reportBusy}, 0);
    onTimeout_ = row({TextStyle::label(qText(onTimeoutLabel)), segments});
    settings->addWidget(onTimeout_);

    deferFocusTools_ = new QCheckBox(qText(deferFocusToolsLabel));
    // clicked, unlike toggled, fires only on the user's click, so showModel's setChecked does not
    // write the config back.
    connect(deferFocusTools_, &QCheckBox::clicked, this, [this](bool on) {
        editConfig([on](ActivityConfig& config) { config.deferFocusTools = on; });
        model_.saveActivityConfig();
    });
    settings->addWidget(deferFocusTools_);
    content->addWidget(settings_);
    return made;
}

// Makes a slider from 0 to `maximum` seconds in tenths, a right-aligned monospaced value label,
// and the row that holds them with the label text in front.
std::unique_ptr<ControlWindow::SliderRow>
ControlWindow::sliderRow(std::string_view label, std::int64_t maximum, std::int64_t ActivityConfig::*field) {
    auto made = std::make_unique<SliderRow>();
    made->field = field;
    made->slider = new QSlider(Qt::Horizontal);
    made->slider->setRange(0, static_cast<int>(maximum) * sliderStepsPerSecond);
    made->value = TextStyle::label(QString());
    QFont digits = made->value->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    made->value->setFont(digits);
    made->value->setFixedWidth(valueLabelWidth);
    made->value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QSlider* slider = made->slider;
    // A drag stores each position, cut to whole seconds, and saves once when it ends; a step by key or
    // wheel is an edit of its own.
    connect(slider, &QSlider::valueChanged, this, [this, slider, field](int position) {
        // Integer division cuts to whole seconds: position 37 stores 3, and position 9 stores 0.
        editConfig(
            [field, position](ActivityConfig& config) { config.*field = position / sliderStepsPerSecond; });
        if (!slider->isSliderDown()) {
            model_.saveActivityConfig();
        }
    });
    connect(slider, &QSlider::sliderReleased, this, [this] { model_.saveActivityConfig(); });
    made->row = new QWidget;
    auto* layout = new QHBoxLayout(made->row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TextStyle::label(qText(label)), 0, Qt::AlignVCenter);
    layout->addWidget(slider, 1, Qt::AlignVCenter);
    layout->addWidget(made->value, 0, Qt::AlignVCenter);
    return made;
}

// Every change to the activity settings goes through a copy of the model's config, so the model is
// handed one whole config at a time; saving is left to the caller.
void ControlWindow::editConfig(const std::function<void(ActivityConfig&)>& edit) {
    ActivityConfig config = model_.activityConfig();
    edit(config);
    model_.setActivityConfig(config);
}

// Rewrites every view from the model after each change. The controls it sets do not trigger edits:
// slider signals are blocked, and the button group and checkbox edit only on clicks.
void ControlWindow::showModel() {
    notInApplications_->setVisible(!model_.isInstalledInApplicationsFolder());
    status_->setText(qText(std::string(statusPrefix) + model_.agentStatus()));
    agent_->setText(qText(agentLine(model_.agentVersion())));
    TextStyle::setColour(*agent_, agentLineWarns(model_.agentVersion()) ? TextStyle::Colour::orange
                                                                        : TextStyle::Colour::secondary);
    lastMessage_->setVisible(!model_.lastMessage().empty());
    lastMessage_->setText(qText(model_.lastMessage()));

    monitor_->showModel();

    idle_->setText(QString::asprintf(idleFormat, model_.liveMouseIdle(), model_.liveKeyboardIdle()));
    const auto& failure = model_.activityConfigFailure();
    failureRow_->setVisible(failure.has_value());
    failure_->setText(failure ? qText(failure->message()) : QString());

    const ActivityConfig& config = model_.activityConfig();
    // The settings can be used only once the model reports the config loaded.
    settings_->setEnabled(model_.activityConfigLoaded());
    for (SliderRow* slider : {minIdle_.get(), deferBudget_.get()}) {
        const std::int64_t seconds = config.*(slider->field);
        // The idle wait shows "Off" for 0, while the defer budget always shows seconds, so 0
        // appears as "0s".
        slider->value->setText(qText(slider == minIdle_.get()
                                         ? idleValueText(seconds)
                                         : std::to_string(seconds) + std::string(secondsSuffix)));
        // A slider being dragged keeps its own position.
        if (!slider->slider->isSliderDown()) {
            // Blocking the slider's signals keeps this setValue from running valueChanged, which
            // would edit and save the config again.
            const QSignalBlocker quiet(slider->slider);
            slider->slider->setValue(static_cast<int>(seconds) * sliderStepsPerSecond);
        }
    }
    // With no idle wait nothing is deferred, so the budget, the timeout choice and the focus-tools
    // switch are disabled.
    const bool deferring = config.minIdleSeconds != 0;
    deferBudget_->row->setEnabled(deferring);
    onTimeout_->setEnabled(deferring);
    deferFocusTools_->setEnabled(deferring);
    onTimeoutChoice_->button(static_cast<int>(config.onDeferTimeout))->setChecked(true);
    deferFocusTools_->setChecked(config.deferFocusTools);
}

void ControlWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show, such as one from the window system, is skipped; only a show the app asks
    // for reloads the model and starts the idle loop.
    if (event->spontaneous()) {
        return;
    }
    model_.refresh();
    model_.loadActivityConfig();
    model_.loadBodyLogging();
    idleRefresh_ = model_.runIdleRefreshLoop();
}

void ControlWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        // Releases the handle of the idle loop started in showEvent; a spontaneous hide keeps it.
        idleRefresh_.reset();
    }
}

} // namespace kestrio
