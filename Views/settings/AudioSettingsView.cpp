/*
 * Builds the settings form and keeps it in step with the model. The constructor runs in three
 * stages whose order matters: the build methods create the controls, the watches tie model fields
 * to refresh methods, and the refresh methods fill in the first values. A control's handler writes
 * to the model, and the fields watched here bring the result back through a refresh. The language
 * is the exception: it is held in `language_` and refreshed by hand. Sections go into the scrolled
 * form, while the title and the footer stay outside it.
 */
#include "settings/AudioSettingsView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "kit/ToggleSwitch.h"
#include "settings/AudioSettings.h"
#include "settings/SettingsForm.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace fv {
namespace {

namespace S = AudioSettings;

// Looks the text up under one fixed context, so the free helpers here share the view's
// translations. Without a translation Qt gives the source text back.
QString tx(const char* text) {
    return QCoreApplication::translate("AudioSettingsView", text);
}

// A button of the small control size.
QPushButton* smallButton(const QString& title, const char* name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(Theme::font(12));
    // Push buttons in a dialog are auto-default, so one with the focus would take over the Enter
    // key from Done.
    button->setAutoDefault(false);
    return button;
}

// The warning symbol before a warning's text.
class WarningSymbol final : public QWidget {
public:
    explicit WarningSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Icons::paint(p, QStringLiteral("exclamationmark.triangle.fill"), QRectF(rect()), Theme::warn());
    }
};

// The language choices: the system's language stands as an empty code.
QVariant languageValue(const std::optional<QString>& code) {
    return code.value_or(QString());
}

// The inverse of languageValue(): no code becomes an empty string and comes back as no code, while
// "de" goes through unchanged. An empty string therefore can't serve as a language's own code.
std::optional<QString> languageCode(const QVariant& value) {
    const QString code = value.toString();
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}

} // namespace

// Starts from the stored choice, so a view made later shows what was picked before, even if the
// application hasn't been restarted since.
AudioSettingsView::AudioSettingsView(AppModel& model, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), model_(model), dismiss_(std::move(dismiss)),
      language_(AppLanguage::chosen(model.settings())) {
    setObjectName(QStringLiteral("AudioSettingsView"));
    setFixedSize(kSize);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::background());
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QLabel* title = formLabel(tx("Settings"), this, 18);
    title->setObjectName(QStringLiteral("windowTitle"));
    title->setFont(Theme::font(18, QFont::Bold));
    title->setContentsMargins(20, 20, 20, 8);
    column->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("form"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form_ = new QWidget(scroll);
    form_->setAutoFillBackground(true);
    // The scrolled form fills its own background, so it needs the palette set on it too for the
    // colour to match the area around it.
    form_->setPalette(pal);
    auto* sections = new QVBoxLayout(form_);
    sections->setContentsMargins(20, 8, 20, 16);
    sections->setSpacing(18);
    // Qt wants the layout in place before the widget is handed to the scroll area, so this comes
    // after `sections` is made. The build methods reach that same layout through form_->layout().
    scroll->setWidget(form_);
    column->addWidget(scroll, 1);

    // The order of these calls is the order of the sections on screen. All must run before the
    // first refresh, which uses the controls they create without checking for null.
    buildAudio();
    buildInput();
    buildOutput();
    buildLatency();
    buildRemote();
    buildMeeting();
    buildMIDI();
    buildLanguage();
    buildAdvanced();
    buildWarnings();
    // Takes up the spare height, so that the sections stay together at the top when some are
    // hidden.
    sections->addStretch(1);
    buildFooter();

    // Generic over the field, since each one may hold a different type; the value itself is
    // ignored and the refresh method reads the model anew. The subscriptions are kept in the view
    // because their callbacks capture `this`.
    auto watch = [this](const auto& field, void (AudioSettingsView::*refresh)()) {
        subscriptions_.push_back(field.subscribe([this, refresh] { (this->*refresh)(); }));
    };
    // Eight fields share one refresh because the audio facts are worked out from the model as a
    // whole: a change of device, for instance, may alter the channels, the rates and the warnings
    // together. The processor meter is among them, so refreshAudio() can run often while audio
    // plays.
    watch(model.devices, &AudioSettingsView::refreshAudio);
    watch(model.config, &AudioSettingsView::refreshAudio);
    watch(model.state, &AudioSettingsView::refreshAudio);
    watch(model.status, &AudioSettingsView::refreshAudio);
    watch(model.inputOff, &AudioSettingsView::refreshAudio);
    watch(model.meters.cpuPercent, &AudioSettingsView::refreshAudio);
    watch(model.meters.overloads, &AudioSettingsView::refreshAudio);
    watch(model.meetingDeviceUID, &AudioSettingsView::refreshAudio);
    watch(model.remoteEnabled, &AudioSettingsView::refreshRemote);
    watch(model.remoteCode, &AudioSettingsView::refreshRemote);
    watch(model.remoteClients, &AudioSettingsView::refreshRemote);
    watch(model.remoteWrongCodes, &AudioSettingsView::refreshRemote);
    watch(model.meetingMode, &AudioSettingsView::refreshMeeting);
    watch(model.advanced, &AudioSettingsView::refreshAdvanced);
    watch(model.midiMap, &AudioSettingsView::refreshMIDI);
    watch(model.midiSources, &AudioSettingsView::refreshMIDI);

    // The watches report changes, so the first values are filled in here. refreshLanguage() has no
    // watch; after this it runs only from chooseLanguage().
    refreshAudio();
    refreshRemote();
    refreshMeeting();
    refreshMIDI();
    refreshLanguage();
    refreshAdvanced();
}

AudioSettingsView::~AudioSettingsView() = default;

// ---- Audio, Input, Output, Latency ----

void AudioSettingsView::buildAudio() {
    audio_ = new SettingsSection(QStringLiteral("Section.Audio"), tx("Audio"), form_);
    // Made without a title: refreshAudio() sets it to start or stop, according to whether audio
    // runs.
    audioToggle_ = smallButton(QString(), "audioToggle", audio_);
    audioToggle_->setToolTip(tx("Start or stop audio (Ctrl+R)"));
    connect(audioToggle_, &QPushButton::clicked, this, [this] { model_.toggleAudio(); });
    // The row hands its title label back through the last argument, so the running state stands
    // where other rows have a fixed title. `status_` can't be used before this call.
    audio_->addRow(QString(), audioToggle_, &status_);
    status_->setObjectName(QStringLiteral("status"));

    route_ = formLabel(QString(), audio_, 13, Theme::secondary());
    route_->setObjectName(QStringLiteral("route"));
    route_->setWordWrap(true);
    route_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for two lines and 2 pixels more: a line spacing of 16 gives 34. A longer route can't
    // push the rows below it down.
    route_->setMaximumHeight(2 * route_->fontMetrics().lineSpacing() + 2);
    routeRow_ = audio_->addTextRow(tx("Route"), route_);

    processing_ = formLabel(QString(), audio_);
    processing_->setObjectName(QStringLiteral("processing"));
    processing_->setToolTip(tx("Share of each audio buffer spent processing. Dropouts mean the buffer was "
                               "too small; raise it below."));
    processingRow_ = audio_->addRow(tx("Processing"), processing_);
    form_->layout()->addWidget(audio_);
}

void AudioSettingsView::buildInput() {
    auto* section = new SettingsSection(QStringLiteral("Section.Input"),
                                        tx("Input \u2014 where your guitar comes in"), form_);
    inputDevice_ = new SettingsCombo(QStringLiteral("inputDevice"), section);
    connect(inputDevice_, &SettingsCombo::chosen, this, [this](const QVariant& uid) {
        // The helper returns a whole new configuration, which is assigned in one go, so watchers
        // don't meet a half-made change.
        model_.config = S::withInputDevice(model_.config(), uid.toString());
    });
    section->addRow(tx("Device"), inputDevice_);
    inputChannel_ = new SettingsCombo(QStringLiteral("inputChannel"), section);
    connect(inputChannel_, &SettingsCombo::chosen, this, [this](const QVariant& channel) {
        // The choice is applied to the shown configuration, not the stored one, because the list
        // the user picked from was built from the same audio facts. The value is the channel's
        // index in that list.
        model_.config = S::withInputChannel(model_.config(), S::audioFacts(model_).shown, channel.toInt());
    });
    section->addRow(tx("Channel"), inputChannel_);
    form_->layout()->addWidget(section);
}

void AudioSettingsView::buildOutput() {
    auto* section = new SettingsSection(QStringLiteral("Section.Output"),
                                        tx("Output \u2014 headphones or monitors"), form_);
    outputDevice_ = new SettingsCombo(QStringLiteral("outputDevice"), section);
    connect(outputDevice_, &SettingsCombo::chosen, this, [this](const QVariant& uid) {
        model_.config = S::withOutputDevice(model_.config(), uid.toString());
    });
    section->addRow(tx("Device"), outputDevice_);
    outputChannels_ = new SettingsCombo(QStringLiteral("outputChannels"), section);
    connect(outputChannels_, &SettingsCombo::chosen, this, [this](const QVariant& channel) {
        // The value here is the pair's own channel number, as refreshAudio() stores it, and not
        // its place in the list.
        model_.config = S::withOutputChannel(model_.config(), S::audioFacts(model_).shown, channel.toInt());
    });
    section->addRow(tx("Channels"), outputChannels_);
    form_->layout()->addWidget(section);
}

void AudioSettingsView::buildLatency() {
    auto* section = new SettingsSection(QStringLiteral("Section.Latency"), tx("Latency"), form_);
    bufferSize_ = new SettingsCombo(QStringLiteral("bufferSize"), section);
    connect(bufferSize_, &SettingsCombo::chosen, this, [this](const QVariant& frames) {
        // The configuration is copied, changed and assigned back, so that the model field sees an
        // assignment; changing the copy alone would reach nobody.
        AudioConfig c = model_.config();
        c.bufferFrames = frames.toInt();
        model_.config = c;
    });
    section->addRow(tx("Buffer size"), bufferSize_);
    sampleRate_ = new SettingsCombo(QStringLiteral("sampleRate"), section);
    connect(sampleRate_, &SettingsCombo::chosen, this, [this](const QVariant& rate) {
        AudioConfig c = model_.config();
        // The entry "Device setting" carries 0.0, so choosing it stores a rate of 0.
        c.sampleRate = rate.toDouble();
        model_.config = c;
    });
    section->addRow(tx("Sample rate"), sampleRate_);
    latency_ = formLabel(QString(), section);
    latency_->setObjectName(QStringLiteral("latency"));
    section->addRow(tx("Round-trip latency"), latency_);
    form_->layout()->addWidget(section);
}

void AudioSettingsView::buildWarnings() {
    // Starts empty and without a title; refreshAudio() adds its rows and decides whether it shows.
    warnings_ = new SettingsSection(QStringLiteral("Section.Warnings"), QString(), form_);
    form_->layout()->addWidget(warnings_);
}

// Gathers the facts once and draws all the audio sections from them, so the lists, the selections
// and the warnings agree with each other. The selections come from the configuration in those
// facts, which is also the one the channel handlers build on.
void AudioSettingsView::refreshAudio() {
    const S::AudioFacts f = S::audioFacts(model_);
    const AudioConfig& config = f.shown;

    status_->setText(f.running ? tx("Running") : tx("Audio is off"));
    audioToggle_->setText(f.running ? tx("Stop Audio") : tx("Start Audio"));
    routeRow_->setVisible(f.running);
    route_->setText(f.route);
    processingRow_->setVisible(f.running);
    setToneText(processing_, f.processing);

    std::vector<SettingsCombo::Choice> inputs;
    for (const AudioDevice& d : model_.inputDevices())
        inputs.push_back({d.name, d.uid});
    // These two entries are added whatever devices there are, so the list still offers play-along
    // use on a computer without an input.
    inputs.push_back(SettingsCombo::divider());
    inputs.push_back({tx("No guitar input (play along only)"), AudioConfig::kNoInput});
    inputDevice_->setChoices(inputs, config.inputUID);

    std::vector<SettingsCombo::Choice> channels;
    // The index is stored as the value and matched against `inputChannel`: with 1 in the
    // configuration, the second name is selected.
    for (int i = 0; i < f.inputChannels.size(); ++i)
        channels.push_back({f.inputChannels[i], i});
    inputChannel_->setChoices(channels, config.inputChannel);

    std::vector<SettingsCombo::Choice> outputs;
    for (const AudioDevice& d : model_.outputDevices())
        outputs.push_back({d.name, d.uid});
    outputDevice_->setChoices(outputs, config.outputUID);

    std::vector<SettingsCombo::Choice> pairs;
    for (const S::OutputPair& pair : f.outputPairs)
        pairs.push_back({pair.label, pair.channel});
    outputChannels_->setChoices(pairs, config.outputChannel);

    std::vector<SettingsCombo::Choice> buffers;
    // The labels depend on the current rate as well as the size, so they are made afresh at each
    // refresh even though the sizes themselves are fixed.
    for (int frames : S::kBufferSizes)
        buffers.push_back({S::bufferLabel(frames, f.rate), frames});
    bufferSize_->setChoices(buffers, config.bufferFrames);

    std::vector<SettingsCombo::Choice> rates{{tx("Device setting"), 0.0}};
    for (double rate : f.sampleRates)
        rates.push_back({S::sampleRateLabel(rate), rate});
    sampleRate_->setChoices(rates, config.sampleRate);

    setToneText(latency_, f.latency);

    // The warnings, rebuilt when they change; the section shows from the first one on.
    const QStringList shown = warnings_->property("warnings").toStringList();
    // The list last shown is kept as a property on the section, so the frequent meter updates
    // don't rebuild the rows. Before the first warning the property is unset and reads as an empty
    // list, which equals "no warnings" and builds nothing.
    if (shown != f.warnings) {
        warnings_->setProperty("warnings", f.warnings);
        warnings_->removeRowsFrom(0);
        for (const QString& text : f.warnings) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("warning"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            line->addWidget(new WarningSymbol(row), 0, Qt::AlignTop);
            QLabel* label = formLabel(text, row, 12, Theme::warn());
            label->setWordWrap(true);
            line->addWidget(label, 1);
            warnings_->addWide(row);
        }
    }
    // Set outside the comparison on purpose: on the first run without warnings both lists are
    // empty, and the section must still be hidden.
    warnings_->setVisible(!f.warnings.isEmpty());
}

// ---- iPhone Remote ----

void AudioSettingsView::buildRemote() {
    remote_ = new SettingsSection(QStringLiteral("Section.Remote"), tx("iPhone Remote"), form_);
    remoteEnabled_ = new ToggleSwitch(remote_);
    remoteEnabled_->setObjectName(QStringLiteral("remoteEnabled"));
    connect(remoteEnabled_, &ToggleSwitch::clicked, this, [this](bool on) { model_.remoteEnabled = on; });
    remote_->addRow(tx("Allow VaneRemote on this network"), remoteEnabled_);

    auto* codeBox = new QWidget(remote_);
    auto* codeLine = new QHBoxLayout(codeBox);
    codeLine->setContentsMargins(0, 0, 0, 0);
    codeLine->setSpacing(10);
    code_ = formLabel(QString(), codeBox);
    code_->setObjectName(QStringLiteral("pairingCode"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(20);
    mono.setBold(true);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    code_->setFont(mono);
    // Lets the code be selected with mouse or keyboard and copied.
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    codeLine->addWidget(code_, 0, Qt::AlignVCenter);
    QPushButton* newCode = smallButton(tx("New Code"), "newCode", codeBox);
    newCode->setToolTip(tx("Disconnects paired phones; they'll need the new code"));
    connect(newCode, &QPushButton::clicked, this, [this] { model_.regenerateRemoteCode(); });
    codeLine->addWidget(newCode, 0, Qt::AlignVCenter);
    codeRow_ = remote_->addRow(tx("Pairing code"), codeBox);

    connected_ = formLabel(QString(), remote_);
    connected_->setObjectName(QStringLiteral("connected"));
    connected_->setWordWrap(true);
    connected_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connectedRow_ = remote_->addTextRow(tx("Connected"), connected_);

    wrongCodes_ = formLabel(QString(), remote_, 12);
    wrongCodes_->setObjectName(QStringLiteral("wrongCodes"));
    wrongCodes_->setWordWrap(true);
    // The whole row is kept, not just the label, so that refreshRemote() can hide it without
    // leaving a gap.
    wrongCodesRow_ = remote_->addWide(wrongCodes_);
    form_->layout()->addWidget(remote_);
}

void AudioSettingsView::refreshRemote() {
    const bool allowed = model_.remoteEnabled();
    remoteEnabled_->setChecked(allowed);
    // The code and the connected phones show only while the remote is allowed; the switch itself
    // stays, as the way to turn it on again.
    codeRow_->setVisible(allowed);
    connectedRow_->setVisible(allowed);
    code_->setText(model_.remoteCode());
    // A phone's name never widens the window: one longer than two fifths of it is cut short in the middle.
    const QFontMetrics metrics(connected_->font());
    QStringList names;
    // Measured in the label's own font, in whole pixels: in a window 500 wide a name would get 500
    // * 2 / 5 = 200. Each name is cut by itself, so a long one doesn't hide the others, and the
    // label can wrap between them.
    for (const QString& name : model_.remoteClients())
        names << metrics.elidedText(name, Qt::ElideMiddle, kSize.width() * 2 / 5);
    setToneText(connected_, S::connectedText(names));
    const auto wrongCodes = S::wrongCodesText(model_.remoteWrongCodes());
    // The text is optional: without one the row is hidden and the label keeps its old words
    // unseen. The check on the next line guards the dereference.
    wrongCodesRow_->setVisible(allowed && wrongCodes);
    if (wrongCodes) setToneText(wrongCodes_, *wrongCodes);
}

// ---- Meeting Mode ----

void AudioSettingsView::buildMeeting() {
    auto* section = new SettingsSection(QStringLiteral("Section.Meeting"), tx("Meeting Mode"), form_);
    QPushButton* open = smallButton(tx("Open\u2026"), "meetingOpen", section);
    connect(open, &QPushButton::clicked, this, &AudioSettingsView::openMeeting);
    // As with the audio status, the row hands its title label back, and refreshMeeting() writes
    // the current title into it.
    section->addTwoLineRow(QString(),
                           tx("Your voice and your guitar, as one microphone for Zoom, Teams, Discord or a "
                              "call in the browser."),
                           open, &meetingTitle_);
    meetingTitle_->setObjectName(QStringLiteral("meetingTitle"));
    form_->layout()->addWidget(section);
}

void AudioSettingsView::refreshMeeting() {
    meetingTitle_->setText(S::meetingTitle(model_.meetingMode()));
}

void AudioSettingsView::openMeeting() {
    // `model_` is still read after this returns, so the dismiss callback mustn't delete the view
    // on the spot. The sheet meets this by using deleteLater.
    dismiss();
    // The window is gone by then: the delay hangs on the model.
    QPointer<AppModel> model(&model_);
    // The timer's lambda captures the guarded model pointer and not `this`, because the view may
    // be deleted before the delay is over.
    QTimer::singleShot(kMeetingDelayMs, &model_, [model] {
        if (model) model->showMeeting = true;
    });
}

// ---- MIDI ----

void AudioSettingsView::buildMIDI() {
    midi_ = new SettingsSection(QStringLiteral("Section.MIDI"), tx("MIDI"), form_);
    controllers_ = formLabel(QString(), midi_);
    controllers_->setObjectName(QStringLiteral("controllers"));
    controllers_->setWordWrap(true);
    controllers_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This is row 0 of the section and stays for good; refreshMIDI() rebuilds what comes after it.
    // A further permanent row would need the start index there raised.
    midi_->addTextRow(tx("Controllers"), controllers_);
    form_->layout()->addWidget(midi_);
}

void AudioSettingsView::refreshMIDI() {
    setToneText(controllers_, S::controllersText(model_.midiSources()));
    // Everything after the controllers row goes, the footer included. With two mappings the
    // section then holds the controllers at 0, the mappings at 1 and 2, and the footer at 3.
    midi_->removeRowsFrom(1);
    for (const S::MappingRow& mapping : S::mappingRows(model_.midiMap())) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("mapping.%1").arg(mapping.controller));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        QLabel* cc = formLabel(mapping.label, row);
        cc->setObjectName(QStringLiteral("controller"));
        // One width for all the controller labels, so the targets beside them line up from row to
        // row.
        cc->setFixedWidth(52);
        line->addWidget(cc);
        QLabel* title = formLabel(mapping.title, row);
        title->setObjectName(QStringLiteral("target"));
        line->addWidget(title, 1);
        QPushButton* remove = smallButton(tx("Remove"), "remove", row);
        // Copied for the lambda, because `mapping` refers to a list that is gone once this method
        // returns, long before the button is clicked.
        const MIDITarget target = mapping.target;
        connect(remove, &QPushButton::clicked, this, [this, target] { model_.forgetMIDI(target); });
        line->addWidget(remove);
        midi_->addWide(row);
    }
    // Made again on each refresh so that it ends up below the mappings; a footer kept from before
    // would stand above newly added rows.
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("midiFooter"));
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* note =
        formLabel(tx("Right-click any knob, switch or looper button and choose Learn MIDI Control. Program "
                     "Change messages pick presets in menu order."),
                  footer, 11, Theme::secondary());
    note->setWordWrap(true);
    column->addWidget(note);
    QPushButton* reset = smallButton(tx("Reset MIDI Mappings"), "resetMIDI", footer);
    connect(reset, &QPushButton::clicked, this, [this] { S::resetMIDIMappings(model_); });
    column->addWidget(reset, 0, Qt::AlignLeft);
    midi_->addWide(footer);
}

// ---- Language ----

void AudioSettingsView::buildLanguage() {
    auto* section = new SettingsSection(QStringLiteral("Section.Language"), tx("Language"), form_);
    languagePicker_ = new SettingsCombo(QStringLiteral("language"), section);
    std::vector<SettingsCombo::Choice> choices;
    // The choice without a code is the system's language and gets a translated title; the others
    // use the title they bring along.
    for (const AppLanguage::Choice& c : AppLanguage::choices())
        choices.push_back({c.code ? c.title : tx("Same as this computer"), languageValue(c.code)});
    // Filled before the signal is connected, so setting the first selection can't be taken for a
    // choice by the user. The list is filled only once, as it doesn't depend on the model.
    languagePicker_->setChoices(choices, languageValue(language_));
    connect(languagePicker_, &SettingsCombo::chosen, this,
            [this](const QVariant& value) { chooseLanguage(languageCode(value)); });
    section->addRow(tx("Language"), languagePicker_);
    QLabel* note =
        formLabel(tx("Fretvane changes language the next time it opens."), section, 12, Theme::secondary());
    note->setObjectName(QStringLiteral("languageNote"));
    note->setWordWrap(true);
    languageNoteRow_ = section->addWide(note);
    form_->layout()->addWidget(section);
}

void AudioSettingsView::chooseLanguage(const std::optional<QString>& code) {
    // Picking the current language again stores nothing. Otherwise `language_` is updated first,
    // because refreshLanguage() reads it to decide about the note.
    if (code == language_) return;
    language_ = code;
    S::chooseLanguage(model_, code);
    refreshLanguage();
}

void AudioSettingsView::refreshLanguage() {
    // Compares the choice with the language in force at launch, not with the previous choice,
    // since a new language takes effect only at the next start.
    languageNoteRow_->setVisible(S::languageNoteShown(language_, AppLanguage::atLaunch(model_.settings())));
}

// ---- Advanced ----

void AudioSettingsView::buildAdvanced() {
    auto* section = new SettingsSection(QStringLiteral("Section.Advanced"), tx("Advanced"), form_);
    advanced_ = new ToggleSwitch(section);
    advanced_->setObjectName(QStringLiteral("advanced"));
    connect(advanced_, &ToggleSwitch::clicked, this, [this](bool on) { model_.advanced = on; });
    section->addTwoLineRow(
        tx("Show the advanced features"),
        tx("Preset and IR packs, cabinet impulse responses of your own and the cabinet's "
           "microphone, MIDI control, reordering pedals, recording a DI track, and the tab "
           "editor's technique buttons."),
        advanced_);
    form_->layout()->addWidget(section);
}

void AudioSettingsView::refreshAdvanced() {
    advanced_->setChecked(model_.advanced());
    // The MIDI section is merely hidden: its watches go on running, so its rows are current when
    // it shows again. It has to be built before this is first called.
    midi_->setVisible(model_.advanced());
}

// ---- Footer ----

void AudioSettingsView::buildFooter() {
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 20, 20);
    footer->setSpacing(8);
    auto* refresh = new QPushButton(tx("Refresh Devices"), this);
    refresh->setObjectName(QStringLiteral("refreshDevices"));
    refresh->setAutoDefault(false);
    connect(refresh, &QPushButton::clicked, this, [this] { model_.refreshDevices(); });
    auto* setup = new QPushButton(tx("Setup Guide\u2026"), this);
    setup->setObjectName(QStringLiteral("setupGuide"));
    setup->setAutoDefault(false);
    setup->setToolTip(tx("Walk through choosing your guitar's input, where to listen, and the level"));
    connect(setup, &QPushButton::clicked, this, [this] { model_.runSetup(); });
    auto* done = new QPushButton(tx("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    // Makes Enter press Done; the other buttons give up auto-default so that they don't compete
    // for the key.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &AudioSettingsView::dismiss);
    footer->addWidget(refresh);
    footer->addWidget(setup);
    footer->addStretch(1);
    footer->addWidget(done);
    // addLayout() belongs to the box layout, hence the cast; it holds because the constructor
    // installs a QVBoxLayout. Being added to the outer column, the footer stays in place while the
    // form scrolls.
    static_cast<QVBoxLayout*>(layout())->addLayout(footer);
}

// With a callback the owner decides how to close; without one the view clears the field itself.
// The callback the sheet passes clears the same field, so both ways end in the sheet's follow().
void AudioSettingsView::dismiss() {
    if (dismiss_)
        dismiss_();
    else
        model_.showAudioSettings = false;
}

} // namespace fv
