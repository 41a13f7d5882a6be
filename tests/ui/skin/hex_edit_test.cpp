/*
 * Drives the hex field as a user would, with key clicks, the clipboard and its context menu, and
 * checks the text, colours and enabled menu items that result. The fixture shows one fresh field
 * for each test; its helpers set the text, caret and clipboard before a key or menu command acts
 * on them. The field starts fresh and becomes updated at its first change, which switches its
 * colours and the direction of Convert.
 */
#include "skin/hex_edit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "test_support.h"

namespace {

using skin::CHexEdit;

class HexEditTest : public ::testing::Test {
 protected:
  HexEditTest() {
    field.resize(120, 24);
    field.show();
  }

  void Type(const char* keys) { QTest::keyClicks(&field, QString::fromLatin1(keys)); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&field, key, modifiers);
  }
  // The caret is set last because setText moves it to the end of the new text.
  void Set(const char* text, int caret) {
    field.setText(QString::fromLatin1(text));
    field.setCursorPosition(caret);
  }
  static void SetClipboard(const char* text) {
    QApplication::clipboard()->setText(QString::fromLatin1(text));
  }
  // An empty QMimeData offers no text at all, which is not the same as a clipboard holding an
  // empty string.
  static void ClearClipboard() { QApplication::clipboard()->setMimeData(new QMimeData); }

  // Samples near the right edge at half height, inside the frame and clear of the short text at
  // the left.
  QRgb BackgroundPixel() {
    return skin_test::Grab(field).pixel(field.width() - 4, field.height() / 2);
  }

  // The menu's items by text, with separators as "-".
  static QStringList Items(QMenu& menu) {
    QStringList items;
    for (QAction* action : menu.actions()) items << (action->isSeparator() ? "-" : action->text());
    return items;
  }
  // The text must match exactly, ampersand included. With no match the failure is recorded and the
  // result is nullptr.
  static QAction* Item(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
      if (action->text() == text) return action;
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
  }

  CHexEdit field;
};

TEST_F(HexEditTest, FreshColoursUntilTheFirstChange) {
  EXPECT_FALSE(field.updated());
  EXPECT_EQ(field.palette().color(QPalette::Text), QColor(192, 97, 10));
  EXPECT_EQ(BackgroundPixel(), qRgb(251, 244, 170));
  skin_test::SaveScreenshot(field, "hex-edit-fresh");

  Type("a");  // typed lower case, entered upper case; the change updates the field
  EXPECT_EQ(field.text(), "A");
  EXPECT_TRUE(field.updated());
  EXPECT_EQ(field.palette().color(QPalette::Text), QColor(74, 115, 132));
  EXPECT_EQ(BackgroundPixel(), qRgb(219, 247, 220));
  skin_test::SaveScreenshot(field, "hex-edit-updated");

  field.clear();
  EXPECT_TRUE(field.updated());  // never cleared
}

TEST_F(HexEditTest, SetValueCountsAsAnUpdateAndLimitsTheDigits) {
  // Width 0 stands for two digits, and 144 is 0x90, so the value already fills the field.
  field.SetValue(144, true, 0);
  EXPECT_EQ(field.text(), "90");
  EXPECT_TRUE(field.updated());
  EXPECT_EQ(field.digit_limit(), 2);
  field.end(false);
  Type("5");  // the field is full
  EXPECT_EQ(field.text(), "90");

  field.SetValue(0xD8000004, true, 2);
  EXPECT_EQ(field.text(), "D8000004");
  EXPECT_EQ(field.HexValue(), 0xD8000004u);
  field.SetValue(4660, false, 1);
  EXPECT_EQ(field.text(), "4660");

  // A paste is cut to the room that is left.
  field.SetValue(0x1234, true, 1);
  // Replaces the "34" of "1234". Two of the four digits stay, so only the first two of the six
  // pasted characters fit.
  field.setSelection(2, 2);
  SetClipboard("ABCDEF");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "12AB");
}

TEST_F(HexEditTest, TypingFollowsTheFilter) {
  Type("g");
  EXPECT_EQ(field.text(), "");
  Type("0x1f");  // x after a lone 0 makes the prefix; the f is entered upper case
  EXPECT_EQ(field.text(), "0x1F");
  // The caret now stands between the 0 and the x, where a digit would split the prefix and
  // Backspace would remove its 0.
  field.setCursorPosition(1);
  Type("5");  // inside the prefix
  EXPECT_EQ(field.text(), "0x1F");
  Key(Qt::Key_Backspace);  // would take the prefix's 0
  EXPECT_EQ(field.text(), "0x1F");
  field.setCursorPosition(0);
  Key(Qt::Key_Delete);
  EXPECT_EQ(field.text(), "0x1F");
  field.setCursorPosition(4);
  Key(Qt::Key_Backspace);  // a digit may go
  EXPECT_EQ(field.text(), "0x1");
}

TEST_F(HexEditTest, CutOfThePrefixIsSwallowed) {
  Set("0x12", 0);
  // The arguments are start and length, so this selects the 0 alone; cutting it would leave "x12".
  field.setSelection(0, 1);
  SetClipboard("kept");
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "0x12");
  // A refused cut must not touch the clipboard either.
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");

  // The digits behind the prefix may be cut, even when that leaves a bare "0x".
  field.setSelection(2, 2);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "0x");
  EXPECT_EQ(QApplication::clipboard()->text(), "12");
}

TEST_F(HexEditTest, PastesPassTheCheck) {
  SetClipboard("0x12");
  Key(Qt::Key_V, Qt::ControlModifier);  // into the empty field
  EXPECT_EQ(field.text(), "0x12");

  // The paste would give "AB10x122", with a prefix in the middle of the digits, so the whole paste
  // is dropped and not trimmed.
  Set("AB12", 3);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "AB12");

  Set("", 0);
  SetClipboard("12G");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "");
  Key(Qt::Key_Insert, Qt::ShiftModifier);  // the other paste key
  EXPECT_EQ(field.text(), "");

  ClearClipboard();
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "");

  // Typing enters letters in upper case, but a paste by key leaves their case alone.
  SetClipboard("ab");  // pasted as it stands
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(field.text(), "ab");
}

TEST_F(HexEditTest, ContextMenuItemsAndGreying) {
  ClearClipboard();
  // A new menu is made after each change of the field or clipboard, so that the greying checked
  // belongs to the current state.
  std::unique_ptr<QMenu> menu = field.CreateContextMenu();
  EXPECT_EQ(Items(*menu), QStringList({"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-",
                                       "Select &All", "-", "Con&vert"}));
  // With an empty field, no clipboard text and nothing to undo, no command has anything to work
  // on.
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
  }

  Set("0x1F", 0);
  // With only the 0 selected, Cut and Delete would break the prefix, and pasting "0x12" would give
  // "0x12x1F". Copy changes nothing, so it stays enabled.
  field.setSelection(0, 1);
  SetClipboard("0x12");
  menu = field.CreateContextMenu();
  EXPECT_FALSE(Item(*menu, "Cu&t")->isEnabled());
  EXPECT_FALSE(Item(*menu, "&Delete")->isEnabled());
  EXPECT_TRUE(Item(*menu, "&Copy")->isEnabled());
  EXPECT_FALSE(Item(*menu, "&Paste")->isEnabled());
  EXPECT_TRUE(Item(*menu, "Select &All")->isEnabled());
  EXPECT_TRUE(Item(*menu, "Con&vert")->isEnabled());

  // Pasting over the whole text replaces the old prefix as well, so the same clipboard text is now
  // accepted.
  field.selectAll();
  menu = field.CreateContextMenu();
  EXPECT_TRUE(Item(*menu, "&Paste")->isEnabled());
  EXPECT_FALSE(Item(*menu, "Select &All")->isEnabled());

  // The text is still selected, so Copy remains while the commands that change the text turn grey.
  field.setReadOnly(true);
  menu = field.CreateContextMenu();
  EXPECT_FALSE(Item(*menu, "&Paste")->isEnabled());
  EXPECT_FALSE(Item(*menu, "Cu&t")->isEnabled());
  EXPECT_TRUE(Item(*menu, "&Copy")->isEnabled());
}

TEST_F(HexEditTest, MenuCommands) {
  // SetValue marks the field as updated, which makes Convert read the text as hexadecimal.
  field.SetValue(0x1F, true, 1);
  field.setText("0x1F");
  std::unique_ptr<QMenu> menu = field.CreateContextMenu();
  Item(*menu, "Con&vert")->trigger();  // updated: hexadecimal to decimal
  EXPECT_EQ(field.text(), "31");

  // Paste first rewrites the clipboard's letters, then pastes.
  field.selectAll();
  SetClipboard("0Xab");
  menu = field.CreateContextMenu();
  Item(*menu, "&Paste")->trigger();
  // The menu's Paste changes the clipboard itself: the X becomes lower case and the other letters
  // upper case.
  EXPECT_EQ(QApplication::clipboard()->text(), "0xAB");
  EXPECT_EQ(field.text(), "0xAB");

  field.setSelection(2, 2);
  menu = field.CreateContextMenu();
  Item(*menu, "&Delete")->trigger();
  EXPECT_EQ(field.text(), "0x");

  // A bare prefix has no digit to convert.
  menu = field.CreateContextMenu();
  EXPECT_FALSE(Item(*menu, "Con&vert")->isEnabled());
  EXPECT_TRUE(Item(*menu, "&Undo")->isEnabled());
  // The deletion of both digits is undone in one step.
  Item(*menu, "&Undo")->trigger();
  EXPECT_EQ(field.text(), "0xAB");

  menu = field.CreateContextMenu();
  Item(*menu, "Select &All")->trigger();
  EXPECT_EQ(field.selectedText(), "0xAB");
}

}  // namespace
