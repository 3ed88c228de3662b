// MessageBoxes: QMessageBox behind MsgBox.
#include "support/MessageBoxes.h"

#include <QMessageBox>

namespace ApiLib {

MsgResult WidgetMessageBoxes::show(QWidget* owner, const MessageRequest& r) {
  QMessageBox box(owner);
  box.setWindowTitle(r.title.isEmpty() ? ProgramTitle() : r.title);
  box.setText(QString(r.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  switch (r.icon) {
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::None: break;
  }
  if (r.buttons == MsgButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    // Only a Yes the user pressed is a Yes: a box closed by the window system means No.
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MsgResult::Yes : MsgResult::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return MsgResult::Ok;
}

void InstallWidgetMessageBoxes() {
  static WidgetMessageBoxes boxes;
  setRealMessageBoxService(&boxes);
}

}  // namespace ApiLib
