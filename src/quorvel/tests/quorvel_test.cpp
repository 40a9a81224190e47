#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "actions.h"
#include "binding/data_source.h"
#include "binding/event.h"
#include "binding/list_data_source.h"
#include "fake_services.h"
#include "ui_objects.h"

extern "C" void QuorvelScriptedQueueAnswer(short answer);

namespace quorvel {
namespace {

using quorvel_test::FakeServices;

// A click responder registered by name, as the program's are.
class Clicks : public DB::EventResponder {
public:
    explicit Clicks(const std::string& name) : DB::EventResponder(name) {}
    void onClick(const DB::IEventSender*, const DB::IEventArguments*) override { ++count; }
    int count = 0;
};

// Counts a source's notifications.
class Watch : public DB::IDataListener {
public:
    void onSourceChanged(const DB::IDataSource*) override { ++count; }
    int count = 0;
};

// A formatter that shows an int source in tenths ("12" shows "1.2") and reads tenths back.
class Tenths : public FW::IDataFormatter {
public:
    DB::WideString represent(const DB::IDataSource* source, FW::IFormatHost*) override {
        auto* s = dynamic_cast<const DB::DataSource<int>*>(source);
        return s ? QString::number(s->getValue() / 10.0, 'f', 1).toStdWString() : L"?";
    }
    void parse(const DB::WideString& text, DB::IDataSource* source) override {
        bool ok = false;
        const double v = QString::fromStdWString(text).toDouble(&ok);
        if (!ok) throw std::invalid_argument("not a number");
        if (auto* s = dynamic_cast<DB::DataSource<int>*>(source)) s->setValue(static_cast<int>(v * 10 + 0.5), nullptr);
    }
};

class FormatterHolder : public DB::DataSource<FW::IDataFormatter*>, public FW::IFormatterSource {
public:
    FormatterHolder(const std::string& name, FW::IDataFormatter* f) : DB::DataSource<FW::IDataFormatter*>(name, f) {}
    FW::IDataFormatter* formatter() const override { return getValue(); }
};

constexpr char kEveryKind[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<layout title="Every Kind">
  <label text="Static"/>
  <label source="t-label"/>
  <row><field source="t-int"/><field source="t-int" name="second"/></row>
  <field source="t-tenths" formatter="t-formatter"/>
  <slider source="t-slider" min="0" max="50"/>
  <checkbox source="t-check" text="Check"/>
  <radios source="t-radio"><radio text="A" value="a"/><radio text="B" value="b"/></radios>
  <popup source="t-list"/>
  <list source="t-list2"/>
  <tree source="t-tree"/>
  <button text="Go" event="t-go"/>
  <image source="t-image"/>
  <colour source="t-colour"/>
  <placeholder name="t-place" layout="Inner"/>
</layout>
)";

constexpr char kInner[] = R"(<layout title="Inner"><field source="t-inner"/></layout>)";

class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mFolder.isValid());
        write("Every Kind", kEveryKind);
        write("Inner", kInner);
        mLayouts.setFolder(mFolder.path());
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(mFolder.filePath(name + ".xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    template <class W>
    W* widget(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (W* w : top->findChildren<W*>(name))
                if (w->window()->isVisible()) return w;
        return nullptr;
    }

    QTemporaryDir mFolder;
    FakeServices mServices;
    LayoutLibrary mLayouts;
    DB::DataSource<DB::WideString> mLabel{"t-label", L"hello"};
    DB::DataSource<int> mInt{"t-int", 7};
    DB::DataSource<int> mTenths{"t-tenths", 12};
    Tenths mTenthsFormatter;
    FormatterHolder mFormatter{"t-formatter", &mTenthsFormatter};
    DB::DataSource<int> mSlider{"t-slider", 10};
    DB::DataSource<bool> mCheck{"t-check", false};
    DB::DataSource<DB::WideString> mRadio{"t-radio", L"a"};
    DB::ListDataSource<DB::WideString> mList{"t-list", L""};
    DB::ListDataSource<DB::WideString> mList2{"t-list2", L""};
    DB::ListDataSource<DB::WideString> mTree{"t-tree", L""};
    DB::DataSource<DB::WideString> mImage{"t-image", L""};
    DB::DataSource<int> mColour{"t-colour", 0xFF0000};
    DB::DataSource<DB::WideString> mInner{"t-inner", L"inside"};
    Clicks mGo{"t-go"};
};

void fill(DB::IListDataSource& list, std::initializer_list<const wchar_t*> items) {
    for (const wchar_t* item : items) list.addBack(item);
}

TEST_F(Framework, EveryWidgetKindShowsAndSetsItsSource) {
    fill(mList, {L"one", L"two", L"three"});
    fill(mList2, {L"red", L"green"});
    fill(mTree, {L"group", L"\tchild", L"other"});
    mList.setSelectedIndex(1);
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::blue);
    const QString dotPath = mFolder.filePath("dot.png");
    ASSERT_TRUE(dot.save(dotPath));
    mImage.setValue(dotPath.toStdWString(), nullptr);

    auto backend = MakeQtBackend();
    Dialogs dialogs(*backend, &mServices, mLayouts);
    Dialog* d = dialogs.create("Every Kind");
    ASSERT_NE(d, nullptr);
    for (const auto& c : d->form().controls()) EXPECT_TRUE(c->enabled()) << c->boundName().toStdString() << ": " << c->problem().toStdString();
    d->view().setShown(true);

    // Source to widget, at creation and on change.
    EXPECT_EQ(widget<QLabel>("t-label")->text(), "hello");
    EXPECT_EQ(widget<QLineEdit>("t-int")->text(), "7");
    EXPECT_EQ(widget<QLineEdit>("t-tenths")->text(), "1.2");
    EXPECT_EQ(widget<QSlider>("t-slider")->value(), 10);
    EXPECT_EQ(widget<QComboBox>("t-list")->currentText(), "two");
    EXPECT_EQ(widget<QListWidget>("t-list2")->count(), 2);
    EXPECT_EQ(widget<QTreeWidget>("t-tree")->topLevelItemCount(), 2);
    EXPECT_EQ(widget<QTreeWidget>("t-tree")->topLevelItem(0)->child(0)->text(0), "child");
    EXPECT_FALSE(widget<QLabel>("t-image")->pixmap().isNull());
    EXPECT_EQ(widget<QLineEdit>("t-inner")->text(), "inside");
    mInt.setValue(8, nullptr);
    mSlider.setValue(33, nullptr);
    mCheck.setValue(true, nullptr);
    mRadio.setValue(L"b", nullptr);
    mLabel.setValue(L"changed", nullptr);
    mList.addBack(L"four");
    EXPECT_EQ(widget<QLineEdit>("t-int")->text(), "8");
    EXPECT_EQ(widget<QSlider>("t-slider")->value(), 33);
    EXPECT_TRUE(widget<QCheckBox>("t-check")->isChecked());
    EXPECT_EQ(widget<QLabel>("t-label")->text(), "changed");
    EXPECT_EQ(widget<QComboBox>("t-list")->count(), 4);
    QList<QRadioButton*> radios = widget<QWidget>("t-radio")->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 2);
    EXPECT_TRUE(radios[1]->isChecked());

    // Widget to source.
    QLineEdit* field = widget<QLineEdit>("t-int");
    field->setText("42");
    field->setModified(true);
    emit field->editingFinished();
    EXPECT_EQ(mInt.getValue(), 42);
    QLineEdit* tenths = widget<QLineEdit>("t-tenths");
    tenths->setText("3.45");
    tenths->setModified(true);
    emit tenths->editingFinished();
    EXPECT_EQ(mTenths.getValue(), 35);
    EXPECT_EQ(tenths->text(), "3.5");  // the formatter's own form comes back
    widget<QSlider>("t-slider")->setValue(5);
    EXPECT_EQ(mSlider.getValue(), 5);
    widget<QCheckBox>("t-check")->setChecked(false);
    EXPECT_FALSE(mCheck.getValue());
    radios[0]->setChecked(true);
    EXPECT_EQ(mRadio.getValue(), L"a");
    widget<QComboBox>("t-list")->setCurrentIndex(2);
    EXPECT_EQ(mList.getSelectedIndex(), 2u);
    widget<QListWidget>("t-list2")->setCurrentRow(1);
    EXPECT_EQ(mList2.getSelectedValue(), L"green");
    QTreeWidget* tree = widget<QTreeWidget>("t-tree");
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(mTree.getSelectedIndex(), 1u);
    widget<QPushButton>("t-go")->click();
    EXPECT_EQ(mGo.count, 1);
    mServices.chosenColour = 0x00FF00;
    widget<QPushButton>("t-colour")->click();
    EXPECT_EQ(mColour.getValue(), 0x00FF00);

    // Text the source refuses leaves both as they were.
    field->setText("many");
    field->setModified(true);
    emit field->editingFinished();
    EXPECT_EQ(mInt.getValue(), 42);
    EXPECT_EQ(field->text(), "42");
    d->Release();
}

TEST_F(Framework, ChangesReachOtherControlsButAreNotEchoedToTheirSetter) {
    auto backend = MakeScriptedBackend();
    Dialogs dialogs(*backend, &mServices, mLayouts);
    Dialog* d = dialogs.create("Every Kind");
    ASSERT_NE(d, nullptr);
    Control* first = d->form().find("t-int");
    Control* second = d->form().find("second");
    ASSERT_TRUE(first && second && first != second);
    int firstTold = 0, secondTold = 0;
    first->changed = [&] { ++firstTold; };
    second->changed = [&] { ++secondTold; };
    Watch program;
    mInt.registerForChangeNotifications(&program, false);

    EXPECT_TRUE(first->setText("99"));
    EXPECT_EQ(mInt.getValue(), 99);
    EXPECT_EQ(firstTold, 0);
    EXPECT_EQ(secondTold, 1);
    EXPECT_EQ(program.count, 1);
    EXPECT_EQ(second->text(), "99");
    mInt.setValue(5, nullptr);
    EXPECT_EQ(firstTold, 1);
    EXPECT_EQ(secondTold, 2);

    // A scaled field shows the fixed-point value divided and stores what is typed multiplied.
    write("Scaled", R"(<layout><field source="t-int" scale="10"/></layout>)");
    Dialog* scaled = dialogs.create("Scaled");
    ASSERT_NE(scaled, nullptr);
    Control* tenths = scaled->form().find("t-int");
    EXPECT_EQ(tenths->text(), "0.5");
    EXPECT_TRUE(tenths->setText("1.25"));
    EXPECT_EQ(mInt.getValue(), 13);
    EXPECT_FALSE(tenths->setText("x"));
    EXPECT_EQ(mInt.getValue(), 13);
    scaled->Release();

    // A source that goes away leaves its controls empty, not dangling.
    {
        DB::DataSource<int> shortLived("t-short", 1);
        write("Short", R"(<layout><field source="t-short"/></layout>)");
        Dialog* s = dialogs.create("Short");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->form().find("t-short")->text(), "1");
        shortLived.finalize();
        EXPECT_EQ(s->form().find("t-short")->text(), "");
        EXPECT_FALSE(s->form().setValue("t-short", "2"));
        s->Release();
    }
    d->Release();
}

TEST_F(Framework, MissingOrMistypedSourcesGiveDisabledWidgets) {
    DB::DataSource<DB::WideString> words("t-words", L"abc");
    write("Wrong", R"(<layout>
      <field source="t-nothing"/>
      <popup source="t-words"/>
      <slider source="t-words"/>
      <checkbox source="t-words"/>
      <field source="t-int" formatter="t-words"/>
      <button text="Nothing" event="t-no-responder"/>
    </layout>)");
    auto backend = MakeQtBackend();
    Dialogs dialogs(*backend, &mServices, mLayouts);
    Dialog* d = dialogs.create("Wrong");
    ASSERT_NE(d, nullptr);
    const auto& controls = d->form().controls();
    ASSERT_EQ(controls.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(controls[i]->enabled()) << i;
        EXPECT_FALSE(controls[i]->problem().isEmpty()) << i;
        EXPECT_FALSE(controls[i]->setText("1")) << i;
    }
    EXPECT_EQ(words.getValue(), L"abc");
    EXPECT_EQ(mInt.getValue(), 7);
    d->view().setShown(true);
    EXPECT_FALSE(widget<QLineEdit>("t-nothing")->isEnabled());
    EXPECT_FALSE(widget<QComboBox>("t-words")->isEnabled());
    // A button whose event nobody answers still clicks harmlessly.
    widget<QPushButton>("t-no-responder")->click();
    d->Release();
}

TEST_F(Framework, BadLayoutsGiveALogLineAndNoWindow) {
    QByteArray big = "<layout>";
    big += QByteArray(50 * 1024 * 1024, ' ');
    big += "</layout>";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"Unclosed", "<layout><row><label text=\"a\"/></layout>", "Unclosed"},
        {"Unknown", "<layout><knob source=\"x\"/></layout>", "unknown widget <knob>"},
        {"CycleA", "<layout><placeholder name=\"p\" layout=\"CycleB\"/></layout>", "placeholder cycle"},
        {"Self", "<layout><placeholder name=\"p\" layout=\"Self\"/></layout>", "placeholder cycle"},
        {"Huge", big, "more than a layout may be"},
        {"Latin", "<layout><label text=\"caf\xE9\"/></layout>", "not UTF-8"},
        {"NoRoot", "<panel/>", "one <layout>"},
        {"Empty", "", "no <layout>"},
    };
    write("CycleB", "<layout><placeholder name=\"q\" layout=\"CycleA\"/></layout>");
    auto backend = MakeQtBackend();
    Dialogs dialogs(*backend, &mServices, mLayouts);
    const int windowsBefore = QApplication::topLevelWidgets().size();
    for (const auto& c : cases) {
        write(c.name, c.bytes);
        mServices.logLines.clear();
        EXPECT_EQ(dialogs.create(c.name), nullptr) << c.name;
        ASSERT_EQ(mServices.logLines.size(), 1u) << c.name;
        EXPECT_NE(QString::fromStdWString(mServices.logLines[0]).indexOf(c.says), -1)
            << c.name << ": " << QString::fromStdWString(mServices.logLines[0]).toStdString();
    }
    mServices.logLines.clear();
    EXPECT_EQ(dialogs.create("Not There"), nullptr);
    EXPECT_EQ(mServices.logLines.size(), 1u);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

TEST_F(Framework, RunModalAnswersOkOrCancelWithSourcesWorkingInside) {
    auto backend = MakeQtBackend();
    Dialogs dialogs(*backend, &mServices, mLayouts);
    for (const bool ok : {true, false}) {
        mInt.setValue(7, nullptr);
        Dialog* d = dialogs.create("Every Kind");
        ASSERT_NE(d, nullptr);
        QString seenInside;
        QTimer::singleShot(0, [&] {
            // The program changes a source while the dialog waits; the widget follows.
            mLabel.setValue(L"from the program", nullptr);
            seenInside = widget<QLabel>("t-label")->text();
            QLineEdit* field = widget<QLineEdit>("t-int");
            field->setText("64");
            field->setModified(true);
            emit field->editingFinished();
            QDialogButtonBox* buttons = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && (buttons = top->findChild<QDialogButtonBox*>())) break;
            ASSERT_NE(buttons, nullptr);
            buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        EXPECT_EQ(d->RunModal(), ok ? 1 : 0);
        EXPECT_EQ(seenInside, "from the program");
        EXPECT_EQ(mInt.getValue(), 64);  // the model decides what a Cancel undoes
        EXPECT_FALSE(d->view().shown());
        d->Release();
    }
}

TEST_F(Framework, ScriptedDialogsTakeQueuedAnswers) {
    auto backend = MakeScriptedBackend();
    Dialogs dialogs(*backend, &mServices, mLayouts);
    Dialog* d = dialogs.create("Every Kind");
    ASSERT_NE(d, nullptr);
    QuorvelScriptedQueueAnswer(2);
    QuorvelScriptedQueueAnswer(1);
    EXPECT_EQ(d->RunModal(), 0);
    EXPECT_EQ(d->RunModal(), 1);
    EXPECT_EQ(d->RunModal(), 1);  // nothing queued: OK
    int oks = 0, cancels = 0;
    QuorvelScriptedQueueAnswer(3);
    d->ShowSemiModal([&] { ++oks; }, [&] { ++cancels; });
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(oks, 0);
    EXPECT_FALSE(d->view().shown());
    d->Release();
}

TEST_F(Framework, PlaceholdersTakeLayoutsBeforeAndWhileTheDialogExists) {
    write("Holder", R"(<layout><label text="top"/><placeholder name="Extern"><label text="own"/></placeholder></layout>)");
    write("Extra", R"(<layout><field source="t-int"/></layout>)");
    auto backend = MakeQtBackend();
    Dialogs dialogs(*backend, &mServices, mLayouts);
    Dialog* before = dialogs.create("Holder");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->form().find("t-int"), nullptr);
    before->view().setShown(true);
    EXPECT_TRUE(dialogs.loadIntoPlaceholder("Extern", "Extra"));
    ASSERT_NE(before->form().find("t-int"), nullptr);
    EXPECT_EQ(widget<QLineEdit>("t-int")->text(), "7");
    mInt.setValue(11, nullptr);
    EXPECT_EQ(widget<QLineEdit>("t-int")->text(), "11");
    Dialog* after = dialogs.create("Holder");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->form().find("t-int"), nullptr);
    EXPECT_FALSE(dialogs.loadIntoPlaceholder("Extern", "Missing"));
    before->Release();
    after->Release();
}

TEST_F(Framework, ClosingAPaletteFlipsItsVisibilitySource) {
    QDir(mFolder.path()).mkpath("Panels");
    write("Panels/Tester", R"(<layout title="Tester"><field source="t-int"/></layout>)");
    auto backend = MakeQtBackend();
    Palettes palettes(*backend, &mServices, mLayouts);
    const std::string key = "Panel|Tester";
    VisibilitySource* visible = palettes.visibilitySource(key);
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(palettes.visibilitySource("Menu|Nothing"), nullptr);
    Watch program;
    visible->registerForChangeNotifications(&program, false);

    palettes.show(key, true);
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QString::fromStdString(key)) window = top;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->findChild<QLineEdit*>("t-int")->text(), "7");
    std::wstring text;
    visible->toString(text);
    EXPECT_EQ(text, L"1");

    window->close();  // the user's close box
    EXPECT_FALSE(palettes.visible(key));
    visible->toString(text);
    EXPECT_EQ(text, L"0");
    EXPECT_EQ(program.count, 2);

    visible->fromString(L"1");  // the program shows it through the source
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(palettes.toggle(key));
    EXPECT_FALSE(window->isVisible());
    EXPECT_THROW(visible->fromString(L"maybe"), std::invalid_argument);
    EXPECT_FALSE(palettes.visible(key));
    visible->unregisterForChangeNotifications(&program);
}

TEST_F(Framework, ActionsSetFireAnswerAndPicture) {
    auto backend = MakeQtBackend();
    Dialogs dialogs(*backend, &mServices, mLayouts);
    Palettes palettes(*backend, &mServices, mLayouts);
    Actions actions(&mServices, dialogs, palettes);
    Dialog* d = dialogs.create("Every Kind");
    ASSERT_NE(d, nullptr);
    const QString png = mFolder.filePath("every.png");
    int answer = -1;
    mServices.runCommand = [&](const std::string& key) {
        if (key == "Open|It") answer = d->RunModal();
        return true;
    };
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(actions.runLine("set t-int 123"));
        EXPECT_TRUE(actions.runLine("set t-list 2"));
        EXPECT_TRUE(actions.runLine("fire t-go"));
        EXPECT_TRUE(actions.runLine("png " + png + " Every Kind"));
        EXPECT_FALSE(actions.runLine("set t-int lots"));
        EXPECT_FALSE(actions.runLine("jump"));
        EXPECT_TRUE(actions.runLine("ok Every Kind"));
    });
    fill(mList, {L"a", L"b", L"c"});
    EXPECT_TRUE(actions.runLine("run Open|It"));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(mInt.getValue(), 123);
    EXPECT_EQ(mList.getSelectedIndex(), 2u);
    EXPECT_EQ(mGo.count, 1);
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_FALSE(actions.runLine("ok"));  // nothing is showing now
    EXPECT_TRUE(actions.runLine("# a comment"));
    mServices.runCommand = nullptr;
    EXPECT_FALSE(actions.runLine("run Not|Known"));
    EXPECT_EQ(mServices.commands.back(), "Not|Known");
    d->Release();
}

}  // namespace
}  // namespace quorvel
