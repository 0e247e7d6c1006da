// The cabinet on the real model: which controls the extras bring, the model menu with and without
// "User IR", the impulse-response menu's entries and what each one does, the nameplate and the off look.
#include "rig/Cabinet.h"
#include "RigFacesFixture.h"
#include "kit/ChoiceMenu.h"
#include "kit/Knob.h"
#include "rig/OffLook.h"

#include <QFile>
#include <QMenu>
#include <QTest>
#include <QtEndian>

using namespace fv;

namespace {

// Drives a single Cabinet through the model and reads the widgets back: a test sets parameters,
// activates the layout and then checks knobs, menus, nameplate and look. Menus are built directly
// and their actions triggered in code, so no popup has to open. Impulse responses are real files
// written into the fixture's directory before they are loaded. State carries over from step to
// step within a test, so the order of the steps matters.
const QColor kTint = QColor::fromRgbF(0.95f, 0.82f, 0.55f);

// A short mono 16-bit WAV: a click and its decay, enough for the cabinet to load.
bool writeIR(const QString& path) {
    // 480 frames at 48000 Hz last 10 ms. The sign flips with every frame while the level falls by
    // a factor of e every 40 frames: frame 0 is 20000, frame 40 about 7357, and the last frames
    // truncate to 0.
    const int frames = 480;
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const qint16 s = qint16(20000 * std::exp(-i / 40.0) * (i % 2 ? -1 : 1));
        data.append(reinterpret_cast<const char*>(&s), 2);
    }
    // The parameter is a copy, so it can be overwritten with its little-endian form and read back
    // as bytes. The explicit length keeps zero bytes, which would otherwise end the string early.
    auto u32 = [](quint32 v) {
        return QByteArray(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4);
    };
    auto u16 = [](quint16 v) {
        return QByteArray(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2);
    };
    // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of format chunk, 8 of
    // data header, then the samples. Here that is 36 + 960 = 996. One channel of 2 bytes a sample
    // gives 96000 bytes a second.
    QByteArray wav = "RIFF" + u32(36 + quint32(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
                     u32(48000) + u32(96000) + u16(2) + u16(16) + "data" + u32(quint32(data.size())) + data;
    QFile f(path);
    // A short write counts as failure too. The file closes when the function returns, so its bytes
    // are flushed before a caller loads it.
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

struct MenuLine {
    QString text;
    bool separator = false;
    bool checked = false;
    // Comparing all three fields lets a test match a whole menu in one vector comparison, order
    // included.
    bool operator==(const MenuLine&) const = default;
};
// GoogleTest finds this by the type's namespace and prints readable menu lines when a comparison
// fails.
std::ostream& operator<<(std::ostream& os, const MenuLine& l) {
    return os << (l.separator ? "--" : "") << l.text.toStdString() << (l.checked ? " ✓" : "");
}

std::vector<MenuLine> lines(QMenu& menu) {
    std::vector<MenuLine> out;
    for (QAction* a : menu.actions())
        out.push_back({a->text(), a->isSeparator(), a->isChecked()});
    return out;
}

// The countdown runs only for entries that already match, because of the short circuit: nth 0
// gives the first match, nth 1 the second. Separators are passed over, so a section title can't be
// taken for an entry of the same name.
QAction* action(QMenu& menu, const QString& text, int nth = 0) {
    for (QAction* a : menu.actions())
        if (a->text() == text && !a->isSeparator() && nth-- == 0) return a;
    return nullptr;
}

QStringList menuTexts(ChoiceMenu& menu) {
    // Built without a parent, the menu belongs to this pointer; the texts are copied out before it
    // is deleted.
    std::unique_ptr<QMenu> m(menu.buildMenu(nullptr));
    QStringList out;
    for (QAction* a : m->actions())
        out << a->text();
    return out;
}

class CabinetTest : public fv::test::RigFacesTest {
protected:
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // The first call creates the cabinet and later calls return the same one. The host owns it, so
    // the raw pointer must not be deleted here. Activating the layout gives real geometry although
    // nothing is shown.
    Cabinet& cabinet() {
        if (!cabinet_) cabinet_ = new Cabinet(*model, kTint, &host);
        cabinet_->layout()->activate();
        return *cabinet_;
    }
    QWidget host;
    Cabinet* cabinet_ = nullptr;
};

TEST_F(CabinetTest, TheExtrasBringTheCutKnobsAndTheImpulseResponseWhenItIsInUse) {
    struct Case {
        const char* name;
        bool advanced;
        float cabModel;
        bool extras;
        bool irMenu;
        QStringList knobs;
        QString nameplate;
    };
    const QStringList sevenModels{"1×10 Small", "1×12 Open",   "2×12 Open", "2×12 Closed",
                                  "4×10 Open",  "4×12 Closed", "1×15 Bass"};
    // All rows run on the same cabinet, so each also tests the change from the row before: the
    // fifth must take away the menu and knobs that the fourth brought. Using the impulse response
    // brings the extras even without the advanced setting, and "Mic Pos" is absent then.
    const std::vector<Case> cases = {
        {"plain", false, 0, false, false, {}, "1×12 OPEN"},
        {"advanced", true, 0, true, false, {"Mic Pos", "Low Cut", "High Cut"}, "1×12 OPEN"},
        {"IR from a preset", false, 3, true, true, {"Low Cut", "High Cut"}, "No IR loaded"},
        {"2.5 rounds up to the IR", false, 2.5f, true, true, {"Low Cut", "High Cut"}, "No IR loaded"},
        {"2.4 rounds down", false, 2.4f, false, false, {}, "4×12 CLOSED"},
        {"advanced with the IR", true, 3, true, true, {"Low Cut", "High Cut"}, "No IR loaded"},
    };
    Cabinet& cab = cabinet();
    EXPECT_EQ(cab.size(), QSize(250, 224));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->advanced = c.advanced;
        model->set(VN_PARAM_CAB_MODEL, c.cabModel);
        cab.layout()->activate();
        EXPECT_EQ(cab.extras(), c.extras);
        EXPECT_EQ(cab.irMenu() != nullptr, c.irMenu);
        QStringList knobs;
        for (Knob* k : cab.extraKnobs())
            knobs << k->labelText();
        EXPECT_EQ(knobs, c.knobs);
        EXPECT_EQ(cab.nameplate(model->usesUserIR()), c.nameplate);
        // "User IR" is offered last, and only with the extras.
        const QStringList entries = menuTexts(*cab.modelMenu());
        EXPECT_EQ(entries, c.extras ? sevenModels + QStringList{"User IR"} : sevenModels);
        // The extras take their room from the grille, which is why its height is read only after
        // the layout has been activated.
        if (c.extras)
            EXPECT_EQ(cab.grille()->height(), 74);
        else
            EXPECT_GT(cab.grille()->height(), 120);
    }
    // The model menu writes the model's index, not its place in the menu.
    model->advanced = false;
    model->set(VN_PARAM_CAB_MODEL, 0);
    std::unique_ptr<QMenu> menu(cab.modelMenu()->buildMenu(nullptr));
    // This entry stands seventh, at position 6, yet must write 7, since index 3 belongs to "User
    // IR".
    action(*menu, QStringLiteral("1×15 Bass"))->trigger();
    EXPECT_EQ(model->param(VN_PARAM_CAB_MODEL).value(), 7.0f);
}

TEST_F(CabinetTest, TheImpulseResponseMenuOffersFilesAndPacksAndLoadsWhatIsChosen) {
    ASSERT_TRUE(writeIR(file("Room A.wav")));
    ASSERT_TRUE(writeIR(file("Hall.wav")));
    ASSERT_TRUE(writeIR(file("chosen.wav")));
    model->set(VN_PARAM_CAB_MODEL, 3);
    // Starting switched off makes the later check for 1 prove that choosing a pack's entry turned
    // the cabinet on.
    model->set(VN_PARAM_CAB_ON, 0);
    Cabinet& cab = cabinet();
    ASSERT_NE(cab.irMenu(), nullptr);

    // No pack with impulse responses: the file, a divider and the pack installer.
    TonePack presetsOnly{"p", "Presets Only", {}, file("p"), {}, {}};
    model->packs = {presetsOnly};
    {
        std::unique_ptr<QMenu> menu(cab.irMenu()->buildMenu(nullptr));
        EXPECT_EQ(lines(*menu),
                  (std::vector<MenuLine>{{"Choose a File…"}, {"", true}, {"Install an IR Pack…"}}));
    }

    // Two packs with a "Room" each: each keeps its own entry, only the loaded file carries the check.
    TonePack studio{
        "s", "Studio & Stage", {}, file("s"), {}, {{"Room", file("Room A.wav")}, {"Hall", file("Hall.wav")}}};
    // Same entry name as in the other pack but a different file, so a check matched by name would
    // mark both.
    TonePack club{"c", "Club", {}, file("c"), {}, {{"Room", file("chosen.wav")}}};
    model->packs = {presetsOnly, studio, club};
    ASSERT_TRUE(model->loadIR(file("chosen.wav"), false));
    {
        std::unique_ptr<QMenu> menu(cab.irMenu()->buildMenu(nullptr));
        // A titled separator heads each pack, and the pack without impulse responses gets none.
        // The ampersand is doubled because Qt reads a single one in a menu text as a shortcut
        // marker.
        EXPECT_EQ(lines(*menu), (std::vector<MenuLine>{{"Choose a File…"},
                                                       {"Studio && Stage", true},
                                                       {"Room"},
                                                       {"Hall"},
                                                       {"Club", true},
                                                       {"Room", false, true},
                                                       {"", true},
                                                       {"Install an IR Pack…"}}));
        // A pack's entry loads its file and switches the cabinet on to play it.
        action(*menu, QStringLiteral("Room"), 0)->trigger();
        EXPECT_EQ(model->irPath(), file("Room A.wav"));
        EXPECT_EQ(model->param(VN_PARAM_CAB_ON).value(), 1.0f);
        // The nameplate takes the file's name without its extension, not the pack's entry name
        // "Room".
        EXPECT_EQ(cab.nameplate(true), "Room A");
    }

    // "Choose a File…" asks the window's open panel and loads the answer.
    std::vector<OpenPanelRequest> asked;
    model->openPanel = [&](const OpenPanelRequest& r) -> std::optional<QString> {
        asked.push_back(r);
        return file("Hall.wav");
    };
    std::vector<PackOpenRequest> packAsks;
    // An empty answer leaves nothing to install; only the request itself is counted.
    model->packPanels.open = [&](const PackOpenRequest& r) {
        packAsks.push_back(r);
        return QStringList();
    };
    {
        std::unique_ptr<QMenu> menu(cab.irMenu()->buildMenu(nullptr));
        action(*menu, QStringLiteral("Choose a File…"))->trigger();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(model->irPath(), file("Hall.wav"));
        action(*menu, QStringLiteral("Install an IR Pack…"))->trigger();
        EXPECT_EQ(packAsks.size(), 1u);
    }
}

TEST_F(CabinetTest, TheNameplateShowsTheLoadOrItsFailureAndTheSwitchDimsTheCard) {
    Cabinet& cab = cabinet();
    model->set(VN_PARAM_CAB_MODEL, 3);
    EXPECT_EQ(cab.nameplate(true), "No IR loaded");
    ASSERT_TRUE(writeIR(file("a very long name for an impulse response file of a big cabinet.wav")));
    ASSERT_TRUE(
        model->loadIR(file("a very long name for an impulse response file of a big cabinet.wav"), true));
    // The nameplate returns the full name, however long.
    EXPECT_EQ(cab.nameplate(true), "a very long name for an impulse response file of a big cabinet");
    EXPECT_FALSE(model->loadIR(file("gone.wav"), true));
    // A failed load replaces the earlier name with the reason, which gives the file's name without
    // its folder.
    EXPECT_EQ(cab.nameplate(true), "IR file not found: gone.wav");
    // Without the impulse response, the model's name in capitals.
    model->set(VN_PARAM_CAB_MODEL, 1);
    EXPECT_EQ(cab.nameplate(false), "2×12 OPEN");

    model->set(VN_PARAM_CAB_ON, 1);
    EXPECT_TRUE(cab.look()->look().isPlain());
    // The switch is looked up by type among the cabinet's descendants.
    auto* power = cab.findChild<CabinetSwitch*>();
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->text(), "CAB ON");
    QTest::mouseClick(power, Qt::LeftButton, {}, power->rect().center());
    EXPECT_EQ(model->param(VN_PARAM_CAB_ON).value(), 0.0f);
    EXPECT_EQ(power->text(), "CAB OFF");
    EXPECT_EQ(cab.look()->look().opacity, Look::cabinetOff().opacity);
    EXPECT_EQ(cab.look()->look().saturation, Look::cabinetOff().saturation);
}

TEST_F(CabinetTest, TheGrilleIsAWeaveAndTheCardsLookRight) {
    Cabinet& cab = cabinet();
    model->set(VN_PARAM_CAB_MODEL, 0);
    // This picture is kept for the weave check below, so it is taken before the later steps change
    // the cabinet.
    const QImage plain = fv::test::look(cab, QStringLiteral("cabinet"));
    model->advanced = true;
    fv::test::look(cab, QStringLiteral("cabinet-advanced"));
    ASSERT_TRUE(writeIR(file("Greenback 4x12 SM57 edge of cone, 2 inches off the grille.wav")));
    ASSERT_TRUE(model->loadIR(file("Greenback 4x12 SM57 edge of cone, 2 inches off the grille.wav"), true));
    fv::test::look(cab, QStringLiteral("cabinet-user-ir"));
    model->advanced = false;
    model->set(VN_PARAM_CAB_ON, 0);
    fv::test::look(cab, QStringLiteral("cabinet-off"));

    // Along a row of the grille the weave's light threads come back every five points.
    const QRect g = cab.grille()->geometry();
    // The picture has two pixels per point, so widget coordinates are doubled. The 40 points from
    // 20 to 60 give 80 samples.
    const int y = (g.top() + 40) * 2;
    std::vector<int> light;
    for (int x = (g.left() + 20) * 2; x < (g.left() + 60) * 2; ++x)
        light.push_back(plain.pixelColor(x, y).red());
    int peaks = 0;
    // Strictly above the left neighbour but only level with the right one, a flat top counts once:
    // 50, 90, 90, 50 is one peak. Values of 60 or less are ignored as dark ripple.
    for (size_t i = 1; i + 1 < light.size(); ++i)
        if (light[i] > light[i - 1] && light[i] >= light[i + 1] && light[i] > 60) ++peaks;
    // 40 points at one thread every five make 8 peaks; one more or less allows for a thread at
    // either end of the stretch.
    EXPECT_GE(peaks, 7);
    EXPECT_LE(peaks, 9);
}

} // namespace
