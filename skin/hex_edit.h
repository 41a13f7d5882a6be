#pragma once

#include <QLineEdit>
#include <cstdint>

namespace skin {

// An entry field for hexadecimal numbers: it filters keystrokes and pastes, keeps a "0x"
// prefix intact, has its own context menu with a decimal/hexadecimal "Convert", and changes
// from its fresh colours to its updated colours once its content has been set or edited.
class CHexEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CHexEdit(QWidget* parent = nullptr);

  // Sets the text from a value (see hex_rules::FormatValue) and limits the field's length to
  // the width's digits (2, 4 or 8) when hex. Counts as an update.
  void SetValue(uint32_t value, bool hex, int width);
  // The text read as a hexadecimal number (a leading "0x" allowed); 0 when it has no digits.
  uint32_t HexValue() const;

  bool updated() const { return updated_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void MarkUpdated();
  void ApplyScheme();
  void RunMenuCommand(int command);

  bool updated_ = false;
};

}  // namespace skin
