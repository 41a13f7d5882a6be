// burnbox as a keyboard user and a screen reader's user meet it: the focus it shows, the keys
// that never press Update by surprise, and what the accessibility interfaces tell.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <set>

#include "burnbox_fixture.h"

namespace burnbox_test {
namespace {

using DesktopUserTest = BurnboxTest;

QAccessibleInterface* Accessible(QObject* object) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  EXPECT_NE(face, nullptr);
  return face;
}

std::string NameOf(QObject* object) {
  return Accessible(object)->text(QAccessible::Name).toStdString();
}

// The name of the label that captions `control` (its "labelled by" relation); empty: none.
std::string CaptionOf(QObject* control) {
  for (const auto& [label, relation] : Accessible(control)->relations(QAccessible::Label))
    return label->text(QAccessible::Name).toStdString();
  return {};
}

int DifferingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  }
  return count;
}

TEST_F(DesktopUserTest, UpdateTakesAVisibleFocusAndAltSpaceOpensTheTitleMenuInstead) {
  WriteUsbImage("1.0.3.0");
  Open();
  QApplication::setActiveWindow(window.get());
  auto* update = screen().update;
  ASSERT_TRUE(update->isEnabled());
  EXPECT_EQ(window->focusWidget(), update) << "the window opens with its command focused";
  for (QWidget* title_button : Controls{screen().minimise, screen().close})
    EXPECT_EQ(title_button->focusPolicy(), Qt::NoFocus) << IdOf(title_button);

  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));
  update->setFocus(Qt::TabFocusReason);
  const QImage focused = update->grab().toImage();
  update->clearFocus();
  const QImage plain = update->grab().toImage();
  EXPECT_GT(DifferingPixels(focused, plain), update->width()) << "the focus shows on Update";
  update->setFocus(Qt::TabFocusReason);
  Screenshot(QStringLiteral("update-focused"));

  // Alt+Space, as the window system delivers it, opens the title menu; the focused Update
  // does not take it for Space.
  bool menu_opened = false;
  QTimer closer;  // closes the menu once it is open, as a user's Escape would
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      menu_opened = true;
      menu->close();
    }
  });
  closer.start();
  QTest::keyClick(window->windowHandle(), Qt::Key_Space, Qt::AltModifier);
  closer.stop();
  EXPECT_TRUE(menu_opened);
  EXPECT_EQ(ctx().outcome.load(), firmware::UpdateOutcome::kNone) << "no update started";
  EXPECT_TRUE(update->isEnabled());
}

// What a listener hears of an update: the byte counters by their captions (no label is only a
// slash or a number), and the passed update as an alert with the pass text, as a failure's
// Error box is one.
TEST_F(DesktopUserTest, CountersAreNamedAndAPassedUpdateIsAnAlert) {
  WriteUsbImage("1.0.3.0");
  Open("usb3", true);
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    const QString name = Accessible(label)->text(QAccessible::Name);
    if (name.isEmpty()) continue;  // a field that shows nothing now
    if (Accessible(label)->role() == QAccessible::Separator) continue;
    static const QRegularExpression kNoWords(QStringLiteral("^[\\d\\s/:.,]*$"));
    EXPECT_FALSE(kNoWords.match(name).hasMatch())
        << label->objectName().toStdString() << " is named \"" << name.toStdString() << "\"";
  }
  QSignalSpy announced(window.get(), &updater_ui::BurnboxWindow::Announced);
  ASSERT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  QCoreApplication::processEvents();
  ASSERT_EQ(announced.count(), 1);
  EXPECT_EQ(announced.front().front().toString(), kPassText);
  const auto& panel_controls = window->panel().controls();
  EXPECT_TRUE(NameOf(panel_controls.done).starts_with("Bytes done: "));
  EXPECT_TRUE(NameOf(panel_controls.total).starts_with("Bytes in all: "));
}

// The panel's pass meter changes a few times a second at most, so a screen reader is not
// flooded with a value or name change per report; a pass's first and last values show at once
// and the meter ends on the pass's last value.
TEST_F(DesktopUserTest, ThePassMeterChangesAFewTimesASecondAtMost) {
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  Open("usb3", true);
  QProgressBar* bar = window->panel().controls().progress;
  QElapsedTimer clock;
  clock.start();
  struct Change {
    qint64 at;
    int value;
    int maximum;  // of the pass it belongs to
  };
  std::vector<Change> changes;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    changes.push_back({clock.elapsed(), value, bar->maximum()});
  });
  ASSERT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  QCoreApplication::processEvents();
  ASSERT_GE(changes.size(), 2u);
  int too_close = 0;
  std::string seen;
  for (size_t i = 0; i < changes.size(); ++i) {
    const Change& c = changes[i];
    seen += std::to_string(c.at) + "ms:" + std::to_string(c.value) + " ";
    if (i == 0) continue;
    // A pass's first and last values: at 0 or the end, after 0, in a new range, or back to
    // the start of the next pass.
    const bool edge = c.value == 0 || c.value == c.maximum || changes[i - 1].value == 0 ||
                      changes[i - 1].maximum != c.maximum || c.value < changes[i - 1].value;
    if (!edge && c.at - changes[i - 1].at < updater_ui::kPassMeterIntervalMs - 5) ++too_close;
  }
  EXPECT_EQ(too_close, 0) << seen;
  EXPECT_EQ(bar->value(), bar->maximum()) << "the meter ends on the pass's last value";
}

TEST_F(DesktopUserTest, TheWindowIsAFrameNamedByItsTitle) {
  Open();
  QAccessibleInterface* face = Accessible(window.get());
  EXPECT_EQ(face->role(), QAccessible::Window) << "a frame, not a filler";
  EXPECT_EQ(NameOf(window.get()), "burnbox");
}

TEST_F(DesktopUserTest, EveryControlHasARoleAndAName) {
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  Open("usb3", true);
  EXPECT_EQ(NameOf(screen().minimise), "Minimise");
  EXPECT_EQ(NameOf(screen().close), "Close");
  EXPECT_EQ(Accessible(screen().close)->role(), QAccessible::Button);
  EXPECT_EQ(NameOf(screen().update), "Update firmware");
  // Each version is heard with its caption.
  EXPECT_EQ(NameOf(screen().usb_device),
            std::string("USB firmware current version: ") + kDeviceUsbVersion);
  EXPECT_EQ(NameOf(screen().usb_file), "USB firmware new version: 1.0.3.0");
  EXPECT_EQ(NameOf(screen().mcu_device),
            std::string("MCU firmware current version: ") + kDeviceMcuVersion);
  EXPECT_EQ(NameOf(screen().mcu_file), "MCU firmware new version: 01.06");

  QAccessibleInterface* progress = Accessible(screen().percentage);
  EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
  ASSERT_NE(progress->valueInterface(), nullptr);
  EXPECT_EQ(progress->valueInterface()->maximumValue().toInt(), 100);

  // The message line is a status line read once: its tool tip is not read again.
  auto* message = screen().message;
  message->SetMessage(QString(40, QLatin1Char('w')) + QStringLiteral(" ") +
                      QString(200, QLatin1Char('x')));
  ASSERT_FALSE(message->toolTip().isEmpty());
  QAccessibleInterface* line = Accessible(message);
  EXPECT_EQ(line->role(), QAccessible::StatusBar);
  EXPECT_EQ(line->text(QAccessible::Name), message->text());
  EXPECT_TRUE(line->text(QAccessible::Description).isEmpty());

  // Every field and button of the engineering panel has a name of its own.
  std::set<std::string> names;
  const QWidget* panel_widget = &window->panel();
  for (QWidget* control : panel_widget->findChildren<QWidget*>()) {
    const bool field = qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
                       qobject_cast<QAbstractButton*>(control) ||
                       qobject_cast<QProgressBar*>(control);
    if (!field || control->objectName().isEmpty()) continue;
    // A choice list is named by its choice on Linux; a screen reader takes its caption from the
    // label it is the buddy of.
    const std::string name =
        qobject_cast<QComboBox*>(control) ? CaptionOf(control) : NameOf(control);
    EXPECT_FALSE(name.empty()) << control->objectName().toStdString();
    EXPECT_TRUE(names.insert(name).second) << "two controls are called \"" << name << "\" ("
                                           << control->objectName().toStdString() << ")";
  }
  EXPECT_TRUE(names.count("Choose burn file") && names.count("Choose dump file"));
  EXPECT_TRUE(names.count("Register address") && names.count("IIC device address"));
  EXPECT_TRUE(names.count("GPIO number") && names.count("GPIO direction"));
}

// What a screen reader is told during an update: the progress as a value a percent at a time,
// never over the last run's message, and the result once.
TEST_F(DesktopUserTest, ProgressMovesAPercentAtATimeAndTheResultIsToldOnce) {
  WriteSettings("msg_update_pass=Done \n");  // a warning stands in the line before the update
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  Open();
  auto* message = screen().message;
  ASSERT_FALSE(message->text().isEmpty());
  auto* percentage = screen().percentage;

  std::vector<int> percents;
  QObject::connect(percentage, &updater_ui::PercentageField::PercentChanged, [&](int percent) {
    if (percent >= 0) {
      EXPECT_TRUE(message->text().isEmpty())
          << "the progress runs over the old message: " << message->text().toStdString();
    }
    EXPECT_TRUE(percents.empty() || percents.back() != percent) << "each percent told once";
    percents.push_back(percent);
  });
  QStringList lines;
  QObject::connect(message, &updater_ui::MessageLine::MessageChanged,
                   [&](const QString& text) { lines << text; });
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  QCoreApplication::processEvents();

  // Frames show only the latest report, so how many percents a run shows depends on the machine.
  EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p >= 0; }));
  EXPECT_LE(percents.size(), 4u * 102u) << "at most a value per percent and pass";
  EXPECT_EQ(Accessible(percentage)->valueInterface()->currentValue().toInt(), 0);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.front().isEmpty()) << "the update starts with an empty message line";
  EXPECT_EQ(lines.back().toStdString(), "Done ") << "the result is told, as setting.cfg words it";
  EXPECT_EQ(lines.count(lines.back()), 1) << "and told once";
}

TEST_F(DesktopUserTest, TheFieldsHoldTheirWidestTextsAndThePanelRestsEmpty) {
  Open("usb3", true);
  auto* percentage = screen().percentage;
  EXPECT_GE(percentage->width(),
            percentage->fontMetrics().horizontalAdvance(QStringLiteral("100.0%")));
  auto* progress = panel().progress;
  EXPECT_LT(progress->minimum(), progress->maximum()) << "not the toolkit's busy bar";
  EXPECT_LE(progress->value(), progress->minimum()) << "empty at rest";
}

// The columns of a chooser that shows its folder: each shows its header and every entry whole.
std::string CutColumns(QFileDialog& chooser) {
  auto* view = chooser.findChild<QTreeView*>();
  if (view == nullptr) return "no detail view";
  QStyleOptionViewItem option;
  option.initFrom(view);
  const QModelIndex folder = view->rootIndex();
  std::string cut;
  for (int column = 1; column < view->header()->count(); ++column) {
    int needed = view->header()->sectionSizeHint(column);
    for (int row = 0; row < view->model()->rowCount(folder); ++row) {
      const QModelIndex entry = view->model()->index(row, column, folder);
      needed = std::max(needed, view->itemDelegateForIndex(entry)->sizeHint(option, entry).width());
    }
    if (view->header()->sectionSize(column) < needed)
      cut += view->model()->headerData(column, Qt::Horizontal).toString().toStdString() + " ";
  }
  return cut;
}

TEST_F(DesktopUserTest, TheFileChoosersOpenInTheImagesFolderWithTheirColumnsWhole) {
  QWidget parent;
  parent.resize(300, 200);  // a narrow owner must not make a narrow chooser
  updater_ui::DialogPresenter dialogs(&parent, QString::fromStdString(images.string()));
  for (const bool burn : {true, false}) {
    QString opened_in;
    std::string cut = "not looked at";
    QTimer::singleShot(0, [&] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (chooser == nullptr) return;
      opened_in = chooser->directory().absolutePath();
      auto* files = chooser->findChild<QFileSystemModel*>();
      ASSERT_NE(files, nullptr);
      // The folder is read in the background; the columns are sized on the turn after.
      QObject::connect(files, &QFileSystemModel::directoryLoaded, chooser, [chooser, &cut] {
        QTimer::singleShot(0, chooser, [chooser, &cut] {
          cut = CutColumns(*chooser);
          chooser->reject();
        });
      });
    });
    const std::optional<QString> chosen =
        burn ? dialogs.ChooseBurnFile() : dialogs.ChooseDumpFile();
    const char* which = burn ? "Burn File" : "Dump File";
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(opened_in.toStdString(), std::filesystem::canonical(images).string()) << which;
    EXPECT_EQ(cut, "") << which << ": these columns are cut";
  }
}

// The downgrade question: only OK goes on. Escape, Cancel, closing the box by its frame and
// Enter on the opened box (its default is the safe button) all decline.
TEST_F(DesktopUserTest, TheQuestionBoxGoesOnOnlyWithOk) {
  QWidget parent;
  updater_ui::DialogPresenter dialogs(&parent);
  struct Answer {
    const char* how;
    std::function<void(QMessageBox&)> answer;
    bool proceeds;
  };
  const std::vector<Answer> answers = {
      {"OK", [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); }, true},
      {"Cancel", [](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); }, false},
      {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
      {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
      {"closed", [](QMessageBox& box) { box.close(); }, false},
  };
  for (const Answer& answer : answers) {
    QStringList buttons;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      for (QAbstractButton* button : box->buttons()) buttons << button->text();
      answer.answer(*box);
    });
    const bool proceeds = dialogs.AskToProceed(updater_texts::MessageKind::kWarning,
                                               QStringLiteral("burnbox"), QStringLiteral("Older"));
    EXPECT_EQ(proceeds, answer.proceeds) << answer.how;
    EXPECT_EQ(buttons.size(), 2) << answer.how;
  }
}

}  // namespace
}  // namespace burnbox_test
